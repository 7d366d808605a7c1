// YW frames: one per bitstream frame of the range, each a header (instruction code,
// constant word, DRA word), the core and a check word, with the instruction frames
// that open and close the range.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_hex.h"
#include "orbex/core/orbex_util_instruction.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_limits.h"

namespace {

constexpr uint32_t HEADER_CONSTANT_WORD = 0xFFFFFFFC;
constexpr uint16_t CRC16_START = 0xFFFF;

// An instruction of the block in the slot of its type.
const DEVDB_INSTRUCTION& block_instruction(const ORBEX_DBLOCK& block, uint32_t type, const char* type_text) {
    const DEVDB_INSTRUCTION* instruction = block.get_instruction(type);
    ORBEX_REQUIRE(instruction != nullptr, "instruction != NULL");
    ORBEX_REQUIRE(instruction->get_instruction_type() == type, type_text);
    return *instruction;
}

// The padding of an instruction whose count the manager does not compute: a negative
// count there would become a padding of four thousand million words.
uint32_t fixed_padding(const DEVDB_INSTRUCTION& instruction) {
    ORBEX_REQUIRE(instruction.get_padding_words() >= 0, "padding_words >= 0");
    return static_cast<uint32_t>(instruction.get_padding_words());
}

uint32_t padding_or(const DEVDB_INSTRUCTION& instruction, uint32_t computed) {
    return instruction.get_padding_words() < 0 ? computed : static_cast<uint32_t>(instruction.get_padding_words());
}

}  // namespace

ORBEX_CRAM_FRAME_MGR::FRAME_OPTIONS ORBEX_CRAM_FRAME_MGR::read_frame_options(const ORBEX_MGR_PARAM& param) const {
    FRAME_OPTIONS options;
    options.lead = param.lead_instructions != 0 && param.cram_lead_instructions != 0;
    options.trail = param.trail_instructions != 0 && param.cram_trail_instructions != 0;
    options.s4 = param.s4_mode != 0;
    options.blank_image = param.cram_blank_image != 0;
    options.allow_skip_bits = param.cram_allow_skip_bits != 0;
    options.s4_pair_check = param.cram_s4_pair_check != 0;
    options.s4_pair_bits = param.cram_s4_pair_bits != 0;
    options.dummy_bits_one = param.cram_dummy_bits_one != 0;
    options.column_edcrc = param.cram_print_column_edcrc != 0;
    options.clear_ar = param.skip_block[DEVDB_BLOCK_ERAM] != 0 && param.cram_clear_ar != 0;
    return options;
}

bool ORBEX_CRAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const ORBEX_CRAM_MEMBER& m = m_member;
    const FRAME_OPTIONS options = read_frame_options(*generator().get_mgr_param());
    ORBEX_MGR_TALKBACK& talkback = *generator().get_mgr_talkback();
    ORBEX_REQUIRE(first <= last && last < m.bs_frame_count,
                  "start_frame <= end_frame && end_frame < m_member.bs_frame_count");
    // The per-frame bitmaps exist only once a process has prepared the image.
    ORBEX_REQUIRE(user_data_ready() && (m.dra_bits % 32) == 0, "user_data != NULL && (m_member.dra_bits % 32) == 0");
    // The S4 coding reads the borrowed image itself: once the host hands over another
    // image, the one prepared may be gone, and the bitmaps would be of the old one.
    if (!cram_image_is_current(m, *block)) prepare_user_data(*block);
    // Each frame holds its header, its check word and at least the smaller of its plain
    // core and the words of all DRAs (an S4 frame re-lays each DRA once, some doubled).
    uint64_t dra_words = 0;
    for (const uint32_t dra : m.dras) dra_words += dra;
    const uint64_t core_floor = std::min<uint64_t>(m.bs_frame_bits / 8, dra_words * m.config_width_bytes);
    check_cram_range_bytes(first, last, uint64_t{m_header_bytes} + core_floor + m.config_width_bytes);

    // A single bitstream frame has no order to read; its one entry is found either way.
    const bool ascending = m.bs_frame_count < 2 || m.bs_frame_to_sof_frame_map[0] < m.bs_frame_to_sof_frame_map[1];
    uint32_t cursor = 0;
    for (uint64_t index = first; index <= last; ++index) {
        const uint32_t bs_frame = static_cast<uint32_t>(index);
        const uint32_t sof_frame = m.bs_frame_to_sof_frame_map[bs_frame];
        ORBEX_REQUIRE(
            sof_frame < m.image_frame_count && m.sof_frame_to_bs_frame_map[sof_frame] == bs_frame,
            "sof_index < m_member.image_frame_count && m_member.sof_frame_to_bs_frame_map[sof_index] == index");
        const std::vector<uint32_t> listed_bits =
            get_lutram_dataline_bits(m_listed_bit_locations, sof_frame, cursor, ascending);
        const S4_LISTS* s4_lists = options.s4 && m.dra_s4_info[sof_frame] != 0 ? s4_lists_of(sof_frame) : nullptr;

        const bool first_frame = bs_frame == first;
        const bool last_frame = bs_frame == last;
        std::unique_ptr<ORBEX_FRAME> frame =
            build_frame(bs_frame, sof_frame, first_frame, last_frame, s4_lists, listed_bits, options, talkback);
        ORBEX_REQUIRE(frame != nullptr, "frame != NULL");
        if (first_frame && options.lead) add_lead_instructions(*block, *frame, bs_frame);
        if (last_frame && options.trail) add_trail_instructions(*block, *frame, options);
        block->add_frame(std::move(frame));
    }
    if (options.column_edcrc) print_column_edcrc();
    return true;
}

