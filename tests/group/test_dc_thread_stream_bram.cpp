// BRAM and transceiver-memory streams: the preamble, the chunks in alternating load
// buffers and the waits between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/group/test_dc_thread_stream_support.h"

namespace {

using namespace dc_stream_test;

using RECORDS = std::vector<RECORD>;

// Packs each 32-bit value little-endian, so 0xA014 becomes 14 A0 00 00.
BYTES words(std::initializer_list<uint32_t> values) {
    BYTES out;
    for (uint32_t v : values) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return out;
}

// A chunk frame's record: the load address, then the frame.
RECORD chunk_frame(uint32_t channel, uint32_t address, const BYTES& frame) {
    // A chunk frame's payload starts with the load-address word.
    BYTES payload = words({address});
    payload.insert(payload.end(), frame.begin(), frame.end());
    // The fifth field is (frame bytes + 7) / 4, which is the 4-byte address plus the frame rounded
    // up to whole words. A 12-byte frame gives 4, a 5-byte frame 3 and a 1-byte frame 2.
    return {channel, 0, 0, 0, static_cast<uint32_t>((frame.size() + 7) / 4), 0, padded(payload)};
}

// Three chunks: two frames, one frame, one frame.
TEST(DcThreadStreamBram, PreambleThenChunksInAlternatingBuffers) {
    // The codes and three delays expected for one block type, with the overrides in keys applied
    // first.
    struct CASE {
        uint32_t type;
        std::vector<std::pair<std::string, std::string>> keys;
        uint32_t load_request;
        uint32_t chunk_count_code;
        uint32_t preamble_delay;
        uint32_t load_delay;
        uint32_t chunk_delay;
    };
    // Default delays are 200 and 4096 for both types, with chunk delays of 10000 for BRAM and
    // 12000 for XCVR. Each override case also sets the other type's chunk key and expects it to be
    // ignored.
    const CASE cases[] = {
        {DEVDB_BLOCK_BRAM, {}, 0xA014, 0xA012, 200, 4096, 10000},
        {DEVDB_BLOCK_XCVR, {}, 0xA018, 0xA016, 200, 4096, 12000},
        {DEVDB_BLOCK_BRAM,
         {{"orbex_usr_bram_preamble_dly", "7"},
          {"orbex_usr_bram_load_dly", "8"},
          {"orbex_usr_bram_chunk_dly", "9"},
          {"orbex_usr_xcvr_chunk_dly", "1"}},
         0xA014,
         0xA012,
         7,
         8,
         9},
        {DEVDB_BLOCK_XCVR,
         {{"orbex_usr_xcvr_preamble_dly", "17"},
          {"orbex_usr_xcvr_load_dly", "18"},
          {"orbex_usr_xcvr_chunk_dly", "19"},
          {"orbex_usr_bram_chunk_dly", "1"}},
         0xA018,
         0xA016,
         17,
         18,
         19},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        STREAM_FIXTURE fx;
        for (const auto& [key, value] : c.keys) cfg_set_override(key, value);
        // Four frames of 12, 5, 8 and 1 bytes, in chunks of (start 0, two frames), (2, one) and
        // (3, one).
        ORBEX_DBLOCK* block = fx.add_block(c.type, {12, 5, 8, 1});
        block->add_chunk({0, 2});
        block->add_chunk({2, 1});
        block->add_chunk({3, 1});
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {block});
        dc.set_thread_frames(4);
        // Five preamble records, the last of which names 3 chunks, are followed by the chunks with
        // a chunk delay between chunks and a final short delay.
        EXPECT_EQ(fx.records(dc), (RECORDS{{0, 0, 0, 0, 1, 0, words({c.load_request, 0})},
                                           delay(1, 0, c.preamble_delay),
                                           delay(0, 0, 2),
                                           {0, 0, 0, 0, 2, 0, words({c.chunk_count_code, 3})},
                                           delay(1, 0, c.load_delay),
                                           chunk_frame(2, 0, fx.frame(0, 0)),
                                           chunk_frame(3, 2048, fx.frame(0, 1)),
                                           delay(1, 0, c.chunk_delay),
                                           chunk_frame(3, 0x3800, fx.frame(0, 2)),
                                           delay(1, 0, c.chunk_delay),
                                           chunk_frame(3, 0, fx.frame(0, 3)),
                                           delay(0, 0, 2)}));
        // One chunk here has two frames. The next test shows the mark staying 0 when every chunk
        // has one frame.
        EXPECT_EQ(dc.bram_chunks(), 1u);
        EXPECT_EQ(dc.comp_channel(), 3u);
    }
}

