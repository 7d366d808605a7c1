/*
 * Builds internal-error reports. report throws an exception whose message joins the text, module,
 * file and line. warn prints the same fields on standard error and returns to the caller.
 */
#include "platform/base/msg_internal_error.h"

#include <cstdio>

#include <fmt/format.h>

MSG_INTERNAL_ERROR_EXCEPTION::MSG_INTERNAL_ERROR_EXCEPTION(std::string text, std::string module, std::string file,
                                                           int line)
    : std::runtime_error(fmt::format("Internal error: {} (module {}, {}:{})", text, module, file, line)),
      m_text(std::move(text)),
      m_module(std::move(module)),
      m_file(std::move(file)),
      m_line(line) {}

void MSG_INTERNAL_ERROR::report(const std::string& text, const char* module, const char* file, int line) {
    // Null module or file pointers become empty strings, since a std::string cannot be built from
    // a null pointer.
    throw MSG_INTERNAL_ERROR_EXCEPTION(text, module ? module : "", file ? file : "", line);
}

void MSG_INTERNAL_ERROR::warn(const std::string& text, const char* module, const char* file, int line) {
    // Flushing stdout first keeps earlier normal output ahead of the warning when both streams
    // reach one console.
    std::fflush(stdout);
    std::fprintf(stderr, "Internal warning: %s (module %s, %s:%d)\n", text.c_str(), module ? module : "",
                 file ? file : "", line);
    std::fflush(stderr);
}
