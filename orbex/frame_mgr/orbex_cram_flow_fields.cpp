/*
 * Assertion helpers that compare the CRAM geometry fields a description sets against those a flow
 * wants, plus the combined check for the WX and legacy flows. Each helper raises an internal error
 * through ORBEX_REQUIRE, and the message names the failing field and the condition it broke. The
 * flow check calls the helpers in a fixed order, so the first unmet condition is the one reported.
 */
#include "orbex/frame_mgr/orbex_cram_flow_fields.h"

#include <string>

#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_cram_common.h"

void require_cram_table(const void* table, bool wanted, const char* field) {
    // The comparison covers both directions: a wanted table that is present passes, and so does an
    // unwanted table that is absent.
    ORBEX_REQUIRE((table != nullptr) == wanted, std::string("m_member.") + field + (wanted ? " != NULL" : " == NULL"));
}

void require_cram_value(uint32_t value, bool wanted, const char* field) {
    ORBEX_REQUIRE((value != ORBEX_INVALID_DWORD) == wanted,
                  std::string("m_member.") + field + (wanted ? " != " : " == ") + "ORBEX_INVALID_DWORD");
}

void require_s4_maps(const ORBEX_CRAM_MEMBER& m, bool wanted) {
    // The two requirements split the cases. When wanted, only the first can fail; when unwanted,
    // only the second. The map and the bit count must agree, so one set without the other fails
    // either way.
    ORBEX_REQUIRE(!wanted || (m.s4_sof_to_rbf_map != nullptr && m.image_s4_frame_bits != ORBEX_INVALID_DWORD),
                  "m_member.s4_sof_to_rbf_map != NULL && m_member.image_s4_frame_bits != ORBEX_INVALID_DWORD");
    ORBEX_REQUIRE(wanted || (m.s4_sof_to_rbf_map == nullptr && m.image_s4_frame_bits == ORBEX_INVALID_DWORD),
                  "m_member.s4_sof_to_rbf_map == NULL && m_member.image_s4_frame_bits == ORBEX_INVALID_DWORD");
}

void require_lutram_edcrc_fields(const ORBEX_CRAM_MEMBER& m, bool wanted) {
    require_cram_value(m.sof_include_edcrc_bits, wanted, "sof_include_edcrc_bits");
    require_cram_value(m.parallel_frame_size, wanted, "parallel_frame_size");
    // Odd-bit flipping is barred only when the fields are unwanted; a wanted set may have it
    // either way.
    ORBEX_REQUIRE(wanted || !m.lutram_odd_bit_flip, "m_member.lutram_odd_bit_flip == false");
    require_cram_table(m.lutram_info, wanted, "lutram_info");
    require_cram_value(m.lutram_block_count, wanted, "lutram_block_count");
    require_cram_value(m.lutram_block_bits, wanted, "lutram_block_bits");
    require_cram_value(m.lutram_block_bits_offset, wanted, "lutram_block_bits_offset");
    require_cram_value(m.lutram_row_size, wanted, "lutram_row_size");
    require_cram_value(m.rscnt26_bit_col_offset, wanted, "rscnt26_bit_col_offset");
    require_cram_value(m.rscnt26_bit_row_offset, wanted, "rscnt26_bit_row_offset");
}

void check_wx_legacy_fields(const ORBEX_CRAM_MEMBER& m, uint32_t flow) {
    // Any flow other than the legacy one picks the WX message and the WX branches. The first check
    // still demands that algo equal the given flow.
    const bool legacy = flow == ORBEX_CRAM_LEGACY_FLOW;
    ORBEX_REQUIRE(m.algo == flow,
                  legacy ? "m_member.algo == ORBEX_CRAM_LEGACY_FLOW" : "m_member.algo == ORBEX_CRAM_WX_FLOW");
    require_cram_table(m.sof_to_rbf_map, true, "sof_to_rbf_map");
    require_s4_maps(m, legacy);
    if (legacy) {
        require_cram_value(m.dras_count, true, "dras_count");
    } else {
        // A flash and a non-flash DR segment count.
        ORBEX_REQUIRE(m.dras_count == 2, "m_member.dras_count == 2");
    }
    ORBEX_REQUIRE(!m.dras.empty(), "m_member.dras != NULL");
    // Neither flow has DRA slots, so the DRA order, DRA bit count and bit table must all be
    // absent. Only the legacy flow keeps the S4 table.
    ORBEX_REQUIRE(m.dras_order.empty(), "m_member.dras_order == NULL");
    require_cram_value(m.dra_bits, false, "dra_bits");
    require_cram_table(m.dra_bit_info, false, "dra_bit_info");
    require_cram_table(m.dra_s4_info, legacy, "dra_s4_info");
    require_cram_value(m.lutram_datalines_count, false, "lutram_datalines_count");
    require_cram_table(m.lutram_datalines, false, "lutram_datalines");
    require_cram_value(m.addrlines_per_row, false, "addrlines_per_row");
    require_cram_table(m.lutram_remap_addrlines, false, "lutram_remap_addrlines");
    require_cram_table(m.sof_to_edcrc_map, false, "sof_to_edcrc_map");
    require_cram_table(m.edcrc_to_sof_map, false, "edcrc_to_sof_map");
    if (legacy) {
        ORBEX_REQUIRE(m.phantomless_map.empty(), "m_member.phantomless_map.size() == 0");
    } else {
        // Every SOF frame is a bitstream frame and has its phantomless row.
        ORBEX_REQUIRE(m.bs_frame_count == m.image_frame_count, "m_member.bs_frame_count == m_member.image_frame_count");
        ORBEX_REQUIRE(m.phantomless_map.size() == m.image_frame_count,
                      "m_member.phantomless_map.size() == m_member.image_frame_count");
    }
    require_lutram_edcrc_fields(m, legacy);
}
