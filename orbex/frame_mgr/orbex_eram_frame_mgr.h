// The manager of ERAM blocks of the configuration-RAM families: the user's embedded
// memory image is a matrix of rows by columns, and each bitstream frame carries one
// row behind a two-word header that marks the first, the last or a middle frame. After
// the last frame of a range it can add a closing frame and the CONFIG_DONE instruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_FRAME;

class ORBEX_ERAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_ERAM_FRAME_MGR() override;
    // Rebuilds the frame range the generator's options select; false, with the frames
    // left as they were, when the image is not rows x columns bits.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends bitstream frames first to last; false when last is not a frame of the
    // block or the image is not rows x columns bits. No image: no frames, true.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return m_total_frames; }
    // Reads the image geometry and the frame maps of the block.
    bool init_frame_mgr() override;

private:
    struct FRAME_LAYOUT;

    void init_eram(const ORBEX_BLOCK_CONFIG& config);
    // The header code of bitstream frame `frame`.
    uint32_t frame_code(uint32_t frame) const;
    std::unique_ptr<ORBEX_FRAME> build_frame(const FRAME_LAYOUT& layout, uint32_t frame, uint32_t row) const;
    void attach_closing_frames(ORBEX_FRAME& frame, const ORBEX_DBLOCK& block, uint32_t word_bytes) const;

    uint32_t m_rows = 0;
    uint32_t m_cols = 0;           // a multiple of the 40-bit ERAM block
    uint32_t m_core_size = 0;      // core bytes of a frame
    uint32_t m_total_frames = 0;   // rows minus the spare rows
    const uint32_t* m_bs_frame_to_sof_frame_map = nullptr;  // m_total_frames entries, borrowed
    const uint32_t* m_sof_frame_to_bs_frame_map = nullptr;  // m_rows entries, borrowed
};
