// Partial-reconfiguration maps of a DC thread: frame bitmaps, whole-row ranges, the
// ERAM row map and range chains, and the CRAM interleave map of frames and sparse
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/group/test_group_pr_support.h"

namespace {

using pr_test::RANGES;

constexpr uint32_t CMD = PR_SPARSE_CMD_FLAG;
constexpr uint32_t SKIP = PR_SPARSE_SKIP_FLAG;
constexpr uint32_t DUMMY = PR_SPARSE_DUMMY_FLAG;
constexpr uint32_t MERGED = PR_RANGE_MERGED_FLAG;

// The frames whose bit is set in a bitmap of `frames` frames.
std::vector<uint32_t> marked_frames(const ORBEX_DC_THREAD& dc, uint32_t block, uint32_t frames) {
    std::vector<uint32_t> marked;
    const uint8_t* bitmap = dc.pr_maps().frame_bitmap(block);
    for (uint32_t f = 0; bitmap != nullptr && f < frames; ++f) {
        if ((bitmap[f / 8] >> (f % 8)) & 1) marked.push_back(f);
    }
    return marked;
}

// The frames the ranges cover, in order.
std::vector<uint32_t> frames_of(const RANGES& ranges) {
    std::set<uint32_t> frames;
    for (const auto& [start, value] : ranges)
        for (uint32_t f = start; f <= (value & 0x3FFF); ++f) frames.insert(f);
    return {frames.begin(), frames.end()};
}

// Bitmaps mark exactly the frames of the ranges; frames past the block's last have no
// bit to set.
TEST(GroupPrMaps, BitmapsMarkTheRangesFrames) {
    struct CASE {
        bool is_cram;
        uint32_t frames;
        RANGES ranges;
        std::vector<uint32_t> marked;
    };
    const CASE cases[] = {
        {true, 20, {{2, 3}, {9, 17}}, {2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {true, 20, {{18, 30}}, {18, 19}},
        {true, 3, {{0, 16383}}, {0, 1, 2}},
        {false, 13, {{0, 0}, {7, 12}}, {0, 7, 8, 9, 10, 11, 12}},
        {true, 9, {}, {}},
    };
    pr_test::SECTOR sector;
    sector.gen().get_mgr_param()->pr_mode = 3;  // ranges and bitmaps only
    for (const CASE& c : cases) {
        ORBEX_DC_THREAD dc;
        ORBEX_DBLOCK* block = sector.block(c.is_cram ? "CRAM" : "ERAM", c.frames);
        pr_test::set_up_thread(dc, sector.gen(), {block}, {c.ranges});
        dc.pr_builder().create_pr_frame_maps(c.is_cram);
        ASSERT_NE(dc.pr_maps().frame_bitmap(0), nullptr);
        EXPECT_EQ(marked_frames(dc, 0, (c.frames + 7) / 8 * 8), c.marked) << c.frames;
        EXPECT_TRUE(dc.pr_maps().interleave_map(0).empty());
    }

    // A block without frames gets no bitmap, and a rebuild drops the old one.
    ORBEX_DC_THREAD dc;
    pr_test::set_up_thread(dc, sector.gen(), {sector.block("CRAM", 8)}, {{{1, 2}}});
    dc.pr_builder().create_pr_frame_maps(true);
    ASSERT_NE(dc.pr_maps().frame_bitmap(0), nullptr);
    sector.block("CRAM", 0);
    dc.pr_builder().create_pr_frame_maps(true);
    EXPECT_EQ(dc.pr_maps().frame_bitmap(0), nullptr);
}

TEST(GroupPrMaps, OnlyCramAndEramBlocksHaveMaps) {
    pr_test::SECTOR sector;
    sector.gen().get_mgr_param()->pr_mode = 3;
    ORBEX_DC_THREAD dc;
    pr_test::set_up_thread(dc, sector.gen(), {sector.block("CRAM", 4), sector.block("REGSCAN", 4)}, {{{0, 1}}});
    EXPECT_EQ(internal_error_text([&] { dc.pr_builder().create_pr_frame_maps(true); }),
              "DEVDB_BLOCK_CRAM == (DEVDB_BLOCK_TYPE)bl->block_type() || DEVDB_BLOCK_ERAM == "
              "(DEVDB_BLOCK_TYPE)bl->block_type()");

    ORBEX_DC_THREAD crowded;
    ORBEX_DBLOCK* cram = sector.block("CRAM", 4);
    pr_test::set_up_thread(crowded, sector.gen(), {cram, cram, cram, cram, cram}, {});
    EXPECT_EQ(internal_error_text([&] { crowded.pr_builder().create_pr_frame_maps(true); }),
              "blk_count can't be greater than array boundary");
}

// pr_mode 1: every block with ranges sends the same whole IP rows, from the row of the
// lowest start to the row of the highest end over all blocks (rows of 8 frames).
TEST(GroupPrMaps, PrMode1WidensEveryBlockToTheSameWholeRows) {
    struct CASE {
        std::vector<RANGES> ranges;
        std::vector<RANGES> widened;
    };
    const CASE cases[] = {
        {{{{3, 5}, {17, 18}}}, {{{0, 23}}}},
        {{{{10, 12 | 4 << 16}}, {{3, 5 | 2 << 16}, {30, 31}}, {}}, {{{0, 31 | 4 << 16}}, {{0, 31 | 2 << 16}}, {}}},
        {{{{16, 16}}, {{16, 16}}}, {{{16, 23}}, {{16, 23}}}},
    };
    pr_test::SECTOR sector;
    sector.gen().get_mgr_param()->pr_mode = 1;
    for (const CASE& c : cases) {
        ORBEX_DC_THREAD dc;
        std::vector<ORBEX_DBLOCK*> blocks(c.ranges.size(), sector.block("CRAM", 48));
        pr_test::set_up_thread(dc, sector.gen(), blocks, c.ranges);
        dc.pr_builder().create_pr_frame_maps(true);
        for (size_t b = 0; b < c.ranges.size(); ++b) {
            EXPECT_EQ(dc.pr_maps().frame_ranges(b), c.widened[b]) << b;
            EXPECT_EQ(marked_frames(dc, static_cast<uint32_t>(b), 48), frames_of(c.widened[b])) << b;
        }
    }

    ORBEX_DC_THREAD rowless;
    pr_test::set_up_thread(rowless, sector.gen(), {sector.block("CRAM", 8)}, {{{0, 1}}}, 6, 0);
    EXPECT_EQ(internal_error_text([&] { rowless.pr_builder().create_pr_frame_maps(true); }), "frames_per_row > 0");
}

// ERAM, 16 / 4 = 4 column blocks per IP row: the row map holds each row's last covered
// column block, and ranges starting in the previous range's last row or the next one
// join the chain of the range that opened it.
TEST(GroupPrMaps, EramRowMapAndRangeChains) {
    struct CASE {
        RANGES ranges;
        RANGES chained;
        RANGES rows;
    };
    const CASE cases[] = {
        {{{0, 2}, {5, 6}}, {{0, 6}, {5, 6 | MERGED}}, {{0, 2}, {1, 2}}},
        {{{0, 2 | 3 << 16}, {5, 6}, {9, 10}},
         {{0, 10 | 3 << 16}, {5, 6 | MERGED}, {9, 10 | MERGED}},
         {{0, 2}, {1, 2}, {2, 2}}},
        {{{0, 1}, {12, 13}}, {{0, 1}, {12, 13}}, {{0, 1}, {3, 1}}},
        {{{0, 1}, {12, 13}, {14, 15}}, {{0, 1}, {12, 15}, {14, 15 | MERGED}}, {{0, 1}, {3, 3}}},
        {{{2, 9}}, {{2, 9}}, {{0, 3}, {1, 3}, {2, 1}}},
        // A range inside the one before never shortens the chain.
        {{{0, 6}, {5, 5}}, {{0, 6}, {5, 5 | MERGED}}, {{0, 3}, {1, 1}}},
    };
    pr_test::SECTOR sector;
    sector.gen().get_mgr_param()->pr_mode = 2;
    for (const CASE& c : cases) {
        ORBEX_DC_THREAD dc;
        pr_test::set_up_thread(dc, sector.gen(), {sector.block("ERAM", 16)}, {c.ranges});
        dc.pr_builder().create_pr_frame_maps(false);
        EXPECT_EQ(dc.pr_maps().block_frames_per_row(0), 4u);
        EXPECT_EQ(dc.pr_maps().frame_ranges(0), c.chained);
        EXPECT_EQ(dc.pr_maps().sparse_map(0), c.rows);
        EXPECT_EQ(marked_frames(dc, 0, 16), frames_of(c.ranges));
        // ERAM has no partial-request runs and no interleave map.
        EXPECT_TRUE(dc.pr_maps().interleave_map(0).empty());
        EXPECT_TRUE(dc.pr_maps().partial_request_frame_info(0).empty());
    }
}

TEST(GroupPrMaps, EramNeedsColumnBlocks) {
    struct CASE {
        const char* col_count;
        const char* cols_per_block;
        std::string error;
    };
    const CASE cases[] = {
        {"values: [16]", "values: [0]", "cols_per_block > 0"},
        {"values: [3]", "values: [4]", "eram_cols > 0"},
    };
    for (const CASE& c : cases) {
        pr_test::SECTOR_SPEC spec;
        spec.params["ERAM"]["ERAM_COL_COUNT"] = c.col_count;
        spec.params["ERAM"]["ERAM_COLS_PER_BLOCK"] = c.cols_per_block;
        pr_test::SECTOR sector(spec);
        sector.gen().get_mgr_param()->pr_mode = 2;
        ORBEX_DC_THREAD dc;
        pr_test::set_up_thread(dc, sector.gen(), {sector.block("ERAM", 16)}, {{{0, 1}}});
        EXPECT_EQ(internal_error_text([&] { dc.pr_builder().create_pr_frame_maps(false); }), c.error);
    }
}

// CRAM in pr_mode 2: every block's interleave map gets the same number of slots. Without
// the 4-CNOC form each range is a command slot and then a slot per frame; with
// qb_4cnoc 0 the later blocks skip the slots of the earlier blocks' commands.
TEST(GroupPrSparseMap, InterleaveMapsOfFramesAndCommands) {
    using SLOTS = std::vector<uint32_t>;
    struct CASE {
        const char* name;
        bool four_cnoc;
        int32_t qb_4cnoc;
        std::vector<RANGES> ranges;
        std::vector<SLOTS> slots;
        uint32_t frame_count;
    };
    const CASE cases[] = {
        {"one block", false, 0, {{{2, 3}}}, {{CMD | 2, 2, 3}}, 3},
        {"two ranges", false, 0, {{{2, 3 | 5 << 16}, {9, 9}}}, {{CMD | 2, 2, 3, CMD | 9, 9}}, 5},
        // Block 0 is one slot short and its range is stretched back by a frame.
        {"two blocks", false, 0, {{{2, 3}}, {{5, 6}}}, {{CMD | 1, 1, 2, 3}, {SKIP, CMD | 5, 5, 6}}, 4},
        {"three blocks",
         false,
         0,
         {{{0, 1}}, {{4, 5}}, {{8, 9}}},
         {{CMD | 0, 0, 1, 2, 3}, {SKIP, CMD | 3, 3, 4, 5}, {SKIP, SKIP, CMD | 8, 8, 9}},
         5},
        // With a CNOC per block nobody skips; the shorter block gets a longer range.
        {"own CNOCs", false, 1, {{{2, 3}}, {{5, 7}}}, {{CMD | 1, 1, 2, 3}, {CMD | 5, 5, 6, 7}}, 4},
        // 4-CNOC form: one command per run of rows with the same frames, then the
        // run's frames; the shorter block is padded with dummy slots.
        {"4-CNOC runs",
         true,
         1,
         {{{2, 3}, {10, 11}, {18, 19}}, {{4, 4}}},
         {{CMD | 3 << 16 | 2, 2, 3, 10, 11, 18, 19}, {CMD | 1 << 16 | 4, 4, DUMMY, DUMMY, DUMMY, DUMMY, DUMMY}},
         7},
        {"4-CNOC shapes",
         true,
         1,
         {{{1, 2}, {9, 10}, {12, 12}, {25, 26}}},
         {{CMD | 2 << 16 | 1, 1, 2, 9, 10, CMD | 1 << 16 | 25, 25, 26, CMD | 1 << 16 | 12, 12}},
         10},
    };
    pr_test::SECTOR sector;
    sector.gen().get_mgr_param()->pr_mode = 2;
    for (const CASE& c : cases) {
        sector.gen().get_mgr_param()->qb_4cnoc = c.qb_4cnoc;
        ORBEX_DC_THREAD dc;
        std::vector<ORBEX_DBLOCK*> blocks(c.ranges.size(), sector.block("CRAM", 48));
        pr_test::set_up_thread(dc, sector.gen(), blocks, c.ranges);
        dc.set_qb4_cnoc(c.four_cnoc);
        dc.set_partial_request(c.four_cnoc);
        dc.pr_builder().create_pr_frame_maps(true);
        EXPECT_EQ(dc.pr_maps().frame_count(), c.frame_count) << c.name;
        for (size_t b = 0; b < c.slots.size(); ++b) {
            SLOTS slots;
            for (const auto& [slot, value] : dc.pr_maps().interleave_map(b)) {
                EXPECT_EQ(slot, slots.size()) << c.name << " block " << b;
                slots.push_back(value);
            }
            EXPECT_EQ(slots, c.slots[b]) << c.name << " block " << b;
            // The bitmap holds the frames sent, never the padding.
            SLOTS sent;
            for (uint32_t value : slots)
                if (value < 0x10000) sent.push_back(value);
            std::sort(sent.begin(), sent.end());
            sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
            EXPECT_EQ(marked_frames(dc, static_cast<uint32_t>(b), 48), sent) << c.name << " block " << b;
        }
    }
}

TEST(GroupPrSparseMap, RefusesRunsAndMapsThatCannotBeSent) {
    pr_test::SECTOR sector;
    sector.gen().get_mgr_param()->pr_mode = 2;
    sector.gen().get_mgr_param()->qb_4cnoc = 1;
    ORBEX_DBLOCK* cram = sector.block("CRAM", 300);

    // A run over more than 255 rows has no room in its command.
    RANGES rows;
    for (uint32_t row = 0; row < 256; ++row) rows[row] = row;
    ORBEX_DC_THREAD long_run;
    pr_test::set_up_thread(long_run, sector.gen(), {cram}, {rows}, 300, 1);
    long_run.set_partial_request(1);
    EXPECT_EQ(internal_error_text([&] { long_run.pr_builder().create_pr_frame_maps(true); }),
              "number of row exceeds 0xFF");

    // Blocks whose maps differ in length cannot share the stream.
    ORBEX_DC_THREAD uneven;
    pr_test::set_up_thread(uneven, sector.gen(), {cram, cram}, {{{2, 3}}, {{5, 7}}});
    testing::internal::CaptureStdout();
    const std::string error = internal_error_text([&] { uneven.pr_builder().fill_pr_sparse_map(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first block size = 3 but block #1 size is 4\n");
    EXPECT_EQ(error, "size == m_InterleaveMap[i].size()");
}

}  // namespace
