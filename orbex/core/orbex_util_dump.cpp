#include "orbex/core/orbex_util_dump.h"

#include <algorithm>
#include <array>
#include <string>

#include "orbex/core/orbex_error.h"

namespace {

constexpr uint32_t FORMAT_HEX_TEXT = 1;
constexpr uint32_t FORMAT_BIT_TEXT = 3;

// Two upper-case hexadecimal digits for every byte value.
constexpr std::array<std::array<char, 2>, 256> make_hex_digits() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = {digits[i >> 4], digits[i & 0xF]};
    return table;
}

constexpr auto HEX_DIGITS = make_hex_digits();

// Eight '0'/'1' characters for every byte value, bit 0 first.
constexpr std::array<std::array<char, 8>, 256> make_bit_chars() {
    std::array<std::array<char, 8>, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned bit = 0; bit < 8; ++bit) table[i][bit] = ((i >> bit) & 1) != 0 ? '1' : '0';
    return table;
}

constexpr auto BIT_CHARS = make_bit_chars();

}  // namespace

void dump_hex_words(std::ostream& stream, const uint8_t* data, uint32_t size, uint32_t bytes_per_line,
                    std::string_view comment) {
    if (bytes_per_line == 0 || (data == nullptr && size != 0))
        ORBEX_REPORT("data != NULL && data_size > 0 && bytes_per_line > 0");
    if (size == 0) return;
    // The whole text is formatted into one buffer and written at once.
    const uint64_t lines = (uint64_t{size} + bytes_per_line - 1) / bytes_per_line;
    std::string text;
    text.reserve(2 * uint64_t{size} + lines + comment.size() + 4);
    for (uint64_t line_start = 0; line_start < size; line_start += bytes_per_line) {
        const uint64_t line_end = std::min<uint64_t>(line_start + bytes_per_line, size);
        for (uint64_t i = line_end; i-- > line_start;) text.append(HEX_DIGITS[data[i]].data(), 2);
        if (line_start == 0 && !comment.empty()) {
            text += "\t// ";
            text += comment;
        }
        text += '\n';
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void dump_data(std::ostream& stream, uint32_t format, const uint8_t* data, uint32_t size, std::string_view comment) {
    if (format == FORMAT_HEX_TEXT) {
        dump_hex_words(stream, data, size, 2, comment);
    } else if (format == FORMAT_BIT_TEXT) {
        if (data == nullptr && size != 0) ORBEX_REPORT("data != NULL");
        std::string text;
        text.reserve(8 * uint64_t{size} + 1);
        for (uint32_t i = 0; i < size; ++i) text.append(BIT_CHARS[data[i]].data(), 8);
        text += '\n';
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}
