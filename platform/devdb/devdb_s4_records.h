// S4 bit lists of a device: for each SOF frame (null when the frame has none) an
// `S4_SII` with one entry per DRA; each DRA entry is null (no list), empty, or a list of
// `S4_SII_BIT` sorted by strictly ascending bit index; each bit names its sources
// (`S4_SI`: SOF frame, bit, flag and a 2-bit code).
//
// Contract the library relies on:
// - Bit lists are sorted by strictly ascending bit index, so a walk over a list only
//   ever moves forward; adding a bit out of order is an internal error.
// - A source code is below 4; a larger one is an internal error at construction.
// - Every record is owned by the record that adopted it and lives as long as it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devdb/devdb_record.h"

class S4_SI : public DEVDB_RECORD {
public:
    S4_SI(uint32_t frame, uint32_t bit, bool flag, uint32_t code);
    ~S4_SI();

    // Frame, bit and flag of the source; returns its 2-bit code.
    uint32_t get_data(uint32_t& frame, uint32_t& bit, bool& flag) const;

private:
    uint32_t m_frame;
    uint32_t m_bit;
    bool m_flag;
    uint32_t m_code;
};

class S4_SII_BIT : public DEVDB_RECORD {
public:
    explicit S4_SII_BIT(uint32_t bit);
    ~S4_SII_BIT();

    // The bit index in `bit`; returns the bit's sources in description order.
    const std::vector<S4_SI*>& get_data(uint32_t& bit) const;
    uint32_t get_bit() const { return m_bit; }

    S4_SI* add_source(std::unique_ptr<S4_SI> source);

private:
    uint32_t m_bit;
    DEVDB_OWNED_LIST<S4_SI> m_sources;
};

using S4_SII_BIT_LIST = std::vector<S4_SII_BIT*>;

class S4_SII : public DEVDB_RECORD {
public:
    // A frame entry with `dra_count` DRAs, none of which has a list yet.
    explicit S4_SII(uint32_t dra_count);
    ~S4_SII();

    // One entry per DRA: null (no list), or the DRA's bit list (possibly empty).
    const std::vector<const S4_SII_BIT_LIST*>& get_data_list() const { return m_view; }

    // Gives DRA `dra` an (empty) list when it has none; a DRA past the count is an
    // internal error.
    void open_dra(uint32_t dra);
    // Appends a bit to DRA `dra`'s list, opening it; the bit index must exceed that of
    // the list's last bit (internal error otherwise).
    S4_SII_BIT* add_bit(uint32_t dra, std::unique_ptr<S4_SII_BIT> bit);

private:
    std::vector<std::unique_ptr<DEVDB_OWNED_LIST<S4_SII_BIT>>> m_dras;
    std::vector<const S4_SII_BIT_LIST*> m_view;
};

// The S4 list of a device: one entry per SOF frame, null for a frame without S4 data.
using S4_SII_LIST = std::vector<S4_SII*>;
