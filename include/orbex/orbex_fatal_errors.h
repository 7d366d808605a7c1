// The process-wide fatal-error switches a host sets. Switched on, a thread that first
// enters the library (`orbex_get_factory`, `orbex_get_block_factory`) gets its terminate
// handler, which hands termination to `main_terminator_callback` when set, else prints
// the fatal-error message and ends the process with exit code 2. `main_seh_callback`
// is kept for structured exceptions, which have no counterpart on Linux.
#pragma once

#include <atomic>

#include "orbex/orbex_export.h"

// Verdict of a host's structured-exception callback for the exception record given.
using MAIN_SEH_CALLBACK = int (*)(void* exception_pointers);
using MAIN_TERMINATOR_CALLBACK = void (*)();

// Whether the library installs its fatal-error handlers (default off).
ORBEX_EXPORT bool main_eh_enabled();
ORBEX_EXPORT void main_set_eh_enabled(bool enabled);
// `false` asks whether termination is under way; `true` marks it and returns whether it
// was already marked.
ORBEX_EXPORT bool main_terminate_called(bool flag);

ORBEX_EXPORT extern std::atomic<MAIN_SEH_CALLBACK> main_seh_callback;
ORBEX_EXPORT extern std::atomic<MAIN_TERMINATOR_CALLBACK> main_terminator_callback;
