// The LSM sector record: what the LSM firmware reads about one sector of the sector
// array (its scan selects, timer deltas, kind and index, CRAM and ERAM data-register
// sizes, block-bus chain lengths, MLAB positions and clock network), 104 bytes,
// little-endian, and the debug text that shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/devdb/devdb_tk_facts.h"

// The record size the LSM firmware expects.
inline constexpr uint32_t ORBEX_TK_LSM_RECORD_SIZE = 104;
// The MLAB offset entries of the record.
inline constexpr uint32_t ORBEX_TK_LSM_MLAB_ENTRIES = DEVDB_LSM_MLAB_ENTRIES;

// The record's fields by the names of the debug text. Values the record packs into
// 8- or 16-bit fields are kept whole: the record ORs them into their 32-bit words
// without masking.
struct ORBEX_TK_LSM_RECORD {
    uint32_t cnoc_x = 0;  // shown in the debug text only
    uint32_t cnoc_y = 0;
    uint32_t ret_path_sel = 0;
    uint32_t cntr_sel0 = 0;
    uint32_t cntr_sel1 = 0;
    uint32_t global_tmr_delta = 0;  // delta 0 | delta 1 << 8
    uint32_t sector_type = 0;       // array type | sector index << 8
    uint32_t dr0_width_words = 0;
    uint32_t dr1_width_words = 0;
    uint32_t dr0_eram_columns = 0;
    uint32_t dr1_eram_columns = 0;
    uint32_t cram_pwrup_bb_len = 0;
    uint32_t bias_gen_bb_len = 0;
    uint32_t clk_network_bb_len = 0;
    // False under QB 4-CNOC addressing, whose firmware takes no MLAB offsets.
    bool mlab_supported = true;
    std::vector<int16_t> mlab_byte_offsets;  // the entries written, at most 20
    std::vector<uint8_t> clk_network_masks;  // the code bytes, at most 32
};

// Writes the record into its 104 bytes (already zero); a smaller room or more entries
// than the record holds are internal errors.
void tk_write_lsm_record(const ORBEX_TK_LSM_RECORD& record, std::span<uint8_t> room);

// The sector's debug text, one line per field.
std::string tk_lsm_record_debug_text(const ORBEX_TK_LSM_RECORD& record);
