// Name/value look-ups of the nine enumeration kinds, from the vocabulary's name tables.
#include <array>
#include <string_view>
#include <unordered_map>

#include "platform/devdb/devdb_manager.h"

namespace {

struct KIND_TABLE {
    const char* const* names;
    uint32_t rows;  // the bound: one past the last named value
};

template <std::size_t N>
constexpr KIND_TABLE kind_table(const char* const (&table)[N]) {
    return {table, static_cast<uint32_t>(N)};
}

// Indexed by DEVDB_ENUM_KIND.
const std::array<KIND_TABLE, 9> s_kind_tables = {
    kind_table(s_family_type_names),    kind_table(s_device_type_names),      kind_table(s_block_type_names),
    kind_table(s_dyn_data_type_names),  kind_table(s_option_bit_type_names),  kind_table(s_frame_type_names),
    kind_table(s_parameter_type_names), kind_table(s_instruction_type_names), kind_table(s_argument_type_names),
};

using NAME_MAP = std::unordered_map<std::string_view, uint32_t>;

// One map per kind, built on first use; row 0 (the empty name) is not a value.
const std::array<NAME_MAP, 9>& name_maps() {
    static const std::array<NAME_MAP, 9> maps = [] {
        std::array<NAME_MAP, 9> built;
        for (std::size_t kind = 0; kind < s_kind_tables.size(); ++kind) {
            const KIND_TABLE& table = s_kind_tables[kind];
            built[kind].reserve(table.rows);
            for (uint32_t value = 1; value < table.rows; ++value) built[kind].emplace(table.names[value], value);
        }
        return built;
    }();
    return maps;
}

}  // namespace

bool DEVDB_MANAGER::check_type_name_supported(uint32_t kind, const std::string& name, uint32_t* value, void*) {
    if (kind >= s_kind_tables.size()) return false;
    const NAME_MAP& map = name_maps()[kind];
    const auto found = map.find(std::string_view(name));
    if (found == map.end()) return false;
    if (value != nullptr) *value = found->second;
    return true;
}

bool DEVDB_MANAGER::check_type_enum_supported(uint32_t kind, uint32_t value, std::string* name, void*) {
    if (kind >= s_kind_tables.size()) return false;
    const KIND_TABLE& table = s_kind_tables[kind];
    if (value == 0 || value >= table.rows) return false;
    if (name != nullptr) *name = table.names[value];
    return true;
}
