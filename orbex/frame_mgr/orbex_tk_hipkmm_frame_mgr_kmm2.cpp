// The KMM2 write frames of the hard-IP KMM manager, the wait frames between them and the
// trailer frame that closes a block.
#include <cstdint>
#include <cstring>
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"

namespace {

// Frame codes of the wait frames.
constexpr uint32_t CNOC_WAIT_CODE = 0x2020;
constexpr uint32_t INTERRUPT_WAIT_CODE = 0x202B;

// The CNT header of KMM2 frames and of CNOC wait frames: a write to register bank 4
// (the KMM2 message) or 1 (the wait register).
constexpr uint32_t KMM2_WRITE_OP = 6;
constexpr uint32_t KMM2_AREG = 4;
constexpr uint32_t WAIT_AREG = 1;

// Behind the headers a KMM2 frame holds the message kind (1) and the byte count of the
// rest; every record starts with its byte offset and byte count.
constexpr uint32_t KMM2_MESSAGE = 1;
constexpr uint32_t KMM2_FIXED_BYTES = 12;  // frame word, message kind, byte count
constexpr uint32_t RECORD_HEADER_BYTES = 8;
// The frame word keeps the data length in words in 16 bits.
constexpr uint64_t MAX_DATA_WORDS = 0x10000;

constexpr uint32_t TRAILER_BYTES = 16;
constexpr uint32_t INTERRUPT_WAIT_BYTES = 12;

std::unique_ptr<ORBEX_FRAME> frame_with_core(uint32_t size, uint8_t*& core) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    auto segment = std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, size, true);
    core = segment->m_data.get();
    frame->add_segment(std::move(segment));
    return frame;
}

// Wait frames go on the alternate channel with a delay behind them.
void mark_wait(ORBEX_FRAME& frame) {
    frame.m_alt_channel = true;
    frame.m_nop_after = true;
}

}  // namespace

void ORBEX_TK_HIPKMM_FRAME_MGR::pack_ranges_into_frames(KMM2_RUN& run, const ORBEX_HIP_RANGES& ranges) {
    if (ranges.empty()) return;
    const uint32_t frame_size = run.frame_size;
    const uint32_t fixed = m_headers.total() + KMM2_FIXED_BYTES;
    // Room for the headers, one record header and at least one byte: with less the room
    // for a record would be nothing (the same empty record, frame after frame) or wrap
    // round to a room of gigabytes.
    if (uint64_t{frame_size} <= uint64_t{fixed} + RECORD_HEADER_BYTES) {
        ORBEX_REPORT("frame_size > header_bytes + 20");
    }

    size_t next = 0;
    ORBEX_HIP_RANGE front = ranges[0];
    ORBEX_HIP_RANGES pieces;
    while (next < ranges.size()) {
        pieces.clear();
        uint32_t used = fixed;
        bool full = false;
        do {
            // used stays below frame_size - 8 before each record, so room is positive.
            used += RECORD_HEADER_BYTES;
            const uint32_t room = frame_size - used;
            ORBEX_CHECK(front.start <= front.end && front.end <= run.image.size());
            ORBEX_HIP_RANGE piece = front;
            if (room < front.end - front.start) {
                piece.end = front.start + room;
                front.start = piece.end;
            } else if (++next < ranges.size()) {
                front = ranges[next];
            }
            pieces.push_back(piece);
            used += piece.end - piece.start;
            full = used >= frame_size - RECORD_HEADER_BYTES;
        } while (!m_single_segment && !full && next < ranges.size());

        run.block.add_frame(kmm2_frame(run, pieces, used).release());
        ++run.frames;
        if (m_interrupt_wait) run.block.add_frame(interrupt_wait_frame().release());
    }
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::kmm2_frame(const KMM2_RUN& run, const ORBEX_HIP_RANGES& pieces,
                                                                   uint32_t length) const {
    const uint32_t data_words = (length - 4) / 4;
    if (data_words >= MAX_DATA_WORDS) ORBEX_REPORT("data_len_words < 0x10000");
    const uint32_t cnoc = m_headers.cnoc_size();
    const uint32_t headers = m_headers.total();

    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = frame_with_core(length, core);
    const std::span<uint8_t> segment(core, length);
    write_u32_le(((run.frames + 1) & 0xFF) | data_words << 8, core);
    m_headers.write_cnoc(segment, 4, 0, ORBEX_TK_SECTOR_XY{});
    m_headers.write_cnt(segment, 4 + cnoc, KMM2_WRITE_OP, 0, KMM2_AREG, 0);
    write_u32_le(KMM2_MESSAGE, core + 4 + headers);
    write_u32_le(length - headers - 4, core + 8 + headers);

    uint8_t* record = core + KMM2_FIXED_BYTES + headers;
    for (const ORBEX_HIP_RANGE& piece : pieces) {
        const uint32_t count = piece.end - piece.start;
        write_u32_le(piece.start, record);
        write_u32_le(count, record + 4);
        if (count != 0) std::memcpy(record + RECORD_HEADER_BYTES, run.image.data() + piece.start, count);
        record += RECORD_HEADER_BYTES + count;
    }
    ORBEX_CHECK(record == core + length);
    return frame;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::cnoc_wait_frame(uint32_t value) const {
    const uint32_t cnoc = m_headers.cnoc_size();
    const uint32_t headers = m_headers.total();
    const uint32_t length = headers + 12;
    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = frame_with_core(length, core);
    const std::span<uint8_t> segment(core, length);
    write_u32_le(CNOC_WAIT_CODE, core);
    m_headers.write_cnoc(segment, 4, 0, ORBEX_TK_SECTOR_XY{});
    m_headers.write_cnt(segment, 4 + cnoc, KMM2_WRITE_OP, 0, WAIT_AREG, 0);
    write_u32_le(value, core + 4 + headers);
    write_u32_le(1, core + 8 + headers);
    mark_wait(*frame);
    return frame;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::interrupt_wait_frame() {
    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = frame_with_core(INTERRUPT_WAIT_BYTES, core);
    write_u32_le(INTERRUPT_WAIT_CODE, core);
    mark_wait(*frame);
    return frame;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::trailer_frame(uint32_t frames) {
    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = frame_with_core(TRAILER_BYTES, core);
    write_u32_le((frames + 1) & 0xFF, core);
    return frame;
}
