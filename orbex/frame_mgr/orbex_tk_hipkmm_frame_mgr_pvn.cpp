// The built-in address ranges of the pvn hard IPs: a few register windows of the hard
// IP's address space minus their holes, each clipped to the valid windows of the block's
// SOF_OFFSETS rows. The quad and single-word windows are written before an interrupt-wait
// point, the rest of the large window after it.
#include <algorithm>
#include <cstdint>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

const ORBEX_HIP_RANGES COMMON_WINDOW = {{0x200000, 0x20FFFC}};
const ORBEX_HIP_RANGES COMMON_HOLES = {{0x2000E4, 0x2000E8}, {0x2000F0, 0x200114}};
const ORBEX_HIP_RANGES QUAD_WINDOWS = {
    {0x2C72000, 0x2C85028}, {0x2D72000, 0x2D85028}, {0x2E72000, 0x2E85028}, {0x2F72000, 0x2F85028}};
const ORBEX_HIP_RANGES QUAD_WORDS = {
    {0x2CF0004, 0x2CF0008}, {0x2DF0004, 0x2DF0008}, {0x2EF0004, 0x2EF0008}, {0x2FF0004, 0x2FF0008}};
const ORBEX_HIP_RANGES SINGLE_WORD = {{0x2AC0004, 0x2AC0008}};
const ORBEX_HIP_RANGES LARGE_WINDOW = {{0x2000000, 0x3100000}};
// The two pvn variants differ in one hole of the large window.
const ORBEX_HIP_RANGES LARGE_HOLES_A = {{0x2C70054, 0x2C7008C}, {0x2D70054, 0x2D7008C}, {0x2E70054, 0x2E7008C},
                                        {0x2F70054, 0x2F7008C}, {0x3061964, 0x306199C}, {0x30F0400, 0x30F0404}};
const ORBEX_HIP_RANGES LARGE_HOLES_B = {{0x2C70054, 0x2C7008C}, {0x2D70054, 0x2D7008C}, {0x2E70054, 0x2E7008C},
                                        {0x2F70054, 0x2F7008C}, {0x306196C, 0x30619AC}, {0x30F0400, 0x30F0404}};

// A SOF_OFFSETS row's valid window, which must lie inside the image.
ORBEX_HIP_RANGE valid_window(const ORBEX_HIP_SOF_ROW& row, uint32_t image_bytes) {
    const int64_t start = row.start_byte();
    const int64_t end = row.end_byte();
    ORBEX_REQUIRE(end <= int64_t{image_bytes}, "valid_end_offset <= user_data_size");
    // A window running backwards would clip a range to a piece that ends before it starts.
    ORBEX_REQUIRE(end >= start, "valid_end_offset >= valid_start_offset");
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
}

}  // namespace

ORBEX_HIP_RANGES ORBEX_TK_HIPKMM_FRAME_MGR::exclude_address_ranges(const ORBEX_HIP_RANGES& ranges,
                                                                   const ORBEX_HIP_RANGES& holes) {
    ORBEX_HIP_RANGES work = ranges;
    ORBEX_HIP_RANGES next;
    size_t split = 0;
    for (const ORBEX_HIP_RANGE& hole : holes) {
        next.clear();
        for (const ORBEX_HIP_RANGE& range : work) {
            if (hole.start < range.start || range.end < hole.end) {
                next.push_back(range);
            } else {
                next.push_back({range.start, hole.start});
                next.push_back({hole.end, range.end});
                ++split;
            }
        }
        work.swap(next);
    }
    ORBEX_REQUIRE(
        split == holes.size(),
        "The number of address range that need to be excluded does not match the actual number of address range "
        "that has been excluded.");
    std::stable_sort(work.begin(), work.end(),
                     [](const ORBEX_HIP_RANGE& a, const ORBEX_HIP_RANGE& b) { return a.start < b.start; });
    return work;
}

ORBEX_HIP_RANGES ORBEX_TK_HIPKMM_FRAME_MGR::clip_to_valid_windows(const ORBEX_HIP_RANGES& ranges,
                                                                  std::span<const ORBEX_HIP_SOF_ROW> rows,
                                                                  uint32_t image_bytes) {
    ORBEX_HIP_RANGES pieces;
    size_t w = 0;  // the window the next range's scan starts from
    for (const ORBEX_HIP_RANGE& range : ranges) {
        ORBEX_REQUIRE(range.end >= range.start, "end_addr >= addr.start_offset");
        ORBEX_REQUIRE(range.start < image_bytes, "addr.start_offset < user_data_size");
        ORBEX_REQUIRE(range.end <= image_bytes, "end_addr <= user_data_size");
        if (rows.empty()) continue;
        if (w == rows.size()) w = 0;

        // first: no piece of this range has reached the end of its window yet.
        bool first = true;
        for (;;) {
            const ORBEX_HIP_RANGE window = valid_window(rows[w], image_bytes);
            uint32_t piece_start = 0;
            bool has_piece = false;
            if (first) {
                piece_start = std::max(range.start, window.start);
                has_piece = range.start < window.start ? range.end > window.start : range.start < window.end;
            } else {
                if (range.end <= window.start) {
                    // The range ended before this window: the next range starts from the
                    // window its last piece ended in.
                    --w;
                    break;
                }
                piece_start = window.start;
                has_piece = window.start < window.end;
            }
            if (has_piece) {
                uint32_t piece_end = range.end;
                if (range.end > window.end) {
                    piece_end = window.end;
                    first = false;
                }
                pieces.push_back({piece_start, piece_end});
                if (first) break;  // the range ends inside this window: stay on it
            }
            if (++w == rows.size()) break;
        }
    }
    return pieces;
}

uint32_t ORBEX_TK_HIPKMM_FRAME_MGR::build_with_exclusions(KMM2_RUN& run, std::span<const ORBEX_HIP_SOF_ROW> rows) {
    const ORBEX_HIP_RANGES common = exclude_address_ranges(COMMON_WINDOW, COMMON_HOLES);
    ORBEX_HIP_RANGES large = exclude_address_ranges(LARGE_WINDOW, SINGLE_WORD);
    large = exclude_address_ranges(large, run.section_type == DEVDB_HIP_SECTION_PVN_B ? LARGE_HOLES_B : LARGE_HOLES_A);
    large = exclude_address_ranges(large, QUAD_WINDOWS);
    large = exclude_address_ranges(large, QUAD_WORDS);

    // The image must reach past every window: clipping checks each range against it.
    const auto image_bytes = static_cast<uint32_t>(run.image.size());
    for (const ORBEX_HIP_RANGES* before_wait : {&common, &QUAD_WINDOWS, &QUAD_WORDS, &SINGLE_WORD}) {
        pack_ranges_into_frames(run, clip_to_valid_windows(*before_wait, rows, image_bytes));
    }
    run.block.add_frame(cnoc_wait_frame(PVN_MIDWAY_WAIT));
    pack_ranges_into_frames(run, clip_to_valid_windows(large, rows, image_bytes));
    return run.frames;
}
