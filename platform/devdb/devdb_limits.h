// Limits that every description keeps, so that sizes, offsets and their products stay
// far inside 32 bits wherever the library multiplies them by a word size or a width.
#pragma once

#include <cstdint>

// Largest length, size, width, count or offset a description may state.
inline constexpr uint64_t DEVDB_MAX_COUNT = uint64_t{1} << 24;

// Largest description file the loader reads.
inline constexpr uint64_t DEVDB_MAX_FILE_BYTES = uint64_t{256} << 20;

// Options: a family option lies inside its dynamic value, so inside its block; every
// option has at most DEVDB_MAX_COUNT bits, and the options wider than
// DEVDB_NARROW_OPTION_BITS of one description have at most DEVDB_MAX_COUNT bits
// together, so their defaults stay a few megabytes whatever the file says.
inline constexpr uint32_t DEVDB_MAX_OPTION_BITS = static_cast<uint32_t>(DEVDB_MAX_COUNT);
// An option of up to 32 bits keeps its default in four bytes, as a number can give it.
inline constexpr uint32_t DEVDB_NARROW_OPTION_BITS = 32;
// A linked option receives a 32-bit block size, and starts below bit 65536 of its
// dynamic value: its link entry keeps the first bit in 16 bits.
inline constexpr uint32_t DEVDB_MAX_LINK_OPTION_BITS = 32;
inline constexpr uint32_t DEVDB_LINK_OPTION_INDEX_LIMIT = 65536;

// Link descriptor: first block in bits 0-7 (1-based), further blocks in bits 16-31.
inline constexpr uint32_t DEVDB_LINK_MAX_FIRST_BLOCK = 0xFF;
inline constexpr uint32_t DEVDB_LINK_MAX_FURTHER_BLOCKS = 0xFFFF;
inline constexpr uint32_t DEVDB_LINK_FURTHER_BLOCKS_SHIFT = 16;
inline uint32_t devdb_link_descriptor(uint32_t first_block, uint32_t further_blocks) {
    return first_block | further_blocks << DEVDB_LINK_FURTHER_BLOCKS_SHIFT;
}
inline uint32_t devdb_link_first_block(uint32_t descriptor) {
    return descriptor & DEVDB_LINK_MAX_FIRST_BLOCK;
}
inline uint32_t devdb_link_further_blocks(uint32_t descriptor) {
    return descriptor >> DEVDB_LINK_FURTHER_BLOCKS_SHIFT;
}

// The frame subtype keeps 31 bits; bit 31 of its word is the padding fill flag.
inline constexpr uint32_t DEVDB_FRAME_SUBTYPE_MASK = 0x7FFFFFFFu;
inline constexpr uint32_t DEVDB_FRAME_PADDING_FILL_BIT = 0x80000000u;

// The most sectors one element block may hold: every sector owns a generator and a loaded
// description of its own, all made before the first sector loads.
inline constexpr uint32_t DEVDB_MAX_SECTORS = 4096;

// S4 source codes have two bits.
inline constexpr uint32_t DEVDB_S4_MAX_CODE = 3;
