// Module registration and printf-style string helpers.
//
// Contract: `MEM_INITIALIZER` registers a module for the lifetime of the object;
// the string helpers format with the C printf rules into a std::string.
#pragma once

#include <cstdarg>
#include <string>

class MEM_INITIALIZER {
public:
    explicit MEM_INITIALIZER(const char* module);
    ~MEM_INITIALIZER();
    MEM_INITIALIZER(const MEM_INITIALIZER&) = delete;
    MEM_INITIALIZER& operator=(const MEM_INITIALIZER&) = delete;

    const std::string& module() const { return m_module; }

    // Whether a module with this tag is registered now.
    static bool is_registered(const std::string& module);

private:
    std::string m_module;
};

// Formats into `out` (replacing its content); returns `out`.
std::string& stl_vsprintf(std::string& out, const char* format, va_list args);

namespace MEM_DETAIL {
std::string& stl_raw_sprintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
}

// Lower-cases `text` in place and returns it.
std::string& stl_tolower(std::string& text);
