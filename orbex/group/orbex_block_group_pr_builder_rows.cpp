// Partial reconfiguration: the joining of adjacent frame ranges, and the row numbers
// shifted around the device's spare rows.
#include <cstdint>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/group/orbex_dc_pr_builder.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_manager.h"

// The bound is checked before merging because merge_adjacent_ranges reaches frame_ranges(b) for
// each b below blk_count, and that accessor fails past TK_MAX_BLOCKS_PER_THREAD.
void DC_PR_BUILDER::merge_frame_ranges() {
    const size_t blk_count = m_Blocks.size();
    ORBEX_REQUIRE(blk_count <= TK_MAX_BLOCKS_PER_THREAD, "blk_count can't be greater than array boundary");
    m_Maps.merge_adjacent_ranges(blk_count);
}

// Turns a row counted without spare rows into the device row by stepping over each spare row at or
// below it; the 64-bit copy keeps the increments from wrapping, and the final check rejects a
// result past 32 bits.
void DC_PR_BUILDER::get_spare_row_range(uint32_t block_index, uint32_t& row) const {
    uint64_t spare_row0 = 0;
    uint64_t spare_row1 = UINT32_MAX;
    // Outside 4-CNOC, spare_row0 stays 0, so every row moves up by one.
    if (m_Geometry.qb_4cnoc) {
        ORBEX_DBLOCK* blk =
            block_index < m_Blocks.size() ? dynamic_cast<ORBEX_DBLOCK*>(m_Blocks[block_index]) : nullptr;
        ORBEX_CHECK(blk != nullptr);
        ORBEX_CHECK(blk->get_param_size("CRAM_ALGO") > 0);
        const ORBEX_BLOCK_CONFIG* config = blk->block_config();
        ORBEX_CHECK(config != nullptr);
        const DEVDB_ARG* spare_rows = config->get_arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS);
        ORBEX_CHECK(spare_rows != nullptr);
        spare_row0 = DEVDB_MANAGER::get_spare_row_location(spare_rows, 0);
        if (blk->get_param_value("CRAM_ALGO", 0u) == DEVDB_CRAM_ALGO_TWO_SPARE_ROWS) {
            spare_row1 = DEVDB_MANAGER::get_spare_row_location(spare_rows, 1);
        }
    }
    // Each spare row at or below the row pushes it one row further up.
    uint64_t shifted = row;
    // The second test sees the already shifted row: with spare rows 10 and 20, row 9 stays 9, row
    // 10 becomes 11 and row 19 becomes 21.
    if (shifted >= spare_row0) ++shifted;
    if (shifted >= spare_row1) ++shifted;
    ORBEX_CHECK(shifted <= UINT32_MAX);
    row = static_cast<uint32_t>(shifted);
}
