// The sector arrays' rules of their own: the grid's size and the sector kinds its array
// types name.
#include "platform/devdb/devdb_rules_sectors.h"

#include <fmt/format.h>

#include <algorithm>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_limits.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;

// The sector set-up takes a grid of at most DEVDB_MAX_SECTORS sectors.
class GRID_AT_MOST final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format("elements 0 x 1 (the sectors) at most {}", DEVDB_MAX_SECTORS);
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE&) const override {
        const std::vector<uint32_t> values = devdb_param_values(param);
        if (values.size() < 2 || uint64_t{values[0]} * values[1] <= DEVDB_MAX_SECTORS) return std::nullopt;
        return fmt::format("makes {} x {} sectors", values[0], values[1]);
    }
};

// Every array type of the grid must name a sector kind the family's sector set-up knows,
// and (`no_loading`) none a device that a sector is loading further up, which would nest
// without end.
class NAMES_SECTORS final : public DEVDB_REQ_RULE {
public:
    constexpr explicit NAMES_SECTORS(bool no_loading) : m_no_loading(no_loading) {}
    std::string text() const override {
        return m_no_loading ? "in a sector's description, no element naming the device file of that sector or of a "
                              "sector above it (the sectors would nest without end)"
                            : "every sector's element a sector kind of the family (docs/description-files.md lists "
                              "them); the host names the kind's files";
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::vector<uint32_t> types = devdb_param_values(param);
        const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
        if (!sectors || judge.scene.sector_files == nullptr || !*judge.scene.sector_files) return std::nullopt;
        const std::vector<uint32_t> count = devdb_param_values(*judge.block.param(DEVDB_PARAMETER_ARRAY_COUNT));
        const std::vector<std::string>& loading = judge.scene.loading;
        // The set-up reads a missing element as 0: the first sector without one stands for all.
        const uint64_t named = std::min<uint64_t>(*sectors, uint64_t{types.size()} + 1);
        for (uint64_t index = 0; index < named; ++index) {
            const uint32_t type = index < types.size() ? types[index] : 0;
            bool refused = false;
            const std::optional<DEVDB_SECTOR_FILES> files = devdb_name_sector(
                *judge.scene.sector_files, judge.description, judge.block, static_cast<uint32_t>(index % count[0]),
                static_cast<uint32_t>(index / count[0]), type, refused);
            if (refused && !m_no_loading) {
                return fmt::format(
                    "has element {} = {}, which names no sector kind of family {}", index, type,
                    orbex_table_name(s_family_type_names, judge.description.family_info().get_family_type()));
            }
            if (files && m_no_loading && std::find(loading.begin(), loading.end(), files->device) != loading.end()) {
                return fmt::format("has element {} = {}, which names {}, a sector loading this one", index, type,
                                   files->device);
            }
        }
        return std::nullopt;
    }

private:
    bool m_no_loading;
};

const GRID_AT_MOST grid_at_most{};
const NAMES_SECTORS names_sectors{false};
const NAMES_SECTORS names_no_loading_sector{true};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_GRID_AT_MOST = grid_at_most;
const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_NAMES_SECTORS = names_sectors;
const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_NAMES_NO_LOADING = names_no_loading_sector;
