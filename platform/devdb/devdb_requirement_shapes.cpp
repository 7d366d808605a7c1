// Shapes of parameters and arguments, judged as the managers read them: element counts
// and values through the block configuration, tables through the 32-bit or byte rows.
#include "platform/devdb/devdb_requirement_shapes.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_iocsr_facts.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_requirement_rule.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

using S = DEVDB_REQ_SHAPE;
using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;
using BYTE_TABLE = DEVDB_REQ_BYTE_TABLE;

// A group's two DC threads read NOP_CNOC_ADDRESSES rows 1 and 2.
constexpr size_t NOP_CNOC_THREAD_ROWS = DEVDB_TK_DC_THREADS + 1;

std::optional<uint32_t> ref_first(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_JUDGE& judge) {
    return devdb_first_of(judge.refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
}

bool is_permutation(std::vector<uint32_t> positions) {
    std::sort(positions.begin(), positions.end());
    for (size_t i = 0; i < positions.size(); ++i) {
        if (positions[i] != i) return false;
    }
    return true;
}

// Every array type of the grid must name a sector kind the family's sector set-up knows
// (NAMES_SECTORS), and none a device that a sector is loading further up, which would
// nest without end (NAMES_NO_LOADING_SECTOR).
PROBLEM names_sectors(S shape, const std::vector<uint32_t>& types, const DEVDB_REQ_JUDGE& judge) {
    const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
    if (!sectors || judge.scene.sector_files == nullptr || !*judge.scene.sector_files) return std::nullopt;
    const std::vector<uint32_t> count = devdb_param_values(*judge.block.param(DEVDB_PARAMETER_ARRAY_COUNT));
    const std::vector<std::string>& loading = judge.scene.loading;
    // The set-up reads a missing element as 0: the first sector without one stands for all.
    const uint64_t named = std::min<uint64_t>(*sectors, uint64_t{types.size()} + 1);
    for (uint64_t index = 0; index < named; ++index) {
        const uint32_t type = index < types.size() ? types[index] : 0;
        bool refused = false;
        const std::optional<DEVDB_SECTOR_FILES> files =
            devdb_name_sector(*judge.scene.sector_files, judge.description, judge.block,
                              static_cast<uint32_t>(index % count[0]), static_cast<uint32_t>(index / count[0]), type,
                              refused);
        if (refused && shape == S::NAMES_SECTORS) {
            return fmt::format("has element {} = {}, which names no sector kind of family {}", index, type,
                               orbex_table_name(s_family_type_names, judge.description.family_info().get_family_type()));
        }
        if (files && shape == S::NAMES_NO_LOADING_SECTOR &&
            std::find(loading.begin(), loading.end(), files->device) != loading.end()) {
            return fmt::format("has element {} = {}, which names {}, a sector loading this one", index, type,
                               files->device);
        }
    }
    return std::nullopt;
}

// The LSM records a TK_FW_PARAMS block builds read the ARRAY_TYPE element of their sector;
// a sector without a record reads none.
PROBLEM elements_for_records(uint32_t count, const DEVDB_REQ_JUDGE& judge) {
    const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
    const DEVDB_FRAME_INFO* frame =
        judge.scene.block != nullptr ? judge.scene.block->record->get_frame_info() : nullptr;
    if (!sectors || frame == nullptr) return std::nullopt;
    const UINT_TABLE cnoc(judge.block.arg(DEVDB_ARGUMENT_CNOC_ADDRESSES));
    // A grid without a CNOC row or column for each sector is the CNOC_ADDRESSES rows' finding.
    if (cnoc.width < 2 || cnoc.rows.size() < *sectors) return std::nullopt;
    for (uint64_t k = count; k < *sectors; ++k) {
        if (devdb_lsm_record_built(frame->get_header_size(), cnoc.rows[k][0], cnoc.rows[k][1])) {
            return fmt::format("{}, and the record of sector {} reads element {}", devdb_count_text(count), k, k);
        }
    }
    return std::nullopt;
}

PROBLEM clock_network(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    const UINT_TABLE table(&arg);
    if (table.width != 3) return devdb_table_text(arg);
    const DEVDB_PARAMETER* variants_param = judge.block.param(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
    if (variants_param == nullptr) return std::nullopt;
    const std::vector<uint32_t> variants = devdb_param_values(*variants_param);
    size_t variant = 0;
    uint64_t sum = 0;
    for (size_t row = 0; row < table.rows.size() && variant < variants.size(); ++row) {
        sum += table.rows[row][0];
        if (sum > variants[variant]) {
            return fmt::format("has segments passing the {} bits of variant {} at row {}", variants[variant], variant,
                               row);
        }
        if (sum < variants[variant]) continue;
        sum = 0;
        ++variant;
        if (variant == variants.size() && row + 1 != table.rows.size()) {
            return fmt::format("has the last variant end at row {} of {}", row, table.rows.size());
        }
    }
    return std::nullopt;
}

PROBLEM rbf_bits_in_frame(const DEVDB_REQUIREMENT& row, const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    const std::optional<uint32_t> frame_bits = devdb_bs_frame_bits(judge.block);
    const UINT_TABLE table(&arg);
    if (!frame_bits || table.rows.size() != 1) return std::nullopt;
    // The legacy core holds whole bytes of the frame.
    const uint64_t limit = row.n == 0 ? *frame_bits : uint64_t{*frame_bits} / 8 * 8;
    for (uint32_t i = 0; i < table.width; ++i) {
        const uint32_t rbf = table.rows[0][i];
        const bool marker = row.n == 0 ? devdb_sof_to_rbf_marker(rbf) : rbf == SOF_TO_RBF_SKIP_CONV_EDCRC;
        if (!marker && rbf >= limit) return fmt::format("has entry {} = {}, past the frame's {} bits", i, rbf, limit);
    }
    return std::nullopt;
}

// The DC parameter record holds the sector's S4 frame-size codes after its fixed fields.
PROBLEM s4_fs_room(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    const DEVDB_REQ_DESCRIPTION* top = judge.scene.top;
    const DEVDB_REQ_BLOCK* params = top != nullptr ? top->first("DC_THREAD_PARAMS") : nullptr;
    if (params == nullptr || !params->record->is_settings()) return std::nullopt;
    const UINT_TABLE table(&arg);
    const uint64_t values = uint64_t{table.rows.size()} * table.width;
    const uint64_t needed = DEVDB_DC_S4_FS_OFFSET + devdb_s4_fs_code_bytes(values);
    const uint32_t record = devdb_settings_bytes(*top, *params->record);
    if (needed <= record) return std::nullopt;
    return fmt::format("has {} values, {} bytes from byte {} of a DC parameter record of {} bytes", values,
                       devdb_s4_fs_code_bytes(values), DEVDB_DC_S4_FS_OFFSET, record);
}

// The MLAB offsets of an LSM record: the IPs of the row in IP_INFO order, each as many
// bytes as IP_SIZES row 0 gives its kind, up to the last MLAB entry.
PROBLEM mlab_offsets(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    if (judge.scene.options->qb_4cnoc == 1) return std::nullopt;
    const UINT_TABLE info(&arg);
    if (info.width == 0) return std::nullopt;
    const UINT_TABLE sizes(judge.refs.arg(DEVDB_ARGUMENT_IP_SIZES));
    const bool sized = !sizes.rows.empty() && sizes.width > 0;
    uint64_t offset = 0;
    uint32_t mlabs = 0;
    for (size_t k = 0; k < info.rows.size() && mlabs < DEVDB_LSM_MLAB_ENTRIES; ++k) {
        const uint32_t kind = info.rows[k][0];
        if (kind == DEVDB_MLAB_IP_KIND) {
            if (offset > DEVDB_MLAB_OFFSET_MAX) {
                return fmt::format("puts the MLAB of row {} at byte {} of the IP row, past a 16-bit offset", k, offset);
            }
            ++mlabs;
        }
        if (!sized) continue;
        if (kind >= sizes.width) {
            return fmt::format("has IP kind {} in row {}, which IP_SIZES (width {}) gives no size", kind, k,
                               sizes.width);
        }
        offset += sizes.rows[0][kind];
    }
    return std::nullopt;
}

// The codes of an LSM record's clock network, from its last segment back: each segment
// coded must fit its code.
PROBLEM clock_network_codes(const UINT_TABLE& segments, size_t last, uint32_t chain) {
    PROBLEM problem;
    const auto length_of = [&](size_t o) { return segments.rows[o][DEVDB_CLK_LENGTH_COLUMN]; };
    devdb_clk_network_walk(last, chain, length_of, [&](size_t o, uint32_t) {
        if (segments.width <= DEVDB_CLK_KIND_COLUMN) {
            problem = fmt::format("has width {}; the records read each segment's kind from column {}", segments.width,
                                  DEVDB_CLK_KIND_COLUMN);
        } else if (!devdb_clk_codable(length_of(o), segments.rows[o][DEVDB_CLK_KIND_COLUMN])) {
            problem = fmt::format("has segment {} of {} bits and kind {}, which its code cannot hold", o, length_of(o),
                                  segments.rows[o][DEVDB_CLK_KIND_COLUMN]);
        }
        return !problem;
    });
    return problem;
}

// Every LSM record that reads the sector finds its clock-network chain among the
// segments and codes it.
PROBLEM lsm_clock_network(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    const DEVDB_PARAMETER* variants_param = judge.refs.param(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
    const DEVDB_REQ_BLOCK* array = judge.scene.element;
    const UINT_TABLE segments(&arg);
    if (variants_param == nullptr || array == nullptr || judge.scene.lsm_sectors == nullptr ||
        segments.rows.empty() || segments.width == 0)
        return std::nullopt;
    const std::vector<uint32_t> variants = devdb_param_values(*variants_param);
    const UINT_TABLE chains(array->arg(DEVDB_ARGUMENT_BBUS_CHAIN_SIZES));
    if (variants.empty() || chains.width <= DEVDB_CLK_NETWORK_CHAIN_COLUMN) return std::nullopt;
    for (const uint64_t k : *judge.scene.lsm_sectors) {
        if (k >= chains.rows.size()) continue;
        const uint32_t chain = chains.rows[k][DEVDB_CLK_NETWORK_CHAIN_COLUMN];
        const std::optional<size_t> last = devdb_clk_network_end(
            segments.rows.size(), [&](size_t o) { return segments.rows[o][DEVDB_CLK_LENGTH_COLUMN]; }, variants, chain);
        if (!last) {
            return fmt::format("has no clock network of {} bits (BBUS_CHAIN_SIZES of sector {} of {})", chain, k,
                               array->type_name());
        }
        if (chain == 0) continue;
        if (PROBLEM problem = clock_network_codes(segments, *last, chain)) return problem;
    }
    return std::nullopt;
}

PROBLEM group_spare_rows(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) {
    if (arg.get_row_count() == 0) return devdb_table_text(arg);
    const DEVDB_REQ_BLOCK* sectors = judge.scene.top != nullptr ? judge.scene.top->first("SECTOR_ARRAY") : nullptr;
    const UINT_TABLE ip_row(sectors != nullptr ? sectors->arg(DEVDB_ARGUMENT_BROW_FRAME_SIZE) : nullptr);
    if (ip_row.rows.empty() || ip_row.width == 0 || ip_row.rows[0][0] == 0) return std::nullopt;
    const uint32_t ip_rows = DEVDB_MANAGER::get_total_spare_rows(&arg) / ip_row.rows[0][0];
    if (ip_rows == 0) return fmt::format("has spare rows making no IP row of {} frames", ip_row.rows[0][0]);
    if (devdb_first_of(judge.block, DEVDB_PARAMETER_CRAM_ALGO) == DEVDB_CRAM_ALGO_TWO_SPARE_ROWS && ip_rows != 2) {
        return fmt::format("has spare rows making {} IP rows", ip_rows);
    }
    return std::nullopt;
}

}  // namespace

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

uint32_t devdb_type_of(DEVDB_ENUM_KIND kind, const char* name) {
    uint32_t type = 0;
    DEVDB_MANAGER::check_type_name_supported(kind, name != nullptr ? name : "", &type);
    return type;
}

std::optional<uint32_t> devdb_first_of(const DEVDB_REQ_BLOCK& block, uint32_t type) {
    const DEVDB_PARAMETER* param = block.param(type);
    if (param == nullptr) return std::nullopt;
    return devdb_param_first(*param);
}

std::optional<uint32_t> devdb_count_of(const DEVDB_REQ_BLOCK& block, uint32_t type) {
    const DEVDB_PARAMETER* param = block.param(type);
    if (param == nullptr) return std::nullopt;
    return param->get_length();
}

uint32_t devdb_spare_total(const DEVDB_REQ_BLOCK& block, uint32_t type) {
    return DEVDB_MANAGER::get_total_spare_rows(block.arg(type));
}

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

std::optional<uint64_t> devdb_sector_count(const DEVDB_REQ_BLOCK& block) {
    const DEVDB_PARAMETER* count = block.param(DEVDB_PARAMETER_ARRAY_COUNT);
    if (count == nullptr) return std::nullopt;
    const std::vector<uint32_t> values = devdb_param_values(*count);
    if (values.size() < 2) return std::nullopt;
    return uint64_t{values[0]} * values[1];
}

DEVDB_REQ_PROBLEM devdb_one_row_of(const DEVDB_ARG& arg, uint64_t width) {
    const DEVDB_REQ_UINT_TABLE table(&arg);
    if (table.rows.size() == 1 && table.width == width) return std::nullopt;
    return fmt::format("{}, not one row of {}", devdb_table_text(arg), width);
}

DEVDB_REQ_PROBLEM devdb_one_byte_row_of(const DEVDB_ARG& arg, uint64_t width) {
    const DEVDB_REQ_BYTE_TABLE table(&arg);
    if (table.rows.size() == 1 && table.width == width) return std::nullopt;
    return fmt::format("{}, not one row of {} bytes", devdb_table_text(arg), width);
}

std::vector<uint32_t> devdb_param_values(const DEVDB_PARAMETER& param) {
    std::vector<uint32_t> values(param.get_length(), 0);
    for (const DEVDB_CONST_DATA* element : param.get_data_list()) {
        if (element->get_offset() < values.size()) values[element->get_offset()] = element->get_value();
    }
    return values;
}

uint32_t devdb_param_first(const DEVDB_PARAMETER& param) {
    for (const DEVDB_CONST_DATA* element : param.get_data_list()) {
        if (element->get_offset() == 0) return element->get_value();
    }
    return 0;
}

std::optional<std::string> devdb_param_problem(const DEVDB_REQUIREMENT& row, const DEVDB_PARAMETER& param,
                                               const DEVDB_REQ_JUDGE& judge) {
    const uint32_t first = devdb_param_first(param);
    const uint32_t count = param.get_length();
    const std::vector<uint32_t> values = devdb_param_values(param);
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
        return unless(first != 0 && first % row.n == 0, devdb_first_text(first));
    case S::MULTIPLE_OF_REF: {
        const std::optional<uint32_t> ref = ref_first(row, judge);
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
        return unless(count >= row.n && count <= row.m, devdb_count_text(count));
    case S::ELEMENTS_EITHER:
        return unless(count == row.n || count == row.m, devdb_count_text(count));
    case S::ELEMENTS_AT_LEAST:
        return unless(count >= row.n, devdb_count_text(count));
    case S::ELEMENTS_AS_REF: {
        const std::optional<uint32_t> ref = devdb_count_of(judge.refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
        if (!ref) return std::nullopt;
        return unless(count == *ref, fmt::format("{}, {} has {}", devdb_count_text(count), row.ref, *ref));
    }
    case S::ELEMENTS_AS_WIDTH:
        return unless(count == judge.config_width(), devdb_count_text(count));
    case S::FIRST_NONZERO:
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
    case S::PERMUTATION:
        return unless(is_permutation(values), "has elements that are no permutation");
    case S::PERMUTATION_OF_REF: {
        const std::optional<uint32_t> k = devdb_count_of(judge.refs, devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.ref));
        // A sequence without elements leaves the segments in their own order.
        if (!k || *k == 0 || param.get_data_list().empty()) return std::nullopt;
        std::vector<uint32_t> positions(*k, 0);
        for (uint32_t i = 0; i < *k && i < values.size(); ++i) positions[i] = values[i];
        return unless(is_permutation(positions), "has first elements that are no permutation");
    }
    case S::GRID_AT_MOST: {
        if (values.size() < 2 || uint64_t{values[0]} * values[1] <= row.n) return std::nullopt;
        return fmt::format("makes {} x {} sectors", values[0], values[1]);
    }
    case S::ELEMENTS_FOR_SECTORS: {
        const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
        if (!sectors) return std::nullopt;
        return unless(count >= *sectors, fmt::format("{} for {} sectors", devdb_count_text(count), *sectors));
    }
    case S::ELEMENTS_FOR_RECORDS:
        return elements_for_records(count, judge);
    case S::NAMES_SECTORS:
    case S::NAMES_NO_LOADING_SECTOR:
        return names_sectors(row.shape, values, judge);
    case S::DR1_WHOLE_WORDS:
        if (values.size() < 2) return std::nullopt;
        return unless((values[1] / 8) % 4 == 0, fmt::format("has element 1 = {}", values[1]));
    default:
        return std::nullopt;
    }
}

std::optional<std::string> devdb_arg_problem(const DEVDB_REQUIREMENT& row, const DEVDB_ARG& arg,
                                             const DEVDB_REQ_JUDGE& judge) {
    const UINT_TABLE table(&arg);
    const auto unless = [&](bool holds) -> PROBLEM {
        if (holds) return std::nullopt;
        return devdb_table_text(arg);
    };
    const DEVDB_REQ_BLOCK& refs = judge.refs;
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
        for (uint32_t i = 0; i < table.width; ++i) {
            const uint32_t entry = table.rows[0][i];
            if (entry >= back.width || back.rows[0][entry] != i) {
                return fmt::format("has entry {} = {}, which {} does not map back to {}", i, entry, row.ref, i);
            }
        }
        return std::nullopt;
    }
    case S::SPARE_WITHIN: {
        const std::optional<uint32_t> limit = ref_first(row, judge);
        const uint32_t spare = DEVDB_MANAGER::get_total_spare_rows(&arg);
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
        const uint32_t used = std::min(table.width, *bits);
        for (uint32_t i = 0; i < used; ++i) {
            const uint32_t entry = table.rows[0][i];
            if (entry != RBF_TO_SOF_SKIP_CONV_DUMMY && entry >= *bits)
                return fmt::format("has value {} = {}", i, entry);
        }
        return std::nullopt;
    }
    case S::NOP_CNOC_ROWS: {
        // In 4-CNOC mode every NOP goes to row 0, and the group takes no more rows;
        // otherwise DC thread t reads row t + 1 (the IO firmware groups row 0).
        if (judge.scene.options->qb_4cnoc == 1) return unless(table.rows.size() == 1);
        return unless(table.rows.size() >= NOP_CNOC_THREAD_ROWS);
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
    case S::CLOCK_NETWORK:
        return clock_network(arg, judge);
    case S::GROUP_SPARE_ROWS:
        return group_spare_rows(arg, judge);
    case S::VALUES_WITHIN_REF: {
        const UINT_TABLE limit(refs.arg(devdb_type_of(DEVDB_ENUM_TYPE_ARGUMENT, row.ref)));
        if (limit.rows.empty() || limit.width == 0) return std::nullopt;
        const uint64_t values = uint64_t{table.rows.size()} * table.width;
        if (values <= limit.rows[0][0]) return std::nullopt;
        return fmt::format("has {} values, {} gives {}", values, row.ref, limit.rows[0][0]);
    }
    case S::VALUES_BELOW:
        for (size_t r = 0; r < table.rows.size(); ++r) {
            for (uint32_t c = 0; c < table.width; ++c) {
                if (table.rows[r][c] >= row.n) return fmt::format("has value {} = {}", r * table.width + c, table.rows[r][c]);
            }
        }
        return std::nullopt;
    case S::S4_FS_ROOM:
        return s4_fs_room(arg, judge);
    case S::MLAB_OFFSETS:
        return mlab_offsets(arg, judge);
    case S::LSM_CLOCK_NETWORK:
        return lsm_clock_network(arg, judge);
    default:
        return std::nullopt;
    }
}
