// Argument tables and spare-row ranges.
#include <fmt/format.h>

#include "platform/devdb/devdb_error.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// Returned by reference when there is no table to show, so callers always get a reference whose
// storage outlives the call.
const std::vector<const uint32_t*> s_no_uint_rows;
const std::vector<const uint8_t*> s_no_byte_rows;

// Row `index` of a spare-row table as its inclusive [first, last] range.
struct SPARE_RANGE {
    // Held in 64 bits so rows() cannot wrap: first 0 and last UINT32_MAX give 2^32 rows; first 4
    // and last 7 give 4.
    uint64_t first;
    uint64_t last;
    uint64_t rows() const { return last - first + 1; }
};

SPARE_RANGE spare_range(const DEVDB_ARG& arg, uint32_t index) {
    const std::vector<const uint32_t*>& rows = arg.get_uint_rows();
    // Checked before the row is read, since a spare row needs both its first and last column.
    DEVDB_REQUIRE(arg.get_width() == 2,
                  fmt::format("spare-row table of width {}; a spare row is a [first, last] pair", arg.get_width()));
    const SPARE_RANGE range{rows[index][0], rows[index][1]};
    // Rejected here so that rows() is never taken of a reversed range.
    DEVDB_REQUIRE(range.last >= range.first, fmt::format("spare row {} ends at frame {} before it starts at frame {}",
                                                         index, range.last, range.first));
    return range;
}

}  // namespace

const std::vector<const uint32_t*>& DEVDB_MANAGER::get_uint_arg_list(const DEVDB_ARG* arg, uint32_t& width) {
    if (arg == nullptr) {
        width = 0;
        return s_no_uint_rows;
    }
    width = arg->get_width();
    return arg->get_uint_rows();
}

const std::vector<const uint8_t*>& DEVDB_MANAGER::get_byte_arg_list(const DEVDB_ARG* arg, uint32_t& width) {
    if (arg == nullptr || !arg->is_byte_table()) {
        width = 0;
        return s_no_byte_rows;
    }
    width = arg->get_width();
    return arg->get_byte_rows();
}

uint32_t DEVDB_MANAGER::get_total_spare_rows(const DEVDB_ARG* arg) {
    if (arg == nullptr) return 0;
    uint64_t total = 0;
    // The sum is checked after each row, so it is refused as soon as it passes 32 bits; two rows
    // of [0, 5] give 12.
    for (uint32_t index = 0; index < arg->get_row_count(); ++index) {
        total += spare_range(*arg, index).rows();
        DEVDB_REQUIRE(total <= UINT32_MAX, fmt::format("spare rows total {} past 32 bits", total));
    }
    return static_cast<uint32_t>(total);
}

uint32_t DEVDB_MANAGER::get_spare_row_location(const DEVDB_ARG* arg, uint32_t index) {
    // A null argument counts as a table of no rows, so every index is reported as past it.
    const uint32_t row_count = arg == nullptr ? 0 : arg->get_row_count();
    DEVDB_REQUIRE(index < row_count, fmt::format("spare row {} past the table's {} rows", index, row_count));
    const SPARE_RANGE range = spare_range(*arg, index);
    // The row's first frame over its row count; for [12, 15] that is 12 / 4 = 3.
    return static_cast<uint32_t>(range.first / range.rows());
}
