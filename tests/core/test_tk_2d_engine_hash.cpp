// Hashing of a block's IP rows: the CRC of every IP row against the bit-by-bit
// reference, all-zero rows, the library candidates, frames that do not fill the grid,
// hashing again after the frames were rebuilt, and frames the engine refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/core/crc_reference.h"
#include "tests/core/test_tk_2d_engine_support.h"

namespace {

using namespace tk_2d_engine_test;

using CANDIDATES = std::map<uint32_t, uint32_t>;

// The CRC of IP bytes [offset, offset + width) over the frames of one row, bit by bit.
uint32_t reference_crc(const std::vector<BYTES>& frames, uint32_t first_frame, uint32_t height, uint32_t offset,
                       uint32_t width) {
    uint32_t crc = 0;
    for (uint32_t k = 0; k < height; ++k) {
        crc = reference::crc32_update_bits(frames[first_frame + k].data(), uint64_t{offset} * 8, uint64_t{width} * 8,
                                           crc, 0x88010000u);
    }
    return crc;
}

void fill(std::vector<BYTES>& frames, uint32_t first_frame, uint32_t height, uint32_t offset, uint32_t width,
          const std::vector<BYTES>& from, uint32_t from_frame) {
    for (uint32_t k = 0; k < height; ++k) {
        for (uint32_t b = 0; b < width; ++b) {
            frames[first_frame + k][offset + b] = from.empty() ? 0 : from[from_frame + k][offset + b];
        }
    }
}

// Three rows of two frames; the IPs (types 0, 2, 7, 14, 3) take 36 bytes of each 40-byte
// frame. Row 1's type-2 IP and row 2's type-7 IP are all zero; row 2's type-0 IP repeats
// row 0's.
class Tk2dEngineHash : public ::testing::Test {
protected:
    static constexpr uint32_t HEIGHT = 2;
    static constexpr uint32_t ROWS = 3;
    const std::vector<uint32_t> types{0, 2, 7, 14, 3};
    const std::vector<uint32_t> widths{6, 12, 2, 4, 12};
    const std::vector<uint32_t> offsets{0, 6, 18, 20, 24};

    Tk2dEngineHash() {
        spec.brow_size = ROWS;
        spec.brow_frame_size = HEIGHT;
        spec.ip_info = types;
        for (uint32_t f = 0; f < ROWS * HEIGHT; ++f) frames.push_back(pattern(40, f + 1));
        fill(frames, 1 * HEIGHT, HEIGHT, offsets[1], widths[1], {}, 0);
        fill(frames, 2 * HEIGHT, HEIGHT, offsets[2], widths[2], {}, 0);
        fill(frames, 2 * HEIGHT, HEIGHT, offsets[0], widths[0], frames, 0);
    }

    uint32_t crc_of(uint32_t row, uint32_t ip) const {
        return reference_crc(frames, row * HEIGHT, HEIGHT, offsets[ip], widths[ip]);
    }

