// Data collection: each DC thread's sectors resolved to the data blocks of the group
// type under the 4-CNOC placement rules, then the threads' sizes, partial-
// reconfiguration maps and frame counts, the compressed streams and the descriptor.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_dc_thread_stream.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

// How this run resolves sectors and sizes threads, from the generator's options and the
// group type.
struct ORBEX_COLLECT_MODE {
    const std::string& type;
    bool test = false;  // the generator's split-CNOC test mode
    bool cram = false;  // exactly "CRAM"
    bool eram = false;
    bool four_cnoc_rules = false;  // the 4-CNOC placement rules apply
    bool eram_interleave = false;  // ERAM interleaving over the two CNOC targets
    bool cram_2d = false;
    uint8_t interleave_req = 0;
    int32_t pr_mode = 0;
};

namespace {

// A CNOC target reaches at most two sectors of one sector x column.
constexpr uint32_t MAX_SECTORS_PER_COLUMN = 2;
// The sector whose CRAM 2D prediction cannot share a DC thread.
constexpr uint32_t SECTOR52_X = 5;
constexpr uint32_t SECTOR52_Y = 2;
// Bytes a partial-request command adds per PR range around its DR1-wide dummy data.
constexpr uint64_t PR_RANGE_COMMAND_BYTES = 48;

const char* on_off(bool on) {
    return on ? "on" : "off";
}

// A member data block that was never processed holds no frames of the caller's data:
// its thread would carry nothing for it, and the group would still look complete. One
// processed to no frames (marked to skip, or a target without frames) is a result and
// passes. Names the sector as every output does, and the block. Other kinds of block
// are left to the stream, which takes data blocks only.
void check_member_processed(ORBEX_BLOCK& block, uint32_t thread, size_t index) {
    const auto* data = dynamic_cast<const ORBEX_DBLOCK*>(&block);
    if (data == nullptr || data->has_been_processed()) return;
    const char* block_name = orbex_table_name(s_block_type_names, block.block_type());
    const ORBEX_GEN* gen = block.get_parent();
    const ORBEX_MBLOCK* sector = gen != nullptr ? gen->mblock() : nullptr;
    if (sector != nullptr) {
        const ORBEX_EBLOCK* owner = sector->owner();
        const char* element = owner != nullptr ? orbex_table_name(s_block_type_names, owner->stored_block_type()) : "";
        ORBEX_REPORT(
            orbex_sprintf("Block group DC thread %u member %u, sector %s: its %s block was never processed; "
                          "process the sectors before collect_data",
                          thread, static_cast<uint32_t>(index),
                          ORBEX_EBLOCK::sector_name(element, sector->grid_x(), sector->grid_y()), block_name));
    }
    ORBEX_REPORT(
        orbex_sprintf("Block group DC thread %u member %u: its %s block was never processed; process it "
                      "before collect_data",
                      thread, static_cast<uint32_t>(index), block_name));
}

// A thread whose slots take its blocks two at a time must hold whole pairs, or the last
// block's frames would get no slot. `qb4cnoc` and `block_type` are what the reader of
// the thread (the stream with compression, the frame copy without) decides it by.
void check_whole_slot_groups(const ORBEX_DC_THREAD& dc, uint32_t thread, bool qb4cnoc, uint32_t block_type) {
    const uint64_t n = dc.members().blocks().size();
    if (n == 0) return;
    const uint64_t group = dc_slot_group(qb4cnoc, dc.interleave_en() != 0, block_type, n);
    if (n % group == 0) return;
    ORBEX_REPORT(
        orbex_sprintf("Block group DC thread %u holds %u ERAM data blocks, which its interleaving takes %u "
                      "at a time: give the thread an even number of sectors or turn interleaving off",
                      thread, static_cast<uint32_t>(n), static_cast<uint32_t>(group)));
}

// The first sector position that may go to the second CNOC target: the 4-CNOC column
// threshold, which ERAM interleaving lowers to 1 for an even number of sectors (and
// turns off for an odd one). Checks the thread's sector count first.
size_t second_target_threshold(ORBEX_DC_THREAD& dc, size_t count, const ORBEX_COLLECT_MODE& mode) {
    if (!mode.four_cnoc_rules) return 0;
    ORBEX_REQUIRE(count <= TK_MAX_BLOCKS_PER_THREAD,
                  orbex_sprintf("dc_blk_count must be < max %u sector x columns per DC in block group",
                                TK_MAX_BLOCKS_PER_THREAD));
    size_t threshold = count <= 2 && !mode.cram_2d ? 1 : 2;
    if (mode.eram_interleave) {
        if (count % 2 != 0) {
            dc.set_interleave_en(0);
        } else {
            threshold = 1;
            dc.set_interleave_en(mode.interleave_req);
        }
    }
    return threshold;
}

// A test-mode sector that carries the CNOC flag goes to the second target. Only the
// first positions of a thread have a flag to carry it.
void flag_test_sector(ORBEX_DC_THREAD& dc, uint32_t thread, size_t j) {
    ORBEX_REQUIRE(j < TK_MAX_BLOCKS_PER_THREAD,
                  orbex_sprintf("Sector %u of DC thread %u has a CNOC flag, but only the first %u "
                                "sectors of a thread can be flagged",
                                j, thread, TK_MAX_BLOCKS_PER_THREAD));
    dc.members().set_sector_flag(j, 1);
}

// The sector x columns of one thread while its sectors are placed.
struct ORBEX_COLUMN_PLACEMENT {
    explicit ORBEX_COLUMN_PLACEMENT(const std::set<uint32_t>& used) : used_columns(used) {}

