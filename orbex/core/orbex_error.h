// How library code reports an internal error: the failed condition or a formatted
// message, the module tag "ORBEX", the reporting source file and its line.
#pragma once

#include "platform/base/msg_internal_error.h"

#define ORBEX_MODULE "ORBEX"

#define ORBEX_REPORT(text) ::MSG_INTERNAL_ERROR::report((text), ORBEX_MODULE, __FILE_NAME__, __LINE__)

// Reports the condition's own text when it does not hold.
#define ORBEX_CHECK(cond)              \
    do {                               \
        if (!(cond)) ORBEX_REPORT(#cond); \
    } while (0)
