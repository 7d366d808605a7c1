// The ERAM managers' rules of their own: the row maps and the TK ERAM tiles.
#include "platform/devdb/devdb_rules_eram.h"

#include <fmt/format.h>

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;

// The ERAM row maps: an entry per row, or per row that is not spare.
class ERAM_ROW_MAP final : public DEVDB_REQ_RULE {
public:
    constexpr explicit ERAM_ROW_MAP(bool without_spare) : m_without_spare(without_spare) {}
    std::string text() const override {
        return m_without_spare ? "one row of ERAM_ROW_COUNT less the ERAM_SPARE_ROWS total values"
                               : "one row of ERAM_ROW_COUNT values";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> rows = devdb_first_of(judge.refs, DEVDB_PARAMETER_ERAM_ROW_COUNT);
        const uint32_t spare = m_without_spare ? devdb_spare_total(judge.refs, DEVDB_ARGUMENT_ERAM_SPARE_ROWS) : 0;
        if (!rows || spare > *rows) return std::nullopt;
        return devdb_one_row_of(arg, *rows - spare);
    }

private:
    bool m_without_spare;
};

// The TK ERAM rows that are not spare fill whole tiles.
class TK_ERAM_TILE_ROWS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "element 0 less the ERAM_SPARE_ROWS total a multiple of ERAM_ROWS_PER_BLOCK";
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const uint32_t first = devdb_param_first(param);
        const uint32_t per_tile = devdb_first_of(judge.block, DEVDB_PARAMETER_ERAM_ROWS_PER_BLOCK).value_or(0);
        const uint32_t spare = devdb_spare_total(judge.block, DEVDB_ARGUMENT_ERAM_SPARE_ROWS);
        if (per_tile == 0 || spare > first || (first - spare) % per_tile == 0) return std::nullopt;
        return fmt::format("has {} rows, {} of them spare, for tiles of {}", first, spare, per_tile);
    }
};

const ERAM_ROW_MAP eram_row_per_row{false};
const ERAM_ROW_MAP eram_row_per_bs_row{true};
const TK_ERAM_TILE_ROWS tk_eram_tile_rows{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_ERAM_ROW_PER_ROW = eram_row_per_row;
const DEVDB_REQ_RULE& DEVDB_RULE_ERAM_ROW_PER_BS_ROW = eram_row_per_bs_row;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_TILE_ROWS = tk_eram_tile_rows;
