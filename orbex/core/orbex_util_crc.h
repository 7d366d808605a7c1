// The CRC engines of frames, settings blocks and hashes. Each one runs over a bit run
// (bit k = bit k mod 8 of byte k / 8, fed in that order) and carries no initial or
// final inversion: callers pass the start value and chain results.
//
// The pointer forms trust the caller for the buffer's extent; the span forms also
// check that the run lies inside the span (internal error otherwise).
#pragma once

#include <cstdint>
#include <span>

// Reflected CRC-16 with polynomial 0xA001. Per bit b: crc := crc >> 1, exclusive-or
// 0xA001 when b differs from the bit shifted out. From 0xFFFF over whole bytes this is
// CRC-16/MODBUS. data null with a non-zero count is an internal error.
uint16_t crc16_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint16_t crc);
uint16_t crc16_update_bits(std::span<const uint8_t> data, uint64_t first, uint64_t count, uint16_t crc);

// Reflected CRC-32 with the caller's (reflected) polynomial. Per bit b: crc := crc >> 1,
// exclusive-or poly when b differs from the bit shifted out. data null stands for a run
// of zero bits, except that a null run of whole aligned bytes with 0x88010000 is the
// internal error "base_address != NULL && num_bytes > 0".
uint32_t crc32_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly);
uint32_t crc32_update_bits(std::span<const uint8_t> data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly);

// MSB-first CRC-32 with the caller's (normal) polynomial. Per bit b: crc := crc << 1,
// exclusive-or poly when b differs from the old bit 31. data null stands for a run of
// zero bits.
uint32_t crc32_msb_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly);
uint32_t crc32_msb_update_bits(std::span<const uint8_t> data, uint64_t first, uint64_t count, uint32_t crc,
                               uint32_t poly);

// The MSB-first CRC from 0 of a message of total_bit bits that are all 0 except bits
// bit0 and bit1 (one 1 bit when they are equal), with the polynomial whose bits 1-31 are
// the non-zero entries of taps and whose bit 0 is always 1 (taps[0] is not read). bit0 or
// bit1 not below total_bit is the internal error "bit0 < total_bit && bit1 < total_bit".
uint32_t crc32_of_bit_pair(uint64_t total_bit, uint64_t bit0, uint64_t bit1, std::span<const uint8_t, 32> taps);
