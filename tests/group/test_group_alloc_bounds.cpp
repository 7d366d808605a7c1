// Description values that size a group's descriptor or a 2D engine's block bitmap, at
// their worst: each case would make one allocation far above the memory cap if the value
// were not checked first, so each runs in a capped child process and must end with the
// internal error that names the value instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/group/orbex_block_group.h"
#include "tests/core/test_tk_2d_engine_support.h"
#include "tests/fixtures/memory_cap.h"
#include "tests/group/test_group_descriptor_support.h"

namespace {

TEST(GroupAllocBounds, TheMemoryCapIsInForce) {
    if (const char* reason = memory_cap_not_set_reason()) GTEST_SKIP() << reason;
    EXPECT_TRUE(memory_cap_in_force()) << "an allocation above the cap was made";
}

TEST(GroupAllocBounds, OversizedDescriptionValuesAreRefusedBeforeAllocating) {
    struct CASE {
        const char* name;
        std::function<void()> action;
        std::string text;
    };
    const CASE cases[] = {
        // The block's post-action carries DR1 / 8 bytes: a descriptor of 256 MB.
        {"CRAM DR1 of 2^31 bits",
         [] {
             group_desc_test::BENCH bench;
             bench.make_group("CRAM");
             group_desc_test::SECTOR_SPEC sector;
             sector.params["DRAS"] = {64, 2147483648u, 128, 160};
             sector.frame_bytes = 16;
             bench.add_sector(sector, 0);
             bench.group->collect_data(false);
         },
         "DRAS value 1 (2147483648) exceeds the limit of 16777216"},
        // 8 bitmap bytes per row: 512 MB.
        {"CRAM 2D grid of 2^26 rows",
         [] {
             tk_2d_engine_test::GRID_SPEC spec;
             spec.brow_size = 1u << 26;
             tk_2d_engine_test::GRID_BLOCK grid(spec);
             ORBEX_TK_2D_ENGINE engine(grid.block, true);
         },
         "2D engine grid rows (67108864) exceeds the limit of 16777216"},
        // Two column blocks per block row, a nibble per grid row: 256 MB.
        {"ERAM 2D grid of 2^28 block rows",
         [] {
             tk_2d_engine_test::GRID_SPEC spec;
             spec.cram = false;
             spec.brow_size = 1u << 28;
             tk_2d_engine_test::GRID_BLOCK grid(spec);
             ORBEX_TK_2D_ENGINE engine(grid.block, false);
         },
         "2D engine grid rows (536870912) exceeds the limit of 16777216"},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(capped_internal_error_text(c.action), c.text) << c.name;
    }
}

}  // namespace
