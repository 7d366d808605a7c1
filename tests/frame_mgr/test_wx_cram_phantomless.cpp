// The core of a WX-flow frame: word counts by DR segment count, and the real bits
// spread over segment lanes behind the pad words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr_phantomless.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

bool bit_at(const uint8_t* data, uint64_t k) {
    return ((data[k / 8] >> (k % 8)) & 1) != 0;
}
void set_bit(std::vector<uint8_t>& data, uint64_t k) {
    data[k / 8] = static_cast<uint8_t>(data[k / 8] | (1u << (k % 8)));
}

TEST(WxCramPhantomless, CoreShapeByDrSegmentCount) {
    struct CASE {
        uint32_t real_bits, width, segments;
        uint32_t data_words, pad_words, words;
    };
    const CASE cases[] = {
        {3, 32, 8, 1, 5, 6},   {10, 32, 4, 1, 4, 5},    {33, 32, 16, 2, 9, 11}, {1, 32, 32, 1, 30, 31},
        {200, 32, 4, 7, 0, 7}, {200, 8, 16, 25, 0, 25}, {0, 32, 4, 0, 5, 5},
    };
    for (const CASE& c : cases) {
        const ORBEX_WX_CORE_SHAPE shape = wx_core_shape(c.real_bits, c.width, c.segments);
        EXPECT_EQ(shape.data_words, c.data_words) << c.real_bits << " " << c.segments;
        EXPECT_EQ(shape.pad_words, c.pad_words) << c.real_bits << " " << c.segments;
        EXPECT_EQ(shape.words, c.words) << c.real_bits << " " << c.segments;
    }
    for (uint32_t segments : {0u, 2u, 12u, 64u}) {
        EXPECT_EQ(internal_error_text([&] { wx_core_shape(10, 32, segments); }),
                  "dr_segment == 4 || dr_segment == 8 || dr_segment == 16 || dr_segment == 32")
            << segments;
    }
}

// One SOF frame of `frame_bits` bits whose real bits are the listed ones; the image is
// that single frame, so SOF bit l is image bit l.
class WxCramLanes : public ::testing::Test {
protected:
    void describe(uint32_t frame_bits, uint32_t width, const std::vector<uint32_t>& real) {
        member.image_frame_count = 1;
        member.image_frame_bits = frame_bits;
        member.image_bits = frame_bits;
        member.config_data_width = width;
        member.config_width_bytes = width / 8;
        row_bytes.assign(16 + (frame_bits + 7) / 8, 0);
        row_bytes[4] = static_cast<uint8_t>(real.size());
        for (uint32_t l : real) row_bytes[16 + l / 8] = static_cast<uint8_t>(row_bytes[16 + l / 8] | (1u << (l % 8)));
        image.assign((frame_bits + 7) / 8, 0);
        member.image_data = image.data();
    }

    // The core positions that hold a 1.
    std::vector<uint64_t> ones_of_core(uint32_t segments) {
        const ORBEX_WX_PHANTOMLESS_ROW row = read_phantomless_row(row_bytes.data());
        const ORBEX_WX_CORE_SHAPE shape = wx_core_shape(row.real_bits, member.config_data_width, segments);
        const auto core = build_phantomless_core(member, 0, row, shape, segments);
        std::vector<uint64_t> ones;
        for (uint64_t k = 0; k < uint64_t{shape.words} * member.config_data_width; ++k) {
            if (bit_at(core.get(), k)) ones.push_back(k);
        }
        return ones;
    }

    ORBEX_CRAM_MEMBER member;
    std::vector<uint8_t> row_bytes;
    std::vector<uint8_t> image;
};

