// Shared pieces of the top-bitstream tests: host-owned field bytes and the text of an
// internal error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/group/orbex_tk_top_bitstream.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"

namespace top_bitstream_test {

struct FIELD {
    uint32_t size;
    uint32_t routing;
    bool hashed;
};

// The host's field buffers. Field n's byte i is n * 37 + i + 1 (mod 256), so that any
// two fields, and any field and the zero fill of a block, differ.
class HOST_FIELDS {
public:
    uint8_t* make(uint32_t size) {
        const uint32_t n = static_cast<uint32_t>(m_buffers.size());
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(n * 37 + i + 1);
        m_buffers.push_back(std::move(bytes));
        return m_buffers.back().data();
    }
    // Appends one field per entry, in order.
    void add(ORBEX_TK_TOP_BITSTREAM& top, const std::vector<FIELD>& fields) {
        for (const FIELD& field : fields) {
            top.add_bitfield(make(field.size), field.size, static_cast<ORBEX_TK_BLOCK_ROUTING>(field.routing), true,
                             field.hashed);
        }
    }
    const std::vector<uint8_t>& bytes(size_t n) const { return m_buffers.at(n); }
    const uint8_t* data(size_t n) const { return m_buffers.at(n).data(); }

private:
    std::vector<std::vector<uint8_t>> m_buffers;
};

inline std::vector<uint8_t> field_bytes(ORBEX_TK_TOP_BITSTREAM& top, uint32_t index) {
    const uint8_t* data = top.get_bitfield_data(index);
    const uint32_t size = top.get_bitfield_size(index);
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

}  // namespace top_bitstream_test
