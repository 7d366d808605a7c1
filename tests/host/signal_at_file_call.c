// Loaded with LD_PRELOAD into the sample host: counts its calls that change the file
// system (renames, making and removing entries, mode changes) and, at the call numbered
// ORBEX_TEST_SIGNAL_AT_CALL, raises ORBEX_TEST_SIGNAL (SIGKILL when not given) before the
// call is made. A signal the host holds waits, and the call goes on. With
// ORBEX_TEST_FAIL_ERRNO, that call is not made but fails with the errno of that number.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static long g_calls = 0;
static long g_signal_at = 0;
static int g_signal = SIGKILL;
static int g_fail_errno = 0;

// True when the call is to fail instead, errno set.
static int fails(void) {
    if (++g_calls != g_signal_at) return 0;
    if (g_fail_errno == 0) {
        raise(g_signal);
        return 0;
    }
    errno = g_fail_errno;
    return 1;
}

// The settings and the C library's own functions, found before the host runs: a signal
// handler of the host's may make these calls, and dlsym is no call for a signal handler.
static __typeof__(&rename) g_rename;
static __typeof__(&renameat) g_renameat;
static __typeof__(&mkdir) g_mkdir;
static __typeof__(&mkdirat) g_mkdirat;
static __typeof__(&unlink) g_unlink;
static __typeof__(&unlinkat) g_unlinkat;
static __typeof__(&rmdir) g_rmdir;
static __typeof__(&chmod) g_chmod;
static __typeof__(&fchmodat) g_fchmodat;

__attribute__((constructor)) static void set_up(void) {
    const char* at = getenv("ORBEX_TEST_SIGNAL_AT_CALL");
    const char* signal = getenv("ORBEX_TEST_SIGNAL");
    const char* fail_errno = getenv("ORBEX_TEST_FAIL_ERRNO");
    if (at != NULL) g_signal_at = atol(at);
    if (signal != NULL) g_signal = atoi(signal);
    if (fail_errno != NULL) g_fail_errno = atoi(fail_errno);
    g_rename = (__typeof__(&rename))dlsym(RTLD_NEXT, "rename");
    g_renameat = (__typeof__(&renameat))dlsym(RTLD_NEXT, "renameat");
    g_mkdir = (__typeof__(&mkdir))dlsym(RTLD_NEXT, "mkdir");
    g_mkdirat = (__typeof__(&mkdirat))dlsym(RTLD_NEXT, "mkdirat");
    g_unlink = (__typeof__(&unlink))dlsym(RTLD_NEXT, "unlink");
    g_unlinkat = (__typeof__(&unlinkat))dlsym(RTLD_NEXT, "unlinkat");
    g_rmdir = (__typeof__(&rmdir))dlsym(RTLD_NEXT, "rmdir");
    g_chmod = (__typeof__(&chmod))dlsym(RTLD_NEXT, "chmod");
    g_fchmodat = (__typeof__(&fchmodat))dlsym(RTLD_NEXT, "fchmodat");
}

int rename(const char* from, const char* to) {
    if (fails()) return -1;
    return g_rename(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    if (fails()) return -1;
    return g_renameat(from_dir, from, to_dir, to);
}

int mkdir(const char* path, mode_t mode) {
    if (fails()) return -1;
    return g_mkdir(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode) {
    if (fails()) return -1;
    return g_mkdirat(dir, path, mode);
}

int unlink(const char* path) {
    if (fails()) return -1;
    return g_unlink(path);
}

int unlinkat(int dir, const char* path, int flags) {
    if (fails()) return -1;
    return g_unlinkat(dir, path, flags);
}

int rmdir(const char* path) {
    if (fails()) return -1;
    return g_rmdir(path);
}

int chmod(const char* path, mode_t mode) {
    if (fails()) return -1;
    return g_chmod(path, mode);
}

int fchmodat(int dir, const char* path, mode_t mode, int flags) {
    if (fails()) return -1;
    return g_fchmodat(dir, path, mode, flags);
}