    const std::set<uint32_t>& used_columns;  // taken by the thread resolved before
    std::map<uint32_t, uint32_t> counts;     // sectors of this thread per column
    size_t threshold = 0;
    bool flagged = false;  // some sector went to the second target
};

// The 4-CNOC column rules of sector j: whether it is the column partner of the sector
// before it (a second sector of one column, which must follow the first at once and
// come before the others). A new column must be free of the other thread.
bool take_column(ORBEX_DC_THREAD& dc, ORBEX_COLUMN_PLACEMENT& placement, size_t count, size_t j,
                 const ORBEX_COLLECT_MODE& mode) {
    const uint32_t x = dc.members().sectors()[j]->x();
    auto column = placement.counts.find(x);
    if (column == placement.counts.end()) {
        ORBEX_REQUIRE(placement.used_columns.count(x) == 0,
                      "Can't have multiple DC (CNOC) address the same sector x column");
        placement.counts[x] = 1;
        if (count == 2 && j == 1) dc.set_paired_2d(mode.cram_2d);
        return false;
    }
    ++column->second;
    ORBEX_REQUIRE(
        column->second <= MAX_SECTORS_PER_COLUMN,
        orbex_sprintf("No more than %u sectors allowed per sector x column in block group", MAX_SECTORS_PER_COLUMN));
    ORBEX_REQUIRE(dc.members().sectors()[j - 1]->x() == x,
                  "Sectors with same sector x column must be grouped together");
    ORBEX_REQUIRE(j != 2, "Sectors with same sector x column must be grouped before others in block group");
    return true;
}

// The CNOC target of sector j under the 4-CNOC rules: positions from the threshold on go
// to the second target, alternating with ERAM interleaving, and a column partner follows
// the sector before it, except in a two-sector thread, where both share the first.
void place_on_target(ORBEX_DC_THREAD& dc, ORBEX_COLUMN_PLACEMENT& placement, size_t count, size_t j, bool partner,
                     const ORBEX_COLLECT_MODE& mode) {
    if (j < placement.threshold) return;
    uint8_t flag = 1;
    if (mode.eram_interleave && dc.interleave_en()) {
        ORBEX_REQUIRE(placement.threshold == 1, "test_cnoc_sct_thresh == 1");
        flag = static_cast<uint8_t>(j % 2);
    } else if (partner) {
        flag = dc.members().sector_flag(j - 1);
    }
    if (partner && count == 2) flag = 0;
    if (flag == 1) {
        dc.members().set_sector_flag(j, 1);
        placement.flagged = true;
    }
}

// Resolves the thread's sectors to their data blocks of the group type, placing each
// on one of the thread's two CNOC targets (m_SectorFlags). `used_columns` holds the
// sector x columns of the thread resolved before; returns whether a sector went to
// the second target.
bool resolve_sectors(ORBEX_DC_THREAD& dc, uint32_t thread, const ORBEX_COLLECT_MODE& mode,
                     const std::set<uint32_t>& used_columns) {
    const size_t count = dc.members().sectors().size();
    ORBEX_COLUMN_PLACEMENT placement(used_columns);
    placement.threshold = second_target_threshold(dc, count, mode);
    for (size_t j = 0; j < count; ++j) {
        ORBEX_MBLOCK* mblk = dc.members().sectors()[j];
        ORBEX_CHECK(mblk != nullptr);
        ORBEX_GEN* gen = mblk->sector_gen();
        ORBEX_CHECK(gen != nullptr);
        if (mode.test && mblk->cnoc_flag()) flag_test_sector(dc, thread, j);
        if (mode.four_cnoc_rules) {
            dc.members().set_sector_flag(j, 0);
            const bool partner = take_column(dc, placement, count, j, mode);
            place_on_target(dc, placement, count, j, partner, mode);
        }
        auto* block = dynamic_cast<ORBEX_BLOCK*>(gen->get_block(mode.type, false));
        ORBEX_REQUIRE(block != nullptr, "Invalid block group type name");
        dc.members().add_block(block);
        if (mode.test) print_debug(5, "%d ", j < TK_MAX_BLOCKS_PER_THREAD ? dc.members().sector_flag(j) : 0);
    }
    print_debug(5, "=> DC%d\n", thread);
    return placement.flagged;
}

// The sector whose CRAM 2D prediction cannot share a DC thread holds `block`.
bool is_sector52(ORBEX_BLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_MBLOCK* mblk = gen != nullptr ? gen->mblock() : nullptr;
    ORBEX_CHECK(mblk != nullptr);
    return mblk->x() == SECTOR52_X && mblk->y() == SECTOR52_Y;
}

}  // namespace

