// BRAM and transceiver-memory streams: a preamble that announces the load and the
// number of chunks, then the chunks, whose frames go to two load buffers in turn with
// a wait between chunks.
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_dc_thread_stream.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"

namespace {

// The first payload word of the preamble's load-request record, chosen by block type; the
// chunk-count record opens with the matching _CHUNK_COUNT word.
constexpr uint32_t BRAM_LOAD_REQUEST = 0xA014;
constexpr uint32_t XCVR_LOAD_REQUEST = 0xA018;
constexpr uint32_t BRAM_CHUNK_COUNT = 0xA012;
constexpr uint32_t XCVR_CHUNK_COUNT = 0xA016;
// Each frame of a chunk lands this far after the previous one in its load buffer.
constexpr uint64_t CHUNK_FRAME_STRIDE = 2048;
// Every chunk-frame payload starts with its 32-bit little-endian load address, and the frame bytes
// follow it.
constexpr uint32_t ADDRESS_BYTES = 4;

// Any block type other than BRAM reads the XCVR key and default.
uint32_t delay_key(uint32_t block_type, const char* bram_key, const char* xcvr_key, int bram_default,
                   int xcvr_default) {
    const bool bram = block_type == DEVDB_BLOCK_BRAM;
    return static_cast<uint32_t>(cfg_get_int_value(bram ? bram_key : xcvr_key, bram ? bram_default : xcvr_default));
}

}  // namespace

uint32_t ORBEX_DC_THREAD::write_bram_xcvr_preamble(uint32_t block_type, uint8_t* dest, uint32_t thr_data,
                                                   ORBEX_DBLOCK* bl) {
    ORBEX_CHECK(block_type == DEVDB_BLOCK_BRAM || block_type == DEVDB_BLOCK_XCVR);
    ORBEX_CHECK(thr_data == 0);
    // The records writer is bound to this local cursor, which is then moved to dest's offset.
    // Records therefore land from dest on, and the stream's own cursor is left for the caller to
    // advance by the returned count.
    uint64_t cursor = 0;
    DC_STREAM_RECORDS records(*this, cursor);
    cursor = dc_stream_offset_of(*this, dest);
    const uint64_t start = cursor;
    const bool bram = block_type == DEVDB_BLOCK_BRAM;
    m_CompChannel = 0;

    // Header length counts 32-bit words (1 here, 2 for the chunk count), while the payload room is
    // 8 bytes. The unwritten half stays zero because the stream starts cleared.
    uint8_t* payload = records.record({.channel = 0, .frame_type = 0, .length = 1}, 8);
    write_u32_le(bram ? BRAM_LOAD_REQUEST : XCVR_LOAD_REQUEST, payload);
    records.delay(1, 0, 0,
                  delay_key(block_type, "orbex_usr_bram_preamble_dly", "orbex_usr_xcvr_preamble_dly", 200, 200));
    records.delay(0, 0, 0, 2);

    ORBEX_CHECK(bl != nullptr);
    const std::vector<CHUNK_INFO> chunks = bl->get_chunks();
    ORBEX_CHECK(chunks.size() > 0);
    ORBEX_CHECK(chunks.size() <= UINT32_MAX);
    // m_CompChannel was set to 0 above, so this record also goes out on channel 0.
    payload = records.record({.channel = m_CompChannel, .frame_type = 0, .length = 2}, 8);
    write_u32_le(bram ? BRAM_CHUNK_COUNT : XCVR_CHUNK_COUNT, payload);
    write_u32_le(static_cast<uint32_t>(chunks.size()), payload + 4);
    records.delay(1, 0, 0, delay_key(block_type, "orbex_usr_bram_load_dly", "orbex_usr_xcvr_load_dly", 4096, 4096));
    return static_cast<uint32_t>(cursor - start);
}

uint32_t ORBEX_DC_THREAD::write_bram_xcvr_chunks(uint32_t block_type, uint8_t* dest, uint32_t thr_data,
                                                 ORBEX_DBLOCK* bl) {
    ORBEX_CHECK(block_type == DEVDB_BLOCK_BRAM || block_type == DEVDB_BLOCK_XCVR);
    ORBEX_CHECK(bl != nullptr);
    ORBEX_CHECK(m_DcThreadFrames > 0);
    ORBEX_CHECK(thr_data == 0);
    uint64_t cursor = 0;
    DC_STREAM_RECORDS records(*this, cursor);
    cursor = dc_stream_offset_of(*this, dest);
    const uint64_t start = cursor;
    const std::vector<CHUNK_INFO> chunks = bl->get_chunks();
    ORBEX_CHECK(chunks.size() > 0);
    const uint32_t chunk_delay =
        delay_key(block_type, "orbex_usr_bram_chunk_dly", "orbex_usr_xcvr_chunk_dly", 10000, 12000);

    for (size_t k = 0; k < chunks.size(); ++k) {
        const CHUNK_INFO* chunk = &chunks[k];
        // The chunks fill the two load buffers in turn.
        const uint64_t base = (k % 2) * uint64_t{NW_BUFFER_SIZE};
        // Set only here and not cleared by this method, so one multi-frame chunk leaves it set for
        // the thread.
        if (chunk->frame_num > 1) m_BramChunks = 1;
        ORBEX_REQUIRE(uint64_t{chunk->frame_start} + chunk->frame_num <= m_DcThreadFrames,
                      "(chunk->frame_start + chunk->frame_num) <= m_DcThreadFrames");
        for (uint32_t j = 0; j < chunk->frame_num; ++j) {
            // Every frame but a chunk's last goes on channel 2 and the last on channel 3, so a
            // one-frame chunk sends only channel 3.
            m_CompChannel = j + 1 == chunk->frame_num ? 3 : 2;
            const uint32_t frame = chunk->frame_start + j;
            const uint32_t size = bl->get_frame_size(frame);
            // For example, frame j=3 of chunk 1 loads at NW_BUFFER_SIZE + 6144.
            const uint64_t address = base + j * CHUNK_FRAME_STRIDE;
            ORBEX_REQUIRE(address <= UINT32_MAX,
                          orbex_sprintf("chunk frame %u lies past the 32-bit load address range", frame));
            const uint64_t record_bytes = uint64_t{size} + ADDRESS_BYTES;
            // For a 100-byte frame the header length is 107/4 = 26 words, and the room is 104
            // bytes: the address word plus the frame, rounded up to 8.
            uint8_t* payload = records.record({.channel = m_CompChannel,
                                               .frame_type = m_CompFrameType,
                                               .length = static_cast<uint32_t>((uint64_t{size} + 7) / 4)},
                                              (record_bytes + 7) / 8 * 8);
            write_u32_le(static_cast<uint32_t>(address), payload);
            bl->get_frame_data(frame, payload + ADDRESS_BYTES);
        }
        // Between chunks the stream waits the chunk delay on channel 1 (default 10000 for BRAM,
        // 12000 for XCVR). After the last chunk it writes the channel-0 delay of 2 that the
        // preamble also uses.
        if (k + 1 < chunks.size()) {
            records.delay(1, 0, 0, chunk_delay);
        } else {
            records.delay(0, 0, 0, 2);
        }
    }
    const uint64_t written = cursor - start;
    ORBEX_CHECK(written <= UINT32_MAX);
    return static_cast<uint32_t>(written);
}
