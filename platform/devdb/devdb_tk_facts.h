// Facts of TALVIK descriptions that the frame managers and the description check both
// rely on, kept once so the check can never judge a description by other rules.
#pragma once

#include <cstdint>
#include <optional>

#include "orbex/vocabulary/orbex_vocabulary.h"

// The three small TALVIK devices: their sectors default to the two-bit (S2) codes and
// their sector-parameter firmware takes the short LSM record.
inline bool devdb_small_tk_device(uint32_t top_device_type) {
    return top_device_type == DEVDB_DEVICE_TK_MINICHIP || top_device_type == DEVDB_DEVICE_TK_MINIMINICHIP ||
           top_device_type == DEVDB_DEVICE_TK5;
}

// The highest row bit a CRAM bit swap of `kind` at bit `a` touches; nothing for the
// kinds that change nothing.
inline std::optional<uint64_t> devdb_bit_swap_reach(uint32_t kind, uint64_t a) {
    switch (kind) {
    case 0:
        return a + 6;
    case 1:
        return a + 33;
    case 2:
        return a + 61;
    case 4:
        return a + 57;
    case 5:
        return a + 7;
    default:
        return std::nullopt;
    }
}
