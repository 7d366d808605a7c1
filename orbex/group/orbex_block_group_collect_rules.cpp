// The small rules that collection and the later steps share: which data blocks are
// firmware, how many DC parameter records a thread has, which CNOC target holds a
// block, the CNOC-map reordering, the IO array's usable CNOC addresses and the
// hard-IP interrupt wait.
#include <algorithm>
#include <vector>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Whether the block was made by a sector's generator (blocks of the top generator
// have no CNOC target of their own).
bool in_sector(const ORBEX_BLOCK* block) {
    ORBEX_CHECK(block != nullptr);
    const ORBEX_GEN* gen = block->get_parent();
    return gen != nullptr && gen->mblock() != nullptr;
}

}  // namespace

bool ORBEX_MBLOCK_GROUP::check_is_fw_block(uint32_t thread, uint32_t index) {
    const std::vector<ORBEX_BLOCK*>& blocks = thread_at(thread).members().blocks();
    if (blocks.empty()) return false;
    ORBEX_REQUIRE(index < blocks.size(),
                  orbex_sprintf("data block index (%u) must be below the %u data blocks of DC thread %u", index,
                                blocks.size(), thread));
    ORBEX_BLOCK* block = blocks[index];
    ORBEX_CHECK(block != nullptr);
    return devdb_firmware_block(block->block_type());
}

uint32_t ORBEX_MBLOCK_GROUP::get_num_sector_threads(uint32_t thread) {
    const ORBEX_DC_THREAD& dc = thread_at(thread);
    if (dc.members().sectors().size() > TK_MAX_BLOCKS_PER_THREAD) return 0;
    const size_t num_blks = dc.members().blocks().size();
    ORBEX_REQUIRE(num_blks <= TK_MAX_BLOCKS_PER_THREAD, "num_blks can't be greater than array boundary");

    // Flagged blocks take the records from 2 on; the others those from 0.
    uint32_t flagged = 0;
    for (size_t i = 0; i < num_blks; ++i) {
        if (in_sector(dc.members().blocks()[i]) && dc.members().sector_flag(i) && m_TestMode) ++flagged;
    }
    const uint64_t result = flagged > 0 ? flagged + 2 : num_blks;
    ORBEX_CHECK(result <= TK_MAX_BLOCKS_PER_THREAD);
    return static_cast<uint32_t>(result);
}

bool ORBEX_MBLOCK_GROUP::has_target_blocks(uint32_t thread, bool second_target) {
    const ORBEX_DC_THREAD& dc = thread_at(thread);
    // Without split targets every block goes to the first one.
    if (!dc.members().flag_mode()) return !second_target;
    const size_t blk_count = dc.members().blocks().size();
    ORBEX_REQUIRE(blk_count <= TK_MAX_BLOCKS_PER_THREAD, "blk_count can't be greater than array boundary");
    for (size_t i = 0; i < blk_count; ++i) {
        if (in_sector(dc.members().blocks()[i]) && dc.members().sector_flag(i) == second_target) return true;
    }
    return false;
}

void ORBEX_MBLOCK_GROUP::reorder_cnoc_map(const uint8_t* flags, uint32_t count, uint32_t* index_array,
                                          std::vector<ORBEX_BLOCK*>& blocks) {
    ORBEX_REQUIRE(count > 0 && index_array != nullptr, "arr_size > 0 && blk_index_arr != nullptr");
    ORBEX_CHECK(flags != nullptr);
    ORBEX_REQUIRE(count <= blocks.size(),
                  orbex_sprintf("CNOC map of %u entries is longer than its %u blocks", count, blocks.size()));
    // First-target blocks first, then second-target ones, each part in its order.
    std::vector<ORBEX_BLOCK*> reordered;
    reordered.reserve(count);
    for (const bool second : {false, true}) {
        for (uint32_t i = 0; i < count; ++i) {
            if ((flags[i] != 0) != second) continue;
            index_array[reordered.size()] = i;
            reordered.push_back(blocks[i]);
        }
    }
    std::copy(reordered.begin(), reordered.end(), blocks.begin());
}

uint32_t ORBEX_MBLOCK_GROUP::get_cnoc_address_count(uint32_t fw_type) {
    ORBEX_CHECK(fw_type == ORBEX_TK_IO_FW);
    ORBEX_CHECK(m_Gen != nullptr);
    auto* emb_block = dynamic_cast<ORBEX_EBLOCK*>(m_Gen->get_block("IO_ARRAY", false));
    ORBEX_CHECK(emb_block != nullptr);
    const uint64_t sectors = uint64_t{emb_block->get_param_value("ARRAY_COUNT", uint32_t{0})} *
                             emb_block->get_param_value("ARRAY_COUNT", uint32_t{1});
    ORBEX_REQUIRE(sectors <= UINT32_MAX,
                  orbex_sprintf("IO array of %llu sectors exceeds 32 bits", static_cast<unsigned long long>(sectors)));
    uint32_t count = 0;
    for (uint32_t b = 0; b < sectors; ++b) {
        if (emb_block->get_arg_value("CNOC_ADDRESSES", b, 0) != DEVDB_NO_SECTOR_CNOC &&
            emb_block->get_arg_value("CNOC_ADDRESSES", b, 1) != DEVDB_NO_SECTOR_CNOC) {
            ++count;
        }
    }
    return count;
}

bool ORBEX_MBLOCK_GROUP::check_kmm2_interrupt_wait(ORBEX_DBLOCK* block) {
    ORBEX_CHECK(block != nullptr);
    const uint32_t section = block->get_arg_value("SOF_OFFSETS", 0, DEVDB_SOF_OFFSETS_SECTION_COLUMN);
    if (section == DEVDB_HIP_SECTION_TMB_A || section == DEVDB_HIP_SECTION_TMB_B) {
        return cfg_is_on("orbex_enable_tmb_kmm2_interrupt_wait", true) != 0;
    }
    if (section == DEVDB_HIP_SECTION_PVN_A || section == DEVDB_HIP_SECTION_PVN_B) {
        return cfg_is_on("orbex_enable_pvn_kmm2_interrupt_wait", true) != 0;
    }
    return false;
}
