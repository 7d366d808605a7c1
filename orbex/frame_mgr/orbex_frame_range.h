// The range of bitstream frames that the CRAM and ERAM managers build when a block is
// processed whole: the manager's own frame count, cut by the block's overwrite count and
// by the generator's first/last frame settings for the block type. The description check
// judges the same frames, so the rule lives in the CRAM facts (devdb_frame_range).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/devdb/devdb_cram_facts.h"

using ORBEX_FRAME_RANGE = DEVDB_FRAME_RANGE;

// frame_count: the frames the manager can build; overwrite_count: the count stored by
// overwrite_frame_count (0: none); first_frame, last_frame: the generator's settings
// for the block type (-1: none). A manager without frames has no range: nullopt.
std::optional<ORBEX_FRAME_RANGE> orbex_frame_range(uint32_t frame_count, uint32_t overwrite_count, int32_t first_frame,
                                                   int32_t last_frame);
