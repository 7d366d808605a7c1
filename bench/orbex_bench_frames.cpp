// Frame building alone: the CRAM frames of all eight sectors of a scaled sample grid,
// built again from random images, beside a memcpy of as many bytes timed in the same
// run. Goal: either DR0 bit map builds frames at 0.2 x memcpy or faster. Each sector's
// previous frames are dropped just before its build, timed apart (drop_ms): a host
// builds a device's frames once and drops them with the device.
//
//   orbex_bench_frames [benchmark flags] DEVICE_DIR...
//
// DEVICE_DIR is a directory that bench/make_devices.sh wrote (s16-down, s16-up, ...).
// Counters: frame_bytes (bytes of the frames built, per build), frames_GBps and
// memcpy_GBps (wall-clock rates, 10^9 bytes/s), x_memcpy (their ratio) and drop_ms
// (milliseconds to drop one build's frames).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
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

double seconds_since(CLOCK::time_point start) {
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

bool build_all(const SAMPLE_GRID& grid) {
    bool built = true;
    for (ORBEX_IMBLOCK* sector : grid.sectors.sectors) built = sector->generator()->do_block("CRAM") && built;
    return built;
}

// Builds every sector's CRAM frames again, each sector's previous frames dropped just
// before, as building drops them, but outside the time of building. Adds the seconds
// to `build` and `drop`; false when a build failed.
bool rebuild_all(const SAMPLE_GRID& grid, double& build, double& drop) {
    bool built = true;
    for (ORBEX_IMBLOCK* sector : grid.sectors.sectors) {
        ORBEX_IGEN* generator = sector->generator();
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(generator->get_block("CRAM", false));
        if (block == nullptr) throw std::runtime_error("a sector without a CRAM data block");
        CLOCK::time_point start = CLOCK::now();
        block->clear_frames();
        drop += seconds_since(start);
        start = CLOCK::now();
        built = generator->do_block("CRAM") && built;
        build += seconds_since(start);
    }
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

        double build = 0, drop = 0;
        for (auto _ : state) {
            double seconds = 0;
            benchmark::DoNotOptimize(rebuild_all(loaded.grid, seconds, drop));
            state.SetIterationTime(seconds);
            build += seconds;
        }
        build /= static_cast<double>(state.iterations());
        drop /= static_cast<double>(state.iterations());
        const double copy = memcpy_seconds(bytes);

        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        state.counters["frame_bytes"] = static_cast<double>(bytes);
        state.counters["frames_GBps"] = static_cast<double>(bytes) / build / 1e9;
        state.counters["memcpy_GBps"] = static_cast<double>(bytes) / copy / 1e9;
        state.counters["x_memcpy"] = copy / build;
        state.counters["drop_ms"] = drop * 1e3;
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
        benchmark::RegisterBenchmark(name.c_str(), build_frames, dir)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
