// Option defaults written as hexadecimal text: digits 0-9, A-F or a-f, the most
// significant first, no prefix, any number of them, so a default can be as wide as its
// option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The number of bits the value needs (0 for a value of zero), or nothing when the text
// has no digits or a character that is not a hexadecimal digit.
std::optional<uint64_t> devdb_hex_bit_length(std::string_view text);

// The value as byte_count bytes, least significant first (bit k in bit k mod 8 of byte
// k / 8). Only for text that devdb_hex_bit_length accepts with at most 8 x byte_count
// bits.
std::vector<uint8_t> devdb_hex_bytes(std::string_view text, std::size_t byte_count);
