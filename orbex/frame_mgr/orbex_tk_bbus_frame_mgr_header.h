// The block-bus header in front of each chain: the bytes of the BBUS_HEADER settings
// block with its channel (BBUS_HDR_CH), operation (BBUS_HDR_OP) and chain length
// (BBUS_HDR_SDL) fields set. The fields' bit positions are resolved once per block, so
// building a frame never looks a field up by name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "orbex/core/orbex_packet_headers.h"

class ORBEX_SBLOCK;

struct ORBEX_TK_BBUS_HEADER_VALUES {
    uint32_t ch = 0;
    uint32_t op = 0;
    uint32_t sdl = 0;
};

class ORBEX_TK_BBUS_HEADER {
public:
    ORBEX_TK_BBUS_HEADER();
    ORBEX_TK_BBUS_HEADER(const ORBEX_TK_BBUS_HEADER&) = delete;
    ORBEX_TK_BBUS_HEADER& operator=(const ORBEX_TK_BBUS_HEADER&) = delete;

    // Resolves the fields of the header block (borrowed: it must outlive this object).
    void init(ORBEX_SBLOCK& block);

    // Field widths in the block (0: the block lacks the field).
    uint32_t ch_size() const { return m_ch.size; }
    uint32_t op_size() const { return m_op.size; }
    uint32_t sdl_size() const { return m_sdl.size; }

    // The block's bytes (its size as it reports it) with the three fields set, into
    // `dest`, which must be exactly that size. A field the block lacks is not written; a
    // value wider than its field is an internal error.
    void write(std::span<uint8_t> dest, const ORBEX_TK_BBUS_HEADER_VALUES& values) const;
    // The same fields written into the block's own buffer, so that the block holds the
    // header of the last frame built.
    void store(const ORBEX_TK_BBUS_HEADER_VALUES& values) const;

private:
    struct FIELD {
        explicit FIELD(const ORBEX_HEADER_KIND& kind) : widths(kind) {}
        ORBEX_HEADER_WIDTHS widths;
        std::optional<ORBEX_HEADER_LAYOUT> layout;
        uint32_t size = 0;
    };

    void write_field(const FIELD& field, uint32_t value, uint8_t* dest) const;
    void store_field(const FIELD& field, uint32_t value) const;

    ORBEX_SBLOCK* m_block = nullptr;
    uint32_t m_block_size = 0;
    FIELD m_ch;
    FIELD m_op;
    FIELD m_sdl;
};
