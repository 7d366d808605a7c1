/*
 * Gates console error and debug lines on one atomic process-wide level, while orbex_debug_print
 * hands messages to the base message service without that gate. Both console printers flush
 * stdout, test the level, then write a labelled line only when the console is a terminal.
 */
#include "orbex/core/orbex_util_msg.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "orbex/core/orbex_error.h"
#include "platform/base/console.h"
#include "platform/base/mem.h"
#include "platform/base/msg_vdebug.h"

namespace {

std::atomic<int32_t> s_util_debug_level{0};

enum CONSOLE_ATTRIBUTE { ATTRIBUTE_DEBUG = 9, ATTRIBUTE_ERROR = 12, ATTRIBUTE_NORMAL = 15 };

// Restores ATTRIBUTE_NORMAL after the line so later console output keeps the normal attribute.
void console_line(int attribute, const char* label, const char* format, va_list args) {
    std::string message;
    stl_vsprintf(message, format, args);
    if (!console_is_terminal()) return;
    console_set_attribute(attribute);
    console_write(std::string(label) + ": " + message + "\n");
    console_set_attribute(ATTRIBUTE_NORMAL);
}

}  // namespace

// Any exception from the formatter becomes false, leaving the caller to build the mismatch text
// instead.
bool orbex_msg_detail::try_sprintf(std::string& out, const char* format, fmt::printf_args args) {
    try {
        out = fmt::vsprintf(fmt::string_view(format), args);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string orbex_msg_detail::format_mismatch_header(const char* format) {
    return fmt::format("ERROR: args not compatible with format string\nformat: {}\n", format);
}

void print_error(const char* format, ...) {
    std::fflush(stdout);
    if (s_util_debug_level.load() < 1 || !format) return;
    va_list args;
    va_start(args, format);
    console_line(ATTRIBUTE_ERROR, "Error", format, args);
    va_end(args);
}

void print_debug(int level, const char* format, ...) {
    std::fflush(stdout);
    int32_t current = s_util_debug_level.load();
    // Level 0 shows nothing; otherwise a message shows when its level is at most the current one,
    // so level 3 passes at 3 but not at 2.
    if (current < 1 || current < level || !format) return;
    va_list args;
    va_start(args, format);
    console_line(ATTRIBUTE_DEBUG, "Debug", format, args);
    va_end(args);
}

void orbex_debug_print(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    msg_local_vdebug(ORBEX_MODULE, level, format, args);
    va_end(args);
}

void orbex_set_util_debug_level(uint32_t level) {
    s_util_debug_level.store(level > 5u ? 5 : static_cast<int32_t>(level));
}

int32_t orbex_get_util_debug_level() {
    return s_util_debug_level.load();
}
