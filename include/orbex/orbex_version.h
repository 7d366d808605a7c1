// The library's version: the macros give the interface a host was compiled against,
// `orbex_get_version` the library it runs with.
#pragma once

#include "orbex/orbex_export.h"

#define ORBEX_VERSION_MAJOR 1
#define ORBEX_VERSION_MINOR 0
#define ORBEX_VERSION_PATCH 0
#define ORBEX_VERSION_STRING "1.0.0"

// "MAJOR.MINOR.PATCH" of the loaded library; a static string.
ORBEX_EXPORT const char* orbex_get_version();
