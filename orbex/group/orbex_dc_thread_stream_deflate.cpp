// Raw-deflate compression of a DC thread's record stream: level 9 (or stored), an 8 KB
// window and fixed Huffman codes, through the base library's zlib module; the stream
// buffer it reads is released once the deflate is done.
#include <cstring>
#include <new>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_dc_deflate.h"
#include "orbex/group/orbex_dc_stream_buffer.h"
#include "platform/base/zlib_module.h"

namespace {

// Zero bytes that close every compressed stream.
constexpr uint32_t STREAM_TRAILER_BYTES = 8;

constexpr int DEFLATE_LEVEL = 9;
constexpr int DEFLATE_LEVEL_STORED = 0;
constexpr int DEFLATE_METHOD = 8;         // deflate
constexpr int DEFLATE_WINDOW_BITS = -13;  // raw deflate, 8 KB window
constexpr int DEFLATE_MEM_LEVEL = 8;
constexpr int DEFLATE_STRATEGY = 4;  // fixed Huffman codes
constexpr int ZLIB_OK = 0;
constexpr int ZLIB_STREAM_END = 1;
constexpr int ZLIB_NO_FLUSH = 0;
constexpr int ZLIB_FINISH = 4;

// Ends an initialised deflate stream when compression leaves early, so the stream's
// state is released on every path.
class DEFLATE_STREAM_GUARD {
public:
    explicit DEFLATE_STREAM_GUARD(z_stream& stream) : m_stream(stream) {}
    ~DEFLATE_STREAM_GUARD() {
        if (m_active) (void)zlib_deflateEnd(&m_stream);
    }
    DEFLATE_STREAM_GUARD(const DEFLATE_STREAM_GUARD&) = delete;
    DEFLATE_STREAM_GUARD& operator=(const DEFLATE_STREAM_GUARD&) = delete;

    int end() {
        m_active = false;
        return zlib_deflateEnd(&m_stream);
    }

private:
    z_stream& m_stream;
    bool m_active = true;
};

}  // namespace

void DC_DEFLATE::release() {
    m_CompBuffer.reset();
    m_CompCapacity = 0;
}

void DC_DEFLATE::start(uint64_t stream_bytes, const uint8_t* remap, bool stored) {
    // Room for the fixed-code or stored output and the closing zero bytes; zlib takes
    // 32-bit counts, so a stream whose buffer would not fit them is refused. zlib's own
    // bound is no help here: for a near-empty stored stream it is smaller than the output.
    const uint64_t capacity = 12 * stream_bytes / 10 + 16;
    ORBEX_REQUIRE(capacity <= UINT32_MAX, orbex_sprintf("stream of %llu bytes is too large to compress",
                                                        static_cast<unsigned long long>(stream_bytes)));
    // Not cleared: a compressed stream often fills a fraction of the room, and the pages
    // deflate never writes then cost no memory. Readers get the room only once the
    // stream and its closing zero bytes are in it.
    m_CompBuffer.reset(new uint8_t[capacity]);
    m_CompCapacity = 0;
    m_Room = capacity;

    print_debug(5, "zlib_version: %s\n", zlib_get_version());

    m_Remap = remap;
    m_Level = stored ? DEFLATE_LEVEL_STORED : DEFLATE_LEVEL;
    m_Failure = nullptr;
    m_Error = ZLIB_OK;
}

void DC_DEFLATE::run(DC_STREAM_BUFFER& input) {
    const uint64_t stream_bytes = input.offset();
    z_stream stream{};
    int err =
        zlib_deflateInit2(&stream, m_Level, DEFLATE_METHOD, DEFLATE_WINDOW_BITS, DEFLATE_MEM_LEVEL, DEFLATE_STRATEGY);
    if (err != ZLIB_OK) {
        m_Failure = "zlib_deflateInit2() failed with error: %d";
        m_Error = err;
        return;
    }
    DEFLATE_STREAM_GUARD guard(stream);
    // Only the laid-out bytes are compressed, so only they are remapped.
    if (m_Remap != nullptr) {
        uint8_t* data = input.data();
        for (uint64_t i = 0; i < stream_bytes; ++i) data[i] = m_Remap[data[i]];
    }
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(stream_bytes);
    stream.next_out = m_CompBuffer.get();
    stream.avail_out = static_cast<uInt>(m_Room);
    err = zlib_deflate(&stream, ZLIB_NO_FLUSH);
    if (err != ZLIB_OK) {
        m_Failure = "zlib_deflate() failed with error: %d";
        m_Error = err;
        return;
    }
    err = zlib_deflate(&stream, ZLIB_FINISH);
    ORBEX_CHECK(err == ZLIB_STREAM_END);
    err = guard.end();
    if (err != ZLIB_OK) {
        m_Failure = "zlib_deflateEnd() failed with error: %d";
        m_Error = err;
        return;
    }
    const uint64_t compressed = stream.total_out;
    ORBEX_REQUIRE(compressed + STREAM_TRAILER_BYTES <= m_Room,
                  "compressed + STREAM_TRAILER_BYTES <= m_Deflate.capacity");
    std::memset(m_CompBuffer.get() + compressed, 0, STREAM_TRAILER_BYTES);
    m_CompSize = static_cast<uint32_t>(compressed + STREAM_TRAILER_BYTES);
}

bool DC_DEFLATE::finish() {
    if (m_Failure != nullptr) {
        print_error(m_Failure, m_Error);
        return false;
    }
    m_CompCapacity = m_Room;
    return true;
}

uint8_t* DC_STREAM_BUFFER::allocate(uint64_t size) {
    m_data.reset(new (std::nothrow) uint8_t[size]());
    m_size = m_data != nullptr ? size : 0;
    m_offset = 0;
    return m_data.get();
}

void DC_STREAM_BUFFER::release() {
    m_data.reset();
    m_size = 0;
    m_offset = 0;
}

uint8_t* DC_STREAM_BUFFER::reserve(uint64_t bytes) {
    check_offset(m_offset + bytes);
    uint8_t* at = m_data.get() + m_offset;
    m_offset += bytes;
    return at;
}

void DC_STREAM_BUFFER::check_offset(uint64_t offset) const {
    ORBEX_REQUIRE(offset <= m_size,
                  orbex_sprintf("Memory Corruption: data_to_compress_size (%u) < offset (%u)", m_size, offset));
}

bool DC_STREAM_BUFFER::contains(const uint8_t* at) const {
    const auto base = reinterpret_cast<uintptr_t>(m_data.get());
    const auto address = reinterpret_cast<uintptr_t>(at);
    return m_data != nullptr && at != nullptr && address >= base && address - base <= m_size;
}

bool ORBEX_DC_THREAD::compress_stream(const uint8_t* remap) {
    start_deflate(remap);
    run_deflate();
    return finish_deflate();
}

void ORBEX_DC_THREAD::start_deflate(const uint8_t* remap) {
    ORBEX_CHECK(m_Gen != nullptr);
    const uint64_t stream_bytes = m_Stream.offset();
    m_Stream.check_offset(stream_bytes);
    m_Deflate.start(stream_bytes, remap, m_Gen->get_mgr_param()->deflate_stored);
}

void ORBEX_DC_THREAD::run_deflate() {
    m_Deflate.run(m_Stream);
}

bool ORBEX_DC_THREAD::finish_deflate() {
    m_Stream.release();
    if (!m_Deflate.finish()) return false;
    m_ThreadSize = m_Deflate.size();
    return true;
}

bool ORBEX_MBLOCK_GROUP::compress() {
    bool result = m_DcThreads[0].compress_thread();
    if (result) result = m_DcThreads[1].compress_thread();
    return result;
}
