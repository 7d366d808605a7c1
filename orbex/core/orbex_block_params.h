// Device parameters and arguments of a block looked up by their vocabulary names, as
// data and element blocks answer them through the block interface.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/orbex_block_config.h"

class DEVDB_ARG;

// The configuration itself; a block without one is an internal error.
const ORBEX_BLOCK_CONFIG& config_of_block(const ORBEX_BLOCK_CONFIG* config);

uint32_t block_param_size(const ORBEX_BLOCK_CONFIG& config, const std::string& name);
// Element `index`; an index at or past the parameter's size is an internal error.
uint32_t block_param_value(const ORBEX_BLOCK_CONFIG& config, const std::string& name, uint32_t index);
// The element named `value_name`; asking an empty name of an empty parameter is an
// internal error.
uint32_t block_param_value(const ORBEX_BLOCK_CONFIG& config, const std::string& name, std::string value_name);

// The block's argument of that name, null when it has none.
const DEVDB_ARG* block_arg(const ORBEX_BLOCK_CONFIG& config, const std::string& name);
// Rows x width of the argument's table, 0 without the argument.
uint32_t block_arg_size(const ORBEX_BLOCK_CONFIG& config, const std::string& name);
// The table width, 0 without the argument; a present table of width 0 is an internal error.
uint32_t block_arg_width(const ORBEX_BLOCK_CONFIG& config, const std::string& name);
