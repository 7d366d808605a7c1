// The manager of option-bit pad blocks: one frame of 0xFF bytes whose length pads the
// bitstream, either so that the option-bit settings block and the pad fill one CRAM
// frame, or so that the CRAM and ERAM blocks and the pad reach a multiple of a size.
// It reads no user data and builds no ranges.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_DYN_OB_PAD_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_DYN_OB_PAD_FRAME_MGR() override;
    // Replaces the block's frames with one pad frame, its length computed afresh.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // There is no range of pad frames: an internal error.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return 1; }
    bool init_frame_mgr() override;
    // The pad frame has no check word and no count to cut: internal errors.
    void set_random_filler(uint16_t filler) override;
    void overwrite_frame_count(uint32_t count) override;
    void dump_expected_data(std::string& path) override;

private:
    uint32_t pad_size_of(const ORBEX_DBLOCK& block) const;

    uint32_t m_pad_size = 0;  // bytes of the pad frame
};
