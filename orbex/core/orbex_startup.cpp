/*
 * Registers the module's memory initializer, defines the LSM-delay suffix maps and installs a
 * per-thread terminate handler. A namespace-scope object runs orbex_thread_setup while the library
 * loads, so the loading thread gets the handler before any entry point runs. The handler prefers
 * the host's terminator callback and otherwise ends the process through main_exit_now with code 2.
 */
#include "orbex/core/orbex_startup.h"

#include <cstdio>
#include <exception>

#include "orbex/core/orbex_error.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/main_eh.h"
#include "platform/base/main_exit.h"
#include "platform/base/mem.h"

namespace {

const MEM_INITIALIZER s_mem_initializer(ORBEX_MODULE);

// The handler that was in place before this thread's set-up.
thread_local std::terminate_handler t_previous_terminate_handler = nullptr;
// Set only when the handler is really installed, so with fatal-error handling off every call
// repeats the setup and just re-reads the current handler.
thread_local bool t_handler_installed = false;

// Ending the process must not run destructors or at-exit handlers: the process
// state is not trusted any more.
[[noreturn]] void end_process(const char* message) {
    std::fflush(stdout);
    std::fputs(message, stderr);
    std::fflush(stderr);
    main_exit_now(2);
}

struct ORBEX_LOAD_SETUP {
    ORBEX_LOAD_SETUP() { orbex_thread_setup(); }
} s_load_setup;

}  // namespace

const ORBEX_SUFFIX_MAP s_device_lsm_delay_suffixes = {
    {DEVDB_DEVICE_TK5, "_tk5"},
    {DEVDB_DEVICE_TK_FAKE, "_tk"},
};

const ORBEX_SUFFIX_MAP s_family_lsm_delay_suffixes = {
    {DEVDB_FAMILY_TALVIK, "_tk"},
    {DEVDB_FAMILY_QUILLBERG, "_qb"},
    {DEVDB_FAMILY_JESSBERG, "_jb"},
};

void orbex_terminate_handler() noexcept {
    try {
        // When main_terminate_called(true) reports true, the process ends at once with the
        // recursive-termination message instead of running the callback again.
        if (main_terminate_called(true)) end_process("\n*** Internal Error: Recursive termination requested.\n");
        if (MAIN_TERMINATOR_CALLBACK callback = main_terminator_callback.load()) {
            callback();
            return;
        }
        end_process("Fatal error: Program termination requested. The Marlune software will now exit.\n");
    } catch (...) {
        end_process("\n*** Fatal Error: Failed to complete termination procedures\n");
    }
}

void orbex_thread_setup() {
    if (t_handler_installed) return;
    if (main_eh_enabled()) {
        // Cleared before installing, so that the thread's first termination is not taken as a
        // recursive one.
        main_terminate_called(false);
        t_previous_terminate_handler = std::set_terminate(orbex_terminate_handler);
        t_handler_installed = true;
    } else {
        t_previous_terminate_handler = std::get_terminate();
    }
}
