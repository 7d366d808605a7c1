// The KMM2 write frames of the hard-IP KMM manager, the wait frames between them and the
// trailer frame that closes a block.
#include <cstdint>
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "platform/devdb/devdb_tk_facts.h"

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
// The frame word keeps the data length in words in 16 bits.
constexpr uint64_t MAX_DATA_WORDS = 0x10000;

constexpr uint32_t TRAILER_BYTES = 16;
constexpr uint32_t INTERRUPT_WAIT_BYTES = 12;

// Wait frames go on the alternate channel with a delay behind them.
void mark_wait(ORBEX_FRAME& frame) {
    frame.m_alt_channel = true;
    frame.m_nop_after = true;
}

}  // namespace

void ORBEX_TK_HIPKMM_FRAME_MGR::pack_ranges_into_frames(KMM2_RUN& run, const ORBEX_HIP_RANGES& ranges) {
    if (ranges.empty()) return;
    const uint32_t frame_size = run.frame_size;
    const uint32_t fixed = m_headers.total() + DEVDB_KMM2_FIXED_BYTES;
    // Room for the headers, one record header and at least one byte: with less the room
    // for a record would be nothing (the same empty record, frame after frame) or wrap
    // round to a room of gigabytes.
    ORBEX_REQUIRE(devdb_kmm2_frame_has_room(frame_size, m_headers.total()), "frame_size > header_bytes + 20");

    // A KMM2 record names its bytes by their offset in the image.
    ORBEX_KMM_RANGES offsets;
    offsets.reserve(ranges.size());
    for (const ORBEX_HIP_RANGE& range : ranges) offsets.push_back({range.start, range.end, range.start});
    tk_kmm_pack(ORBEX_REPORTING_FILE, offsets, fixed, frame_size, m_single_segment, run.image.size(),
                [&](const ORBEX_KMM_RANGES& pieces, uint32_t length) {
                    run.block.add_frame(kmm2_frame(run, pieces, length));
                    ++run.frames;
                    if (m_interrupt_wait) run.block.add_frame(interrupt_wait_frame());
                });
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::kmm2_frame(const KMM2_RUN& run, const ORBEX_KMM_RANGES& pieces,
                                                                   uint32_t length) const {
    const uint32_t data_words = (length - 4) / 4;
    ORBEX_REQUIRE(data_words < MAX_DATA_WORDS, "data_len_words < 0x10000");
    const uint32_t cnoc = m_headers.cnoc_size();
    const uint32_t headers = m_headers.total();

    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = tk_kmm_core_frame(length, core);
    const std::span<uint8_t> segment(core, length);
    write_u32_le(((run.frames + 1) & 0xFF) | data_words << 8, core);
    m_headers.write_cnoc(segment, 4, 0, ORBEX_TK_SECTOR_XY{});
    m_headers.write_cnt(segment, 4 + cnoc, KMM2_WRITE_OP, 0, KMM2_AREG, 0);
    write_u32_le(KMM2_MESSAGE, core + 4 + headers);
    write_u32_le(length - headers - 4, core + 8 + headers);

    tk_kmm_write_records(ORBEX_REPORTING_FILE, segment.subspan(DEVDB_KMM2_FIXED_BYTES + headers), pieces, run.image);
    return frame;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::cnoc_wait_frame(uint32_t value) const {
    const uint32_t cnoc = m_headers.cnoc_size();
    const uint32_t headers = m_headers.total();
    const uint32_t length = headers + 12;
    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = tk_kmm_core_frame(length, core);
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
    std::unique_ptr<ORBEX_FRAME> frame = tk_kmm_core_frame(INTERRUPT_WAIT_BYTES, core);
    write_u32_le(INTERRUPT_WAIT_CODE, core);
    mark_wait(*frame);
    return frame;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_HIPKMM_FRAME_MGR::trailer_frame(uint32_t frames) {
    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = tk_kmm_core_frame(TRAILER_BYTES, core);
    write_u32_le((frames + 1) & 0xFF, core);
    return frame;
}
