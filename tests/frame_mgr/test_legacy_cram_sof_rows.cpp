// The CRAM image rearranged into SOF frames by every fill order, against the fill rule
// applied one image bit at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_cram_sof_rows.h"
#include "tests/core/crc_reference.h"

namespace {

// Image bit j: interleaved (frame j mod count, bit j / count), else (j / bits, j mod
// bits); frames and bits counted from the high end unless filled from the lowest.
std::vector<uint8_t> reference_sof_rows(const ORBEX_CRAM_MEMBER& m) {
    std::vector<uint8_t> rows((uint64_t{m.image_bits} + 7) / 8, 0);
    for (uint64_t j = 0; j < m.image_bits; ++j) {
        if (!reference::bit_at(m.image_data, j)) continue;
        uint64_t frame = m.sof_in_frame_seq ? j % m.image_frame_count : j / m.image_frame_bits;
        uint64_t bit = m.sof_in_frame_seq ? j / m.image_frame_count : j % m.image_frame_bits;
        if (!m.sof_filled_with_lowest_frame) frame = m.image_frame_count - 1 - frame;
        if (!m.sof_filled_with_lowest_bit) bit = m.image_frame_bits - 1 - bit;
        reference::set_bit(rows.data(), frame * m.image_frame_bits + bit, true);
    }
    return rows;
}

TEST(LegacyCramSofRows, EveryFillOrderMatchesTheRule) {
    struct SHAPE {
        uint32_t frames, bits;
    };
    // Frames narrower and wider than a byte, counts below and above 8.
    const SHAPE shapes[] = {{3, 5}, {11, 3}, {2, 40}, {1, 13}, {9, 1}};
    for (const SHAPE& shape : shapes) {
        // Bits past the image in its last byte are set too: they must not be read.
        std::vector<uint8_t> image((shape.frames * shape.bits + 7) / 8);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0x9D * (i + 1) ^ (i * 7));
        image.back() |= 0x80;
        for (int order = 0; order < 8; ++order) {
            ORBEX_CRAM_MEMBER m;
            m.image_frame_count = shape.frames;
            m.image_frame_bits = shape.bits;
            m.image_bits = shape.frames * shape.bits;
            m.image_data = image.data();
            m.sof_in_frame_seq = (order & 1) != 0;
            m.sof_filled_with_lowest_frame = (order & 2) != 0;
            m.sof_filled_with_lowest_bit = (order & 4) != 0;
            const std::vector<uint8_t> expected = reference_sof_rows(m);
            EXPECT_EQ(image_in_sof_order(m), expected) << shape.frames << "x" << shape.bits << " order " << order;

            std::vector<uint8_t> visited(expected.size(), 0);
            for_each_set_image_bit(m, [&](uint32_t frame, uint32_t bit) {
                ASSERT_LT(frame, shape.frames);
                ASSERT_LT(bit, shape.bits);
                reference::set_bit(visited.data(), uint64_t{frame} * shape.bits + bit, true);
            });
            EXPECT_EQ(visited, expected) << shape.frames << "x" << shape.bits << " order " << order;
        }
    }
}

}  // namespace
