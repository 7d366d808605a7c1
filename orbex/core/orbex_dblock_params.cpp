// The data block's device parameters and arguments by name, with the formatted report
// of an out-of-range argument access.
#include <cstdint>
#include <utility>
#include <vector>

#include "orbex/core/orbex_block_params.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/devdb/devdb_manager.h"

uint32_t ORBEX_DBLOCK::get_param_size(const std::string& name) {
    return block_param_size(config_of_block(block_config()), name);
}

uint32_t ORBEX_DBLOCK::get_param_value(const std::string& name, uint32_t index) {
    return block_param_value(config_of_block(block_config()), name, index);
}

uint32_t ORBEX_DBLOCK::get_param_value(const std::string& name, std::string value_name) {
    return block_param_value(config_of_block(block_config()), name, std::move(value_name));
}

uint32_t ORBEX_DBLOCK::get_arg_size(const std::string& name) {
    return block_arg_size(config_of_block(block_config()), name);
}

uint32_t ORBEX_DBLOCK::get_arg_width(const std::string& name) {
    return block_arg_width(config_of_block(block_config()), name);
}

uint32_t ORBEX_DBLOCK::get_arg_value(const std::string& name, uint32_t row, uint32_t column) {
    // A block without the argument reads the empty table, so every access is out of range.
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows =
        DEVDB_MANAGER::get_uint_arg_list(block_arg(config_of_block(block_config()), name), width);
    ORBEX_REQUIRE(row < rows.size() && column < width,
                  orbex_sprintf("Invalid PCF argument access (%s): Index %u (max size %u), Offset %u (max size %u)",
                                name, row, static_cast<uint32_t>(rows.size()), column, width));
    return rows[row][column];
}
