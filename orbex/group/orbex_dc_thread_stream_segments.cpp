// Room for a frame's 2D segments in the stream: the bytes the block's segment read can
// write, bounded before it writes them. The segment list holds per IP row a marker
// (row << 16 | 0xFFFF) and then ranges (start << 16 | end); a frame's read walks the
// entries after its row's first marker up to the next row's marker.
#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/group/orbex_dc_thread_stream.h"

namespace {

constexpr uint32_t ROW_MARKER_LOW = 0xFFFF;

const std::vector<uint32_t>& segment_list(ORBEX_DBLOCK& block) {
    ORBEX_TK_2D_ENGINE* engine = block.get_2d_engine();
    ORBEX_CHECK(engine != nullptr);
    return engine->two_d_segs();
}

}  // namespace

DC_2D_EXTENTS::DC_2D_EXTENTS(ORBEX_DBLOCK& block) : m_entries(segment_list(block)) {
    const uint32_t arg_size = block.get_arg_size("BROW_FRAME_SIZE");
    ORBEX_CHECK(arg_size > 0);
    const uint32_t frames_per_row = block.get_arg_value("BROW_FRAME_SIZE", 0, 0);
    ORBEX_CHECK(frames_per_row > 0);
    m_frames_per_row = frames_per_row;

    for (size_t i = 0; i < m_entries.size(); ++i) {
        if ((m_entries[i] & ROW_MARKER_LOW) != ROW_MARKER_LOW) continue;
        const uint32_t row = m_entries[i] >> 16;
        if (row >= m_marker_at.size()) m_marker_at.resize(size_t{row} + 1, NO_MARKER);
        if (m_marker_at[row] == NO_MARKER) m_marker_at[row] = i;
    }
    m_row_bytes.resize(m_marker_at.size());
}

uint64_t DC_2D_EXTENTS::frame_bound(uint32_t frame) {
    const uint32_t row = frame / m_frames_per_row;
    // A row without marker writes nothing: the read reports it.
    if (row >= m_marker_at.size() || m_marker_at[row] == NO_MARKER) return 0;
    std::optional<uint64_t>& bytes = m_row_bytes[row];
    if (!bytes) {
        const uint64_t next_marker = (uint64_t{row} + 1) << 16 | ROW_MARKER_LOW;
        uint64_t total = 0;
        for (size_t i = m_marker_at[row] + 1; i < m_entries.size() && m_entries[i] != next_marker; ++i) {
            const uint32_t start = m_entries[i] >> 16;
            const uint32_t end = m_entries[i] & 0xFFFF;
            // The read stops at a range that ends before it starts.
            if (end < start) break;
            total += end - start;
        }
        bytes = total;
    }
    return *bytes;
}
