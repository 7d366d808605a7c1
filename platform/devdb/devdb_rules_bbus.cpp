// The TK block-bus manager's rules of its own: the clock-network segments of each variant,
// and a row of chain sizes for each sector.
#include "platform/devdb/devdb_rules_bbus.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_tk_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;

// The clock-network segments make up each variant in turn, the last one with the last row.
class BBUS_CLOCK_NETWORK final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "width 3; the segment sizes (column 0) add up to each CLK_NTW_VARIANTS element in turn, the last "
               "variant ending with the last row";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const UINT_TABLE table(&arg);
        if (table.width != DEVDB_CLK_SEGMENT_COLUMNS) return devdb_table_text(arg);
        const DEVDB_PARAMETER* variants_param = judge.block.param(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
        if (variants_param == nullptr) return std::nullopt;
        const std::vector<uint32_t> variants = devdb_param_values(*variants_param);
        const DEVDB_CLK_VARIANTS_WALK walk = devdb_clk_variants_walk(
            table.rows.size(), [&](size_t row) { return table.rows[row][DEVDB_CLK_LENGTH_COLUMN]; }, variants,
            [](size_t, size_t, size_t) {});
        switch (walk.fault) {
        case DEVDB_CLK_VARIANTS_WALK::PASSES_VARIANT:
            return fmt::format("has segments passing the {} bits of variant {} at row {}", variants[walk.variant],
                               walk.variant, walk.row);
        case DEVDB_CLK_VARIANTS_WALK::ENDS_EARLY:
            return fmt::format("has the last variant end at row {} of {}", walk.row, table.rows.size());
        case DEVDB_CLK_VARIANTS_WALK::NONE:
            break;
        }
        return std::nullopt;
    }
};

// A sector's manager reads the row of its grid position: a position whose sector has no
// block-bus block needs none.
class BBUS_ROWS_FOR_SECTORS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "a row for every sector with a block-bus block (row y x X + x for the sector at x, y)";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint64_t> needed = devdb_sector_rows_needed(judge);
        const UINT_TABLE table(&arg);
        if (!needed || table.rows.size() >= *needed) return std::nullopt;
        return fmt::format("{}, the sector at row {} reads", devdb_table_text(arg), *needed - 1);
    }
};

const BBUS_CLOCK_NETWORK bbus_clock_network{};
const BBUS_ROWS_FOR_SECTORS bbus_rows_for_sectors{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_CLOCK_NETWORK = bbus_clock_network;
const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_ROWS_FOR_SECTORS = bbus_rows_for_sectors;
