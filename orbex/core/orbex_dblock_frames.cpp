// Reading a data block's frames: sizes, serialised bytes, single core bytes, the core
// ranges that the 2D engine keeps, and the text dump.
#include <cstdint>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// An entry whose low 16 bits are all ones marks the start of a row and carries the row number in
// its high bits. A range entry instead packs its start offset in the high 16 bits and its end
// offset in the low 16 bits.
constexpr uint32_t ROW_MARKER_LOW = 0xFFFF;

// The entry that opens an IP row's ranges. Rows from 65536 on have no marker of their
// own: theirs lies past 32 bits, where no entry can equal it.
constexpr uint64_t row_marker(uint64_t row) {
    // The shift is done in 64 bits. Row 3 gives 0x0003FFFF, while row 65536 gives 0x10000FFFF,
    // which no 32-bit entry can match.
    return row << 16 | ROW_MARKER_LOW;
}

}  // namespace

// An index past the end gives 0 instead of failing. The other frame accessors rely on a size of 0
// to turn away bad indexes before they touch m_frames.
uint32_t ORBEX_DBLOCK::get_frame_size(uint32_t index) {
    return index < m_frames.size() ? m_frames[index]->get_size() : 0;
}

// `dest` must hold at least get_frame_size(index) bytes. An empty frame or a bad index returns 0
// and leaves `dest` untouched, and that early return is also what keeps m_frames from being read
// out of range.
uint32_t ORBEX_DBLOCK::get_frame_data(uint32_t index, uint8_t* dest) {
    const uint32_t size = get_frame_size(index);
    if (size == 0) return 0;
    return m_frames[index]->get_data(dest, size);
}

// Points only at the bytes of the frame's first segment, not at its serialised bytes. Leading
// sub-frames and later segments cannot be reached through it. A bad index or a frame with no
// segments gives null.
uint8_t* ORBEX_DBLOCK::get_frame_data_ptr(uint32_t index) {
    if (index >= m_frames.size()) return nullptr;
    const ORBEX_FRAME& frame = *m_frames[index];
    return frame.m_segments.empty() ? nullptr : frame.m_segments.front()->m_data.get();
}

// The position is checked twice. The first check is against the whole frame (a bad index has size
// 0, so it fails here). The second is against the core segment alone. For a 10-byte frame with a
// 6-byte core, position 7 passes the first check and fails the second.
bool ORBEX_DBLOCK::get_frame_single_byte(uint32_t index, uint32_t position, uint8_t& value) {
    if (position >= get_frame_size(index)) return false;  // also every index past the end
    // If there is more than one core segment, this is the first one.
    const ORBEX_FRAME_SEGMENT* seg = m_frames[index]->get_segment(ORBEX_SEG_CORE);
    ORBEX_CHECK(seg != nullptr);
    // A position inside the frame but past its core reads nothing.
    if (position >= seg->m_size) return false;
    value = seg->m_data[position];
    return true;
}

// True only when exactly one byte was written into the core segment. A position inside the frame
// but past the end of the core makes write_segment_data return 0, so the result is false.
bool ORBEX_DBLOCK::update_frame_data(uint32_t index, uint32_t position, uint8_t value) {
    if (position >= get_frame_size(index)) return false;
    return m_frames[index]->write_segment_data(ORBEX_SEG_CORE, &value, 1, position) == 1;
}

// The sum is kept in 64 bits so that a block larger than 32 bits is caught by the check instead of
// wrapping to a small size.
uint32_t ORBEX_DBLOCK::get_block_size() {
    uint64_t block_size = 0;
    for (const auto& frame : m_frames) block_size += frame->get_size();
    ORBEX_CHECK(block_size <= UINT32_MAX);
    return static_cast<uint32_t>(block_size);
}

// Frames are written end to end in their list order, so `dest` must hold get_block_size() bytes.
// Each call passes the frame's own size as the length, so every frame writes all of its bytes.
void ORBEX_DBLOCK::read_block_data(uint8_t* dest) {
    ORBEX_REQUIRE(dest != nullptr || get_block_size() == 0, "dest != nullptr");
    uint64_t position = 0;
    for (const auto& frame : m_frames) position += frame->get_data(dest + position, frame->get_size());
}

