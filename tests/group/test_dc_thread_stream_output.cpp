// What the host reads of a DC thread: its size, its compressed stream or bare frames,
// and its blocks' 2D set-up tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "tests/core/test_tk_2d_engine_support.h"
#include "tests/fixtures/tk_group.h"
#include "tests/group/test_dc_thread_stream_support.h"

namespace {

using namespace dc_stream_test;
using ACCESS = ORBEX_BLOCK_GROUP_TEST_ACCESS;

constexpr uint8_t UNTOUCHED = 0xEE;

class DcThreadStreamOutput : public ::testing::Test {
protected:
    ORBEX_DC_THREAD& thread(uint32_t t) { return ACCESS::thread(group, t); }

    STREAM_FIXTURE fx;
    ORBEX_MBLOCK_GROUP group{&fx.top.gen};
};

TEST_F(DcThreadStreamOutput, CompressedThreadsCopyTheirStream) {
    ACCESS::compress_flag(group) = 1;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_CRAM, {40, 40});
    fx.prepare(thread(1), {block}, 1);
    ASSERT_TRUE(thread(1).compress_thread());
    const uint32_t size = group.get_thread_size(1);
    EXPECT_EQ(size, thread(1).deflate().size());
    EXPECT_EQ(group.get_thread_size(0), 0u);

    std::vector<uint8_t> out(size + 4, UNTOUCHED);
    group.get_thread_data(out.data(), size, 1);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + size, thread(1).deflate().data()));
    EXPECT_EQ(out[size], UNTOUCHED);
    // The stream ends with eight zero bytes after the deflate output.
    for (uint32_t i = size - 8; i < size; ++i) EXPECT_EQ(out[i], 0) << i;

    // Part of the stream, from its start.
    std::vector<uint8_t> part(5, UNTOUCHED);
    group.get_thread_data(part.data(), 4, 1);
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 4, thread(1).deflate().data()));
    EXPECT_EQ(part[4], UNTOUCHED);
    // Nothing asked, nothing copied, even without a buffer.
    group.get_thread_data(nullptr, 0, 1);

    // Misuse: the call, its internal error, and what the caller's buffer holds after it.
    struct CASE {
        const char* name;
        bool null_buffer;
        uint32_t size;
        uint32_t thread;
        std::string error;
        std::vector<uint8_t> after;  // the first bytes of the buffer afterwards
    };
    ASSERT_LT(size + 1, thread(1).deflate().readable());
    const CASE cases[] = {
        // Past the stream, even while inside the room the deflate was given.
        {"one byte past the stream",
         false,
         size + 1,
         1,
         "Invalid argument: " + std::to_string(size + 1) + " bytes asked of the " + std::to_string(size) +
             "-byte stream of DC thread 1",
         {UNTOUCHED, UNTOUCHED}},
        // A null buffer is the caller's error; the thread's stream is there.
        {"null buffer", true, 4, 1, "Invalid parameter: a null buffer for 4 bytes of DC thread data", {}},
        {"null buffer, thread without a stream",
         true,
         4,
         0,
         "Invalid parameter: a null buffer for 4 bytes of DC thread data",
         {}},
        // A thread without a stream clears the buffer it was given.
        {"thread without a stream",
         false,
         4,
         0,
         "Invalid argument: DC thread 0 has no compressed stream",
         {0, 0, 0, 0, UNTOUCHED, UNTOUCHED}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(size + 8, UNTOUCHED);
        EXPECT_EQ(internal_error_text(
                      [&] { group.get_thread_data(c.null_buffer ? nullptr : buffer.data(), c.size, c.thread); }),
                  c.error);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(c.after.size())),
                  c.after);
    }

    EXPECT_EQ(internal_error_text([&] { group.get_thread_size(2); }), "DC thread index (2) must be below 2");
}

