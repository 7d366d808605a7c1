#include "orbex/frame_mgr/orbex_iocsr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_cram_frame_words.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_iocsr_facts.h"
#include "platform/devdb/devdb_limits.h"

namespace {

constexpr uint16_t CRC16_START = 0xFFFF;

// One family of segments as the description gives it.
struct SEGMENTS {
    std::vector<uint32_t> lengths;
    std::vector<uint32_t> order;  // the segment at each position
    uint64_t total = 0;
    uint32_t longest = 0;
};

// The elements of a parameter, by element index.
std::vector<uint32_t> param_elements(const ORBEX_BLOCK_CONFIG& config, uint32_t type) {
    uint32_t length = 0;
    const std::unique_ptr<uint32_t[]> values(config.get_param_values(type, length));
    return std::vector<uint32_t>(values.get(), values.get() + length);
}

// `count` segments of parameter `type`; segment i sits at position seq[i] when the
// sequence parameter has elements, else at position i.
SEGMENTS read_segments(const ORBEX_BLOCK_CONFIG& config, uint32_t type, uint32_t seq_type, uint32_t count) {
    SEGMENTS segments;
    if (count == 0) return segments;
    segments.lengths = param_elements(config, type);

    std::vector<uint32_t> positions(count);
    for (uint32_t i = 0; i < count; ++i) positions[i] = i;
    const DEVDB_PARAMETER* seq = config.get_param(seq_type);
    if (seq != nullptr && !seq->get_data_list().empty()) {
        const std::vector<uint32_t> given = param_elements(config, seq_type);
        for (uint32_t i = 0; i < count; ++i) positions[i] = i < given.size() ? given[i] : 0;
    }

    // The offsets add up the segments in position order: every position must hold
    // exactly one segment, or a segment would be read past the end of the data.
    segments.order.assign(count, 0);
    std::vector<bool> taken(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t position = positions[i];
        ORBEX_CHECK(position < count && !taken[position]);
        taken[position] = true;
        segments.order[position] = i;
        segments.longest = std::max(segments.longest, segments.lengths[i]);
    }
    segments.total = devdb_iocsr_image_bits(segments.lengths);
    return segments;
}

bool bit_is_set(const uint8_t* data, uint64_t bit) {
    return (data[bit / 8] >> (bit % 8)) & 1;
}

void set_bit(uint8_t* data, uint32_t bit) {
    data[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

// Each segment's bit offset: the lengths of the segments at earlier positions.
std::vector<uint32_t> offsets_in_order(const std::vector<uint32_t>& lengths, const std::vector<uint32_t>& order) {
    std::vector<uint32_t> offsets(lengths.size(), 0);
    uint32_t offset = 0;
    for (uint32_t segment : order) {
        offsets[segment] = offset;
        offset += lengths[segment];
    }
    return offsets;
}

}  // namespace

ORBEX_IOCSR_FRAME_MGR::~ORBEX_IOCSR_FRAME_MGR() = default;

bool ORBEX_IOCSR_FRAME_MGR::init_frame_mgr() {
    ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    init_segments();
    return true;
}

void ORBEX_IOCSR_FRAME_MGR::init_segments() {
    const ORBEX_BLOCK_CONFIG& config = *m_parent->block_config();
    const uint32_t width = m_parent->config_data_width();
    ORBEX_REQUIRE(width > 0, "config_data_width > 0");
    const uint32_t mcu_count = config.get_param_size(DEVDB_PARAMETER_MCU_CFF);
    ORBEX_REQUIRE(mcu_count == 0 || mcu_count == DEVDB_IOCSR_MCU_SEGMENTS,
                  "pcf_mcu_segments == 0 || pcf_mcu_segments == CONTROL_BLOCK_DATA_WIDTH_32");
    const uint32_t segment_count = config.get_param_size(DEVDB_PARAMETER_IOCSR_CFF);
    ORBEX_REQUIRE(devdb_iocsr_segment_count_fits(segment_count),
                  "pcf_iocsr_segments > 0 && (pcf_iocsr_segments % 8) == 0");
    ORBEX_REQUIRE(devdb_iocsr_segments_share_word(segment_count, width),
                  "(config_data_width % pcf_iocsr_segments) == 0 && pcf_iocsr_segments <= config_data_width");
    ORBEX_REQUIRE(mcu_count == 0 || mcu_count == segment_count,
                  "pcf_mcu_segments == 0 || pcf_mcu_segments == pcf_iocsr_segments");
    // An MCU row gives word bit k the bit of MCU segment k: a wider word would read
    // segments that do not exist.
    ORBEX_REQUIRE(mcu_count == 0 || mcu_count == width,
                  "pcf_mcu_segments == 0 || pcf_mcu_segments == config_data_width");
    m_segment_bits = width / segment_count;
    ORBEX_REQUIRE(!m_segments_ready, "m_mcu_segments == NULL");

    SEGMENTS mcu = read_segments(config, DEVDB_PARAMETER_MCU_CFF, DEVDB_PARAMETER_MCU_CFF_SEQ, mcu_count);
    SEGMENTS iocsr = read_segments(config, DEVDB_PARAMETER_IOCSR_CFF, DEVDB_PARAMETER_IOCSR_CFF_SEQ, segment_count);
    // The user's data sizes are 32-bit bit counts.
    ORBEX_REQUIRE(mcu.total <= UINT32_MAX, "m_pcf_mcu_size <= 0xFFFFFFFF");
    ORBEX_REQUIRE(iocsr.total <= UINT32_MAX, "m_pcf_iocsr_size <= 0xFFFFFFFF");
    m_pcf_mcu_size = static_cast<uint32_t>(mcu.total);
    m_pcf_iocsr_size = static_cast<uint32_t>(iocsr.total);
    m_longest_mcu = mcu.longest;

    m_core_words = core_words_of(*m_parent);
    // Frames are counted in cores; a core of no words would divide by zero.
    ORBEX_REQUIRE(m_core_words > 0, "core_size > 0");
    ORBEX_REQUIRE(uint64_t{m_core_words} * (width / 8) <= UINT32_MAX, "core_size * config_width_bytes <= 0xFFFFFFFF");

    // The padding makes the MCU and IOCSR rows end on a word, plus whole words of
    // padding rows when the description asks for them.
    uint32_t padding_rows = 0;
    if (config.get_param(DEVDB_PARAMETER_IOCSR_LEADING_PADDING_COUNT) != nullptr) {
        padding_rows = config.get_param_value(DEVDB_PARAMETER_IOCSR_LEADING_PADDING_COUNT, 0);
        // Padding rows size the merged data and the frames that carry it.
        ORBEX_CHECK_LIMIT("IOCSR_LEADING_PADDING_COUNT", padding_rows, DEVDB_MAX_COUNT);
    }
    const uint64_t lead = devdb_iocsr_lead_padding(m_longest_mcu, iocsr.longest, m_segment_bits, padding_rows);
    // The merged data holds every segment with its padding, a 32-bit bit count.
    ORBEX_REQUIRE(lead <= UINT32_MAX && iocsr.total + lead * segment_count <= UINT32_MAX,
                  "m_pcf_iocsr_size + pcf_iocsr_segments * lead_padding <= 0xFFFFFFFF");
    m_lead_padding = static_cast<uint32_t>(lead);
    for (uint32_t& length : iocsr.lengths) length += m_lead_padding;
    m_longest_iocsr = iocsr.longest + m_lead_padding;

    // The subtype adds rows to the frames: a size the description states, held to the
    // description's ceiling like every other count, and so is the frame count it gives
    // with the segments, before a frame is built.
    const uint32_t subtype = m_parent->frame_info()->frame_subtype;
    ORBEX_CHECK_LIMIT("IOCSR frame subtype", subtype, DEVDB_MAX_COUNT);
    const uint64_t bits_per_core = uint64_t{m_core_words} * m_segment_bits;
    const uint64_t frame_count =
        devdb_iocsr_frame_count(subtype, segment_count, m_longest_mcu, iocsr.longest, m_lead_padding, bits_per_core);
    ORBEX_CHECK_LIMIT("IOCSR frame count", frame_count, DEVDB_MAX_COUNT);
    m_frame_count = static_cast<uint32_t>(frame_count);

    m_mcu_offsets = offsets_in_order(mcu.lengths, mcu.order);
    m_iocsr_offsets = offsets_in_order(iocsr.lengths, iocsr.order);
    m_mcu_segments = std::move(mcu.lengths);
    m_iocsr_segments = std::move(iocsr.lengths);
    m_iocsr_seg_order = std::move(iocsr.order);
    m_segments_ready = true;
}

uint32_t ORBEX_IOCSR_FRAME_MGR::core_words_of(const ORBEX_DBLOCK& block) const {
    const FRAME_INFO* info = block.frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");
    if (info->core_size != 0) return info->core_size;

    // As long as a CRAM frame: its words less this block's header, check and padding.
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    const auto* cram_block = dynamic_cast<const ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
    ORBEX_REQUIRE(cram_block != nullptr, "cram_block != NULL");
    const ORBEX_BLOCK_CONFIG* cram_config = cram_block->block_config();
    ORBEX_REQUIRE(cram_config != nullptr, "cram_config != NULL");
    const FRAME_INFO* cram_info = cram_block->frame_info();
    ORBEX_REQUIRE(cram_info != nullptr, "cram_frame_info != NULL");
    const int64_t core_words = devdb_iocsr_core_words(info->core_size, cram_frame_words(*cram_config, *cram_info),
                                                      info->header_size, info->check_size, info->padding_size);
    // A CRAM frame shorter than this block's own words would leave a negative core.
    ORBEX_REQUIRE(core_words >= 0 && core_words <= int64_t{UINT32_MAX},
                  "cram_frame_words >= frame_words && core_size <= 0xFFFFFFFF");
    return static_cast<uint32_t>(core_words);
}

bool ORBEX_IOCSR_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    merge_user_data(*block);
    block->clear_frames();
    // Only the overwrite count cuts the IOCSR frames.
    const uint32_t last =
        (m_overwrite_count != 0 && m_overwrite_count < m_frame_count) ? m_overwrite_count - 1 : m_frame_count - 1;
    return partial_process(block, config, 0, last);
}

void ORBEX_IOCSR_FRAME_MGR::merge_user_data(const ORBEX_DBLOCK& block) {
    const uint32_t user_iocsr_size = block.get_user_data_size(ORBEX_DATA_CSR);
    ORBEX_CHECK(user_iocsr_size == m_pcf_iocsr_size);
    ORBEX_REQUIRE(block.get_user_data_size(ORBEX_DATA_MCU) == m_pcf_mcu_size, "user_mcu_size == m_pcf_mcu_size");
    m_merged_iocsr = std::vector<uint8_t>();
    m_merged_generation = block.get_user_data_generation(ORBEX_DATA_CSR);
    const uint8_t* user_data = block.get_user_data(ORBEX_DATA_CSR);
    ORBEX_REQUIRE(user_iocsr_size > 0 && user_data != nullptr, "user_iocsr_size > 0 && cff_user_data != NULL");
    const std::span<const uint8_t> user(user_data, (uint64_t{user_iocsr_size} + 7) / 8);
    if (m_lead_padding == 0) {
        m_merged_iocsr.assign(user.begin(), user.end());
        return;
    }

    // Position by position, each segment behind its lead padding; the positions follow
    // the same order as the offsets the frames read.
    const uint64_t lead = m_lead_padding;
    std::vector<uint8_t> merged((uint64_t{user_iocsr_size} + lead * m_iocsr_segments.size() + 7) / 8, 0);
    uint64_t source_bit = 0;
    uint64_t merged_bit = 0;
    for (uint32_t segment : m_iocsr_seg_order) {
        const uint64_t length = m_iocsr_segments[segment] - lead;
        merged_bit += lead;
        copy_bits(user, source_bit, merged, merged_bit, length, true);
        source_bit += length;
        merged_bit += length;
    }
    m_merged_iocsr = std::move(merged);
}

// What every frame of one partial_process call shares.
struct ORBEX_IOCSR_FRAME_MGR::FRAME_LAYOUT {
    const ORBEX_DBLOCK* block = nullptr;
    uint32_t word_bits = 0;
    uint32_t word_bytes = 0;
    uint32_t header_bytes = 0;
    uint32_t core_bytes = 0;
    const uint8_t* mcu = nullptr;
    // Per IOCSR segment: the first IOCSR row that carries its bits, so that every
    // segment ends with the longest.
    std::vector<uint32_t> iocsr_start;
    bool padding_fill = false;
    bool crc_with_header = false;
};

bool ORBEX_IOCSR_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    if (last >= m_frame_count) return false;
    // Frames are built from the data the last process merged, merged again when the
    // host has handed over IOCSR data since: the old bytes may be gone, even at the old
    // address.
    if (m_merged_iocsr.empty()) return true;
    if (m_merged_generation != block->get_user_data_generation(ORBEX_DATA_CSR)) merge_user_data(*block);

