// Throughput of the CRC engines and bit copies beside their per-bit forms, and the time
// of one two-bit CRC over a million-bit message. Goals: every engine at least 20 times
// its per-bit form and at least 1 GB/s on aligned runs of a few MB.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_crc.h"
#include "tests/core/crc_reference.h"

namespace {

// 4 << 20 is 4,194,304 bytes; `message()` holds 16 bytes more than this, so a run that starts
// inside a byte still reads only inside the buffer.
constexpr size_t FAST_BYTES = 4 << 20;       // a few MB, as whole images are
// 256 << 10 is 262,144 bytes, a sixteenth of the fast run. Rates are reported per byte, so the two
// sizes still compare directly.
constexpr size_t PER_BIT_BYTES = 256 << 10;  // the per-bit forms are too slow for more

// The message is built once, on the first call, and shared by every benchmark; seed 42 gives each
// engine and each run the same bytes.
const std::vector<uint8_t>& message() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(FAST_BYTES + 16);
        std::mt19937_64 rng(42);
        // Only the low 8 bits of each 64-bit draw are kept.
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    }();
    return bytes;
}

// first_bit 0 is the aligned run; 3 starts inside a byte.
template <typename ENGINE>
void run_crc(benchmark::State& state, size_t nbytes, uint64_t first_bit, ENGINE engine) {
    const uint8_t* data = message().data();
    // A run of 8 * nbytes bits from `first_bit` 3 covers bits 3 to 8n+2, so it reaches one byte
    // past `nbytes` into the padding.
    const uint64_t count = 8 * uint64_t{nbytes};
    // The engine's result goes to DoNotOptimize, so the compiler cannot drop the call as unused.
    for (auto _ : state) benchmark::DoNotOptimize(engine(data, first_bit, count));
    // Each iteration counts `nbytes` whatever `first_bit` is, so aligned and bit-3 rates stay
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nbytes));
}

void crc16_fast(benchmark::State& s, uint64_t first) {
    run_crc(s, FAST_BYTES, first,
            [](const uint8_t* d, uint64_t f, uint64_t n) { return crc16_update_bits(d, f, n, 0xFFFF); });
}
void crc16_per_bit(benchmark::State& s, uint64_t first) {
    run_crc(s, PER_BIT_BYTES, first,
            [](const uint8_t* d, uint64_t f, uint64_t n) { return reference::crc16_update_bits(d, f, n, 0xFFFF); });
}
void crc32_fast(benchmark::State& s, uint64_t first, uint32_t poly) {
    run_crc(s, FAST_BYTES, first,
            [poly](const uint8_t* d, uint64_t f, uint64_t n) { return crc32_update_bits(d, f, n, 0xFFFFFFFF, poly); });
}
void crc32_per_bit(benchmark::State& s, uint64_t first, uint32_t poly) {
    run_crc(s, PER_BIT_BYTES, first, [poly](const uint8_t* d, uint64_t f, uint64_t n) {
        return reference::crc32_update_bits(d, f, n, 0xFFFFFFFF, poly);
    });
}
// The MSB-first engines start from the value 1 here, where the other CRC-32 cases start from
// 0xFFFFFFFF.
void crc32_msb_fast(benchmark::State& s, uint64_t first, uint32_t poly) {
    run_crc(s, FAST_BYTES, first,
            [poly](const uint8_t* d, uint64_t f, uint64_t n) { return crc32_msb_update_bits(d, f, n, 1, poly); });
}
void crc32_msb_per_bit(benchmark::State& s, uint64_t first, uint32_t poly) {
    run_crc(s, PER_BIT_BYTES, first, [poly](const uint8_t* d, uint64_t f, uint64_t n) {
        return reference::crc32_msb_update_bits(d, f, n, 1, poly);
    });
}

// BENCHMARK_CAPTURE passes the arguments after the name to the function after `state`; this one
// reports as crc16_fast/aligned.
BENCHMARK_CAPTURE(crc16_fast, aligned, 0);
BENCHMARK_CAPTURE(crc16_fast, bit3, 3);
BENCHMARK_CAPTURE(crc16_per_bit, aligned, 0);
// Each CRC-32 case passes its polynomial unchanged to the engine and names it in the benchmark's
// label.
BENCHMARK_CAPTURE(crc32_fast, aligned_88010000, 0, 0x88010000);
BENCHMARK_CAPTURE(crc32_fast, bit3_88010000, 3, 0x88010000);
BENCHMARK_CAPTURE(crc32_fast, aligned_EDB88320, 0, 0xEDB88320);
BENCHMARK_CAPTURE(crc32_per_bit, aligned_88010000, 0, 0x88010000);
BENCHMARK_CAPTURE(crc32_msb_fast, aligned_8011, 0, 0x8011);
BENCHMARK_CAPTURE(crc32_msb_fast, bit3_F4ACFB13, 3, 0xF4ACFB13);
BENCHMARK_CAPTURE(crc32_msb_per_bit, aligned_8011, 0, 0x8011);

