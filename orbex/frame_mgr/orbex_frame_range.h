// The range of bitstream frames that the CRAM and ERAM managers build when a block is
// processed whole: the manager's own frame count, cut by the block's overwrite count and
// by the generator's first/last frame settings for the block type.
#pragma once

#include <cstdint>
#include <optional>

struct ORBEX_FRAME_RANGE {
    uint32_t first = 0;  // first bitstream frame to build
    uint32_t last = 0;   // last bitstream frame to build (included)
};

// frame_count: the frames the manager can build; overwrite_count: the count stored by
// overwrite_frame_count (0: none); first_frame, last_frame: the generator's settings
// for the block type (-1: none), compared as unsigned numbers.
//   last  = overwrite_count - 1 when 0 < overwrite_count < frame_count, else frame_count - 1;
//   first = first_frame when it is set and below last, else 0;
//   last  = last_frame when it is set, below last and not below first.
// The result always satisfies first <= last < frame_count. A manager without frames has
// no range: nullopt.
std::optional<ORBEX_FRAME_RANGE> orbex_frame_range(uint32_t frame_count, uint32_t overwrite_count, int32_t first_frame,
                                                   int32_t last_frame);
