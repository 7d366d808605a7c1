// Partial-request frame runs of a CRAM DC thread and the equalisation of its blocks'
// frame counts, so that every block of the thread sends the same number of stream
// slots.
#include <map>
#include <utility>
#include <vector>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_dc_pr_builder.h"

namespace {

// Largest end frame a range entry can hold below the merged flag.
constexpr uint64_t PR_RANGE_END_LIMIT = PR_RANGE_MERGED_FLAG - 1;
// The padding entry's value: its end frame, counted from PR_PADDING_RANGE_START.
constexpr uint64_t PR_PADDING_VALUE_LIMIT = 0xFFFF;

// The end frame of a range entry, which must not lie before its start.
uint32_t range_end(uint32_t start, uint32_t value) {
    const uint32_t end = value & PR_RANGE_END_MASK;
    ORBEX_REQUIRE(end >= start, orbex_sprintf("PR frame range [%d, %d] ends before it starts", start, end));
    return end;
}

// Appends the runs of one block: for each distinct (offset in its IP row, length) of
// its ranges, the ranges sharing them grouped into runs of consecutive IP rows.
void append_request_runs(const std::map<uint32_t, uint32_t>& ranges, uint32_t frames_per_row,
                         std::vector<ORBEX_PR_FRAME_INFO>& runs) {
    // (offset, length) -> starts, both in ascending order.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> shapes;
    for (const auto& [start, value] : ranges) {
        const uint32_t length = range_end(start, value) - start + 1;
        shapes[{start % frames_per_row, length}].push_back(start);
    }
    for (const auto& [shape, starts] : shapes) {
        bool in_run = false;
        uint32_t previous_row = 0;
        for (const uint32_t start : starts) {
            const uint32_t row = start / frames_per_row;
            if (in_run && row == previous_row + 1) {
                ++runs.back().row_count;
            } else {
                runs.push_back(ORBEX_PR_FRAME_INFO{start, shape.second, 1});
                in_run = true;
            }
            previous_row = row;
        }
    }
}

// Moves the block's ranges down into the gaps before them (each range but the first
// keeps one slot free after its predecessor for its command) until `missing` more
// frames are sent; what no gap takes lengthens the last range.
void stretch_ranges(std::map<uint32_t, uint32_t>& ranges, uint64_t missing, uint64_t sector_frames) {
    std::vector<std::pair<uint32_t, uint32_t>> stretched(ranges.begin(), ranges.end());
    uint64_t top = 0;
    for (auto& [start, value] : stretched) {
        if (missing == 0) break;
        ORBEX_REQUIRE(start >= top, "start_bit >= top_frame_range");
        const uint32_t end = range_end(start, value);
        const uint64_t gap = start - top;
        if (gap < missing) {
            start = static_cast<uint32_t>(top);
            missing -= gap;
        } else {
            start = static_cast<uint32_t>(start - missing);
            missing = 0;
        }
        top = uint64_t{end} + 2;
    }
    if (missing != 0) {
        if (stretched.empty()) {
            ORBEX_REQUIRE(missing - 1 <= PR_RANGE_END_LIMIT,
                          orbex_sprintf("%llu dummy frames do not fit a PR frame range",
                                        static_cast<unsigned long long>(missing)));
            stretched.emplace_back(0, static_cast<uint32_t>(missing - 1));
        } else {
            auto& [start, value] = stretched.back();
            const uint64_t end = range_end(start, value);
            ORBEX_REQUIRE(missing + end < sector_frames, "dummy_frames + end_bit < (m_frames_per_row * m_num_rows)");
            ORBEX_REQUIRE(
                end + missing <= PR_RANGE_END_LIMIT,
                orbex_sprintf("PR frame range end %llu exceeds %llu", static_cast<unsigned long long>(end + missing),
                              static_cast<unsigned long long>(PR_RANGE_END_LIMIT)));
            value = (value & ~PR_RANGE_END_MASK) | static_cast<uint32_t>(end + missing);
        }
    }
    ranges = std::map<uint32_t, uint32_t>(stretched.begin(), stretched.end());
}

}  // namespace

void DC_PR_BUILDER::build_partial_request_frames() {
    const size_t blk_count = m_Blocks.size();
    ORBEX_REQUIRE(blk_count <= TK_MAX_BLOCKS_PER_THREAD, "blk_count can't be greater than array boundary");

    if (m_Geometry.partial_request) {
        ORBEX_REQUIRE(m_Geometry.frames_per_row > 0, "m_frames_per_row > 0");
        for (size_t i = 0; i < blk_count; ++i) {
            ORBEX_REQUIRE(m_Maps.partial_request_frame_info(i).empty(), "m_partial_request_frame_info[i].size() == 0");
            append_request_runs(m_Maps.frame_ranges(i), m_Geometry.frames_per_row,
                                m_Maps.partial_request_frame_info(i));
        }
    }

    // Stream slots of each block: its frames plus its commands (one per run, or one per
    // range); without 4-CNOC, a block also skips the slots of the earlier blocks'
    // commands.
    bool shared_slots = false;
    if (!m_Geometry.partial_request) {
        ORBEX_CHECK(m_Gen != nullptr);
        shared_slots = m_Gen->get_mgr_param()->qb_4cnoc == 0;
    }
    std::vector<uint64_t> counts(blk_count);
    uint64_t commands = 0;
    uint64_t largest = 0;
    for (size_t i = 0; i < blk_count; ++i) {
        uint64_t frames = 0;
        for (const auto& [start, value] : m_Maps.frame_ranges(i)) frames += range_end(start, value) - start + 1;
        if (m_Geometry.partial_request) {
            commands = m_Maps.partial_request_frame_info(i).size();
        } else {
            commands = m_Maps.frame_ranges(i).size() + (shared_slots ? commands : 0);
        }
        counts[i] = frames + commands;
        if (counts[i] > largest) largest = counts[i];
    }
    ORBEX_REQUIRE(largest <= UINT32_MAX,
                  orbex_sprintf("PR frame count %llu exceeds 32 bits", static_cast<unsigned long long>(largest)));
    m_Maps.set_frame_count(static_cast<uint32_t>(largest));

    const uint64_t sector_frames = uint64_t{m_Geometry.frames_per_row} * m_Geometry.num_rows;
    for (size_t i = 0; i < blk_count; ++i) {
        const uint64_t missing = m_Maps.frame_count() - counts[i];
        if (missing == 0) continue;
        if (m_Geometry.partial_request) {
            // A dummy range of the missing frames, from frame 0x8000 on.
            const uint64_t padding = PR_PADDING_RANGE_START - 1 + missing;
            ORBEX_REQUIRE(padding <= PR_PADDING_VALUE_LIMIT,
                          orbex_sprintf("%llu padding frames do not fit the PR range map",
                                        static_cast<unsigned long long>(missing)));
            m_Maps.frame_ranges(i)[PR_PADDING_RANGE_START] = static_cast<uint32_t>(padding);
        } else {
            stretch_ranges(m_Maps.frame_ranges(i), missing, sector_frames);
        }
    }
}
