// The description files of one sector of a sector array, named as the sector set-up in
// `process_pcfs` names them, so that a host can check them before loading.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/orbex_export.h"

// For the sector of array type `array_type` in the element block `element_block` (its
// type name, e.g. "SECTOR_ARRAY") of the family description `family_file` (family and
// device types as numbers): sets the sector's family and device files, both beside
// `family_file`, and returns true; false for an array type that names no sector.
// Raises the library's internal error where the sector set-up would.
ORBEX_EXPORT bool orbex_sector_description_files(const std::string& family_file, uint32_t family_type,
                                                 uint32_t device_type, const std::string& element_block,
                                                 uint32_t array_type, std::string& sector_family_file,
                                                 std::string& sector_device_file);
