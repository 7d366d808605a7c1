/*
 * Builds the CRAM frames of the legacy flow for a block. init_frame_mgr reads the device member,
 * the simplified LUTRAM tables and the frame instructions once. process clears the block's frames,
 * lays the user image out in SOF-frame order, cuts the range by the overwrite count and the
 * generator's CRAM first/last settings, and hands it to partial_process. partial_process maps each
 * bitstream frame to its SOF frame and builds it as header, plain or S4 core, optional EDCRC words
 * and a CRC-16 check word. The member's frame tables live until the destructor releases them.
 */
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr.h"

#include <algorithm>
#include <utility>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/frame_mgr/orbex_cram_flow_fields.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"
#include "orbex/frame_mgr/orbex_cram_sof_rows.h"
#include "orbex/frame_mgr/orbex_frame_range.h"
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr_core.h"
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr_edcrc.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_info.h"

namespace {

// Each frame's CRC-16 starts again from this value; no state runs from one frame to the next.
constexpr uint16_t CRC16_START = 0xFFFF;

}  // namespace

ORBEX_LEGACY_CRAM_FRAME_MGR::~ORBEX_LEGACY_CRAM_FRAME_MGR() {
    release_frame_tables(m_member);
}

bool ORBEX_LEGACY_CRAM_FRAME_MGR::init_frame_mgr() {
    ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    init_legacy_flow();
    return true;
}

// The flags are cleared before any check, so a set-up that stops part way never leaves the manager
// marked ready for process or partial_process.
void ORBEX_LEGACY_CRAM_FRAME_MGR::init_legacy_flow() {
    m_initialised = false;
    m_prepared = false;
    m_plain_map_checked = false;
    const DEVDB_DEVICE_INFO& device = cram_device_section(*m_parent);
    // A fresh member, so that nothing from an earlier set-up carries over into this one.
    m_member = ORBEX_CRAM_MEMBER{};
    init_cram_member(m_member, &device, m_parent->block_config());

    check_wx_legacy_fields(m_member, ORBEX_CRAM_LEGACY_FLOW);

    device.get_simplified_lutram(m_lutram_simplified_col, m_lutram_simplified_row);
    ORBEX_REQUIRE(m_lutram_simplified_col.size() < DEVDB_NOT_A_LUTRAM_FRAME, "m_lutram_simplified_col.size() < 255");
    read_frame_instructions(m_member, *m_parent);
    m_initialised = true;
}

// Before a finished set-up there is nothing to build, so the count is 0 rather than a stale member
// value.
uint32_t ORBEX_LEGACY_CRAM_FRAME_MGR::get_number_of_potential_frames() {
    return m_initialised ? m_member.bs_frame_count : 0;
}

// Cleared first: if a check below stops the preparation, the next partial_process prepares again
// instead of reading half-built data.
void ORBEX_LEGACY_CRAM_FRAME_MGR::prepare_user_data(ORBEX_DBLOCK& block) {
    m_prepared = false;
    init_cram_image(m_member, block);
    check_cram_frame_words(m_member, cram_frame_info(block));
    // Every frame repeats its EDCRC words, of which the flow fills one.
    ORBEX_CHECK_LIMIT("CRAM frame EDCRC words", cram_frame_info(block).check_size, DEVDB_CRAM_FRAME_FIELD_MAX_WORDS);
    const ORBEX_CRAM_MEMBER& m = m_member;
    // Both core sizes must be whole configuration words; with 4096 frame bits and a 32-bit width,
    // a core is 128 words, or 512 bytes.
    ORBEX_REQUIRE((m.bs_frame_bits % m.config_data_width) == 0,
                  "(m_member.bs_frame_bits % m_member.config_data_width) == 0");
    ORBEX_REQUIRE((m.bs_s4_frame_bits % m.config_data_width) == 0,
                  "(m_member.bs_s4_frame_bits % m_member.config_data_width) == 0");
    ORBEX_REQUIRE(m.dras_count == m.config_data_width, "m_member.dras_count == m_member.config_data_width");
    m_s4_frame_bytes = m.bs_s4_frame_bits / 8;
    m_rbf_frame_bytes = m.bs_frame_bits / 8;
    // build_frame reads the image by SOF frame index, so the rows are reordered once here, not
    // once per frame.
    m_user_sof_data = image_in_sof_order(m);
    m_prepared = true;
}

bool ORBEX_LEGACY_CRAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_CHECK(m_initialised);
    // The frames are cleared before the range is known, so a manager with no range leaves the
    // block empty and still returns true.
    block->clear_frames();
    prepare_user_data(*block);
    const ORBEX_MGR_PARAM& param = *cram_generator(*m_parent).get_mgr_param();
    const auto range = orbex_frame_range(m_member.bs_frame_count, m_overwrite_count,
                                         param.first_frame[DEVDB_BLOCK_CRAM], param.last_frame[DEVDB_BLOCK_CRAM]);
    if (!range) return true;
    return partial_process(block, config, range->first, range->last);
}

// Returns null for a plain frame: no S4 list, an index past the list, or an empty entry. Otherwise
// only the first DRA list is used.
const S4_SII_BIT_LIST* ORBEX_LEGACY_CRAM_FRAME_MGR::s4_bit_list(uint32_t sof_frame) const {
    if (m_member.s4_sii_list == nullptr || sof_frame >= m_member.s4_sii_count) return nullptr;
    const S4_SII* entry = (*m_member.s4_sii_list)[sof_frame];
    if (entry == nullptr) return nullptr;
    const std::vector<const S4_SII_BIT_LIST*>& dra_lists = entry->get_data_list();
    ORBEX_REQUIRE(!dra_lists.empty(), "s2_bits_list != NULL");
    ORBEX_REQUIRE(dra_lists[0] != nullptr, "s2_bit_list != NULL");
    return dra_lists[0];
}

