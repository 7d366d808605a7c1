/*
 * Builds, from a WX CRAM block's PHANTOMLESS_MAP, a mask of the image bits that must be 0, then
 * clears them in an image or finds the first one set. The other functions only read the mask;
 * zero_bit_place divides by frame_count, which only a non-empty mask has set.
 */
#include "orbex_host_zero_bits.h"

#include <bit>
#include <cstring>

#include "orbex/orbex_iblock.h"
#include "orbex/orbex_names.h"

namespace {

// A PHANTOMLESS_MAP row: info word, real-bit count, 8 unread bytes, then one flag per
// SOF bit.
constexpr uint32_t REAL_BIT_FLAGS_OFFSET = 16;
constexpr uint32_t CRAM_ALGO_WX = 1;

uint32_t single_value(ORBEX_IBLOCK& block, const char* name) {
    // A parameter with no values reads as 0, so a missing CRAM_ALGO or count makes host_zero_bits
    // return an empty mask.
    return block.get_param_size(name) == 0 ? 0 : block.get_param_value(name, 0u);
}

}  // namespace

HOST_ZERO_BITS host_zero_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot, uint64_t bits) {
    HOST_ZERO_BITS zeros;
    if (slot != ORBEX_DATA_CRAM || std::strcmp(orbex_frame_type_name(block.frame_type()), "WX_CRAM") != 0 ||
        single_value(block, "CRAM_ALGO") != CRAM_ALGO_WX)
        return zeros;
    const uint64_t frame_count = single_value(block, "CRAM_FRAME_COUNT");
    const uint64_t frame_bits = single_value(block, "CRAM_BIT_COUNT");
    const uint64_t width = block.get_arg_width("PHANTOMLESS_MAP");
    // Only a map of one row per SOF frame, each with a flag per SOF bit, is walked.
    if (frame_count == 0 || frame_count * frame_bits != bits || width != REAL_BIT_FLAGS_OFFSET + (frame_bits + 7) / 8 ||
        block.get_arg_size("PHANTOMLESS_MAP") != frame_count * width)
        return zeros;
    zeros.frame_count = static_cast<uint32_t>(frame_count);
    zeros.mask.assign((bits + 7) / 8, 0);
    for (uint32_t frame = 0; frame < frame_count; ++frame) {
        // Each pass reads one flag byte covering up to 8 SOF bits; with frame_bits 10, flags 0
        // covers bits 0 to 7 and flags 1 covers bits 8 and 9.
        for (uint64_t flags = 0; flags * 8 < frame_bits; ++flags) {
            const uint32_t real =
                block.get_arg_value("PHANTOMLESS_MAP", frame, static_cast<uint32_t>(REAL_BIT_FLAGS_OFFSET + flags));
            for (uint64_t l = flags * 8; l < frame_bits && l < flags * 8 + 8; ++l) {
                // A set flag marks a real bit, which may be 1; only phantom bits enter the mask.
                if (((real >> (l % 8)) & 1) != 0) continue;
                // Frames interleave: with frame_count 3, bit 2 of frame 1 is image bit 1 + 2 * 3 =
                // 7.
                const uint64_t image_bit = frame + l * frame_count;
                zeros.mask[image_bit / 8] = static_cast<uint8_t>(zeros.mask[image_bit / 8] | (1u << (image_bit % 8)));
            }
        }
    }
    return zeros;
}

void clear_zero_bits(const HOST_ZERO_BITS& zeros, uint8_t* image) {
    for (size_t i = 0; i < zeros.mask.size(); ++i) image[i] = static_cast<uint8_t>(image[i] & ~zeros.mask[i]);
}

std::optional<uint64_t> first_set_zero_bit(const HOST_ZERO_BITS& zeros, const uint8_t* image) {
    for (size_t i = 0; i < zeros.mask.size(); ++i) {
        // Byte 2 with set 0b00100000 gives image bit 2 * 8 + 5 = 21.
        if (const unsigned set = image[i] & zeros.mask[i]; set != 0) return uint64_t{i} * 8 + std::countr_zero(set);
    }
    return std::nullopt;
}

std::string zero_bit_place(const HOST_ZERO_BITS& zeros, uint64_t image_bit) {
    return "image bit " + std::to_string(image_bit) + ", bit " + std::to_string(image_bit / zeros.frame_count) +
           " of SOF frame " + std::to_string(image_bit % zeros.frame_count);
}
