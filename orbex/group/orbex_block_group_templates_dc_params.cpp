// The DC parameter records of a DC thread: per sector thread the DR0/DR1 widths, spare
// rows, 2D-library and block-bitmap offsets and S4 settings the device decompresses with.
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

constexpr uint32_t S4_SECTOR_VALID = 0x80000000u;
constexpr uint32_t S4_SECTOR_ADVANCED = 0x40000000u;
// The fixed low byte of the IP-count field.
constexpr uint32_t DC_IP_COUNT_LOW = 15;

// One record of `size` bytes; every field write stays inside it.
class DC_RECORD {
public:
    DC_RECORD(uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}

    void set(uint32_t offset, uint32_t value) { write_u32_le(value, at(offset)); }
    void add(uint32_t offset, uint32_t value) { write_u32_le(read_u32(at(offset)) | value, at(offset)); }
    // `bytes` bytes from `offset`.
    uint8_t* span(uint32_t offset, uint64_t bytes) {
        ORBEX_REQUIRE(
            offset + bytes <= m_size,
            orbex_sprintf("DC parameter record of %llu bytes has no field of %llu bytes at offset %u",
                          static_cast<unsigned long long>(m_size), static_cast<unsigned long long>(bytes), offset));
        return m_data + offset;
    }

private:
    uint8_t* at(uint32_t offset) { return span(offset, 4); }

    uint8_t* m_data;
    uint64_t m_size;
};

// The name a device description was given, without folders and the ".ddb" the loader
// may have added.
std::string description_stem(const std::string& file) {
    const size_t folder_end = file.find_last_of("/\\");
    std::string stem = folder_end == std::string::npos ? file : file.substr(folder_end + 1);
    const std::string extension = ".ddb";
    if (stem.size() > extension.size() && stem.ends_with(extension)) stem.resize(stem.size() - extension.size());
    return stem;
}

// Sector x columns per DC-parameter group.
using COLUMN_GROUPS = std::vector<std::vector<uint32_t>>;

// The column groups of a device, by its description's name; null for a device without.
const COLUMN_GROUPS* column_groups_of(const std::string& device_file) {
    const auto it = ORBEX_MBLOCK_GROUP::s_dc_param_groups.find(description_stem(device_file));
    return it != ORBEX_MBLOCK_GROUP::s_dc_param_groups.end() ? &it->second : nullptr;
}

// Hands out a DC thread's records to its sectors in order: sectors behind the thread's
// second CNOC target take the records from slot 2 on, the others from slot 0.
class RECORD_SLOTS {
public:
    RECORD_SLOTS(uint32_t thread, uint32_t records) : m_thread(thread), m_records(records) {}

    uint32_t take(bool second_target) {
        const uint32_t slot = second_target ? 2 + m_flagged++ : m_others++;
        ORBEX_REQUIRE(slot < m_records, orbex_sprintf("DC parameter record %u of DC thread %u is past its %u records",
                                                      slot, m_thread, m_records));
        return slot;
    }

private:
    uint32_t m_thread;
    uint32_t m_records;
    uint32_t m_flagged = 0;
    uint32_t m_others = 0;
};

// Whether the thread's sector i sits behind its second CNOC target (test mode).
bool behind_second_target(const ORBEX_DC_THREAD& dc, uint64_t i) {
    ORBEX_REQUIRE(i < TK_MAX_BLOCKS_PER_THREAD, "i<TK_MAX_BLOCKS_PER_THREAD");
    return dc.members().sector_flag(i);
}

// DR0 and DR1 widths in words: the DRAS widths, doubled for S4 coding, or the advanced
// S4 widths the DRAS list carries after them.
void write_dr_words(DC_RECORD& record, ORBEX_DBLOCK* blk, bool s4) {
    uint32_t dr0_bits = blk->get_param_value("DRAS", 0u);
    uint32_t dr1_bits = blk->get_param_value("DRAS", 1u);
    ORBEX_CHECK(dr0_bits != 0 && dr1_bits != 0);
    if (s4) {
        if (blk->is_advanced_s4()) {
            dr0_bits = blk->get_param_value("DRAS", 2u);
            dr1_bits = blk->get_param_value("DRAS", 3u);
        } else {
            dr0_bits *= 2;
            dr1_bits *= 2;
        }
    }
    record.set(DEVDB_DC_DR_WORDS, (dr1_bits / 32) << 16 | dr0_bits / 32);
}

