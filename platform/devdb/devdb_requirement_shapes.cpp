// Shapes of parameters and arguments, judged as the managers read them: element counts
// and values through the block configuration, tables through the 32-bit or byte rows.
#include "platform/devdb/devdb_requirement_shapes.h"

#include <fmt/format.h>

#include <algorithm>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_requirement_rule.h"

namespace {

using S = DEVDB_REQ_SHAPE;
using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;
using BYTE_TABLE = DEVDB_REQ_BYTE_TABLE;

// Element 0 of the parameter named by row.ref, taken from the block whose parameters the rules
// read (judge.refs). The result is nullopt when that block has no such parameter.
std::optional<uint32_t> ref_first(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_JUDGE& judge) {
    return devdb_first_of(judge.refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
}

// Takes its vector by value, so sorting leaves the caller's copy alone. After the sort a
// permutation of 0..k-1 has value i at place i: {2,0,1} holds, {0,0,2} fails at place 1, and an
// empty vector holds.
bool is_permutation(std::vector<uint32_t> positions) {
    std::sort(positions.begin(), positions.end());
    for (size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] != i) return false;
    }
    return true;
}

// Checks the single row of the argument against the frame width that devdb_bs_frame_bits takes
// from the block's map pair. With no width, or with other than one row, it reports nothing and
// leaves those cases to other rows.
PROBLEM rbf_bits_in_frame(const DEVDB_REQUIREMENT& row, const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    const std::optional<uint32_t> frame_bits = devdb_bs_frame_bits(judge.block);
    const UINT_TABLE table(&arg);
    if (!frame_bits || table.rows.size() != 1) return std::nullopt;
    // The legacy core holds whole bytes of the frame.
    const uint64_t limit = row.n == 0 ? *frame_bits : uint64_t{*frame_bits} / 8 * 8;
    // A frame of 1003 bits gives a limit of 1003 when n is 0 and 1000 otherwise, so an entry of
    // 1001 fails only under the second limit.
    for (uint32_t i = 0; i < table.width; ++i) {
        const uint32_t rbf = table.rows[0][i];
        // When n is 0, any entry that devdb_sof_to_rbf_marker accepts is exempt from the limit.
        // When n is non-zero, only SOF_TO_RBF_SKIP_CONV_EDCRC is exempt.
        const bool marker = row.n == 0 ? devdb_sof_to_rbf_marker(rbf) : rbf == SOF_TO_RBF_SKIP_CONV_EDCRC;
        if (!marker && rbf >= limit) return fmt::format("has entry {} = {}, past the frame's {} bits", i, rbf, limit);
    }
    return std::nullopt;
}

// The first value of row `r` that is `limit` or more, by its place in the table.
PROBLEM row_value_at_least(const UINT_TABLE& table, size_t r, uint64_t limit) {
    for (uint32_t c = 0; c < table.width; ++c) {
        // The reported value index is row-major: in a table of width 4, row 2 column 1 is value 9.
        if (table.rows[r][c] >= limit) return fmt::format("has value {} = {}", r * table.width + c, table.rows[r][c]);
    }
    return std::nullopt;
}

}  // namespace

// Lists the rows of a per-sector table that the flow reads. When a sector of a checked array is
// judged, these are the scene's sector positions; otherwise they are rows 0 up to the ARRAY_COUNT
// product. Rows at or past `rows` are dropped, so a missing row is not judged here. The list is
// empty when neither source is available.
std::vector<uint64_t> devdb_sector_rows_read(const DEVDB_REQ_JUDGE& judge, uint64_t rows) {
    std::vector<uint64_t> read;
    if (judge.scene.sector_positions != nullptr) {
        for (const uint64_t r : *judge.scene.sector_positions) {
            if (r < rows) read.push_back(r);
        }
    } else if (const std::optional<uint64_t> sectors = devdb_sector_count(judge.block)) {
        for (uint64_t r = 0; r < *sectors && r < rows; ++r) read.push_back(r);
    }
    return read;
}

