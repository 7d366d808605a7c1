/*
 * Builds the records that belong to one block. A parameter takes its element records into an owned
 * list and hands back plain pointers to them. An argument packs its table into one contiguous
 * buffer and keeps one pointer per row into that buffer. A 32-bit table builds its row pointers in
 * the constructor. A byte table keeps only its bytes and builds its 32-bit rows the first time
 * they are asked for, under a once flag, so that readers on several threads build them only once.
 */
#include "platform/devdb/devdb_device_records.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_error.h"

DEVDB_PARAMETER::DEVDB_PARAMETER(uint32_t type, uint32_t block_type, uint32_t length)
    : m_type(type), m_block_type(block_type), m_length(length) {}

DEVDB_PARAMETER::~DEVDB_PARAMETER() = default;

DEVDB_CONST_DATA* DEVDB_PARAMETER::add_element(std::unique_ptr<DEVDB_CONST_DATA> element) {
    DEVDB_CHECK(element != nullptr);
    return m_elements.adopt(std::move(element));
}

// Builds the element record and hands it to the adopting overload, which also rejects a null
// element.
DEVDB_CONST_DATA* DEVDB_PARAMETER::add_element(uint32_t value, uint32_t offset, std::string name) {
    return add_element(std::make_unique<DEVDB_CONST_DATA>(value, offset, std::move(name)));
}

DEVDB_ARG::DEVDB_ARG(uint32_t type, uint32_t block_type, uint32_t width, std::vector<uint32_t> values)
    : m_type(type), m_block_type(block_type), m_width(width), m_byte_table(false), m_values(std::move(values)) {
    // Example: width 3 with 6 values gives 2 rows, while width 3 with 7 values is reported.
    DEVDB_REQUIRE(
        width == 0 ? m_values.empty() : m_values.size() % width == 0,
        fmt::format("argument table of {} values is no whole number of rows of width {}", m_values.size(), width));
    m_row_count = width == 0 ? 0 : m_values.size() / width;
    m_value_rows.reserve(m_row_count);
    // Row r starts at value r x width, so with width 4, row 2 starts at value 8. The pointers aim
    // into m_values, which is not resized after this point.
    for (std::size_t row = 0; row < m_row_count; ++row) m_value_rows.push_back(m_values.data() + row * width);
}

DEVDB_ARG::DEVDB_ARG(uint32_t type, uint32_t block_type, uint32_t width, const std::vector<std::vector<uint8_t>>& rows)
    : m_type(type), m_block_type(block_type), m_width(width), m_byte_table(true) {
    DEVDB_REQUIRE(width != 0 || rows.empty(), "a byte table of width 0 takes no rows");
    // The whole table is reserved before any rows are appended.
    m_bytes.reserve(rows.size() * width);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        DEVDB_REQUIRE(rows[row].size() == width,
                      fmt::format("byte row {} has {} bytes; the table's width is {}", row, rows[row].size(), width));
        m_bytes.insert(m_bytes.end(), rows[row].begin(), rows[row].end());
    }
    m_row_count = rows.size();
    // The row pointers are taken only after every row has been copied in, because an insert into
    // m_bytes could reallocate it and leave earlier pointers dangling.
    m_byte_rows.reserve(m_row_count);
    for (std::size_t row = 0; row < m_row_count; ++row) m_byte_rows.push_back(m_bytes.data() + row * width);
}

DEVDB_ARG::~DEVDB_ARG() = default;

const std::vector<const uint32_t*>& DEVDB_ARG::get_uint_rows() const {
    if (m_byte_table) {
        // Widened once, on demand: most byte tables are only ever read as bytes.
        std::call_once(m_widen_once, [this] {
            // Each byte becomes one 32-bit value, so 0xFF becomes 255. For a byte table,
            // m_value_rows is still empty at this point, so the loop fills it from the start.
            m_values.assign(m_bytes.begin(), m_bytes.end());
            m_value_rows.reserve(m_row_count);
            for (std::size_t row = 0; row < m_row_count; ++row) m_value_rows.push_back(m_values.data() + row * m_width);
        });
    }
    return m_value_rows;
}