const ORBEX_CRAM_FRAME_MGR::S4_LISTS* ORBEX_CRAM_FRAME_MGR::s4_lists_of(uint32_t sof_frame) const {
    // A frame marked S4 whose device list has no entry for it has nothing to code from.
    const S4_SII_LIST* list = m_member.s4_sii_list;
    const S4_SII* entry = list != nullptr && sof_frame < list->size() ? (*list)[sof_frame] : nullptr;
    ORBEX_REQUIRE(entry != nullptr, "s2_bits_list != NULL");
    return &entry->get_data_list();
}

uint32_t ORBEX_CRAM_FRAME_MGR::dra_mask_of(uint32_t sof_frame, bool has_s4_lists) const {
    if (!has_s4_lists && m_dra_fake_s4_segment == 0) return 0;
    const uint32_t dras = m_member.dras_count;
    uint32_t mask = m_member.dra_s4_info[sof_frame] & ((1u << dras) - 1);
    uint32_t coded = static_cast<uint32_t>(std::popcount(mask));
    // Extra DRAs, lowest first, up to the limit of coded DRAs (0: none).
    for (uint32_t dra = 0; dra < dras && (m_extra_dra_limit == 0 || coded < m_extra_dra_limit); ++dra) {
        const uint32_t bit = 1u << dra;
        if ((m_dra_fake_s4_segment & bit) != 0 && (mask & bit) == 0) {
            mask |= bit;
            ++coded;
        }
    }
    return mask;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_CRAM_FRAME_MGR::build_frame(uint32_t bs_frame, uint32_t sof_frame, bool first,
                                                               bool last, const S4_LISTS* s4_lists,
                                                               const std::vector<uint32_t>& listed_bits,
                                                               const FRAME_OPTIONS& options,
                                                               ORBEX_MGR_TALKBACK& talkback) {
    ORBEX_REQUIRE(bs_frame != 0 || first, "first");
    ORBEX_REQUIRE(bs_frame != m_member.bs_frame_count - 1 || last, "last");
    auto header = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_HEADER, m_header_bytes, true);
    const uint32_t dra_mask = dra_mask_of(sof_frame, s4_lists != nullptr);
    const bool s4_header = s4_lists != nullptr || m_dra_fake_s4_segment != 0;
    write_u32_le(get_frame_instruction_code(m_member, first, last, s4_lists != nullptr), header->m_data.get());
    write_u32_le(HEADER_CONSTANT_WORD, header->m_data.get() + 4);
    write_u32_le(s4_header ? dra_mask | m_s4_dra_word : m_plain_dra_word, header->m_data.get() + 8);

    FRAME_CORE core = convert_sof_to_rbf_frame(bs_frame, sof_frame, s4_lists, dra_mask, listed_bits, options, talkback);
    ORBEX_REQUIRE(core.data != nullptr && core.bits > 0 && (core.bits % 8) == 0,
                  "core_data != NULL && frame_bits > 0 && (frame_bits % 8) == 0");

    uint16_t crc = crc16_update_bits(header->m_data.get(), 0, uint64_t{m_header_bytes} * 8, CRC16_START);
    crc = crc16_update_bits(core.data.get(), 0, core.bits, crc);
    const uint8_t filler_bytes[2] = {static_cast<uint8_t>(m_random_filler & 0xFF),
                                     static_cast<uint8_t>(m_random_filler >> 8)};
    crc = crc16_update_bits(filler_bytes, 0, 16, crc);
    auto check = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CHECK, m_member.config_width_bytes, true);
    write_u16_le(m_random_filler, check->m_data.get());
    write_u16_le(crc, check->m_data.get() + 2);

    auto frame = std::make_unique<ORBEX_FRAME>();
    frame->add_segment(std::move(header));
    frame->add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, core.bits / 8, std::move(core.data)));
    frame->add_segment(std::move(check));
    return frame;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_CRAM_FRAME_MGR::instruction_frame(const DEVDB_INSTRUCTION& instruction,
                                                                     uint32_t padding_words,
                                                                     const char* frame_text) const {
    // A computed padding stands in for the instruction's own field: both keep the limit of
    // every count a description states.
    const uint32_t core_words = instruction.get_core_words();
    ORBEX_REQUIRE(core_words <= DEVDB_MAX_COUNT && padding_words <= DEVDB_MAX_COUNT,
                  orbex_sprintf("Instruction 0x%X with %d core words and %d padding words is past the limit of %d "
                                "words each",
                                instruction.get_code(), core_words, padding_words, DEVDB_MAX_COUNT));
    std::unique_ptr<ORBEX_FRAME> frame(create_instruction_frame(
        instruction.get_code(), m_member.config_width_bytes, instruction.get_double_header(), core_words,
        instruction.get_core_zero(), padding_words, instruction.get_padding_zero(), m_random_filler));
    ORBEX_REQUIRE(frame != nullptr, frame_text);
    return frame;
}

