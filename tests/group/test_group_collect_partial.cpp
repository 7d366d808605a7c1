// Partial-request frame runs of a DC thread and the equalisation of its blocks'
// stream slots.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

using RANGES = std::map<uint32_t, uint32_t>;

// Runs as (start frame, frames, rows).
using RUNS = std::vector<std::array<uint32_t, 3>>;
RUNS runs_of(const std::vector<ORBEX_PR_FRAME_INFO>& info) {
    RUNS runs;
    for (const ORBEX_PR_FRAME_INFO& run : info) runs.push_back({run.start_frame, run.frame_count, run.row_count});
    return runs;
}

// A CRAM thread of 6 IP rows of 8 frames whose blocks hold the given ranges.
class GroupCollectPartial : public ::testing::Test {
protected:
    GroupCollectPartial() {
        dc_.set_gen(&gen_);
        dc_.set_num_rows(6);
        dc_.set_frames_per_row(8);
    }

    void set_blocks(const std::vector<RANGES>& ranges) {
        for (size_t i = 0; i < ranges.size(); ++i) {
            blocks_.push_back(std::make_unique<ORBEX_DBLOCK>(DEVDB_BLOCK_CRAM, &gen_));
            dc_.members().add_block(blocks_.back().get());
            if (i < TK_MAX_BLOCKS_PER_THREAD) dc_.pr_maps().frame_ranges(i) = ranges[i];
        }
    }

    ORBEX_GEN gen_;
    std::vector<std::unique_ptr<ORBEX_DBLOCK>> blocks_;
    ORBEX_DC_THREAD dc_;
};

// The 4-CNOC form: runs of equal in-row offset and length over consecutive IP rows,
// in ascending order of offset, then length; shorter blocks get a padding range.
TEST_F(GroupCollectPartial, RequestRunsAndPadding) {
    dc_.set_partial_request(1);
    set_blocks({
        {{2, 3}, {10, 11 | 7 << 16}, {18, 19}, {34, 35}, {40, 41}, {5, 5}, {13, 13}},
        {{0, 7}},
        {},
    });
    dc_.pr_builder().build_partial_request_frames();

    EXPECT_EQ(runs_of(dc_.pr_maps().partial_request_frame_info(0)),
              (RUNS{{40, 2, 1}, {2, 2, 3}, {34, 2, 1}, {5, 1, 2}}));
    EXPECT_EQ(runs_of(dc_.pr_maps().partial_request_frame_info(1)), (RUNS{{0, 8, 1}}));
    EXPECT_TRUE(dc_.pr_maps().partial_request_frame_info(2).empty());
    // Block 0: 12 frames and 4 runs.
    EXPECT_EQ(dc_.pr_maps().frame_count(), 16u);
    EXPECT_EQ(dc_.pr_maps().frame_ranges(0).count(PR_PADDING_RANGE_START), 0u);
    EXPECT_EQ(dc_.pr_maps().frame_ranges(1), (RANGES{{0, 7}, {0x8000, 0x8000 + 7 - 1}}));
    EXPECT_EQ(dc_.pr_maps().frame_ranges(2), (RANGES{{0x8000, 0x8000 + 16 - 1}}));

    EXPECT_EQ(internal_error_text([&] { dc_.pr_builder().build_partial_request_frames(); }),
              "m_partial_request_frame_info[i].size() == 0");
}

struct STRETCH_CASE {
    const char* name;
    int32_t qb_4cnoc;
    std::vector<RANGES> before;
    uint32_t frame_count;
    std::vector<RANGES> after;
};

