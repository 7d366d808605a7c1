/*
 * Builds and reads frames. A frame is a tree made of leading sub-frames, then its own segments,
 * then trailing sub-frames. Its size, serialised bytes and dump all follow that order, recursing
 * into the sub-frames. Each segment has a kind and a byte buffer. The buffer is either allocated
 * on its own or, when made through make, placed directly after the segment object in a single
 * allocation. Reads and writes by kind act on the first segment of that kind in the frame's own
 * list and are clipped at that segment's end.
 */
#include "orbex/core/orbex_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/orbex_types.h"

namespace {

// A new segment's bytes: all 0x00, or all 0xFF.
void fill_new_bytes(uint8_t* bytes, uint32_t size, bool zeros_else_ones) {
    // zeros_else_ones set to true gives 0x00, and false gives 0xFF.
    std::memset(bytes, zeros_else_ones ? 0x00 : 0xFF, size);
}

uint8_t* allocate_filled(uint32_t size, bool zeros_else_ones) {
    // The nothrow form turns an allocation failure into the reported check below instead of an
    // exception.
    uint8_t* data = new (std::nothrow) uint8_t[size];
    ORBEX_REQUIRE(data != nullptr, "m_data != NULL");
    fill_new_bytes(data, size, zeros_else_ones);
    return data;
}

void check_kind(ORBEX_FRAME_SEGMENT_KIND kind) {
    // Any kind ordered after ORBEX_SEG_PADDING is refused.
    ORBEX_CHECK(kind <= ORBEX_SEG_PADDING);
}

const ORBEX_FRAME& checked(const std::unique_ptr<ORBEX_FRAME>& frame) {
    ORBEX_REQUIRE(frame, "frame != NULL");
    return *frame;
}

const ORBEX_FRAME_SEGMENT& checked(const std::unique_ptr<ORBEX_FRAME_SEGMENT>& segment) {
    ORBEX_REQUIRE(segment, "seg != NULL");
    return *segment;
}

}  // namespace

// The comma operator runs check_kind before m_kind is set and before the buffer is allocated. A
// bad kind is therefore reported before any memory is taken.
ORBEX_FRAME_SEGMENT::ORBEX_FRAME_SEGMENT(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size, bool zeros_else_ones)
    : m_kind((check_kind(kind), kind)), m_data(allocate_filled(size, zeros_else_ones)), m_size(size) {}

// The segment takes ownership of `data`. A null buffer is accepted only when the size is 0.
ORBEX_FRAME_SEGMENT::ORBEX_FRAME_SEGMENT(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size, std::unique_ptr<uint8_t[]> data)
    : m_kind((check_kind(kind), kind)), m_data(data.release()), m_size(size) {
    ORBEX_REQUIRE(m_data || m_size == 0, "m_data != NULL");
}

// The deleter is flagged false, so m_data never frees these bytes, because they live inside the
// segment's own allocation. This constructor skips the kind check; make performs it first.
ORBEX_FRAME_SEGMENT::ORBEX_FRAME_SEGMENT(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size, INLINE_BYTES inline_bytes)
    : m_kind(kind), m_data(inline_bytes.bytes, ORBEX_SEGMENT_BYTES_DELETE{false}), m_size(size) {}

// Makes a single allocation that holds the object and then its bytes. A 16-byte segment allocates
// sizeof(ORBEX_FRAME_SEGMENT) + 16, and its bytes start right after the object.
std::unique_ptr<ORBEX_FRAME_SEGMENT> ORBEX_FRAME_SEGMENT::make(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size,
                                                               bool zeros_else_ones) {
    check_kind(kind);
    void* memory = ::operator new(sizeof(ORBEX_FRAME_SEGMENT) + size, std::nothrow);
    ORBEX_REQUIRE(memory != nullptr, "m_data != NULL");
    uint8_t* bytes = static_cast<uint8_t*>(memory) + sizeof(ORBEX_FRAME_SEGMENT);
    fill_new_bytes(bytes, size, zeros_else_ones);
    return std::unique_ptr<ORBEX_FRAME_SEGMENT>(::new (memory) ORBEX_FRAME_SEGMENT(kind, size, INLINE_BYTES{bytes}));
}

ORBEX_FRAME::~ORBEX_FRAME() {
    // Segments first, then leading and trailing sub-frames, each list last to first.
    m_segments.clear();
    while (!m_leading_frames.empty()) m_leading_frames.pop_back();
    while (!m_trailing_frames.empty()) m_trailing_frames.pop_back();
}

void ORBEX_FRAME::add_segment(std::unique_ptr<ORBEX_FRAME_SEGMENT> segment) {
    ORBEX_REQUIRE(segment, "segment != NULL");
    m_segments.push_back(std::move(segment));
}

void ORBEX_FRAME::add_sub_frame(std::unique_ptr<ORBEX_FRAME> frame, bool leading) {
    ORBEX_REQUIRE(frame, "frame != NULL");
    (leading ? m_leading_frames : m_trailing_frames).push_back(std::move(frame));
}

// A recursive sum taken in 64 bits. A null sub-frame or segment is reported by `checked`.
uint64_t ORBEX_FRAME::size64() const {
    uint64_t size = 0;
    for (const auto& frame : m_leading_frames) size += checked(frame).size64();
    for (const auto& segment : m_segments) size += checked(segment).m_size;
    for (const auto& frame : m_trailing_frames) size += checked(frame).size64();
    return size;
}

