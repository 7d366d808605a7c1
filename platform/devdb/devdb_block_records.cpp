/*
 * Implements the block-record types. Block records and dynamic values own their children through
 * DEVDB_OWNED_LIST: each add_ method adopts the child it is given and returns a raw pointer, so
 * the caller can keep filling it. An option's default lives in a zeroed byte buffer of at least
 * four bytes, least significant byte first. Both option constructors check that the default fits
 * the bit count. The readers mask off bits past the count, because get_data lets holders write the
 * whole buffer. Frame records keep their eight words as given and decode only word 7.
 */
#include "platform/devdb/devdb_block_records.h"

#include <algorithm>
#include <array>
#include <bit>

#include <fmt/format.h>

#include "platform/devdb/devdb_error.h"
#include "platform/devdb/devdb_limits.h"

DEVDB_CONST_DATA::DEVDB_CONST_DATA(uint32_t value, uint32_t offset, std::string name)
    : m_value(value), m_offset(offset), m_name(std::move(name)) {}

DEVDB_CONST_DATA::~DEVDB_CONST_DATA() = default;

namespace {

// The default buffer of an option of bit_count bits: zeroed, at least four bytes, so a
// default of up to 32 bits always has room.
std::vector<uint8_t> default_buffer(uint32_t bit_count) {
    // A count above DEVDB_MAX_OPTION_BITS is rejected before the buffer is sized from it.
    DEVDB_REQUIRE(bit_count <= DEVDB_MAX_OPTION_BITS,
                  fmt::format("option of {} bits; an option has at most {} bits", bit_count, DEVDB_MAX_OPTION_BITS));
    // The byte count rounds bits up, with a floor of four so that get_default_value's four-byte
    // read stays in range. 12 bits get 4 bytes and 40 bits get 5.
    return std::vector<uint8_t>(std::max<std::size_t>(4, (std::size_t{bit_count} + 7) / 8));
}

// A default given as a number, least significant byte first.
std::array<uint8_t, 4> number_default(uint32_t default_bits, uint32_t bit_count) {
    // Shifting a 32-bit value by 32 or more is undefined, so counts of 32 and up skip the test and
    // narrower counts shift in 64 bits. With 4 bits, 0x1F >> 4 is 1, so the check fails.
    DEVDB_REQUIRE(bit_count >= 32 || (uint64_t{default_bits} >> bit_count) == 0,
                  fmt::format("default 0x{:X} is wider than the option's {} bits", default_bits, bit_count));
    std::array<uint8_t, 4> bytes{};
    // Byte i takes bits 8i to 8i+7, so 0x1234 becomes the bytes 34 12 00 00.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(default_bits >> (8 * i));
    return bytes;
}

}  // namespace

DEVDB_OB_DATA::DEVDB_OB_DATA(uint32_t type, uint32_t bit_index, uint32_t word, uint32_t bit_count, uint32_t link,
                             uint32_t default_bits)
    : DEVDB_OB_DATA(type, bit_index, word, bit_count, link, number_default(default_bits, bit_count)) {}

DEVDB_OB_DATA::DEVDB_OB_DATA(uint32_t type, uint32_t bit_index, uint32_t word, uint32_t bit_count, uint32_t link,
                             std::span<const uint8_t> default_bytes)
    : m_type(type),
      m_bit_index(bit_index),
      m_word(word),
      m_bit_count(bit_count),
      m_link(link),
      m_default(default_buffer(bit_count)) {
    // Scans down from the last byte to find the highest nonzero byte, so zero bytes past the bit
    // count are accepted. An all-zero default copies nothing, because the buffer is already zero.
    for (std::size_t i = default_bytes.size(); i-- > 0;) {
        if (default_bytes[i] == 0) continue;
        // The width is the index of the highest set bit plus one. Bytes 05 01 give 8 +
        // bit_width(1) = 9 bits, which a 9-bit option accepts and an 8-bit option rejects.
        const uint64_t width = 8 * uint64_t{i} + std::bit_width(static_cast<unsigned>(default_bytes[i]));
        DEVDB_REQUIRE(width <= bit_count,
                      fmt::format("default of {} bits is wider than the option's {} bits", width, bit_count));
        // Since width > 8i and width <= bit_count, i + 1 is at most (bit_count + 7) / 8, so the
        // copy fits the buffer.
        std::copy_n(default_bytes.begin(), i + 1, m_default.begin());
        break;
    }
}

DEVDB_OB_DATA::~DEVDB_OB_DATA() = default;

uint8_t* DEVDB_OB_DATA::get_data(uint32_t& bits) {
    bits = m_bit_count;
    return m_default.data();
}

const uint8_t* DEVDB_OB_DATA::get_data(uint32_t& bits) const {
    bits = m_bit_count;
    return m_default.data();
}

