// Partial reconfiguration: the per-block maps that select the frames a DC thread sends
// (frame bitmaps, the ERAM row map, whole-row ranges) and, for CRAM, the interleave map
// of frames and sparse commands.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_dc_pr_builder.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

constexpr uint32_t PR_ROWS_SHIFT = 16;
constexpr uint32_t PR_MAX_ROWS = 0xFF;

const ORBEX_MGR_PARAM& mgr_param(ORBEX_GEN* gen) {
    ORBEX_REQUIRE(gen != nullptr, "m_Gen != nullptr");
    return *gen->get_mgr_param();
}

void check_block_count(const std::vector<ORBEX_BLOCK*>& blocks) {
    ORBEX_REQUIRE(blocks.size() <= TK_MAX_BLOCKS_PER_THREAD, "blk_count can't be greater than array boundary");
}

// Marks frames k..e of a bitmap of `frames` frames; frames past the block's last have
// no bit and nothing to send.
void mark_frames(uint8_t* bitmap, uint64_t frames, uint64_t first, uint64_t last) {
    const uint64_t end = std::min(last + 1, frames);
    for (uint64_t f = first; f < end; ++f) bitmap[f / 8] |= static_cast<uint8_t>(1u << (f % 8));
}

}  // namespace

void DC_PR_BUILDER::create_pr_frame_maps(bool is_cram) {
    check_block_count(m_Blocks);
    const int32_t pr_mode = mgr_param(m_Gen).pr_mode;
    // pr_mode 1: every block with ranges sends the same whole IP rows.
    if (pr_mode == 1) m_Maps.widen_to_whole_rows(m_Blocks.size(), m_Geometry.frames_per_row, m_Geometry.num_rows);
    const bool sparse_cram = pr_mode == 2 && is_cram;
    if (sparse_cram) {
        build_partial_request_frames();
        fill_pr_sparse_map();
    }

    const size_t blk_count = m_Blocks.size();
    for (size_t b = 0; b < blk_count; ++b) {
        ORBEX_BLOCK* bl = m_Blocks[b];
        ORBEX_CHECK(bl != nullptr);
        const uint32_t block_type = bl->block_type();
        ORBEX_REQUIRE(block_type == DEVDB_BLOCK_CRAM || block_type == DEVDB_BLOCK_ERAM,
                      "DEVDB_BLOCK_CRAM == (DEVDB_BLOCK_TYPE)bl->block_type() || DEVDB_BLOCK_ERAM == "
                      "(DEVDB_BLOCK_TYPE)bl->block_type()");
        uint64_t row_frames = 0;
        if (!is_cram) {
            const uint32_t cols_per_block = bl->get_param_value("ERAM_COLS_PER_BLOCK", 0u);
            ORBEX_CHECK(cols_per_block > 0);
            const uint32_t eram_cols = bl->get_param_value("ERAM_COL_COUNT", 0u) / cols_per_block;
            m_Maps.set_block_frames_per_row(b, eram_cols);
            ORBEX_CHECK(eram_cols > 0);
            row_frames = eram_cols;
            m_Maps.sparse_map(b).clear();
        }

        m_Maps.set_frame_bitmap(b, nullptr);
        const uint64_t frames = bl->get_number_of_frames();
        if (frames == 0) continue;
        auto bitmap = std::make_unique<uint8_t[]>((frames + 7) / 8);  // zeroed

        std::map<uint32_t, uint32_t>& ranges = m_Maps.frame_ranges(b);
        std::map<uint32_t, uint32_t>& rows = m_Maps.sparse_map(b);
        for (const auto& [start, value] : ranges) {
            if (sparse_cram && start == PR_PADDING_RANGE_START) continue;
            const uint64_t end = DC_PR_MAPS::range_end(value);
            mark_frames(bitmap.get(), frames, start, end);
            if (is_cram) continue;
            // Each IP row the range touches ends, so far, at the range's last frame in it.
            for (uint64_t row = start / row_frames; row <= end / row_frames && start <= end; ++row) {
                const uint64_t last_in_row = std::min(end, row * row_frames + row_frames - 1);
                rows[static_cast<uint32_t>(row)] = static_cast<uint32_t>(last_in_row % row_frames);
            }
        }

        if (!is_cram && !ranges.empty()) {
            // ERAM ranges in the same or the next IP row as the one before join one range
            // command: the chain's first range reaches to the last one's end, the others
            // are marked as folded into it.
            auto chain = ranges.begin();
            uint64_t previous_end = DC_PR_MAPS::range_end(chain->second);
            for (auto it = std::next(chain); it != ranges.end(); ++it) {
                const uint64_t end = DC_PR_MAPS::range_end(it->second);
                const uint64_t row = it->first / row_frames;
                const uint64_t previous_row = previous_end / row_frames;
                if (row >= previous_row && row - previous_row <= 1) {
                    // Overlapping ranges never shorten the chain.
                    chain->second = DC_PR_MAPS::with_end(chain->second,
                                                         std::max<uint64_t>(DC_PR_MAPS::range_end(chain->second), end));
                    it->second |= PR_RANGE_MERGED_FLAG;
                } else {
                    chain = it;
                }
                previous_end = end;
            }
        }
        m_Maps.set_frame_bitmap(b, std::move(bitmap));
    }
}

