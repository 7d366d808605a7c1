// Internal-error reports.
//
// Contract the library relies on: `MSG_INTERNAL_ERROR::report` never returns into the
// caller. It throws `MSG_INTERNAL_ERROR_EXCEPTION`, which carries the report's text,
// module tag, source file and line and unwinds to the host. The single report after
// which processing continues goes through `MSG_INTERNAL_ERROR::warn`, which prints the
// report on standard error and returns.
#pragma once

#include <stdexcept>
#include <string>

#include "orbex/orbex_export.h"

class ORBEX_EXPORT MSG_INTERNAL_ERROR_EXCEPTION : public std::runtime_error {
public:
    MSG_INTERNAL_ERROR_EXCEPTION(std::string text, std::string module, std::string file, int line);

    const std::string& text() const { return m_text; }
    const std::string& module() const { return m_module; }
    const std::string& file() const { return m_file; }
    int line() const { return m_line; }

private:
    std::string m_text;
    std::string m_module;
    std::string m_file;
    int m_line;
};

class ORBEX_EXPORT MSG_INTERNAL_ERROR {
public:
    [[noreturn]] static void report(const std::string& text, const char* module, const char* file, int line);
    static void warn(const std::string& text, const char* module, const char* file, int line);
};
