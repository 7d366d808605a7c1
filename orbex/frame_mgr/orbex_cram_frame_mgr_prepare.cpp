// Preparing a YW build: the DRA and frame shape checks, the image split into one
// bitmap per SOF frame, the LUTRAM address-line reorder and in-use data lines, the
// extra S4 DRAs, the host's listed bits and the working images.
#include <algorithm>
#include <cstring>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"
#include "platform/devdb/devdb_cram_facts.h"

namespace {

// Listed-bit list translations (`cram_lutram_bits_mode`).
constexpr uint8_t LISTED_RBF_BITS = 1;
constexpr uint8_t LISTED_SOF_BITS = 2;

}  // namespace

void ORBEX_CRAM_FRAME_MGR::prepare_user_data(ORBEX_DBLOCK& block) {
    // The geometry comes from init_frame_mgr; without it there is nothing to prepare.
    ORBEX_REQUIRE(m_member.dras_count > 0 && m_member.dras_count <= 8 && m_member.dras.size() == m_member.dras_count,
                  "m_member.dras_count > 0 && m_member.dras_count <= 8");
    init_cram_image(m_member, block);
    check_frame_shape(block);
    check_dras();
    free_user_memory();
    split_image();

    const ORBEX_MGR_PARAM& param = *generator().get_mgr_param();
    ORBEX_MGR_TALKBACK& talkback = *generator().get_mgr_talkback();
    if (param.cram_lutram_reorder != 0) reorder_lutram();
    if (param.cram_lutram_info != 0) read_lutram_info();
    choose_fake_s4_segment(param);
    build_listed_bit_locations(param);
    talkback.listed_sof_bits.clear();
    talkback.listed_rbf_bits.clear();
    talkback.listed_edcrc_bits.clear();
    if (param.cram_random_filler != 0) set_random_filler(static_cast<uint16_t>(param.cram_random_filler & 0xFFFF));
    // Allocated whatever `cram_print_column_edcrc` says, so that any non-zero value
    // finds its running values.
    m_column_edcrc.assign(m_member.dras[0] - 1, 0);
    prepare_working_images();
    add_error_correction_values(param, talkback);
}

void ORBEX_CRAM_FRAME_MGR::check_frame_shape(const ORBEX_DBLOCK& block) {
    const FRAME_INFO* info = block.frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");
    check_cram_header_words(*info);
    // The check word holds the u16 filler and the u16 CRC, and the header the three u32
    // words: narrower words would have them written past their segments.
    ORBEX_CHECK(m_member.config_width_bytes >= 4);
    const uint64_t header_bytes = uint64_t{info->header_size} * m_member.config_width_bytes;
    ORBEX_REQUIRE(header_bytes >= 12 && header_bytes <= UINT32_MAX, "header_size * m_member.config_width_bytes >= 12");
    m_header_bytes = static_cast<uint32_t>(header_bytes);
}

void ORBEX_CRAM_FRAME_MGR::check_dras() const {
    const ORBEX_CRAM_MEMBER& m = m_member;
    for (uint32_t dra = 0; dra < m.dras_count; ++dra) {
        ORBEX_REQUIRE(devdb_yw_dra_fits(m.dras[dra]), "(m_member.dras[dra] & dra_max_mask) == 0");
    }
    bool dra_checked[8] = {};
    for (uint32_t dra = 0; dra < m.dras_count; ++dra) {
        const uint32_t order = m.dras_order[dra];
        ORBEX_REQUIRE(
            order < m.dras_count && !dra_checked[order],
            "m_member.dras_order[dra] < m_member.dras_count && dra_checked[m_member.dras_order[dra]] == false");
        dra_checked[order] = true;
    }
    // The first DRA sets the slot size and the column count: it cannot be empty.
    ORBEX_REQUIRE(m.dras[0] != 0, "m_member.dras[0] > 0");
    ORBEX_REQUIRE(m.dra_bits == uint64_t{m.dras[0]} * m.config_data_width,
                  "m_member.dra_bits == (m_member.dras[0] * m_member.config_data_width)");
    ORBEX_REQUIRE(
        m.bs_frame_bits == uint64_t{m.dra_bits} * m.dras_count && (m.bs_frame_bits % m.config_data_width) == 0,
        "m_member.bs_frame_bits == m_member.dra_bits * m_member.dras_count && (m_member.bs_frame_bits % "
        "m_member.config_data_width) == 0");
}