// The number of rows a per-sector table needs. Without sector positions it is the ARRAY_COUNT
// product. With them it is one past the highest position, so positions {3, 7} need 8 rows. An
// empty position list needs nothing and gives nullopt.
std::optional<uint64_t> devdb_sector_rows_needed(const DEVDB_REQ_JUDGE& judge) {
    if (judge.scene.sector_positions == nullptr) return devdb_sector_count(judge.block);
    const std::vector<uint64_t>& positions = *judge.scene.sector_positions;
    if (positions.empty()) return std::nullopt;
    return *std::max_element(positions.begin(), positions.end()) + 1;
}

// Returns the first dynamic value of the given type in the block's list order, or null when there
// is none.
const DEVDB_DYN_DATA* devdb_dyn_value_of(const DEVDB_BLOCK_INFO& block, uint32_t type) {
    for (const DEVDB_DYN_DATA* value : block.get_dyn_list()) {
        if (value->get_dyn_data_type() == type) return value;
    }
    return nullptr;
}

// Finds option row.name in the first block of type row.block, which must be a settings block. The
// dynamic value searched is the one whose type has the same name as the block. The result is null
// at any missing step (no block, not a settings block, no such value, no such option), and the
// first matching option wins.
const DEVDB_OB_DATA* devdb_settings_option(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_DESCRIPTION& description) {
    const DEVDB_REQ_BLOCK* block = description.first(row.block);
    if (block == nullptr || !block->record->is_settings()) return nullptr;
    const DEVDB_DYN_DATA* value =
        devdb_dyn_value_of(*block->record, devdb_type_of(DEVDB_ENUM_TYPE_DYN_DATA, row.block));
    if (value == nullptr) return nullptr;
    const uint32_t type = devdb_type_of(DEVDB_ENUM_TYPE_OB_DATA, row.name);
    for (const DEVDB_OB_DATA* option : value->get_ob_list()) {
        if (option->get_ob_data_type() == type) return option;
    }
    return nullptr;
}

// Words an argument's table for findings, using the argument's own row count and width. One row of
// width 8 gives "has 1 row of width 8", and a byte table adds " of bytes".
std::string devdb_table_text(const DEVDB_ARG& arg) {
    const char* form = arg.is_byte_table() ? " of bytes" : "";
    const uint32_t rows = arg.get_row_count();
    return fmt::format("has {} row{} of width {}{}", rows, rows == 1 ? "" : "s", arg.get_width(), form);
}

std::string devdb_count_text(uint64_t count) {
    return fmt::format("has {} element{}", count, count == 1 ? "" : "s");
}

std::string devdb_first_text(uint32_t value) {
    return fmt::format("has element 0 = {}", value);
}

// Resolves a type name to its number through the manager's name check. A null name is passed on as
// an empty string, and the result stays 0 when the check does not set it.
uint32_t devdb_type_of(DEVDB_ENUM_KIND kind, const char* name) {
    uint32_t type = 0;
    DEVDB_MANAGER::check_type_name_supported(kind, name != nullptr ? name : "", &type);
    return type;
}

// Element 0 of the block's first parameter of the type, read as devdb_param_first reads it. It is
// nullopt only when the block has no such parameter.
std::optional<uint32_t> devdb_first_of(const DEVDB_REQ_BLOCK& block, uint32_t type) {
    const DEVDB_PARAMETER* param = block.param(type);
    if (param == nullptr) return std::nullopt;
    return devdb_param_first(*param);
}

// This is the parameter's declared length, not the number of elements it stores.
std::optional<uint32_t> devdb_count_of(const DEVDB_REQ_BLOCK& block, uint32_t type) {
    const DEVDB_PARAMETER* param = block.param(type);
    if (param == nullptr) return std::nullopt;
    return param->get_length();
}