// Without the 4-CNOC form each range has a command slot, and without 4-CNOC at all a
// block also skips the earlier blocks' command slots; shorter blocks move their
// ranges down into the gaps before them (keeping one slot before each later range)
// and then lengthen their last range.
TEST_F(GroupCollectPartial, EqualisationStretchesRanges) {
    const STRETCH_CASE cases[] = {
        {"shared command slots",
         0,
         {{{4, 5}, {9, 9}}, {{3, 3 | 2 << 16}}, {}},
         5,
         {{{4, 5}, {9, 9}}, {{2, 3 | 2 << 16}}, {{0, 1}}}},
        {"gaps taken in turn, then the last range grows",
         1,
         {{{0, 19}}, {{2, 3}, {6, 7 | 5 << 16}, {12, 12 | 9 << 16}}},
         21,
         {{{0, 19}}, {{0, 3}, {5, 7 | 5 << 16}, {9, 19 | 9 << 16}}}},
        {"one gap is enough", 1, {{{0, 9}}, {{20, 24}}}, 11, {{{0, 9}}, {{15, 24}}}},
        {"equal blocks stay", 1, {{{1, 2}}, {{5, 6}}}, 3, {{{1, 2}}, {{5, 6}}}},
    };
    for (const STRETCH_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_DC_THREAD dc;
        dc.set_gen(&gen_);
        dc.set_num_rows(6);
        dc.set_frames_per_row(8);
        gen_.get_mgr_param()->qb_4cnoc = c.qb_4cnoc;
        for (size_t i = 0; i < c.before.size(); ++i) {
            dc.members().add_block(nullptr);
            dc.pr_maps().frame_ranges(i) = c.before[i];
        }
        dc.pr_builder().build_partial_request_frames();
        EXPECT_EQ(dc.pr_maps().frame_count(), c.frame_count);
        for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(dc.pr_maps().frame_ranges(i), c.after[i]) << i;
        EXPECT_TRUE(dc.pr_maps().partial_request_frame_info(0).empty());
    }
}

TEST_F(GroupCollectPartial, NoBlocksNoFrames) {
    dc_.pr_maps().set_frame_count(9);
    dc_.pr_builder().build_partial_request_frames();
    EXPECT_EQ(dc_.pr_maps().frame_count(), 0u);
}

TEST_F(GroupCollectPartial, Limits) {
    struct CASE {
        const char* name;
        uint8_t partial_request;
        uint32_t frames_per_row;
        std::vector<RANGES> ranges;
        std::string error;
    };
    const CASE cases[] = {
        {"five blocks", 0, 8, {{}, {}, {}, {}, {}}, "blk_count can't be greater than array boundary"},
        {"no frames per row", 1, 0, {{{0, 1}}}, "m_frames_per_row > 0"},
        {"a range ending before its start", 1, 8, {{{5, 4}}}, "PR frame range [5, 4] ends before it starts"},
        {"a range that cannot move below the previous one",
         0,
         8,
         {{{0, 5}, {6, 6}}, {{0, 12}}},
         "start_bit >= top_frame_range"},
        {"the last range cannot grow past the sector",
         0,
         8,
         {{{40, 44}}, {{0, 47}, {48, 50}}},
         "dummy_frames + end_bit < (m_frames_per_row * m_num_rows)"},
        {"too many padding frames",
         1,
         8,
         {{{0, 0x3FFF}, {1, 0x3FFF}, {2, 0x3FFF}}, {}},
         "49152 padding frames do not fit the PR range map"},
    };
    gen_.get_mgr_param()->qb_4cnoc = 1;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_DC_THREAD dc;
        dc.set_gen(&gen_);
        dc.set_partial_request(c.partial_request);
        dc.set_num_rows(6);
        dc.set_frames_per_row(c.frames_per_row);
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            dc.members().add_block(nullptr);
            if (i < TK_MAX_BLOCKS_PER_THREAD) dc.pr_maps().frame_ranges(i) = c.ranges[i];
        }
        EXPECT_EQ(internal_error_text([&] { dc.pr_builder().build_partial_request_frames(); }), c.error);
    }
}

// A block without ranges gets a dummy range, which must fit a range's end field.
TEST_F(GroupCollectPartial, DummyRangeMustFitTheEndField) {
    gen_.get_mgr_param()->qb_4cnoc = 1;
    set_blocks({{{0, 0x3FFF}, {1, 0x3FFF}, {2, 0x3FFF}}, {}});
    EXPECT_EQ(internal_error_text([&] { dc_.pr_builder().build_partial_request_frames(); }),
              "49152 dummy frames do not fit a PR frame range");
}

}  // namespace
