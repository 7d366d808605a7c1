// The type of a sector group as its rules read it: the type and subtype strings that the
// host gives set_group_type, compared once, exactly and case-sensitively, with the names
// the rules know.
#pragma once

#include <cstdint>
#include <string>

// The group kind written into the descriptor, derived from the group type.
enum ORBEX_GROUP_KIND : uint32_t {
    ORBEX_GROUP_KIND_OTHER = 0,
    ORBEX_GROUP_KIND_CRAM = 1,       // "CRAM", "CRAM_HIPI"
    ORBEX_GROUP_KIND_ERAM = 2,       // "ERAM"
    ORBEX_GROUP_KIND_FW = 4,         // "FW"
    ORBEX_GROUP_KIND_REGSCAN = 5,    // "REGSCAN"
    ORBEX_GROUP_KIND_BRAM_XCVR = 6,  // "BRAM", "XCVR"
};

class ORBEX_GROUP_TYPE {
public:
    // The type names some rule asks for; any other type is OTHER.
    enum NAME : uint8_t { OTHER, CRAM, CRAM_HIPI, ERAM, FW, REGSCAN, BRAM, XCVR, IO_CSR, IO_SERIAL, IO_BBUS };
    // The firmware subtypes some rule asks for.
    enum SUBTYPE : uint8_t { SUBTYPE_OTHER, SUBTYPE_IO, SUBTYPE_IO_CONF };

    ORBEX_GROUP_TYPE() = default;
    ORBEX_GROUP_TYPE(const std::string& type, const std::string& subtype);

    // Exactly this type. "CRAM" alone carries the 2D, S4 and partial-reconfiguration
    // rules of CRAM groups; "CRAM_HIPI" is a CRAM group without them.
    bool is(NAME name) const { return m_name == name; }
    // "CRAM" or "CRAM_HIPI": the group writes CRAM frames, with the CRAM delays, DC
    // parameters and multicast commands.
    bool is_cram_group() const { return m_name == CRAM || m_name == CRAM_HIPI; }

    ORBEX_GROUP_KIND kind() const;
    // The block type whose name the group type is, or NO_BLOCK_TYPE: the descriptor
    // compares it with the block types that have a literal codebook.
    static constexpr uint32_t NO_BLOCK_TYPE = UINT32_MAX;
    uint32_t block_type() const { return m_block_type; }
    // The COMP_FRAME_HDR frame type of the threads' data records: 1 CRAM, 2 ERAM, else 0.
    uint32_t comp_frame_type() const;

    // Two rules single out I/O groups, each with its own list; the lists differ in the
    // I/O block-bus group and the "IO_CONF" firmware, so each rule keeps its own name:
    // - the descriptor's I/O flag (bit 24) marks the I/O CSR, serial and block-bus groups
    //   and the firmware of either I/O subtype;
    bool is_io_group() const;
    // - the head templates' NOP CNOC word addresses the first NOP_CNOC_ADDRESSES row,
    //   not the row of their DC thread, for the I/O CSR and serial groups and the "IO"
    //   firmware only: the I/O block-bus and "IO_CONF" firmware groups keep their
    //   thread's row.
    bool uses_first_nop_row() const;

private:
    NAME m_name = OTHER;
    SUBTYPE m_subtype = SUBTYPE_OTHER;
    uint32_t m_block_type = NO_BLOCK_TYPE;
};
