/*
 * Holds the process-wide fatal-error switches as atomics, so any thread can read or set them. Both
 * flags start false and both callbacks start null.
 */
#include "platform/base/main_eh.h"

namespace {
std::atomic<bool> s_eh_enabled{false};
std::atomic<bool> s_terminate_called{false};
}  // namespace

std::atomic<MAIN_SEH_CALLBACK> main_seh_callback{nullptr};
std::atomic<MAIN_TERMINATOR_CALLBACK> main_terminator_callback{nullptr};

bool main_eh_enabled() {
    return s_eh_enabled.load();
}

void main_set_eh_enabled(bool enabled) {
    s_eh_enabled.store(enabled);
}

bool main_terminate_called(bool flag) {
    if (!flag) return s_terminate_called.load();
    // The exchange marks the flag and tests it in one step, so among racing callers only the first
    // gets false.
    return s_terminate_called.exchange(true);
}
