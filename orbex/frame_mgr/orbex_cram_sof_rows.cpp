#include "orbex/frame_mgr/orbex_cram_sof_rows.h"

#include "orbex/core/orbex_util_bits.h"

std::vector<uint8_t> image_in_sof_order(const ORBEX_CRAM_MEMBER& m) {
    const uint64_t total = m.image_bits;
    std::vector<uint8_t> rows((total + 7) / 8, 0);
    if (m.sof_in_frame_seq) {
        // A transpose: only the set bits move.
        for_each_set_image_bit(m, [&](uint32_t frame, uint32_t bit) {
            const uint64_t k = uint64_t{frame} * m.image_frame_bits + bit;
            rows[k / 8] = static_cast<uint8_t>(rows[k / 8] | (1u << (k % 8)));
        });
        return rows;
    }
    if (m.sof_filled_with_lowest_frame && m.sof_filled_with_lowest_bit) {
        copy_bits(m.image_data, 0, rows.data(), 0, total, true);
        return rows;
    }
    // Frame after frame: each frame is a run, placed at its SOF frame and reversed when
    // bits fill from the high end.
    const uint64_t bits = m.image_frame_bits;
    for (uint32_t frame = 0; frame < m.image_frame_count; ++frame) {
        const uint32_t sof_frame = m.sof_filled_with_lowest_frame ? frame : m.image_frame_count - 1 - frame;
        if (m.sof_filled_with_lowest_bit) {
            copy_bits(m.image_data, frame * bits, rows.data(), sof_frame * bits, bits, true);
        } else {
            copy_bits_reversed(m.image_data, frame * bits, rows.data(), sof_frame * bits, bits, true);
        }
    }
    return rows;
}
