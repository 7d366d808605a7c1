// Enumeration look-ups and argument-table helpers of the device database.
//
// Contract the library relies on:
// - `check_type_name_supported(kind, name, &value)`: true and `*value` set when `name`
//   is, exactly and case-sensitively, a name of kind `kind` (DEVDB_ENUM_TYPE_FAMILY 0 to
//   DEVDB_ENUM_TYPE_ARGUMENT 8). An unknown kind, an unknown name or the empty name
//   gives false and leaves `*value` untouched. Look-ups use hash maps built once.
// - `check_type_enum_supported(kind, value, &name)`: true and `*name` set for a value
//   from 1 up to (not including) the kind's bound; value 0, values at or past the bound
//   and unknown kinds give false and leave `*name` untouched.
//   A null output pointer is allowed: the call then only answers the question.
//   The last argument of both is reserved and always null.
// - `get_uint_arg_list(arg, width)` / `get_byte_arg_list(arg, width)`: the argument's
//   row pointers (built once, valid while the argument lives) and its width. The 32-bit
//   view of a byte table is its widened bytes; the byte view of a 32-bit table is empty
//   with width 0. A null argument gives an empty table and width 0.
// - Spare rows: a spare-row argument is a width-2 table of inclusive [first, last]
//   frame ranges, one row per spare row. `get_total_spare_rows` is the sum of
//   last - first + 1 (0 for a null argument or a table without rows);
//   `get_spare_row_location(arg, i)` is first_i / (last_i - first_i + 1). A row index
//   past the row count (any index for a null argument), a table of a width other than 2
//   with rows, a row with last < first, or a total past 32 bits is an internal error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_device_records.h"

class DEVDB_MANAGER {
public:
    static bool check_type_name_supported(uint32_t kind, const std::string& name, uint32_t* value,
                                          void* reserved = nullptr);
    static bool check_type_enum_supported(uint32_t kind, uint32_t value, std::string* name, void* reserved = nullptr);

    static const std::vector<const uint32_t*>& get_uint_arg_list(const DEVDB_ARG* arg, uint32_t& width);
    static const std::vector<const uint8_t*>& get_byte_arg_list(const DEVDB_ARG* arg, uint32_t& width);

    static uint32_t get_total_spare_rows(const DEVDB_ARG* arg);
    static uint32_t get_spare_row_location(const DEVDB_ARG* arg, uint32_t index);
};