    GRID_SPEC spec;
    std::vector<BYTES> frames;
};

TEST_F(Tk2dEngineHash, EveryIpRowAgainstTheBitwiseReference) {
    GRID_BLOCK grid(spec);
    grid.set_frames(frames);
    ORBEX_TK_2D_ENGINE engine(grid.block, true);
    engine.hash_sector();

    std::vector<uint64_t> expected;
    for (uint32_t row = 0; row < ROWS; ++row) {
        for (uint32_t ip = 0; ip < types.size(); ++ip) {
            const bool zero = (row == 1 && ip == 1) || (row == 2 && ip == 2);
            expected.push_back(uint64_t{crc_of(row, ip)} | uint64_t{types[ip]} << 32 | (zero ? uint64_t{1} << 40 : 0));
        }
    }
    EXPECT_EQ(engine.full_hash_info(), expected);
    // A zero row's CRC, from 0 over zero bytes, is 0.
    EXPECT_EQ(tk_2d_hash_crc(engine.full_hash_info()[6]), 0u);

    // Only types 0 to 3 count, and zero rows never do.
    EXPECT_EQ(engine.lib_candidates(0), (CANDIDATES{{crc_of(0, 0), 2}, {crc_of(1, 0), 1}}));
    EXPECT_EQ(engine.lib_candidates(2), (CANDIDATES{{crc_of(0, 1), 1}, {crc_of(2, 1), 1}}));
    EXPECT_EQ(engine.lib_candidates(3), (CANDIDATES{{crc_of(0, 4), 1}, {crc_of(1, 4), 1}, {crc_of(2, 4), 1}}));
    for (uint32_t t : {1u, 7u, 14u, 16u}) EXPECT_TRUE(engine.lib_candidates(t).empty()) << "type " << t;
}

// Rebuilt frames are hashed afresh; frames that do not fill the grid leave no hashes.
TEST_F(Tk2dEngineHash, StartsAfreshForRebuiltFrames) {
    GRID_BLOCK grid(spec);
    grid.set_frames(frames);
    ORBEX_TK_2D_ENGINE engine(grid.block, true);
    engine.hash_sector();
    const std::vector<uint64_t> first = engine.full_hash_info();
    engine.two_d_segs() = {0xFFFF, 6};
    engine.hash_sector();
    EXPECT_EQ(engine.full_hash_info(), first);
    EXPECT_EQ(engine.lib_candidates(0).at(crc_of(0, 0)), 2u);
    EXPECT_TRUE(engine.two_d_segs().empty());

    for (size_t count : {size_t{ROWS * HEIGHT - 1}, size_t{ROWS * HEIGHT + 1}, size_t{0}}) {
        SCOPED_TRACE(count);
        std::vector<BYTES> other(frames.begin(), frames.begin() + std::min(count, frames.size()));
        while (other.size() < count) other.push_back(pattern(40, 99));
        grid.set_frames(other);
        engine.hash_sector();
        EXPECT_TRUE(engine.full_hash_info().empty());
        EXPECT_TRUE(engine.lib_candidates(0).empty());
        EXPECT_TRUE(engine.lib_candidates(3).empty());
    }
}

TEST_F(Tk2dEngineHash, RefusedFrames) {
    {
        SCOPED_TRACE("a frame shorter than its IPs");
        GRID_BLOCK grid(spec);
        std::vector<BYTES> short_frames = frames;
        short_frames[3].resize(35);
        grid.set_frames(short_frames);
        ORBEX_TK_2D_ENGINE engine(grid.block, true);
        EXPECT_EQ(internal_error_text([&] { engine.hash_sector(); }), "Frame 3 holds 35 bytes; its IPs span 36");
    }
    {
        SCOPED_TRACE("a frame without data");
        GRID_BLOCK grid(spec);
        grid.set_frames(std::vector<BYTES>(frames.begin(), frames.end() - 1));
        grid.block->add_frame(new ORBEX_FRAME());
        ORBEX_TK_2D_ENGINE engine(grid.block, true);
        EXPECT_EQ(internal_error_text([&] { engine.hash_sector(); }), "frame_data != NULL");
    }
    {
        // The phantom position is counted, but no IP completes DR0 to place it.
        SCOPED_TRACE("a phantom position without its IP");
        GRID_SPEC phantom = spec;
        phantom.advanced_s4 = 1;
        phantom.dras0 = 0x1A0;
        GRID_BLOCK grid(phantom);
        grid.set_frames(frames);
        ORBEX_TK_2D_ENGINE engine(grid.block, true);
        EXPECT_EQ(engine.num_blocks(), types.size() + 1);
        EXPECT_EQ(internal_error_text([&] { engine.hash_sector(); }),
                  "m_FullHashInfo.size() == (m_NumRows * m_NumBlocks)");
    }
}

// An ERAM grid: one frame per row, one row per block row and column block; every ERAM
// row that is not zero is a candidate.
TEST(Tk2dEngineEramHash, RowsOfOneFrame) {
    GRID_SPEC spec;
    spec.cram = false;
    spec.brow_size = 2;
    spec.brow_frame_size = 1;
    spec.ip_info = std::vector<uint32_t>{16};
    GRID_BLOCK grid(spec);
    const BYTES repeated = pattern(2560, 5);
    const std::vector<BYTES> frames{repeated, BYTES(2560, 0), repeated, pattern(2560, 6)};
    grid.set_frames(frames);
    ORBEX_TK_2D_ENGINE engine(grid.block, false);
    ASSERT_EQ(engine.num_rows(), 4u);
    engine.hash_sector();

    std::vector<uint64_t> expected;
    for (uint32_t f = 0; f < frames.size(); ++f) {
        const uint32_t crc = reference_crc(frames, f, 1, 0, 2560);
        expected.push_back(uint64_t{crc} | uint64_t{16} << 32 | (f == 1 ? uint64_t{1} << 40 : 0));
    }
    EXPECT_EQ(engine.full_hash_info(), expected);
    EXPECT_EQ(engine.lib_candidates(16),
              (CANDIDATES{{tk_2d_hash_crc(expected[0]), 2}, {tk_2d_hash_crc(expected[3]), 1}}));
}

}  // namespace