uint32_t devdb_spare_total(const DEVDB_REQ_BLOCK& block, uint32_t type) {
    return DEVDB_MANAGER::get_total_spare_rows(block.arg(type));
}

// The bitstream frame width in bits, taken from the width of the RBF-to-SOF map. Both maps of a
// pair must be present, and the REV32 pair is preferred. A map without its partner gives no width.
std::optional<uint32_t> devdb_bs_frame_bits(const DEVDB_REQ_BLOCK& block) {
    if (block.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP_REV32) != nullptr &&
        block.arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP_REV32) != nullptr) {
        return DEVDB_REQ_UINT_TABLE(block.arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP_REV32)).width;
    }
    if (block.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP) != nullptr && block.arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP) != nullptr) {
        return DEVDB_REQ_UINT_TABLE(block.arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP)).width;
    }
    return std::nullopt;
}

// The sector count is ARRAY_COUNT element 0 times element 1; 4 and 3 give 12. It is computed in 64
// bits, and it is nullopt without the parameter or with fewer than two elements.
std::optional<uint64_t> devdb_sector_count(const DEVDB_REQ_BLOCK& block) {
    const DEVDB_PARAMETER* count = block.param(DEVDB_PARAMETER_ARRAY_COUNT);
    if (count == nullptr) return std::nullopt;
    const std::vector<uint32_t> values = devdb_param_values(*count);
    if (values.size() < 2) return std::nullopt;
    return uint64_t{values[0]} * values[1];
}

// Holds only for exactly one 32-bit row of the given width. Anything else is quoted, for example
// "has 2 rows of width 8, not one row of 8".
DEVDB_REQ_PROBLEM devdb_one_row_of(const DEVDB_ARG& arg, uint64_t width) {
    const DEVDB_REQ_UINT_TABLE table(&arg);
    if (table.rows.size() == 1 && table.width == width) return std::nullopt;
    return fmt::format("{}, not one row of {}", devdb_table_text(arg), width);
}

// The byte-row version of devdb_one_row_of: exactly one row whose width is counted in bytes.
DEVDB_REQ_PROBLEM devdb_one_byte_row_of(const DEVDB_ARG& arg, uint64_t width) {
    const DEVDB_REQ_BYTE_TABLE table(&arg);
    if (table.rows.size() == 1 && table.width == width) return std::nullopt;
    return fmt::format("{}, not one row of {} bytes", devdb_table_text(arg), width);
}

// Expands a parameter to its dense form of `length` values. Any offset that is not stored reads 0,
// stored elements at or past the length are dropped, and a later element at the same offset
// overwrites an earlier one.
std::vector<uint32_t> devdb_param_values(const DEVDB_PARAMETER& param) {
    std::vector<uint32_t> values(param.get_length(), 0);
    for (const DEVDB_CONST_DATA* element : param.get_data_list()) {
        if (element->get_offset() < values.size()) values[element->get_offset()] = element->get_value();
    }
    return values;
}

// Returns the first stored element at offset 0, or 0 when none is stored. Unlike
// devdb_param_values, it reads offset 0 even when the declared length is 0.
uint32_t devdb_param_first(const DEVDB_PARAMETER& param) {
    for (const DEVDB_CONST_DATA* element : param.get_data_list()) {
        if (element->get_offset() == 0) return element->get_value();
    }
    return 0;
}

