// One frame of configuration data as it goes into the bitstream: an ordered list of
// owned byte segments (header, core, check words, padding), optionally wrapped by whole
// sub-frames serialised before and after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "orbex/core/orbex_frame_segment_list.h"

// What a segment holds. Frames look segments up by kind (the first segment of a kind is
// "the" segment of that kind); the serialised order is the list order, not the kind.
enum ORBEX_FRAME_SEGMENT_KIND : uint32_t {
    ORBEX_SEG_HEADER = 0,   // header words: instruction or frame code, core size
    ORBEX_SEG_CORE = 1,     // core data
    ORBEX_SEG_EDCRC = 2,    // further check words after the core
    ORBEX_SEG_CHECK = 3,    // check word: u16 random filler, u16 CRC-16
    ORBEX_SEG_PADDING = 4,  // padding words
};

// Frees a segment's bytes, unless they share the segment's own allocation.
struct ORBEX_SEGMENT_BYTES_DELETE {
    bool owned = true;
    void operator()(uint8_t* bytes) const {
        if (owned) delete[] bytes;
    }
};

// A segment's bytes always belong to the segment. The members are const so that the
// buffer and its size can never part company; the bytes themselves stay writable.
class ORBEX_FRAME_SEGMENT {
public:
    // size bytes, every one 0x00 when zeros_else_ones is true and 0xFF when it is false
    // (never left unfilled). A failed allocation is the internal error "m_data != NULL".
    ORBEX_FRAME_SEGMENT(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size, bool zeros_else_ones);
    // Adopts data, a buffer of size bytes; null data with size above 0 is the internal
    // error "m_data != NULL".
    ORBEX_FRAME_SEGMENT(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size, std::unique_ptr<uint8_t[]> data);
    // The first constructor's segment, with its bytes in the segment's own allocation:
    // one allocation instead of two, for the frame managers that build a frame per row
    // of a large image.
    static std::unique_ptr<ORBEX_FRAME_SEGMENT> make(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size,
                                                     bool zeros_else_ones);

    // Every segment is freed as it was allocated, whichever of the forms above made it.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* segment) { ::operator delete(segment); }

    const ORBEX_FRAME_SEGMENT_KIND m_kind;
    const std::unique_ptr<uint8_t[], ORBEX_SEGMENT_BYTES_DELETE> m_data;
    const uint32_t m_size;

private:
    // Keeps the constructor of make() apart from the public ones for every argument.
    struct INLINE_BYTES {
        uint8_t* bytes;
    };
    ORBEX_FRAME_SEGMENT(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t size, INLINE_BYTES inline_bytes);
};

class ORBEX_FRAME {
public:
    ORBEX_FRAME() = default;
    ~ORBEX_FRAME();
    ORBEX_FRAME(const ORBEX_FRAME&) = delete;
    ORBEX_FRAME& operator=(const ORBEX_FRAME&) = delete;

    // Appends; a null segment is the internal error "segment != NULL".
    void add_segment(std::unique_ptr<ORBEX_FRAME_SEGMENT> segment);
    // Appends to the leading sub-frames when leading is true, else to the trailing ones;
    // a null frame is the internal error "frame != NULL".
    void add_sub_frame(std::unique_ptr<ORBEX_FRAME> frame, bool leading);

    // Own segment sizes plus the sizes of all sub-frames; a total above 32 bits is the
    // internal error "frame_size <= 0xFFFFFFFF".
    uint32_t get_size() const;
    // Leading sub-frames, own segments, trailing sub-frames into buf. len below
    // get_size() writes nothing and returns 0; otherwise returns get_size(). buf null
    // with a non-empty frame is the internal error "buf != NULL".
    uint32_t get_data(uint8_t* buf, uint32_t len) const;
    // Dumps every piece in serialisation order (dump_data of each segment); the comment
    // goes with the first piece dumped and with no other. Hexadecimal text skips empty
    // pieces; bit text writes an empty segment as an empty line.
    void dump(std::ostream& stream, uint32_t format, std::string_view comment) const;

    // The first own segment of that kind, or null; sub-frames are not searched.
    ORBEX_FRAME_SEGMENT* get_segment(ORBEX_FRAME_SEGMENT_KIND kind);
    const ORBEX_FRAME_SEGMENT* get_segment(ORBEX_FRAME_SEGMENT_KIND kind) const;
    // That segment's size, 0 without one.
    uint32_t get_segment_size(ORBEX_FRAME_SEGMENT_KIND kind) const;

    // Copy min(n, size - pos) bytes between the segment from byte pos and dst/src and
    // return the count: 0 without such a segment or when pos is not below its size.
    uint32_t read_segment_data(ORBEX_FRAME_SEGMENT_KIND kind, uint8_t* dst, uint32_t n, uint32_t pos) const;
    uint32_t write_segment_data(ORBEX_FRAME_SEGMENT_KIND kind, const uint8_t* src, uint32_t n, uint32_t pos);
    // write_segment_data of the value's 4 or 2 little-endian bytes, cut at the
    // segment's end.
    uint32_t write_segment_dword(ORBEX_FRAME_SEGMENT_KIND kind, uint32_t value, uint32_t pos);
    uint32_t write_segment_word(ORBEX_FRAME_SEGMENT_KIND kind, uint16_t value, uint32_t pos);

    ORBEX_FRAME_SEGMENT_LIST m_segments;
    std::vector<std::unique_ptr<ORBEX_FRAME>> m_leading_frames;
    std::vector<std::unique_ptr<ORBEX_FRAME>> m_trailing_frames;
    // The DC-thread stream writes this frame on the alternate channel; m_nop_after is read
    // only together with it, by the delay rules of firmware threads.
    bool m_alt_channel = false;
    bool m_nop_after = false;

private:
    uint64_t size64() const;
};
