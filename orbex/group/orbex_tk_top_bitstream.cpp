/*
 * Copies, extends, indexes and writes out the top bitstream's field list. Each field is a
 * unique_ptr record in a std::list, and every indexed lookup goes through iterator_at. That walk
 * is linear, starting from whichever end is nearer. Allocated blocks stay in m_owned_blocks as
 * shared_ptrs, so copies keep them alive. Only the binary format is ever written to a file.
 */
#include "orbex/group/orbex_tk_top_bitstream.h"

#include <stdexcept>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/korlan_ofstream.h"

ORBEX_ITOP_BITSTREAM::~ORBEX_ITOP_BITSTREAM() = default;

// Each record is copied into a new TK_BITFIELD. The data handle and the owned blocks are copied as
// shared_ptrs, so both objects point at the same bytes.
ORBEX_TK_TOP_BITSTREAM::ORBEX_TK_TOP_BITSTREAM(const ORBEX_TK_TOP_BITSTREAM& other)
    : ORBEX_ITOP_BITSTREAM(other),
      m_num_hashes(other.m_num_hashes),
      m_num_routes(other.m_num_routes),
      m_hash_size(other.m_hash_size),
      m_owned_blocks(other.m_owned_blocks) {
    for (const auto& field : other.m_BitFieldList) m_BitFieldList.push_back(std::make_unique<TK_BITFIELD>(*field));
}

// Building the full copy first leaves this object unchanged if copying throws. Only then are the
// lists swapped in.
ORBEX_TK_TOP_BITSTREAM& ORBEX_TK_TOP_BITSTREAM::operator=(const ORBEX_TK_TOP_BITSTREAM& other) {
    if (this == &other) return *this;
    ORBEX_TK_TOP_BITSTREAM copy(other);
    m_BitFieldList.swap(copy.m_BitFieldList);
    m_num_hashes = copy.m_num_hashes;
    m_num_routes = copy.m_num_routes;
    m_hash_size = copy.m_hash_size;
    m_owned_blocks.swap(copy.m_owned_blocks);
    return *this;
}

ORBEX_TK_TOP_BITSTREAM::~ORBEX_TK_TOP_BITSTREAM() = default;

// Allows adding a field only while the size is below UINT32_MAX, so the size after one more push
// still fits a uint32_t count.
void ORBEX_TK_TOP_BITSTREAM::check_room_for_field() const {
    // Indices and counts of the interface are 32-bit.
    if (m_BitFieldList.size() >= UINT32_MAX) throw std::length_error("list too long");
}

// Only the pointer is stored, not the bytes. With append false the field goes to the front, which
// moves every existing index up by one.
void ORBEX_TK_TOP_BITSTREAM::add_bitfield(uint8_t* data, uint32_t size, ORBEX_TK_BLOCK_ROUTING routing, bool append,
                                          bool hashed) {
    check_room_for_field();
    auto field = std::make_unique<TK_BITFIELD>();
    field->routing = routing;
    field->data = std::make_shared<uint8_t*>(data);
    field->size = size;
    field->hashed = hashed;
    if (append) {
        m_BitFieldList.push_back(std::move(field));
    } else {
        m_BitFieldList.push_front(std::move(field));
    }
}

// Pushing the bytes onto m_owned_blocks keeps them alive for the raw pointer in the field. The
// field is returned without being inserted; the caller places it.
std::unique_ptr<TK_BITFIELD> ORBEX_TK_TOP_BITSTREAM::make_owned_field(std::shared_ptr<uint8_t[]> bytes, uint32_t size,
                                                                      ORBEX_TK_BLOCK_ROUTING routing, bool hashed) {
    auto field = std::make_unique<TK_BITFIELD>();
    field->routing = routing;
    field->data = std::make_shared<uint8_t*>(bytes.get());
    field->size = size;
    field->hashed = hashed;
    m_owned_blocks.push_back(std::move(bytes));
    return field;
}

// A field of size 0 may have null data; any other size needs bytes.
void ORBEX_TK_TOP_BITSTREAM::check_field_data(const TK_BITFIELD& field, uint64_t index) {
    ORBEX_REQUIRE(field.size == 0 || data_of(field) != nullptr,
                  orbex_sprintf("field %u of the top bitstream has %u bytes but no data", index, field.size));
}

