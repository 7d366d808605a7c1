/*
 * Hands out one block factory per process, created on the first call, and creates settings and
 * data blocks through it.
 */
#include "orbex/core/orbex_block_factory.h"

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_startup.h"

namespace {
// The library is single-threaded: no lock.
ORBEX_IBLOCK_FACTORY* s_block_factory = nullptr;
}  // namespace

ORBEX_IBLOCK_FACTORY::~ORBEX_IBLOCK_FACTORY() = default;

ORBEX_IBLOCK_FACTORY* orbex_get_block_factory() {
    orbex_thread_setup();
    if (s_block_factory == nullptr) s_block_factory = new ORBEX_BLOCK_FACTORY();
    return s_block_factory;
}

// Only the registered instance clears the shared pointer, so deleting any other factory leaves the
// current one in place, while deleting the registered one lets the next call create a new one.
ORBEX_BLOCK_FACTORY::~ORBEX_BLOCK_FACTORY() {
    if (s_block_factory == this) s_block_factory = nullptr;
}

ORBEX_IBLOCK* ORBEX_BLOCK_FACTORY::create_sblock(uint32_t block_type, bool crc, uint32_t length, bool init_one) {
    return new ORBEX_SBLOCK(block_type, crc, length, init_one, nullptr);
}

ORBEX_IBLOCK* ORBEX_BLOCK_FACTORY::create_dblock(uint32_t block_type, ORBEX_GEN* gen) {
    return new ORBEX_DBLOCK(block_type, gen);
}