TEST(DcThreadStreamBram, OneFrameChunksLeaveTheChunkMarkClear) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_BRAM, {4, 4});
    block->add_chunk({0, 1});
    block->add_chunk({1, 1});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {block});
    const RECORDS records = fx.records(dc);
    // Five preamble records, then two chunk frames, one chunk delay and the closing delay.
    EXPECT_EQ(records.size(), 5u + 4u);
    EXPECT_EQ(dc.bram_chunks(), 0u);
}

// Without stream frames the thread sends nothing.
TEST(DcThreadStreamBram, NoFramesNoRecords) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_XCVR, {});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {block});
    // A block with no frames yields an empty stream.
    EXPECT_TRUE(fx.stream(dc).empty());
}

TEST(DcThreadStreamBram, Faults) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_BRAM, {4, 4});
    ORBEX_DBLOCK* other = fx.add_block(DEVDB_BLOCK_BRAM, {4});
    ORBEX_DC_THREAD dc;

    fx.prepare(dc, {block, other});
    // A BRAM thread must have exactly one block.
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "blk_count == 1");

    fx.prepare(dc, {block});
    // It must also have at least one chunk.
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "chunks.size() > 0");

    block->add_chunk({1, 2});
    fx.prepare(dc, {block});
    // A chunk at frame 1 with two frames reaches frame 3, which is past the thread's 2 frames.
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }),
              "(chunk->frame_start + chunk->frame_num) <= m_DcThreadFrames");
    EXPECT_EQ(dc.stream().data(), nullptr);

    // Direct calls, on a stream buffer of the thread's own.
    fx.prepare(dc, {block});
    dc.stream().allocate(256);
    uint8_t* at = dc.stream().data();
    // The preamble writer returns the bytes it wrote: five record headers plus two 8-byte
    // payloads.
    EXPECT_EQ(dc.write_bram_xcvr_preamble(DEVDB_BLOCK_BRAM, at, 0, block), 5u * HEADER_BYTES + 16);
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_preamble(DEVDB_BLOCK_CRAM, at, 0, block); }),
              "block_type == DEVDB_BLOCK_BRAM || block_type == DEVDB_BLOCK_XCVR");
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_preamble(DEVDB_BLOCK_BRAM, at, 1, block); }),
              "thr_data == 0");
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_chunks(DEVDB_BLOCK_XCVR, at, 0, nullptr); }),
              "bl != nullptr");
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_chunks(DEVDB_BLOCK_XCVR, at, 1, block); }), "thr_data == 0");
    uint8_t elsewhere[8] = {};
    // A destination outside the thread's own stream buffer is refused.
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_preamble(DEVDB_BLOCK_BRAM, elsewhere, 0, block); }),
              "stream record destination lies outside the DC thread's stream");
    // The records must fit what is left of the buffer.
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_preamble(DEVDB_BLOCK_BRAM, at + 250, 0, block); }),
              "Memory Corruption: data_to_compress_size (256) < offset (266)");
    // The chunk writer needs at least one stream frame.
    dc.set_thread_frames(0);
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_chunks(DEVDB_BLOCK_BRAM, at, 0, block); }),
              "m_DcThreadFrames > 0");
    dc.set_frame_header_block(nullptr);
    EXPECT_EQ(internal_error_text([&] { dc.write_bram_xcvr_preamble(DEVDB_BLOCK_BRAM, at, 0, block); }),
              "m_CompFrmHdrBlk != nullptr");
}

}  // namespace