void DC_PR_BUILDER::fill_pr_sparse_map() {
    const size_t num_blks = m_Blocks.size();
    ORBEX_REQUIRE(num_blks <= TK_MAX_BLOCKS_PER_THREAD, "num_blks can't be greater than array boundary");
    for (uint32_t b = 0; b < TK_MAX_BLOCKS_PER_THREAD; ++b) m_Maps.interleave_map(b).clear();
    const bool qb_4cnoc_off = mgr_param(m_Gen).qb_4cnoc == 0;
    const uint64_t frames_per_row = m_Geometry.frames_per_row;
    if (m_Geometry.partial_request) ORBEX_CHECK(frames_per_row > 0);

    for (size_t a = 0; a < num_blks; ++a) {
        std::map<uint32_t, uint32_t>& slots = m_Maps.interleave_map(a);
        uint64_t slot = 0;
        // The next slot of this block that no earlier block's command holds.
        auto free_slot = [&]() {
            for (auto it = slots.find(static_cast<uint32_t>(slot)); it != slots.end() && it->first == slot; ++it) {
                ORBEX_REQUIRE(it->second == PR_SPARSE_SKIP_FLAG, "imap_it->second == PR_SPARSE_SKIP_FLAG");
                ++slot;
            }
            ORBEX_CHECK(slot <= UINT32_MAX);
        };
        auto place = [&](uint32_t value) {
            free_slot();
            slots[static_cast<uint32_t>(slot)] = value;
            ++slot;
        };
        // A command's slot is skipped by the later blocks, unless each block has a CNOC
        // of its own. The slot is the one the command lands on.
        auto place_command = [&](uint32_t value) {
            free_slot();
            if (qb_4cnoc_off) {
                for (size_t later = a + 1; later < num_blks; ++later) {
                    m_Maps.interleave_map(later)[static_cast<uint32_t>(slot)] = PR_SPARSE_SKIP_FLAG;
                }
            }
            place(value);
        };
        auto place_frames = [&](uint64_t first, uint64_t last) {
            for (uint64_t f = first; f <= last; ++f) place(static_cast<uint32_t>(f));
        };

        const std::map<uint32_t, uint32_t>& ranges = m_Maps.frame_ranges(a);
        if (m_Geometry.partial_request) {
            for (const ORBEX_PR_FRAME_INFO& run : m_Maps.partial_request_frame_info(a)) {
                const uint64_t run_start = run.start_frame;
                const uint64_t run_end = run_start + frames_per_row * run.row_count;
                for (const auto& [start, value] : ranges) {
                    if (start == PR_PADDING_RANGE_START) continue;
                    const uint64_t end = DC_PR_MAPS::range_end(value);
                    if (start % frames_per_row != run_start % frames_per_row || end - start + 1 != run.frame_count) {
                        continue;
                    }
                    if (start == run_start) {
                        ORBEX_REQUIRE(run.row_count <= PR_MAX_ROWS, "number of row exceeds 0xFF");
                        place_command(PR_SPARSE_CMD_FLAG | run.row_count << PR_ROWS_SHIFT | start);
                    }
                    if (start >= run_start && start < run_end) place_frames(start, end);
                }
            }
            if (!ranges.empty() && ranges.rbegin()->first == PR_PADDING_RANGE_START) {
                const uint64_t padding_end = DC_PR_MAPS::range_end(ranges.rbegin()->second);
                for (uint64_t f = PR_PADDING_RANGE_START; f <= padding_end; ++f) place(PR_SPARSE_DUMMY_FLAG);
            }
        } else {
            for (const auto& [start, value] : ranges) {
                place_command(PR_SPARSE_CMD_FLAG | start);
                place_frames(start, DC_PR_MAPS::range_end(value));
            }
        }
    }

    // Every block must give the stream the same number of slots.
    if (num_blks == 0) return;
    const size_t size = m_Maps.interleave_map(0).size();
    for (size_t i = 1; i < num_blks; ++i) {
        if (m_Maps.interleave_map(i).size() != size) {
            std::cout << "first block size = " << size << " but block #" << i << " size is "
                      << m_Maps.interleave_map(i).size() << std::endl;
            ORBEX_REPORT("size == m_InterleaveMap[i].size()");
        }
    }
}