std::vector<uint8_t> DEVDB_OB_DATA::get_default_bytes() const {
    // Bits written past the count through get_data are not part of the default.
    std::vector<uint8_t> bytes(m_default.begin(), m_default.begin() + (std::size_t{m_bit_count} + 7) / 8);
    // Only the last byte can hold bits past the count. With 12 bits, that byte keeps its low 4
    // bits (mask 0x0F).
    if (m_bit_count % 8 != 0) bytes.back() &= static_cast<uint8_t>((1u << (m_bit_count % 8)) - 1);
    return bytes;
}

uint32_t DEVDB_OB_DATA::get_default_value() const {
    uint32_t value = 0;
    // The buffer always holds at least four bytes, so reading bytes 0 to 3 is in range for any bit
    // count.
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t{m_default[i]} << (8 * i);
    // Bits written past the count through get_data are not part of the default.
    return m_bit_count < 32 ? value & ((uint32_t{1} << m_bit_count) - 1) : value;
}

DEVDB_DYN_DATA::DEVDB_DYN_DATA(uint32_t type, uint32_t base_word, uint32_t bit_offset, uint32_t bit_count,
                               uint32_t mask, bool column_first)
    : m_type(type),
      m_base_word(base_word),
      m_bit_offset(bit_offset),
      m_bit_count(bit_count),
      m_mask(mask),
      m_column_first(column_first) {}

DEVDB_DYN_DATA::~DEVDB_DYN_DATA() = default;

DEVDB_OB_DATA* DEVDB_DYN_DATA::add_option(std::unique_ptr<DEVDB_OB_DATA> option) {
    // A null option is an internal error, caught before ownership moves.
    DEVDB_CHECK(option != nullptr);
    return m_options.adopt(std::move(option));
}

DEVDB_OB_DATA* DEVDB_DYN_DATA::add_option(uint32_t type, uint32_t bit_index, uint32_t word, uint32_t bit_count,
                                          uint32_t link, uint32_t default_bits) {
    // The numeric form builds the option first, so its constructor checks the default before the
    // option is adopted.
    return add_option(std::make_unique<DEVDB_OB_DATA>(type, bit_index, word, bit_count, link, default_bits));
}

DEVDB_FRAME_INFO::DEVDB_FRAME_INFO(const std::array<uint32_t, WORD_COUNT>& words, uint8_t crc_with_header)
    : m_words(words), m_crc_with_header(crc_with_header) {}

uint32_t DEVDB_FRAME_INFO::get_word(uint32_t index) const {
    // Unlike the named getters, which read fixed positions below WORD_COUNT, this getter checks
    // the caller's index.
    DEVDB_REQUIRE(index < WORD_COUNT, fmt::format("frame record word {} past its {} words", index, WORD_COUNT));
    return m_words[index];
}

uint32_t DEVDB_FRAME_INFO::get_frame_subtype() const {
    return m_words[7] & DEVDB_FRAME_SUBTYPE_MASK;
}

bool DEVDB_FRAME_INFO::get_padding_fill() const {
    return (m_words[7] & DEVDB_FRAME_PADDING_FILL_BIT) != 0;
}

DEVDB_INSTRUCTION::DEVDB_INSTRUCTION(uint32_t type, uint32_t code, bool double_header, uint32_t core_words,
                                     bool core_zero, int32_t padding_words, bool padding_zero)
    : m_type(type),
      m_code(code),
      m_double_header(double_header),
      m_core_words(core_words),
      m_core_zero(core_zero),
      m_padding_words(padding_words),
      m_padding_zero(padding_zero) {}

DEVDB_INSTRUCTION::~DEVDB_INSTRUCTION() = default;

DEVDB_BLOCK_INFO::DEVDB_BLOCK_INFO(uint32_t type, bool settings, uint32_t length, bool crc, bool init_one)
    : m_type(type), m_settings(settings), m_length(length), m_crc(crc), m_init_one(init_one) {}

DEVDB_BLOCK_INFO::~DEVDB_BLOCK_INFO() = default;

DEVDB_CONST_DATA* DEVDB_BLOCK_INFO::add_constant(std::unique_ptr<DEVDB_CONST_DATA> constant) {
    // Each add_ method rejects null before adopting, so no null pointer ever reaches adopt.
    DEVDB_CHECK(constant != nullptr);
    return m_constants.adopt(std::move(constant));
}

DEVDB_DYN_DATA* DEVDB_BLOCK_INFO::add_dyn_value(std::unique_ptr<DEVDB_DYN_DATA> value) {
    DEVDB_CHECK(value != nullptr);
    return m_dyn_values.adopt(std::move(value));
}

DEVDB_INSTRUCTION* DEVDB_BLOCK_INFO::add_instruction(std::unique_ptr<DEVDB_INSTRUCTION> instruction) {
    DEVDB_CHECK(instruction != nullptr);
    return m_instructions.adopt(std::move(instruction));
}
