// The frame manager of TK IO AHB blocks (frame type TK_IO_AHB). The block's register
// image (slot ORBEX_DATA_IO_AHB, size in bits) is the IO block's AHB space from bus
// address 0x47B000 on; it is cut into whole frames of frame-size bytes, each behind a
// 4-byte header segment with its bus address, without packet headers. A last piece
// shorter than a frame is not written.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_TK_IOAHB_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // Counts the whole frames of the image and rebuilds the block's frames; true when the
    // block has no image. An image whose bit count is not a whole number of 32-bit words
    // is refused.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the frames that process counted, whatever the range; always true. The
    // image must still hold them.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // The whole frames of the image at the last process.
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Finds the CNOC and CNT header blocks in the generator of the sector's element block
    // (required, though these frames carry no headers) and reads the frame size.
    bool init_frame_mgr() override;
    void set_random_filler(uint16_t) override {}
    void overwrite_frame_count(uint32_t) override {}
    void dump_expected_data(std::string&) override {}

    // Bytes per frame: the frame description's core words × 4.
    uint32_t frame_size() const { return m_frame_size; }
    // CNOC header bytes plus CNT header bytes.
    uint32_t header_total() const { return m_headers.total(); }

private:
    ORBEX_TK_HEADERS m_headers;
    uint32_t m_frame_size = 0;
    uint32_t m_frame_count = 0;
};
