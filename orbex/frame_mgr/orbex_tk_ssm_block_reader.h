// Device parameters and arguments of the blocks that sector-parameter records are made
// from, read by type. Every sector's record reads the same few values, so their names
// are resolved once, in the code, rather than looked up for each sector. A read outside
// a parameter or an argument table is handed to the block's own by-name getter, which
// reports it as every by-name read does (and answers 0 for a block without device data).
#pragma once

#include <cstdint>
#include <vector>

class ORBEX_BLOCK_CONFIG;
class ORBEX_IBLOCK;

// One argument table of a block: rows of `width` 32-bit values (none when the block
// lacks the argument).
class ORBEX_TK_SSM_ARG {
public:
    ORBEX_TK_SSM_ARG(ORBEX_IBLOCK& block, uint32_t type, const std::vector<const uint32_t*>& rows, uint32_t width)
        : m_block(&block), m_type(type), m_rows(&rows), m_width(width) {}

    uint32_t width() const { return m_width; }
    uint32_t rows() const { return static_cast<uint32_t>(m_rows->size()); }
    bool empty() const { return m_rows->empty() || m_width == 0; }
    uint32_t value(uint64_t row, uint64_t column) const;

private:
    ORBEX_IBLOCK* m_block;
    uint32_t m_type;
    const std::vector<const uint32_t*>* m_rows;
    uint32_t m_width;
};

class ORBEX_TK_SSM_BLOCK_READER {
public:
    explicit ORBEX_TK_SSM_BLOCK_READER(ORBEX_IBLOCK& block);

    uint32_t param_size(uint32_t type) const;
    // Element `index` of the parameter.
    uint32_t param(uint32_t type, uint64_t index) const;
    // Every element of the parameter, by element index; empty without the parameter.
    std::vector<uint32_t> params(uint32_t type) const;
    ORBEX_TK_SSM_ARG arg(uint32_t type) const;

private:
    ORBEX_IBLOCK* m_block;
    const ORBEX_BLOCK_CONFIG* m_config;  // null for blocks without device data
};
