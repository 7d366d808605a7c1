/*
 * Runs the per-stream prepare, work and finish steps, either serially or with a bounded set of
 * jthreads, and drives the DC threads' compression through them. `compress_threads` lays out and
 * starts each stream's deflate in prepare, runs the deflate in work and checks its result in
 * finish. STREAMS_RELEASE releases every thread's record stream when compression returns or
 * throws.
 */
#include "orbex/group/orbex_block_group_workers.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "orbex/core/orbex_error.h"
#include "orbex/group/orbex_block_group.h"
#include "platform/base/cfg.h"

namespace {

// The library starts no thread of its own unless the configuration asks for workers.
constexpr int DEFAULT_DEFLATE_WORKERS = 1;

// Releases every thread's record stream however the compression ends.
class STREAMS_RELEASE {
public:
    explicit STREAMS_RELEASE(ORBEX_DC_THREAD (&threads)[TK_MAX_DC_THREADS]) : m_threads(threads) {}
    ~STREAMS_RELEASE() {
        // Releases all TK_MAX_DC_THREADS streams, including those never prepared.
        for (ORBEX_DC_THREAD& dc : m_threads) dc.stream().release();
    }
    STREAMS_RELEASE(const STREAMS_RELEASE&) = delete;
    STREAMS_RELEASE& operator=(const STREAMS_RELEASE&) = delete;

private:
    ORBEX_DC_THREAD (&m_threads)[TK_MAX_DC_THREADS];
};

}  // namespace

void run_stream_steps(uint32_t count, uint32_t workers, const STREAM_STEPS& steps) {
    // On this path an exception propagates at once, so later streams are never prepared.
    if (workers <= 1) {
        for (uint32_t s = 0; s < count; ++s) {
            if (!steps.prepare(s)) continue;
            steps.work(s);
            steps.finish(s);
        }
        return;
    }

    // Failures are indexed by stream, so they are rethrown in stream order, not in the order they
    // completed.
    std::vector<std::exception_ptr> failures(count);
    std::vector<bool> prepared(count, false);
    {
        // A worker's exception is kept for the caller; leaving this scope joins them all.
        std::deque<std::jthread> running;
        for (uint32_t s = 0; s < count; ++s) {
            try {
                prepared[s] = steps.prepare(s);
            } catch (...) {
                failures[s] = std::current_exception();
                // Threads already started are still joined when the deque leaves scope.
                break;
            }
            if (!prepared[s]) continue;
            auto work = [&steps, &failures, s] {
                try {
                    steps.work(s);
                } catch (...) {
                    failures[s] = std::current_exception();
                }
            };
            // Destroying the oldest jthread joins it, which caps live threads at `workers`. With 3
            // workers, stream 3 waits for stream 0's thread, even if stream 1's thread finishes
            // first.
            if (running.size() == workers) running.pop_front();
            // Without a thread to spare, the caller does the work itself.
            try {
                running.emplace_back(work);
            } catch (const std::system_error&) {
                work();
            }
        }
    }
    // If prepare of stream 2 threw, the finishes of streams 0 and 1 run first, and then stream 2's
    // exception is rethrown.
    for (uint32_t s = 0; s < count; ++s) {
        if (failures[s]) std::rethrow_exception(failures[s]);
        if (prepared[s]) steps.finish(s);
    }
}

uint32_t deflate_worker_count() {
    const int workers =
        cfg_get_env_int_value("ORBEX_DEFLATE_WORKERS", "orbex_deflate_workers", DEFAULT_DEFLATE_WORKERS);
    // A configured 0 becomes 1; values above TK_MAX_DC_THREADS become TK_MAX_DC_THREADS.
    return static_cast<uint32_t>(std::clamp(workers, 1, static_cast<int>(TK_MAX_DC_THREADS)));
}

void ORBEX_MBLOCK_GROUP::compress_threads() {
    STREAMS_RELEASE release(m_DcThreads);
    const STREAM_STEPS steps{
        [this](uint32_t t) {
            ORBEX_DC_THREAD& dc = m_DcThreads[t];
            // A thread with nothing to lay out gets no deflate, and so no work or finish step.
            if (!dc.lay_out_stream()) return false;
            dc.start_deflate(dc.deflate().remap());
            return true;
        },
        [this](uint32_t t) { m_DcThreads[t].run_deflate(); },
        [this](uint32_t t) { ORBEX_REQUIRE(m_DcThreads[t].finish_deflate(), "Block group compress() failed"); },
    };
    run_stream_steps(TK_MAX_DC_THREADS, deflate_worker_count(), steps);
}
