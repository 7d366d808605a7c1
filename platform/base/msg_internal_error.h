// Internal-error reports.
//
// Contract the library relies on: `MSG_INTERNAL_ERROR::report` never returns into the
// caller. It throws `MSG_INTERNAL_ERROR_EXCEPTION` (declared with the exported interface,
// where hosts catch it), which carries the report's text, module tag, source file and
// line and unwinds to the host. The single report after which processing continues goes
// through `MSG_INTERNAL_ERROR::warn`, which prints the report on standard error and returns.
#pragma once

#include <string>

#include "orbex/orbex_internal_error.h"

class MSG_INTERNAL_ERROR {
public:
    [[noreturn]] static void report(const std::string& text, const char* module, const char* file, int line);
    static void warn(const std::string& text, const char* module, const char* file, int line);
};

// Reports `text` as `module`'s internal error at `file` and `line` when the condition does
// not hold: the one check that every layer's check macros wrap, with their module tag and
// the file they report as. The text is built only when the check fails. A condition only
// reads: what the code does goes before the check, never into it.
#define MSG_INTERNAL_ERROR_REQUIRE(module, file, line, cond, text)                   \
    do {                                                                             \
        if (!(cond)) ::MSG_INTERNAL_ERROR::report((text), (module), (file), (line)); \
    } while (0)
