// Bit runs over byte buffers: copies (forward, reversed, optionally inverted), swaps,
// tests and counts.
//
// Bit k of a buffer is bit k mod 8 (the value 1 << (k mod 8)) of byte k / 8; a run is a
// first bit and a count in that numbering. Positions and counts are 64-bit so that a
// caller's 64-bit arithmetic reaches the bits unchanged.
//
// The pointer forms trust the caller for the buffer's extent; a null pointer with a
// non-zero count is an internal error. The span forms also check that the run lies
// inside the span and report an internal error otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// dst bit dst_bit + i := src bit src_bit + i for i < count, inverted when keep is false;
// the other bits of the touched destination bytes stay. Overlapping runs are copied as
// if the source had been read whole first. count 0 does nothing.
void copy_bits(const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count, bool keep);
void copy_bits(std::span<const uint8_t> src, uint64_t src_bit, std::span<uint8_t> dst, uint64_t dst_bit, uint64_t count,
               bool keep);

// dst bit dst_bit + i := src bit src_bit + count - 1 - i for i < count, inverted when keep
// is false; overlap is handled as for copy_bits. Returns count.
uint64_t copy_bits_reversed(const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count,
                            bool keep);
uint64_t copy_bits_reversed(std::span<const uint8_t> src, uint64_t src_bit, std::span<uint8_t> dst, uint64_t dst_bit,
                            uint64_t count, bool keep);

// Exchanges bit a of the buffer at p with bit b of the buffer at q.
void swap_bits(uint8_t* p, uint64_t a, uint8_t* q, uint64_t b);

// True when every bit of the run is 1; true for count 0.
bool are_bits_set(const uint8_t* data, uint64_t first, uint64_t count);
bool are_bits_set(std::span<const uint8_t> data, uint64_t first, uint64_t count);

// Number of 1 bits of the byte.
uint32_t count_bits_byte(uint8_t byte);

// Writes the positions (0-31, ascending) of the mask's 1 bits into positions and returns
// how many there are; the fixed 32 entries always have room.
uint32_t get_set_bit_positions(std::array<uint16_t, 32>& positions, uint32_t mask);

// '0'-'9' give 0-9; any other character c gives toupper(c) - 55 in the C locale, so
// 'A'-'F' and 'a'-'f' give 10-15. Not-hexadecimal characters are not rejected.
int hex_char_value(char c);

// Internal error unless the run [first, first + count) lies inside a buffer of size
// bytes; the text names the run's role ("src_bit + count <= 8 * src_size").
void check_bit_run(uint64_t size, uint64_t first, uint64_t count, const char* text);
