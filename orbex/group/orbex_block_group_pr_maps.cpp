// The partial-reconfiguration maps of a DC thread, reached by data-block position.
#include "orbex/group/orbex_dc_pr_maps.h"

#include <algorithm>
#include <iterator>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// Rejects a block position past TK_MAX_BLOCKS_PER_THREAD and returns it unchanged, so every
// accessor below indexes its array only through this check.
uint64_t checked(uint64_t block) {
    ORBEX_REQUIRE(block < TK_MAX_BLOCKS_PER_THREAD,
                  orbex_sprintf("data block %llu of a DC thread is past its %u positions",
                                static_cast<unsigned long long>(block), TK_MAX_BLOCKS_PER_THREAD));
    return block;
}

}  // namespace

// A block's frame ranges are keyed by start frame; each value keeps the end frame in the
// PR_RANGE_END_MASK bits and the opcode above them, and the mutable reference lets callers insert
// and erase in place.
std::map<uint32_t, uint32_t>& DC_PR_MAPS::frame_ranges(uint64_t block) {
    return m_PrFrameRanges[checked(block)];
}
const std::map<uint32_t, uint32_t>& DC_PR_MAPS::frame_ranges(uint64_t block) const {
    return m_PrFrameRanges[checked(block)];
}
std::map<uint32_t, uint32_t>& DC_PR_MAPS::sparse_map(uint64_t block) {
    return m_PrSparseMap[checked(block)];
}
const std::map<uint32_t, uint32_t>& DC_PR_MAPS::sparse_map(uint64_t block) const {
    return m_PrSparseMap[checked(block)];
}
std::map<uint32_t, uint32_t>& DC_PR_MAPS::interleave_map(uint64_t block) {
    return m_InterleaveMap[checked(block)];
}
const std::map<uint32_t, uint32_t>& DC_PR_MAPS::interleave_map(uint64_t block) const {
    return m_InterleaveMap[checked(block)];
}
std::vector<ORBEX_PR_FRAME_INFO>& DC_PR_MAPS::partial_request_frame_info(uint64_t block) {
    return m_partial_request_frame_info[checked(block)];
}
const std::vector<ORBEX_PR_FRAME_INFO>& DC_PR_MAPS::partial_request_frame_info(uint64_t block) const {
    return m_partial_request_frame_info[checked(block)];
}

uint32_t DC_PR_MAPS::block_frames_per_row(uint64_t block) const {
    return m_BlockFramesPerRow[checked(block)];
}
void DC_PR_MAPS::set_block_frames_per_row(uint64_t block, uint32_t column_blocks) {
    m_BlockFramesPerRow[checked(block)] = column_blocks;
}
uint32_t DC_PR_MAPS::row_range(uint64_t block) const {
    return m_PrRowRange[checked(block)];
}
void DC_PR_MAPS::set_row_range(uint64_t block, uint32_t rows) {
    m_PrRowRange[checked(block)] = rows;
}
uint32_t DC_PR_MAPS::spare_row_range(uint64_t block) const {
    return m_PrSpareRowRange[checked(block)];
}
void DC_PR_MAPS::set_spare_row_range(uint64_t block, uint32_t rows) {
    m_PrSpareRowRange[checked(block)] = rows;
}

// The bitmap stays owned here; the pointer dangles once set_frame_bitmap replaces that block's
// bitmap.
const uint8_t* DC_PR_MAPS::frame_bitmap(uint64_t block) const {
    return m_FrameBitmaps[checked(block)].get();
}
void DC_PR_MAPS::set_frame_bitmap(uint64_t block, std::unique_ptr<uint8_t[]> bitmap) {
    m_FrameBitmaps[checked(block)] = std::move(bitmap);
}

// Keeps every bit outside PR_RANGE_END_MASK, opcode included, and puts end in the masked bits.
uint32_t DC_PR_MAPS::with_end(uint32_t value, uint64_t end) {
    ORBEX_CHECK(end <= PR_RANGE_END_MASK);
    return (value & ~PR_RANGE_END_MASK) | static_cast<uint32_t>(end);
}

// Joins a range into its predecessor when it starts one frame past the predecessor's end; previous
// stays put after an erase, so [0,3], [4,7], [8,9] collapse to [0,9], keeping the first range's
// opcode bits and dropping the others'.
void DC_PR_MAPS::merge_adjacent_ranges(uint64_t blocks) {
    for (uint64_t b = 0; b < blocks; ++b) {
        std::map<uint32_t, uint32_t>& ranges = frame_ranges(b);
        if (ranges.size() < 2) continue;
        auto previous = ranges.begin();
        for (auto it = std::next(previous); it != ranges.end();) {
            // Widening to 64 bits keeps end + 1 from wrapping.
            if (static_cast<uint64_t>(previous->second & PR_RANGE_END_MASK) + 1 == it->first) {
                previous->second = (previous->second & ~PR_RANGE_END_MASK) | (it->second & PR_RANGE_END_MASK);
                it = ranges.erase(it);
            } else {
                previous = it++;
            }
        }
    }
}

// Replaces each non-empty block's ranges with one range of whole rows, from the row of the lowest
// start to the row of the highest end over all blocks; with 10 frames per row, ranges [13,15] and
// [27,31] become [10,39].
void DC_PR_MAPS::widen_to_whole_rows(uint64_t blocks, uint64_t frames_per_row, uint64_t rows) {
    ORBEX_CHECK(frames_per_row > 0);
    // lo starts at the sector's frame count so any start lowers it; blocks with no range are
    // skipped below, so a group with no ranges writes nothing.
    uint64_t lo = rows * frames_per_row;
    uint64_t hi = 0;
    for (uint64_t b = 0; b < blocks; ++b) {
        for (const auto& [start, value] : frame_ranges(b)) {
            lo = std::min<uint64_t>(lo, start);
            hi = std::max<uint64_t>(hi, range_end(value));
        }
    }
    const uint64_t row_start = lo / frames_per_row * frames_per_row;
    const uint64_t row_end = (hi / frames_per_row + 1) * frames_per_row - 1;
    for (uint64_t b = 0; b < blocks; ++b) {
        std::map<uint32_t, uint32_t>& ranges = frame_ranges(b);
        if (ranges.empty()) continue;
        // Only the first range's opcode bits survive the widening.
        const uint32_t opcode_bits = ranges.begin()->second & PR_OPCODE_MASK;
        ranges.clear();
        ranges[static_cast<uint32_t>(row_start)] = with_end(opcode_bits, row_end);
    }
}
