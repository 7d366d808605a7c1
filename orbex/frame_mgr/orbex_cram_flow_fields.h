// The geometry fields each CRAM flow requires and those it has no use for. A flow reads
// only the tables and parameters of its own coding; a description that carries others,
// or lacks one, was written for another flow.
#pragma once

#include <cstdint>

struct ORBEX_CRAM_MEMBER;

// Internal error "m_member.<field> != NULL" when a wanted table is missing, or
// "m_member.<field> == NULL" when an unwanted one is present.
void require_cram_table(const void* table, bool wanted, const char* field);

// The same for a 32-bit field, set or left at ORBEX_INVALID_DWORD:
// "m_member.<field> != ORBEX_INVALID_DWORD" or "m_member.<field> == ORBEX_INVALID_DWORD".
void require_cram_value(uint32_t value, bool wanted, const char* field);

// The S4 maps between SOF and bitstream order, which only the legacy flow reads: its
// S4 frames are laid out through them.
void require_s4_maps(const ORBEX_CRAM_MEMBER& m, bool wanted);

// The parameters of the legacy EDCRC and its LUTRAM masking: the legacy flow needs every
// one of them, the YW and WX flows none, nor odd-bit flipping.
void require_lutram_edcrc_fields(const ORBEX_CRAM_MEMBER& m, bool wanted);

// The set-up check of the WX and legacy flows (`flow` is one of them): both map SOF bits
// plainly and have no DRA slots or LUTRAM data lines; the WX flow packs real bits by the
// phantomless rows, the legacy flow codes S4 frames and computes EDCRCs.
void check_wx_legacy_fields(const ORBEX_CRAM_MEMBER& m, uint32_t flow);
