// Frame building alone: the CRAM frames of all eight sectors of a scaled sample grid,
// built again from random images, beside a memcpy of as many bytes timed in the same
// run. Goal: either DR0 bit map builds frames at 0.2 x memcpy or faster.
//
//   orbex_bench_frames [benchmark flags] DEVICE_DIR...
//
// DEVICE_DIR is a directory that bench/make_devices.sh wrote (s16-down, s16-up, ...).
// Counters: frame_bytes (bytes of the frames built, per build), frames_GBps and
// memcpy_GBps (wall-clock rates, 10^9 bytes/s) and x_memcpy (their ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "orbex_sample_grid.h"

namespace {

using CLOCK = std::chrono::steady_clock;

// At least this long of memcpy, so that a copy of a few hundred KB is timed over many
// repetitions.
constexpr double MIN_COPY_SECONDS = 0.2;

// The grid being measured, kept across the benchmark library's repeated calls.
struct LOADED_GRID {
    std::string dir;
    SAMPLE_GRID grid;
    std::vector<std::vector<uint8_t>> images;
};

LOADED_GRID& grid_of(const std::string& dir) {
    static LOADED_GRID loaded;
    if (loaded.dir != dir) {
        loaded = LOADED_GRID{};
        loaded.grid = load_sample_grid(dir);
        loaded.images = hand_images(loaded.grid, BENCH_IMAGE::RANDOM, 1);
        loaded.dir = dir;
    }
    return loaded;
}

bool build_all(const SAMPLE_GRID& grid) {
    bool built = true;
    for (ORBEX_IMBLOCK* sector : grid.sectors.sectors) built = sector->generator()->do_block("CRAM") && built;
    return built;
}

uint64_t frame_bytes(const SAMPLE_GRID& grid) {
    uint64_t bytes = 0;
    for (ORBEX_IMBLOCK* sector : grid.sectors.sectors)
        bytes += sector->generator()->get_block("CRAM", false)->get_block_size();
    return bytes;
}

// Seconds a memcpy of `bytes` takes, from a mean over repetitions.
double memcpy_seconds(uint64_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    std::memcpy(to.data(), from.data(), bytes);  // the destination's pages are in place before timing
    uint64_t copies = 0;
    const CLOCK::time_point start = CLOCK::now();
    double elapsed = 0;
    do {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        ++copies;
        elapsed = std::chrono::duration<double>(CLOCK::now() - start).count();
    } while (elapsed < MIN_COPY_SECONDS);
    return elapsed / static_cast<double>(copies);
}

void build_frames(benchmark::State& state, const std::string& dir) {
    try {
        LOADED_GRID& loaded = grid_of(dir);
        if (!build_all(loaded.grid)) {
            state.SkipWithError("frame building failed");
            return;
        }
        const uint64_t bytes = frame_bytes(loaded.grid);

        const CLOCK::time_point start = CLOCK::now();
        for (auto _ : state) benchmark::DoNotOptimize(build_all(loaded.grid));
        const double build =
            std::chrono::duration<double>(CLOCK::now() - start).count() / static_cast<double>(state.iterations());
        const double copy = memcpy_seconds(bytes);

        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        state.counters["frame_bytes"] = static_cast<double>(bytes);
        state.counters["frames_GBps"] = static_cast<double>(bytes) / build / 1e9;
        state.counters["memcpy_GBps"] = static_cast<double>(bytes) / copy / 1e9;
        state.counters["x_memcpy"] = copy / build;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [benchmark flags] DEVICE_DIR...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::string dir = argv[i];
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        const std::string name = "frames/" + std::filesystem::path(dir).filename().string();
        benchmark::RegisterBenchmark(name.c_str(), build_frames, dir)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
