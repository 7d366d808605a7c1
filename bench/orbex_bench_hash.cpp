// Time of building a top bitstream: re-packing short fields into 4096-byte blocks,
// and re-packing plus SHA-256 / SHA-384 hash chains over a list of whole blocks. Goal:
// the list work stays a small fraction of the digests, so hashing runs near the
// digest throughput of libcrypto whatever the list length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "orbex/group/orbex_tk_top_bitstream.h"

namespace {

constexpr uint32_t BLOCK_BYTES = 4096;

const std::vector<uint8_t>& field_bytes(size_t bytes) {
    static std::vector<uint8_t> data;
    if (data.size() < bytes) {
        data.resize(bytes);
        for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    return data;
}

// `fields` fields of `field_bytes` bytes each, one routing run per 64 fields.
void fill(ORBEX_TK_TOP_BITSTREAM& top, uint32_t fields, uint32_t size, bool hashed) {
    uint8_t* data = const_cast<uint8_t*>(field_bytes(size_t{fields} * size).data());
    for (uint32_t i = 0; i < fields; ++i) {
        top.add_bitfield(data + size_t{i} * size, size, static_cast<ORBEX_TK_BLOCK_ROUTING>(i / 64 % 2), true, hashed);
    }
}

void BM_RepackShortFields(benchmark::State& state) {
    const uint32_t fields = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ORBEX_TK_TOP_BITSTREAM top;
        fill(top, fields, 1000, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(top.merge_by_routing(BLOCK_BYTES, 0, fields - 1, false, ORBEX_SHA_256));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fields * 1000);
}
BENCHMARK(BM_RepackShortFields)->Arg(1000)->Arg(20000);

void BM_HashChain(benchmark::State& state) {
    const uint32_t fields = static_cast<uint32_t>(state.range(0));
    const auto mode = static_cast<ORBEX_SHA_MODE>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        ORBEX_TK_TOP_BITSTREAM top;
        fill(top, fields, BLOCK_BYTES, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(top.merge_by_routing(BLOCK_BYTES, 0, fields - 1, true, mode));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fields * BLOCK_BYTES);
}
BENCHMARK(BM_HashChain)->Args({1000, ORBEX_SHA_256})->Args({20000, ORBEX_SHA_256})->Args({20000, ORBEX_SHA_384});

}  // namespace

BENCHMARK_MAIN();
