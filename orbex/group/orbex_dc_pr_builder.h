// The builders of a DC thread's partial-reconfiguration maps: they read the frame
// ranges the host asked for and fill the thread's DC_PR_MAPS with what its stream and
// pre-actions send (merged ranges, frame bitmaps, ERAM row maps, requested-frame runs,
// the CRAM interleave map and the row numbers around the spare rows).
//
// A builder is a short-lived view: it borrows the maps and the thread's data blocks and
// is handed the rest of the thread it reads (generator, row geometry) when it is made.
#pragma once

#include <cstdint>
#include <vector>

#include "orbex/group/orbex_dc_pr_maps.h"

class ORBEX_BLOCK;
class ORBEX_GEN;

// The sector geometry and modes of the thread the maps are built for.
struct DC_PR_GEOMETRY {
    uint32_t num_rows = 0;
    uint32_t frames_per_row = 0;
    // Partial requests: the ranges go out as runs of consecutive IP rows.
    bool partial_request = false;
    // Each of the thread's blocks has a CNOC of its own.
    bool qb_4cnoc = false;
};

class DC_PR_BUILDER {
public:
    // `gen` may be null until a step needs the manager parameters; that step then ends
    // the run with an internal error.
    DC_PR_BUILDER(DC_PR_MAPS& maps, const std::vector<ORBEX_BLOCK*>& blocks, ORBEX_GEN* gen,
                  const DC_PR_GEOMETRY& geometry)
        : m_Maps(maps), m_Blocks(blocks), m_Gen(gen), m_Geometry(geometry) {}

    // Joins each block's ranges that follow one another without a gap.
    void merge_frame_ranges();
    // The frame bitmaps and, for ERAM, the row maps and folded ranges; in manager PR
    // mode 1 every block first gets the same whole rows, in mode 2 a CRAM thread gets
    // its requested-frame runs and interleave map.
    void create_pr_frame_maps(bool is_cram);
    // The CRAM interleave map: per block, stream slot -> frame, command or slot code.
    void fill_pr_sparse_map();
    // The requested-frame runs, and the blocks' ranges padded so every block sends the
    // same number of stream slots.
    void build_partial_request_frames();
    // `row` moved past the spare rows of block `block_index` that lie at or below it.
    void get_spare_row_range(uint32_t block_index, uint32_t& row) const;

private:
    DC_PR_MAPS& m_Maps;
    const std::vector<ORBEX_BLOCK*>& m_Blocks;
    ORBEX_GEN* m_Gen;
    DC_PR_GEOMETRY m_Geometry;
};
