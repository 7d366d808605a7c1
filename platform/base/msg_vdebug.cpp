/*
 * Shows a progress message only when the configured level is at least the message's level, and
 * writes it to standard error after its module tag.
 */
#include "platform/base/msg_vdebug.h"

#include <cstdio>
#include <string>

#include "platform/base/cfg.h"
#include "platform/base/mem.h"

int msg_progress_level() {
    // A function-local static is initialised once, thread-safely, on the first call. Later changes
    // to the environment have no effect.
    static const int level = cfg_get_env_int_value("ORBEX_PROGRESS_LEVEL", "msg_progress_level", 0);
    return level;
}

bool msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format, va_list args) {
    if (!format || level > msg_progress_level()) return false;
    std::string text;
    stl_vsprintf(text, format, args);
    std::fprintf(stderr, "[%s] %s\n", module ? module : "", text.c_str());
    return true;
}
