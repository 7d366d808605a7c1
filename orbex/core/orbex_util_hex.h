// Hexadecimal text of a configuration word.
#pragma once

#include <cstdint>
#include <string>

// Eight upper-case hexadecimal digits, most significant first (0000ABCD for 0xABCD).
std::string to_hex_string(uint32_t value);
