// Runs an action in a child process where starting a thread ends the process: the
// kernel kills it at the clone call that would make the thread (a seccomp filter), so a
// library call that starts any thread, however briefly, cannot go unseen.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

enum class NO_THREADS_END {
    DONE,            // the action returned, with no test failure
    THREAD_STARTED,  // it tried to start a thread
    FAILED,          // it threw, failed an expectation or ended otherwise
    UNAVAILABLE,     // the system let no filter be installed
};

namespace no_threads_detail {

// clone3 is refused as absent, so the C library falls back to clone, whose flags the
// filter can read; a clone that makes a thread (CLONE_THREAD) kills the process.
inline bool forbid_threads() {
#if defined(__x86_64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
#else
    return false;
#endif
}

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_UNAVAILABLE = 2;

}  // namespace no_threads_detail

inline NO_THREADS_END run_without_threads(const std::function<void()>& action) {
    namespace d = no_threads_detail;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!d::forbid_threads()) _exit(d::EXIT_UNAVAILABLE);
        try {
            action();
        } catch (...) {
            _exit(d::EXIT_FAILED);
        }
        _exit(::testing::Test::HasFailure() ? d::EXIT_FAILED : d::EXIT_DONE);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return NO_THREADS_END::FAILED;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) return NO_THREADS_END::THREAD_STARTED;
    if (!WIFEXITED(status)) return NO_THREADS_END::FAILED;
    switch (WEXITSTATUS(status)) {
    case d::EXIT_DONE:
        return NO_THREADS_END::DONE;
    case d::EXIT_UNAVAILABLE:
        return NO_THREADS_END::UNAVAILABLE;
    default:
        return NO_THREADS_END::FAILED;
    }
}