    FRAME_LAYOUT layout;
    layout.block = block;
    layout.word_bits = static_cast<uint32_t>(m_iocsr_segments.size()) * m_segment_bits;
    layout.word_bytes = layout.word_bits / 8;
    layout.header_bytes = two_word_header_bytes(*block, layout.word_bytes);
    layout.core_bytes = m_core_words * layout.word_bytes;
    const FRAME_INFO& info = cram_frame_info(*block);
    layout.padding_fill = info.padding_fill != 0;
    layout.crc_with_header = info.crc_with_header != 0;

    // The MCU rows read the caller's buffer as it is now: it must still have the size the
    // segments add up to.
    if (m_pcf_mcu_size > 0) {
        ORBEX_REQUIRE(block->get_user_data_size(ORBEX_DATA_MCU) == m_pcf_mcu_size, "user_mcu_size == m_pcf_mcu_size");
        layout.mcu = block->get_user_data(ORBEX_DATA_MCU);
        ORBEX_REQUIRE(layout.mcu != nullptr, "mcu_user_data != NULL");
    }
    // The frames of the range, as long as CRAM frames, must fit the block's 32-bit size.
    if (first <= last) {
        check_cram_range_bytes(first, last, uint64_t{layout.header_bytes} + layout.core_bytes + layout.word_bytes);
    }
    layout.iocsr_start.reserve(m_iocsr_segments.size());
    for (uint32_t length : m_iocsr_segments) layout.iocsr_start.push_back(m_longest_iocsr - length);