// Judges a parameter that is present against the row's shape and returns the finding's text, or
// nullopt when the shape holds. Values come both from element 0 and from the dense list, so an
// element that is not stored counts as 0.
std::optional<std::string> devdb_param_problem(const DEVDB_REQUIREMENT& row, const DEVDB_PARAMETER& param,
                                               const DEVDB_REQ_JUDGE& judge) {
    const uint32_t first = devdb_param_first(param);
    const uint32_t count = param.get_length();
    const std::vector<uint32_t> values = devdb_param_values(param);
    // Turns a condition into a finding: nothing when it holds, otherwise the given text.
    const auto unless = [&](bool holds, std::string problem) -> PROBLEM {
        if (holds) return std::nullopt;
        return problem;
    };
    switch (row.shape) {
    case S::RULE:
        return row.rule->parameter(param, judge);
    case S::PRESENT:
        return std::nullopt;
    case S::ABSENT:
    case S::UNREAD:
        return "is present";
    case S::NONZERO:
        return unless(first != 0, devdb_first_text(first));
    case S::EQUALS:
        return unless(first == row.n, devdb_first_text(first));
    case S::MULTIPLE_OF:
        // A zero element 0 fails even though 0 is a multiple. With n 8, a value of 24 holds while
        // 0 or 20 fails.
        return unless(first != 0 && first % row.n == 0, devdb_first_text(first));
    case S::MULTIPLE_OF_REF: {
        const std::optional<uint32_t> ref = ref_first(row, judge);
        // With no reference value, or a zero one, there is nothing to compare against, so the row
        // holds.
        if (!ref || *ref == 0) return std::nullopt;
        return unless(first % *ref == 0, devdb_first_text(first));
    }
    case S::UNSET:
        return unless(first == DEVDB_REQ_UNSET_VALUE, devdb_first_text(first));
    case S::SET:
        return unless(first != DEVDB_REQ_UNSET_VALUE, devdb_first_text(first));
    case S::ZERO:
        return unless(first == 0, devdb_first_text(first));
    case S::ELEMENTS_BETWEEN:
        // Both bounds are inclusive: with n 2 and m 4, counts of 2, 3 and 4 elements hold.
        return unless(count >= row.n && count <= row.m, devdb_count_text(count));
    case S::ELEMENTS_EITHER:
        return unless(count == row.n || count == row.m, devdb_count_text(count));
    case S::ELEMENTS_AT_LEAST:
        return unless(count >= row.n, devdb_count_text(count));
    case S::ELEMENTS_AS_REF: {
        const std::optional<uint32_t> ref =
            devdb_count_of(judge.refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
        if (!ref) return std::nullopt;
        return unless(count == *ref, fmt::format("{}, {} has {}", devdb_count_text(count), row.ref, *ref));
    }
    case S::ELEMENTS_AS_WIDTH:
        return unless(count == judge.config_width(), devdb_count_text(count));
    case S::FIRST_NONZERO:
        // The parameter needs at least n elements, and each of the first n dense values must be
        // non-zero. An element that is not stored reads 0 and fails.
        if (count < row.n) return devdb_count_text(count);
        for (uint32_t i = 0; i < row.n; ++i) {
            if (values[i] == 0) return fmt::format("has element {} = 0", i);
        }
        return std::nullopt;
    case S::BELOW:
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i] >= row.n) return fmt::format("has element {} = {}", i, values[i]);
        }
        return std::nullopt;
    case S::FIRST_BELOW:
        return unless(first < row.n, devdb_first_text(first));
    case S::PERMUTATION:
        // The dense values must hold 0 to length - 1 in any order. A parameter of length 0 holds.
        return unless(is_permutation(values), "has elements that are no permutation");
    case S::PERMUTATION_OF_REF: {
        const std::optional<uint32_t> k = devdb_count_of(judge.refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
        // A sequence without elements leaves the segments in their own order.
        if (!k || *k == 0 || param.get_data_list().empty()) return std::nullopt;
        // Places past this parameter's length stay 0. A ref of 3 elements against this parameter's
        // values [1,0] gives {1,0,0}, which is no permutation.
        std::vector<uint32_t> positions(*k, 0);
        for (uint32_t i = 0; i < *k && i < values.size(); ++i) positions[i] = values[i];
        return unless(is_permutation(positions), "has first elements that are no permutation");
    }
    case S::ELEMENTS_FOR_SECTORS: {
        const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
        if (!sectors) return std::nullopt;
        // More elements than sectors hold; fewer fail, for example 10 elements for 12 sectors.
        return unless(count >= *sectors, fmt::format("{} for {} sectors", devdb_count_text(count), *sectors));
    }
    // The shapes of tables, frame records, blocks and the pair: no parameter row names
    // them (the table's own test holds every row to the shapes of its kind).
    case S::ONE_ROW:
    case S::ONE_BYTE_ROW:
    case S::ROW_PER_SOF_BIT:
    case S::LEGACY_FRAME_BITS:
    case S::PHANTOMLESS_ROWS:
    case S::RBF_BITS_IN_FRAME:
    case S::INVERSE_OF_REF:
    case S::SPARE_WITHIN:
    case S::NO_SPARE_ROWS:
    case S::ROW_NONEMPTY:
    case S::MAP_IN_ROW:
    case S::WIDTH:
    case S::WIDTH_AT_LEAST:
    case S::HAS_ROWS:
    case S::WIDTH_AT_LEAST_REF:
    case S::WIDTH_OF_REF:
    case S::WIDTH_MULTIPLE:
    case S::ROWS_AS_REF:
    case S::ROWS_FOR_SECTORS:
    case S::FIRST_VALUE_NONZERO:
    case S::AT_LEAST:
    case S::AT_MOST:
    case S::SIZE_AT_LEAST:
    case S::SIZE_IS:
    case S::PADDING_NOT_NEGATIVE:
    case S::IN_SECTOR:
    case S::VALUES_WITHIN_REF:
    case S::VALUES_BELOW:
    case S::SECTOR_ROWS_BELOW:
        return std::nullopt;
    }
    // Reached only for a shape value that no case lists.
    return std::nullopt;
}

