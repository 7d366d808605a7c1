// The DC-thread stream: records and their payloads, thread codes, the slot order of
// blocks and frames, the S4 flag, 2D segments, partial reconfiguration and the
// stream's bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "tests/group/test_dc_thread_stream_support.h"

namespace {

using namespace dc_stream_test;

TEST(DcThreadStream, ThreadWithoutBlocksBuildsNothing) {
    STREAM_FIXTURE fx;
    ORBEX_DC_THREAD dc;
    dc.set_thread_size(1234);
    EXPECT_TRUE(dc.compress_thread());
    EXPECT_EQ(dc.thread_size(), 1234u);
    EXPECT_EQ(dc.deflate().data(), nullptr);
}

// A CRAM thread without firmware, partial reconfiguration or flags: one data record per
// frame, block after block, on channel 0 with the block's position as its code.
TEST(DcThreadStream, CramFramesGoOutBlockAfterBlock) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* b0 = fx.add_block(DEVDB_BLOCK_CRAM, {10, 16});
    ORBEX_DBLOCK* b1 = fx.add_block(DEVDB_BLOCK_CRAM, {8, 3});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {b0, b1}, 1);
    const BYTES stream = fx.stream(dc);

    // A 10-byte frame: length 3 words, then its bytes and six zero bytes.
    ASSERT_GE(stream.size(), 24u);
    EXPECT_EQ(BYTES(stream.begin(), stream.begin() + 8), (BYTES{0x20, 0x03, 0, 0, 0, 0, 0, 0}));
    BYTES first_payload = fx.frame(0, 0);
    first_payload.resize(16, 0);
    EXPECT_EQ(BYTES(stream.begin() + 8, stream.begin() + 24), first_payload);

    EXPECT_EQ(decode(stream), (std::vector<RECORD>{data(0, 1, 0, fx.frame(0, 0)), data(0, 1, 0, fx.frame(0, 1)),
                                                   data(0, 1, 1, fx.frame(1, 0)), data(0, 1, 1, fx.frame(1, 1))}));
    EXPECT_EQ(stream.size(), 4u * 8 + 16 + 16 + 8 + 8);
    EXPECT_EQ(dc.thread_size(), dc.deflate().size());
}

// Thread codes: a flagged block (in a sector, flag mode on, its sector flag set) gets 2
// OR the flagged blocks before it, any other block the unflagged blocks before it;
// paired 2D threads double the code.
TEST(DcThreadStream, ThreadCodes) {
    struct CASE {
        const char* name;
        bool in_sector;
        uint8_t flag_mode;
        std::vector<uint8_t> flags;
        bool paired;
        std::vector<uint32_t> codes;
    };
    const CASE cases[] = {
        {"flagged sector blocks", true, 1, {1, 0, 1, 1}, false, {2, 0, 3, 2 | 2}},
        {"flags without flag mode", true, 0, {1, 0, 1, 1}, false, {0, 1, 2, 3}},
        {"flags of blocks outside sectors", false, 1, {1, 0, 1, 1}, false, {0, 1, 2, 3}},
        {"no flags", true, 1, {0, 0, 0}, false, {0, 1, 2}},
        {"paired 2D", false, 0, {0, 0}, true, {0, 2}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE fx;
        std::vector<ORBEX_DBLOCK*> blocks;
        for (size_t j = 0; j < c.flags.size(); ++j) {
            blocks.push_back(c.in_sector ? fx.add_sector_block(DEVDB_BLOCK_CRAM, {4})
                                         : fx.add_block(DEVDB_BLOCK_CRAM, {4}));
        }
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, blocks, 1);
        dc.members().set_flag_mode(c.flag_mode);
        for (size_t j = 0; j < c.flags.size(); ++j) dc.members().set_sector_flag(j, c.flags[j]);
        dc.set_paired_2d(c.paired);
        fx.top.param().tk_2d_compression = ORBEX_CRAM_2D_COMP_CHECK_BIT;
        std::vector<uint32_t> codes;
        for (const RECORD& r : fx.records(dc)) codes.push_back(r.code);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(DcThreadStream, PairedThreadsNeedTwoBlocksAndTheCram2dBit) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* b0 = fx.add_block(DEVDB_BLOCK_CRAM, {4});
    ORBEX_DBLOCK* b1 = fx.add_block(DEVDB_BLOCK_CRAM, {4});
    ORBEX_DBLOCK* b2 = fx.add_block(DEVDB_BLOCK_CRAM, {4});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {b0, b1, b2}, 1);
    dc.set_paired_2d(1);
    fx.top.param().tk_2d_compression = ORBEX_CRAM_2D_COMP_CHECK_BIT;
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "blk_count == 2");
    EXPECT_EQ(dc.stream().data(), nullptr);

    fx.prepare(dc, {b0, b1}, 1);
    fx.top.param().tk_2d_compression = 0x8;
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }),
              "(m_Gen->get_mgr_param()->tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT) != 0");
}

