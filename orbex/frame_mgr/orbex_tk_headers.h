// The packet headers that the TK frame managers put in front of their data runs: the
// CNOC_HEADER and CNT_HEADER settings blocks (and, for some managers, ERAM_HEADER or
// BBUS_HEADER) found by name in a generator, their byte sizes, and the writers that place
// a CNOC or CNT header into a frame's core segment. The header blocks are borrowed from
// the generator; their field positions are resolved once, when the blocks are found.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "orbex/core/orbex_packet_headers.h"

class ORBEX_GEN;
class ORBEX_SBLOCK;

// The CNOC address that a block's headers carry: the X and Y of the sector whose
// generator holds the block; 0, 0 for a block outside any sector.
struct ORBEX_TK_SECTOR_XY {
    uint32_t x = 0;
    uint32_t y = 0;
    bool in_sector = false;
};
ORBEX_TK_SECTOR_XY tk_sector_xy(const ORBEX_GEN& gen);

// The generator of the element block that owns the sector holding `gen`; null outside a
// sector.
ORBEX_GEN* tk_element_block_generator(const ORBEX_GEN& gen);

// True when the generator asks for CNOC and CNT headers (its `tk_bypass_lsm` is 0).
bool tk_headers_wanted(ORBEX_GEN& gen);

// A packet-header block of `bytes` bytes is copied whole into every frame or template
// that carries it: one longer than DEVDB_PACKET_HEADER_MAX_BYTES is the internal error
// "<block> packet header bytes (<bytes>) exceeds the limit of 64".
void tk_check_packet_header_bytes(const char* block, uint32_t bytes);

// The further header blocks a manager needs besides CNOC and CNT.
struct ORBEX_TK_HEADER_EXTRAS {
    bool eram = false;
    bool bbus = false;
};

class ORBEX_TK_HEADERS {
public:
    // Finds the header blocks in `gen` (settings blocks only); a missing one is an
    // internal error naming the members that must be set, "m_cnoc_blk != NULL &&
    // m_cnt_blk != NULL" and, with the extras, "&& m_eram_blk != NULL" or
    // "&& m_bbus_blk != NULL". Each block found is held to the packet-header size.
    void init(ORBEX_GEN& gen, ORBEX_TK_HEADER_EXTRAS extras = {});
    // True when `gen` holds every header block that init would look for, as settings
    // blocks; a manager checks it first when its own internal error names them.
    static bool found(ORBEX_GEN& gen, ORBEX_TK_HEADER_EXTRAS extras = {});

    ORBEX_SBLOCK* cnoc_block() const { return m_cnoc_blk; }
    ORBEX_SBLOCK* cnt_block() const { return m_cnt_blk; }
    ORBEX_SBLOCK* eram_block() const { return m_eram_blk; }
    ORBEX_SBLOCK* bbus_block() const { return m_bbus_blk; }

    // Byte sizes of the header blocks (as each block reports its size); 0 for a block
    // that was not asked for.
    uint32_t cnoc_size() const { return m_cnoc_size; }
    uint32_t cnt_size() const { return m_cnt_size; }
    uint32_t eram_size() const { return m_eram_size; }
    uint32_t bbus_size() const { return m_bbus_size; }
    // CNOC size plus CNT size.
    uint32_t total() const { return m_cnoc_size + m_cnt_size; }

    // A CNOC header (SRC 0, MSG_TYPE 0) at byte `offset` of `segment`.
    void write_cnoc(std::span<uint8_t> segment, uint64_t offset, uint32_t len, const ORBEX_TK_SECTOR_XY& xy) const;
    // A CNT header (RSVD 0) at byte `offset` of `segment`.
    void write_cnt(std::span<uint8_t> segment, uint64_t offset, uint32_t op, uint32_t len, uint32_t areg,
                   uint32_t cnt_offset) const;

private:
    ORBEX_SBLOCK* m_cnoc_blk = nullptr;
    ORBEX_SBLOCK* m_cnt_blk = nullptr;
    ORBEX_SBLOCK* m_eram_blk = nullptr;
    ORBEX_SBLOCK* m_bbus_blk = nullptr;
    uint32_t m_cnoc_size = 0;
    uint32_t m_cnt_size = 0;
    uint32_t m_eram_size = 0;
    uint32_t m_bbus_size = 0;
    std::optional<ORBEX_HEADER_LAYOUT> m_cnoc_layout;
    std::optional<ORBEX_HEADER_LAYOUT> m_cnt_layout;
};
