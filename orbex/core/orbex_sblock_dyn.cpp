// Writing and reading dynamic values and their options: where each bit of a value lies in
// the block's configuration words, and the copies between the block and a caller's bits.
#include <algorithm>
#include <array>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "platform/devdb/devdb_block_records.h"

namespace {

bool bit_at(const uint8_t* data, uint64_t k) {
    return ((data[k / 8] >> (k % 8)) & 1) != 0;
}

void set_bit(uint8_t* data, uint64_t k, bool value) {
    const auto mask = static_cast<uint8_t>(1u << (k % 8));
    data[k / 8] = static_cast<uint8_t>(value ? data[k / 8] | mask : data[k / 8] & ~mask);
}

// Where bit n of a dynamic value lies in a block: the value fills the mask positions of
// its words from its base word on, either a word at a time (row-first) or one mask
// position across every word to the block's end at a time (column-first).
class DYN_BIT_ADDRESS {
public:
    // positions: the mask's set-bit positions, ascending, position_count of them.
    DYN_BIT_ADDRESS(const DEVDB_DYN_DATA& dyn, const std::array<uint16_t, 32>& positions, uint32_t position_count,
                    uint32_t word_bytes, uint32_t block_length)
        : m_positions(positions),
          m_position_count(position_count),
          m_word_bytes(word_bytes),
          m_base_word(dyn.get_base_word()),
          m_bit_offset(dyn.get_bit_offset()),
          m_bit_count(dyn.get_bit_count()),
          m_column_first(dyn.get_column_first()) {
        if (!m_column_first) {
            ORBEX_REQUIRE(m_position_count != 0, "mask_bit_cnt > 0");
            return;
        }
        ORBEX_REQUIRE(word_bytes != 0, "config_bytes != 0");
        const uint64_t block_words = block_length / word_bytes;
        ORBEX_REQUIRE(m_base_word < block_words, "words_from_base > 0");
        m_words_from_base = block_words - m_base_word;
    }

    // The bit's address in the block, in bits.
    uint64_t operator()(uint64_t n) const {
        ORBEX_REQUIRE(n < m_bit_count, "bit_no < reg_bit_cnt");
        const uint64_t k = m_bit_offset + n;
        uint64_t word;
        uint64_t position_index;
        if (m_column_first) {
            word = m_base_word + k % m_words_from_base;
            position_index = k / m_words_from_base;
            ORBEX_REQUIRE(position_index < m_position_count, "k / words_from_base < mask_bit_cnt");
        } else {
            word = m_base_word + k / m_position_count;
            position_index = k % m_position_count;
        }
        return uint64_t{m_word_bytes} * word * 8 + m_positions[position_index];
    }

private:
    const std::array<uint16_t, 32>& m_positions;
    uint32_t m_position_count;
    uint32_t m_word_bytes;
    uint64_t m_base_word;
    uint64_t m_bit_offset;
    uint64_t m_bit_count;
    bool m_column_first;
    uint64_t m_words_from_base = 0;
};

// What a copy's failures are called: the block side out of bounds, the caller's bits null.
struct COPY_TEXTS {
    const char* bounds;
    const char* caller_null;
};
constexpr COPY_TEXTS INTO_BLOCK{"dest_base_address < m_block_length", "src != nullptr"};
constexpr COPY_TEXTS OUT_OF_BLOCK{"src_base_address < m_block_length", "dst != nullptr"};

// Walks bits first .. first + count - 1 of the value, cut at its end, checking that each
// lies inside a block of block_length bytes. A value that owns every bit of whole-byte
// words, row-first, is one straight run: run(block bit, count); otherwise
// bit(caller bit i, block bit) for each bit. Returns the number of bits walked.
template <class RUN, class BIT>
uint32_t walk_dyn_bits(const DEVDB_DYN_DATA& dyn, uint32_t width, uint32_t block_length, const void* caller_bits,
                       uint32_t first, uint32_t count, const COPY_TEXTS& texts, RUN run, BIT bit) {
    const uint64_t value_bits = dyn.get_bit_count();
    const uint64_t block_bits = uint64_t{block_length} * 8;
    const uint32_t word_bytes = (width + 7) / 8;
    std::array<uint16_t, 32> positions{};
    const uint32_t position_count = get_set_bit_positions(positions, dyn.get_mask());

    if (position_count > 0 && position_count == width && width == word_bytes * 8 && !dyn.get_column_first() &&
        uint64_t{first} + count <= value_bits) {
        if (count == 0) return 0;
        const uint64_t start = uint64_t{word_bytes} * dyn.get_base_word() * 8 + uint64_t{dyn.get_bit_offset()} + first;
        ORBEX_REQUIRE(start + count <= block_bits, texts.bounds);
        ORBEX_REQUIRE(caller_bits != nullptr, texts.caller_null);
        run(start, count);
        return count;
    }

    if (count == 0 || first >= value_bits) return 0;
    const uint64_t walked = std::min<uint64_t>(count, value_bits - first);
    ORBEX_REQUIRE(caller_bits != nullptr, texts.caller_null);
    const DYN_BIT_ADDRESS address_of(dyn, positions, position_count, word_bytes, block_length);
    for (uint64_t i = 0; i < walked; ++i) {
        const uint64_t address = address_of(first + i);
        ORBEX_REQUIRE(address < block_bits, texts.bounds);
        bit(i, address);
    }
    return static_cast<uint32_t>(walked);
}

}  // namespace