// Example: with 10 fields, index 7 is above 5, so it walks back 3 steps from end(). An
// out-of-range index gives end().
ORBEX_TK_TOP_BITSTREAM::FIELD_LIST::iterator ORBEX_TK_TOP_BITSTREAM::iterator_at(uint64_t index) {
    if (index >= m_BitFieldList.size()) return m_BitFieldList.end();
    // Walk from the nearer end of the list.
    if (index <= m_BitFieldList.size() / 2) return std::next(m_BitFieldList.begin(), static_cast<long>(index));
    return std::prev(m_BitFieldList.end(), static_cast<long>(m_BitFieldList.size() - index));
}

uint32_t ORBEX_TK_TOP_BITSTREAM::get_bitfield_count() {
    return static_cast<uint32_t>(m_BitFieldList.size());
}

TK_BITFIELD* ORBEX_TK_TOP_BITSTREAM::get_element(uint32_t index) {
    auto it = iterator_at(index);
    return it == m_BitFieldList.end() ? nullptr : it->get();
}

uint32_t ORBEX_TK_TOP_BITSTREAM::get_bitfield_size(uint32_t index) {
    const TK_BITFIELD* field = get_element(index);
    return field ? field->size : 0;
}

uint8_t* ORBEX_TK_TOP_BITSTREAM::get_bitfield_data(uint32_t index) {
    const TK_BITFIELD* field = get_element(index);
    return field ? data_of(*field) : nullptr;
}

// Covers first..last inclusive, clipped at the list end. Example: 5 fields with first 3 and last
// 10 gives remaining 8, but only 2 routings. The result is empty when first > last or first is not
// below the count.
std::vector<ORBEX_TK_BLOCK_ROUTING> ORBEX_TK_TOP_BITSTREAM::get_bitfiled_routings(uint32_t first, uint32_t last) {
    std::vector<ORBEX_TK_BLOCK_ROUTING> routings;
    if (first > last || first >= m_BitFieldList.size()) return routings;
    uint64_t remaining = static_cast<uint64_t>(last) - first + 1;
    for (auto it = iterator_at(first); it != m_BitFieldList.end() && remaining > 0; ++it, --remaining) {
        routings.push_back((*it)->routing);
    }
    return routings;
}

// For any other format it reports success without writing a file.
bool ORBEX_TK_TOP_BITSTREAM::write_to_file(const std::string& path, ORBEX_OUTPUT_FORMAT format, uint32_t first,
                                           uint32_t last, bool append) {
    if (format != ORBEX_OUTPUT_BINARY) return true;
    return write_bitstream_binary(first, last, path, append);
}

bool ORBEX_TK_TOP_BITSTREAM::write_bitstream_binary(uint32_t first, uint32_t last, const std::string& path,
                                                    bool append) {
    // A bad range leaves any earlier file as it was.
    if (last >= m_BitFieldList.size()) return false;
    auto range_begin = iterator_at(first);
    // When first > last, the range is empty and nothing is written.
    auto range_end = first <= last ? std::next(iterator_at(last)) : range_begin;
    uint64_t index = first;
    // Every field is checked before the file is opened, so a field with no data stops the write
    // before any byte is written.
    for (auto it = range_begin; it != range_end; ++it, ++index) check_field_data(**it, index);

    korlan_ofstream out;
    std::ios_base::openmode mode = std::ios_base::binary | std::ios_base::out;
    if (append) mode |= std::ios_base::app;
    out.open(path, mode, korlan_ofstream::SHARE_DENY_NONE);
    if (!out.is_open()) return false;
    for (auto it = range_begin; it != range_end; ++it) {
        const TK_BITFIELD& field = **it;
        // Zero-size fields are skipped, so their possibly null data is never read.
        if (field.size > 0) out.write(reinterpret_cast<const char*>(data_of(field)), field.size);
    }
    // A file that could not be written completely is no success.
    out.close();
    // fail() after close also catches errors raised by the close itself.
    return !out.fail();
}
