// The limits of the facts that the frame managers and the description check share: where
// a size just fits and where it just does not, and sums that pass 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_iocsr_facts.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

TEST(DevdbFacts, OptionBitPadFillsTheCramFrameOrNothing) {
    struct CASE {
        const char* name;
        uint64_t frame_words;
        uint64_t option_bit_bytes;
        std::optional<uint64_t> pad;
    };
    // Four-byte words: a frame of 10 words is 40 bytes, one word of them the pad's own.
    const CASE cases[] = {
        {"room to spare", 10, 20, 16},
        {"block and word fill the frame", 10, 36, 0},
        {"one byte past the frame", 10, 37, std::nullopt},
        {"a frame of no words", 0, 0, std::nullopt},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(devdb_option_bit_pad_bytes(c.frame_words, 4, c.option_bit_bytes), c.pad) << c.name;
    }
}

TEST(DevdbFacts, IocsrCoreWordsTakeTheCramFrameLessOwnWordsAndMayComeToNone) {
    EXPECT_EQ(devdb_iocsr_core_words(7, 100, 2, 1, 1), 7) << "a stated core size stands";
    EXPECT_EQ(devdb_iocsr_core_words(0, 100, 2, 1, 1), 96);
    EXPECT_EQ(devdb_iocsr_core_words(0, 4, 2, 1, 1), 0);
    EXPECT_EQ(devdb_iocsr_core_words(0, 3, 2, 1, 1), -1);
    EXPECT_EQ(devdb_iocsr_core_words(0, 0, UINT32_MAX, UINT32_MAX, UINT32_MAX), -3 * int64_t{UINT32_MAX});
}

TEST(DevdbFacts, IocsrLeadPaddingEndsTheRowsOnAWord) {
    // Segment bits 4: 3 + 5 rows want 0 bits more, 3 + 6 rows 3 more; padding rows add words.
    EXPECT_EQ(devdb_iocsr_lead_padding(3, 5, 4, 0), 0u);
    EXPECT_EQ(devdb_iocsr_lead_padding(3, 6, 4, 0), 3u);
    EXPECT_EQ(devdb_iocsr_lead_padding(3, 6, 4, 2), 11u);
    EXPECT_EQ(devdb_iocsr_lead_padding(0, 0, 1, 0), 0u);
}

TEST(DevdbFacts, IocsrImageBitsAndFrameCountsPassThirtyTwoBits) {
    const std::vector<uint32_t> lengths = {UINT32_MAX, 1};
    EXPECT_EQ(devdb_iocsr_image_bits(lengths), uint64_t{1} << 32);
    EXPECT_EQ(devdb_iocsr_image_bits({}), 0u);
    // One core of 8 rows: 8 rows make one frame, 9 rows two; the subtype adds its rows
    // per segment, and the lead counts before every segment and again in the longest.
    EXPECT_EQ(devdb_iocsr_frame_count(0, 8, 3, 5, 0, 8), 1u);
    EXPECT_EQ(devdb_iocsr_frame_count(8, 8, 3, 5, 0, 8), 2u);
    EXPECT_EQ(devdb_iocsr_frame_count(0, 8, 0, 6, 1, 8), 1u);
    EXPECT_EQ(devdb_iocsr_frame_count(0, 8, 0, 7, 1, 8), 2u);
    EXPECT_EQ(devdb_iocsr_frame_count(0, 8, UINT32_MAX, UINT32_MAX, UINT32_MAX, 1), 4 * uint64_t{UINT32_MAX});
}

TEST(DevdbFacts, IocsrSegmentCountsShareTheWord) {
    struct CASE {
        uint64_t segments;
        uint64_t width;
        bool fits;
    };
    const CASE cases[] = {{8, 32, true},   {32, 32, true},  {0, 32, false}, {12, 32, false},
                          {24, 32, false}, {64, 32, false}, {16, 16, true}, {8, 8, true}};
    for (const CASE& c : cases) {
        EXPECT_EQ(devdb_iocsr_segments_fit(c.segments, c.width), c.fits) << c.segments << " of " << c.width;
    }
    EXPECT_TRUE(devdb_iocsr_mcu_segments_fit(0, 8, 32));
    EXPECT_TRUE(devdb_iocsr_mcu_segments_fit(32, 32, 32));
    EXPECT_FALSE(devdb_iocsr_mcu_segments_fit(32, 8, 32));
    EXPECT_FALSE(devdb_iocsr_mcu_segments_fit(64, 64, 64));
}

TEST(DevdbFacts, Kmm2FrameNeedsRoomForARecordAndAByte) {
    // 12 fixed bytes and an 8-byte record head after the headers.
    EXPECT_FALSE(devdb_kmm2_frame_has_room(44, 24));
    EXPECT_TRUE(devdb_kmm2_frame_has_room(45, 24));
    EXPECT_FALSE(devdb_kmm2_frame_has_room(0, UINT32_MAX));
}

}  // namespace
