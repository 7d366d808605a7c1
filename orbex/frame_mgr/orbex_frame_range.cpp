/*
 * Forwards the range rule unchanged to devdb_frame_range in the CRAM facts, adding nothing here.
 */
#include "orbex/frame_mgr/orbex_frame_range.h"

std::optional<ORBEX_FRAME_RANGE> orbex_frame_range(uint32_t frame_count, uint32_t overwrite_count, int32_t first_frame,
                                                   int32_t last_frame) {
    return devdb_frame_range(frame_count, overwrite_count, first_frame, last_frame);
}
