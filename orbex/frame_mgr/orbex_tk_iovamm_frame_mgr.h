// The frame manager of TK IO VAMM blocks (frame type TK_IO_VAMM). The block's register
// image (slot ORBEX_DATA_IO_VAMM, size in bits) covers three address windows of the IO
// block; each frame holds one piece of a window behind a 4-byte header segment with the
// piece's bus address, without packet headers. The window is chosen by the first frame
// number of a partial build:
// - 0: 1 KiB pieces from image offset 0, at bus address 0 on;
// - 1: frame-size pieces from image offset 0x400, at bus address 0x400000 on;
// - 255: frame-size pieces from image offset 0x80400, at bus address 0x47F000 on.
// A whole build writes frame 0, frames 1 to 246 and frames 255 and 256.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_TK_IOVAMM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // Rebuilds the block's frames, the three windows in turn; true when the block has no
    // image. An image whose bit count is not a whole number of 32-bit words is refused.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends frames first to last (both included) of the window that starts at frame
    // first (0, 1 or 255); always true. The image must reach past the last frame.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // The frames built since the last process.
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Finds the CNOC and CNT header blocks in the generator of the sector's element block
    // (required, though these frames carry no headers) and reads the frame size.
    bool init_frame_mgr() override;
    void set_random_filler(uint16_t) override {}
    void overwrite_frame_count(uint32_t) override {}
    void dump_expected_data(std::string&) override {}

    // Bytes per frame of the windows that start at frames 1 and 255: the frame
    // description's core words × 4.
    uint32_t frame_size() const { return m_frame_size; }
    // CNOC header bytes plus CNT header bytes.
    uint32_t header_total() const { return m_headers.total(); }

private:
    ORBEX_TK_HEADERS m_headers;
    uint32_t m_frame_size = 0;
    uint32_t m_frame_count = 0;
};
