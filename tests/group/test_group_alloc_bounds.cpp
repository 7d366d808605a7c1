// Description values that size a group's descriptor, a DC thread's stream or a 2D
// engine's block bitmap, at their worst: each case would make one allocation far above
// the memory cap if the value were not checked first, so each runs in a capped child
// process and must end with the internal error that names the value instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/group/orbex_block_group.h"
#include "tests/core/test_tk_2d_engine_support.h"
#include "tests/fixtures/memory_cap.h"
#include "tests/group/test_dc_thread_stream_support.h"
#include "tests/group/test_group_descriptor_support.h"

namespace {

// The text with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Compresses a CRAM thread of one block of four 16-byte frames whose stream records take
// the header of `header_block`.
void compress_with_header(const std::string& header_block) {
    dc_stream_test::STREAM_FIXTURE fixture("TK_MINICHIP", header_block);
    ORBEX_DBLOCK* block = fixture.add_block(DEVDB_BLOCK_CRAM, {16, 16, 16, 16});
    ORBEX_DC_THREAD dc;
    fixture.prepare(dc, {block}, 1);
    dc.compress_thread();
}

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
        // Five 4 MB headers of room per frame: 80 MB for four frames.
        {"COMP_FRAME_HDR of 2^20 words",
         [] { compress_with_header(replaced(TK_COMP_FRAME_HDR_BLOCK_TEXT, "length: 2", "length: 1048576")); },
         "COMP_FRAME_HDR record header bytes (4194304) exceeds the limit of 64"},
        // A 2 MB header whose length field spans all of it: refused for its bytes before
        // any of its fields is laid out.
        {"COMP_HDR_ULEN of 2^24 bits",
         [] {
             std::string header = TK_COMP_FRAME_HDR_BLOCK_TEXT;
             header = replaced(header, "length: 2", "length: 524288");
             header = replaced(header, "bit_count: 64", "bit_count: 16777216");
             header = replaced(header, "bit_index: 8 bit_count: 16", "bit_index: 0 bit_count: 16777216");
             compress_with_header(header);
         },
         "COMP_FRAME_HDR record header bytes (2097152) exceeds the limit of 64"},
        // A 64 MB header copied into the descriptor's actions and every command template.
        {"CNOC_HEADER of 2^24 words",
         [] {
             group_desc_test::TOP_SPEC top;
             top.words["CNOC_HEADER"] = 1u << 24;
             group_desc_test::BENCH bench(top);
             bench.make_group("CRAM");
             group_desc_test::SECTOR_SPEC sector;
             sector.frame_bytes = 16;
             bench.add_sector(sector, 0);
             bench.group->collect_data(false);
         },
         "CNOC_HEADER packet header bytes (67108864) exceeds the limit of 64"},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(capped_internal_error_text(c.action), c.text) << c.name;
    }
}

}  // namespace
