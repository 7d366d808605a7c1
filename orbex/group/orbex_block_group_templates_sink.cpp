/*
 * Builds a thread's list of fixed-size command templates, each a byte array read and written as
 * little-endian 32-bit words. The constructor resolves the CNOC and CNT header layouts once and
 * checks that each fits its reserved byte window. `target` sets the sector coordinates that later
 * `command` calls write into their CNOC headers. Each builder appends a zeroed template, fills
 * words or headers at fixed byte offsets and returns a reference the caller may amend; another
 * append can reallocate the vector and invalidate that reference. The ERAM header layout and image
 * are read from their block once, at the first ERAM command.
 */
#include "orbex/group/orbex_block_group_templates_sink.h"

#include <algorithm>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/orbex_iblock.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Bytes of a template that the CNOC, CNT and ERAM headers occupy, and where they start.
constexpr uint32_t CNOC_AT = 4, CNOC_ROOM = 4;
constexpr uint32_t CNT_AT = 8, CNT_ROOM = 8;
// The windows are contiguous: CNOC is bytes 4..7 (word 1), CNT is bytes 8..15 (words 2 and 3), and
// the ERAM header starts at byte 16 (word 4).
constexpr uint32_t ERAM_AT = 16, ERAM_ROOM = DEVDB_ERAM_TEMPLATE_HEADER_BYTES;
// The CNT header address and offset of an ERAM command, and its ERAM header's command
// and length fields.
constexpr uint32_t ERAM_AREG = 4;
constexpr uint32_t ERAM_CNT_OFFSET = 8192;
constexpr uint32_t ERAM_HDR_WRITE_CMD = 1;
constexpr uint32_t ERAM_HDR_WRITE_SIZE = 512;

}  // namespace

// Word `word` occupies bytes 4*word to 4*word+3, so word 5 lands at bytes 20..23.
void ORBEX_TEMPLATE::set(uint32_t word, uint32_t value) {
    write_u32_le(value, bytes.data() + 4 * word);
}

// ORs into the stored word, so bits already set stay set: a word holding 0x1 that is added 0x4
// becomes 0x5.
void ORBEX_TEMPLATE::add(uint32_t word, uint32_t value) {
    set(word, read_u32(bytes.data() + 4 * word) | value);
}

ORBEX_HEADER_LAYOUT orbex_fitted_layout(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block, uint32_t room) {
    ORBEX_HEADER_LAYOUT layout(widths, block);
    // A layout exactly `room` bytes long is accepted.
    ORBEX_REQUIRE(layout.extent_bytes() <= room,
                  orbex_sprintf("%s header spans %llu bytes, a command template holds %u", widths.kind().dyn_name,
                                static_cast<unsigned long long>(layout.extent_bytes()), room));
    return layout;
}

ORBEX_TEMPLATE_SINK::ORBEX_TEMPLATE_SINK(ORBEX_IBLOCK* cnoc, ORBEX_IBLOCK* cnt, ORBEX_IBLOCK* eram, uint32_t nop_cnoc,
                                         uint32_t head_code)
    : m_layouts{orbex_fitted_layout(orbex_cnoc_header_widths(), cnoc, CNOC_ROOM),
                orbex_fitted_layout(orbex_cnt_header_widths(), cnt, CNT_ROOM)},
      m_eram_block(eram),
      m_nop_cnoc(nop_cnoc),
      m_head_code(head_code) {}

void ORBEX_TEMPLATE_SINK::target(uint32_t x, uint32_t y) {
    m_x = x;
    m_y = y;
}

ORBEX_TEMPLATE& ORBEX_TEMPLATE_SINK::append() {
    return m_templates.emplace_back();
}

// Words 3 and 4 stay 0. Word 2 carries the head code where a command would start its CNT header.
ORBEX_TEMPLATE& ORBEX_TEMPLATE_SINK::head(uint32_t code, uint32_t param) {
    ORBEX_TEMPLATE& t = append();
    t.set(0, code);
    t.set(1, m_nop_cnoc);
    t.set(2, m_head_code);
    t.set(5, param);
    return t;
}

