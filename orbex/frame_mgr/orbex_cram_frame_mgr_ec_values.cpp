// The error-correction option values of a YW build: the signatures of single and
// double bit errors along a frame (horizontal) and along a column of frames
// (vertical), and where the EDCRC stops when the device checks fewer frames.
#include <array>

#include "orbex/core/orbex_util_crc.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"

namespace {

// x^32 + x^15 + x^4 + 1.
constexpr std::array<uint8_t, 32> error_signature_taps() {
    // Index i holds the coefficient of x^i; the x^32 term has no slot, since the array only spans
    // degrees 0 to 31.
    std::array<uint8_t, 32> taps{};
    taps[0] = 1;
    taps[4] = 1;
    taps[15] = 1;
    return taps;
}

constexpr std::array<uint8_t, 32> SIGNATURE_TAPS = error_signature_taps();

uint32_t signature(uint64_t message_bits, uint64_t bit0, uint64_t bit1) {
    // Horizontal and vertical values share these taps, so they differ only in message length and
    // in the pair of bit positions.
    return crc32_of_bit_pair(message_bits, bit0, bit1, SIGNATURE_TAPS);
}

}  // namespace

void ORBEX_CRAM_FRAME_MGR::add_error_correction_values(const ORBEX_MGR_PARAM& param,
                                                       ORBEX_MGR_TALKBACK& talkback) const {
    const ORBEX_CRAM_MEMBER& m = m_member;
    std::vector<TALKBACK_OB_VALUE>& values = talkback.option_values;
    // This one test sets both the length of the column and whether the stop-frame value is
    // emitted.
    const bool edcrc_stops_early = devdb_edcrc_stops_early(m.fake_edcrc_frame_count, m.bs_frame_count);

    // Modes 0 and 1 emit every signature, flagged 1 only in mode 0; any other mode emits just the
    // generator option, with value 1 and flag 0.
    if (param.cram_ec_mode <= 1) {
        const uint8_t flag = param.cram_ec_mode == 0 ? 1 : 0;
        const uint64_t frame_bits = devdb_yw_ec_frame_bits(m.dras[0], m.config_data_width, m.dras_count);
        values.push_back({DEVDB_OB_HORIZONTAL_EC_1, signature(frame_bits, 0, 0), flag});
        values.push_back({DEVDB_OB_HORIZONTAL_EC_2, signature(frame_bits, 0, 1), flag});
        values.push_back({DEVDB_OB_HORIZONTAL_EC_3, signature(frame_bits, 0, DEVDB_YW_EC_FRAME_BIT), flag});

        // With 100 checked frames out of 400, the column spans 100 frames rather than 400.
        const uint64_t frames = edcrc_stops_early ? m.fake_edcrc_frame_count : m.bs_frame_count;
        const uint64_t column_bits = devdb_yw_ec_column_bits(frames, m.dras_count, m.config_data_width);
        const std::array<std::pair<uint32_t, uint64_t>, 6> vertical = {
            {{DEVDB_OB_VERTICAL_EC_1, 0},
             {DEVDB_OB_VERTICAL_EC_2, 1},
             {DEVDB_OB_VERTICAL_EC_3, 31},
             {DEVDB_OB_VERTICAL_EC_4, 32},
             {DEVDB_OB_VERTICAL_EC_5, 96},
             {DEVDB_OB_VERTICAL_EC_6, DEVDB_YW_EC_COLUMN_BIT}}};
        // Each vertical value pairs bit 0 with the listed bit, as the horizontal ones do.
        for (const auto& [type, bit] : vertical) values.push_back({type, signature(column_bits, 0, bit), flag});
        values.push_back({DEVDB_OB_EN_EC_GEN, 0, flag});
    } else {
        values.push_back({DEVDB_OB_EN_EC_GEN, 1, 0});
    }
    // This is emitted in every mode, and holds a zero-based index: 100 checked frames give 99.
    if (edcrc_stops_early) values.push_back({DEVDB_OB_EDCRC_STOP_FRAME, m.fake_edcrc_frame_count - 1, 1});
}
