// The EDCRC word of a legacy-flow CRAM frame: an MSB-first CRC-32 (polynomial
// 0xF4ACFB13, from 1) over the frame's SOF bits, fed DRA by DRA from the last, each DRA
// preceded by its dummy bits as zeros. LUTRAM frames first have the bits of their LUTRAM
// blocks cleared, since user logic changes them while the device runs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct ORBEX_CRAM_MEMBER;
struct ORBEX_CRAM_IMAGE_VIEW;

// The device's simplified LUTRAM description: per LUTRAM column its base SOF frame, per
// LUTRAM row its first SOF bit.
struct ORBEX_SIMPLIFIED_LUTRAM {
    std::span<const uint32_t> columns;
    std::span<const uint32_t> rows;
};

// The EDCRC of SOF frame `sof_frame` of `sof_rows` (the user data in SOF order).
// `scratch` holds the masked copy of a LUTRAM frame; passing the same vector for every
// frame saves an allocation per frame.
uint32_t compute_frame_edcrc(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t sof_frame,
                             const ORBEX_SIMPLIFIED_LUTRAM& lutram, std::vector<uint8_t>& scratch);