ORBEX_TEMPLATE& ORBEX_TEMPLATE_SINK::command(uint32_t code, uint32_t op, uint32_t areg, uint32_t offset,
                                             uint32_t cnoc_len, bool multicast) {
    ORBEX_TEMPLATE& t = append();
    t.set(0, code);
    // The multicast word fills the CNOC window (word 1) in place of a per-sector header, so
    // `cnoc_len` and the target coordinates go unused.
    if (multicast) {
        t.set(1, ORBEX_CNOC_MULTICAST_WORD);
    } else {
        // Uses the coordinates from the last `target` call, or 0,0 if `target` was never called.
        write_cnoc_header(m_layouts.cnoc, 0, cnoc_len, 0, m_x, m_y, t.bytes.data() + CNOC_AT);
    }
    write_cnt_header(m_layouts.cnt, op, 0, areg, offset, 0, t.bytes.data() + CNT_AT);
    return t;
}

ORBEX_TEMPLATE& ORBEX_TEMPLATE_SINK::eram_command(uint32_t code, uint32_t op, uint32_t eram_addr) {
    const ERAM_HEADER& header = eram_header();
    // The header is resolved before `command` appends, so a failed size check leaves no half-built
    // template behind. `header` stays valid across the append because it lives in `m_eram_header`,
    // not in the vector.
    ORBEX_TEMPLATE& t = command(code, op, ERAM_AREG, ERAM_CNT_OFFSET);
    // The block image goes in first and the command's fields are written over it. With no block
    // the image is empty, and the fields land on zero bytes.
    std::copy(header.image.begin(), header.image.end(), t.bytes.begin() + ERAM_AT);
    write_eram_header(header.layout, eram_addr, ERAM_HDR_WRITE_CMD, ERAM_HDR_WRITE_SIZE, 0, t.bytes.data() + ERAM_AT);
    return t;
}

// The ERAM header of a command is the ERAM_HEADER block's image (its constants and option
// defaults) with the command's fields written over it; without the block nothing is
// written. Taken when the first ERAM command needs it: groups without ERAM commands
// never read the block.
const ORBEX_TEMPLATE_SINK::ERAM_HEADER& ORBEX_TEMPLATE_SINK::eram_header() {
    // Runs once per sink; every later ERAM command reuses the stored layout and image.
    if (!m_eram_header) {
        std::vector<uint8_t> image;
        if (m_eram_block != nullptr) {
            const uint32_t size = m_eram_block->get_block_size();
            ORBEX_REQUIRE(
                size <= ERAM_ROOM,
                orbex_sprintf("ERAM_HEADER block holds %u bytes, a command template holds %u", size, ERAM_ROOM));
            image.resize(size);
            // A zero-size block is not read at all.
            if (size != 0) m_eram_block->read_block_data(image.data());
        }
        m_eram_header.emplace(ERAM_HEADER{ORBEX_HEADER_LAYOUT(orbex_eram_header_widths(), m_eram_block), image});
    }
    return *m_eram_header;
}

// Like `command`, but the caller supplies the whole CNOC word, and no sector coordinates are used.
ORBEX_TEMPLATE& ORBEX_TEMPLATE_SINK::broadcast(uint32_t code, uint32_t cnoc_word, uint32_t op, uint32_t areg,
                                               uint32_t offset) {
    ORBEX_TEMPLATE& t = append();
    t.set(0, code);
    t.set(1, cnoc_word);
    write_cnt_header(m_layouts.cnt, op, 0, areg, offset, 0, t.bytes.data() + CNT_AT);
    return t;
}

// Words 3 to 5 stay 0.
ORBEX_TEMPLATE& ORBEX_TEMPLATE_SINK::words(uint32_t w0, uint32_t w1, uint32_t w2) {
    ORBEX_TEMPLATE& t = append();
    t.set(0, w0);
    t.set(1, w1);
    t.set(2, w2);
    return t;
}