void ORBEX_CRAM_FRAME_MGR::free_user_memory() {
    m_memory_remap_user_cram_data.clear();
    m_yw_lutram_info.clear();
    m_has_lutram_info = false;
    m_column_edcrc.clear();
}

void ORBEX_CRAM_FRAME_MGR::split_image() {
    const uint32_t frame_bits = m_member.image_frame_bits;
    m_sof_frame_bytes = static_cast<uint32_t>((uint64_t{frame_bits} + 7) / 8);
    // image_bits (32 bits) equals frames x bits, so the bitmaps stay within 4 Gbit.
    m_memory_remap_user_cram_data.assign(uint64_t{m_member.image_frame_count} * m_sof_frame_bytes, 0);
    for (uint32_t frame = 0; frame < m_member.image_frame_count; ++frame) {
        copy_bits(m_member.image_data, uint64_t{frame} * frame_bits, sof_bitmap(frame), 0, frame_bits, true);
    }
}

void ORBEX_CRAM_FRAME_MGR::reorder_lutram() {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const uint32_t lines = m.addrlines_per_row;
    ORBEX_REQUIRE((m.image_frame_count % lines) == 0, "(m_member.image_frame_count % m_member.addrlines_per_row) == 0");
    // Each address line reads a frame of its own row, and each window lies in the frame.
    for (uint32_t addr = 0; addr < lines; ++addr) {
        ORBEX_REQUIRE(m.lutram_remap_addrlines[addr] < lines,
                      "m_member.lutram_remap_addrlines[addr] < m_member.addrlines_per_row");
    }
    for (uint32_t line = 0; line < m.lutram_datalines_count; ++line) {
        ORBEX_REQUIRE(uint64_t{m.lutram_datalines[line]} + DEVDB_LUTRAM_DATALINE_BITS <= m.image_frame_bits,
                      "m_member.lutram_datalines[line] + 16 <= m_member.image_frame_bits");
    }

    // Every source frame of a row is read before any frame of the row is written.
    std::vector<uint8_t> scratch(uint64_t{lines} * m_sof_frame_bytes);
    for (uint32_t row = 0; row < m.image_frame_count / lines; ++row) {
        const uint64_t row_base = uint64_t{row} * lines;
        for (uint32_t addr = 0; addr < lines; ++addr) {
            std::memcpy(scratch.data() + uint64_t{addr} * m_sof_frame_bytes,
                        sof_bitmap(static_cast<uint32_t>(row_base + m.lutram_remap_addrlines[addr])),
                        m_sof_frame_bytes);
        }
        for (uint32_t addr = 0; addr < lines; ++addr) {
            const uint8_t* source = scratch.data() + uint64_t{addr} * m_sof_frame_bytes;
            uint8_t* target = sof_bitmap(static_cast<uint32_t>(row_base + addr));
            for (uint32_t line = 0; line < m.lutram_datalines_count; ++line) {
                const uint32_t first = m.lutram_datalines[line];
                copy_bits(source, first, target, first, DEVDB_LUTRAM_DATALINE_BITS, true);
            }
        }
    }
}

