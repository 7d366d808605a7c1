// Partial-reconfiguration frame ranges: what the host may ask for, how spare rows are
// taken out of its frame numbers, the joining of adjacent ranges and the row numbers
// shifted around spare rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/tk_group.h"
#include "tests/group/test_group_pr_support.h"

namespace {

using ACCESS = ORBEX_BLOCK_GROUP_TEST_ACCESS;
using pr_test::RANGES;

std::unique_ptr<ORBEX_MBLOCK_GROUP> make_group(TK_GROUP_GEN& top) {
    auto* group = dynamic_cast<ORBEX_MBLOCK_GROUP*>(top.gen.create_group());
    EXPECT_NE(group, nullptr);
    return std::unique_ptr<ORBEX_MBLOCK_GROUP>(group);
}

TEST(GroupPrRanges, RejectsParametersOutsideTheirLimits) {
    struct CASE {
        uint32_t start, end, thread, sector, opcode;
        std::string error;
    };
    const std::string too_big =
        "Invalid PR parameter(s), can't be greater than max allowed values (frame <= 16383, opcode <= 0x1F)";
    const CASE cases[] = {
        {10, 5, 0, 0, 0, "Invalid PR parameter, frame range must be start (10) <= end (5)"},
        // The range is checked before the thread.
        {10, 5, 2, 0, 0, "Invalid PR parameter, frame range must be start (10) <= end (5)"},
        {0, 5, 2, 0, 0, "Invalid PR parameter, thr_index (2) can't be greater than max allowed value (2)"},
        {0, 16384, 0, 0, 0, too_big},
        {16384, 16384, 0, 0, 0, too_big},
        {0, 5, 0, 0, 0x20, too_big},
        {0, 5, 0, 4, 0, "Invalid PR parameter, sector_idx (4) can't be greater than max allowed value (4)"},
        {0, 16383, 1, 3, 0x1F, NO_INTERNAL_ERROR},
    };
    TK_GROUP_GEN top;
    auto group = make_group(top);
    for (const CASE& c : cases) {
        EXPECT_EQ(internal_error_text([&] {
                      group->set_sector_frame_range(c.start, c.end, c.thread, c.sector, c.opcode, "CRAM", false);
                  }),
                  c.error)
            << c.start << ".." << c.end << " thread " << c.thread << " sector " << c.sector;
    }
}

TEST(GroupPrRanges, KeepsOneRangePerStartForEachThreadAndSector) {
    TK_GROUP_GEN top;
    auto group = make_group(top);
    group->set_sector_frame_range(4, 9, 0, 1, 2, "CRAM", false);
    group->set_sector_frame_range(4, 12, 0, 1, 5, "CRAM", false);  // same start: the last one wins
    group->set_sector_frame_range(20, 21, 0, 1, 0, "CRAM", false);
    group->set_sector_frame_range(4, 6, 1, 3, 0x1F, "ERAM", false);

    EXPECT_EQ(ACCESS::thread(*group, 0).pr_maps().frame_ranges(1), (RANGES{{4, 12 | 5 << 16}, {20, 21}}));
    EXPECT_EQ(ACCESS::thread(*group, 1).pr_maps().frame_ranges(3), (RANGES{{4, 6 | 0x1F << 16}}));
    EXPECT_TRUE(ACCESS::thread(*group, 0).pr_maps().frame_ranges(0).empty());
    EXPECT_TRUE(ACCESS::thread(*group, 1).pr_maps().frame_ranges(1).empty());
}

// Adjusted ranges lose the frames of the spare rows wholly below their start. The
// group's IP rows are 8 frames; the default sector has CRAM spare row 2 (frames 16 to
// 23) and ERAM spare rows 32 to 63: 32 rows of 16-row blocks of 16 / 4 column blocks,
// so 8 frames at spare-row location 1 (frames 8 to 15).
TEST(GroupPrRanges, AdjustTakesSpareRowsOutOfTheFrameNumbers) {
    struct CASE {
        const char* block;
        std::string spare_rows;  // the block's spare-row argument, empty for the default
        uint32_t start, end;
        RANGES stored;
        std::string error;
    };
    const std::string overlap = "Invalid parameter(s), frame range ";
    const CASE cases[] = {
        {"CRAM", "", 30, 40, {{22, 32}}, NO_INTERNAL_ERROR},
        {"CRAM", "", 10, 30, {{10, 30}}, NO_INTERNAL_ERROR},  // a range around the spare row keeps its frames
        {"CRAM", "", 0, 15, {{0, 15}}, NO_INTERNAL_ERROR},
        {"CRAM", "", 24, 24, {{16, 16}}, NO_INTERNAL_ERROR},
        {"CRAM", "", 20, 25, {}, overlap + "[20, 25] can't overlap spare row location [16, 23]"},
        {"CRAM", "", 10, 16, {}, overlap + "[10, 16] can't overlap spare row location [16, 23]"},
        {"CRAM", "", 23, 30, {}, overlap + "[23, 30] can't overlap spare row location [16, 23]"},
        // Two spare rows, 1 and 4 (frames 8 to 15 and 32 to 39).
        {"CRAM", "width: 2 values: [1, 1, 4, 4]", 40, 50, {{24, 34}}, NO_INTERNAL_ERROR},
        {"CRAM", "width: 2 values: [1, 1, 4, 4]", 16, 50, {{8, 42}}, NO_INTERNAL_ERROR},
        {"CRAM",
         "width: 2 values: [1, 1, 4, 4]",
         35,
         50,
         {},
         overlap + "[35, 50] can't overlap spare row location [32, 39]"},
        // One spare row listed three times would take the range below frame 0.
        {"CRAM", "width: 2 values: [1, 1, 1, 1, 1, 1]", 16, 20, {}, "frames_below <= first_frame"},
        {"ERAM", "", 20, 22, {{12, 14}}, NO_INTERNAL_ERROR},
        {"ERAM", "", 0, 7, {{0, 7}}, NO_INTERNAL_ERROR},
        {"ERAM", "", 4, 9, {}, overlap + "[4, 9] can't overlap spare row location [8, 15]"},
        // A spare row narrower than a row block holds no frames.
        {"ERAM", "width: 2 values: [32, 39]", 20, 22, {}, "frames_per_row > 0"},
    };
    for (const CASE& c : cases) {
        pr_test::SECTOR_SPEC spec;
        if (!c.spare_rows.empty()) spec.args[c.block][std::string(c.block) + "_SPARE_ROWS"] = c.spare_rows;
        pr_test::SECTOR sector(spec);
        TK_GROUP_GEN top;
        auto group = make_group(top);
        group->add_mblock(sector.sector(), 1);
        group->add_mblock(sector.sector(), 1);
        EXPECT_EQ(internal_error_text([&] { group->set_sector_frame_range(c.start, c.end, 1, 1, 0, c.block, true); }),
                  c.error)
            << c.block << " " << c.start << ".." << c.end;
        EXPECT_EQ(ACCESS::thread(*group, 1).pr_maps().frame_ranges(1), c.stored)
            << c.block << " " << c.start << ".." << c.end;
    }
}

TEST(GroupPrRanges, AdjustNeedsTheSectorsBlockAndItsSpareRows) {
    struct CASE {
        const char* block;
        uint32_t sector;
        bool without_spare_rows;
        std::string error;
    };
    const CASE cases[] = {
        {"CRAM", 1, false, "mblk != nullptr"},
        {"HIP_KMM", 0, false, "blk != nullptr"},         // no such block in the sector
        {"COMP_FRAME_HDR", 0, false, "blk != nullptr"},  // not a data block
        {"REGSCAN", 0, false, "Unrecognized argument name: REGSCAN_SPARE_ROWS"},
        {"CRAM", 0, true, "arg_size > 0"},
    };
    for (const CASE& c : cases) {
        pr_test::SECTOR_SPEC spec;
        if (c.without_spare_rows) spec.args["CRAM"].clear();
        pr_test::SECTOR sector(spec);
        TK_GROUP_GEN top;
        auto group = make_group(top);
        group->add_mblock(sector.sector(), 0);
        EXPECT_EQ(internal_error_text([&] { group->set_sector_frame_range(30, 40, 0, c.sector, 0, c.block, true); }),
                  c.error)
            << c.block;
    }
}

TEST(GroupPrRanges, MergeJoinsAdjacentRangesIntoTheFirst) {
    struct CASE {
        RANGES ranges;
        RANGES merged;
    };
    const CASE cases[] = {
        {{{0, 4}, {5, 9 | 3 << 16}, {20, 25}}, {{0, 9}, {20, 25}}},
        {{{0, 4 | 2 << 16}, {5, 9 | 3 << 16}, {10, 12 | 4 << 16}}, {{0, 12 | 2 << 16}}},
        {{{0, 4}, {6, 9}, {10, 12}, {14, 14}}, {{0, 4}, {6, 12}, {14, 14}}},
        {{{7, 7}}, {{7, 7}}},
    };
    pr_test::SECTOR sector;
    ORBEX_DBLOCK* cram = sector.block("CRAM");
    for (const CASE& c : cases) {
        ORBEX_DC_THREAD dc;
        // Only the ranges of the thread's blocks are merged.
        pr_test::set_up_thread(dc, sector.gen(), {cram, cram}, {c.ranges, c.ranges, c.ranges});
        dc.pr_builder().merge_frame_ranges();
        EXPECT_EQ(dc.pr_maps().frame_ranges(0), c.merged);
        EXPECT_EQ(dc.pr_maps().frame_ranges(1), c.merged);
        EXPECT_EQ(dc.pr_maps().frame_ranges(2), c.ranges);
    }

    ORBEX_DC_THREAD crowded;
    pr_test::set_up_thread(crowded, sector.gen(), {cram, cram, cram, cram, cram}, {});
    EXPECT_EQ(internal_error_text([&] { crowded.pr_builder().merge_frame_ranges(); }),
              "blk_count can't be greater than array boundary");
}

// Rows at or above a spare row move up by one, once for each such spare row; without
// the 4-CNOC form the spare row is taken as row 0.
TEST(GroupPrSpareRows, RowsMovePastTheSpareRows) {
    struct CASE {
        bool qb4;
        const char* algo;
        const char* spare_rows;
        std::vector<std::pair<uint32_t, uint32_t>> rows;  // in, out
    };
    const CASE cases[] = {
        {false, "values: [7]", "width: 2 values: [3, 3]", {{0, 1}, {7, 8}, {2, 3}}},
        {true, "values: [7]", "width: 2 values: [3, 3]", {{0, 0}, {2, 2}, {3, 4}, {5, 6}}},
        // Only CRAM_ALGO 5 has a second spare row.
        {true, "values: [7]", "width: 2 values: [3, 3, 6, 6]", {{5, 6}, {6, 7}}},
        {true, "values: [5]", "width: 2 values: [3, 3, 6, 6]", {{2, 2}, {3, 4}, {4, 5}, {5, 7}, {6, 8}}},
    };
    for (const CASE& c : cases) {
        pr_test::SECTOR_SPEC spec;
        spec.params["CRAM"]["CRAM_ALGO"] = c.algo;
        spec.args["CRAM"]["CRAM_SPARE_ROWS"] = c.spare_rows;
        pr_test::SECTOR sector(spec);
        ORBEX_DC_THREAD dc;
        pr_test::set_up_thread(dc, sector.gen(), {sector.block("CRAM")}, {});
        dc.set_qb4_cnoc(c.qb4);
        for (const auto& [in, out] : c.rows) {
            uint32_t row = in;
            dc.pr_builder().get_spare_row_range(0, row);
            EXPECT_EQ(row, out) << c.spare_rows << " algo " << c.algo << " qb4 " << c.qb4;
        }
    }
}

TEST(GroupPrSpareRows, FourCnocFormNeedsTheCramBlocksSpareRows) {
    struct CASE {
        bool without_algo;
        bool without_spare_rows;
        uint32_t block_index;
        std::string error;
    };
    const CASE cases[] = {
        {true, false, 0, "blk->get_param_size(\"CRAM_ALGO\") > 0"},
        {false, true, 0, "spare_rows != nullptr"},
        {false, false, 1, "blk != nullptr"},
    };
    for (const CASE& c : cases) {
        pr_test::SECTOR_SPEC spec;
        if (c.without_algo) spec.params["CRAM"].erase("CRAM_ALGO");
        if (c.without_spare_rows) spec.args["CRAM"].clear();
        pr_test::SECTOR sector(spec);
        ORBEX_DC_THREAD dc;
        pr_test::set_up_thread(dc, sector.gen(), {sector.block("CRAM")}, {});
        dc.set_qb4_cnoc(1);
        uint32_t row = 4;
        EXPECT_EQ(internal_error_text([&] { dc.pr_builder().get_spare_row_range(c.block_index, row); }), c.error);
    }
}

}  // namespace
