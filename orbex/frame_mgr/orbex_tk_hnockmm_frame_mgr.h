// The frame manager of TK hard-NoC blocks written over the KMM bus or AXI4-Lite (frame
// types TK_HNOC_KMM and TK_HNOC_AXI4LITE, one behaviour). The block's register image
// (slot ORBEX_DATA_HNOC, size in bits) holds both sides of the hard NoC; the sector's
// row picks the side (row 1: side 0, every other row: side 1), and the stretch of
// SOF_OFFSETS rows that starts at the side's first row (column 5) and is as long as the
// side's rows from there gives its byte ranges and bus addresses. The ranges are packed
// into KMM frames of (bus address, byte count, bytes) records, without packet headers,
// trailer or wait frames.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"
#include "orbex/frame_mgr/orbex_tk_kmm_common.h"

class ORBEX_TK_HNOCKMM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // Rebuilds the block's frames; true when the block has no image. An image whose bit
    // count is not a whole number of 32-bit words is refused.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends every frame of the block, whatever the range; always true.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return 0; }
    // Finds the CNOC and CNT header blocks in the generator of the sector's element block
    // (required, though these frames carry no headers) and reads the frame size.
    bool init_frame_mgr() override;

    // Bytes per frame: the frame description's core words × 4.
    uint32_t frame_size() const { return m_frame_size; }
    // CNOC header bytes plus CNT header bytes.
    uint32_t header_total() const { return m_headers.total(); }

    // The side of the hard NoC that a sector in CNOC row `y` writes.
    static uint32_t side_of_row(uint32_t y) { return y == 1 ? 0 : 1; }

private:
    // The ranges of the SOF_OFFSETS stretch of `side`, in row order: from the side's
    // first row, as many rows as the side has from there, whatever their side.
    static ORBEX_KMM_RANGES collect_hnoc_ranges(ORBEX_DBLOCK& block, uint32_t side, uint64_t image_bytes);

    ORBEX_TK_HEADERS m_headers;
    uint32_t m_frame_size = 0;
};
