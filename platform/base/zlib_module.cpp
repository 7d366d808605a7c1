/*
 * Forwards zlib's deflate entry points and its version query under zlib_ names, with arguments and
 * results passed through unchanged.
 */
#include "platform/base/zlib_module.h"

// The build fails when compiled against a zlib header older than the message states.
static_assert(ZLIB_VERNUM >= 0x12c0, "zlib 1.2.12 or later is required");

int zlib_deflateInit2(z_streamp stream, int level, int method, int window_bits, int mem_level, int strategy) {
    return deflateInit2(stream, level, method, window_bits, mem_level, strategy);
}

int zlib_deflate(z_streamp stream, int flush) {
    return deflate(stream, flush);
}

int zlib_deflateEnd(z_streamp stream) {
    return deflateEnd(stream);
}

const char* zlib_get_version() {
    return zlibVersion();
}
