/*
 * Interposes pthread_create so each call adds one to an atomic counter, which threads_started
 * reads, then passes the call to the next definition found with dlsym(RTLD_NEXT).
 */
#include "tests/group/test_thread_starts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

std::atomic<uint64_t> started{0};

}  // namespace

uint64_t threads_started() {
    return started.load();
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
    using CREATE = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<CREATE>(dlsym(RTLD_NEXT, "pthread_create"));
    // Counted before forwarding, so a creation that fails is counted too.
    started.fetch_add(1);
    return next(thread, attr, start, arg);
}
