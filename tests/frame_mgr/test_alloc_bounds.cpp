// Description values that size frames, chain arrays, masks, merged data or dump rows,
// at their worst: each case would make one allocation far above the memory cap if the
// value were not checked first, so each runs in a capped child process and must end
// with the internal error that names the value instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/memory_cap.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/temp_file.h"
#include "tests/fixtures/tk_bbus_sector.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_eram_sector.h"
#include "tests/frame_mgr/test_dyn_pad_device.h"
#include "tests/frame_mgr/test_iocsr_device.h"
#include "tests/frame_mgr/test_tk_csr_sector.h"

namespace {

using tk_csr_test::TK_CSR_SECTOR;
using tk_csr_test::TK_CSR_SECTOR_SPEC;

// Small data for every block; a size entry of 0 takes it on trust to hold what the
// description says, so the description alone decides what is allocated.
const std::vector<uint8_t> SMALL_DATA(64, 0x5A);

TK_CRAM_SPEC cram_with_dras(const std::string& values) {
    TK_CRAM_SPEC spec;
    spec.params["DRAS"] = "values: [" + values + "]";
    return spec;
}

void process_tk_cram(const TK_CRAM_SPEC& spec) {
    TK_CRAM_SECTOR sector(spec);
    sector.block->set_data(ORBEX_DATA_CRAM, SMALL_DATA.data(), 0, nullptr);
    sector.block->process(false);
}

void dump_tk_cram(const TK_CRAM_SPEC& spec) {
    TK_CRAM_SECTOR sector(spec);
    sector.block->set_data(ORBEX_DATA_CRAM, SMALL_DATA.data(), 0, nullptr);
    std::string path = temp_path("alloc_bounds_cram");
    sector.block->dump_expected_data(path);
}

// An image of `rows` rows of `cols` bits that is one tile.
void process_eram_tile(uint32_t rows, uint32_t cols) {
    TK_ERAM_SPEC spec;
    for (const char* count : {"ERAM_ROW_COUNT", "ERAM_ROWS_PER_BLOCK"})
        spec.params[count] = "values: [" + std::to_string(rows) + "]";
    for (const char* count : {"ERAM_COL_COUNT", "ERAM_COLS_PER_BLOCK"})
        spec.params[count] = "values: [" + std::to_string(cols) + "]";
    TK_ERAM_SECTOR sector(spec);
    sector.block->set_data(ORBEX_DATA_ERAM, SMALL_DATA.data(), 0, nullptr);
    sector.block->process(false);
}

void process_csr(const char* frame_type, const std::vector<uint32_t>& chains, uint32_t data_bits) {
    TK_CSR_SECTOR_SPEC spec;
    spec.frame_type = frame_type;
    spec.chains = chains;
    TK_CSR_SECTOR sector(spec);
    sector.set_data(SMALL_DATA, data_bits);
    sector.block->process(false);
}

void process_iocsr(const iocsr_test::IOCSR_DEVICE& device) {
    ORBEX_GEN gen;
    const std::string name = "/memory/orbex_alloc_bounds_test/iocsr";
    {
        const DEVDB_REGISTRATION registered = iocsr_test::describe(device).register_as(name);
        gen.set_family_pcf(name);
        gen.set_device_pcf(name);
        gen.process_pcfs(true, false, false, nullptr, 0);
    }
    auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen.get_block("IOCSR", false));
    uint32_t bits = 0;
    for (const uint32_t length : device.iocsr) bits += length;
    block->set_data(ORBEX_DATA_CSR, SMALL_DATA.data(), bits, nullptr);
    block->process(false);
}