// Which block and frame each slot sends: block after block, in turn, or in turn two
// blocks at a time (4-CNOC ERAM interleaving).
TEST(DcThreadStream, SlotOrder) {
    using PLACE = std::pair<size_t, size_t>;
    struct CASE {
        const char* name;
        uint32_t type;
        size_t blocks;
        bool interleave;
        bool qb4;
        std::vector<PLACE> order;
    };
    const CASE cases[] = {
        {"block after block", DEVDB_BLOCK_CRAM, 2, false, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"in turn", DEVDB_BLOCK_CRAM, 3, true, false, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"in turn, 4-CNOC CRAM", DEVDB_BLOCK_CRAM, 2, true, true, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"two at a time, 4-CNOC ERAM",
         DEVDB_BLOCK_ERAM,
         4,
         true,
         true,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE fx;
        std::vector<ORBEX_DBLOCK*> blocks;
        for (size_t k = 0; k < c.blocks; ++k) {
            blocks.push_back(fx.add_block(c.type, {8, 8}));
            fx.add_param(blocks.back(), DEVDB_PARAMETER_ERAM_COL_COUNT, {40});
            fx.add_param(blocks.back(), DEVDB_PARAMETER_ERAM_COLS_PER_BLOCK, {10});
        }
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, blocks, c.type == DEVDB_BLOCK_ERAM ? 2 : 1);
        dc.set_interleave_en(c.interleave);
        dc.set_qb4_cnoc(c.qb4);
        std::vector<BYTES> expected;
        for (const auto& [k, j] : c.order) expected.push_back(padded(fx.frame(k, j)));
        std::vector<BYTES> payloads;
        for (const RECORD& r : fx.records(dc)) payloads.push_back(r.payload);
        EXPECT_EQ(payloads, expected);
    }
}

// Slot counts that do not spread over the blocks are refused rather than read past the
// thread's blocks or divided by zero.
TEST(DcThreadStream, SlotsThatMissTheBlocksAreRefused) {
    struct CASE {
        const char* name;
        uint32_t type;
        size_t blocks;
        uint32_t frames;
        bool interleave;
        bool qb4;
        std::string error;
    };
    const CASE cases[] = {
        {"a slot past the last block", DEVDB_BLOCK_CRAM, 2, 5, false, false, "stream slot 4 maps to data block 2 of 2"},
        {"fewer slots than blocks", DEVDB_BLOCK_CRAM, 2, 1, false, false,
         "DC thread of 2 data blocks has too few stream frames (1) for each block"},
        {"one block taken two at a time", DEVDB_BLOCK_ERAM, 1, 2, true, true,
         "DC thread of 1 data blocks cannot take them 2 at a time"},
        // Two at a time, the third block would get no slot.
        {"three blocks taken two at a time", DEVDB_BLOCK_ERAM, 3, 6, true, true,
         "DC thread of 3 data blocks cannot take them 2 at a time"},
        {"fewer slots than block pairs", DEVDB_BLOCK_ERAM, 4, 1, true, true,
         "DC thread of 4 data blocks has too few stream frames (1) for each block"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE fx;
        std::vector<ORBEX_DBLOCK*> blocks;
        for (size_t k = 0; k < c.blocks; ++k) blocks.push_back(fx.add_block(c.type, {8, 8}));
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, blocks, 1);
        dc.set_thread_frames(c.frames);
        dc.set_interleave_en(c.interleave);
        dc.set_qb4_cnoc(c.qb4);
        EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), c.error);
        EXPECT_EQ(dc.stream().data(), nullptr);
    }
}