// Without compression the frames come back to back, in stream order, without records.
TEST_F(DcThreadStreamOutput, UncompressedThreadsCopyTheirFrames) {
    struct CASE {
        const char* name;
        uint32_t type;
        size_t blocks;
        bool interleave;
        bool qb4;
        std::vector<std::pair<size_t, size_t>> order;
        // Interleaving asked of the group but off for the thread, as data collection
        // leaves a 4-CNOC ERAM thread of an odd number of sectors.
        bool thread_interleave_off = false;
    };
    const CASE cases[] = {
        {"block after block", DEVDB_BLOCK_CRAM, 2, false, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"in turn", DEVDB_BLOCK_ERAM, 2, true, false, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"two at a time, 4-CNOC ERAM",
         DEVDB_BLOCK_ERAM,
         4,
         true,
         true,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1}}},
        {"three 4-CNOC ERAM blocks, the thread's interleaving off",
         DEVDB_BLOCK_ERAM,
         3,
         true,
         true,
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}},
         true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE local;
        ORBEX_MBLOCK_GROUP plain(&local.top.gen);
        std::vector<ORBEX_DBLOCK*> blocks;
        for (size_t k = 0; k < c.blocks; ++k) blocks.push_back(local.add_block(c.type, {5, 3}));
        ORBEX_DC_THREAD& dc = ACCESS::thread(plain, 0);
        local.prepare(dc, blocks);
        plain.enable_interleaving(c.interleave);
        if (c.thread_interleave_off) dc.set_interleave_en(0);
        ACCESS::qb4cnoc(plain) = c.qb4;

        std::vector<uint8_t> expected;
        for (const auto& [k, j] : c.order) {
            const BYTES frame = local.frame(k, j);
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
        std::vector<uint8_t> out(expected.size() + 2, UNTOUCHED);
        plain.get_thread_data(out.data(), static_cast<uint32_t>(expected.size()), 0);
        expected.insert(expected.end(), {UNTOUCHED, UNTOUCHED});
        EXPECT_EQ(out, expected);

        // The frames must fit the size the caller gives, in a buffer.
        const std::string frame_bytes = std::to_string(expected.size() - 2);
        EXPECT_EQ(internal_error_text([&] { plain.get_thread_data(out.data(), 3, 0); }),
                  "Invalid argument: the frames of DC thread 0 take " + frame_bytes + " bytes, buffer holds 3");
        EXPECT_EQ(internal_error_text([&] { plain.get_thread_data(nullptr, 100, 0); }),
                  "Invalid parameter: a null buffer for " + frame_bytes + " bytes of DC thread data");
    }
}

// The IO firmware layout follows the previous slot's block; a slot past the blocks
// raises the container's range error.
TEST_F(DcThreadStreamOutput, UncompressedFirmwareThreads) {
    ORBEX_DBLOCK* b0 = fx.add_block(DEVDB_BLOCK_CNT_FW, {4, 4, 4});
    ORBEX_DBLOCK* b1 = fx.add_block(DEVDB_BLOCK_FW_PARAMS, {4, 4});
    fx.prepare(thread(0), {b0, b1});
    thread(0).set_thread_frames(5);
    std::vector<uint8_t> out(20, UNTOUCHED);

    fx.top.param().fw_type = ORBEX_TK_IO_FW;
    group.get_thread_data(out.data(), 20, 0);
    std::vector<uint8_t> expected;
    for (const auto& [k, j] : {std::pair{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}) {
        const BYTES frame = fx.frame(k, j);
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(out, expected);

    // Block after block, the fifth slot lies past the two blocks.
    fx.top.param().fw_type = ORBEX_TK_FW_NONE;
    EXPECT_THROW(group.get_thread_data(out.data(), 20, 0), std::out_of_range);
}

TEST_F(DcThreadStreamOutput, TwoDimensionalSetUp) {
    using tk_2d_engine_test::GRID_BLOCK;
    using tk_2d_engine_test::GRID_SPEC;
    GRID_SPEC spec;
    GRID_BLOCK grid(spec);
    grid.block->set_2d_engine(new ORBEX_TK_2D_ENGINE(grid.block, true));
    const ORBEX_TK_2D_ENGINE& engine = *grid.block->get_2d_engine();
    ORBEX_DBLOCK* plain = fx.add_block(DEVDB_BLOCK_CRAM, {4});
    thread(1).members().set_blocks({plain, grid.block, grid.block});

    const uint32_t one =
        ORBEX_TK_2D_ENGINE::BLOCK_STRUCT_SIZE + engine.frame_struct_len() + engine.get_block_bitmap_size();
    ASSERT_GT(engine.frame_struct_len(), 0u);
    ASSERT_GT(engine.get_block_bitmap_size(), 0u);
    EXPECT_EQ(group.get_2d_setup_size(1), 2 * one);
    EXPECT_EQ(group.get_2d_setup_size(0), 0u);

    std::vector<uint8_t> blobs(one);
    uint32_t at = engine.copy_block_struct(blobs.data());
    at += engine.copy_frame_struct(blobs.data() + at);
    at += engine.copy_block_bitmap(blobs.data() + at);
    ASSERT_EQ(at, one);
    std::vector<uint8_t> out(2 * one + 1, UNTOUCHED);
    EXPECT_EQ(group.get_2d_setup_data(out.data(), 1), 2 * one);
    std::vector<uint8_t> expected = blobs;
    expected.insert(expected.end(), blobs.begin(), blobs.end());
    expected.push_back(UNTOUCHED);
    EXPECT_EQ(out, expected);

    EXPECT_EQ(internal_error_text([&] { group.get_2d_setup_size(2); }), "thr_index < TK_MAX_DC_THREADS");
    EXPECT_EQ(internal_error_text([&] { group.get_2d_setup_data(out.data(), 2); }), "thr_index < TK_MAX_DC_THREADS");
    std::unique_ptr<ORBEX_SBLOCK> settings = fx.top.header_block();
    thread(0).members().set_blocks({settings.get()});
    EXPECT_EQ(internal_error_text([&] { group.get_2d_setup_size(0); }), "blk != nullptr");
    EXPECT_EQ(internal_error_text([&] { group.get_2d_setup_data(out.data(), 0); }), "blk != nullptr");
}

}  // namespace
