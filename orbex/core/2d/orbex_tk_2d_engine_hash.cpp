// Hashing of a block's IP rows: per IP position a CRC over the IP's bytes of every frame
// of a row, with the all-zero rows marked and the library candidates counted.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// The reflected form of x^32 + x^15 + x^4 + 1.
constexpr uint32_t IP_HASH_POLY = 0x88010000u;

constexpr int HASH_DEBUG_LEVEL = 2;

bool all_zero(const uint8_t* bytes, uint32_t count) {
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

// Bytes of the frame's first own segment, which get_frame_data_ptr hands out.
uint64_t first_segment_size(const ORBEX_DBLOCK& block, uint32_t index) {
    const ORBEX_FRAME* frame = block.get_frame_at(index);
    return frame != nullptr && !frame->m_segments.empty() ? frame->m_segments.front()->m_size : 0;
}

}  // namespace

void ORBEX_TK_2D_ENGINE::restart() {
    m_FullHashInfo.clear();
    for (auto& candidates : m_LibCandidates) candidates.clear();
    m_TwoDSegs.clear();
    m_TargetIps.clear();
    m_RowIps.clear();
    std::fill(m_BBM.begin(), m_BBM.end(), 0);
}

void ORBEX_TK_2D_ENGINE::hash_sector() {
    ORBEX_REQUIRE(m_blk != nullptr, "m_blk != NULL");
    // Rebuilt frames make every earlier hash, code and segment stale.
    restart();
    const uint32_t frame_count = m_blk->get_number_of_frames();
    if (frame_count != uint64_t{m_IpHeight} * m_NumRows) return;

    const size_t num_ips = m_IpList.size();
    ORBEX_REQUIRE(num_ips != 0, "num_ips > 0");
    const bool verbose = orbex_get_util_debug_level() >= HASH_DEBUG_LEVEL;
    if (verbose) print_debug(HASH_DEBUG_LEVEL, "Running 2D engine on sector x:%d y:%d", m_SectorX, m_SectorY);

    std::vector<uint32_t> crcs(num_ips, 0);
    std::vector<uint8_t> zero(num_ips, 1);
    m_FullHashInfo.reserve(uint64_t{m_NumRows} * num_ips);
    for (uint32_t f = 0; f < frame_count; ++f) {
        const uint8_t* frame_data = m_blk->get_frame_data_ptr(f);
        ORBEX_REQUIRE(frame_data != nullptr, "frame_data != NULL");
        const uint64_t frame_bytes = first_segment_size(*m_blk, f);
        ORBEX_REQUIRE(m_RowBytes <= frame_bytes,
                      orbex_sprintf("Frame %u holds %u bytes; its IPs span %u", f, frame_bytes, m_RowBytes));
        for (size_t i = 0; i < num_ips; ++i) {
            const uint8_t* ip_bytes = frame_data + m_IpOffsets[i];
            const uint32_t width = tk_ip_entry_width(m_IpList[i]);
            crcs[i] = crc32_update_bits(ip_bytes, 0, uint64_t{width} * 8, crcs[i], IP_HASH_POLY);
            if (zero[i] != 0 && !all_zero(ip_bytes, width)) zero[i] = 0;
        }
        if (f % m_IpHeight != m_IpHeight - 1) continue;

        const uint32_t row = f / m_IpHeight;
        for (size_t i = 0; i < num_ips; ++i) {
            const uint32_t ip_type = tk_ip_entry_type(m_IpList[i]);
            const bool is_zero = zero[i] != 0;
            const uint32_t code = is_zero ? TK_2D_CODE_ALL_ZERO : TK_2D_CODE_NONE;
            m_FullHashInfo.push_back(tk_2d_hash_word(crcs[i], ip_type, code));
            if (is_zero && verbose) {
                print_debug(HASH_DEBUG_LEVEL, "\t All zero ip found, row:%d ip_index:%d", row,
                            static_cast<uint32_t>(i));
            }
            // Zero rows are never sent, so they never make a library.
            if ((ip_type < TK_IP_TYPE_LIB_CNT || ip_type == TK_IP_TYPE_ERAM) && !is_zero) {
                ++m_LibCandidates[ip_type][crcs[i]];
            }
            crcs[i] = 0;
            zero[i] = 1;
        }
    }
    ORBEX_REQUIRE(m_FullHashInfo.size() == uint64_t{m_NumRows} * m_NumBlocks,
                  "m_FullHashInfo.size() == (m_NumRows * m_NumBlocks)");
}
