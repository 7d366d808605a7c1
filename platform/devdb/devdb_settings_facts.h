// Facts of settings blocks that the settings block and the description check both rely
// on, kept once so the check judges a description by the block's own rule.
#pragma once

#include <cstdint>

// A constant is a 32-bit value at byte 4 x offset, whatever the word width: it is
// written when its word and its four bytes lie in the block's `block_bytes` (the
// buffer, without the CRC word); one further out makes processing the block fail.
inline bool devdb_constant_fits(uint64_t offset, uint64_t word_bytes, uint64_t block_bytes) {
    return offset * word_bytes < block_bytes && offset * 4 + 4 <= block_bytes;
}
