// Resolving a packet-header layout whose LEN field is as wide as its whole block, from
// 2^12 to 2^24 bits (2 MB): where every field bit lands is found once per header block,
// and a description may make a field as wide as it likes. Goal: a 2^24-bit field in well
// under a minute, growing with the field about as fast as the field itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_info.h"

namespace {

// A CNOC_HEADER block of 32-bit words: the small fields in the first word, LEN over
// every bit of the block. Column-first with half the word's bits, so consecutive LEN
// bits lie in consecutive words and each is placed on its own.
class WIDE_CNOC_BLOCK {
public:
    explicit WIDE_CNOC_BLOCK(uint32_t len_bits) : m_record(DEVDB_BLOCK_CNOC_HEADER, true, len_bits / 16, false, false) {
        const uint32_t words = len_bits / 16;
        DEVDB_DYN_DATA* dyn = m_record.add_dyn_value(
            std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_CNOC_HEADER, 0, 0, len_bits, 0x0F0F0F0F, true));
        dyn->add_option(DEVDB_OB_CNOC_HDR_X, 0, 0, 8, 0, 0);
        dyn->add_option(DEVDB_OB_CNOC_HDR_Y, 8, 0, 8, 0, 0);
        dyn->add_option(DEVDB_OB_CNOC_HDR_MSG_TYPE, 16, 0, 4, 0, 0);
        dyn->add_option(DEVDB_OB_CNOC_HDR_SRC, 20, 0, 2, 0, 0);
        dyn->add_option(DEVDB_OB_CNOC_HDR_LEN, 0, 0, len_bits, 0, 0);
        m_block = std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_CNOC_HEADER, false, words, false, nullptr);
        m_block->set_dyn_values(m_record.get_dyn_list());
    }
    ORBEX_SBLOCK* get() { return m_block.get(); }

private:
    DEVDB_BLOCK_INFO m_record;
    std::unique_ptr<ORBEX_SBLOCK> m_block;
};

void wide_field_layout(benchmark::State& state) {
    WIDE_CNOC_BLOCK block(uint32_t{1} << state.range(0));
    ORBEX_HEADER_WIDTHS widths(ORBEX_CNOC_HEADER_KIND);
    for (auto _ : state) {
        const ORBEX_HEADER_LAYOUT layout(widths, block.get());
        benchmark::DoNotOptimize(layout.extent_bytes());
    }
}

}  // namespace

BENCHMARK(wide_field_layout)->DenseRange(12, 24, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
