// The 32-bit table of a description file's argument, expanded from its `values` or
// its linear `run`s. Only for arguments that passed validation (every run value in
// 32 bits, the total within the limits).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devdb/devdb.pb.h"

std::vector<uint32_t> devdb_argument_values(const devdb::Argument& argument);
