#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr.h"

#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_cram_flow_fields.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"
#include "orbex/frame_mgr/orbex_cram_sof_rows.h"
#include "orbex/frame_mgr/orbex_frame_range.h"
#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr_phantomless.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

constexpr uint16_t CRC16_START = 0xFFFF;
constexpr uint32_t IMAGE_CRC_START = 0xFFFFFFFFu;
constexpr uint32_t IMAGE_CRC_POLY = 0xEDB88320u;
// Bytes of 0xFF after the check word of frames that take the trailer.
constexpr uint32_t TRAILER_BYTES = 64;
// The header keeps the frame's word count plus one in its top byte.
constexpr uint32_t HEADER_WORD_COUNT_LIMIT = 0xFF;

bool is_rbf_marker(uint32_t rbf_bit) {
    return devdb_sof_to_rbf_marker(rbf_bit);
}

}  // namespace

ORBEX_WX_CRAM_FRAME_MGR::~ORBEX_WX_CRAM_FRAME_MGR() {
    release_frame_tables(m_member);
}

bool ORBEX_WX_CRAM_FRAME_MGR::init_frame_mgr() {
    ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    init_wx_flow();
    return true;
}

void ORBEX_WX_CRAM_FRAME_MGR::init_wx_flow() {
    m_initialised = false;
    m_prepared = false;
    const DEVDB_DEVICE_INFO& device = cram_device_section(*m_parent);
    m_member = ORBEX_CRAM_MEMBER{};
    init_cram_member(m_member, &device, m_parent->block_config());

    check_wx_legacy_fields(m_member, ORBEX_CRAM_WX_FLOW);
    m_frame_bytes = static_cast<uint32_t>((uint64_t{m_member.bs_frame_bits} + 7) / 8);

    // The memory frames depend on the description alone, so the frame count is right
    // before the first process too.
    m_memory_frame_count = count_memory_frames();
    m_initialised = true;
}

uint32_t ORBEX_WX_CRAM_FRAME_MGR::count_memory_frames() const {
    uint32_t count = 0;
    for (uint32_t sof_frame = 0; sof_frame < m_member.bs_frame_count; ++sof_frame) {
        if ((phantomless_info(sof_frame) & WX_INFO_MEMORY_FRAME) != 0) ++count;
    }
    return count;
}

uint32_t ORBEX_WX_CRAM_FRAME_MGR::phantomless_info(uint32_t sof_frame) const {
    ORBEX_REQUIRE(sof_frame < m_member.phantomless_map.size(), "sof_index < m_member.phantomless_map.size()");
    return read_phantomless_row(m_member.phantomless_map[sof_frame]).info;
}

bool ORBEX_WX_CRAM_FRAME_MGR::skip_memory_frames() const {
    return cram_generator(*m_parent).get_mgr_param()->cram_skip_eram_frame != 0;
}

uint32_t ORBEX_WX_CRAM_FRAME_MGR::get_number_of_potential_frames() {
    if (!m_initialised) return 0;
    return skip_memory_frames() ? m_member.bs_frame_count - m_memory_frame_count : m_member.bs_frame_count;
}

