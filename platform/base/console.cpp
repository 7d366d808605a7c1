/*
 * Writes text and colour switches either to standard output or to a sink set by tests, and answers
 * whether standard output is a terminal unless a test has forced that answer.
 */
#include "platform/base/console.h"

#include <unistd.h>
#include <cstdio>

namespace {
std::optional<bool> s_forced_terminal;
std::function<void(const std::string&)> s_sink;

const char* escape_for(int attribute) {
    switch (attribute) {
    case 12:
        return "\033[91m";
    case 9:
        return "\033[94m";
    case 15:
        return "\033[0m";
    default:
        // Any other attribute yields an empty string, which console_set_attribute still passes to
        // console_write.
        return "";
    }
}
}  // namespace

bool console_is_terminal() {
    if (s_forced_terminal) return *s_forced_terminal;
    return isatty(fileno(stdout)) == 1;
}

void console_write(const std::string& text) {
    if (s_sink) {
        s_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing after each write makes the text appear at once rather than waiting in the stdio
    // buffer.
    std::fflush(stdout);
}

void console_set_attribute(int attribute) {
    console_write(escape_for(attribute));
}

void console_force_terminal(std::optional<bool> is_terminal) {
    s_forced_terminal = is_terminal;
}

void console_set_sink(std::function<void(const std::string&)> sink) {
    s_sink = std::move(sink);
}
