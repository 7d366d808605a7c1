// The exported block factory: settings blocks without a generator and data blocks
// for a given generator, for hosts that assemble blocks of their own.
#pragma once

#include <cstdint>

#include "orbex/orbex_export.h"
#include "orbex/orbex_iblock.h"

class ORBEX_GEN;

class ORBEX_EXPORT ORBEX_IBLOCK_FACTORY {
public:
    // Deleting the factory lets the next `orbex_get_block_factory` make a new one.
    virtual ~ORBEX_IBLOCK_FACTORY();
    // A settings block of `length` configuration words, four bytes each, with a CRC word
    // when `crc`, its bytes starting as 0xFF when `init_one` (else 0x00); without a
    // generator it has no links. The caller owns it.
    virtual ORBEX_IBLOCK* create_sblock(uint32_t block_type, bool crc, uint32_t length, bool init_one) = 0;
    // A data block of `gen` (null is an internal error). It has no frame description, so
    // processing it is an internal error. The caller owns it.
    virtual ORBEX_IBLOCK* create_dblock(uint32_t block_type, ORBEX_GEN* gen) = 0;
};

// The process-wide block factory, made on first use.
ORBEX_EXPORT ORBEX_IBLOCK_FACTORY* orbex_get_block_factory();
