// Compressing a group's DC threads, on the caller's thread unless the configuration asks
// for workers: each thread's stream is laid out on the caller's thread, and only the
// deflates of streams already laid out go to worker threads, which never touch the
// generator, the blocks or the console.
#pragma once

#include <cstdint>
#include <functional>

// The steps of one stream. `prepare` and `finish` run on the caller's thread, in
// stream order; `work` runs between them. `prepare` returns false when the stream has
// nothing to work on (then neither `work` nor `finish` runs for it).
struct STREAM_STEPS {
    std::function<bool(uint32_t)> prepare;
    std::function<void(uint32_t)> work;
    std::function<void(uint32_t)> finish;
};

// Runs the steps of streams 0 to count - 1. With one worker everything runs on the
// caller's thread, stream after stream. With more, each `work` goes to a thread of its
// own, at most `workers` at once, while the caller prepares the next streams; the
// finishes follow once every worker is joined. Either way the caller gets the exception
// of the first step that throws in the order one worker runs them (prepare, work,
// finish of stream 0, then of stream 1, ...), on its own thread and with no worker
// left running; a failed prepare stops the preparing.
void run_stream_steps(uint32_t count, uint32_t workers, const STREAM_STEPS& steps);

// Streams of a group deflated at once: the environment variable
// ORBEX_DEFLATE_WORKERS, else the INI key orbex_deflate_workers, else 1 (no worker
// thread: everything on the caller's thread); below 1 counts as 1 and more than the DC
// threads as their number.
uint32_t deflate_worker_count();
