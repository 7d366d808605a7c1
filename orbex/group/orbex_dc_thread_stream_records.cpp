// Records of a DC-thread stream: the COMP_FRAME_HDR header, written through a layout
// resolved once per run, and the room check of every record.
#include <cstdint>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/group/orbex_dc_thread_stream.h"

// Takes the header size of every record from the frame header block, which must exist and be
// non-empty. m_cursor refers to the caller's offset, so records written here advance the caller's
// cursor too.
DC_STREAM_RECORDS::DC_STREAM_RECORDS(ORBEX_DC_THREAD& thread, uint64_t& cursor) : m_thread(thread), m_cursor(cursor) {
    ORBEX_REQUIRE(m_thread.frame_header_block() != nullptr, "m_CompFrmHdrBlk != nullptr");
    const uint32_t frame_hdr_size = m_thread.frame_header_block()->get_block_size();
    ORBEX_CHECK(frame_hdr_size > 0);
    m_header_size = frame_hdr_size;
}

void DC_STREAM_RECORDS::write_header(const DC_RECORD_HEADER& header, uint8_t* at) {
    // Resolved at the first record, where the header writer would first meet the block.
    if (!m_layout) {
        m_layout.emplace(orbex_comp_frame_header_widths(), m_thread.frame_header_block());
        // open_record reserves exactly m_header_size bytes in front of each payload, so the
        // resolved layout must not reach past them.
        ORBEX_CHECK(m_layout->extent_bytes() <= m_header_size);
    }
    write_comp_frame_header(*m_layout, header.channel, header.frame_type, header.s4, header.code, header.length,
                            header.channel_ext, 0, at);
}

// Checks room for the header plus the largest payload before writing anything, but leaves the
// cursor in place until close_record. Example: cursor 100, header 16, max_payload 64 checks offset
// 180 and returns the payload at 116.
uint8_t* DC_STREAM_RECORDS::open_record(const DC_RECORD_HEADER& header, uint64_t max_payload) {
    m_thread.stream().check_offset(m_cursor + m_header_size + max_payload);
    uint8_t* at = position();
    write_header(header, at);
    m_open_limit = max_payload;
    return at + m_header_size;
}

// Advances past the header and the bytes actually used, e.g. 40 of 64 moves the cursor from 100 to
// 156. The limit drops to 0, so a close without a new open accepts only an empty payload.
void DC_STREAM_RECORDS::close_record(uint64_t payload_bytes) {
    ORBEX_CHECK(payload_bytes <= m_open_limit);
    m_cursor += m_header_size + payload_bytes;
    m_open_limit = 0;
}

// Opens and closes at once: the caller fills the returned payload afterwards, inside the room
// already checked.
uint8_t* DC_STREAM_RECORDS::record(const DC_RECORD_HEADER& header, uint64_t payload_bytes) {
    uint8_t* payload = open_record(header, payload_bytes);
    close_record(payload_bytes);
    return payload;
}

// A header-only record whose length field carries the count.
void DC_STREAM_RECORDS::delay(uint32_t channel, uint32_t s4, uint32_t code, uint32_t count) {
    record({.channel = channel, .frame_type = DC_DELAY_FRAME_TYPE, .s4 = s4, .code = code, .length = count}, 0);
}

// Moves past bytes without writing a header, after checking the stream has room for them.
void DC_STREAM_RECORDS::skip(uint64_t bytes) {
    m_thread.stream().check_offset(m_cursor + bytes);
    m_cursor += bytes;
}

uint8_t* DC_STREAM_RECORDS::position() const {
    return m_thread.stream().data() + m_cursor;
}

// Inverse of position(): the byte offset of dest from the start of the stream's data.
uint64_t dc_stream_offset_of(const ORBEX_DC_THREAD& thread, const uint8_t* dest) {
    ORBEX_REQUIRE(thread.stream().contains(dest), "stream record destination lies outside the DC thread's stream");
    return static_cast<uint64_t>(dest - thread.stream().data());
}
