/*
 * Checks that packet-header fields described by options are wide enough for the values the
 * managers write into them. Each rule's option method finds the largest value its field must hold
 * and passes it to devdb_field_holds, which compares it with the option's bit count. The CNOC
 * rules use the widest address among the loading sectors; the ERAM rule uses the first
 * ERAM_ROWS_PER_BLOCK element. A rule with nothing to measure reports no problem.
 */
#include "platform/devdb/devdb_rules_header_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/devdb/devdb_manager.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;

// The CNOC address column (0 x, 1 y) of the element block's CNOC_ADDRESSES rows: every
// frame a sector's manager builds with packet headers names its sector by it.
class SECTOR_CNOC_FITS final : public DEVDB_REQ_RULE {
public:
    // The column picks the CNOC_ADDRESSES column: 0 for x, 1 for y, as the two instances below
    // use.
    explicit constexpr SECTOR_CNOC_FITS(uint32_t column) : m_column(column) {}
    std::string text() const override {
        return fmt::format(
            "wide enough for the CNOC {} address (CNOC_ADDRESSES column {} of the element block) of "
            "every sector that loads the description",
            m_column == 0 ? "x" : "y", m_column);
    }
    PROBLEM option(const DEVDB_REQUIREMENT&, const DEVDB_OB_DATA& option, const DEVDB_REQ_DESCRIPTION&,
                   const DEVDB_REQ_SCENE& scene) const override {
        // A sector checked without its array has no address to write.
        if (scene.element == nullptr || scene.sector_positions == nullptr) return std::nullopt;
        uint32_t width = 0;
        const std::vector<const uint32_t*>& rows =
            DEVDB_MANAGER::get_uint_arg_list(scene.element->arg(DEVDB_ARGUMENT_CNOC_ADDRESSES), width);
        // Rows too narrow to have this column give no address to check.
        if (width <= m_column) return std::nullopt;
        uint64_t widest = 0;
        for (const uint64_t position : *scene.sector_positions) {
            // Only sector positions that index an existing row count. For example, positions {0,
            // 2} with values 3 and 9 in the column give widest 9.
            if (position < rows.size()) widest = std::max<uint64_t>(widest, rows[position][m_column]);
        }
        return devdb_field_holds(option, widest, "the sectors' frames");
    }

private:
    uint32_t m_column;
};

// Every TK ERAM frame's ERAM header gives the rows of a tile.
class TK_ERAM_SIZE_FITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "wide enough for ERAM_ROWS_PER_BLOCK (element 0)"; }
    PROBLEM option(const DEVDB_REQUIREMENT&, const DEVDB_OB_DATA& option, const DEVDB_REQ_DESCRIPTION&,
                   const DEVDB_REQ_SCENE& scene) const override {
        const std::optional<uint32_t> rows =
            scene.block != nullptr ? devdb_first_of(*scene.block, DEVDB_PARAMETER_ERAM_ROWS_PER_BLOCK) : std::nullopt;
        // Without a block or an ERAM_ROWS_PER_BLOCK element there is nothing to compare.
        if (!rows) return std::nullopt;
        return devdb_field_holds(option, *rows, "the ERAM frames");
    }
};

const SECTOR_CNOC_FITS sector_cnoc_x_fits{0};
const SECTOR_CNOC_FITS sector_cnoc_y_fits{1};
const TK_ERAM_SIZE_FITS tk_eram_size_fits{};

}  // namespace

DEVDB_REQ_PROBLEM devdb_field_holds(const DEVDB_OB_DATA& option, uint64_t value, const char* writers) {
    const uint32_t width = option.get_bit_count();
    // Width 64 or more holds any uint64_t, and the check also keeps the shift below 64. Width 4
    // holds values up to 15, so 16 gives "is 4 bits wide".
    if (width >= 64 || value < (uint64_t{1} << width)) return std::nullopt;
    return fmt::format("is {} bit{} wide, and {} write {} into it", width, width == 1 ? "" : "s", writers, value);
}

const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_CNOC_X_FITS = sector_cnoc_x_fits;
const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_CNOC_Y_FITS = sector_cnoc_y_fits;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_SIZE_FITS = tk_eram_size_fits;
