// The partial-reconfiguration maps of a DC thread, reached by data-block position.
#include "orbex/group/orbex_dc_pr_maps.h"

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

uint64_t checked(uint64_t block) {
    ORBEX_REQUIRE(block < TK_MAX_BLOCKS_PER_THREAD,
                  orbex_sprintf("data block %llu of a DC thread is past its %u positions",
                                static_cast<unsigned long long>(block), TK_MAX_BLOCKS_PER_THREAD));
    return block;
}

}  // namespace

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

const uint8_t* DC_PR_MAPS::frame_bitmap(uint64_t block) const {
    return m_FrameBitmaps[checked(block)].get();
}
void DC_PR_MAPS::set_frame_bitmap(uint64_t block, std::unique_ptr<uint8_t[]> bitmap) {
    m_FrameBitmaps[checked(block)] = std::move(bitmap);
}
