// Text names of the device-database numbers the interface hands out, so a host can
// print "CRAM" where it would print 37. Each returns a static string, spelled as the
// description files spell it; 0 and every value past the last name give "".
#pragma once

#include <cstdint>

#include "orbex/orbex_export.h"

// The name of a block type (`ORBEX_IBLOCK::block_type`, `get_korlan_codebook_types`).
ORBEX_EXPORT const char* orbex_block_type_name(uint32_t block_type);
// The name of a frame type (`ORBEX_IBLOCK::frame_type`; a block without frames reports
// one past the last frame type, which names nothing).
ORBEX_EXPORT const char* orbex_frame_type_name(uint32_t frame_type);
// The name of an option bit (`TALKBACK_OB_VALUE::ob_type`).
ORBEX_EXPORT const char* orbex_option_bit_name(uint32_t ob_type);