    // last < m_frame_count, so the frame number cannot wrap.
    for (uint32_t frame = first; frame <= last; ++frame) block->add_frame(build_frame(layout, frame));
    return true;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_IOCSR_FRAME_MGR::build_frame(const FRAME_LAYOUT& layout, uint32_t frame) const {
    auto header = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_HEADER, layout.header_bytes, true);
    if (frame == m_frame_count - 1) {
        const DEVDB_INSTRUCTION* write_last = layout.block->get_instruction(DEVDB_INSTRUCTION_WRITE_LAST_FRAME);
        ORBEX_REQUIRE(write_last != nullptr, "instruction != NULL");
        write_u32_le(write_last->get_code(), header->m_data.get());
    }
    write_u32_le(m_core_words, header->m_data.get() + layout.word_bytes);

    auto core = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, layout.core_bytes, true);
    build_core(layout, frame, core->m_data.get());
    if (frame == 0 && m_lead_padding != 0) {
        // The lead padding of the first positions of every segment goes out as ones.
        const uint64_t lead_bytes = uint64_t{m_lead_padding} * m_iocsr_segments.size() / 8;
        ORBEX_REQUIRE(lead_bytes <= layout.core_bytes, "lead_padding_bytes <= core_bytes");
        std::memset(core->m_data.get(), 0xFF, lead_bytes);
    }

    uint16_t crc = CRC16_START;
    if (layout.crc_with_header) crc = crc16_update_bits(header->m_data.get(), 0, uint64_t{header->m_size} * 8, crc);
    crc = crc16_update_bits(core->m_data.get(), 0, uint64_t{core->m_size} * 8, crc);

    auto result = std::make_unique<ORBEX_FRAME>();
    result->add_segment(std::move(header));
    result->add_segment(std::move(core));
    result->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CHECK, layout.word_bytes, true));
    write_check_word(*result, crc, m_random_filler);
    return result;
}