// Returns the index, within the 2D engine's entry list, of the given row's marker. The cache
// m_row_markers is tied to the engine, the list's data pointer and its length. If any of these
// differ, or the cached slot no longer holds the marker, the whole index is rebuilt in one pass. A
// row with no marker is a required failure.
size_t ORBEX_DBLOCK::row_marker_position(uint32_t row) {
    const std::vector<uint32_t>& entries = m_2d_engine->two_d_segs();
    const uint64_t marker = row_marker(row);
    // A reallocated or resized list changes the data pointer or the size, and either change
    // invalidates the cache.
    auto built_for_this_list = [&] {
        return m_row_markers.engine == m_2d_engine.get() && m_row_markers.entries == entries.data() &&
               m_row_markers.entry_count == entries.size();
    };
    auto lookup = [&]() -> size_t {
        if (row >= m_row_markers.positions.size()) return ROW_MARKER_INDEX::NO_MARKER;
        const size_t position = m_row_markers.positions[row];
        // The list may have been rewritten in place; a stale position is not trusted.
        if (position == ROW_MARKER_INDEX::NO_MARKER || entries[position] != marker) return ROW_MARKER_INDEX::NO_MARKER;
        return position;
    };

    // A cache built for a different list, or one that misses, falls through to the rebuild.
    size_t position = built_for_this_list() ? lookup() : ROW_MARKER_INDEX::NO_MARKER;
    if (position == ROW_MARKER_INDEX::NO_MARKER) {
        // Rebuild: the first entry equal to each row's marker, as a search from the front finds it.
        m_row_markers = ROW_MARKER_INDEX{m_2d_engine.get(), entries.data(), entries.size(), {}};
        // Any entry whose low 16 bits are all ones counts as a marker for row entries[i] >> 16.
        // For the entries {0x0000FFFF, 0x00040010, 0x0001FFFF}, the result is positions {0, 2}.
        // The middle entry is a range, because its low bits are 0x0010.
        for (size_t i = 0; i < entries.size(); ++i) {
            if ((entries[i] & ROW_MARKER_LOW) != ROW_MARKER_LOW) continue;
            const uint32_t marked_row = entries[i] >> 16;
            if (marked_row >= m_row_markers.positions.size()) {
                // The table grows to reach the highest row that has a marker. Rows in the gaps are
                // filled with NO_MARKER.
                m_row_markers.positions.resize(marked_row + size_t{1}, ROW_MARKER_INDEX::NO_MARKER);
            }
            // Only the first marker for a row is kept, so a later duplicate never replaces it.
            if (m_row_markers.positions[marked_row] == ROW_MARKER_INDEX::NO_MARKER) {
                m_row_markers.positions[marked_row] = i;
            }
        }
        // If the row is still missing after the rebuild, NO_MARKER reaches the required check
        // below.
        position = lookup();
    }
    ORBEX_REQUIRE(position != ROW_MARKER_INDEX::NO_MARKER, "it != two_d_segs.end()");
    return position;
}

// Copies into `dest` the core bytes of frame `index` that fall inside its row's ranges, one range
// after another, and returns the number of bytes actually read. The row is index / frames_per_row,
// where frames_per_row is the first value of the BROW_FRAME_SIZE argument. A block without a 2D
// engine returns 0.
uint32_t ORBEX_DBLOCK::get_frame_2d_segments(uint32_t index, uint8_t* dest) {
    if (!m_2d_engine) return 0;
    const ORBEX_BLOCK_CONFIG* config = block_config();
    ORBEX_CHECK(config != nullptr);
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows =
        DEVDB_MANAGER::get_uint_arg_list(config->get_arg(DEVDB_ARGUMENT_BROW_FRAME_SIZE), width);
    // The product is taken in 64 bits. It is 0 when the argument table has no rows or no width, so
    // the check stops the code before rows[0][0] is read.
    const uint64_t arg_size = static_cast<uint64_t>(rows.size()) * width;
    ORBEX_CHECK(arg_size > 0);
    const uint32_t frames_per_row = rows[0][0];
    ORBEX_CHECK(frames_per_row > 0);

    // With 4 frames per row, index 9 falls in row 2. Its ranges follow the entry 0x0002FFFF and
    // stop at 0x0003FFFF or at the end of the list.
    const uint32_t row = index / frames_per_row;
    const std::vector<uint32_t>& entries = m_2d_engine->two_d_segs();
    const uint64_t next_marker = row_marker(uint64_t{row} + 1);
    // For a bad index or an empty frame, the loop still walks the ranges and checks them, but
    // reads nothing.
    const ORBEX_FRAME* frame = get_frame_size(index) != 0 ? m_frames[index].get() : nullptr;

    uint64_t bytes_read = 0;
    uint8_t* out = dest;
    // A range entry such as 0x00040010 covers core bytes 4 up to but not including 16, which is 12
    // bytes.
    for (size_t i = row_marker_position(row) + 1; i < entries.size() && entries[i] != next_marker; ++i) {
        const uint32_t range_start = entries[i] >> 16;
        const uint32_t range_end = entries[i] & 0xFFFF;
        // A range that ends before it starts would move the destination backwards.
        ORBEX_CHECK(range_end >= range_start);
        if (frame == nullptr) continue;
        const uint32_t length = range_end - range_start;
        // read_segment_data stops at the end of the core, but `out` still moves forward by the
        // full range length. So `dest` must hold the sum of all range lengths, and the returned
        // count can be smaller than the span covered.
        bytes_read += frame->read_segment_data(ORBEX_SEG_CORE, out, length, range_start);
        out += length;
    }
    return static_cast<uint32_t>(bytes_read);
}

// Writes each frame in index order, headed by a comment giving the block type's name, the frame
// index and the frame size. A block with no frames writes nothing.
void ORBEX_DBLOCK::dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) {
    if (m_frames.empty()) return;
    std::string name;
    // The name filled in here is the one used in every frame's comment.
    DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, m_block_type, &name);
    for (uint32_t i = 0; i < m_frames.size(); ++i) {
        const ORBEX_FRAME& frame = *m_frames[i];
        const std::string comment = orbex_sprintf("%s - Index %u - %u Bytes", name, i, frame.get_size());
        frame.dump(stream, static_cast<uint32_t>(format), comment);
    }
}
