// The block factory behind orbex_get_block_factory: one instance per process, made on
// first use; deleting it lets the next call make a new one.
#pragma once

#include "orbex/orbex_iblock_factory.h"

class ORBEX_BLOCK_FACTORY : public ORBEX_IBLOCK_FACTORY {
public:
    ~ORBEX_BLOCK_FACTORY() override;
    // A settings block without a generator (four bytes per configuration word).
    ORBEX_IBLOCK* create_sblock(uint32_t block_type, bool crc, uint32_t length, bool init_one) override;
    // A data block of gen; a null gen is the data block's internal error.
    ORBEX_IBLOCK* create_dblock(uint32_t block_type, ORBEX_GEN* gen) override;
};
