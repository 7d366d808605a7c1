// The manager of external-file blocks: the file's contents are neither read nor framed
// by the library, so the manager only checks that its block is complete and leaves the
// block without frames.
#pragma once

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_TK_EXT_FILE_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_EXT_FILE_MGR() override;
    // Empties the block's frame list; builds nothing.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Builds nothing whatever the range; the block must belong to a generator.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override;  // always 0
    // Checks the block, its configuration and its generator.
    bool init_frame_mgr() override;

private:
};
