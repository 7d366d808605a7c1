// The combined prediction of CRAM IP rows: each IP row is sent in whichever form has
// the most zero bytes — as it is, XORed with library 0 or 1, or (4-CNOC) with the bytes
// of one class XORed with those of an earlier frame of the row.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// The score of a candidate: the more zero bytes, the better it deflates.
uint64_t zero_count(const std::vector<uint8_t>& bytes) {
    return static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), uint8_t{0}));
}

}  // namespace

// Row by row, copies the row's frames, then for each uncoded IP of this type builds every
// candidate residual. It writes the one with the most zeros back into the block and records its
// code. Returns how many IP rows were replaced, and returns 0 when the engine holds no IP of this
// type.
uint32_t ORBEX_TK_2D_ENGINE::run_targeted_row_history_prediction(uint32_t ip_type, std::span<const uint8_t> lib0,
                                                                 std::span<const uint8_t> lib1) {
    const size_t num_ips = m_IpList.size();
    ORBEX_REQUIRE(num_ips != 0, "num_ips > 0");
    print_debug(MERGE_DEBUG_LEVEL, "Running targeted and row-history prediction on sector x:%d y:%d, IP:%d \n",
                m_SectorX, m_SectorY, ip_type);
    const uint32_t frame_count = m_blk->get_number_of_frames();
    ORBEX_REQUIRE(frame_count % m_IpHeight == 0, "num_frames % m_IpHeight == 0");
    // An engine without IPs of this type has nothing to choose.
    if (!holds_ip_type(ip_type)) return 0;
    check_library_fits(ip_type, lib0.size());
    check_library_fits(ip_type, lib1.size());

    // Frame 0's size is the stride for every frame. copy_frame stops with an error if a later
    // frame exceeds its stride-sized slot.
    const uint32_t stride = m_blk->get_frame_size(0);
    const uint32_t lag = row_lag(true);
    // The row's frames are copied once before any IP is written, so every IP of the row reads the
    // frame bytes as they were read.
    std::vector<uint8_t> row_frames(uint64_t{stride} * m_IpHeight);
    std::vector<uint8_t> raw, with_lib0, with_lib1, history1, history2;
    uint32_t replaced = 0;
    for (uint32_t row = 0; row < frame_count / m_IpHeight; ++row) {
        const uint32_t first_frame = row * m_IpHeight;
        for (uint32_t i = 0; i < m_IpHeight; ++i) {
            copy_frame(first_frame + i, std::span<uint8_t>(row_frames).subspan(uint64_t{i} * stride, stride),
                       "m_blk->get_frame_data(frame_no + i, frame_data + i*frame_size)");
        }
        for (size_t ip = 0; ip < num_ips; ++ip) {
            if (tk_ip_entry_type(m_IpList[ip]) != ip_type) continue;
            // An IP row that is already settled keeps its bytes.
            const size_t index = hash_index(row, ip);
            if (tk_2d_hash_code(m_FullHashInfo[index]) != TK_2D_CODE_NONE) continue;
            const uint32_t width = tk_ip_entry_width(m_IpList[ip]);
            const uint32_t slice = align_ip_width(width, ip_type);
            const uint32_t offset = m_IpOffsets[ip];
            // Candidates are packed as k * width + b with no padding, while the libraries are
            // indexed by the aligned slice width.
            const size_t bytes = uint64_t{width} * m_IpHeight;
            raw.resize(bytes);
            with_lib0.resize(bytes);
            with_lib1.resize(bytes);
            for (uint32_t k = 0; k < m_IpHeight; ++k) {
                const uint8_t* frame = row_frames.data() + uint64_t{k} * stride + offset;
                for (uint32_t b = 0; b < width; ++b) {
                    const size_t at = uint64_t{k} * width + b;
                    const size_t in_lib = uint64_t{k} * slice + b;
                    raw[at] = frame[b];
                    with_lib0[at] = static_cast<uint8_t>(lib0[in_lib] ^ frame[b]);
                    with_lib1[at] = static_cast<uint8_t>(lib1[in_lib] ^ frame[b]);
                }
            }
            // The row-history residual of one byte class, from the frames as they are.
            auto history = [&](std::vector<uint8_t>& out, uint32_t byte_class) {
                out = raw;
                for (uint32_t k = 0; k < m_IpHeight; ++k) {
                    // With 4-CNOC, row_window admits k from 26 and the lag is 18, so k - lag never
                    // goes below zero. Frames before 26 keep their raw bytes.
                    if (!row_window(k, true)) continue;
                    for (uint32_t b = 0; b < width; ++b) {
                        if (ip_byte_class(ip_type, b) != byte_class) continue;
                        // The reference comes from raw rather than out, so no reference byte is
                        // itself a residual. Bytes of other classes stay raw.
                        out[uint64_t{k} * width + b] ^= raw[uint64_t{k - lag} * width + b];
                    }
                }
            };

            // Raw bytes are the starting choice with no code. A candidate wins only with strictly
            // more zeros, so ties keep the earlier form in the order raw, lib 0, lib 1, class 1,
            // class 2. For example, with 10 raw zeros and 30 for both libraries, lib 0 is chosen.
            uint64_t best = zero_count(raw);
            uint32_t code = TK_2D_CODE_NONE;
            const std::vector<uint8_t>* chosen = &raw;
            auto consider = [&](const std::vector<uint8_t>& candidate, uint32_t candidate_code) {
                const uint64_t zeros = zero_count(candidate);
                if (zeros <= best) return;
                best = zeros;
                code = candidate_code;
                chosen = &candidate;
            };
            consider(with_lib0, TK_2D_CODE_TARGET_LIB0);
            consider(with_lib1, TK_2D_CODE_TARGET_LIB1);
            if (m_Qb4Cnoc) {
                history(history1, 1);
                history(history2, 2);
                consider(history1, TK_2D_CODE_ROW_CLASS1);
                consider(history2, TK_2D_CODE_ROW_CLASS2);
            }

            // When the raw bytes win, the frames are left as they are and the code stays
            // TK_2D_CODE_NONE.
            if (code == TK_2D_CODE_NONE) continue;
            set_code(index, code);
            for (uint32_t k = 0; k < m_IpHeight; ++k) {
                for (uint32_t b = 0; b < width; ++b) {
                    ORBEX_REQUIRE(
                        m_blk->update_frame_data(first_frame + k, offset + b, (*chosen)[uint64_t{k} * width + b]),
                        "m_blk->update_frame_data(actual_frame, actual_offset, "
                        "iprow_data[frame_offset * ip_width + i] )");
                }
            }
            ++replaced;
        }
    }
    return replaced;
}