uint32_t ORBEX_FRAME::get_size() const {
    const uint64_t frame_size = size64();
    ORBEX_REQUIRE(frame_size <= 0xFFFFFFFFu, "frame_size <= 0xFFFFFFFF");
    return static_cast<uint32_t>(frame_size);
}

// If `len` is below the frame size, the function returns 0 and writes nothing. Otherwise it writes
// exactly the frame size. For example, 2 leading bytes, segments of 4 and 0 bytes, and 3 trailing
// bytes give 9 bytes: the segments occupy 2 to 5 and the trailing frame 6 to 8.
uint32_t ORBEX_FRAME::get_data(uint8_t* buf, uint32_t len) const {
    const uint32_t frame_size = get_size();
    if (len < frame_size) return 0;
    ORBEX_REQUIRE(buf != nullptr || frame_size == 0, "buf != NULL");
    uint32_t current_index = 0;
    for (const auto& frame : m_leading_frames) current_index += frame->get_data(buf + current_index, frame->get_size());
    for (const auto& segment : m_segments) {
        // The copy is skipped for an empty segment, because such a segment may have a null buffer.
        if (segment->m_size != 0) std::memcpy(buf + current_index, segment->m_data.get(), segment->m_size);
        current_index += segment->m_size;
    }
    for (const auto& frame : m_trailing_frames)
        current_index += frame->get_data(buf + current_index, frame->get_size());
    ORBEX_CHECK(current_index == frame_size);
    return frame_size;
}

void ORBEX_FRAME::dump(std::ostream& stream, uint32_t format, std::string_view comment) const {
    // Bit text shows every segment, an empty one as an empty line. Hexadecimal text of an
    // empty buffer is an internal error, and a dump must never end the run, so there an
    // empty piece is skipped and hands the comment on to the next one.
    const bool skip_empty = format == ORBEX_OUTPUT_HEX;
    // A sub-frame receives the comment and passes it on to its own first piece that is written.
    for (const auto& frame : m_leading_frames) {
        if (skip_empty && checked(frame).size64() == 0) continue;
        checked(frame).dump(stream, format, comment);
        comment = {};
    }
    for (const auto& segment : m_segments) {
        if (skip_empty && checked(segment).m_size == 0) continue;
        dump_data(stream, format, checked(segment).m_data.get(), segment->m_size, comment);
        comment = {};
    }
    for (const auto& frame : m_trailing_frames) {
        if (skip_empty && checked(frame).size64() == 0) continue;
        checked(frame).dump(stream, format, comment);
        comment = {};
    }
}

// Only this frame's own segments are searched, not those of its sub-frames. The first match wins.
ORBEX_FRAME_SEGMENT* ORBEX_FRAME::get_segment(ORBEX_FRAME_SEGMENT_KIND kind) {
    for (const auto& segment : m_segments)
        if (checked(segment).m_kind == kind) return segment.get();
    return nullptr;
}

const ORBEX_FRAME_SEGMENT* ORBEX_FRAME::get_segment(ORBEX_FRAME_SEGMENT_KIND kind) const {
    return const_cast<ORBEX_FRAME*>(this)->get_segment(kind);
}

uint32_t ORBEX_FRAME::get_segment_size(ORBEX_FRAME_SEGMENT_KIND kind) const {
    const ORBEX_FRAME_SEGMENT* segment = get_segment(kind);
    return segment != nullptr ? segment->m_size : 0;
}

// The count is clipped as min(n, size - pos). With a 10-byte segment, pos 8 and n 5, only 2 bytes
// are copied. A pos at or past the end, or a missing segment, gives 0.
uint32_t ORBEX_FRAME::read_segment_data(ORBEX_FRAME_SEGMENT_KIND kind, uint8_t* dst, uint32_t n, uint32_t pos) const {
    const ORBEX_FRAME_SEGMENT* segment = get_segment(kind);
    if (segment == nullptr || pos >= segment->m_size) return 0;
    const uint32_t count = std::min(n, segment->m_size - pos);
    if (count == 0) return 0;
    ORBEX_REQUIRE(dst != nullptr, "dst != NULL");
    std::memmove(dst, segment->m_data.get() + pos, count);
    return count;
}

// Clipped in the same way as read_segment_data. The return value is the number of bytes actually
// written.
uint32_t ORBEX_FRAME::write_segment_data(ORBEX_FRAME_SEGMENT_KIND kind, const uint8_t* src, uint32_t n, uint32_t pos) {
    ORBEX_FRAME_SEGMENT* segment = get_segment(kind);
    if (segment == nullptr || pos >= segment->m_size) return 0;
    const uint32_t count = std::min(n, segment->m_size - pos);
    if (count == 0) return 0;
    ORBEX_REQUIRE(src != nullptr, "src != NULL");
    std::memmove(segment->m_data.get() + pos, src, count);
    return count;
}

// The value is stored little-endian, so 0x11223344 becomes 44 33 22 11. Near the end of the
// segment the write is clipped, and the result can be less than 4.
uint32_t ORBEX_FRAME::write_segment_dword(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t value, uint32_t pos) {
    uint8_t bytes[4];
    write_u32_le(value, bytes);
    return write_segment_data(kind, bytes, sizeof bytes, pos);
}

// Also little-endian, so 0x1122 becomes 22 11. It may write only 1 byte when pos is the segment's
// last byte.
uint32_t ORBEX_FRAME::write_segment_word(ORBEX_FRAME_SEGMENT_KIND kind, uint16_t value, uint32_t pos) {
    uint8_t bytes[2];
    write_u16_le(value, bytes);
    return write_segment_data(kind, bytes, sizeof bytes, pos);
}