void ORBEX_WX_CRAM_FRAME_MGR::prepare_user_data(ORBEX_DBLOCK& block) {
    m_prepared = false;
    init_cram_image(m_member, block);
    check_cram_frame_words(m_member, cram_frame_info(block));
    ORBEX_CRAM_MEMBER& m = m_member;

    m_user_sof_data.clear();
    m_bs_frame_to_sof_frame_map_without_memory.clear();
    // The rows are the image in bitstream order: like the image they re-lay, whose size
    // is a 32-bit bit count, they hold at most 0xFFFFFFFF bits.
    const uint64_t user_bits = uint64_t{m.image_frame_count} * m.bs_frame_bits;
    ORBEX_REQUIRE(user_bits <= UINT32_MAX,
                  orbex_sprintf("%u SOF frames of %u bitstream bits each are past the 32-bit image size",
                                m.image_frame_count, m.bs_frame_bits));
    m_user_sof_data.assign(uint64_t{m.image_frame_count} * m_frame_bytes, 0);
    for_each_set_image_bit(m, [&](uint32_t sof_frame, uint32_t sof_bit) {
        const uint32_t rbf_bit = m.sof_to_rbf_map[sof_bit];
        if (is_rbf_marker(rbf_bit)) return;
        // A bit past the bitstream frame would be lost to the image CRC.
        ORBEX_REQUIRE(rbf_bit < m.bs_frame_bits, "dest < m_member.bs_frame_bits");
        const uint64_t k = uint64_t{sof_frame} * m_frame_bytes * 8 + rbf_bit;
        m_user_sof_data[k / 8] = static_cast<uint8_t>(m_user_sof_data[k / 8] | (1u << (k % 8)));
    });

    m_flash_dr_segment = m.dras[0];
    m_non_flash_dr_segment = m.dras[1];
    ORBEX_CHECK(m_flash_dr_segment > 0);
    ORBEX_CHECK(m_non_flash_dr_segment > 0);

    const uint32_t first_sof_frame = m.bs_frame_to_sof_frame_map[0];
    ORBEX_REQUIRE(first_sof_frame < m.image_frame_count,
                  "m_member.bs_frame_to_sof_frame_map[0] < m_member.image_frame_count");
    m_first_frame_flash = (phantomless_info(first_sof_frame) & WX_INFO_FLASH_FRAME) != 0;

    m_memory_frame_count = count_memory_frames();
    m_bs_frame_to_sof_frame_map_without_memory.reserve(m.bs_frame_count - m_memory_frame_count);
    for (uint32_t index = 0; index < m.bs_frame_count; ++index) {
        const uint32_t sof_frame = m.bs_frame_to_sof_frame_map[index];
        if ((phantomless_info(sof_frame) & WX_INFO_MEMORY_FRAME) == 0) {
            m_bs_frame_to_sof_frame_map_without_memory.push_back(sof_frame);
        }
    }
    m_prepared = true;
}

bool ORBEX_WX_CRAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_CHECK(m_initialised);
    block->clear_frames();
    prepare_user_data(*block);
    ORBEX_GEN& gen = cram_generator(*m_parent);
    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    const auto range = orbex_frame_range(get_number_of_potential_frames(), m_overwrite_count,
                                         param.first_frame[DEVDB_BLOCK_CRAM], param.last_frame[DEVDB_BLOCK_CRAM]);
    if (!range) {
        report_image_crc(gen);
        return true;
    }
    return partial_process(block, config, range->first, range->last);
}