// The fixture's description with `from` in its family text made `to`, loaded into a lone
// generator; the block of that name is processed with `bits` bits of data as `kind`.
template <typename SPEC>
void process_edited(const SPEC& spec, const char* block_name, ORBEX_BLOCK_DATA_TYPE kind, uint32_t bits,
                    const std::string& from, const std::string& to) {
    std::string family = spec.family_text();
    const size_t at = family.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    family.replace(at, from.size(), to);
    ORBEX_GEN gen;
    load_description_texts(gen, unique_memory_path("alloc_bounds_edited"), family, spec.device_text(),
                           DEVDB_DEVICE_TK_MINICHIP);
    auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen.get_block(block_name, false));
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> data((bits + 7) / 8, 0x5A);
    block->set_data(kind, data.data(), bits, nullptr);
    block->process(false);
}

void process_pad(const dyn_pad_test::PAD_DEVICE& device) {
    dyn_pad_test::PAD_RUN run(device);
    run.pad->process(false);
}

TEST(FrameMgrAllocBounds, TheMemoryCapIsInForce) {
    if (const char* reason = memory_cap_not_set_reason()) GTEST_SKIP() << reason;
    EXPECT_TRUE(memory_cap_in_force()) << "an allocation above the cap was made";
}

TEST(FrameMgrAllocBounds, OversizedDescriptionValuesAreRefusedBeforeAllocating) {
    struct CASE {
        const char* name;
        std::function<void()> action;
        std::string text;
    };
    const CASE cases[] = {
        // Every frame's core holds both data runs: 256 MB a frame.
        {"TK CRAM DR0 of 2^31 bits", [] { process_tk_cram(cram_with_dras("2147483648, 32")); },
         "CRAM DR0 of 2147483648 bits is longer than the row's 64 bits"},
        {"TK CRAM DR1 of 2^31 bits", [] { process_tk_cram(cram_with_dras("32, 2147483648")); },
         "CRAM DR1 of 2147483648 bits is longer than the row's 64 bits"},
        // Without bit maps nothing ties the row to a table; each dump row takes 75 MB.
        {"TK CRAM row of 600 million bits",
         [] {
             TK_CRAM_SPEC spec;
             spec.params["CRAM_BIT_COUNT"] = "values: [600000000]";
             spec.args.erase("SOF_TO_RBF_MAP");
             spec.args.erase("RBF_TO_SOF_MAP");
             dump_tk_cram(spec);
         },
         "CRAM_BIT_COUNT (600000000) exceeds the limit of 16777216"},
        // A tile of 1 GB.
        {"TK ERAM image of 2^33 bits", [] { process_eram_tile(4096, 2097152); },
         "ERAM image bits of 4096 rows of 2097152 bits (8589934592) exceeds the limit of 4294967295"},
        // A tile of 128 MB.
        {"TK ERAM row of 2^30 bits", [] { process_eram_tile(1, 1073741824); },
         "ERAM_COL_COUNT (1073741824) exceeds the limit of 16777216"},
        // Each frame of chain 0 takes 256 MB.
        {"block-bus chain of 2^31 bits",
         [] {
             TK_BBUS_SPEC spec;
             spec.chains = {2147483648u, 7};
             TK_BBUS_SECTOR sector(spec);
             sector.block->set_data(ORBEX_DATA_BBUS, SMALL_DATA.data(), 0, nullptr);
             sector.block->process(false);
         },
         "BBUS_CHAIN_SIZES chain 0 bits (2147483648) exceeds the limit of 16777216"},
        // The chain array holds 300 areas of the longest chain: 600 MB.
        {"CSR chains of 5 * 2^30 bits in all", [] { process_csr("TK_CSR", std::vector<uint32_t>(300, 16777216), 0); },
         "CSR_OFFSETS total bits (5033164800) exceeds the limit of 4294967295"},
        {"CSR chain of 2^31 bits", [] { process_csr("TK_CSR", {2147483648u}, 0); },
         "CSR_OFFSETS chain 0 bits (2147483648) exceeds the limit of 16777216"},
        // A UIB chain missing from the data still takes its zero area in the last frame.
        {"UIB CSR chain of 2^31 bits",
         [] {
             process_csr("TK_UIB_CSR", {8, 40, 2147483648u}, 8);
         },
         "CSR_OFFSETS chain 2 bits (2147483648) exceeds the limit of 16777216"},
        // IOCSR frames as long as a CRAM frame of 1 GB.
        {"IOCSR frames as long as a CRAM frame of 2^28 words",
         [] {
             iocsr_test::IOCSR_DEVICE device;
             device.core_words = 0;
             device.cram = iocsr_test::CRAM_FRAME{.parallel_frame_size = 1u << 28};
             process_iocsr(device);
         },
         "CRAM_PARALLEL_FRAME_SIZE (268435456) exceeds the limit of 16777216"},
        // Merged IOCSR data of 256 MB.
        {"IOCSR lead padding of 2^26 rows",
         [] {
             iocsr_test::IOCSR_DEVICE device;
             device.leading_count = 1u << 26;
             process_iocsr(device);
         },
         "IOCSR_LEADING_PADDING_COUNT (67108864) exceeds the limit of 16777216"},
        // The subtype's rows alone would make 31 million frames.
        {"IOCSR frame subtype of 2 * 10^9",
         [] {
             iocsr_test::IOCSR_DEVICE device;
             device.subtype = 2000000000;
             process_iocsr(device);
         },
         "IOCSR frame subtype (2000000000) exceeds the limit of 16777216"},
        // Segments of 2^28 bits in frames of 2 words of 4 rows: 2^25 frames.
        {"IOCSR segments of 2^28 bits",
         [] {
             iocsr_test::IOCSR_DEVICE device;
             device.iocsr.assign(8, 1u << 28);
             process_iocsr(device);
         },
         "IOCSR frame count (33554432) exceeds the limit of 16777216"},
        // A pad of 1 GB.
        {"option-bit pad filling a CRAM frame of 2^28 words",
         [] {
             dyn_pad_test::PAD_DEVICE device;
             device.padding_size = 1;
             device.parallel_frame_size = 1u << 28;
             process_pad(device);
         },
         "CRAM_PARALLEL_FRAME_SIZE (268435456) exceeds the limit of 16777216"},
        {"option-bit pad of 2^30 subtype bytes",
         [] {
             dyn_pad_test::PAD_DEVICE device;
             device.header_size = 16;
             device.subtype = 1u << 30;
             process_pad(device);
         },
         "DYN_OB_PAD frame subtype (1073741824) exceeds the limit of 16777216"},
        // Packet headers of 64 MB, copied whole into every frame.
        {"TK CRAM CNOC header of 2^24 words",
         [] {
             process_edited(TK_CRAM_SPEC{}, "CRAM", ORBEX_DATA_CRAM, 4 * 64,
                            "type: \"CNOC_HEADER\" settings: true length: 1",
                            "type: \"CNOC_HEADER\" settings: true length: 16777216");
         },
         "CNOC_HEADER packet header bytes (67108864) exceeds the limit of 64"},
        {"TK CRAM CNT header of 2^24 words",
         [] {
             process_edited(TK_CRAM_SPEC{}, "CRAM", ORBEX_DATA_CRAM, 4 * 64,
                            "type: \"CNT_HEADER\" settings: true length: 2",
                            "type: \"CNT_HEADER\" settings: true length: 16777216");
         },
         "CNT_HEADER packet header bytes (67108864) exceeds the limit of 64"},
        {"TK ERAM ERAM header of 2^24 words",
         [] {
             process_edited(TK_ERAM_SPEC{}, "ERAM", ORBEX_DATA_ERAM, 512 * 256,
                            "type: \"ERAM_HEADER\" settings: true length: 2",
                            "type: \"ERAM_HEADER\" settings: true length: 16777216");
         },
         "ERAM_HEADER packet header bytes (67108864) exceeds the limit of 64"},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(capped_internal_error_text(c.action), c.text) << c.name;
    }
}

}  // namespace
