// Configuration data of the sample host: images read from files or generated, kept
// alive for the whole run (the library borrows them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex_host_options.h"

// The slot a block's data goes to when the command line names none.
uint32_t default_slot_for(const std::string& block);

// The bytes of a data spec: the file's content, or deterministic sample data.
// Throws std::runtime_error when the file cannot be read.
std::vector<uint8_t> load_host_data(const HOST_DATA_SPEC& spec);
