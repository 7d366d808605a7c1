#include "orbex/core/orbex_util_instruction.h"

#include <cstring>
#include <memory>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_words.h"

namespace {

constexpr uint16_t CRC16_START = 0xFFFF;

// A segment of `words` configuration words; the size must fit the frame's 32 bits.
std::unique_ptr<ORBEX_FRAME_SEGMENT> word_segment(ORBEX_FRAME_SEGMENT_KIND kind, uint64_t words, uint32_t word_bytes,
                                                  bool zero_fill) {
    const uint64_t size = words * word_bytes;
    ORBEX_CHECK(size <= UINT32_MAX);
    return ORBEX_FRAME_SEGMENT::make(kind, static_cast<uint32_t>(size), zero_fill);
}

// A value written into a word cut to the word's width.
void put_word(uint8_t* dest, uint32_t value, uint32_t word_bytes) {
    uint8_t bytes[4];
    write_u32_le(value, bytes);
    std::memcpy(dest, bytes, word_bytes < 4 ? word_bytes : 4);
}

}  // namespace

std::unique_ptr<ORBEX_FRAME> create_instruction_frame(uint32_t code, uint32_t word_bytes, bool double_header,
                                                      uint32_t core_words, bool core_zero, uint32_t padding_words,
                                                      bool padding_zero, uint16_t check_value) {
    // The check value alone takes two bytes; a narrower word would lose it silently.
    ORBEX_CHECK(word_bytes >= 2);
    auto frame = std::make_unique<ORBEX_FRAME>();

    auto header = word_segment(ORBEX_SEG_HEADER, double_header ? 2 : 1, word_bytes, true);
    put_word(header->m_data.get(), code, word_bytes);
    if (double_header) {
        const uint64_t following = uint64_t{core_words} + padding_words;
        ORBEX_CHECK(following <= UINT32_MAX);
        put_word(header->m_data.get() + word_bytes, static_cast<uint32_t>(following), word_bytes);
    }
    uint16_t crc = crc16_update_bits(header->m_data.get(), 0, uint64_t{header->m_size} * 8, CRC16_START);
    frame->add_segment(std::move(header));

    if (core_words > 0) {
        auto core = word_segment(ORBEX_SEG_CORE, core_words, word_bytes, core_zero);
        crc = crc16_update_bits(core->m_data.get(), 0, uint64_t{core->m_size} * 8, crc);
        frame->add_segment(std::move(core));
    }

    auto check = word_segment(ORBEX_SEG_CHECK, 1, word_bytes, true);
    write_u16_le(check_value, check->m_data.get());
    crc = crc16_update_bits(check->m_data.get(), 0, 16, crc);
    // The CRC fills bytes 2 and 3 of the check word, as far as the word reaches.
    uint8_t crc_bytes[2];
    write_u16_le(crc, crc_bytes);
    for (uint32_t i = 2; i < word_bytes && i < 4; ++i) check->m_data[i] = crc_bytes[i - 2];
    frame->add_segment(std::move(check));

    if (padding_words > 0) frame->add_segment(word_segment(ORBEX_SEG_PADDING, padding_words, word_bytes, padding_zero));
    return frame;
}