uint32_t ORBEX_SBLOCK::write_dyn_value(const std::string& dyn_name, const uint8_t* src, uint32_t first, uint32_t count,
                                       uint8_t* dest) {
    const DEVDB_DYN_DATA* dyn = get_dyn_data_by_name(dyn_name);
    if (dyn == nullptr) return 0;
    uint8_t* target = dest != nullptr ? dest : m_data.get();
    return walk_dyn_bits(
        *dyn, config_data_width(), m_block_length, src, first, count, INTO_BLOCK,
        [&](uint64_t start, uint64_t bits) { copy_bits(src, 0, target, start, bits, true); },
        [&](uint64_t i, uint64_t address) { set_bit(target, address, bit_at(src, i)); });
}

uint32_t ORBEX_SBLOCK::read_dyn_value(const std::string& dyn_name, uint8_t* dst, uint32_t first, uint32_t count) {
    const DEVDB_DYN_DATA* dyn = get_dyn_data_by_name(dyn_name);
    if (dyn == nullptr) return 0;
    const uint8_t* block = m_data.get();
    return walk_dyn_bits(
        *dyn, config_data_width(), m_block_length, dst, first, count, OUT_OF_BLOCK,
        [&](uint64_t start, uint64_t bits) { copy_bits(block, start, dst, 0, bits, true); },
        [&](uint64_t i, uint64_t address) { set_bit(dst, i, bit_at(block, address)); });
}

ORBEX_ERROR_CODE ORBEX_SBLOCK::write_option_bits(const std::string& option, const std::string& dyn_name,
                                                 const uint8_t* src, uint32_t count, uint8_t* dest) {
    const uint32_t size = get_option_size(option, dyn_name);
    if (size == 0) return ORBEX_ERR_OPTION_NOT_FOUND;
    if (size < count) return ORBEX_ERR_OPTION_TOO_WIDE;
    write_dyn_value(dyn_name, src, get_option_index(option, dyn_name), count, dest);
    return ORBEX_NO_ERROR;
}

uint32_t ORBEX_SBLOCK::read_option_bits(const std::string& option, const std::string& dyn_name, uint8_t* dst,
                                        uint32_t count) {
    if (get_option_size(option, dyn_name) == 0) return 0;
    return read_dyn_value(dyn_name, dst, get_option_index(option, dyn_name), count);
}
