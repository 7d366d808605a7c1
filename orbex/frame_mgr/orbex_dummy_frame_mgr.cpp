/*
 * Bodies of the manager that builds nothing. The processing calls report success without touching
 * the block, the parent is thrown away, and no frames are counted as potential, so a block handled
 * by it contributes no frames.
 */
#include "orbex/frame_mgr/orbex_dummy_frame_mgr.h"

ORBEX_DUMMY_FRAME_MGR::~ORBEX_DUMMY_FRAME_MGR() = default;

bool ORBEX_DUMMY_FRAME_MGR::process(ORBEX_DBLOCK*, ORBEX_BLOCK_CONFIG*) {
    return true;
}

bool ORBEX_DUMMY_FRAME_MGR::partial_process(ORBEX_DBLOCK*, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    return true;
}

void ORBEX_DUMMY_FRAME_MGR::set_parent(ORBEX_DBLOCK*) {}

ORBEX_DBLOCK* ORBEX_DUMMY_FRAME_MGR::get_parent() {
    return nullptr;
}

uint32_t ORBEX_DUMMY_FRAME_MGR::get_number_of_potential_frames() {
    return 0;
}

bool ORBEX_DUMMY_FRAME_MGR::init_frame_mgr() {
    return true;
}

void ORBEX_DUMMY_FRAME_MGR::set_random_filler(uint16_t) {}

void ORBEX_DUMMY_FRAME_MGR::overwrite_frame_count(uint32_t) {}

void ORBEX_DUMMY_FRAME_MGR::dump_expected_data(std::string&) {}
