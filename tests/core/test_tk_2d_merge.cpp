// The 2D engine's library steps: the choice of library candidates across engines, the
// extraction of a library with padded slices, the marking of exact copies, and the block
// bitmap and segment list that the codes give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tests/core/test_tk_2d_engine_support.h"

namespace {

using namespace tk_2d_engine_test;

// One type-0 IP per frame, one frame per row.
GRID_SPEC one_ip_rows(uint32_t rows) {
    GRID_SPEC spec;
    spec.ip_info = std::vector<uint32_t>{0};
    spec.brow_size = rows;
    spec.brow_frame_size = 1;
    return spec;
}

TEST(Tk2dMergeCandidates, MostFrequentFirstSmallerCrcOnATie) {
    const BYTES x = pattern(6, 1), y = pattern(6, 2), z = pattern(6, 3);
    HASHED first(one_ip_rows(3), {x, y, x});
    HASHED second(one_ip_rows(3), {y, z, BYTES(6, 0)});
    ORBEX_TK_2D_ENGINE top;
    top.merge_lib_candidates(*first.engine);
    top.merge_lib_candidates(*second.engine);

    const uint32_t crc_x = first.crc(0, 0), crc_y = first.crc(1, 0), crc_z = second.crc(1, 0);
    ASSERT_NE(crc_x, crc_y);
    // x and y occur twice each, z once, the zero row never.
    std::vector<uint32_t> taken;
    uint32_t crc = 0;
    while (top.take_top_lib_candidate(0, crc)) taken.push_back(crc);
    EXPECT_EQ(taken, (std::vector<uint32_t>{std::min(crc_x, crc_y), std::max(crc_x, crc_y), crc_z}));
    // Spent counts stay: the map is not empty, yet nothing is left.
    EXPECT_EQ(top.lib_candidates(0).size(), 3u);
    EXPECT_FALSE(top.take_top_lib_candidate(1, crc));
    EXPECT_FALSE(top.take_top_lib_candidate(TK_IP_TYPE_ERAM, crc));
    // The engines' own counts are untouched.
    EXPECT_EQ(first.engine->lib_candidates(0).at(crc_x), 2u);
}

// Padded widths: type 0 (6 bytes) takes 8-byte slices, type 2 (12 bytes) 16-byte ones.
class Tk2dMergeLibrary : public ::testing::Test {
protected:
    Tk2dMergeLibrary() {
        spec.advanced_s4 = 1;
        spec.ip_info = std::vector<uint32_t>{0, 2};
        spec.brow_size = 3;
        spec.brow_frame_size = 2;
        for (uint32_t f = 0; f < 6; ++f) frames.push_back(pattern(18, 10 + f));
        // Row 1 repeats row 0's type-0 IP; row 2 differs from it in one byte.
        for (uint32_t k = 0; k < 2; ++k) {
            std::copy_n(frames[k].begin(), 6, frames[2 + k].begin());
            std::copy_n(frames[k].begin(), 6, frames[4 + k].begin());
        }
        frames[5][3] ^= 0x40;
    }
    GRID_SPEC spec;
    std::vector<BYTES> frames;
};

TEST_F(Tk2dMergeLibrary, ExtractsPaddedSlicesAndMarksExactCopies) {
    HASHED hashed(spec, frames);
    ORBEX_TK_2D_ENGINE& engine = *hashed.engine;
    ASSERT_EQ(engine.get_lib_size(0), 16u);
    ASSERT_EQ(engine.get_lib_size(2), 32u);

    BYTES library(16, 0);
    ASSERT_TRUE(engine.extract_lib(hashed.crc(0, 0), 0, library));
    BYTES expected(16, 0);
    std::copy_n(frames[0].begin(), 6, expected.begin());
    std::copy_n(frames[1].begin(), 6, expected.begin() + 8);
    EXPECT_EQ(library, expected);

    // Bytes that differ from the CRC's IP rows mark nothing.
    BYTES other = library;
    other[9] ^= 1;
    engine.mark_lib_instances(0, hashed.crc(0, 0), 0, other);
    EXPECT_EQ(hashed.code(0, 0), 0u);

    engine.mark_lib_instances(0, hashed.crc(0, 0), 1, library);
    EXPECT_EQ(hashed.code(0, 0), uint32_t{TK_2D_CODE_LIB1});
    EXPECT_EQ(hashed.code(1, 0), uint32_t{TK_2D_CODE_LIB1});
    EXPECT_EQ(hashed.code(2, 0), 0u);
    for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ(hashed.code(row, 1), 0u) << row;
    EXPECT_EQ(hashed.frames(), frames);

    // Marked rows are no longer offered; an unknown CRC never was.
    EXPECT_FALSE(engine.extract_lib(hashed.crc(0, 0), 0, library));
    EXPECT_FALSE(engine.extract_lib(hashed.crc(0, 1), 0, library));
    EXPECT_TRUE(engine.extract_lib(hashed.crc(2, 0), 0, library));
}

TEST_F(Tk2dMergeLibrary, LibrariesTooSmallForTheIpRows) {
    HASHED hashed(spec, frames);
    BYTES library(15, 0);
    const std::string text = "The library of IP type 0 holds 15 bytes; the IP rows of sector x:0 y:0 take 16";
    EXPECT_EQ(internal_error_text([&] { hashed.engine->extract_lib(hashed.crc(0, 0), 0, library); }), text);
    EXPECT_EQ(internal_error_text([&] { hashed.engine->mark_lib_instances(0, hashed.crc(0, 0), 0, library); }), text);
    EXPECT_EQ(internal_error_text([&] { hashed.engine->run_target_prediction(0, library, 0); }), text);
    // A type the engine does not hold needs no room.
    EXPECT_EQ(hashed.engine->run_target_prediction(3, {}, 0), 0u);
}

// IPs of types 0, 2, 7, 0 at bytes 0, 6, 18, 20 of 26-byte frames; two rows of one frame.
TEST(Tk2dMergeBitmap, CodesAndSentRanges) {
    GRID_SPEC spec;
    spec.ip_info = std::vector<uint32_t>{0, 2, 7, 0};
    spec.brow_size = 2;
    spec.brow_frame_size = 1;
    const BYTES lib = pattern(6, 7);
    BYTES row0 = pattern(26, 8), row1 = pattern(26, 9);
    std::fill_n(row0.begin(), 6, 0);                       // all zero: code 1
    std::copy(lib.begin(), lib.end(), row0.begin() + 20);  // the library: code 2
    std::fill_n(row1.begin() + 6, 12, 0);                  // all zero: code 1
    HASHED hashed(spec, {row0, row1});
    ORBEX_TK_2D_ENGINE& engine = *hashed.engine;
    engine.mark_lib_instances(0, tk_2d_hash_crc(hashed.word(0, 3)), 0, lib);
    // Both remaining type-0 IP rows are within the limit of the library: code 10, still sent.
    EXPECT_EQ(engine.run_target_prediction(0, lib, 0), 2u);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        engine.build_block_bitmap();
        EXPECT_EQ(engine.two_d_segs(),
                  (std::vector<uint32_t>{0x0000FFFF, 6 << 16 | 20, 0x0001FFFF, 0 << 16 | 6, 18 << 16 | 26}));
        BYTES bitmap(engine.get_block_bitmap_size());
        engine.copy_block_bitmap(bitmap.data());
        // One nibble per IP, 8 bytes per row: row 0 codes 1 0 0 2, row 1 codes 10 1 0 10.
        EXPECT_EQ(bitmap, (BYTES{0x01, 0x20, 0, 0, 0, 0, 0, 0, 0x1A, 0xA0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST(Tk2dMergeBitmap, EnginesWithoutHashesOrBitmap) {
    GRID_BLOCK grid(one_ip_rows(2));
    grid.set_frames({pattern(6, 1)});  // one frame short of the grid: no hashes
    ORBEX_TK_2D_ENGINE engine(grid.block, true);
    engine.hash_sector();
    EXPECT_EQ(out_of_range_text([&] { engine.build_block_bitmap(); }), "invalid vector subscript");
    ORBEX_TK_2D_ENGINE top;
    EXPECT_EQ(internal_error_text([&] { top.build_block_bitmap(); }), "tmp != NULL");
}

}  // namespace