void ORBEX_MBLOCK_GROUP::collect_data(bool multithread) {
    collect_threads(multithread);
    if (m_Compress) compress_threads();
    create_descriptor();
}

ORBEX_COLLECT_MODE ORBEX_MBLOCK_GROUP::collect_mode() const {
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    ORBEX_COLLECT_MODE mode{m_GroupType};
    mode.test = param.tk_test_mode != 0;
    mode.cram = m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM);
    mode.eram = m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM);
    mode.four_cnoc_rules =
        !mode.test && param.qb_4cnoc == 1 && (mode.cram || mode.eram || m_ParsedType.is(ORBEX_GROUP_TYPE::REGSCAN));
    mode.eram_interleave = mode.four_cnoc_rules && m_InterleaveReq && mode.eram;
    mode.cram_2d = (param.tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT) != 0;
    mode.interleave_req = m_InterleaveReq;
    mode.pr_mode = param.pr_mode;
    return mode;
}

void ORBEX_MBLOCK_GROUP::collect_threads(bool multithread) {
    ORBEX_CHECK(m_Gen != nullptr);
    const ORBEX_COLLECT_MODE mode = collect_mode();
    print_debug(5, "Block group collect_data() called with Multithread: %s\n", on_off(multithread));
    print_debug(5, "Block group collect_data() called with TK Test Mode: %s\n", on_off(mode.test));
    print_debug(5, "Block group collect_data() called with QB 4CNOC: %s\n", on_off(mode.four_cnoc_rules));
    print_debug(5, "Block group collect_data() called with QB ERAM Interleave: %s\n", on_off(mode.eram_interleave));

    std::set<uint32_t> used_columns;
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        ORBEX_DC_THREAD& dc = m_DcThreads[t];
        // Blocks the host added itself keep their order and skip the sector rules.
        if (dc.members().blocks().empty()) place_sectors(t, mode, used_columns);
        dc.members().set_flag_mode(m_TestMode);
        if (m_Qb4Cnoc && mode.pr_mode != 0) dc.pr_builder().merge_frame_ranges();
        const uint64_t frames = size_thread(t, mode);
        set_up_stream(t, mode);
        count_thread_frames(t, mode, frames);
        check_slot_groups(t);
    }
}

void ORBEX_MBLOCK_GROUP::place_sectors(uint32_t thread, const ORBEX_COLLECT_MODE& mode,
                                       std::set<uint32_t>& used_columns) {
    ORBEX_DC_THREAD& dc = m_DcThreads[thread];
    const bool flagged = resolve_sectors(dc, thread, mode, used_columns);
    if (!mode.four_cnoc_rules) return;
    for (const ORBEX_MBLOCK* sector : dc.members().sectors()) used_columns.insert(sector->x());
    if (!dc.members().sectors().empty() && (flagged || dc.paired_2d())) m_TestMode = 1;
    // An empty thread has nothing to sort.
    if (mode.eram_interleave && !dc.members().blocks().empty()) {
        std::array<uint32_t, TK_MAX_BLOCKS_PER_THREAD> earlier_positions{};
        std::vector<ORBEX_BLOCK*> blocks = dc.members().blocks();
        reorder_cnoc_map(dc.members().sector_flags(), static_cast<uint32_t>(blocks.size()), earlier_positions.data(),
                         blocks);
        dc.members().set_blocks(std::move(blocks));
    }
}

