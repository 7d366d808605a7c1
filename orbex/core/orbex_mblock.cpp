/*
 * Builds a sector of an element block: the constructor takes a generator from the factory given by
 * orbex_get_factory, requires it to be an ORBEX_GEN, owns it and points it back at this sector.
 */
#include "orbex/core/orbex_mblock.h"

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"

ORBEX_MBLOCK::ORBEX_MBLOCK(uint32_t x, uint32_t y, ORBEX_EBLOCK* owner)
    : m_owner_block(owner), m_grid_x(x), m_grid_y(y), m_x(x), m_y(y) {
    ORBEX_IGEN_FACTORY* f = orbex_get_factory();
    ORBEX_CHECK(f != nullptr);
    std::unique_ptr<ORBEX_IGEN> made(f->create_gen());
    ORBEX_CHECK(made != nullptr);
    ORBEX_GEN* gen = dynamic_cast<ORBEX_GEN*>(made.get());
    ORBEX_CHECK(gen != nullptr);
    // Ownership moves from `made` to m_generator; releasing first keeps the object from being
    // deleted twice.
    made.release();
    m_generator.reset(gen);
    m_generator->set_parent_mblock(this);
}

ORBEX_MBLOCK::~ORBEX_MBLOCK() = default;

ORBEX_IGEN* ORBEX_MBLOCK::generator() {
    return m_generator.get();
}

ORBEX_IBLOCK* ORBEX_MBLOCK::owner_block() {
    return m_owner_block;
}
