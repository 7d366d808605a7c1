// Process-wide fatal-error switches, declared with the exported interface, where a host
// sets them.
//
// Contract: `main_eh_enabled` tells whether the library should install its fatal-error
// handlers (default off; the host switches it on). `main_terminate_called(false)`
// asks whether termination is under way; `main_terminate_called(true)` marks it and
// returns whether it was already marked. The two callbacks are host-settable; the
// library calls them instead of printing its own fatal-error message.
#pragma once

#include "orbex/orbex_fatal_errors.h"
