/*
 * Implements the external-file manager as checks only. process empties the block's frame list and
 * runs partial_process over tiles 0..0, which verifies the block and its generator and adds
 * nothing, so the block ends with no frames.
 */
#include "orbex/frame_mgr/orbex_tk_ext_file_mgr.h"

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"

ORBEX_TK_EXT_FILE_MGR::~ORBEX_TK_EXT_FILE_MGR() = default;

bool ORBEX_TK_EXT_FILE_MGR::init_frame_mgr() {
    ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULL);
    return true;
}

bool ORBEX_TK_EXT_FILE_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    block->clear_frames();
    return partial_process(block, config, 0, 0);
}

// The configuration and range go unnamed because nothing is built; the two requirements are the
// whole result.
bool ORBEX_TK_EXT_FILE_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_REQUIRE(block->get_parent() != nullptr, "gen != NULL");
    return true;
}

uint32_t ORBEX_TK_EXT_FILE_MGR::get_number_of_potential_frames() {
    return 0;
}

