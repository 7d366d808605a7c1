// Loaded with LD_PRELOAD into the sample host: counts its rename() calls and, at the call
// numbered ORBEX_TEST_SIGNAL_AT_RENAME, raises ORBEX_TEST_RENAME_SIGNAL (SIGKILL when not
// given) before the rename is made. A signal the host holds waits, and the rename goes on.
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

static long g_renames = 0;

int rename(const char* from, const char* to) {
    const char* at = getenv("ORBEX_TEST_SIGNAL_AT_RENAME");
    if (at != NULL && ++g_renames == atol(at)) {
        const char* signal = getenv("ORBEX_TEST_RENAME_SIGNAL");
        raise(signal != NULL ? atoi(signal) : SIGKILL);
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}
