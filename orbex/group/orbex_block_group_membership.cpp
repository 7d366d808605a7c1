// The members of a DC thread and the CNOC target of each sector position.
#include "orbex/group/orbex_dc_membership.h"

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// Positions at or past TK_MAX_BLOCKS_PER_THREAD have no flag slot and raise an error.
void check_position(uint64_t position) {
    ORBEX_REQUIRE(position < TK_MAX_BLOCKS_PER_THREAD,
                  orbex_sprintf("data block %llu of a DC thread has no sector flag (at most %u blocks)",
                                static_cast<unsigned long long>(position), TK_MAX_BLOCKS_PER_THREAD));
}

}  // namespace

// Empty membership does nothing; the popped position's flag is cleared only when asked and only if
// a slot exists for it.
void DC_MEMBERSHIP::remove_last_sector(bool clear_flag) {
    if (m_MBlocksArray.empty()) return;
    const size_t position = m_MBlocksArray.size() - 1;
    m_MBlocksArray.pop_back();
    // Only the first positions of a thread carry a CNOC flag.
    if (clear_flag && position < TK_MAX_BLOCKS_PER_THREAD) m_SectorFlags[position] = 0;
}

// Any nonzero slot reads as set.
bool DC_MEMBERSHIP::sector_flag(uint64_t position) const {
    check_position(position);
    return m_SectorFlags[position] != 0;
}

void DC_MEMBERSHIP::set_sector_flag(uint64_t position, bool second_target) {
    check_position(position);
    m_SectorFlags[position] = second_target ? 1 : 0;
}

// Gives false when the position has no data block, the block has no generator, the generator has
// no mblock, or flag mode is off; only then is the sector flag read, which still rejects positions
// without a slot.
bool DC_MEMBERSHIP::block_flagged(uint64_t position) const {
    const ORBEX_BLOCK* block = position < m_DBlocksArray.size() ? m_DBlocksArray[position] : nullptr;
    const ORBEX_GEN* gen = block != nullptr ? block->get_parent() : nullptr;
    if (gen == nullptr || gen->mblock() == nullptr || !m_FlagMode) return false;
    return sector_flag(position);
}
