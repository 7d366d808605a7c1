// Row prediction: an IP row whose bytes of one class mostly repeat those of an earlier
// frame (a fixed distance back in the same row, or the frame before for ERAM) is sent as
// the XOR with that frame, which is mostly zero.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/base/cfg.h"

namespace {

constexpr uint32_t LAG_4CNOC = 18;
constexpr uint32_t FIRST_PREDICTED_4CNOC = 26;
constexpr uint32_t LAG = 4;
// Without 4-CNOC, frames 40 to 59 of a row are never predicted.
constexpr uint32_t GAP_FIRST = 40;
constexpr uint32_t GAP_END = 60;
constexpr uint32_t ERAM_LAG = 1;

constexpr int DEFAULT_ZERO_PERCENTAGE = 110;

// Byte classes 1 and 2 are predicted separately.
constexpr uint32_t CLASS_COUNT = 2;

// A row entry: width in bits 0-11, class in 12-13, IP type in 14-18, byte offset from 19.
constexpr uint64_t ROW_WIDTH_LIMIT = 1u << 12;
constexpr uint64_t ROW_OFFSET_LIMIT = 1u << 13;

struct ROW_ENTRY {
    uint32_t offset;
    uint32_t width;
    uint32_t byte_class;
    uint32_t ip_type;
};

uint32_t pack_row_entry(const ROW_ENTRY& e) {
    ORBEX_REQUIRE(
        e.width < ROW_WIDTH_LIMIT && e.offset < ROW_OFFSET_LIMIT,
        orbex_sprintf("An IP of %u bytes at frame byte %u does not fit a row-prediction entry", e.width, e.offset));
    return e.offset << 19 | e.byte_class << 12 | e.ip_type << 14 | e.width;
}

ROW_ENTRY unpack_row_entry(uint32_t packed) {
    return {packed >> 19, packed & 0xFFF, (packed >> 12) & 3, (packed >> 14) & 0x1F};
}

// Per IP position and byte class: bytes that are zero and bytes equal to the reference.
struct ROW_COUNTS {
    std::array<uint64_t, CLASS_COUNT> zero{};
    std::array<uint64_t, CLASS_COUNT> equal{};
};

// How far the repetition beats the zero bytes, in percent; an IP without zero bytes is
// weighed against its bit count.
uint64_t repeat_ratio(uint64_t equal, uint64_t zero, uint64_t bits) {
    return zero != 0 ? equal * 100 / zero : (equal + bits) * 100 / bits;
}

}  // namespace

uint32_t ORBEX_TK_2D_ENGINE::row_lag(bool per_row) const {
    if (!per_row) return ERAM_LAG;
    return m_Qb4Cnoc ? LAG_4CNOC : LAG;
}

bool ORBEX_TK_2D_ENGINE::row_window(uint64_t k, bool per_row) const {
    if (!per_row) return k >= ERAM_LAG;
    if (m_Qb4Cnoc) return k >= FIRST_PREDICTED_4CNOC;
    return (k >= LAG && k < GAP_FIRST) || k >= GAP_END;
}

