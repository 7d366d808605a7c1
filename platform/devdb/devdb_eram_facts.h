// Facts of ERAM descriptions that the ERAM frame manager and the description check both
// rely on, kept once so the check can never judge a description by other rules.
#pragma once

#include <cstdint>

// An ERAM row is cut into blocks of this many bits, back to back in the image and the
// core: ERAM_COL_COUNT is a whole number of them.
inline constexpr uint32_t DEVDB_ERAM_BLOCK_BITS = 40;
