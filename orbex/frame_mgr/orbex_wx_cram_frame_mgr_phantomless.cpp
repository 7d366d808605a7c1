/*
 * Turns one PHANTOMLESS_MAP row and the frame-interleaved CRAM image into the core bytes of one
 * WX-flow frame. read_phantomless_row splits the raw row into its info word, real-bit count and
 * per-bit flags, and wx_core_shape sizes the core from that count. build_phantomless_core then
 * walks the frame's SOF bits, drops the phantom ones and deals the real ones into lanes behind the
 * pad words. The row and shape passed to the core builder must belong to the same SOF frame,
 * because the flags it walks are checked against the row's real-bit count.
 */
#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr_phantomless.h"

#include <algorithm>
#include <optional>

#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_cram_common.h"

namespace {

// Bits are numbered LSB-first within each byte, so bit 10 is bit 2 of byte 1.
bool bit_of(const uint8_t* data, uint64_t k) {
    return ((data[k / 8] >> (k % 8)) & 1) != 0;
}

}  // namespace

ORBEX_WX_PHANTOMLESS_ROW read_phantomless_row(const uint8_t* row) {
    ORBEX_REQUIRE(row != nullptr, "row != NULL");
    return {devdb_phantomless_info(row), devdb_phantomless_real_bits(row), row + PGM_PHANTOMLESS_INFO_REVERSED_BYTE};
}

ORBEX_WX_CORE_SHAPE wx_core_shape(uint32_t real_bits, uint32_t config_data_width, uint32_t dr_segment) {
    const std::optional<uint32_t> minimum_words = devdb_wx_minimum_core_words(dr_segment);
    ORBEX_REQUIRE(minimum_words.has_value(),
                  "dr_segment == 4 || dr_segment == 8 || dr_segment == 16 || dr_segment == 32");
    ORBEX_WX_CORE_SHAPE shape;
    // Ceiling division is done in 64 bits so that a count near UINT32_MAX cannot wrap. For
    // example, 100 real bits at a data width of 32 give 4 data words; with 4 DR segments (minimum
    // 5) the core has 5 words, 1 of them a pad word.
    shape.data_words = static_cast<uint32_t>((uint64_t{real_bits} + config_data_width - 1) / config_data_width);
    shape.words = std::max(shape.data_words, *minimum_words);
    shape.pad_words = shape.words - shape.data_words;
    return shape;
}

std::unique_ptr<uint8_t[]> build_phantomless_core(const ORBEX_CRAM_MEMBER& m, uint32_t sof_frame,
                                                  const ORBEX_WX_PHANTOMLESS_ROW& row, const ORBEX_WX_CORE_SHAPE& shape,
                                                  uint32_t dr_segment) {
    ORBEX_CHECK(sof_frame < m.image_frame_count && m.image_data != nullptr);
    const uint64_t core_bytes = uint64_t{shape.words} * m.config_width_bytes;
    auto core = std::make_unique<uint8_t[]>(core_bytes);
    const uint64_t core_bits = core_bytes * 8;

    const uint64_t lanes = dr_segment;
    const uint64_t real_bits = row.real_bits;
    // lanes is checked only on the next line, so the zero case is handled here to keep the
    // division defined.
    const uint64_t lane_length = lanes == 0 ? 0 : (real_bits + lanes - 1) / lanes;
    ORBEX_REQUIRE(lane_length > 0 && lanes > 0 && lanes % 4 == 0,
                  "segment_length > 0 && segment_count > 0 && ((segment_count % 4) == 0)");
    const uint64_t lane_rows = (uint64_t{shape.data_words} * m.config_data_width + lanes - 1) / lanes;
    ORBEX_REQUIRE(lane_length * lanes >= real_bits, "(segment_length * segment_count) >= real_bit");
    // shortfall counts the lanes that carry one bit fewer. For example, 10 real bits over 4 lanes
    // give lane_length 3 and shortfall 2: two lanes of 3 bits and two of 2 bits.
    const uint64_t shortfall = lane_length * lanes - real_bits;
    ORBEX_REQUIRE(shortfall <= lanes, "safe_segment <= segment_count");

    // The first lanes - shortfall lanes take lane_length bits, the others one fewer.
    const uint64_t pad_bits = uint64_t{shape.pad_words} * m.config_data_width;
    uint64_t lane = 0;
    // Each lane fills from its last row upward. lane_row is signed so that running past row 0
    // shows up as a negative value in the check below.
    int64_t lane_row = static_cast<int64_t>(lane_rows) - 1;
    uint64_t taken = 0;
    uint64_t full_lanes_left = lanes - shortfall;
    uint64_t real_seen = 0;
    // The image is frame-interleaved: SOF bit l of this frame is image bit
    // sof_frame + l x image_frame_count.
    uint64_t image_bit = sof_frame;
    for (uint64_t l = 0; l < m.image_frame_bits; ++l, image_bit += m.image_frame_count) {
        const bool value = bit_of(m.image_data, image_bit);
        if (!bit_of(row.real_bit_flags, l)) {
            ORBEX_REQUIRE(!value, "!bit_set");
            continue;
        }
        ORBEX_REQUIRE(
            lane < lanes && lane_row >= 0 && static_cast<uint64_t>(lane_row) < lane_rows && taken < lane_length,
            "current_segment < segment_count && segment_index >= 0 && segment_index < max_segment_length && "
            "segment_detection < segment_length");
        // A lane row past the data words would land outside the frame.
        const uint64_t dest = static_cast<uint64_t>(lane_row) * lanes + pad_bits + lane;
        ORBEX_REQUIRE(dest < core_bits, "dest < core_data_bit_size");
        if (value) core[dest / 8] = static_cast<uint8_t>(core[dest / 8] | (1u << (dest % 8)));
        ++taken;
        --lane_row;
        ++real_seen;
        // A lane closes after lane_length bits while full lanes remain, and after lane_length - 1
        // bits once they are used up. With 10 bits over 4 lanes, lanes 0 and 1 take 3 bits and
        // lanes 2 and 3 take 2.
        if (taken == lane_length || (full_lanes_left == 0 && taken == lane_length - 1)) {
            ++lane;
            lane_row = static_cast<int64_t>(lane_rows) - 1;
            taken = 0;
            if (full_lanes_left != 0) --full_lanes_left;
        }
    }
    // A flag count that differs from row.real_bits fails here, after the walk.
    ORBEX_REQUIRE(real_seen == real_bits, "real_bit_detection == real_bit");
    return core;
}
