// Basic types shared with the suite's base libraries.
#pragma once

#include <cstdint>

// The one-byte boolean that the configuration reader returns.
using KORLAN_BOOL = uint8_t;
