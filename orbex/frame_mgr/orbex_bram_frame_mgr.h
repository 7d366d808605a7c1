// The frame manager of BRAM and transceiver (XCVR) memory blocks: the block's memory
// data cut into the chunks whose sizes the host gives as the block's custom frame sizes
// (in 32-bit words). Each chunk fills at most one network buffer and becomes raw frames
// of at most 2048 bytes, without packet headers; the block records each chunk's run of
// frames so that the chunks can be sent one by one.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_BRAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // Bytes of the device's network buffer that one chunk fills at most.
    static constexpr uint32_t NW_BUFFER_SIZE = 0x3800;
    // Bytes of one frame of a chunk.
    static constexpr uint32_t CHUNK_FRAME_SIZE = 2048;

    // Checks that the data is whole 32-bit words, then rebuilds every frame.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the frames of every chunk and the chunks' frame runs; the range is not used.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return 0; }
    // Finds the header blocks in the generator of the sector's element block.
    bool init_frame_mgr() override;

    // The header blocks found at init (their sizes are known, no frame carries them).
    const ORBEX_TK_HEADERS& headers() const { return m_headers; }

private:
    ORBEX_TK_HEADERS m_headers;
};
