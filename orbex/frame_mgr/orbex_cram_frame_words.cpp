/*
 * Works out how many configuration words one CRAM frame spans. It reads the parallel frame size
 * and RBF padding parameters from the block config and checks both against the description limit.
 * It then hands them, with the frame record's header, check and padding word counts, to
 * devdb_cram_frame_length.
 */
#include "orbex/frame_mgr/orbex_cram_frame_words.h"

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_limits.h"

uint64_t cram_frame_words(const ORBEX_BLOCK_CONFIG& cram_config, const FRAME_INFO& cram_info) {
    const uint32_t parallel_words = cram_config.get_param_value(DEVDB_PARAMETER_CRAM_PARALLEL_FRAME_SIZE, 0);
    const uint32_t padding_words = cram_config.get_param_value(DEVDB_PARAMETER_CRAM_RBF_PADDING, 0);
    ORBEX_CHECK_LIMIT("CRAM_PARALLEL_FRAME_SIZE", parallel_words, DEVDB_MAX_COUNT);
    ORBEX_CHECK_LIMIT("CRAM_RBF_PADDING", padding_words, DEVDB_MAX_COUNT);
    // The length comes back in 64 bits, so a sum of five bounded counts cannot wrap before the
    // caller sizes a frame from it.
    return devdb_cram_frame_length(parallel_words, padding_words, cram_info.header_size, cram_info.check_size,
                                   cram_info.padding_size);
}
