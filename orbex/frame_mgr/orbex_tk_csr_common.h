// What the TK CSR and TK UIB CSR managers share: the chains of a block's CSR data (their
// bit sizes from CSR_OFFSETS and where each starts in the data), the word order in which
// a chain travels in a frame, and the element block whose generator holds the packet-
// header blocks of a sector's CSR frames.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class ORBEX_BLOCK_CONFIG;
class ORBEX_EBLOCK;
class ORBEX_GEN;

// Bytes a chain of `bits` bits takes in the CSR data, and its 32-bit words.
constexpr uint64_t tk_csr_chain_bytes(uint64_t bits) {
    return (bits + 7) / 8;
}
constexpr uint64_t tk_csr_chain_words(uint64_t bits) {
    return (bits + 31) / 32;
}

// The bit size of every chain: the elements of the block's CSR_OFFSETS, in element order
// (an element the description leaves out is a chain of 0 bits). Empty without the
// parameter. A chain past the description limit, or chains whose bits together do not
// fit the 32-bit size of the CSR data, are an internal error.
std::vector<uint32_t> tk_csr_chain_sizes(const ORBEX_BLOCK_CONFIG& config);

// Where the chains lie in the CSR data: each starts on the byte after the previous one's
// last bit. One entry per size plus a final one, the byte where the last chain ends.
std::vector<uint64_t> tk_csr_chain_offsets(std::span<const uint32_t> sizes);

// The bytes of a chain of `bits` bits that starts at byte `offset` of `data`; a chain
// reaching past the data is an internal error.
std::span<const uint8_t> tk_csr_chain(std::span<const uint8_t> data, uint64_t offset, uint64_t bits);

// Lays a chain into `area` as the device takes it, last word first: chain word k (chain
// bits 32k up, least significant first, the bits past the chain 0) becomes the k-th
// word counted from the area's end. The area's other words are left alone. An area that
// is not whole words or has fewer words than the chain is an internal error.
void tk_csr_write_reversed_chain(std::span<const uint8_t> chain, uint64_t bits, std::span<uint8_t> area);

// The element block that owns the sector whose generator is `gen`: internal error
// "eblock != NULL" outside a sector and "egen != NULL" when it has no generator.
ORBEX_EBLOCK& tk_csr_element_block(const ORBEX_GEN& gen);
