// A sector of an element block's grid: a generator of its own plus the sector's CNOC
// address.
#pragma once

#include <cstdint>
#include <memory>

#include "orbex/orbex_igen.h"

class ORBEX_EBLOCK;
class ORBEX_GEN;

class ORBEX_MBLOCK : public ORBEX_IMBLOCK {
public:
    ORBEX_MBLOCK(uint32_t x, uint32_t y, ORBEX_EBLOCK* owner);
    ~ORBEX_MBLOCK() override;
    ORBEX_MBLOCK(const ORBEX_MBLOCK&) = delete;
    ORBEX_MBLOCK& operator=(const ORBEX_MBLOCK&) = delete;

    ORBEX_IGEN* generator() override;
    ORBEX_IBLOCK* owner_block() override;

    ORBEX_GEN* sector_gen() const { return m_generator.get(); }
    ORBEX_EBLOCK* owner() const { return m_owner_block; }
    // The sector's column and row in its element block's grid, which name it in every
    // output; they stay when set-up replaces x and y.
    uint32_t grid_x() const { return m_grid_x; }
    uint32_t grid_y() const { return m_grid_y; }
    // Grid position when made; the sector's CNOC X and Y address after set-up.
    uint32_t x() const { return m_x; }
    uint32_t y() const { return m_y; }
    bool cnoc_flag() const { return m_cnoc_flag; }
    void set_cnoc(uint32_t x, uint32_t y, bool flag) {
        m_x = x;
        m_y = y;
        m_cnoc_flag = flag;
    }

private:
    std::unique_ptr<ORBEX_GEN> m_generator;
    ORBEX_EBLOCK* m_owner_block;
    uint32_t m_grid_x;
    uint32_t m_grid_y;
    uint32_t m_x;
    uint32_t m_y;
    bool m_cnoc_flag = false;
};
