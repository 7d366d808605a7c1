// The LSM records of the sector-parameter manager: one per sector of the sector array
// inside the block's CNOC x window, made from the array's arguments and the sector's
// REGSCAN, CRAM, ERAM and BBUS blocks.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_tk_ssm_block_reader.h"
#include "orbex/frame_mgr/orbex_tk_ssm_clk_network.h"
#include "orbex/frame_mgr/orbex_tk_ssm_params_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ssm_timers.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_vdebug.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Columns of the sector array's CNOC_ADDRESSES rows.
constexpr uint32_t CNOC_X_COLUMN = 0;
constexpr uint32_t CNOC_Y_COLUMN = 1;
// Column 2 of CNOC_ADDRESSES is not read here. Column 3 gives the distance that drives the timer
// periods and deltas.
constexpr uint32_t CNOC_DISTANCE_COLUMN = 3;

// Columns of the sector array's BBUS_CHAIN_SIZES rows.
constexpr uint32_t CRAM_PWRUP_CHAIN_COLUMN = 1;
// Column 0 is not read. The clock-network chain length comes from DEVDB_CLK_NETWORK_CHAIN_COLUMN.
constexpr uint32_t BIAS_GEN_CHAIN_COLUMN = 2;

// Used to turn DRAS bit widths into words. The integer division truncates, so 100 bits become 3
// words.
constexpr uint32_t BITS_PER_WORD = 32;
// Entry count used for short-form records in place of ORBEX_TK_LSM_MLAB_ENTRIES. It also feeds the
// entry-size REQUIRE in read_mlab_offsets.
constexpr uint32_t SHORT_FORM_MLAB_ENTRIES = 10;
// The bytes the record gives the MLAB offsets, whatever their number.
constexpr uint32_t MLAB_OFFSET_BYTES = 40;

// Progress level both for the heading and for the per-record dumps. The dumps are built only when
// msg_progress_level reaches it.
constexpr int PROGRESS_LEVEL = 2;

// Looks up a block of one sector's generator by type. The caller's message names the missing
// block.
ORBEX_IBLOCK& sector_block(ORBEX_GEN& sector_gen, uint32_t type, const char* missing) {
    ORBEX_IBLOCK* block = sector_gen.get_block(type, false);
    ORBEX_REQUIRE(block != nullptr, missing);
    return *block;
}

// The byte offset of each MLAB (IP type 0) in the sector's IP row, from the IP kinds of
// the CRAM block's IP_INFO and their byte sizes in IP_SIZES row 0.
void read_mlab_offsets(const ORBEX_TK_SSM_BLOCK_READER& cram, uint32_t entries, bool supported,
                       ORBEX_TK_LSM_RECORD& record) {
    // IP_INFO has one row per IP of the sector row, and column 0 holds the IP kind. An argument
    // with zero width or zero rows is rejected even when MLABs are unsupported.
    const ORBEX_TK_SSM_ARG ip_info = cram.arg(DEVDB_ARGUMENT_IP_INFO);
    ORBEX_REQUIRE(ip_info.width() != 0, "arg_width > 0");
    const uint32_t ip_count = ip_info.rows();
    ORBEX_REQUIRE(ip_count != 0, "ip_count > 0");
    // The fixed 40 bytes divided by the entry count must give 2-byte entries. For example, 20
    // entries give 40 / 20 = 2.
    ORBEX_REQUIRE(MLAB_OFFSET_BYTES / entries == sizeof(int16_t), "mlab_byte_offsets_elem_size == sizeof(int16_t)");
    // The flag is set in both cases. When MLABs are unsupported no offsets are added.
    record.mlab_supported = supported;
    if (!supported) return;

    const ORBEX_TK_SSM_ARG ip_sizes = cram.arg(DEVDB_ARGUMENT_IP_SIZES);
    // Running byte offset of the current IP from the start of the row, which is the sum of the
    // sizes of all earlier IPs.
    uint64_t row_bytes = 0;
    // Stops after entries offsets, even if later IPs are MLABs. Example with M as the MLAB kind:
    // kinds [A, M, B, M] with sizes A=10, M=4, B=6 give offsets 10 and 20.
    for (uint32_t k = 0; k < ip_count && record.mlab_byte_offsets.size() < entries; ++k) {
        const uint32_t ip_type = ip_info.value(k, 0);
        if (ip_type == DEVDB_MLAB_IP_KIND) {
            // The firmware reads the entry's 16 bits as an unsigned byte offset, so any
            // offset up to 65535 is kept as its bit pattern; a wrapped larger one would
            // point the firmware at another IP.
            ORBEX_REQUIRE(row_bytes <= DEVDB_MLAB_OFFSET_MAX,
                          orbex_sprintf("MLAB byte offset %u of IP %u does not fit its 16-bit entry", row_bytes, k));
            record.mlab_byte_offsets.push_back(static_cast<int16_t>(static_cast<uint16_t>(row_bytes)));
        }
        // Row 0 of IP_SIZES is indexed by IP kind. With no IP_SIZES, the offset never grows and
        // every MLAB offset is 0.
        if (!ip_sizes.empty()) row_bytes += ip_sizes.value(0, ip_type);
    }
}

}  // namespace