// Judges an argument that is present against the row's shape. Most shapes read it as 32-bit rows,
// and the byte shapes rebuild it as byte rows. The default finding is the wording of the table.
std::optional<std::string> devdb_arg_problem(const DEVDB_REQUIREMENT& row, const DEVDB_ARG& arg,
                                             const DEVDB_REQ_JUDGE& judge) {
    const UINT_TABLE table(&arg);
    const auto unless = [&](bool holds) -> PROBLEM {
        if (holds) return std::nullopt;
        return devdb_table_text(arg);
    };
    const DEVDB_REQ_BLOCK& refs = judge.refs;
    // CRAM_FRAME_COUNT and CRAM_BIT_COUNT come from the block that rules read. The shapes that
    // need them hold when either is missing.
    const std::optional<uint32_t> frames = devdb_first_of(refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
    const std::optional<uint32_t> bits = devdb_first_of(refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
    switch (row.shape) {
    case S::RULE:
        return row.rule->argument(arg, judge);
    case S::PRESENT:
        return std::nullopt;
    case S::ABSENT:
    case S::UNREAD:
        return "is present";
    case S::ONE_ROW:
        return unless(table.rows.size() == 1);
    case S::ONE_BYTE_ROW:
        return unless(BYTE_TABLE(&arg).rows.size() == 1);
    case S::ROW_PER_SOF_BIT:
        return bits ? devdb_one_row_of(arg, *bits) : std::nullopt;
    case S::LEGACY_FRAME_BITS: {
        const uint32_t frame_bits =
            arg.get_arg_type() == DEVDB_ARGUMENT_RBF_TO_SOF_MAP ? devdb_bs_frame_bits(refs).value_or(0) : table.width;
        if (frame_bits % judge.config_width() == 0) return std::nullopt;
        return fmt::format("gives a frame of {} bits", frame_bits);
    }
    case S::PHANTOMLESS_ROWS: {
        if (!bits || !frames) return std::nullopt;
        const BYTE_TABLE rows(&arg);
        // The byte width must equal what devdb_phantomless_row_bytes derives from CRAM_BIT_COUNT.
        // When n is non-zero, the row count must also equal CRAM_FRAME_COUNT.
        const bool width_holds = rows.width == devdb_phantomless_row_bytes(*bits);
        return unless(width_holds && (row.n == 0 || rows.rows.size() == *frames));
    }
    case S::RBF_BITS_IN_FRAME:
        return rbf_bits_in_frame(row, arg, judge);
    case S::INVERSE_OF_REF: {
        const DEVDB_ARG* other = refs.arg(devdb_type_of(DEVDB_ENUM_TYPE_ARGUMENT, row.ref));
        if (other == nullptr || table.rows.size() != 1) return std::nullopt;
        const UINT_TABLE back(other);
        if (back.rows.size() != 1) return std::nullopt;
        // Only the frames built are looked up: those the first/last frame options leave.
        const uint32_t type =
            arg.get_arg_type() == DEVDB_ARGUMENT_ERAM_BS_FRAME_TO_SOF_FRAME_MAP ? DEVDB_BLOCK_ERAM : DEVDB_BLOCK_CRAM;
        const ORBEX_MGR_PARAM& options = *judge.scene.options;
        const std::optional<DEVDB_FRAME_RANGE> built =
            devdb_frame_range(table.width, 0, options.first_frame[type], options.last_frame[type]);
        if (!built) return std::nullopt;
        for (uint32_t i = built->first; i <= built->last; ++i) {
            const uint32_t entry = table.rows[0][i];
            // Built frame i must hold an entry inside the other map that points back to i. For
            // example, entry 5 at frame 2 holds only when the other map's entry 5 is 2.
            if (entry >= back.width || back.rows[0][entry] != i) {
                return fmt::format("has entry {} = {}, which {} does not map back to {}", i, entry, row.ref, i);
            }
        }
        return std::nullopt;
    }
    case S::SPARE_WITHIN: {
        const std::optional<uint32_t> limit = ref_first(row, judge);
        const uint32_t spare = DEVDB_MANAGER::get_total_spare_rows(&arg);
        // Holds when the limit parameter is missing or when the spare rows number at most its
        // element 0.
        if (!limit || spare <= *limit) return std::nullopt;
        return fmt::format("has {} spare rows", spare);
    }
    case S::NO_SPARE_ROWS: {
        const uint32_t spare = DEVDB_MANAGER::get_total_spare_rows(&arg);
        if (spare == 0) return std::nullopt;
        return fmt::format("has {} spare rows", spare);
    }
    case S::ROW_NONEMPTY:
        return unless(table.rows.size() == 1 && table.width > 0);
    case S::MAP_IN_ROW: {
        // Each bit of the row takes the image bit its entry names; 0xFFFFFFFF leaves it 0.
        if (!bits || table.rows.size() != 1) return std::nullopt;
        // Only the first min(width, CRAM_BIT_COUNT) entries are read. A row of width 10 with 8
        // bits checks entries 0 to 7, each of which must be below 8 unless it is
        // RBF_TO_SOF_SKIP_CONV_DUMMY.
        const uint32_t used = std::min(table.width, *bits);
        for (uint32_t i = 0; i < used; ++i) {
            const uint32_t entry = table.rows[0][i];
            if (entry != RBF_TO_SOF_SKIP_CONV_DUMMY && entry >= *bits)
                return fmt::format("has value {} = {}", i, entry);
        }
        return std::nullopt;
    }
    case S::WIDTH:
        return unless(table.width == row.n);
    case S::WIDTH_AT_LEAST:
        return unless(table.width >= row.n);
    case S::HAS_ROWS:
        return unless(!table.rows.empty());
    case S::WIDTH_AT_LEAST_REF: {
        const std::optional<uint32_t> ref = ref_first(row, judge);
        if (!ref) return std::nullopt;
        if (table.width >= *ref) return std::nullopt;
        return fmt::format("{}, {} is {}", devdb_table_text(arg), row.ref, *ref);
    }
    case S::WIDTH_OF_REF: {
        const std::optional<uint32_t> ref = ref_first(row, judge);
        if (!ref) return std::nullopt;
        if (table.width == *ref) return std::nullopt;
        return fmt::format("{}, {} is {}", devdb_table_text(arg), row.ref, *ref);
    }
    case S::WIDTH_MULTIPLE:
        return unless(table.rows.size() == 1 && table.width > 0 && table.width % row.n == 0);
    case S::ROWS_AS_REF: {
        const std::optional<uint32_t> count = devdb_count_of(refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
        if (!count) return std::nullopt;
        // The table must have width 2 and one row per element of ref, and both values of each row
        // must name a chain below that count. With 3 elements, the row {1,3} fails.
        if (table.width != 2 || table.rows.size() != *count) return devdb_table_text(arg);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            if (table.rows[i][0] >= *count || table.rows[i][1] >= *count) {
                return fmt::format("has row {} past the {} chains", i, *count);
            }
        }
        return std::nullopt;
    }
    case S::ROWS_FOR_SECTORS: {
        const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
        if (!sectors) return std::nullopt;
        if (table.rows.size() >= *sectors) return std::nullopt;
        return fmt::format("{} for {} sectors", devdb_table_text(arg), *sectors);
    }
    case S::FIRST_VALUE_NONZERO:
        return unless(!table.rows.empty() && table.width > 0 && table.rows[0][0] != 0);
    case S::VALUES_WITHIN_REF: {
        const UINT_TABLE limit(refs.arg(devdb_type_of(DEVDB_ENUM_TYPE_ARGUMENT, row.ref)));
        if (limit.rows.empty() || limit.width == 0) return std::nullopt;
        // The value count is rows times width, computed in 64 bits: 4 rows of width 8 give 32.
        // That holds when ref's first value is 32 or more, and a ref table that is empty or of
        // width 0 leaves nothing to compare.
        const uint64_t values = uint64_t{table.rows.size()} * table.width;
        if (values <= limit.rows[0][0]) return std::nullopt;
        return fmt::format("has {} values, {} gives {}", values, row.ref, limit.rows[0][0]);
    }
    case S::VALUES_BELOW:
        for (size_t r = 0; r < table.rows.size(); ++r) {
            if (PROBLEM problem = row_value_at_least(table, r, row.n)) return problem;
        }
        return std::nullopt;
    case S::SECTOR_ROWS_BELOW: {
        // A missing row is the finding of the row that asks a row for every sector.
        for (const uint64_t r : devdb_sector_rows_read(judge, table.rows.size())) {
            if (PROBLEM problem = row_value_at_least(table, r, row.n)) return problem;
        }
        return std::nullopt;
    }
    // The shapes of parameters, frame records, blocks and the pair: no argument row names
    // them (the table's own test holds every row to the shapes of its kind).
    case S::NONZERO:
    case S::EQUALS:
    case S::MULTIPLE_OF:
    case S::MULTIPLE_OF_REF:
    case S::UNSET:
    case S::SET:
    case S::ZERO:
    case S::ELEMENTS_BETWEEN:
    case S::ELEMENTS_EITHER:
    case S::ELEMENTS_AT_LEAST:
    case S::ELEMENTS_AS_REF:
    case S::ELEMENTS_AS_WIDTH:
    case S::FIRST_NONZERO:
    case S::BELOW:
    case S::FIRST_BELOW:
    case S::PERMUTATION:
    case S::PERMUTATION_OF_REF:
    case S::ELEMENTS_FOR_SECTORS:
    case S::AT_LEAST:
    case S::AT_MOST:
    case S::SIZE_AT_LEAST:
    case S::SIZE_IS:
    case S::PADDING_NOT_NEGATIVE:
    case S::IN_SECTOR:
        return std::nullopt;
    }
    // Reached only for a shape value that no case lists.
    return std::nullopt;
}