// The spare rows of a CRAM block, written only for the algorithm with two of them;
// returns the location of the lower one.
uint32_t write_spare_rows(DC_RECORD& record, ORBEX_DBLOCK* blk, uint32_t brow_frame_size) {
    ORBEX_CHECK(blk->get_arg_size("CRAM_SPARE_ROWS") > 0);
    const DEVDB_ARG* spare_rows = blk->block_config()->get_arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS);
    ORBEX_CHECK(spare_rows != nullptr);
    ORBEX_REQUIRE(brow_frame_size != 0, "m_BrowFrameSize > 0");
    const uint32_t number_spare_rows = DEVDB_MANAGER::get_total_spare_rows(spare_rows) / brow_frame_size;
    ORBEX_CHECK(number_spare_rows > 0);
    const uint32_t spare_row_lower = DEVDB_MANAGER::get_spare_row_location(spare_rows, 0);
    ORBEX_CHECK(blk->get_param_size("CRAM_ALGO") > 0);
    if (blk->get_param_value("CRAM_ALGO", 0u) == DEVDB_CRAM_ALGO_TWO_SPARE_ROWS) {
        ORBEX_CHECK(number_spare_rows == 2);
        const uint32_t spare_row_upper = DEVDB_MANAGER::get_spare_row_location(spare_rows, 1);
        record.set(DEVDB_DC_SPARE_ROWS, (spare_row_upper & 0xFF) << 8 | (spare_row_lower & 0xFF));
    }
    return spare_row_lower;
}

// The DC-parameter group of the sector's column, in the top byte of the spare-row word.
void write_column_group(DC_RECORD& record, const COLUMN_GROUPS& column_groups, uint32_t column) {
    for (uint32_t j = 0; j < column_groups.size(); ++j) {
        for (uint32_t member : column_groups[j]) {
            if (member != column) continue;
            record.add(DEVDB_DC_SPARE_ROWS, j << 24);
            return;
        }
    }
    ORBEX_REPORT("found == TRUE");
}

// The first row the device decompresses with S4: the row after a spare row 0, or the
// start of the sector's partial-reconfiguration spare-row range.
uint32_t s4_start_row(ORBEX_DC_THREAD& dc, uint64_t i, int32_t pr_mode, uint32_t spare_row_lower) {
    if (pr_mode == 0) return spare_row_lower == 0 ? 1 : 0;
    const uint32_t start_row = dc.pr_maps().spare_row_range(i) & 0xFFFF;
    ORBEX_CHECK(start_row != spare_row_lower);
    return start_row;
}

uint32_t s4_sector_word(uint32_t start_row, uint32_t sector_y, bool advanced) {
    return S4_SECTOR_VALID | (advanced ? S4_SECTOR_ADVANCED : 0) | start_row << 8 | sector_y;
}

// The block-bitmap row range of a partial reconfiguration: as it stands with advanced
// S4, else its length in the upper half. Returns the range's start.
uint32_t write_bbm_row_range(DC_RECORD& record, uint32_t bbm_range, bool advanced_s4) {
    const uint32_t start = bbm_range & 0xFFFF;
    const uint32_t end = bbm_range >> 16;
    record.set(DEVDB_DC_BBM_ROW_RANGE, advanced_s4 ? bbm_range : (end - start) << 16);
    return start;
}

// Where the block's 2D set-up data lies in the thread's: block structure (64 bytes),
// frame structure (the bitmap's bytes per row), then the block bitmap, in 8-byte units.
// Returns the offset past the block's set-up data.
uint64_t write_2d_setup_offsets(DC_RECORD& record, const ORBEX_TK_2D_ENGINE& eng, uint64_t lib_offset,
                                uint32_t bbm_start, uint32_t thread) {
    const uint64_t bbm_row_bytes = eng.frame_struct_len();
    const uint64_t bitmap_at = lib_offset + ORBEX_TK_2D_ENGINE::BLOCK_STRUCT_SIZE + bbm_row_bytes + bbm_start;
    record.set(DEVDB_DC_IP_COUNT, eng.num_blocks() << 8 | DC_IP_COUNT_LOW);
    record.set(DEVDB_DC_BLOCK_STRUCT, static_cast<uint32_t>(lib_offset / 8));
    record.set(DEVDB_DC_FRAME_STRUCT,
               bbm_row_bytes == 0 ? 0
                                  : static_cast<uint32_t>((lib_offset + ORBEX_TK_2D_ENGINE::BLOCK_STRUCT_SIZE) / 8 |
                                                          (bitmap_at / 8) << 16));
    record.set(DEVDB_DC_BLOCK_BITMAP, static_cast<uint32_t>(bitmap_at / 8));
    const uint64_t next = bitmap_at + eng.get_block_bitmap_size();
    ORBEX_REQUIRE(next <= UINT32_MAX, orbex_sprintf("2D set-up data of DC thread %u exceeds 32 bits", thread));
    return next;
}

// The ERAM column blocks of the sector.
void write_eram_columns(DC_RECORD& record, ORBEX_DBLOCK* blk) {
    const uint32_t col_count = blk->get_param_value("ERAM_COL_COUNT", 0u);
    const uint32_t bits_per_col = blk->get_param_value("ERAM_COLS_PER_BLOCK", 0u);
    ORBEX_CHECK(col_count > 0 && bits_per_col > 0);
    record.set(DEVDB_DC_ERAM_COLUMNS, col_count / bits_per_col);
}

}  // namespace

