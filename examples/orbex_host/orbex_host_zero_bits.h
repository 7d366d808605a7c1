// The image bits a block requires to be 0. A WX CRAM block builds each frame from the
// real bits of its SOF frame alone: a 1 at a phantom bit (one that PHANTOMLESS_MAP does
// not flag as real) ends the block's processing. No other flow requires zeros.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orbex/orbex_types.h"

class ORBEX_IBLOCK;

struct HOST_ZERO_BITS {
    // Over the image's bytes: bit b of the image (bit b mod 8 of byte b / 8) set when it
    // must be 0. Empty when the block requires no zeros in the slot.
    std::vector<uint8_t> mask;
    // The frames of a WX image are interleaved: image bit j is bit j / frame_count of SOF
    // frame j mod frame_count.
    uint32_t frame_count = 0;
};

// The zeros the block requires of an image of `bits` bits in `slot`. Nothing is required
// of an image whose size or map does not fit the block (the block refuses it itself).
HOST_ZERO_BITS host_zero_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot, uint64_t bits);

// Clears the required zeros of an image of the mask's size.
void clear_zero_bits(const HOST_ZERO_BITS& zeros, uint8_t* image);

// The first image bit that is set where it must be 0.
std::optional<uint64_t> first_set_zero_bit(const HOST_ZERO_BITS& zeros, const uint8_t* image);

// Where a required zero lies, for a message: "image bit 5, bit 1 of SOF frame 1".
std::string zero_bit_place(const HOST_ZERO_BITS& zeros, uint64_t image_bit);
