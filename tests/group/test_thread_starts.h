// Threads the process has started so far, counted where every thread of a program
// starts: the test program's own pthread_create, which hands each call on to the next
// definition (the sanitizer's or the C library's).
#pragma once

#include <cstdint>

uint64_t threads_started();