TEST(DcThreadStream, S4FlagOfCramThreadsWithAdvancedS4) {
    struct CASE {
        uint8_t s4_mode;
        uint8_t advanced_s4;
        uint32_t tk_2d_compression;
        uint32_t type;
        uint32_t s4;
    };
    const CASE cases[] = {
        {0, 1, 0x8, DEVDB_BLOCK_CRAM, 1}, {1, 1, 0x8, DEVDB_BLOCK_CRAM, 0}, {0, 0, 0x8, DEVDB_BLOCK_CRAM, 0},
        {0, 1, 0x7, DEVDB_BLOCK_CRAM, 0}, {0, 1, 0x8, DEVDB_BLOCK_ERAM, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.s4_mode) << " " << int(c.advanced_s4) << " " << c.tk_2d_compression
                                        << " " << c.type);
        STREAM_FIXTURE fx;
        ORBEX_DBLOCK* block = fx.add_block(c.type, {8});
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {block}, 1);
        fx.top.param().s4_mode = c.s4_mode;
        fx.top.param().advanced_s4 = c.advanced_s4;
        fx.top.param().tk_2d_compression = c.tk_2d_compression;
        const std::vector<RECORD> records = fx.records(dc);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].s4, c.s4);
    }
}

// A block whose own generator has 2D compression and that has a 2D engine sends the
// kept ranges of each frame, back to back, right after the header.
TEST(DcThreadStream, TwoDimensionalBlocksSendTheirSegments) {
    constexpr auto marker = [](uint32_t row) { return row << 16 | 0xFFFF; };
    constexpr auto range = [](uint32_t start, uint32_t end) { return start << 16 | end; };
    for (const bool own_2d : {true, false}) {
        SCOPED_TRACE(own_2d);
        STREAM_FIXTURE fx;
        ORBEX_GEN sector_gen;
        sector_gen.get_mgr_param()->tk_2d_compression = own_2d ? ORBEX_CRAM_2D_COMP_CHECK_BIT : 0;
        ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_CRAM, {8, 8, 8}, &sector_gen);
        fx.add_arg(block, DEVDB_ARGUMENT_BROW_FRAME_SIZE, 1, {2});
        auto* engine = new ORBEX_TK_2D_ENGINE();
        // Row 0 keeps bytes 1-2 and 5, twice over (ranges may overlap); row 1 bytes 0-1.
        engine->two_d_segs() = {marker(0), range(1, 3), range(5, 6), range(1, 3), range(5, 6), marker(1), range(0, 2)};
        block->set_2d_engine(engine);
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {block}, 1);
        const BYTES stream = fx.stream(dc);

        BYTES expected;
        for (size_t j = 0; j < 3; ++j) {
            const BYTES frame = fx.frame(0, j);
            const BYTES header{0x20, 0x02, 0, 0, 0, 0, 0, 0};
            expected.insert(expected.end(), header.begin(), header.end());
            if (!own_2d) {
                const BYTES payload = padded(frame);
                expected.insert(expected.end(), payload.begin(), payload.end());
            } else if (j < 2) {
                for (int round = 0; round < 2; ++round) expected.insert(expected.end(), {frame[1], frame[2], frame[5]});
            } else {
                expected.insert(expected.end(), {frame[0], frame[1]});
            }
        }
        EXPECT_EQ(stream, expected);
    }
}

