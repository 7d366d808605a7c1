// How the device-database layer reports a caller's error (an index past a table, a
// record that breaks its own limits): an internal error with the module tag "DEVDB".
#pragma once

#include "platform/base/msg_internal_error.h"

#define DEVDB_MODULE "DEVDB"

#define DEVDB_REPORT(text) ::MSG_INTERNAL_ERROR::report((text), DEVDB_MODULE, __FILE_NAME__, __LINE__)

// Reports `text` when the condition, in its positive form, does not hold.
#define DEVDB_REQUIRE(cond, text) MSG_INTERNAL_ERROR_REQUIRE(DEVDB_MODULE, __FILE_NAME__, __LINE__, cond, text)

// Reports the condition's own text when it does not hold.
#define DEVDB_CHECK(cond) DEVDB_REQUIRE(cond, #cond)
