// The EDCRC of legacy-flow frames: the CRC fed DRA by DRA, and the LUTRAM bits that
// LUTRAM frames leave out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr_edcrc.h"
#include "platform/base/msg_internal_error.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

constexpr uint32_t FRAME_BITS = 24;

// Byte-wide words: eight DRAs of three bits, DRA 1 with one dummy bit and DRA 7 with
// two; the three bits before them are not covered. Three SOF frames: frame 0 a LUTRAM
// frame of column 0 (base frame 2), frame 1 none. The LUTRAM row starts at SOF bit 4:
// two blocks of five bits with one bit between them (bits 4-8 and 10-14); its RSCNT26
// flag is bit 4 + 2 of frame 2.
struct EDCRC_SETUP {
    EDCRC_SETUP() {
        m.image_frame_count = 3;
        m.image_frame_bits = FRAME_BITS;
        m.config_data_width = 8;
        m.dras = {0, 1, 0, 0, 0, 0, 0, 2};
        m.dras_count = 8;
        m.parallel_frame_size = 3;
        m.sof_include_edcrc_bits = 3;
        m.lutram_info = lutram_info;
        m.lutram_block_count = 2;
        m.lutram_block_bits = 5;
        m.lutram_block_bits_offset = 1;
        m.lutram_row_size = 11;
        m.rscnt26_bit_col_offset = 0;
        m.rscnt26_bit_row_offset = 2;
        // Frames 0 and 1 all ones.
        for (uint64_t k = 0; k < 2 * FRAME_BITS; ++k) reference::set_bit(rows, k, true);
    }

    uint32_t edcrc(uint32_t frame) {
        const ORBEX_CRAM_IMAGE_VIEW view{rows, 3, FRAME_BITS};
        return compute_frame_edcrc(m, view, frame, {columns, lutram_rows}, scratch);
    }

    // The rule, one bit at a time: from 1, per DRA from the last its dummy bits as
    // zeros, then its frame bits.
    uint32_t reference_edcrc(const std::vector<uint32_t>& cleared) const {
        uint8_t data[3] = {0xFF, 0xFF, 0xFF};
        for (uint32_t bit : cleared) reference::set_bit(data, bit, false);
        uint32_t value = 1;
        uint64_t pos = m.sof_include_edcrc_bits;
        for (int dra = 7; dra >= 0; --dra) {
            value = reference::crc32_msb_update_bits(nullptr, 0, m.dras[dra], value, 0xF4ACFB13u);
            const uint64_t frame_part = m.parallel_frame_size - m.dras[dra];
            value = reference::crc32_msb_update_bits(data, pos, frame_part, value, 0xF4ACFB13u);
            pos += frame_part;
        }
        return value;
    }

    ORBEX_CRAM_MEMBER m;
    uint8_t lutram_info[3] = {0, 255, 1};
    std::vector<uint32_t> columns{2, 7};
    std::vector<uint32_t> lutram_rows{4};
    uint8_t rows[9] = {};
    std::vector<uint8_t> scratch;
};

TEST(LegacyCramEdcrc, LutramBitsLeftOutByFlagOrOddBitFlip) {
    EDCRC_SETUP t;
    const std::vector<uint32_t> whole_blocks{4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
    const std::vector<uint32_t> odd_bits{5, 6, 11, 12};  // positions 1 and 2 of each block
    struct CASE {
        const char* name;
        uint32_t frame;
        bool flag;
        bool odd_bit_flip;
        std::vector<uint32_t> cleared;
    };
    const CASE cases[] = {
        {"no LUTRAM frame", 1, true, true, {}},
        {"flag set", 0, true, false, whole_blocks},
        {"flag set wins over odd bits", 0, true, true, whole_blocks},
        {"odd bits", 0, false, true, odd_bits},
        {"neither", 0, false, false, {}},
    };
    for (const CASE& c : cases) {
        reference::set_bit(t.rows, 2 * FRAME_BITS + 6, c.flag);
        t.m.lutram_odd_bit_flip = c.odd_bit_flip;
        EXPECT_EQ(t.edcrc(c.frame), t.reference_edcrc(c.cleared)) << c.name;
    }
    // The mask works on a copy: the user data stays.
    EXPECT_EQ(t.rows[0], 0xFF);
    EXPECT_EQ(t.rows[1], 0xFF);
}

TEST(LegacyCramEdcrc, DescriptionFaults) {
    const std::string shape =
        "offset == m_member.image_frame_bits && (calculated_size == (m_member.parallel_frame_size * "
        "m_member.config_data_width))";
    struct CASE {
        const char* name;
        std::function<void(EDCRC_SETUP&)> edit;
        std::string text;
    };
    const CASE cases[] = {
        {"column past the list", [](auto& t) { t.lutram_info[0] = 2; },
         "m_member.lutram_info[sof_frame_no] < BYTE(m_lutram_simplified_col.size())"},
        {"no LUTRAM rows", [](auto& t) { t.lutram_rows.clear(); },
         "m_lutram_simplified_col.size() > 0 && m_lutram_simplified_row.size() > 0"},
        {"row size not what the blocks walk", [](auto& t) { t.m.lutram_row_size = 12; },
         "total_lutram_row == m_member.lutram_row_size"},
        {"blocks past 64 bits",
         [](auto& t) {
             t.m.lutram_block_count = 0xFFFFFFFF;
             t.m.lutram_block_bits = 0xFFFFFFFF;
             t.m.lutram_block_bits_offset = 0xFFFFFFFF;
         },
         "total_lutram_row == m_member.lutram_row_size"},
        {"row past the frame", [](auto& t) { t.lutram_rows = {14}; },
         "lutram row + lutram_row_size <= image_frame_bits"},
        {"flag frame past the image", [](auto& t) { t.columns[0] = 3; },
         "lutram base frame + rscnt26_bit_col_offset < image_frame_count"},
        {"flag bit past the frame", [](auto& t) { t.m.rscnt26_bit_row_offset = 20; },
         "lutram row bit + rscnt26_bit_row_offset < image_frame_bits"},
        {"more dummy bits than a DRA has", [](auto& t) { t.m.dras[7] = 4; }, shape},
        {"DRAs past the frame", [](auto& t) { t.m.parallel_frame_size = 4; }, shape},
        {"DRAs short of the frame", [](auto& t) { t.m.sof_include_edcrc_bits = 2; }, shape},
    };
    for (const CASE& c : cases) {
        EDCRC_SETUP fresh;
        c.edit(fresh);
        EXPECT_EQ(internal_error_text([&] { fresh.edcrc(0); }), c.text) << c.name;
    }
}

}  // namespace
