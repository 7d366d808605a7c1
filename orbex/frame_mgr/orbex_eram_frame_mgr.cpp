/*
 * Builds ERAM data frames, one per bitstream frame, each carrying one row of the ERAM image.
 * init_eram reads the row and column counts, the spare rows and the two frame maps from the block
 * config, and fixes m_core_size and m_total_frames, so init_frame_mgr must run before process.
 * process checks the image size, clears old frames, takes the frame range from the generator's
 * manager parameters and the overwrite count, and hands it to partial_process. For each frame,
 * partial_process checks that the two maps agree, builds a frame from a header (code word and core
 * word count), a core (the row's bits) and a check word (CRC and filler), and may hang a closing
 * frame and the CONFIG_DONE instruction frame under the last frame.
 */
#include "orbex/frame_mgr/orbex_eram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_instruction.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_frame_range.h"
#include "orbex/orbex_block_config.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_eram_facts.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// Header word 0 of a data frame.
constexpr uint32_t ERAM_FIRST_FRAME_CODE = 0x2C907;
constexpr uint32_t ERAM_LAST_FRAME_CODE = 0x3F783;
constexpr uint32_t ERAM_MIDDLE_FRAME_CODE = 0x368C1;

// The closing frame after the last frame of a range: one header word, then zero padding.
constexpr uint32_t ERAM_CLOSING_FRAME_CODE = 0x18A8B;
constexpr uint32_t ERAM_CLOSING_PADDING_WORDS = 20;

// The CRC-16 seed. Each data frame's CRC starts afresh from it.
constexpr uint16_t CRC16_START = 0xFFFF;

// A frame map: one row of `entries` values that must exist.
const uint32_t* frame_map(const ORBEX_BLOCK_CONFIG& config, uint32_t type, uint32_t entries, const char* shape_text) {
    const DEVDB_ARG* arg = config.get_arg(type);
    ORBEX_REQUIRE(arg != nullptr, "arg != NULL");
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, width);
    // The map must be exactly one row of `entries` values, so callers may index it from 0 to
    // entries - 1.
    ORBEX_REQUIRE(width == entries && rows.size() == 1, shape_text);
    return rows[0];
}

std::unique_ptr<ORBEX_FRAME_SEGMENT> zeroed_segment(ORBEX_FRAME_SEGMENT_KIND kind, uint64_t bytes) {
    // Checked before narrowing, so a size past 32 bits becomes an internal error instead of a
    // short segment.
    ORBEX_REQUIRE(bytes <= UINT32_MAX, "segment_size <= 0xFFFFFFFF");
    return ORBEX_FRAME_SEGMENT::make(kind, static_cast<uint32_t>(bytes), true);
}

// The frame range and the trailing-instruction flags come from the generator's manager parameters.
const ORBEX_MGR_PARAM& mgr_param(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen->get_mgr_param();
}

}  // namespace

// What every frame of one partial_process call shares.
struct ORBEX_ERAM_FRAME_MGR::FRAME_LAYOUT {
    // The image bytes, (bits + 7) / 8 of them; left empty when the block has no user data.
    std::span<const uint8_t> image;
    // Bytes per configuration word, the width rounded up to whole bytes.
    uint32_t word_bytes = 0;
    // From two_word_header_bytes: header words times word_bytes.
    uint32_t header_bytes = 0;
};

ORBEX_ERAM_FRAME_MGR::~ORBEX_ERAM_FRAME_MGR() = default;

bool ORBEX_ERAM_FRAME_MGR::init_frame_mgr() {
    // init_eram reads m_parent, so the manager must be bound to its block before this call.
    init_eram(ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL));
    return true;
}