TEST_F(WxCramLanes, LanesFillFromTheirLastRowBehindThePadWords) {
    // Ten real bits at SOF bits 2..11 in four lanes: lanes 0 and 1 take three bits,
    // lanes 2 and 3 two. One data word (eight lane rows of four bits) behind four pad
    // words: real bit k of lane n, row r lands on r * 4 + 128 + n.
    std::vector<uint32_t> real;
    for (uint32_t l = 2; l < 12; ++l) real.push_back(l);
    describe(16, 32, real);
    const uint64_t expected[] = {156, 152, 148, 157, 153, 149, 158, 154, 159, 155};
    for (uint32_t k = 0; k < 10; ++k) {
        std::fill(image.begin(), image.end(), 0);
        set_bit(image, real[k]);
        EXPECT_EQ(ones_of_core(4), std::vector<uint64_t>{expected[k]}) << "real bit " << k;
    }

    // Three real bits in eight lanes: one bit each in lanes 0 to 2, row 3, behind five
    // pad words.
    describe(24, 32, {0, 5, 23});
    const uint64_t spread[] = {184, 185, 186};
    for (uint32_t k = 0; k < 3; ++k) {
        std::fill(image.begin(), image.end(), 0);
        set_bit(image, std::vector<uint32_t>{0, 5, 23}[k]);
        EXPECT_EQ(ones_of_core(8), std::vector<uint64_t>{spread[k]}) << "real bit " << k;
    }
}

TEST_F(WxCramLanes, ReadsTheFrameInterleavedImage) {
    // Frame 1 of three: its SOF bit l is image bit 1 + 3 l.
    describe(8, 32, {0, 1, 2, 3});
    member.image_frame_count = 3;
    member.image_bits = 24;
    image.assign(3, 0);
    member.image_data = image.data();
    set_bit(image, 1 + 3 * 2);  // real bit 2: lane 2, last row
    set_bit(image, 0 + 3 * 2);  // frame 0's bit, not this frame's
    const ORBEX_WX_PHANTOMLESS_ROW row = read_phantomless_row(row_bytes.data());
    const ORBEX_WX_CORE_SHAPE shape = wx_core_shape(row.real_bits, 32, 4);
    const auto core = build_phantomless_core(member, 1, row, shape, 4);
    for (uint64_t k = 0; k < 160; ++k) EXPECT_EQ(bit_at(core.get(), k), k == 7 * 4 + 128 + 2) << k;
}

TEST_F(WxCramLanes, FaultsOfTheRowOrTheImage) {
    struct CASE {
        const char* name;
        uint32_t frame_bits, width, segments;
        std::vector<uint32_t> real;
        uint32_t stated_real_bits;
        int set_sof_bit;  // -1: none
        std::string text;
    };
    const std::vector<uint32_t> first_five{0, 1, 2, 3, 4};
    std::vector<uint32_t> first_24;
    for (uint32_t l = 0; l < 24; ++l) first_24.push_back(l);
    const CASE cases[] = {
        {"phantom bit set", 16, 32, 4, {0, 1}, 2, 5, "!bit_set"},
        {"fewer real bits than stated", 16, 32, 4, {0, 1, 2}, 4, -1, "real_bit_detection == real_bit"},
        {"more real bits than lanes take", 16, 32, 4, first_five, 4, -1,
         "current_segment < segment_count && segment_index >= 0 && segment_index < max_segment_length && "
         "segment_detection < segment_length"},
        {"no real bits", 16, 32, 4, {}, 0, -1, "segment_length > 0 && segment_count > 0 && ((segment_count % 4) == 0)"},
        // Byte-wide words: 24 real bits in 16 lanes need two lane rows of 16 bits, but
        // the three data words hold only 24 bits; the last lanes would fall off the core.
        {"lanes past the core", 24, 8, 16, first_24, 24, -1, "dest < core_data_bit_size"},
    };
    for (const CASE& c : cases) {
        describe(c.frame_bits, c.width, c.real);
        row_bytes[4] = static_cast<uint8_t>(c.stated_real_bits);
        if (c.set_sof_bit >= 0) set_bit(image, static_cast<uint64_t>(c.set_sof_bit));
        EXPECT_EQ(internal_error_text([&] { ones_of_core(c.segments); }), c.text) << c.name;
    }
}

TEST(WxCramPhantomless, RowFields) {
    std::vector<uint8_t> row(20, 0);
    row[0] = 0x45;
    row[3] = 0xA0;  // flash and memory
    row[4] = 0x2C;
    row[5] = 0x01;
    const ORBEX_WX_PHANTOMLESS_ROW fields = read_phantomless_row(row.data());
    EXPECT_EQ(fields.info, 0xA0000045u);
    EXPECT_EQ(fields.real_bits, 300u);
    EXPECT_EQ(fields.real_bit_flags, row.data() + 16);
}

}  // namespace
