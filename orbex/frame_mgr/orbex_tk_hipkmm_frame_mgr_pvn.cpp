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
    size_t split = 0;
    ORBEX_HIP_RANGES work = devdb_exclude_ranges(ranges, holes, split);
    ORBEX_REQUIRE(
        split == holes.size(),
        "The number of address range that need to be excluded does not match the actual number of address range "
        "that has been excluded.");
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
                has_piece = devdb_range_meets_window(range, window.start, window.end);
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
    const DEVDB_PVN_LISTS lists = devdb_pvn_lists(run.section_type, exclude_address_ranges);

    // The image must reach past every window: clipping checks each range against it.
    const auto image_bytes = static_cast<uint32_t>(run.image.size());
    for (const ORBEX_HIP_RANGES& before_wait : lists.before_wait) {
        pack_ranges_into_frames(run, clip_to_valid_windows(before_wait, rows, image_bytes));
    }
    run.block.add_frame(cnoc_wait_frame(PVN_MIDWAY_WAIT));
    pack_ranges_into_frames(run, clip_to_valid_windows(lists.after_wait, rows, image_bytes));
    return run.frames;
}
