#include "platform/devdb/devdb_hex.h"

#include <bit>

#include "platform/devdb/devdb_error.h"

namespace {

// The digit's value, or -1 for a character that is not a hexadecimal digit.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<uint64_t> devdb_hex_bit_length(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int value = digit_value(text[i]);
        if (value < 0) return std::nullopt;
        // The first digit that is not 0 fixes the length; every digit after it adds four.
        if (bits != 0) {
            bits += 4;
        } else if (value != 0) {
            bits = static_cast<uint64_t>(std::bit_width(static_cast<unsigned>(value)));
        }
    }
    return bits;
}

std::vector<uint8_t> devdb_hex_bytes(std::string_view text, std::size_t byte_count) {
    const std::optional<uint64_t> bits = devdb_hex_bit_length(text);
    DEVDB_REQUIRE(bits && *bits <= 8 * uint64_t{byte_count}, "hexadecimal default does not fit its bytes");
    std::vector<uint8_t> bytes(byte_count);
    // Digit i from the end holds bits 4i to 4i + 3; leading zeros past the bytes add nothing.
    uint64_t nibble = 0;
    for (std::size_t i = text.size(); i-- > 0; ++nibble) {
        const int value = digit_value(text[i]);
        if (value == 0) continue;
        bytes[nibble / 2] |= static_cast<uint8_t>(value << (4 * (nibble % 2)));
    }
    return bytes;
}
