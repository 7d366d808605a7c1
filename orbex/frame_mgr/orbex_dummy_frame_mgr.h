// The manager of frame types whose frames this library does not build (the QB and JB
// ESRAM block-bus types): every operation succeeds and does nothing; it does not even
// remember its block.
#pragma once

#include "orbex/core/orbex_frame_mgr.h"

class ORBEX_DUMMY_FRAME_MGR : public ORBEX_FRAME_MGR {
public:
    ~ORBEX_DUMMY_FRAME_MGR() override;
    // Leaves the block's frames as they are.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    void set_parent(ORBEX_DBLOCK* block) override;
    ORBEX_DBLOCK* get_parent() override;  // always null
    uint32_t get_number_of_potential_frames() override;
    bool init_frame_mgr() override;
    void set_random_filler(uint16_t filler) override;
    void overwrite_frame_count(uint32_t count) override;
    void dump_expected_data(std::string& path) override;
};