// Built once per build_lsm_sector_params call and passed to lsm_record for each sector. Its
// references point at the generator's parameters and the grid block, so it must not outlive that
// call.
struct ORBEX_TK_SSM_PARAMS_MGR::LSM_CONTEXT {
    const ORBEX_MGR_PARAM& param;
    ORBEX_EBLOCK& sectors;
    ORBEX_TK_SSM_BLOCK_READER array;
    ORBEX_TK_SSM_ARG cnoc;
    ORBEX_TK_SSM_ARG chains;
    // ARRAY_TYPE values read once. lsm_record falls back to reading a single value for an index
    // past this vector.
    std::vector<uint32_t> array_types;
    ORBEX_TK_LSM_TIMERS timers;
    bool short_form;
    // ORBEX_TK_LSM_MLAB_ENTRIES, or SHORT_FORM_MLAB_ENTRIES for short-form records.
    uint32_t mlab_entries;
};

bool ORBEX_TK_SSM_PARAMS_MGR::build_lsm_sector_params(ORBEX_DBLOCK& block, ORBEX_GEN& gen, bool headers) {
    const uint32_t top_device_type = device_section(gen).get_top_device_type();
    const GRID grid = array_grid(gen, DEVDB_BLOCK_SECTOR_ARRAY);
    const ORBEX_TK_SSM_BLOCK_READER array(*grid.block);
    const ORBEX_TK_SSM_ARG cnoc = array.arg(DEVDB_ARGUMENT_CNOC_ADDRESSES);
    // 64-bit product of the two limited sides. The CNOC rows are indexed by y * x_count + x.
    const uint64_t sector_count = uint64_t{grid.x_count} * grid.y_count;

    // The maximum runs over every cell, including no-sector cells and cells outside the window.
    // This way every block of the array gets the same timer periods.
    uint32_t max_distance = 0;
    for (uint64_t k = 0; k < sector_count; ++k) {
        max_distance = std::max(max_distance, cnoc.value(k, CNOC_DISTANCE_COLUMN));
    }
    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    const bool short_form = short_lsm_record(top_device_type);
    const LSM_CONTEXT context{param,
                              *grid.block,
                              array,
                              cnoc,
                              array.arg(DEVDB_ARGUMENT_BBUS_CHAIN_SIZES),
                              array.params(DEVDB_PARAMETER_ARRAY_TYPE),
                              tk_lsm_timers(max_distance, param.advanced_s4 != 0),
                              short_form,
                              short_form ? SHORT_FORM_MLAB_ENTRIES : ORBEX_TK_LSM_MLAB_ENTRIES};
    orbex_debug_print(PROGRESS_LEVEL, "LSM Properties:\n");
    // Checked once, so the record text is formatted only when it will be printed.
    const bool show_records = msg_progress_level() >= PROGRESS_LEVEL;

    const uint32_t room = header_room(headers);
    const uint64_t frame_size = uint64_t{m_lsm_blk_param_size} + room;
    // The 64-bit sum is checked before narrowing, as in build_array_params.
    ORBEX_CHECK(frame_size <= UINT32_MAX);

    // Lower-half sectors stay in row order at the front; each row's upper-half sectors
    // follow all of them, row after row, each row in reverse x order. Under QB 4-CNOC
    // addressing all records are in row order.
    bool upper = false;
    // The second argument of insert_frame_at_end counts back from the end. Trace for row 0 with
    // L0, then U0a and U0b: [L0], [L0 U0a], [L0 U0b U0a]. Row 1's L1 goes 2 back: [L0 L1 U0b U0a].
    uint32_t upper_total = 0;
    for (uint32_t y = 0; y < grid.y_count; ++y) {
        uint32_t upper_in_row = 0;
        for (uint32_t x = 0; x < grid.x_count; ++x) {
            const uint64_t k = uint64_t{y} * grid.x_count + x;
            const uint32_t cnoc_x = cnoc.value(k, CNOC_X_COLUMN);
            const uint32_t cnoc_y = cnoc.value(k, CNOC_Y_COLUMN);
            const bool no_sector = cnoc_x == DEVDB_NO_SECTOR_CNOC && cnoc_y == DEVDB_NO_SECTOR_CNOC;
            // Skipped cells make no frame, but k still counts them. A record's sector index is
            // therefore its grid index, not its frame position.
            if (no_sector || cnoc_x < m_lowest_cnoc_x || cnoc_x >= m_cnoc_x_limit) continue;

            // The grid's sides are limited, so every sector index fits 32 bits.
            ORBEX_TK_LSM_RECORD record = lsm_record(context, x, y, static_cast<uint32_t>(k));
            record.cnoc_x = cnoc_x;
            record.cnoc_y = cnoc_y;
            // Set only without QB 4-CNOC. Otherwise upper stays false, every frame goes in at
            // upper_total 0, and the frames stay in row order.
            if (param.qb_4cnoc == 0) upper = cnoc_x >= DEVDB_UPPER_CNOC_X;

            auto frame = std::make_unique<ORBEX_FRAME>();
            auto core = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(frame_size), true);
            // The record is written after the header room. That room is left as make created it.
            tk_write_lsm_record(record, std::span<uint8_t>(core->m_data.get(), core->m_size).subspan(room));
            frame->add_segment(std::move(core));
            if (show_records) orbex_debug_print(PROGRESS_LEVEL, "%s", tk_lsm_record_debug_text(record).c_str());

            // A failed insert stops the build with this message.
            ORBEX_REQUIRE(block.insert_frame_at_end(std::move(frame), upper ? upper_in_row : upper_total),
                          "Unable to add sector parameter block");
            if (upper) {
                ++upper_in_row;
                ++upper_total;
            }
        }
    }
    return true;
}

