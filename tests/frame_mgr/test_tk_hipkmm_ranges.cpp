// The address-range arithmetic of the pvn hard IPs: holes taken out of register
// windows, and ranges clipped to the valid windows of the SOF_OFFSETS rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

using MGR = ORBEX_TK_HIPKMM_FRAME_MGR;
const std::string NO_ERROR = "(no internal error)";
const std::string COUNT_ERROR =
    "The number of address range that need to be excluded does not match the actual number of address range that "
    "has been excluded.";

TEST(TkHipKmmRanges, ExcludeHoles) {
    struct CASE {
        const char* name;
        ORBEX_HIP_RANGES ranges;
        ORBEX_HIP_RANGES holes;
        std::string error;
        ORBEX_HIP_RANGES result;
    };
    const CASE cases[] = {
        {"the common window",
         {{0x200000, 0x20FFFC}},
         {{0x2000E4, 0x2000E8}, {0x2000F0, 0x200114}},
         NO_ERROR,
         {{0x200000, 0x2000E4}, {0x2000E8, 0x2000F0}, {0x200114, 0x20FFFC}}},
        // Each hole splits the list as it stands; the result is sorted by start.
        {"holes out of order",
         {{0, 100}, {200, 300}},
         {{250, 260}, {10, 20}, {30, 40}},
         NO_ERROR,
         {{0, 10}, {20, 30}, {40, 100}, {200, 250}, {260, 300}}},
        {"no holes", {{50, 60}, {0, 10}}, {}, NO_ERROR, {{0, 10}, {50, 60}}},
        // A hole at a range's edge leaves an empty piece, which stays.
        {"a hole at the start", {{0, 10}}, {{0, 4}}, NO_ERROR, {{0, 0}, {4, 10}}},
        {"a hole filling the range", {{0, 10}}, {{0, 10}}, NO_ERROR, {{0, 0}, {10, 10}}},
        {"a hole straddling two ranges", {{0, 10}, {10, 20}}, {{8, 12}}, COUNT_ERROR, {}},
        {"a hole outside every range", {{0, 10}}, {{20, 24}}, COUNT_ERROR, {}},
        {"a hole inside two ranges", {{0, 10}, {0, 10}}, {{2, 4}}, COUNT_ERROR, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_HIP_RANGES result;
        EXPECT_EQ(internal_error_text([&] { result = MGR::exclude_address_ranges(c.ranges, c.holes); }), c.error);
        if (c.error == NO_ERROR) {
            EXPECT_EQ(result, c.result);
        }
    }
}

// Windows of bytes 100-200, 300-400 and 500-600 (rows: first, last, word offset).
const std::vector<ORBEX_HIP_SOF_ROW> WINDOWS = {{0, 25, 25}, {0, 25, 75}, {0, 25, 125}};

TEST(TkHipKmmRanges, ClipToValidWindows) {
    struct CASE {
        const char* name;
        ORBEX_HIP_RANGES ranges;
        std::vector<ORBEX_HIP_SOF_ROW> rows;
        ORBEX_HIP_RANGES pieces;
    };
    const CASE cases[] = {
        {"inside one window", {{120, 130}}, WINDOWS, {{120, 130}}},
        {"in no window", {{0, 50}, {200, 300}, {610, 700}}, WINDOWS, {}},
        // One piece per window; the gap between them is not written.
        {"over two windows", {{150, 350}}, WINDOWS, {{150, 200}, {300, 350}}},
        {"over every window", {{0, 700}}, WINDOWS, {{100, 200}, {300, 400}, {500, 600}}},
        {"ending inside window 0", {{120, 130}, {320, 330}, {550, 560}}, WINDOWS, {{120, 130}, {320, 330}, {550, 560}}},
        // The range ends before window 1: the scan of the next one starts again at the
        // window the last piece ended in.
        {"ending between windows", {{150, 250}, {180, 190}, {320, 330}}, WINDOWS, {{150, 200}, {180, 190}, {320, 330}}},
        // The cursor stays where a range ended: a range behind it gives nothing.
        {"a range behind the cursor", {{320, 330}, {120, 130}}, WINDOWS, {{320, 330}}},
        // After a range that runs off the last window the scan starts from window 0.
        {"after the last window", {{550, 650}, {120, 130}}, WINDOWS, {{550, 600}, {120, 130}}},
        {"an empty range", {{150, 150}}, WINDOWS, {{150, 150}}},
        {"no rows", {{120, 130}}, {}, {}},
        {"an empty window", {{0, 700}}, {{0, 0, 50}, {0, 25, 75}}, {{200, 200}, {300, 400}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MGR::clip_to_valid_windows(c.ranges, c.rows, 1000), c.pieces);
    }
}

TEST(TkHipKmmRanges, ClipFaults) {
    struct CASE {
        const char* name;
        ORBEX_HIP_RANGE range;
        std::vector<ORBEX_HIP_SOF_ROW> rows;
        std::string error;
    };
    const CASE cases[] = {
        {"a range running backwards", {130, 120}, WINDOWS, "end_addr >= addr.start_offset"},
        {"a range starting at the image end", {1000, 1000}, WINDOWS, "addr.start_offset < user_data_size"},
        {"a range ending past the image", {990, 1004}, WINDOWS, "end_addr <= user_data_size"},
        {"a range ending at the image end", {990, 1000}, WINDOWS, NO_ERROR},
        {"a window ending past the image", {120, 130}, {{0, 226, 25}}, "valid_end_offset <= user_data_size"},
        {"a window ending at the image end", {120, 130}, {{0, 225, 25}}, NO_ERROR},
        // Worked out in 32 bits these windows would wrap round into the image.
        {"a window starting past 32 bits", {120, 130}, {{0, 1, 0x40000001}}, "valid_end_offset <= user_data_size"},
        {"a window running backwards", {120, 130}, {{25, 0, 50}}, "valid_end_offset >= valid_start_offset"},
        // The range checks run even without a window to clip to.
        {"no rows", {990, 1004}, {}, "end_addr <= user_data_size"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(internal_error_text([&] { MGR::clip_to_valid_windows({c.range}, c.rows, 1000); }), c.error);
    }
}

}  // namespace
