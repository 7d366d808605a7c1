// The clock-network codes of an LSM sector record. A sector's clock network is one of
// the variants of its BBUS block: runs of segments (CLK_NTW_SEGMENTS rows: bit length in
// column 0, kind in column 2), the variants one after another, each as long as its
// CLK_NTW_VARIANTS element. The network in use is the run whose length equals the
// sector's clock-network chain; its segments are coded from the last back to the first,
// one or two bytes each, into at most 32 bytes:
//   kind in bits 6-7; bit 5 set: the length in units of 32 bits in bits 0-4;
//   bit 5 clear: the length itself in bits 0-4 (below 32) or in the next byte (below 256);
//   a longer length that is no multiple of 32 takes two bytes: units of 32, then the
//   remaining bits with the kind.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devdb/devdb_tk_facts.h"

class ORBEX_IBLOCK;

inline constexpr uint32_t ORBEX_TK_CLK_NETWORK_CODE_BYTES = DEVDB_CLK_CODE_BYTES;

// The code bytes of the clock network of `chain_bits` bits of the sector's BBUS block;
// none for a chain of 0 bits.
std::vector<uint8_t> tk_clk_network_codes(ORBEX_IBLOCK& bbus_block, uint32_t chain_bits);
