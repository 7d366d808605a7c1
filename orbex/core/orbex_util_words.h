// Little-endian word stores and loads: every multi-byte word in frames, records and
// set-up records is stored least significant byte first, whatever the host order.
#pragma once

#include <cstdint>

// Store the value's 2, 4 or 8 bytes at dst, least significant first. dst null is an
// internal error.
void write_u16_le(uint16_t value, uint8_t* dst);
void write_u32_le(uint32_t value, uint8_t* dst);
void write_u64_le(uint64_t value, uint8_t* dst);

// The 32-bit word stored little-endian at src. src null is an internal error.
uint32_t read_u32(const uint8_t* src);
