// Judging the shape of one parameter or argument against a requirement row, and the
// readings the shapes and the rules of the flows (devdb_requirement_rule.h) share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_requirement_scene.h"

// What a shape may consult besides the record itself.
struct DEVDB_REQ_JUDGE {
    const DEVDB_REQ_SCENE& scene;
    const DEVDB_REQ_DESCRIPTION& description;  // where the record lives
    const DEVDB_REQ_BLOCK& block;              // the block the record belongs to
    const DEVDB_REQ_BLOCK& refs;               // the block whose parameters the shape compares with

    uint32_t config_width() const { return description.family_info().get_config_data_width(); }
};

// What is wrong with a thing, or nothing when its shape holds.
using DEVDB_REQ_PROBLEM = std::optional<std::string>;

// A CRAM parameter that stands for "not given".
constexpr uint32_t DEVDB_REQ_UNSET_VALUE = 0xFFFFFFFFu;

// An argument's rows as a manager reads them, 32-bit values or bytes, and their width.
template <class T>
struct DEVDB_REQ_TABLE {
    explicit DEVDB_REQ_TABLE(const DEVDB_ARG* arg) : rows(read(arg, width)) {}

    uint32_t width = 0;  // set by reading the rows
    const std::vector<const T*>& rows;

private:
    static const std::vector<const T*>& read(const DEVDB_ARG* arg, uint32_t& width) {
        if constexpr (std::is_same_v<T, uint8_t>) {
            return DEVDB_MANAGER::get_byte_arg_list(arg, width);
        } else {
            return DEVDB_MANAGER::get_uint_arg_list(arg, width);
        }
    }
};
using DEVDB_REQ_UINT_TABLE = DEVDB_REQ_TABLE<uint32_t>;
using DEVDB_REQ_BYTE_TABLE = DEVDB_REQ_TABLE<uint8_t>;

// The parameter's elements by index, as the block configuration reads them all (indexes
// without an element read 0).
std::vector<uint32_t> devdb_param_values(const DEVDB_PARAMETER& param);
// Element 0 as a block configuration reads it: 0 when the parameter has no element 0.
uint32_t devdb_param_first(const DEVDB_PARAMETER& param);

// A settings block's dynamic value of the type; null when it has none.
const DEVDB_DYN_DATA* devdb_dyn_value_of(const DEVDB_BLOCK_INFO& block, uint32_t type);

// The option a row names of its settings block's dynamic value of the block's name; null
// when the block, the value or the option is missing.
const DEVDB_OB_DATA* devdb_settings_option(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_DESCRIPTION& description);

// The findings' words for a table ("has 1 row of width 60"), an element count and element 0.
std::string devdb_table_text(const DEVDB_ARG& arg);
std::string devdb_count_text(uint64_t count);
std::string devdb_first_text(uint32_t value);

// A vocabulary type by name (0 for an unknown name).
uint32_t devdb_type_of(DEVDB_ENUM_KIND kind, const char* name);
// Element 0 and the element count of a block's parameter; nothing when it is absent.
std::optional<uint32_t> devdb_first_of(const DEVDB_REQ_BLOCK& block, uint32_t type);
std::optional<uint32_t> devdb_count_of(const DEVDB_REQ_BLOCK& block, uint32_t type);
// The spare rows a block's spare-row argument totals (0 without it).
uint32_t devdb_spare_total(const DEVDB_REQ_BLOCK& block, uint32_t type);
// The bitstream frame's width as the CRAM geometry takes it: the REV32 map's when given,
// else the plain map's.
std::optional<uint32_t> devdb_bs_frame_bits(const DEVDB_REQ_BLOCK& block);
// Sectors of the grid the block's ARRAY_COUNT gives.
std::optional<uint64_t> devdb_sector_count(const DEVDB_REQ_BLOCK& block);
// A per-sector argument of an element block has one row per grid position (y x X + x).
// The rows below `rows` that the sectors' managers read: those of the positions that load
// the sector pair checked, or every position of the grid outside a sector.
std::vector<uint64_t> devdb_sector_rows_read(const DEVDB_REQ_JUDGE& judge, uint64_t rows);
// The rows those managers need: up to the last such position's.
std::optional<uint64_t> devdb_sector_rows_needed(const DEVDB_REQ_JUDGE& judge);

// A single row of `width` values (bytes), or the rows the table has instead and the
// width wanted.
DEVDB_REQ_PROBLEM devdb_one_row_of(const DEVDB_ARG& arg, uint64_t width);
DEVDB_REQ_PROBLEM devdb_one_byte_row_of(const DEVDB_ARG& arg, uint64_t width);

// A description of what is wrong with a present record, or nothing when its shape holds
// (or cannot be judged because a parameter it compares with is missing).
DEVDB_REQ_PROBLEM devdb_param_problem(const DEVDB_REQUIREMENT& row, const DEVDB_PARAMETER& param,
                                      const DEVDB_REQ_JUDGE& judge);
DEVDB_REQ_PROBLEM devdb_arg_problem(const DEVDB_REQUIREMENT& row, const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge);
