// Literal remapping and raw-deflate compression of a DC thread's record stream.
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/zlib_module.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_manager.h"

namespace {

constexpr uint32_t MAXBYTE = 0xFF;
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

// The parameter type of a literal-list name; an unknown name ends the run.
uint32_t literal_parameter_type(const std::string& name) {
    uint32_t type = 0;
    if (!DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_PARAMETER, name, &type)) {
        ORBEX_REPORT(orbex_sprintf("Unrecognized parameter name: %s", name.c_str()));
    }
    return type;
}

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
    if (offset > m_size) {
        ORBEX_REPORT(orbex_sprintf("Memory Corruption: data_to_compress_size (%d) < offset (%d)", m_size, offset));
    }
}

bool DC_STREAM_BUFFER::contains(const uint8_t* at) const {
    const auto base = reinterpret_cast<uintptr_t>(m_data.get());
    const auto address = reinterpret_cast<uintptr_t>(at);
    return m_data != nullptr && at != nullptr && address >= base && address - base <= m_size;
}

uint32_t ORBEX_DC_THREAD::copy_gzip_literals(uint8_t* addr, uint32_t bytes, ORBEX_BLOCK_CONFIG* config,
                                             uint32_t block_type) {
    ORBEX_CHECK(config != nullptr);
    ORBEX_CHECK(addr != nullptr);
    ORBEX_CHECK(bytes > 0);

    // One list for the whole sector array, else the list of the block type.
    uint32_t param_type = literal_parameter_type("GZIP_KORLAN_LITERALS");
    DEVDB_PARAMETER* param = config->get_param(param_type);
    if (param == nullptr) {
        param_type = literal_parameter_type(std::string("GZIP_KORLAN_LITERALS_") +
                                            orbex_table_name(s_block_type_names, block_type));
        param = config->get_param(param_type);
        ORBEX_CHECK(param != nullptr);
    }

    const uint32_t size = config->get_param_size(param_type);
    if (bytes < size) {
        ORBEX_REPORT(orbex_sprintf("%s param size (%d) can't be greater than buffer size (%d)",
                                   orbex_table_name(s_parameter_type_names, param_type), size, bytes));
    }
    std::memset(addr, 0, size);

    // Entry v of the table is the position of byte value v in the list.
    const std::vector<DEVDB_CONST_DATA*>& literals_data = param->get_data_list();
    std::set<uint32_t> tmp_map;
    uint8_t position = 0;
    for (const DEVDB_CONST_DATA* literal : literals_data) {
        const uint32_t byte_val = literal->get_value();
        ORBEX_CHECK(tmp_map.count(byte_val) == 0);
        ORBEX_CHECK(byte_val <= MAXBYTE);
        // A table shorter than the byte range cannot take every value.
        ORBEX_CHECK(byte_val < bytes);
        tmp_map.insert(byte_val);
        addr[byte_val] = position++;
    }
    return static_cast<uint32_t>(literals_data.size());
}

bool ORBEX_DC_THREAD::setup_literal_remap(uint8_t* table, uint32_t block_type) {
    ORBEX_CHECK(m_Gen != nullptr);
    if (!m_Gen->get_mgr_param()->codebook_remap || m_Gen->get_korlan_codebook_size(block_type) == 0) return false;
    auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(m_Gen->get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(eblock != nullptr);
    const uint32_t count = copy_gzip_literals(table, LITERAL_TABLE_SIZE, eblock->block_config(), block_type);
    if (count != LITERAL_TABLE_SIZE) {
        ORBEX_REPORT(orbex_sprintf("Unsupported literals size (%d) != %d", count, LITERAL_TABLE_SIZE));
    }
    return true;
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

    // Room for the fixed-code or stored output and the closing zero bytes; zlib takes
    // 32-bit counts, so a stream whose buffer would not fit them is refused. zlib's own
    // bound is no help here: for a near-empty stored stream it is smaller than the output.
    const uint64_t capacity = 12 * stream_bytes / 10 + 16;
    if (capacity > UINT32_MAX) {
        ORBEX_REPORT(orbex_sprintf("stream of %llu bytes is too large to compress",
                                   static_cast<unsigned long long>(stream_bytes)));
    }
    // Not cleared: a compressed stream often fills a fraction of the room, and the pages
    // deflate never writes then cost no memory. Readers get the room only once the
    // stream and its closing zero bytes are in it.
    m_CompBuffer.reset(new uint8_t[capacity]);
    m_CompCapacity = 0;
    m_Deflate.capacity = capacity;

    print_debug(5, "zlib_version: %s\n", zlib_get_version());

    m_Deflate.remap = remap;
    m_Deflate.level = m_Gen->get_mgr_param()->deflate_stored ? DEFLATE_LEVEL_STORED : DEFLATE_LEVEL;
    m_Deflate.failure = nullptr;
    m_Deflate.error = ZLIB_OK;
}

void ORBEX_DC_THREAD::run_deflate() {
    const uint64_t stream_bytes = m_Stream.offset();
    z_stream stream{};
    int err = zlib_deflateInit2(&stream, m_Deflate.level, DEFLATE_METHOD, DEFLATE_WINDOW_BITS, DEFLATE_MEM_LEVEL,
                                DEFLATE_STRATEGY);
    if (err != ZLIB_OK) {
        m_Deflate.failure = "zlib_deflateInit2() failed with error: %d";
        m_Deflate.error = err;
        return;
    }
    DEFLATE_STREAM_GUARD guard(stream);
    // Only the laid-out bytes are compressed, so only they are remapped.
    if (m_Deflate.remap != nullptr) {
        uint8_t* data = m_Stream.data();
        for (uint64_t i = 0; i < stream_bytes; ++i) data[i] = m_Deflate.remap[data[i]];
    }
    stream.next_in = m_Stream.data();
    stream.avail_in = static_cast<uInt>(stream_bytes);
    stream.next_out = m_CompBuffer.get();
    stream.avail_out = static_cast<uInt>(m_Deflate.capacity);
    err = zlib_deflate(&stream, ZLIB_NO_FLUSH);
    if (err != ZLIB_OK) {
        m_Deflate.failure = "zlib_deflate() failed with error: %d";
        m_Deflate.error = err;
        return;
    }
    err = zlib_deflate(&stream, ZLIB_FINISH);
    ORBEX_CHECK(err == ZLIB_STREAM_END);
    err = guard.end();
    if (err != ZLIB_OK) {
        m_Deflate.failure = "zlib_deflateEnd() failed with error: %d";
        m_Deflate.error = err;
        return;
    }
    const uint64_t compressed = stream.total_out;
    ORBEX_CHECK(compressed + STREAM_TRAILER_BYTES <= m_Deflate.capacity);
    std::memset(m_CompBuffer.get() + compressed, 0, STREAM_TRAILER_BYTES);
    m_CompSize = static_cast<uint32_t>(compressed + STREAM_TRAILER_BYTES);
}

bool ORBEX_DC_THREAD::finish_deflate() {
    m_Stream.release();
    if (m_Deflate.failure != nullptr) {
        print_error(m_Deflate.failure, m_Deflate.error);
        return false;
    }
    m_ThreadSize = m_CompSize;
    m_CompCapacity = m_Deflate.capacity;
    return true;
}

bool ORBEX_MBLOCK_GROUP::compress() {
    bool result = m_DcThreads[0].compress_thread();
    if (result) result = m_DcThreads[1].compress_thread();
    return result;
}
