// Records of a device description that belong to one block: parameters (numbered
// elements) and arguments (tables of rows).
//
// Contract the library relies on:
// - A parameter's elements are `DEVDB_CONST_DATA` records (value, element index, name) in
//   description order; their values are writable and the change is seen by every block
//   configuration that holds the parameter.
// - An argument is a table of `get_row_count()` rows of `get_width()` entries, either of
//   32-bit values or of bytes. Its row pointers are built once and stay valid, unchanged,
//   while the argument lives; asking again returns the same vector.
//   The 32-bit view of a byte table is its bytes widened to 32 bits; the byte view of a
//   32-bit table is empty. A table of width 0 has no rows.
// - Records made with `new` belong to the caller (see devdb_record.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_record.h"

class DEVDB_PARAMETER : public DEVDB_RECORD {
public:
    DEVDB_PARAMETER(uint32_t type, uint32_t block_type, uint32_t length);
    ~DEVDB_PARAMETER();

    uint32_t get_parameter_type() const { return m_type; }
    uint32_t get_block_type() const { return m_block_type; }
    uint32_t get_length() const { return m_length; }  // element count
    const std::vector<DEVDB_CONST_DATA*>& get_data_list() const { return m_elements.view(); }

    // Adopts an element (value, element index, name) and returns it.
    DEVDB_CONST_DATA* add_element(std::unique_ptr<DEVDB_CONST_DATA> element);
    DEVDB_CONST_DATA* add_element(uint32_t value, uint32_t offset, std::string name = {});

private:
    uint32_t m_type;
    uint32_t m_block_type;
    uint32_t m_length;
    DEVDB_OWNED_LIST<DEVDB_CONST_DATA> m_elements;
};

class DEVDB_ARG : public DEVDB_RECORD {
public:
    // A table of 32-bit values in row order; the count must be a multiple of a non-zero
    // width, and 0 for width 0 (internal error otherwise).
    DEVDB_ARG(uint32_t type, uint32_t block_type, uint32_t width, std::vector<uint32_t> values);
    // A table of byte rows, each exactly `width` bytes; width 0 takes no rows (internal
    // error otherwise).
    DEVDB_ARG(uint32_t type, uint32_t block_type, uint32_t width, const std::vector<std::vector<uint8_t>>& rows);
    ~DEVDB_ARG();

    uint32_t get_arg_type() const { return m_type; }
    uint32_t get_block_type() const { return m_block_type; }
    uint32_t get_width() const { return m_width; }
    uint32_t get_row_count() const { return static_cast<uint32_t>(m_row_count); }
    bool is_byte_table() const { return m_byte_table; }

    // One pointer per row to `get_width()` 32-bit values (widened bytes for a byte table).
    const std::vector<const uint32_t*>& get_uint_rows() const;
    // One pointer per row to `get_width()` bytes; empty for a table of 32-bit values.
    const std::vector<const uint8_t*>& get_byte_rows() const { return m_byte_rows; }

private:
    uint32_t m_type;
    uint32_t m_block_type;
    uint32_t m_width;
    std::size_t m_row_count = 0;
    bool m_byte_table;
    std::vector<uint8_t> m_bytes;
    std::vector<const uint8_t*> m_byte_rows;
    // The 32-bit table; for a byte table, filled on the first request for 32-bit rows.
    mutable std::vector<uint32_t> m_values;
    mutable std::vector<const uint32_t*> m_value_rows;
    mutable std::once_flag m_widen_once;
};
