// The core of a legacy-flow CRAM frame, in bitstream (RBF) order: every SOF bit at its
// RBF position, or, for frames that the device's S4 lists cover, every pair of SOF bits
// as a four-bit S4 code.
#pragma once

#include <cstdint>

#include "platform/devdb/devdb_s4_records.h"

struct ORBEX_CRAM_MEMBER;
struct ORBEX_CRAM_IMAGE_VIEW;

// Every sof_to_rbf_map entry but the EDCRC marker must name a core bit below core_bits
// (internal error "dest < core_data_bit_size"); the other markers are no core bits.
void check_plain_core_map(const ORBEX_CRAM_MEMBER& m, uint64_t core_bits);

// Sets core bit sof_to_rbf_map[s] for every set bit s of SOF frame `sof_frame` of
// `sof_rows`, passing over EDCRC bits. The map must have passed check_plain_core_map
// for the core's size.
void build_plain_core(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t sof_frame,
                      uint8_t* core);

// The S4 core: the SOF bits from sof_include_edcrc_bits on, taken in pairs (a bit past
// the frame reads 0), each coded by remap_s4_value_code; a pair with one bit set whose
// bit `s4_bits` lists takes the code of the first listed source set in `sof_rows`. The
// q-th pair's four code bits go to core bits s4_sof_to_rbf_map[sof_include_edcrc_bits
// + 4q ..], each of which must be below core_bits.
void build_s4_core(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t sof_frame,
                   const S4_SII_BIT_LIST& s4_bits, uint8_t* core, uint64_t core_bits);
