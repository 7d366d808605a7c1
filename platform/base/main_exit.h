// Ending the process from the fatal-error path.
//
// Contract: `main_exit_now` ends the process at once with `exit_code`. Nothing of the
// process runs on the way out: no destructors of static or thread-local objects, no
// at-exit handlers, no flush of the standard streams, since the process state is no
// longer trusted. A caller flushes whatever must still reach the console first.
#pragma once

[[noreturn]] void main_exit_now(int exit_code);
