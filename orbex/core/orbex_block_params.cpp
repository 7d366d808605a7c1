/*
 * Translates vocabulary names of device parameters and arguments into type numbers through the
 * device database, then asks the block's configuration for their sizes and values. An unrecognized
 * name is an internal error. Sizes, widths and argument lookups give 0 or null when the block
 * lacks the item.
 */
#include "orbex/core/orbex_block_params.h"

#include <utility>
#include <vector>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// The lookup sets type only for a supported name, and the requirement below stops an unknown name
// before the untouched 0 is used.
uint32_t parameter_type(const std::string& name) {
    uint32_t type = 0;
    const bool known = DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_PARAMETER, name, &type);
    ORBEX_REQUIRE(known, "Unrecognized parameter name");
    return type;
}

}  // namespace

const ORBEX_BLOCK_CONFIG& config_of_block(const ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(config != nullptr, "m_block_config != nullptr");
    return *config;
}

uint32_t block_param_size(const ORBEX_BLOCK_CONFIG& config, const std::string& name) {
    return config.get_param_size(parameter_type(name));
}

uint32_t block_param_value(const ORBEX_BLOCK_CONFIG& config, const std::string& name, uint32_t index) {
    const uint32_t type = parameter_type(name);
    const uint32_t size = config.get_param_size(type);
    // Example: a parameter of length 4 accepts indices 0 to 3. Index 4 fails here, as does any
    // index of a parameter the block lacks, whose size is 0.
    ORBEX_REQUIRE(index < size,
                  orbex_sprintf("Parameter %s (%u) index (%u) out of range (%u)", name, type, index, size));
    return config.get_param_value(type, index);
}

uint32_t block_param_value(const ORBEX_BLOCK_CONFIG& config, const std::string& name, std::string value_name) {
    const uint32_t type = parameter_type(name);
    // Only an empty name asked of an empty or missing parameter is refused here; any other name
    // goes to the configuration's own checks.
    ORBEX_REQUIRE(config.get_param_size(type) != 0 || !value_name.empty(),
                  orbex_sprintf("Paramter %s size is 0 but user expected non-empty return value with name (%s)", name,
                                value_name));
    return config.get_param_value(type, std::move(value_name));
}

const DEVDB_ARG* block_arg(const ORBEX_BLOCK_CONFIG& config, const std::string& name) {
    uint32_t type = 0;
    const bool known = DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_ARGUMENT, name, &type);
    ORBEX_REQUIRE(known, "Unrecognized argument name");
    return config.get_arg(type);
}

uint32_t block_arg_size(const ORBEX_BLOCK_CONFIG& config, const std::string& name) {
    const DEVDB_ARG* arg = block_arg(config, name);
    if (arg == nullptr) return 0;
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, width);
    // Multiplied in 64 bits so the product cannot wrap before the check. For example, 3 rows of
    // width 4 give 12.
    const uint64_t arg_size = static_cast<uint64_t>(rows.size()) * width;
    ORBEX_CHECK(arg_size <= UINT32_MAX);
    return static_cast<uint32_t>(arg_size);
}

uint32_t block_arg_width(const ORBEX_BLOCK_CONFIG& config, const std::string& name) {
    const DEVDB_ARG* arg = block_arg(config, name);
    if (arg == nullptr) return 0;
    uint32_t arg_width = 0;
    // Only the width written back is needed; the row list is ignored.
    DEVDB_MANAGER::get_uint_arg_list(arg, arg_width);
    ORBEX_CHECK(arg_width > 0);
    return arg_width;
}