void ORBEX_CRAM_FRAME_MGR::add_lead_instructions(const ORBEX_DBLOCK& block, ORBEX_FRAME& frame,
                                                 uint32_t bs_frame) const {
    const DEVDB_INSTRUCTION& assert_arin = block_instruction(
        block, DEVDB_INSTRUCTION_ASSERT_ARIN, "DEVDB_INSTRUCTION_TYPE(type) == DEVDB_INSTRUCTION_ASSERT_ARIN");
    frame.add_sub_frame(instruction_frame(assert_arin, fixed_padding(assert_arin), "cf_instr != NULL"), true);
    if (bs_frame == 0) return;
    // Skipping down to a later first frame takes one padding word per frame skipped.
    const DEVDB_INSTRUCTION& skip_down = block_instruction(
        block, DEVDB_INSTRUCTION_SKIP_DOWN, "DEVDB_INSTRUCTION_TYPE(type) == DEVDB_INSTRUCTION_SKIP_DOWN");
    frame.add_sub_frame(instruction_frame(skip_down, padding_or(skip_down, bs_frame), "sdf_instr != NULL"), true);
}

void ORBEX_CRAM_FRAME_MGR::add_trail_instructions(const ORBEX_DBLOCK& block, ORBEX_FRAME& frame,
                                                  const FRAME_OPTIONS& options) const {
    const DEVDB_INSTRUCTION& write_last =
        block_instruction(block, DEVDB_INSTRUCTION_WRITE_LAST_FRAME,
                          "DEVDB_INSTRUCTION_TYPE(type) == DEVDB_INSTRUCTION_WRITE_LAST_FRAME");
    const uint32_t write_last_padding =
        write_last.get_padding_words() < 0 ? write_last_frame_padding() : fixed_padding(write_last);
    frame.add_sub_frame(instruction_frame(write_last, write_last_padding, "lf_instr != NULL"), false);
    if (options.clear_ar) {
        const DEVDB_INSTRUCTION& clear_ar = block_instruction(
            block, DEVDB_INSTRUCTION_CLEAR_AR, "DEVDB_INSTRUCTION_TYPE(type) == DEVDB_INSTRUCTION_CLEAR_AR");
        frame.add_sub_frame(instruction_frame(clear_ar, fixed_padding(clear_ar), "car_instr != NULL"), false);
    }
    const DEVDB_INSTRUCTION& config_done = block_instruction(
        block, DEVDB_INSTRUCTION_CONFIG_DONE, "DEVDB_INSTRUCTION_TYPE(type) == DEVDB_INSTRUCTION_CONFIG_DONE");
    frame.add_sub_frame(instruction_frame(config_done, fixed_padding(config_done), "cd_instr != NULL"), false);
}

uint32_t ORBEX_CRAM_FRAME_MGR::write_last_frame_padding() const {
    // The device's write cycle after the last frame, in words: the cycle's option values
    // plus four words per word of the first DRA.
    const std::vector<DEVDB_OB_DATA*>& options = option_bits();
    uint64_t padding = 4 * uint64_t{m_member.dras[0]} + 2;
    for (uint32_t type : {DEVDB_OB_CFG_WRITE_NWB_CNT, DEVDB_OB_CFG_WRITE_ADDEN_HIGH, DEVDB_OB_CFG_WRITE_WB_CNT,
                          DEVDB_OB_CFG_WRITE_ADDEN_LOW}) {
        padding += get_ob_list_value(&options, type, nullptr);
    }
    ORBEX_REQUIRE(padding <= UINT32_MAX, "padding_words <= 0xFFFFFFFF");
    return static_cast<uint32_t>(padding);
}

void ORBEX_CRAM_FRAME_MGR::print_column_edcrc() const {
    for (uint32_t column = 0; column < m_column_edcrc.size(); ++column) {
        const std::string line =
            "Column edcrc for col " + std::to_string(column) + " is " + to_hex_string(m_column_edcrc[column]) + ".\n";
        std::fputs(line.c_str(), stdout);
    }
}