// Fills every field from the context and the sector's own blocks except cnoc_x and cnoc_y, which
// the caller sets.
ORBEX_TK_LSM_RECORD ORBEX_TK_SSM_PARAMS_MGR::lsm_record(const LSM_CONTEXT& context, uint32_t x, uint32_t y,
                                                        uint32_t index) const {
    ORBEX_TK_LSM_RECORD record;
    const ORBEX_MBLOCK* sector = context.sectors.get_sector(x, y);
    ORBEX_REQUIRE(sector != nullptr, "mBlk != NULL");
    ORBEX_GEN* sector_gen = sector->sector_gen();
    ORBEX_REQUIRE(sector_gen != nullptr, "sgen != NULL");

    // Short-form records skip REGSCAN, so the sector needs no REGSCAN block and these three fields
    // keep their defaults.
    if (!context.short_form) {
        const ORBEX_TK_SSM_BLOCK_READER regscan(sector_block(*sector_gen, DEVDB_BLOCK_REGSCAN, "regscan_blk != NULL"));
        record.ret_path_sel = regscan.param(DEVDB_PARAMETER_RET_PATH_SEL, 0);
        record.cntr_sel0 = regscan.param(DEVDB_PARAMETER_CNTR_SEL, 0);
        record.cntr_sel1 = regscan.param(DEVDB_PARAMETER_CNTR_SEL, 1);
    }

    // Uses the distance of this sector, while the periods in context.timers come from the farthest
    // sector.
    record.global_tmr_delta = tk_lsm_timer_deltas(context.timers, context.cnoc.value(index, CNOC_DISTANCE_COLUMN));
    const uint32_t array_type = index < context.array_types.size()
                                    ? context.array_types[index]
                                    : context.array.param(DEVDB_PARAMETER_ARRAY_TYPE, index);
    // The sector's grid index is placed from bit 8 upward. For example, type 2 at index 5 gives
    // 0x502.
    record.sector_type = array_type | index << 8;

    const ORBEX_TK_SSM_BLOCK_READER cram(sector_block(*sector_gen, DEVDB_BLOCK_CRAM, "cram_blk != NULL"));
    // The DRAS values 0 and 1 are bit widths, truncated to whole 32-bit words.
    record.dr0_width_words = cram.param(DEVDB_PARAMETER_DRAS, 0) / BITS_PER_WORD;
    record.dr1_width_words = cram.param(DEVDB_PARAMETER_DRAS, 1) / BITS_PER_WORD;
    const ORBEX_TK_SSM_BLOCK_READER eram(sector_block(*sector_gen, DEVDB_BLOCK_ERAM, "eramblk != NULL"));
    const uint32_t eram_bits_per_col = eram.param(DEVDB_PARAMETER_ERAM_COLS_PER_BLOCK, 0);
    // A zero column width would make the two divisions below divide by zero.
    ORBEX_REQUIRE(eram_bits_per_col != 0, "eram_bits_per_col > 0");
    record.dr0_eram_columns = eram.param(DEVDB_PARAMETER_DRAS_ERAM, 0) / eram_bits_per_col;
    record.dr1_eram_columns = eram.param(DEVDB_PARAMETER_DRAS_ERAM, 1) / eram_bits_per_col;
    // The BBUS_CHAIN_SIZES row of this sector, indexed like the CNOC rows.
    record.cram_pwrup_bb_len = context.chains.value(index, CRAM_PWRUP_CHAIN_COLUMN);
    record.bias_gen_bb_len = context.chains.value(index, BIAS_GEN_CHAIN_COLUMN);
    record.clk_network_bb_len = context.chains.value(index, DEVDB_CLK_NETWORK_CHAIN_COLUMN);

    // MLAB offsets are read unless qb_4cnoc is exactly 1. Any other value, including 0 and 2,
    // counts as supported.
    read_mlab_offsets(cram, context.mlab_entries, context.param.qb_4cnoc != 1, record);
    // Needs clk_network_bb_len, so it must come after that field is filled.
    record.clk_network_masks = tk_clk_network_codes(sector_block(*sector_gen, DEVDB_BLOCK_BBUS, "bbus_blk != NULL"),
                                                    record.clk_network_bb_len);
    return record;
}
