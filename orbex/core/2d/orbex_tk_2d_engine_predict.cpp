// Target prediction: IP rows that differ from a library in few enough bytes are sent as
// their XOR with it, which is mostly zero and deflates well.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/base/cfg.h"

namespace {

// The limit used when the configuration gives no orbex_target_mismatch_limit. An IP row qualifies
// only while its differing bytes, counted over all frames of the row, stay below the limit.
constexpr int DEFAULT_MISMATCH_LIMIT = 80;
// A target entry is offset << 16 | width.
constexpr uint64_t TARGET_FIELD_LIMIT = 0x10000;

// Wider IP types tolerate proportionally more differing bytes.
int64_t mismatch_limit(uint32_t ip_type) {
    const int limit = cfg_get_int_value("orbex_target_mismatch_limit", DEFAULT_MISMATCH_LIMIT);
    // For example, a configured limit of 80 gives 200 for type 2, 120 for type 3 and 80 for any
    // other type. Integer division rounds down, so 81 gives 202 for type 2.
    if (ip_type == 2) return int64_t{limit} * 5 / 2;
    if (ip_type == 3) return int64_t{limit} * 3 / 2;
    return limit;
}

// Packs the offset into the high 16 bits and the width into the low 16. apply_target_residuals
// unpacks them with >> 16 and & 0xFFFF, so offset 0x120 with width 0x40 becomes 0x01200040.
uint32_t target_entry(uint32_t offset, uint32_t width) {
    ORBEX_REQUIRE(
        offset < TARGET_FIELD_LIMIT && width < TARGET_FIELD_LIMIT,
        orbex_sprintf("An IP of %u bytes at frame byte %u does not fit a target-prediction entry", width, offset));
    return offset << 16 | width;
}

}  // namespace

// Compares every frame's IPs of this type with the library slice for the frame's position in its
// row. At each row's last frame, every IP row that is still uncoded and stayed under the limit
// gets the library's code and an entry in m_TargetIps. Returns how many IP rows qualified.
uint32_t ORBEX_TK_2D_ENGINE::run_target_prediction(uint32_t ip_type, std::span<const uint8_t> library,
                                                   uint32_t lib_index) {
    m_TargetIps.clear();
    const size_t num_ips = m_IpList.size();
    ORBEX_REQUIRE(num_ips != 0, "num_ips > 0");
    const bool verbose = orbex_get_util_debug_level() >= MERGE_DEBUG_LEVEL;
    if (verbose) {
        print_debug(MERGE_DEBUG_LEVEL, "Running target prediction on sector x:%d y:%d, IP:%d for lib %d\n", m_SectorX,
                    m_SectorY, ip_type, lib_index);
    }
    const int64_t limit = mismatch_limit(ip_type);
    check_library_fits(ip_type, library.size());

    const uint32_t code = lib_index == 0 ? TK_2D_CODE_TARGET_LIB0 : TK_2D_CODE_TARGET_LIB1;
    const uint32_t frame_count = m_blk->get_number_of_frames();
    std::vector<int64_t> mismatches(num_ips, 0);
    uint32_t found = 0;
    // An engine without IPs of this type has nothing to compare.
    const uint32_t frames_to_scan = holds_ip_type(ip_type) ? frame_count : 0;
    for (uint32_t f = 0; f < frames_to_scan; ++f) {
        const std::span<const uint8_t> frame = frame_view(f);
        // k is the frame's position within its row, and the library holds one aligned slice per
        // position. With m_IpHeight 4 and an aligned width of 16, frame 6 gives k = 2 and reads
        // from library byte 32.
        const uint64_t k = f % m_IpHeight;
        for (size_t ip = 0; ip < num_ips; ++ip) {
            // Once an IP reaches the limit its row is already rejected, so its remaining frames
            // are not compared.
            if (tk_ip_entry_type(m_IpList[ip]) != ip_type || mismatches[ip] >= limit) continue;
            const uint32_t width = tk_ip_entry_width(m_IpList[ip]);
            const uint8_t* bytes = frame.data() + m_IpOffsets[ip];
            const uint8_t* slice = library.data() + k * align_ip_width(width, ip_type);
            for (uint32_t b = 0; b < width; ++b) mismatches[ip] += bytes[b] != slice[b];
        }
        // The decision waits for the row's last frame, when each IP's count covers all m_IpHeight
        // frames.
        if (k != m_IpHeight - 1) continue;

        const uint32_t row = f / m_IpHeight;
        for (size_t ip = 0; ip < num_ips; ++ip) {
            if (tk_ip_entry_type(m_IpList[ip]) != ip_type || mismatches[ip] >= limit) continue;
            const size_t index = hash_index(row, ip);
            // An IP row that already holds a code keeps it, so a row coded by an earlier call is
            // not coded again here.
            if (tk_2d_hash_code(m_FullHashInfo[index]) != TK_2D_CODE_NONE) continue;
            set_code(index, code);
            m_TargetIps.emplace(row, target_entry(m_IpOffsets[ip], tk_ip_entry_width(m_IpList[ip])));
            if (verbose) {
                print_debug(MERGE_DEBUG_LEVEL, "Found target IP at row: %d IP index: %d, num mismatches: %d\n", row,
                            static_cast<uint32_t>(ip), static_cast<uint32_t>(mismatches[ip]));
            }
            ++found;
        }
        // Counts start from zero for the next row.
        std::fill(mismatches.begin(), mismatches.end(), 0);
    }
    print_debug(MERGE_DEBUG_LEVEL, "Found %d target IP", found);
    // ERAM residuals wait until row prediction has read the frames as they are.
    if (ip_type != TK_IP_TYPE_ERAM) apply_target_residuals(ip_type, library);
    return found;
}

