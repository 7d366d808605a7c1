// The members of one DC thread: its sectors, the data blocks they resolve to (or the
// host added), and which of the thread's two CNOC targets reaches each sector position.
#pragma once

#include <cstdint>
#include <vector>

class ORBEX_BLOCK;
class ORBEX_MBLOCK;

// Data blocks (and sectors) per thread.
constexpr uint32_t TK_MAX_BLOCKS_PER_THREAD = 4;

class DC_MEMBERSHIP {
public:
    // The thread's sectors, not owned, in the order they were added.
    const std::vector<ORBEX_MBLOCK*>& sectors() const { return m_MBlocksArray; }
    void add_sector(ORBEX_MBLOCK* sector) { m_MBlocksArray.push_back(sector); }
    // Removes the last sector; with `clear_flag`, its position's flag is cleared too.
    void remove_last_sector(bool clear_flag);

    // The thread's data blocks, not owned, in stream order.
    const std::vector<ORBEX_BLOCK*>& blocks() const { return m_DBlocksArray; }
    void add_block(ORBEX_BLOCK* block) { m_DBlocksArray.push_back(block); }
    // The data blocks in a new order (the CNOC-map reordering).
    void set_blocks(std::vector<ORBEX_BLOCK*> blocks) { m_DBlocksArray = std::move(blocks); }

    // Whether sector position `position` is reached through the second CNOC target;
    // internal error past the thread's positions.
    bool sector_flag(uint64_t position) const;
    void set_sector_flag(uint64_t position, bool second_target);
    // The flags of every position, for the CNOC-map reordering.
    const uint8_t* sector_flags() const { return m_SectorFlags; }

    // The group's test mode as the thread's stream reads it (m_FlagMode).
    bool flag_mode() const { return m_FlagMode != 0; }
    void set_flag_mode(bool on) { m_FlagMode = on ? 1 : 0; }

    // A data block the stream gives the second target's thread code: its generator
    // belongs to a sector, the flag mode is on and its position is flagged.
    bool block_flagged(uint64_t position) const;

private:
    std::vector<ORBEX_MBLOCK*> m_MBlocksArray;
    std::vector<ORBEX_BLOCK*> m_DBlocksArray;
    uint8_t m_SectorFlags[TK_MAX_BLOCKS_PER_THREAD] = {};
    uint8_t m_FlagMode = 0;
};