bool ORBEX_LEGACY_CRAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first,
                                                  uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_CHECK(m_initialised);
    // The user data of the last process, unless there was none or the image has changed.
    if (!m_prepared || !cram_image_is_current(m_member, *block)) prepare_user_data(*block);
    const ORBEX_CRAM_MEMBER& m = m_member;
    // Unlike an empty range elsewhere, first > last is an internal error here.
    ORBEX_REQUIRE(first <= last && last < m.bs_frame_count,
                  "start_frame <= end_frame && end_frame < m_member.bs_frame_count");
    const FRAME_INFO& frame_info = cram_frame_info(*block);
    // Each frame holds its header, its EDCRC words, its check word and the smaller of the
    // plain and the S4 core.
    const uint64_t frame_words = uint64_t{frame_info.header_size} + frame_info.check_size + 1;
    check_cram_range_bytes(first, last,
                           frame_words * m.config_width_bytes + std::min(m_rbf_frame_bytes, m_s4_frame_bytes));

    for (uint32_t index = first; index <= last; ++index) {
        // The two maps must agree both ways, so each bitstream frame reads its own valid SOF row.
        const uint32_t sof_index = m.bs_frame_to_sof_frame_map[index];
        ORBEX_REQUIRE(
            sof_index < m.image_frame_count && m.sof_frame_to_bs_frame_map[sof_index] == index,
            "sof_index < m_member.image_frame_count && m_member.sof_frame_to_bs_frame_map[sof_index] == index");
        const S4_SII_BIT_LIST* s4_bits = s4_bit_list(sof_index);
        // The first and last flags choose the instruction code in the frame's header.
        block->add_frame(build_frame(sof_index, index == first, index == last, s4_bits, frame_info));
    }
    return true;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_LEGACY_CRAM_FRAME_MGR::build_frame(uint32_t sof_frame, bool first, bool last,
                                                                      const S4_SII_BIT_LIST* s4_bits,
                                                                      const FRAME_INFO& frame_info) {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const ORBEX_CRAM_IMAGE_VIEW sof_rows{m_user_sof_data.data(), m.image_frame_count, m.image_frame_bits};
    const bool s4 = s4_bits != nullptr;
    auto frame = std::make_unique<ORBEX_FRAME>();

    const uint64_t header_bytes = uint64_t{frame_info.header_size} * m.config_width_bytes;
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_HEADER, static_cast<uint32_t>(header_bytes), true));
    frame->write_segment_dword(ORBEX_SEG_HEADER, get_frame_instruction_code(m, first, last, s4), 0);

    // Memory (MRAM) frames and S4 frames keep a zero EDCRC word; a device without an
    // MRAM_INFO row has no memory frames.
    const bool memory_frame = m.mram_info != nullptr && ((m.mram_info[sof_frame / 8] >> (sof_frame % 8)) & 1) != 0;
    const bool edcrc_due = frame_info.check_size != 0 && !s4 && !memory_frame;

    const uint32_t core_bytes = s4 ? m_s4_frame_bytes : m_rbf_frame_bytes;
    const uint64_t core_bits = uint64_t{core_bytes} * 8;
    auto core = std::make_unique<uint8_t[]>(core_bytes);
    uint32_t edcrc = 0;
    if (s4) {
        build_s4_core(m, sof_rows, sof_frame, *s4_bits, core.get(), core_bits);
    } else {
        // The map is the same for every plain frame: checked once.
        if (!m_plain_map_checked) {
            check_plain_core_map(m, core_bits);
            m_plain_map_checked = true;
        }
        build_plain_core(m, sof_rows, sof_frame, core.get());
        if (edcrc_due) {
            const ORBEX_SIMPLIFIED_LUTRAM lutram{m_lutram_simplified_col, m_lutram_simplified_row};
            edcrc = compute_frame_edcrc(m, sof_rows, sof_frame, lutram, m_edcrc_scratch);
        }
    }
    frame->add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, core_bytes, std::move(core)));
    // The EDCRC segment is present whenever the frame info asks for check words, but only its
    // first dword is written, and only when due.
    if (frame_info.check_size != 0) {
        const uint64_t edcrc_bytes = uint64_t{frame_info.check_size} * m.config_width_bytes;
        frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_EDCRC, static_cast<uint32_t>(edcrc_bytes), true));
        if (edcrc_due) frame->write_segment_dword(ORBEX_SEG_EDCRC, edcrc, 0);
    }
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CHECK, m.config_width_bytes, true));

    // The CRC covers only the first header word (config_data_width bits), then the whole core,
    // then every EDCRC byte, in that order; changing the order or the extent changes every check
    // word.
    uint16_t crc =
        crc16_update_bits(frame->get_segment(ORBEX_SEG_HEADER)->m_data.get(), 0, m.config_data_width, CRC16_START);
    crc = crc16_update_bits(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), 0, core_bits, crc);
    if (const ORBEX_FRAME_SEGMENT* edcrc_segment = frame->get_segment(ORBEX_SEG_EDCRC)) {
        crc = crc16_update_bits(edcrc_segment->m_data.get(), 0, uint64_t{edcrc_segment->m_size} * 8, crc);
    }
    // The check word carries the CRC with the stored random filler, which stays 0 until
    // set_random_filler is called.
    write_check_word(*frame, crc, m_random_filler);
    return frame;
}