uint32_t ORBEX_TK_2D_ENGINE::run_row_prediction(uint32_t ip_type, bool per_row) {
    m_RowIps.clear();
    const bool verbose = orbex_get_util_debug_level() >= MERGE_DEBUG_LEVEL;
    if (verbose) {
        print_debug(MERGE_DEBUG_LEVEL, "Running row prediction on sector x:%d y:%d, IP:%d", m_SectorX, m_SectorY,
                    ip_type);
    }
    // A negative percentage, read as unsigned, lets no IP row qualify.
    const uint64_t percentage =
        static_cast<uint32_t>(cfg_get_int_value("orbex_row_prediction_zero_percentage", DEFAULT_ZERO_PERCENTAGE));
    const uint32_t lag = row_lag(per_row);
    const size_t num_ips = m_IpList.size();
    // An engine without IPs of this type has nothing to count.
    const uint32_t frame_count = holds_ip_type(ip_type) ? m_blk->get_number_of_frames() : 0;
    std::vector<ROW_COUNTS> counts(num_ips);
    uint32_t found = 0;
    for (uint32_t f = 0; f < frame_count; ++f) {
        const uint32_t k = f % m_IpHeight;
        const uint32_t row = f / m_IpHeight;
        if (row_window(per_row ? k : f, per_row)) {
            const std::span<const uint8_t> frame = frame_view(f);
            const std::span<const uint8_t> reference = frame_view(f - lag);
            for (size_t ip = 0; ip < num_ips; ++ip) {
                const uint32_t width = tk_ip_entry_width(m_IpList[ip]);
                if (tk_ip_entry_type(m_IpList[ip]) != ip_type) continue;
                if (tk_2d_hash_code(m_FullHashInfo[hash_index(row, ip)]) != TK_2D_CODE_NONE || width == 0) continue;
                const uint32_t offset = m_IpOffsets[ip];
                for (uint32_t b = 0; b < width; ++b) {
                    const uint32_t byte_class = ip_byte_class(ip_type, b);
                    if (byte_class == 0) continue;
                    const uint8_t value = frame[offset + b];
                    counts[ip].zero[byte_class - 1] += value == 0;
                    counts[ip].equal[byte_class - 1] += value == reference[offset + b];
                }
            }
        }
        if (k != m_IpHeight - 1) continue;

        for (size_t ip = 0; ip < num_ips; ++ip) {
            if (tk_ip_entry_type(m_IpList[ip]) != ip_type) continue;
            const size_t index = hash_index(row, ip);
            const uint32_t width = tk_ip_entry_width(m_IpList[ip]);
            // A zero-width IP has nothing to predict (and no bits to weigh against).
            if (tk_2d_hash_code(m_FullHashInfo[index]) != TK_2D_CODE_NONE || width == 0) continue;
            const uint64_t bits = uint64_t{width} * 8;
            const uint64_t ratio1 = repeat_ratio(counts[ip].equal[0], counts[ip].zero[0], bits);
            const uint64_t ratio2 = repeat_ratio(counts[ip].equal[1], counts[ip].zero[1], bits);
            if (ratio1 <= percentage && ratio2 <= percentage) continue;
            const uint32_t byte_class = ratio2 < ratio1 ? 1 : 2;
            set_code(index, byte_class == 1 ? TK_2D_CODE_ROW_CLASS1 : TK_2D_CODE_ROW_CLASS2);
            m_RowIps.emplace(row, pack_row_entry({m_IpOffsets[ip], width, byte_class, ip_type}));
            if (verbose) {
                print_debug(MERGE_DEBUG_LEVEL, "Found row IP at row: %d IP index: %d\n", row,
                            static_cast<uint32_t>(ip));
            }
            ++found;
        }
        std::fill(counts.begin(), counts.end(), ROW_COUNTS{});
    }

    write_row_residuals(per_row);
    print_debug(MERGE_DEBUG_LEVEL, "Found %d row IP", found);
    return found;
}

// The residuals are formed from the frames as they were before any of them was written,
// kept in a ring of the last 2 x lag frames, so no reference is itself a residual.
void ORBEX_TK_2D_ENGINE::write_row_residuals(bool per_row) {
    if (m_RowIps.empty()) return;
    const uint32_t lag = row_lag(per_row);
    const uint32_t ring_size = 2 * lag;
    std::vector<std::vector<uint8_t>> ring(ring_size);
    auto copy_into = [&](std::vector<uint8_t>& slot, uint32_t frame) {
        slot.assign(m_blk->get_frame_size(frame), 0);
        copy_frame(frame, slot);
    };
    auto write_entries = [&](uint32_t row, uint32_t frame, const std::vector<uint8_t>& current,
                             const std::vector<uint8_t>& reference) {
        const auto [first, last] = m_RowIps.equal_range(row);
        for (auto it = first; it != last; ++it) {
            const ROW_ENTRY entry = unpack_row_entry(it->second);
            for (uint32_t b = 0; b < entry.width; ++b) {
                if (entry.ip_type != TK_IP_TYPE_ERAM && ip_byte_class(entry.ip_type, b) != entry.byte_class) continue;
                const uint32_t position = entry.offset + b;
                const uint8_t value = static_cast<uint8_t>(reference[position] ^ current[position]);
                ORBEX_REQUIRE(m_blk->update_frame_data(frame, position, value),
                              "m_blk->update_frame_data(actual_frame, ip_start+k, ref_frame_val ^ frame_val)");
            }
        }
    };

    if (per_row) {
        // Only the rows with entries change; each row refers to its own frames.
        for (auto it = m_RowIps.begin(); it != m_RowIps.end(); it = m_RowIps.upper_bound(it->first)) {
            const uint32_t row = it->first;
            for (uint32_t k = 0; k < m_IpHeight; ++k) {
                const uint32_t frame = static_cast<uint32_t>(uint64_t{row} * m_IpHeight + k);
                copy_into(ring[k % ring_size], frame);
                if (row_window(k, true)) write_entries(row, frame, ring[k % ring_size], ring[(k - lag) % ring_size]);
            }
        }
        return;
    }
    // ERAM: every frame refers to the frame before it, whatever that frame's row chose.
    const uint32_t frame_count = m_blk->get_number_of_frames();
    for (uint32_t frame = 0; frame < frame_count; ++frame) {
        copy_into(ring[frame % ring_size], frame);
        if (row_window(frame, false)) {
            write_entries(frame / m_IpHeight, frame, ring[frame % ring_size], ring[(frame - lag) % ring_size]);
        }
    }
}