// Partial reconfiguration of CRAM with sparse maps: each slot sends the frame its map
// names, nothing for a slot of another block's command, one delay for a dummy slot; a
// frame goes out only when its bitmap bit is set.
TEST(DcThreadStream, SparseCramSlots) {
    for (const char* dummy_key : {"", "77"}) {
        SCOPED_TRACE(dummy_key);
        STREAM_FIXTURE fx;
        if (*dummy_key) cfg_set_override("orbex_dummy_nop_size", dummy_key);
        ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_CRAM, {8, 8, 8, 8});
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {block}, 1);
        fx.top.param().pr_mode = 2;
        dc.set_thread_frames(5);
        dc.pr_maps().interleave_map(0) = {{0, 1}, {1, PR_SPARSE_SKIP_FLAG}, {2, PR_SPARSE_DUMMY_FLAG}, {3, 3}};
        auto bitmap = std::make_unique<uint8_t[]>(1);
        bitmap[0] = 0x3;  // frames 0 and 1
        dc.pr_maps().set_frame_bitmap(0, std::move(bitmap));
        EXPECT_EQ(fx.records(dc),
                  (std::vector<RECORD>{data(0, 1, 0, fx.frame(0, 1)), delay(0, 0, *dummy_key ? 77 : 140),
                                       data(0, 1, 0, fx.frame(0, 0))}));
        // The slot the map lacked was added as frame 0.
        EXPECT_EQ(dc.pr_maps().interleave_map(0).at(4), 0u);
    }
}

TEST(DcThreadStream, PartialReconfigurationFaults) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_CRAM, {8, 8});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {block}, 1);

    // A sparse command slot whose range the block does not have writes nothing.
    fx.top.param().pr_mode = 2;
    dc.pr_maps().interleave_map(0) = {{0, PR_SPARSE_CMD_FLAG | 5}, {1, 0}};
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "cmd_size > 0");

    // A block without a frame bitmap cannot have its frames selected.
    fx.top.param().pr_mode = 1;
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }),
              "data block 0 of a DC thread has no partial-reconfiguration frame bitmap");

    // The maps have one entry per block position.
    std::vector<ORBEX_DBLOCK*> five;
    for (int k = 0; k < 5; ++k) five.push_back(fx.add_block(DEVDB_BLOCK_CRAM, {8}));
    fx.prepare(dc, five, 1);
    fx.top.param().pr_mode = 2;
    for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k) {
        dc.pr_maps().interleave_map(k) = {{0, 0}};
        auto bitmap = std::make_unique<uint8_t[]>(1);
        bitmap[0] = 1;
        dc.pr_maps().set_frame_bitmap(k, std::move(bitmap));
    }
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }),
              "data block 4 of a DC thread has no partial-reconfiguration map (at most 4 blocks)");
}

// The stream buffer is sized from the thread's size and frames; a record that would
// pass its end is refused before it is written.
TEST(DcThreadStream, StreamNeverPassesItsBuffer) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_CRAM, {8000});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {block}, 1);
    dc.set_thread_size(0);  // 1 * (5 * 8 + 4) + 4098 bytes of buffer
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }),
              "Memory Corruption: data_to_compress_size (4142) < offset (8008)");
    EXPECT_EQ(dc.stream().data(), nullptr);
}

TEST(DcThreadStream, SetUpFaults) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_CRAM, {8});
    ORBEX_DC_THREAD dc;

    fx.prepare(dc, {block}, 1);
    dc.set_frame_header_block(nullptr);
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "m_CompFrmHdrBlk != nullptr");

    fx.prepare(dc, {block}, 1);
    dc.set_gen(nullptr);
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "m_Gen != nullptr");

    ORBEX_GEN unloaded;
    fx.prepare(dc, {block}, 1);
    dc.set_gen(&unloaded);
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "device_info != nullptr");

    fx.prepare(dc, {block}, 1);
    std::unique_ptr<ORBEX_SBLOCK> settings = fx.top.header_block();
    dc.members().add_block(settings.get());
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "bl != nullptr");

    // A previous compressed stream is released by the next run.
    fx.prepare(dc, {block}, 1);
    EXPECT_TRUE(dc.compress_thread());
    EXPECT_NE(dc.deflate().data(), nullptr);
    dc.set_frame_header_block(nullptr);
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "m_CompFrmHdrBlk != nullptr");
    EXPECT_EQ(dc.deflate().data(), nullptr);
    EXPECT_EQ(dc.deflate().readable(), 0u);
}

}  // namespace
