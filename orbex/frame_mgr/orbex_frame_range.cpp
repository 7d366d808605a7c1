#include "orbex/frame_mgr/orbex_frame_range.h"

std::optional<ORBEX_FRAME_RANGE> orbex_frame_range(uint32_t frame_count, uint32_t overwrite_count, int32_t first_frame,
                                                   int32_t last_frame) {
    // With no frames, "frame_count - 1" would wrap to the largest frame number.
    if (frame_count == 0) return std::nullopt;

    // -1 (no setting) becomes the largest unsigned number, so it never passes a "below" test.
    const uint32_t first_setting = static_cast<uint32_t>(first_frame);
    const uint32_t last_setting = static_cast<uint32_t>(last_frame);
    constexpr uint32_t unset = static_cast<uint32_t>(-1);

    ORBEX_FRAME_RANGE range;
    range.last = (overwrite_count != 0 && overwrite_count < frame_count) ? overwrite_count - 1 : frame_count - 1;
    range.first = (first_setting != unset && first_setting < range.last) ? first_setting : 0;
    if (last_setting != unset && last_setting < range.last && last_setting >= range.first) range.last = last_setting;
    return range;
}