// Bit copies of a whole run; the byte count is that of the copied bits.
template <typename COPY>
void run_copy(benchmark::State& state, size_t nbytes, uint64_t src_bit, uint64_t dst_bit, COPY copy) {
    const uint8_t* src = message().data();
    // A write from `dst_bit` 5 covers 8 * nbytes bits and so spans nbytes + 1 bytes; the 16 spare
    // bytes hold the overrun.
    std::vector<uint8_t> dst(nbytes + 16);
    const uint64_t count = 8 * uint64_t{nbytes};
    for (auto _ : state) {
        copy(src, src_bit, dst.data(), dst_bit, count);
        // The copy returns nothing, so ClobberMemory makes its writes to `dst` count as observed
        // and keeps the loop from being optimized away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nbytes));
}

void copy_fast(benchmark::State& s, uint64_t src_bit, uint64_t dst_bit, bool keep) {
    // `keep` goes to the copy as its last argument; the `_inverted` cases pass false.
    run_copy(s, FAST_BYTES, src_bit, dst_bit, [keep](const uint8_t* a, uint64_t i, uint8_t* b, uint64_t j, uint64_t n) {
        copy_bits(a, i, b, j, n, keep);
    });
}
void copy_per_bit(benchmark::State& s, uint64_t src_bit, uint64_t dst_bit, bool keep) {
    run_copy(s, PER_BIT_BYTES, src_bit, dst_bit,
             [keep](const uint8_t* a, uint64_t i, uint8_t* b, uint64_t j, uint64_t n) {
                 reference::copy_bits(a, i, b, j, n, keep);
             });
}
void copy_reversed_fast(benchmark::State& s, uint64_t src_bit, uint64_t dst_bit, bool keep) {
    run_copy(s, FAST_BYTES, src_bit, dst_bit, [keep](const uint8_t* a, uint64_t i, uint8_t* b, uint64_t j, uint64_t n) {
        copy_bits_reversed(a, i, b, j, n, keep);
    });
}
void copy_reversed_per_bit(benchmark::State& s, uint64_t src_bit, uint64_t dst_bit, bool keep) {
    run_copy(s, PER_BIT_BYTES, src_bit, dst_bit,
             [keep](const uint8_t* a, uint64_t i, uint8_t* b, uint64_t j, uint64_t n) {
                 reference::copy_bits_reversed(a, i, b, j, n, keep);
             });
}

BENCHMARK_CAPTURE(copy_fast, aligned, 0, 0, true);
BENCHMARK_CAPTURE(copy_fast, aligned_inverted, 0, 0, false);
// Different source and destination offsets (3 and 5) make every byte straddle a byte boundary on
// the way.
BENCHMARK_CAPTURE(copy_fast, bit3_to_bit5, 3, 5, true);
BENCHMARK_CAPTURE(copy_per_bit, bit3_to_bit5, 3, 5, true);
BENCHMARK_CAPTURE(copy_reversed_fast, aligned, 0, 0, true);
BENCHMARK_CAPTURE(copy_reversed_fast, aligned_inverted, 0, 0, false);
BENCHMARK_CAPTURE(copy_reversed_fast, bit3_to_bit5, 3, 5, true);
BENCHMARK_CAPTURE(copy_reversed_per_bit, bit3_to_bit5, 3, 5, true);

void crc32_of_bit_pair_million_bits(benchmark::State& state) {
    // Thirty-two tap flags, with 1 at indices 0, 4 and 15 and zero elsewhere.
    std::array<uint8_t, 32> taps{};
    taps[0] = taps[4] = taps[15] = 1;
    const uint64_t total = 1000000;
    uint64_t bit = 0;
    for (auto _ : state) {
        // The two bits mirror each other: `bit` 0 pairs with 999,999, and 7919 pairs with 992,080.
        benchmark::DoNotOptimize(crc32_of_bit_pair(total, bit, total - 1 - bit, taps));
        // The step wraps modulo `total`, so each call sees new positions; for example, after 127
        // steps `bit` is 1,005,713 mod 10^6 = 5,713.
        bit = (bit + 7919) % total;
    }
}
BENCHMARK(crc32_of_bit_pair_million_bits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
