// The deflates of a group's DC threads on worker threads: the step runner (caller's
// thread for preparing and finishing, workers for the deflates, the first failure in
// stream order), the worker count from the environment and the INI file, and the
// deflate step that leaves its console error to the finishing step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_block_group_workers.h"
#include "platform/base/cfg.h"
#include "platform/base/console.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/env_setting.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_group.h"

namespace {

void fail(const std::string& what) {
    MSG_INTERNAL_ERROR::report(what, "ORBEX", "test", 1);
}

TEST(StreamWorkers, CallerPreparesAndFinishesInStreamOrder) {
    struct CASE {
        uint32_t workers;
        std::vector<std::string> caller_steps;
    };
    // Stream 2 has nothing to work on.
    const CASE cases[] = {
        {1, {"prepare 0", "finish 0", "prepare 1", "finish 1", "prepare 2", "prepare 3", "finish 3"}},
        {2, {"prepare 0", "prepare 1", "prepare 2", "prepare 3", "finish 0", "finish 1", "finish 3"}},
        {3, {"prepare 0", "prepare 1", "prepare 2", "prepare 3", "finish 0", "finish 1", "finish 3"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers");
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::string> caller_steps;
        bool steps_off_caller = false;
        std::vector<std::thread::id> work_threads(4);
        std::atomic<uint32_t> running{0};
        std::atomic<uint32_t> most_running{0};
        const STREAM_STEPS steps{
            [&](uint32_t s) {
                steps_off_caller |= std::this_thread::get_id() != caller;
                caller_steps.push_back("prepare " + std::to_string(s));
                return s != 2;
            },
            [&](uint32_t s) {
                const uint32_t now = ++running;
                uint32_t most = most_running.load();
                while (now > most && !most_running.compare_exchange_weak(most, now)) {
                }
                work_threads[s] = std::this_thread::get_id();
                --running;
            },
            [&](uint32_t s) {
                steps_off_caller |= std::this_thread::get_id() != caller;
                // Every work is done before any stream finishes with several workers, and
                // before its own stream finishes with one.
                EXPECT_NE(work_threads[s], std::thread::id()) << s;
                caller_steps.push_back("finish " + std::to_string(s));
            },
        };
        run_stream_steps(4, c.workers, steps);
        EXPECT_EQ(caller_steps, c.caller_steps);
        EXPECT_FALSE(steps_off_caller);
        EXPECT_EQ(work_threads[2], std::thread::id());
        for (uint32_t s : {0u, 1u, 3u}) {
            EXPECT_EQ(work_threads[s] == caller, c.workers == 1) << s;
        }
        EXPECT_LE(most_running.load(), c.workers);
    }
}

TEST(StreamWorkers, FirstFailureInStreamOrderReachesTheCaller) {
    struct CASE {
        const char* name;
        std::set<std::string> failing;  // "prepare 1", "work 0", ...
        std::string error;
        std::vector<uint32_t> finished;  // streams whose finish completed
        uint32_t last_prepared;          // no stream after this one is prepared
    };
    const CASE cases[] = {
        {"prepare of stream 0", {"prepare 0"}, "prepare 0", {}, 0},
        {"work of stream 0", {"work 0"}, "work 0", {}, 2},
        {"work of stream 1", {"work 1"}, "work 1", {0}, 2},
        {"finish of stream 2", {"finish 2"}, "finish 2", {0, 1}, 2},
        {"prepare of stream 1", {"prepare 1"}, "prepare 1", {0}, 1},
        {"work of stream 0 before the prepare of stream 1", {"work 0", "prepare 1"}, "work 0", {}, 1},
        {"works of streams 1 and 2", {"work 2", "work 1"}, "work 1", {0}, 2},
        {"finish of stream 0 before the work of stream 1", {"finish 0", "work 1"}, "finish 0", {}, 2},
        {"work of stream 1 before the finish of stream 2", {"finish 2", "work 1"}, "work 1", {0}, 2},
    };
    for (uint32_t workers : {1u, 2u, 3u}) {
        for (const CASE& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
            std::vector<uint32_t> prepared;
            std::vector<uint32_t> finished;
            auto step = [&](const std::string& name, uint32_t s) {
                const std::string what = name + " " + std::to_string(s);
                if (c.failing.count(what)) fail(what);
            };
            const STREAM_STEPS steps{
                [&](uint32_t s) {
                    prepared.push_back(s);
                    step("prepare", s);
                    return true;
                },
                [&](uint32_t s) { step("work", s); },
                [&](uint32_t s) {
                    step("finish", s);
                    finished.push_back(s);
                },
            };
            EXPECT_EQ(internal_error_text([&] { run_stream_steps(3, workers, steps); }), c.error);
            EXPECT_EQ(finished, c.finished);
            EXPECT_LE(prepared.back(), c.last_prepared);
        }

        // Exceptions of the standard library reach the caller the same way.
        const STREAM_STEPS out_of_memory{
            [](uint32_t) { return true; },
            [](uint32_t s) {
                if (s == 1) throw std::bad_alloc();
            },
            [](uint32_t) {},
        };
        EXPECT_THROW(run_stream_steps(2, workers, out_of_memory), std::bad_alloc);
    }
}

TEST(DeflateWorkers, EnvironmentOverridesTheIniKey) {
    struct CASE {
        const char* name;
        const char* ini;  // orbex_deflate_workers; null: absent
        const char* env;  // ORBEX_DEFLATE_WORKERS; null: unset
        uint32_t workers;
    };
    const CASE cases[] = {
        {"default: the caller's thread", nullptr, nullptr, 1},
        {"INI 1", "1", nullptr, 1},
        {"INI 2", "2", nullptr, 2},
        {"INI 0 counts as 1", "0", nullptr, 1},
        {"negative INI counts as 1", "-3", nullptr, 1},
        {"INI 3: at most one per DC thread", "3", nullptr, 2},
        {"environment over INI", "1", "2", 2},
        {"environment 1 over INI 2", "2", "1", 1},
        {"environment over the default", nullptr, "2", 2},
        {"empty environment", "1", "", 1},
        {"malformed environment falls back to INI", "1", "two", 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        cfg_clear_overrides();
        if (c.ini != nullptr) cfg_set_override("orbex_deflate_workers", c.ini);
        const ENV_SETTING env("ORBEX_DEFLATE_WORKERS", c.env);
        EXPECT_EQ(deflate_worker_count(), c.workers);
    }
    cfg_clear_overrides();
}

// The deflate step may run on a worker thread, so a zlib failure in it reaches the
// console only through the finishing step, on the caller's thread.
TEST(GroupDeflateSteps, FailedDeflateIsShownWhenTheStreamFinishes) {
    ORBEX_GEN gen;
    ORBEX_DC_THREAD dc;
    dc.set_gen(&gen);
    dc.set_thread_size(1234);
    constexpr uint32_t STREAM_BYTES = 100;
    dc.stream().allocate(STREAM_BYTES);
    std::memset(dc.stream().data(), 0x3C, STREAM_BYTES);
    dc.stream().reserve(STREAM_BYTES);

    std::string console;
    orbex_set_util_debug_level(1);
    console_force_terminal(true);
    console_set_sink([&](const std::string& text) { console += text; });

    dc.start_deflate(nullptr);
    // zlib knows the levels 0 to 9 only: its set-up refuses with Z_STREAM_ERROR (-2).
    ORBEX_BLOCK_GROUP_TEST_ACCESS::deflate_level(dc.deflate()) = 10;
    dc.run_deflate();
    const std::string after_deflate = console;
    const bool finished = dc.finish_deflate();

    console_set_sink(nullptr);
    console_force_terminal(std::nullopt);
    orbex_set_util_debug_level(0);

    EXPECT_EQ(after_deflate.find("failed"), std::string::npos);
    EXPECT_FALSE(finished);
    EXPECT_NE(console.find("Error: zlib_deflateInit2() failed with error: -2\n"), std::string::npos) << console;
    // The thread keeps its size; the new output buffer stays, the stream is released.
    EXPECT_EQ(dc.thread_size(), 1234u);
    EXPECT_NE(dc.deflate().data(), nullptr);
    EXPECT_EQ(dc.stream().data(), nullptr);
}

}  // namespace