void ORBEX_ERAM_FRAME_MGR::init_eram(const ORBEX_BLOCK_CONFIG& config) {
    const uint32_t width = m_parent->config_data_width();
    ORBEX_REQUIRE(width > 0, "config_data_width > 0");
    m_rows = config.get_param_value(DEVDB_PARAMETER_ERAM_ROW_COUNT, 0);
    ORBEX_CHECK(m_rows > 0);
    m_cols = config.get_param_value(DEVDB_PARAMETER_ERAM_COL_COUNT, 0);
    ORBEX_REQUIRE(m_cols > 0 && m_cols % DEVDB_ERAM_BLOCK_BITS == 0, "m_cols > 0 && (m_cols % ERAM_BLOCK_WIDTH == 0)");
    // Whole configuration words holding a row: at most a byte per column, or one word,
    // so it stays within 32 bits.
    const uint64_t word_bytes = (uint64_t{width} + 7) / 8;
    // For example, width 32 gives 4-byte words, and 80 columns need (80 + 31) / 32 = 3 words, so
    // the core is 12 bytes.
    m_core_size = static_cast<uint32_t>(word_bytes * ((uint64_t{m_cols} + width - 1) / width));

    // More spare rows than rows would leave a wrapped-around frame count.
    const uint32_t spare_rows = DEVDB_MANAGER::get_total_spare_rows(config.get_arg(DEVDB_ARGUMENT_ERAM_SPARE_ROWS));
    ORBEX_CHECK(spare_rows <= m_rows);
    m_total_frames = m_rows - spare_rows;

    // The bitstream-to-SOF map has an entry for each bitstream frame. The reverse map has one for
    // each row, spare rows included.
    m_bs_frame_to_sof_frame_map = frame_map(config, DEVDB_ARGUMENT_ERAM_BS_FRAME_TO_SOF_FRAME_MAP, m_total_frames,
                                            "arg_width == m_total_frames && uint_arg_list.size() == 1");
    m_sof_frame_to_bs_frame_map = frame_map(config, DEVDB_ARGUMENT_ERAM_SOF_FRAME_TO_BS_FRAME_MAP, m_rows,
                                            "arg_width == m_rows && uint_arg_list.size() == 1");
}

bool ORBEX_ERAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // A size mismatch returns false before clearing, so the block's old frames stay.
    if (uint64_t{m_rows} * m_cols != block->get_user_data_size(ORBEX_DATA_ERAM)) return false;
    block->clear_frames();
    const ORBEX_MGR_PARAM& params = mgr_param(*block);
    const std::optional<ORBEX_FRAME_RANGE> range = orbex_frame_range(
        m_total_frames, m_overwrite_count, params.first_frame[DEVDB_BLOCK_ERAM], params.last_frame[DEVDB_BLOCK_ERAM]);
    // Without frames every last frame is out of range.
    if (!range) return false;
    return partial_process(block, config, range->first, range->last);
}

bool ORBEX_ERAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // An out-of-range last returns before any frame is added. When first > last the loop never
    // runs, and the call succeeds with no frames.
    if (last >= m_total_frames) return false;

    const uint8_t* image = block->get_user_data(ORBEX_DATA_ERAM);
    const uint64_t image_bits = block->get_user_data_size(ORBEX_DATA_ERAM);
    // Rows are read at row x columns: an image of another shape would be read past its end.
    if (image != nullptr && image_bits != uint64_t{m_rows} * m_cols) return false;

    FRAME_LAYOUT layout;
    bool closing_frames = false;
    if (image != nullptr) {
        const uint32_t width = block->config_data_width();
        ORBEX_REQUIRE(width != 0, "config_data_width != 0");
        layout.word_bytes = static_cast<uint32_t>((uint64_t{width} + 7) / 8);
        // Header word 1 holds the core's word count m_core_size / word_bytes, so the core must be
        // whole words. For example, 12 bytes of 4-byte words gives 3.
        ORBEX_REQUIRE(m_core_size % layout.word_bytes == 0, "m_core_size % config_width_bytes == 0");
        layout.header_bytes = two_word_header_bytes(*block, layout.word_bytes);
        layout.image = std::span<const uint8_t>(image, (image_bits + 7) / 8);

        const ORBEX_MGR_PARAM& params = mgr_param(*block);
        // The closing frames are built only when both trailing-instruction flags are set.
        closing_frames = params.trail_instructions && params.eram_trail_instructions;
    }

    // last < m_total_frames, so the frame number cannot wrap.
    for (uint32_t frame = first; frame <= last; ++frame) {
        const uint32_t row = m_bs_frame_to_sof_frame_map[frame];
        // The maps must be inverse for each frame: bitstream frame f goes to row r, and row r goes
        // back to f. Anything else is an internal error.
        ORBEX_REQUIRE(row < m_rows && m_sof_frame_to_bs_frame_map[row] == frame,
                      "sof_index < m_rows && m_sof_frame_to_bs_frame_map[sof_index] == index");
        if (image == nullptr) continue;
        std::unique_ptr<ORBEX_FRAME> built(build_frame(layout, frame, row));
        // The closing frames hang only under the last frame of this range.
        if (frame == last && closing_frames) attach_closing_frames(*built, *block, layout.word_bytes);
        block->add_frame(std::move(built));
    }
    return true;
}