// Core word j of frame i starts at row position (C x i + j) x sb. MCU rows give word bit
// k the bit of MCU segment k; IOCSR rows give bit k the bit at row k / S of IOCSR
// segment k mod S; the rows after both are padding words.
void ORBEX_IOCSR_FRAME_MGR::build_core(const FRAME_LAYOUT& layout, uint32_t frame, uint8_t* core) const {
    const uint32_t segment_count = static_cast<uint32_t>(m_iocsr_segments.size());
    const uint64_t mcu_end = m_longest_mcu;
    const uint64_t iocsr_end = mcu_end + m_longest_iocsr;
    const uint8_t* merged = m_merged_iocsr.data();
    uint64_t position = uint64_t{m_core_words} * frame * m_segment_bits;
    for (uint32_t j = 0; j < m_core_words; ++j, position += m_segment_bits) {
        uint8_t* word = core + uint64_t{j} * layout.word_bytes;
        if (position < mcu_end) {
            for (uint32_t k = 0; k < layout.word_bits; ++k) {
                if (position < m_mcu_segments[k] && bit_is_set(layout.mcu, m_mcu_offsets[k] + position)) {
                    set_bit(word, k);
                }
            }
        } else if (position < iocsr_end) {
            // The padding keeps the IOCSR rows a whole number of words: row + t < I.
            const uint64_t first_row = position - mcu_end;
            for (uint32_t t = 0; t < m_segment_bits; ++t) {
                const uint64_t row = first_row + t;
                for (uint32_t segment = 0; segment < segment_count; ++segment) {
                    const uint32_t start = layout.iocsr_start[segment];
                    if (row >= start && bit_is_set(merged, m_iocsr_offsets[segment] + (row - start))) {
                        set_bit(word, t * segment_count + segment);
                    }
                }
            }
        } else if (layout.padding_fill) {
            std::memset(word, 0xFF, layout.word_bytes);
        }
    }
}
