/*
 * Renders a 32-bit word as eight hexadecimal digits, filled right to left four bits at a time.
 */
#include "orbex/core/orbex_util_hex.h"

std::string to_hex_string(uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (size_t digit = 8; digit-- > 0;) {
        text[digit] = digits[value & 0xF];
        value >>= 4;
    }
    return text;
}