// XORs each recorded IP row's frame bytes with the library in place, one byte at a time through
// get_frame_single_byte and update_frame_data. Either call failing stops with an error.
void ORBEX_TK_2D_ENGINE::apply_target_residuals(uint32_t ip_type, std::span<const uint8_t> library) {
    ORBEX_REQUIRE(ip_type < TK_IP_TYPE_MAX || ip_type == TK_IP_TYPE_ERAM,
                  "(ip_type < TK_IP_TYPE_MAX) || (ip_type == TK_IP_TYPE_ERAM)");
    // For ERAM the bound is the block's frame count rather than m_NumRows, and entries at or past
    // it are skipped.
    const uint64_t rows = ip_type == TK_IP_TYPE_ERAM ? m_blk->get_number_of_frames() : m_NumRows;
    for (const auto& [row, entry] : m_TargetIps) {
        if (row >= rows) continue;
        const uint32_t offset = entry >> 16;
        const uint32_t width = entry & 0xFFFF;
        const uint32_t slice = align_ip_width(width, ip_type);
        // The library must hold exactly one aligned slice per frame of a row.
        ORBEX_REQUIRE(library.size() == uint64_t{slice} * m_IpHeight, "lib_size == (lib_ip_width * m_IpHeight)");
        for (size_t p = 0; p < library.size(); ++p) {
            const uint32_t in_slice = static_cast<uint32_t>(p % slice);
            // Padding bytes past the IP's width inside an aligned slice are skipped. With width 10
            // and slice 12, p = 11 is skipped, while p = 12 maps to the row's second frame at the
            // IP's offset.
            if (in_slice >= width) continue;
            // Within 32 bits: the frame lies inside the row, the byte inside a 16-bit offset and width.
            const uint32_t frame = static_cast<uint32_t>(uint64_t{row} * m_IpHeight + p / slice);
            const uint32_t position = offset + in_slice;
            uint8_t frame_val = 0;
            ORBEX_REQUIRE(m_blk->get_frame_single_byte(frame, position, frame_val),
                          "m_blk->get_frame_single_byte(actual_frame, actual_offset , frame_val)");
            ORBEX_REQUIRE(m_blk->update_frame_data(frame, position, static_cast<uint8_t>(frame_val ^ library[p])),
                          "m_blk->update_frame_data(actual_frame, actual_offset, frame_val ^ lib_ptr[lib_offset] )");
        }
    }
}
