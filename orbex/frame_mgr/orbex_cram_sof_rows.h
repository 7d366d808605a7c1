// The CRAM image seen as SOF frames: where each image bit lands by the device's fill
// order. The image is either frame after frame or frame-interleaved (bit 0 of every
// frame, then bit 1 of every frame, ...), and frames and bits may be filled from the
// high end. Used by the WX and legacy CRAM flows when they prepare the user data.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"

// Calls visit(frame, bit) for every 1 bit of the image (m.image_data, m.image_bits
// bits, which init_cram_image has checked to be image_frame_count x image_frame_bits),
// with the SOF frame and SOF bit that the fill order gives it. Bits of the last image
// byte past image_bits are not read.
template <class VISIT>
void for_each_set_image_bit(const ORBEX_CRAM_MEMBER& m, VISIT&& visit) {
    // Image bit j is (frame j mod count, bit j / count) interleaved, else
    // (frame j / bits, bit j mod bits). The quotient and remainder are carried along
    // instead of divided out for every bit.
    const bool interleaved = m.sof_in_frame_seq;
    const uint64_t divisor = interleaved ? m.image_frame_count : m.image_frame_bits;
    const uint64_t total = m.image_bits;
    uint64_t quotient = 0;   // of the current byte's first bit
    uint64_t remainder = 0;  // of the current byte's first bit
    for (uint64_t byte_index = 0; byte_index * 8 < total; ++byte_index) {
        unsigned byte = m.image_data[byte_index];
        const uint64_t bits_left = total - byte_index * 8;
        if (bits_left < 8) byte &= (1u << bits_left) - 1;
        while (byte != 0) {
            const unsigned k = static_cast<unsigned>(std::countr_zero(byte));
            byte &= byte - 1;
            uint64_t q = quotient;
            uint64_t r = remainder + k;
            while (r >= divisor) {
                r -= divisor;
                ++q;
            }
            uint32_t frame = static_cast<uint32_t>(interleaved ? r : q);
            uint32_t bit = static_cast<uint32_t>(interleaved ? q : r);
            if (!m.sof_filled_with_lowest_frame) frame = m.image_frame_count - 1 - frame;
            if (!m.sof_filled_with_lowest_bit) bit = m.image_frame_bits - 1 - bit;
            visit(frame, bit);
        }
        remainder += 8;
        while (remainder >= divisor) {
            remainder -= divisor;
            ++quotient;
        }
    }
}

// The image in SOF order: SOF frame a, bit b at bit a x image_frame_bits + b of the
// result (frames packed without gaps, as the image itself is laid out).
std::vector<uint8_t> image_in_sof_order(const ORBEX_CRAM_MEMBER& m);