void ORBEX_CRAM_FRAME_MGR::read_lutram_info() {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const uint32_t lines = m.addrlines_per_row;
    ORBEX_REQUIRE(m_yw_lutram_info.empty() && (m.image_frame_count % lines) == 0,
                  "m_yw_lutram_info == NULL && (m_member.image_frame_count % m_member.addrlines_per_row) == 0");
    // The flags sit in frame 50 of each row: shorter rows would read the next row's
    // frames, and the last row frames past the image.
    ORBEX_REQUIRE(lines > DEVDB_LUTRAM_INFO_FRAME, "m_member.addrlines_per_row > 50");
    // Each data line is a window of a SOF frame: more lines than the frame has bits only
    // repeat windows, and would size the in-use flags past the image itself.
    ORBEX_REQUIRE(m.lutram_datalines_count <= m.image_frame_bits,
                  orbex_sprintf("%u LUTRAM data lines are more than the %u bits of a SOF frame",
                                m.lutram_datalines_count, m.image_frame_bits));
    for (uint32_t line = 0; line < m.lutram_datalines_count; ++line) {
        ORBEX_REQUIRE(uint64_t{m.lutram_datalines[line]} + DEVDB_LUTRAM_DATALINE_BITS < m.image_frame_bits,
                      "m_member.lutram_datalines[line] + 16 < m_member.image_frame_bits");
    }

    const uint32_t rows = m.image_frame_count / lines;
    m_yw_lutram_info.assign(uint64_t{rows} * m.lutram_datalines_count, 0);
    for (uint32_t row = 0; row < rows; ++row) {
        const uint8_t* flags = sof_bitmap(static_cast<uint32_t>(uint64_t{row} * lines + DEVDB_LUTRAM_INFO_FRAME));
        for (uint32_t line = 0; line < m.lutram_datalines_count; ++line) {
            const uint32_t flag_bit = m.lutram_datalines[line] + DEVDB_LUTRAM_DATALINE_BITS;
            m_yw_lutram_info[uint64_t{row} * m.lutram_datalines_count + line] =
                (flags[flag_bit / 8] >> (flag_bit % 8)) & 1;
        }
    }
    m_has_lutram_info = true;
}

void ORBEX_CRAM_FRAME_MGR::choose_fake_s4_segment(const ORBEX_MGR_PARAM& param) {
    const uint32_t mask = param.s4_extra_dra_mask;
    const bool usable = mask != 0 && param.s4_mode != 0 && uint64_t{mask} < (uint64_t{1} << m_member.dras_count);
    m_dra_fake_s4_segment = usable ? static_cast<uint8_t>(mask & 0xFF) : 0;
    m_extra_dra_limit =
        m_dra_fake_s4_segment != 0 && param.s4_extra_dra_limit <= m_member.dras_count ? param.s4_extra_dra_limit : 0;
}

void ORBEX_CRAM_FRAME_MGR::build_listed_bit_locations(const ORBEX_MGR_PARAM& param) {
    const ORBEX_CRAM_MEMBER& m = m_member;
    m_listed_bit_locations.clear();
    if (param.cram_lutram_bits.empty()) return;

    std::vector<uint32_t> list = param.cram_lutram_bits;
    const std::span<const uint32_t> frame_map(m.bs_frame_to_sof_frame_map, m.bs_frame_count);
    if (param.cram_lutram_bits_mode == LISTED_RBF_BITS) {
        list = map_index_pairs_unsigned(m_device_header, frame_map,
                                        std::span<const uint32_t>(m.rbf_to_sof_map, m.rbf_to_sof_map_size),
                                        m.bs_frame_count, m.bs_frame_bits, list);
    } else if (param.cram_lutram_bits_mode != LISTED_SOF_BITS) {
        list = map_index_pairs_signed(m_device_header, frame_map,
                                      std::span<const uint32_t>(m.edcrc_to_sof_map, m.bs_frame_bits), m.bs_frame_count,
                                      m.bs_frame_bits, list);
    }
    m_listed_bit_locations = build_bit_locations(m_device_header, m.image_frame_count, m.image_frame_bits, list);
}

void ORBEX_CRAM_FRAME_MGR::prepare_working_images() {
    const uint32_t frame_bytes = m_member.bs_frame_bits / 8;
    m_edcrc_image.assign(frame_bytes, 0);
    m_column_image.assign(frame_bytes, 0);
    // RBF positions without an image bit behind them, for devices that drive them to 1.
    m_dummy_mask.assign(frame_bytes, 0);
    const uint32_t mapped = std::min(m_member.bs_frame_bits, m_member.rbf_to_sof_map_size);
    for (uint32_t rbf = 0; rbf < mapped; ++rbf) {
        if (m_member.rbf_to_sof_map[rbf] == RBF_TO_SOF_SKIP_CONV_DUMMY)
            m_dummy_mask[rbf / 8] |= static_cast<uint8_t>(1u << (rbf % 8));
    }
}
