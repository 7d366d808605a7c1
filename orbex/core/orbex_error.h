// How library code reports an internal error: the failed condition or a formatted
// message, the module tag "ORBEX", the reporting component's source file
// (orbex_reporting_file.h) and the line of the check.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/core/orbex_reporting_file.h"
#include "platform/base/msg_internal_error.h"

#define ORBEX_MODULE "ORBEX"

#define ORBEX_REPORT(text) ::MSG_INTERNAL_ERROR::report((text), ORBEX_MODULE, ORBEX_REPORTING_FILE, __LINE__)

// The one report after which the run goes on.
#define ORBEX_WARN(text) ::MSG_INTERNAL_ERROR::warn((text), ORBEX_MODULE, ORBEX_REPORTING_FILE, __LINE__)

// Reports the condition's own text when it does not hold.
#define ORBEX_CHECK(cond) ORBEX_REQUIRE(cond, #cond)

// Reports "<what> (<value>) exceeds the limit of <limit>" when a size or count from a
// description or a caller is above the limit it must keep, before it can size memory.
#define ORBEX_CHECK_LIMIT(what, value, limit)                                                                      \
    do {                                                                                                           \
        const uint64_t orbex_checked_value = (value);                                                              \
        const uint64_t orbex_checked_limit = (limit);                                                              \
        ORBEX_REQUIRE(orbex_checked_value <= orbex_checked_limit,                                                  \
                      std::string(what) + " (" + std::to_string(orbex_checked_value) + ") exceeds the limit of " + \
                          std::to_string(orbex_checked_limit));                                                    \
    } while (0)

// Reports `text` when the condition does not hold: the condition that must hold, in its
// positive form, next to the text that names it where that text is not the condition's
// own spelling.
#define ORBEX_REQUIRE(cond, text) ORBEX_REQUIRE_AS(ORBEX_REPORTING_FILE, __LINE__, cond, text)

// The same, reporting as `reporting_file` at `line`: for checks that code shared between
// components runs for its caller (the KMM packing, the register windows, the set-up of a
// frame manager). Every check of the library comes down to it.
#define ORBEX_REQUIRE_AS(reporting_file, line, cond, text) \
    MSG_INTERNAL_ERROR_REQUIRE(ORBEX_MODULE, reporting_file, line, cond, text)
