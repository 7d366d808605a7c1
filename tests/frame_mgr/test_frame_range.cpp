#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "orbex/frame_mgr/orbex_frame_range.h"

namespace {

TEST(FrameRange, RangeRuleTable) {
    constexpr int32_t NONE = -1;
    struct CASE {
        uint32_t frames, overwrite;
        int32_t first_frame, last_frame;
        uint32_t first, last;
    };
    const CASE cases[] = {
        {20, 0, NONE, NONE, 0, 19},                         // no settings: every frame
        {20, 0, 5, 9, 5, 9},                                // first and last inside
        {20, 0, 5, 19, 5, 19},                              // last setting equal to the last frame: no change
        {20, 0, 19, NONE, 0, 19},                           // first setting not below the last frame: from 0
        {20, 0, 25, NONE, 0, 19},                           // first setting past the end: from 0
        {20, 0, NONE, 25, 0, 19},                           // last setting past the end: ignored
        {20, 0, 0, 0, 0, 0},                                // last setting equal to first
        {20, 0, 5, 5, 5, 5},         {20, 0, 5, 3, 5, 19},  // last setting before first: ignored
        {20, 0, -2, -2, 0, 19},                             // other negative settings read as huge unsigned numbers
        {20, 10, NONE, NONE, 0, 9},                         // overwrite count cuts the frames
        {20, 1, NONE, NONE, 0, 0},   {20, 19, NONE, NONE, 0, 18},
        {20, 20, NONE, NONE, 0, 19},                      // overwrite count of the frame count: no effect
        {20, 25, NONE, NONE, 0, 19},                      // or past it
        {20, 10, 8, NONE, 8, 9},                          // first setting below the cut last frame
        {20, 10, 9, NONE, 0, 9},                          // not below it
        {20, 10, 2, 15, 2, 9},                            // last setting past the cut: ignored
        {20, 10, 2, 6, 2, 6},        {1, 0, 0, 0, 0, 0},  // a single frame
        {1, 0, NONE, NONE, 0, 0},
    };
    for (const CASE& c : cases) {
        const std::optional<ORBEX_FRAME_RANGE> range =
            orbex_frame_range(c.frames, c.overwrite, c.first_frame, c.last_frame);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->first, c.first) << c.frames << " " << c.overwrite << " " << c.first_frame << " "
                                         << c.last_frame;
        EXPECT_EQ(range->last, c.last) << c.frames << " " << c.overwrite << " " << c.first_frame << " " << c.last_frame;
    }
}

TEST(FrameRange, NoFramesNoRange) {
    EXPECT_FALSE(orbex_frame_range(0, 0, -1, -1).has_value());
    EXPECT_FALSE(orbex_frame_range(0, 5, 0, 3).has_value());
}

}  // namespace
