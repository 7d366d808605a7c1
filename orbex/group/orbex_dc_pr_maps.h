// The partial-reconfiguration maps of one DC thread, one entry per data-block position:
// the requested frame ranges, the ERAM row maps, the CRAM interleave maps, the frame
// bitmaps, the requested-frame runs and the row ranges the pre-actions send.
//
// Every per-block accessor takes a data-block position and ends the run with an
// internal error past the thread's positions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "orbex/group/orbex_dc_membership.h"

// One run of requested frames: the start frame, frames in the run and the number of
// consecutive IP rows that carry it.
struct ORBEX_PR_FRAME_INFO {
    uint32_t start_frame = 0;
    uint32_t frame_count = 0;
    uint32_t row_count = 0;
};

// A frame-range value: the end frame in the low bits, the opcode from bit 16.
constexpr uint32_t PR_RANGE_END_MASK = 0xFFFF;
constexpr uint32_t PR_OPCODE_SHIFT = 16;
constexpr uint32_t PR_OPCODE_MASK = 0xFFFF0000u;

class DC_PR_MAPS {
public:
    // The end frame of a range value, and the value with another end (internal error
    // when the end would reach the opcode bits).
    static uint32_t range_end(uint32_t value) { return value & PR_RANGE_END_MASK; }
    static uint32_t with_end(uint32_t value, uint64_t end);

    // Start frame -> end frame | merged flag 0x8000 | opcode << 16.
    std::map<uint32_t, uint32_t>& frame_ranges(uint64_t block);
    const std::map<uint32_t, uint32_t>& frame_ranges(uint64_t block) const;
    // ERAM: IP row -> column block of the last frame the ranges cover in that row.
    std::map<uint32_t, uint32_t>& sparse_map(uint64_t block);
    const std::map<uint32_t, uint32_t>& sparse_map(uint64_t block) const;
    // CRAM with partial requests: stream slot -> frame number or slot code.
    std::map<uint32_t, uint32_t>& interleave_map(uint64_t block);
    const std::map<uint32_t, uint32_t>& interleave_map(uint64_t block) const;
    // Runs of requested frames.
    std::vector<ORBEX_PR_FRAME_INFO>& partial_request_frame_info(uint64_t block);
    const std::vector<ORBEX_PR_FRAME_INFO>& partial_request_frame_info(uint64_t block) const;

    // ERAM: column blocks per IP row.
    uint32_t block_frames_per_row(uint64_t block) const;
    void set_block_frames_per_row(uint64_t block, uint32_t column_blocks);
    // Start row | end row << 16, before and after the spare rows are skipped.
    uint32_t row_range(uint64_t block) const;
    void set_row_range(uint64_t block, uint32_t rows);
    uint32_t spare_row_range(uint64_t block) const;
    void set_spare_row_range(uint64_t block, uint32_t rows);

    // One bit per frame of the block, set for the frames its ranges select; null while
    // the block has none.
    const uint8_t* frame_bitmap(uint64_t block) const;
    void set_frame_bitmap(uint64_t block, std::unique_ptr<uint8_t[]> bitmap);

    // Joins the adjacent ranges of the first `blocks` blocks: a chain of ranges that
    // each start right after the one before collapses into its first range, which keeps
    // its opcode.
    void merge_adjacent_ranges(uint64_t blocks);
    // Gives every one of the first `blocks` blocks that has ranges the same whole IP
    // rows: those from the lowest start to the highest end of all of them, in a sector
    // of `rows` rows of `frames_per_row` frames.
    void widen_to_whole_rows(uint64_t blocks, uint64_t frames_per_row, uint64_t rows);

    // The largest partial-request frame count of the thread's blocks.
    uint32_t frame_count() const { return m_PrFrameCount; }
    void set_frame_count(uint32_t frames) { m_PrFrameCount = frames; }

private:
    std::map<uint32_t, uint32_t> m_PrFrameRanges[TK_MAX_BLOCKS_PER_THREAD];
    std::map<uint32_t, uint32_t> m_PrSparseMap[TK_MAX_BLOCKS_PER_THREAD];
    std::map<uint32_t, uint32_t> m_InterleaveMap[TK_MAX_BLOCKS_PER_THREAD];
    uint32_t m_BlockFramesPerRow[TK_MAX_BLOCKS_PER_THREAD] = {};
    uint32_t m_PrRowRange[TK_MAX_BLOCKS_PER_THREAD] = {};
    uint32_t m_PrSpareRowRange[TK_MAX_BLOCKS_PER_THREAD] = {1, 1, 1, 1};
    std::unique_ptr<uint8_t[]> m_FrameBitmaps[TK_MAX_BLOCKS_PER_THREAD];
    std::vector<ORBEX_PR_FRAME_INFO> m_partial_request_frame_info[TK_MAX_BLOCKS_PER_THREAD];
    uint32_t m_PrFrameCount = 0;
};
