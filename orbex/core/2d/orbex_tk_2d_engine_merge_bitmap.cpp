// The block bitmap and the segment list after the merge: the code of every IP row in
// the bitmap, and per row the byte ranges of its frames that are still sent.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// A row marker is row << 16 | 0xFFFF; a range is start << 16 | end.
constexpr uint32_t ROW_MARKER_LOW = 0xFFFF;
constexpr uint64_t ROW_LIMIT = 0x10000;
// An end of 0xFFFF would read as a row marker.
constexpr uint64_t RANGE_END_LIMIT = 0xFFFF;

// Codes 1 to 7: the IP row's bytes are not sent.
constexpr bool is_sent(uint32_t code) {
    return code == TK_2D_CODE_NONE || code >= TK_2D_CODE_ROW_CLASS1;
}

uint32_t range_entry(uint64_t start, uint64_t end) {
    ORBEX_REQUIRE(end < RANGE_END_LIMIT,
                  orbex_sprintf("Frame bytes %u to %u do not fit a 2D segment entry", start, end));
    return static_cast<uint32_t>(start << 16 | end);
}

}  // namespace

void ORBEX_TK_2D_ENGINE::build_block_bitmap() {
    ORBEX_REQUIRE(!m_BBM.empty(), "tmp != NULL");
    ORBEX_REQUIRE(m_NumRows <= ROW_LIMIT,
                  orbex_sprintf("%u rows do not fit the 16-bit row markers of the 2D segments", m_NumRows));
    // Built afresh, so a second merge over the same hashes gives the same list.
    m_TwoDSegs.clear();
    std::fill(m_BBM.begin(), m_BBM.end(), 0);

    for (uint32_t row = 0; row < m_NumRows; ++row) {
        m_TwoDSegs.push_back(row << 16 | ROW_MARKER_LOW);
        bool in_run = false;
        uint64_t start = 0;
        uint64_t end = 0;
        for (uint32_t ip = 0; ip < m_NumBlocks; ++ip) {
            // An engine whose block never matched its grid has no hashes: the bitmap's
            // bounds-checked look-up fails with the standard out-of-range error, which
            // reaches the host as it is.
            if (uint64_t{row} * m_NumBlocks + ip >= m_FullHashInfo.size()) {
                throw std::out_of_range("invalid vector subscript");
            }
            const uint32_t code = tk_2d_hash_code(m_FullHashInfo[hash_index(row, ip)]);
            // CRAM: one nibble per IP of the row; ERAM: one nibble per row for all its IPs.
            const uint64_t nibble = m_IsCram ? uint64_t{row} * m_FrameStructLen * 2 + ip : row;
            ORBEX_REQUIRE((!m_IsCram || ip / 2 < m_FrameStructLen) && nibble / 2 < m_BBM.size(),
                          orbex_sprintf("IP %u of row %u lies past the %u-byte block bitmap", ip, row,
                                        static_cast<uint64_t>(m_BBM.size())));
            m_BBM[nibble / 2] |= static_cast<uint8_t>((code & 0xF) << (4 * (nibble % 2)));

            if (is_sent(code)) {
                if (!in_run) start = m_IpOffsets[ip];
                in_run = true;
                end = uint64_t{m_IpOffsets[ip]} + tk_ip_entry_width(m_IpList[ip]);
            } else {
                if (in_run && end != 0) m_TwoDSegs.push_back(range_entry(start, end));
                in_run = false;
            }
        }
        if (in_run && end > start) m_TwoDSegs.push_back(range_entry(start, end));
    }
}
