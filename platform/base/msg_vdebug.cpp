#include "platform/base/msg_vdebug.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/cfg.h"
#include "platform/base/mem.h"

int msg_progress_level() {
    static const int level = [] {
        if (const char* env = std::getenv("ORBEX_PROGRESS_LEVEL"); env && *env) return std::atoi(env);
        return cfg_get_int_value("msg_progress_level", 0);
    }();
    return level;
}

bool msg_local_vdebug(const char* module, MSG_D_LEVEL level, const char* format, va_list args) {
    if (!format || level > msg_progress_level()) return false;
    std::string text;
    stl_vsprintf(text, format, args);
    std::fprintf(stderr, "[%s] %s\n", module ? module : "", text.c_str());
    return true;
}
