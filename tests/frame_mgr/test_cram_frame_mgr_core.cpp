// The core of YW frames: SOF bits in RBF order, the LUTRAM reorder and in-use data
// lines, the host's listed bits, the EDCRC, the column EDCRCs and the dummy bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_hex.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/yw/yw_cram_device.h"
#include "tests/fixtures/yw/yw_frame_reading.h"

namespace {

using namespace yw_fixture;

constexpr uint32_t DATA_BITS = 96;  // the core bits before the EDCRC field

std::vector<uint8_t> core_of(YW_CRAM_BENCH& bench, uint32_t index) {
    return segment_bytes(*bench.block()->get_frame_at(index), ORBEX_SEG_CORE);
}

uint32_t edcrc_of(YW_CRAM_BENCH& bench, uint32_t index) {
    return u32_at(core_of(bench, index), 12);
}

// The frame EDCRC over an EDCRC image whose set positions are `positions`.
uint32_t expected_edcrc(const std::vector<uint32_t>& positions) {
    std::vector<uint8_t> image(16);
    for (uint32_t p : positions) reference::set_bit(image.data(), p, true);
    return reference::crc32_update_bits(image.data(), 0, DATA_BITS, 0, 0x88010000);
}

std::vector<uint32_t> listed(std::vector<uint32_t> pairs) {
    std::vector<uint32_t> list = {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1};
    list.insert(list.end(), pairs.begin(), pairs.end());
    return list;
}

TEST(YwCramCore, SofBitsGoToTheirRbfPositions) {
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending);
        YW_DEVICE_SPEC spec;
        spec.descending = descending;
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        // SOF 0 -> RBF 95, SOF 89 -> RBF 6, SOF 95 -> RBF 2; the three markers go nowhere.
        for (uint32_t bit : {0u, 89u, 90u, 91u, 92u, 95u}) bench.set_sof_bit(7, bit);
        ASSERT_TRUE(bench.block()->process(false));
        const uint32_t index = descending ? 44 : 7;
        EXPECT_EQ(set_bits(core_of(bench, index), 128), (std::vector<uint32_t>{2, 6, 95}));
        EXPECT_EQ(set_bits(core_of(bench, 51 - index), 128), std::vector<uint32_t>{});
        // No LUTRAM data line in use and no listed bit: no EDCRC.
        EXPECT_EQ(edcrc_of(bench, index), 0u);
    }
}

