/*
 * Ends the process through _exit, which skips at-exit handlers and stream flushes.
 */
#include "platform/base/main_exit.h"

#include <unistd.h>

void main_exit_now(int exit_code) {
    _exit(exit_code);
}