uint32_t ORBEX_ERAM_FRAME_MGR::frame_code(uint32_t frame) const {
    // Frame 0 is tested first, so in a block of one frame it gets the first-frame code and not the
    // last.
    if (frame == 0) return ERAM_FIRST_FRAME_CODE;
    // The last frame of the block, not of the range being built.
    const uint32_t last_frame =
        (m_overwrite_count != 0 && m_overwrite_count < m_total_frames) ? m_overwrite_count - 1 : m_total_frames - 1;
    return frame == last_frame ? ERAM_LAST_FRAME_CODE : ERAM_MIDDLE_FRAME_CODE;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_ERAM_FRAME_MGR::build_frame(const FRAME_LAYOUT& layout, uint32_t frame,
                                                               uint32_t row) const {
    auto header = zeroed_segment(ORBEX_SEG_HEADER, layout.header_bytes);
    // Word 0 starts at byte 0 and word 1 at byte word_bytes. Every header byte not written stays
    // zero, and a header of at least two words has room for both.
    write_u32_le(frame_code(frame), header->m_data.get());
    write_u32_le(m_core_size / layout.word_bytes, header->m_data.get() + layout.word_bytes);

    // The row's 40-bit blocks lie back to back in the image and in the core: one copy
    // moves them all.
    auto core = zeroed_segment(ORBEX_SEG_CORE, m_core_size);
    // For example, row 2 with 80 columns copies image bits 160 to 239 to core bits 0 to 79. Core
    // bits past m_cols stay zero.
    copy_bits(layout.image, uint64_t{row} * m_cols, std::span<uint8_t>(core->m_data.get(), core->m_size), 0, m_cols,
              true);

    // The CRC runs over every header and core byte, zero fill included, seeded fresh for each
    // frame.
    uint16_t crc = crc16_update_bits(header->m_data.get(), 0, uint64_t{header->m_size} * 8, CRC16_START);
    crc = crc16_update_bits(core->m_data.get(), 0, uint64_t{core->m_size} * 8, crc);

    auto result = std::make_unique<ORBEX_FRAME>();
    result->add_segment(std::move(header));
    result->add_segment(std::move(core));
    // The check segment is one configuration word long. word_bytes is at least 4 by
    // two_word_header_bytes, which meets write_check_word's 4-byte minimum.
    result->add_segment(zeroed_segment(ORBEX_SEG_CHECK, layout.word_bytes));
    // Only the low 16 bits of m_random_filler are used as the filler.
    write_check_word(*result, crc, static_cast<uint16_t>(m_random_filler));
    return result;
}

void ORBEX_ERAM_FRAME_MGR::attach_closing_frames(ORBEX_FRAME& frame, const ORBEX_DBLOCK& block,
                                                 uint32_t word_bytes) const {
    // The closing frame is one header word holding its code, followed by
    // ERAM_CLOSING_PADDING_WORDS zero words. It is added as a sub-frame of the last data frame.
    auto closing = std::make_unique<ORBEX_FRAME>();
    auto header = zeroed_segment(ORBEX_SEG_HEADER, word_bytes);
    write_u32_le(ERAM_CLOSING_FRAME_CODE, header->m_data.get());
    closing->add_segment(std::move(header));
    closing->add_segment(zeroed_segment(ORBEX_SEG_PADDING, uint64_t{ERAM_CLOSING_PADDING_WORDS} * word_bytes));
    frame.add_sub_frame(std::move(closing), false);

    // The CONFIG_DONE instruction from the block's table is turned into a frame with the same word
    // size and filler as the data frames, and attached after the closing frame.
    const DEVDB_INSTRUCTION* done = block.get_instruction(DEVDB_INSTRUCTION_CONFIG_DONE);
    ORBEX_REQUIRE(done != nullptr, "instruction != NULL");
    // A negative count asks the manager to compute one; this frame has no rule for it.
    ORBEX_REQUIRE(done->get_padding_words() >= 0, "padding_words >= 0");
    std::unique_ptr<ORBEX_FRAME> done_frame(
        create_instruction_frame(done->get_code(), word_bytes, done->get_double_header(), done->get_core_words(),
                                 done->get_core_zero(), static_cast<uint32_t>(done->get_padding_words()),
                                 done->get_padding_zero(), static_cast<uint16_t>(m_random_filler)));
    frame.add_sub_frame(std::move(done_frame), false);
}