bool ORBEX_WX_CRAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_CHECK(m_initialised);
    // The user data of the last process, unless there was none or the image has changed.
    if (!m_prepared || !cram_image_is_current(m_member, *block)) prepare_user_data(*block);
    ORBEX_GEN& gen = cram_generator(*m_parent);
    const bool skip_memory = skip_memory_frames();
    const uint32_t final_frame_count = get_number_of_potential_frames();
    const std::span<const uint32_t> frame_map =
        skip_memory ? std::span<const uint32_t>(m_bs_frame_to_sof_frame_map_without_memory)
                    : std::span<const uint32_t>(m_member.bs_frame_to_sof_frame_map, m_member.bs_frame_count);
    ORBEX_REQUIRE(first <= last && last < final_frame_count,
                  "start_frame <= end_frame && end_frame < final_frame_count");
    // A bitstream frame map that lists fewer frames without memory than the count says.
    ORBEX_REQUIRE(last < frame_map.size(), "end_frame < bs_frame_to_sof_frame_map_without_memory.size()");

    const FRAME_INFO& frame_info = cram_frame_info(*block);
    // Each frame holds its header, its check word and a core of at least the fewest words
    // a DR segment count allows.
    check_cram_range_bytes(first, last,
                           (uint64_t{frame_info.header_size} + WX_MIN_CORE_WORDS + 1) * m_member.config_width_bytes);
    for (uint32_t index = first; index <= last; ++index) {
        const uint32_t sof_index = frame_map[index];
        ORBEX_REQUIRE(sof_index < m_member.image_frame_count &&
                          (m_member.sof_frame_to_bs_frame_map[sof_index] == index || skip_memory),
                      "sof_index < m_member.image_frame_count && (m_member.sof_frame_to_bs_frame_map[sof_index] == "
                      "index || m_parent->get_parent()->get_mgr_param()->cram_skip_eram_frame)");
        block->add_frame(build_frame(sof_index, frame_info, skip_memory));
    }
    report_image_crc(gen);
    return true;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_WX_CRAM_FRAME_MGR::build_frame(uint32_t sof_frame, const FRAME_INFO& frame_info,
                                                                  bool skip_memory) const {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const ORBEX_WX_PHANTOMLESS_ROW row = read_phantomless_row(m.phantomless_map[sof_frame]);
    // More real bits than the frame has bits would only size a core that can never fill.
    ORBEX_REQUIRE(row.real_bits <= m.image_frame_bits, "real_bit <= m_member.image_frame_bits");
    const uint32_t dr_segment = (row.info & WX_INFO_FLASH_FRAME) != 0 ? m_flash_dr_segment : m_non_flash_dr_segment;
    const ORBEX_WX_CORE_SHAPE shape = wx_core_shape(row.real_bits, m.config_data_width, dr_segment);
    // A count past the header's byte would state a wrong frame length.
    ORBEX_REQUIRE(uint64_t{shape.words} + 1 <= HEADER_WORD_COUNT_LIMIT, "(words + 1) <= 0xFF");

    auto frame = std::make_unique<ORBEX_FRAME>();
    const uint64_t header_bytes = uint64_t{frame_info.header_size} * m.config_width_bytes;
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_HEADER, static_cast<uint32_t>(header_bytes), true));
    frame->write_segment_dword(ORBEX_SEG_HEADER,
                               ((shape.words + 1) << 24) | ((row.info & WX_INFO_HEADER_VALUE_MASK) << 16), 0);
    ORBEX_REQUIRE(!skip_memory || (row.info & WX_INFO_MEMORY_FRAME) == 0, "(phantomless_info & 0x20000000) == 0");

    const uint32_t core_bytes = shape.words * m.config_width_bytes;
    frame->add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(
        ORBEX_SEG_CORE, core_bytes, build_phantomless_core(m, sof_frame, row, shape, dr_segment)));
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CHECK, m.config_width_bytes, true));

    uint16_t crc = crc16_update_bits(frame->get_segment(ORBEX_SEG_HEADER)->m_data.get(), 0,
                                     uint64_t{frame_info.header_size} * m.config_data_width, CRC16_START);
    crc = crc16_update_bits(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), 0, uint64_t{core_bytes} * 8, crc);
    write_check_word(*frame, crc, m_random_filler);

    // Frames of the first frame's kind (flash or not) that ask for it end in the trailer.
    const bool flash = (row.info & WX_INFO_FLASH_FRAME) != 0;
    if ((row.info & WX_INFO_TRAILER) != 0 && flash == m_first_frame_flash) {
        frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CHECK, TRAILER_BYTES, false));
    }
    return frame;
}

void ORBEX_WX_CRAM_FRAME_MGR::report_image_crc(ORBEX_GEN& gen) const {
    // Memory frames count as all zero; their rows are fed as zero runs.
    uint32_t crc = IMAGE_CRC_START;
    for (uint32_t index = 0; index < m_member.bs_frame_count; ++index) {
        const bool memory = (phantomless_info(m_member.bs_frame_to_sof_frame_map[index]) & WX_INFO_MEMORY_FRAME) != 0;
        const uint8_t* row = memory ? nullptr : m_user_sof_data.data() + uint64_t{index} * m_frame_bytes;
        crc = crc32_update_bits(row, 0, m_member.bs_frame_bits, crc, IMAGE_CRC_POLY);
    }
    gen.get_mgr_talkback()->image_crc = crc;
}
