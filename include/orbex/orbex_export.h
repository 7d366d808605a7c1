// Visibility of the exported interface: the library is built with hidden visibility,
// so only what is marked here is reachable from liborbex.so.
#pragma once

#define ORBEX_EXPORT __attribute__((visibility("default")))
