// Process-wide fatal-error switches.
//
// Contract: `main_eh_enabled` tells whether the library should install its fatal-error
// handlers (default off; the host switches it on). `main_terminate_called(false)`
// asks whether termination is under way; `main_terminate_called(true)` marks it and
// returns whether it was already marked. The two callbacks are host-settable; the
// library calls them instead of printing its own fatal-error message.
#pragma once

#include <atomic>

#include "orbex/orbex_export.h"

// Verdict of a host's structured-exception callback for the exception record given.
using MAIN_SEH_CALLBACK = int (*)(void* exception_pointers);
using MAIN_TERMINATOR_CALLBACK = void (*)();

ORBEX_EXPORT bool main_eh_enabled();
ORBEX_EXPORT void main_set_eh_enabled(bool enabled);
ORBEX_EXPORT bool main_terminate_called(bool flag);

ORBEX_EXPORT extern std::atomic<MAIN_SEH_CALLBACK> main_seh_callback;
ORBEX_EXPORT extern std::atomic<MAIN_TERMINATOR_CALLBACK> main_terminator_callback;
