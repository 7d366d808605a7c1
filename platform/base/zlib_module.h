// The suite's zlib module: zlib's deflate entry points under the prefix zlib_, with
// zlib's own arguments, results and stream record.
#pragma once

#include <zlib.h>

int zlib_deflateInit2(z_streamp stream, int level, int method, int window_bits, int mem_level, int strategy);
int zlib_deflate(z_streamp stream, int flush);
int zlib_deflateEnd(z_streamp stream);
const char* zlib_get_version();