TEST(YwCramCore, EdcrcCoversTheDataLinesInUse) {
    struct CASE {
        const char* name;
        uint8_t lutram_info;
        std::vector<uint32_t> flags;  // in-use flag bits set in SOF frame 50
        std::vector<uint32_t> edcrc_positions;
    } cases[] = {
        {"first line in use", 1, {24}, {10, 23}}, {"both lines in use", 1, {24, 56}, {10, 23, 40}},
        {"second line in use", 1, {56}, {40}},    {"no line in use", 1, {}, {}},
        {"flags not read", 0, {24, 56}, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_lutram_info = c.lutram_info;
        for (uint32_t flag : c.flags) bench.set_sof_bit(50, flag);
        // Window bits of both data lines, and bits outside any window.
        for (uint32_t bit : {7u, 10u, 23u, 24u, 40u, 60u}) bench.set_sof_bit(3, bit);
        ASSERT_TRUE(bench.block()->process(false));
        EXPECT_EQ(edcrc_of(bench, 3), c.edcrc_positions.empty() ? 0 : expected_edcrc(c.edcrc_positions));
        EXPECT_EQ(edcrc_of(bench, 4), 0u);
        // The EDCRC does not change the data bits.
        EXPECT_EQ(set_bits(core_of(bench, 3), DATA_BITS), (std::vector<uint32_t>{35, 55, 71, 72, 85, 88}));
    }
}

TEST(YwCramCore, SkipMarkersInsideADataLineInUse) {
    for (const uint32_t marker : {SOF_TO_RBF_SKIP_CONV_EDCRC, SOF_TO_RBF_SKIP_CONV_PB3}) {
        for (const uint8_t allow : {0, 1}) {
            YW_DEVICE_SPEC spec;
            spec.sof_to_rbf = default_sof_to_rbf(96);
            spec.sof_to_rbf[12] = marker;
            YW_CRAM_BENCH bench(spec);
            ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
            bench.param().cram_allow_skip_bits = allow;
            bench.set_sof_bit(50, 24);
            bench.set_sof_bit(3, 12);
            if (allow != 0) {
                ASSERT_TRUE(bench.block()->process(false));
                EXPECT_EQ(set_bits(core_of(bench, 3), 128), std::vector<uint32_t>{});
            } else {
                EXPECT_EQ(internal_error_text([&] { bench.block()->process(false); }),
                          marker == SOF_TO_RBF_SKIP_CONV_EDCRC ? "rbf_index != SOF_TO_RBF_SKIP_CONV_EDCRC"
                                                               : "rbf_index != SOF_TO_RBF_SKIP_CONV_PB3");
            }
        }
    }
}

TEST(YwCramCore, LutramReorderMovesOnlyTheDataLineWindows) {
    for (const uint8_t reorder : {0, 1}) {
        SCOPED_TRACE(reorder);
        YW_DEVICE_SPEC spec;
        for (uint32_t a = 0; a < 52; ++a) spec.remap.push_back((a + 1) % 52);  // address line a reads frame a + 1
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_lutram_reorder = reorder;
        bench.set_sof_bit(1, 10);  // window of data line 0: RBF 85
        bench.set_sof_bit(1, 30);  // outside every window: RBF 65
        ASSERT_TRUE(bench.block()->process(false));
        if (reorder != 0) {
            EXPECT_EQ(set_bits(core_of(bench, 0), 128), std::vector<uint32_t>{85});
            EXPECT_EQ(set_bits(core_of(bench, 1), 128), std::vector<uint32_t>{65});
        } else {
            EXPECT_EQ(set_bits(core_of(bench, 0), 128), std::vector<uint32_t>{});
            EXPECT_EQ(set_bits(core_of(bench, 1), 128), (std::vector<uint32_t>{65, 85}));
        }
    }
}

TEST(YwCramCore, InUseFlagsAreReadAfterTheReorder) {
    YW_DEVICE_SPEC spec;
    spec.datalines = {8, 24};  // the second window covers the first line's flag bit
    for (uint32_t a = 0; a < 52; ++a) spec.remap.push_back(a == 50 ? 51 : a);
    YW_CRAM_BENCH bench(spec);
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.set_sof_bit(51, 24);  // moves into frame 50 and marks data line 0 in use
    bench.set_sof_bit(3, 10);
    ASSERT_TRUE(bench.block()->process(false));
    EXPECT_EQ(edcrc_of(bench, 3), expected_edcrc({10}));
}

// Host list modes: 2 names (SOF frame, SOF bit), 1 (bitstream frame, RBF bit), others
// (bitstream frame, EDCRC position); the same two bits of SOF frame 3 and one of frame 7.
TEST(YwCramCore, ListedBitsAreInvertedAndReported) {
    struct CASE {
        uint8_t mode;
        std::vector<uint32_t> pairs;
    } cases[] = {
        {2, {3, 20, 3, 5, 7, 0}},
        {1, {3, 75, 3, 90, 7, 95}},
        {0, {3, 20, 3, 5, 7, 0}},
        {7, {7, 0, 3, 5, 3, 20}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_lutram_bits_mode = c.mode;
        bench.param().cram_lutram_bits = listed(c.pairs);
        bench.set_sof_bit(3, 5);   // RBF 90, listed: comes out 0
        bench.set_sof_bit(3, 60);  // RBF 35, not listed
        ASSERT_TRUE(bench.block()->process(false));

        EXPECT_EQ(set_bits(core_of(bench, 3), DATA_BITS), (std::vector<uint32_t>{35, 75}));
        EXPECT_EQ(edcrc_of(bench, 3), expected_edcrc({5, 20}));
        EXPECT_EQ(set_bits(core_of(bench, 7), DATA_BITS), std::vector<uint32_t>{95});
        EXPECT_EQ(edcrc_of(bench, 7), expected_edcrc({0}));
        const ORBEX_MGR_TALKBACK& t = bench.talkback();
        EXPECT_EQ(t.listed_sof_bits, (std::vector<std::vector<uint32_t>>{{3, 5, 20}, {7, 0}}));
        EXPECT_EQ(t.listed_rbf_bits, (std::vector<std::vector<uint32_t>>{{3, 90, 75}, {7, 95}}));
        EXPECT_EQ(t.listed_edcrc_bits, (std::vector<std::vector<uint32_t>>{{3, 5, 20}, {7, 0}}));

        // Each build reports its own records.
        ASSERT_TRUE(bench.block()->process(false));
        EXPECT_EQ(t.listed_sof_bits.size(), 2u);
    }
}

TEST(YwCramCore, ListsThatDoNotApplyChangeNothing) {
    const std::vector<uint32_t> lists[] = {
        {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1 + 1, 3, 20},     // another device
        {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1, 3, 20, 3},      // odd length
        {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1, 3, 20, 60, 1},  // one pair past the image
        {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1, 3, 20, 3, 20},  // a pair repeated
    };
    for (const auto& list : lists) {
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_lutram_bits_mode = 2;
        bench.param().cram_lutram_bits = list;
        ASSERT_TRUE(bench.block()->process(false));
        EXPECT_EQ(set_bits(core_of(bench, 3), 128), std::vector<uint32_t>{});
        EXPECT_TRUE(bench.talkback().listed_sof_bits.empty());
    }
}

TEST(YwCramCore, ListedBitsOfADataLineInUseAreTheLutrams) {
    YW_CRAM_BENCH bench;
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.param().cram_lutram_bits_mode = 2;
    // 10 and 23 lie in data line 0's window (in use), 30 between the windows, 40 in data
    // line 1's window (not in use).
    bench.param().cram_lutram_bits = listed({3, 10, 3, 23, 3, 30, 3, 40});
    bench.set_sof_bit(50, 24);
    bench.set_sof_bit(3, 10);
    ASSERT_TRUE(bench.block()->process(false));
    EXPECT_EQ(set_bits(core_of(bench, 3), DATA_BITS), (std::vector<uint32_t>{55, 65, 85}));
    EXPECT_EQ(edcrc_of(bench, 3), expected_edcrc({10, 30, 40}));
    EXPECT_EQ(bench.talkback().listed_sof_bits, (std::vector<std::vector<uint32_t>>{{3, 30, 40}}));
}

TEST(YwCramCore, ListedBitsFollowADescendingFrameOrder) {
    YW_DEVICE_SPEC spec;
    spec.descending = true;
    YW_CRAM_BENCH bench(spec);
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.param().cram_lutram_bits_mode = 2;
    bench.param().cram_lutram_bits = listed({2, 1, 40, 2, 51, 3});
    ASSERT_TRUE(bench.block()->process(false));
    // Bitstream frame i carries SOF frame 51 - i; frames are built in bitstream order.
    EXPECT_EQ(set_bits(core_of(bench, 0), DATA_BITS), std::vector<uint32_t>{92});
    EXPECT_EQ(set_bits(core_of(bench, 11), DATA_BITS), std::vector<uint32_t>{93});
    EXPECT_EQ(set_bits(core_of(bench, 49), DATA_BITS), std::vector<uint32_t>{94});
    EXPECT_EQ(bench.talkback().listed_sof_bits, (std::vector<std::vector<uint32_t>>{{51, 3}, {40, 2}, {2, 1}}));
    EXPECT_EQ(bench.talkback().listed_rbf_bits, (std::vector<std::vector<uint32_t>>{{0, 92}, {11, 93}, {49, 94}}));
}

TEST(YwCramCore, ListedBitWithoutAnRbfPosition) {
    for (const uint32_t bit : {90u, 91u, 92u}) {
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_lutram_bits_mode = 2;
        bench.param().cram_lutram_bits = listed({3, bit});
        EXPECT_EQ(internal_error_text([&] { bench.block()->process(false); }),
                  "*iter < m_member.image_frame_bits && m_member.sof_to_rbf_map[*iter] != SOF_TO_RBF_INVALID && "
                  "m_member.sof_to_rbf_map[*iter] != SOF_TO_RBF_SKIP_CONV_EDCRC && m_member.sof_to_rbf_map[*iter] != "
                  "SOF_TO_RBF_SKIP_CONV_PB3")
            << bit;
    }
}

TEST(YwCramCore, BlankImageKeepsOnlyTheListedBits) {
    YW_CRAM_BENCH bench;
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.param().cram_blank_image = 1;
    bench.param().cram_lutram_bits_mode = 2;
    bench.param().cram_lutram_bits = listed({3, 30, 3, 5});
    bench.set_sof_bit(50, 24);  // a data line in use adds nothing to a blank image's EDCRC
    bench.set_sof_bit(3, 5);
    bench.set_sof_bit(3, 10);
    bench.set_sof_bit(3, 60);
    ASSERT_TRUE(bench.block()->process(false));
    EXPECT_EQ(set_bits(core_of(bench, 3), DATA_BITS), std::vector<uint32_t>{65});
    EXPECT_EQ(edcrc_of(bench, 3), expected_edcrc({5, 30}));
    EXPECT_EQ(set_bits(core_of(bench, 50), 128), std::vector<uint32_t>{});
}

TEST(YwCramCore, DummyPositionsDrivenToOne) {
    struct CASE {
        uint8_t s4_mode, dummy_bits_one;
        std::vector<uint32_t> expected;
    } cases[] = {
        {0, 1, {3, 4, 5}},
        {1, 1, {}},
        {0, 0, {}},
    };
    for (const CASE& c : cases) {
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().s4_mode = c.s4_mode;
        bench.param().cram_dummy_bits_one = c.dummy_bits_one;
        ASSERT_TRUE(bench.block()->process(false));
        EXPECT_EQ(set_bits(core_of(bench, 9), 128), c.expected);
    }
}

// The column EDCRCs over the user bits at their EDCRC positions: with DRAs {2, 2} there
// is one column, the first 64 positions, running from frame to frame.
TEST(YwCramCore, ColumnEdcrcsArePrinted) {
    for (const uint8_t print : {1, 2}) {
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_print_column_edcrc = print;
        bench.param().first_frame[DEVDB_BLOCK_CRAM] = 4;
        bench.param().last_frame[DEVDB_BLOCK_CRAM] = 5;
        bench.set_sof_bit(4, 3);
        bench.set_sof_bit(4, 70);  // past the column
        bench.set_sof_bit(5, 63);
        bench.set_sof_bit(5, 91);  // no RBF position
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(bench.block()->process(false));
        std::fflush(stdout);
        const std::string printed = ::testing::internal::GetCapturedStdout();

        uint32_t column = 0;
        for (const uint32_t bit : {3u, 63u}) {
            std::vector<uint8_t> image(16);
            reference::set_bit(image.data(), bit, true);
            column = reference::crc32_msb_update_bits(image.data(), 0, 64, column, 0x8011);
        }
        EXPECT_EQ(printed, "Column edcrc for col 0 is " + to_hex_string(column) + ".\n");
    }
}

TEST(YwCramCore, ColumnEdcrcsAreNotPrintedByDefault) {
    YW_CRAM_BENCH bench;
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.set_sof_bit(4, 3);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(bench.block()->process(false));
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