uint64_t ORBEX_MBLOCK_GROUP::size_thread(uint32_t thread, const ORBEX_COLLECT_MODE& mode) {
    ORBEX_DC_THREAD& dc = m_DcThreads[thread];
    const bool advanced_s4 = m_Gen->get_mgr_param()->advanced_s4;
    // Sizes: the blocks' bytes, plus for CRAM partial requests one command per range.
    uint64_t thread_size = dc.thread_size();
    uint64_t frames = 0;
    const size_t block_count = dc.members().blocks().size();
    for (size_t k = 0; k < block_count; ++k) {
        ORBEX_BLOCK* bl = dc.members().blocks()[k];
        ORBEX_CHECK(bl != nullptr);
        check_member_processed(*bl, thread, k);
        thread_size += bl->get_block_size();
        const uint32_t block_frames = bl->get_number_of_frames();
        if (block_frames > frames) frames = block_frames;
        if (mode.pr_mode == 2 && mode.cram && block_frames > 0) {
            const uint64_t dr1 = cram_dr1_bits(*bl);
            ORBEX_REQUIRE(k < TK_MAX_BLOCKS_PER_THREAD, "blk_count can't be greater than array boundary");
            thread_size += (8 * ((dr1 + 63) / 64) + PR_RANGE_COMMAND_BYTES) * dc.pr_maps().frame_ranges(k).size();
        }
        if (!advanced_s4 && mode.cram && mode.cram_2d && is_sector52(*bl)) {
            ORBEX_REQUIRE(block_count == 1, "m_DcThreads[i].m_DBlocksArray.size() == 1");
            m_Sector52 = 1;
        }
    }
    ORBEX_REQUIRE(thread_size <= UINT32_MAX, orbex_sprintf("DC thread %u data of %llu bytes exceeds 32 bits", thread,
                                                           static_cast<unsigned long long>(thread_size)));
    dc.set_thread_size(static_cast<uint32_t>(thread_size));
    return frames;
}

void ORBEX_MBLOCK_GROUP::set_up_stream(uint32_t thread, const ORBEX_COLLECT_MODE& mode) {
    ORBEX_DC_THREAD& dc = m_DcThreads[thread];
    dc.set_gen(m_Gen);
    dc.set_frame_header_block(m_Gen->copy_settings_block("COMP_FRAME_HDR"));
    dc.set_qb4_cnoc(m_Gen->get_mgr_param()->qb_4cnoc == 1);
    if (dc.qb4_cnoc()) dc.set_partial_request(1);
    if (mode.pr_mode != 0 && (mode.cram || mode.eram)) dc.pr_builder().create_pr_frame_maps(mode.cram);
}

void ORBEX_MBLOCK_GROUP::count_thread_frames(uint32_t thread, const ORBEX_COLLECT_MODE& mode, uint64_t frames) {
    ORBEX_DC_THREAD& dc = m_DcThreads[thread];
    // A partial request streams its PR frames (CRAM) or one frame more (ERAM).
    if (mode.pr_mode == 2 && (mode.cram || mode.eram)) frames = mode.cram ? dc.pr_maps().frame_count() : frames + 1;
    const size_t block_count = dc.members().blocks().size();
    const bool fw = block_count > 0 && check_is_fw_block(thread, static_cast<uint32_t>(block_count - 1));
    uint64_t thread_frames = 0;
    if (fw && m_Gen->get_mgr_param()->fw_type == ORBEX_TK_IO_FW) {
        thread_frames = frames + (thread == 0 ? get_cnoc_address_count(ORBEX_TK_IO_FW) : 0);
    } else {
        thread_frames = block_count * frames;
    }
    ORBEX_REQUIRE(thread_frames <= UINT32_MAX, orbex_sprintf("DC thread %u stream of %llu frames exceeds 32 bits",
                                                             thread, static_cast<unsigned long long>(thread_frames)));
    dc.set_thread_frames(static_cast<uint32_t>(thread_frames));
}

void ORBEX_MBLOCK_GROUP::check_slot_groups(uint32_t thread) const {
    const ORBEX_DC_THREAD& dc = m_DcThreads[thread];
    if (dc.members().blocks().empty()) return;
    // The stream reads the thread's type from its last block, the frame copy from its
    // first.
    if (m_Compress) {
        check_whole_slot_groups(dc, thread, dc.qb4_cnoc(), dc.members().blocks().back()->block_type());
    } else {
        check_whole_slot_groups(dc, thread, m_Qb4Cnoc, dc.members().blocks().front()->block_type());
    }
}