void ORBEX_MBLOCK_GROUP::write_sector_s4_fs(ORBEX_DBLOCK* block, uint8_t* out) {
    ORBEX_CHECK(block != nullptr);
    uint32_t arg_size = block->get_arg_size("S4_FS_SIZE");
    ORBEX_CHECK(arg_size == 1);
    const uint32_t fs_size = block->get_arg_value("S4_FS_SIZE", 0, 0);
    const uint32_t arg_val = fs_size;
    ORBEX_CHECK(arg_val > 0);
    arg_size = block->get_arg_size("SECTOR_S4_FS");
    ORBEX_CHECK(arg_size > 0);
    ORBEX_CHECK(arg_size <= fs_size);
    const uint32_t width = block->get_arg_width("SECTOR_S4_FS");
    // Two frame-size codes per byte, the even one in the low nibble.
    for (uint32_t i = 0; i < arg_size; ++i) {
        const uint32_t value = block->get_arg_value("SECTOR_S4_FS", i / width, i % width);
        // A wider code would spill into its neighbour's nibble.
        ORBEX_REQUIRE(value <= 0xF, orbex_sprintf("SECTOR_S4_FS value %u does not fit a nibble", value));
        out[i / 2] |= static_cast<uint8_t>(value << (4 * (i % 2)));
    }
}

uint32_t ORBEX_MBLOCK_GROUP::get_start_end_bbm_offset(uint32_t thread, uint32_t index) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    if (!m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM) || param.pr_mode != 1 || m_Sector52 ||
        (param.tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT) == 0) {
        return 0;
    }
    auto* blk =
        index < dc.members().blocks().size() ? dynamic_cast<ORBEX_DBLOCK*>(dc.members().blocks()[index]) : nullptr;
    ORBEX_CHECK(blk != nullptr);
    const ORBEX_TK_2D_ENGINE* eng = blk->get_2d_engine();
    ORBEX_CHECK(eng != nullptr);
    const uint32_t bbm_size = eng->get_block_bitmap_size();
    ORBEX_CHECK(bbm_size > 0);
    const uint32_t row_range = dc.pr_maps().row_range(index);
    const uint32_t end_pr_row = row_range >> 16;
    ORBEX_CHECK(end_pr_row > 0);
    ORBEX_CHECK(m_BrowSize > 0);
    // Bitmap bytes of one IP row of the sector.
    const uint32_t row_bytes = bbm_size / m_BrowSize / 8;
    return row_bytes * (row_range & 0xFFFF) | (row_bytes * end_pr_row) << 16;
}

uint32_t ORBEX_MBLOCK_GROUP::fill_dc_params(uint8_t* out, uint32_t thread) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    ORBEX_CHECK(m_sector_grp_dc_params != nullptr);
    const uint64_t record_size = m_sector_grp_dc_params->get_block_size();
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    const bool cram = m_ParsedType.is_cram_group();
    const bool s4 = param.s4_mode != 0 && m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM);
    // The descriptor holds this many records of the thread: no record may fall past them.
    const uint32_t records = get_num_sector_threads(thread);
    const COLUMN_GROUPS* column_groups = column_groups_of(m_Gen->get_device_pcf());

    RECORD_SLOTS slots(thread, records);
    uint64_t lib_offset = 0;  // running byte offset of the blocks' 2D set-up data
    uint32_t bbm_start = 0;   // block-bitmap start offset of the latest PR range
    const uint64_t sectors = group_num_blocks(thread);
    for (uint64_t i = 0; i < sectors; ++i) {
        auto* blk = i < dc.members().blocks().size() ? dynamic_cast<ORBEX_DBLOCK*>(dc.members().blocks()[i]) : nullptr;
        ORBEX_CHECK(blk != nullptr);
        ORBEX_MBLOCK* sector = blk->get_parent() != nullptr ? blk->get_parent()->mblock() : nullptr;
        const uint32_t slot = slots.take(sector != nullptr && m_TestMode && behind_second_target(dc, i));
        ORBEX_CHECK(out != nullptr);
        DC_RECORD record(out + slot * record_size, record_size);

        if (cram) {
            write_dr_words(record, blk, s4);
            const uint32_t spare_row_lower = write_spare_rows(record, blk, m_BrowFrameSize);
            if (column_groups != nullptr) {
                write_column_group(record, *column_groups, sector != nullptr ? sector->x() : 0);
            }
            if (s4) {
                const uint32_t start_row = s4_start_row(dc, i, param.pr_mode, spare_row_lower);
                if (blk->is_advanced_s4()) {
                    write_sector_s4_fs(blk, record.span(DEVDB_DC_S4_FS_OFFSET,
                                                        devdb_s4_fs_code_bytes(blk->get_arg_size("SECTOR_S4_FS"))));
                }
                record.set(DEVDB_DC_S4_SECTOR,
                           s4_sector_word(start_row, sector != nullptr ? sector->y() : 0, blk->is_advanced_s4()));
            }
        }

        const uint32_t bbm_range = get_start_end_bbm_offset(thread, static_cast<uint32_t>(i));
        if (bbm_range != 0) bbm_start = write_bbm_row_range(record, bbm_range, param.advanced_s4 != 0);
        if (const ORBEX_TK_2D_ENGINE* eng = blk->get_2d_engine()) {
            lib_offset = write_2d_setup_offsets(record, *eng, lib_offset, bbm_start, thread);
        }
        if (m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM)) write_eram_columns(record, blk);
    }
    return static_cast<uint32_t>(records * record_size);
}
