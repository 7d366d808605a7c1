// The description files of one sector of a sector array, named as the sector set-up in
// `process_pcfs` names them, so that a host can check them before loading.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/orbex_export.h"

// For the sector of array type `array_type` in the element block `element_block` (its
// type name, e.g. "SECTOR_ARRAY") of the family description `family_file` (family and
// device types as numbers): sets the sector's family and device files, both beside
// `family_file`, and returns true. Returns false for a position that holds no sector (the
// unpopulated AIB array type 9). For every other kind prefix, an array type past the
// family's kind table names no sector and raises the library's internal error, as the
// sector set-up in `process_pcfs` does; so does an element block type without a kind
// prefix. An AIB array type past its table names the device file "aib_" with no kind.
ORBEX_EXPORT bool orbex_sector_description_files(const std::string& family_file, uint32_t family_type,
                                                 uint32_t device_type, const std::string& element_block,
                                                 uint32_t array_type, std::string& sector_family_file,
                                                 std::string& sector_device_file);
