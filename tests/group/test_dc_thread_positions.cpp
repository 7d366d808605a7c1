// A DC thread keeps its sector flags and partial-reconfiguration maps for four
// data-block positions: every position past them is refused before it reaches an array.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "orbex/group/orbex_dc_membership.h"
#include "orbex/group/orbex_dc_pr_maps.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

struct POSITION_CASE {
    const char* what;
    std::function<void(uint64_t)> touch;
    const char* past_text;  // printf form with the position and the 4 positions
};

std::string with_position(const char* form, uint64_t position) {
    char text[160];
    std::snprintf(text, sizeof text, form, static_cast<unsigned long long>(position), 4u);
    return text;
}

TEST(DcThreadPositions, EveryPerBlockAccessorTakesTheFourPositionsOnly) {
    DC_PR_MAPS maps;
    DC_MEMBERSHIP members;
    const char* maps_text = "data block %llu of a DC thread is past its %u positions";
    const char* flags_text = "data block %llu of a DC thread has no sector flag (at most %u blocks)";
    const POSITION_CASE cases[] = {
        {"frame ranges", [&](uint64_t b) { maps.frame_ranges(b)[1] = 2; }, maps_text},
        {"ERAM row map", [&](uint64_t b) { maps.sparse_map(b)[1] = 2; }, maps_text},
        {"interleave map", [&](uint64_t b) { maps.interleave_map(b)[1] = 2; }, maps_text},
        {"request runs", [&](uint64_t b) { maps.partial_request_frame_info(b).push_back({}); }, maps_text},
        {"column blocks per row", [&](uint64_t b) { maps.set_block_frames_per_row(b, 3); }, maps_text},
        {"row range", [&](uint64_t b) { maps.set_row_range(b, 3); }, maps_text},
        {"spare row range", [&](uint64_t b) { (void)maps.spare_row_range(b); }, maps_text},
        {"frame bitmap", [&](uint64_t b) { maps.set_frame_bitmap(b, nullptr); }, maps_text},
        {"sector flag", [&](uint64_t b) { members.set_sector_flag(b, true); }, flags_text},
        {"sector flag read", [&](uint64_t b) { (void)members.sector_flag(b); }, flags_text},
    };
    for (const POSITION_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(internal_error_text([&] { c.touch(3); }), NO_INTERNAL_ERROR);
        for (const uint64_t past : {uint64_t{4}, uint64_t{1} << 32}) {
            EXPECT_EQ(internal_error_text([&] { c.touch(past); }), with_position(c.past_text, past)) << past;
        }
    }
}

// Removing a sector clears its position's flag only when asked (the group's test
// mode), and an empty thread has nothing to remove.
TEST(DcThreadPositions, FlagsOfRemovedSectorsAreClearedOnlyWhenAsked) {
    DC_MEMBERSHIP members;
    members.add_sector(nullptr);
    members.add_sector(nullptr);
    members.set_sector_flag(0, true);
    members.set_sector_flag(1, true);
    members.remove_last_sector(false);
    EXPECT_TRUE(members.sector_flag(1));
    members.remove_last_sector(true);
    EXPECT_FALSE(members.sector_flag(0));
    EXPECT_TRUE(members.sectors().empty());
    // Nothing left to remove: nothing changes.
    members.remove_last_sector(true);
    EXPECT_TRUE(members.sector_flag(1));
}

}  // namespace
