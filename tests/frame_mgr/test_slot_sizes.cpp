// A configuration-data slot whose size and buffer disagree, over every frame manager
// that reads a slot: a size without a buffer gives each manager's own result for a block
// without an image, or an internal error, and a buffer declared 0 bytes long is never
// read. A read through the missing buffer, or past the empty one (allocated exactly),
// ends the test under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/legacy_cram_device.h"
#include "tests/fixtures/temp_file.h"
#include "tests/fixtures/tk_bbus_sector.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_eram_sector.h"
#include "tests/fixtures/wx_cram_device.h"
#include "tests/fixtures/yw/yw_cram_device.h"
#include "tests/frame_mgr/test_eram_device.h"
#include "tests/frame_mgr/test_iocsr_device.h"
#include "tests/frame_mgr/test_loaded_block.h"
#include "tests/frame_mgr/test_tk_csr_sector.h"
#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using BYTES = std::vector<uint8_t>;
using tk_csr_test::TK_CSR_SECTOR;
using tk_csr_test::TK_CSR_SECTOR_SPEC;
using tk_kmm_test::TK_KMM_SECTOR;
using tk_kmm_test::TK_KMM_SECTOR_SPEC;

// IOCSR with as many MCU segments as IOCSR segments, 3 bits each: 96 bits in each slot.
iocsr_test::IOCSR_DEVICE iocsr_with_mcu() {
    iocsr_test::IOCSR_DEVICE d;
    d.iocsr = std::vector<uint32_t>(32, 3);
    d.mcu = std::vector<uint32_t>(32, 3);
    return d;
}
constexpr uint32_t IOCSR_SLOT_BITS = 96;

TK_KMM_SECTOR_SPEC tk_block(const std::string& block, const std::string& frame_type, uint32_t core_words = 16) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = block;
    spec.frame_type = frame_type;
    spec.core_words = core_words;
    return spec;
}

TK_KMM_SECTOR_SPEC regscan_block() {
    TK_KMM_SECTOR_SPEC spec = tk_block("REGSCAN", "TK_REGSCAN", 4096);
    spec.sector_header_blocks = true;
    return spec;
}

TK_KMM_SECTOR_SPEC hip_kmm_block() {
    TK_KMM_SECTOR_SPEC spec = tk_block("HIP_KMM", "TK_HIP_KMM");
    // One register, channel frames.
    spec.sof = {0, 0, 0, 0, 0, 0};
    return spec;
}

TK_KMM_SECTOR_SPEC hnoc_kmm_block() {
    TK_KMM_SECTOR_SPEC spec = tk_block("HNOC_KMM", "TK_HNOC_KMM");
    // One word of registers on either side of the hard NoC.
    spec.sof = {0, 1, 0, 0, 0x1000, 0, 0, 1, 0, 0, 0x1000, 1};
    return spec;
}

TK_CSR_SECTOR_SPEC csr_block() {
    TK_CSR_SECTOR_SPEC spec;
    spec.chains = std::vector<uint32_t>{40, 70};  // 5 + 9 bytes of data
    return spec;
}

TK_CSR_SECTOR_SPEC uib_csr_block() {
    TK_CSR_SECTOR_SPEC spec;
    spec.block = "UIB_CSR";
    spec.frame_type = "TK_UIB_CSR";
    spec.chains = std::vector<uint32_t>{8, 40, 70};  // 1 + 5 + 9 bytes of data
    return spec;
}

// A data block of one manager, and what its slot takes when it is given.
struct MANAGER {
    std::string name;
    std::function<LOADED()> load;
    ORBEX_BLOCK_DATA_TYPE slot;
    uint32_t size;                                 // a size entry the block's description accepts
    std::optional<ORBEX_BLOCK_DATA_TYPE> other{};  // a second slot, given its data
};

MANAGER yw() {
    const yw_fixture::YW_DEVICE_SPEC spec;
    return {"YW CRAM", [spec] { return load_described(yw_fixture::yw_description(spec), "CRAM"); }, ORBEX_DATA_CRAM,
            spec.frame_count * spec.frame_bits};
}
MANAGER wx() {
    return {"WX CRAM", [] { return load_described(wx_fixture::wx_device().builder(), "CRAM"); }, ORBEX_DATA_CRAM,
            wx_fixture::FRAMES * wx_fixture::FRAME_BITS};
}
MANAGER legacy() {
    return {"legacy CRAM", [] { return load_described(legacy_fixture::legacy_device().builder(), "CRAM"); },
            ORBEX_DATA_CRAM, legacy_fixture::FRAMES * legacy_fixture::FRAME_BITS};
}
MANAGER eram() {
    const eram_test::ERAM_DEVICE device;
    return {"ERAM", [device] { return load_described(eram_test::describe(device), "ERAM"); }, ORBEX_DATA_ERAM,
            device.rows * device.cols};
}
MANAGER iocsr(ORBEX_BLOCK_DATA_TYPE slot) {
    const bool iocsr_data = slot == ORBEX_DATA_CSR;
    return {iocsr_data ? "IOCSR, its IOCSR data" : "IOCSR, its MCU data",
            [] { return load_described(iocsr_test::describe(iocsr_with_mcu()), "IOCSR"); }, slot, IOCSR_SLOT_BITS,
            iocsr_data ? ORBEX_DATA_MCU : ORBEX_DATA_CSR};
}
MANAGER tk_cram() {
    const TK_CRAM_SPEC spec;
    return {"TK CRAM", [spec] { return load_sector<TK_CRAM_SECTOR>(spec); }, ORBEX_DATA_CRAM,
            spec.rows() * spec.cols()};
}
MANAGER tk_eram() {
    return {"TK ERAM", [] { return load_sector<TK_ERAM_SECTOR>(TK_ERAM_SPEC{}); }, ORBEX_DATA_ERAM, 512 * 256};
}
MANAGER tk_bbus() {
    // Chains of 10 and 7 bits, each in whole bytes.
    return {"TK BBUS", [] { return load_sector<TK_BBUS_SECTOR>(TK_BBUS_SPEC{}); }, ORBEX_DATA_BBUS, 16 + 8};
}
MANAGER tk_csr() {
    return {"TK CSR", [] { return load_sector<TK_CSR_SECTOR>(csr_block()); }, ORBEX_DATA_CSR, 14 * 8};
}
MANAGER tk_uib_csr() {
    return {"TK UIB CSR", [] { return load_sector<TK_CSR_SECTOR>(uib_csr_block()); }, ORBEX_DATA_CSR, 15 * 8};
}
MANAGER tk_kmm(const std::string& name, const TK_KMM_SECTOR_SPEC& spec, ORBEX_BLOCK_DATA_TYPE slot, uint32_t size) {
    return {name, [spec] { return load_sector<TK_KMM_SECTOR>(spec); }, slot, size};
}

// What processing a block gives: the internal error, or none and the result.
struct OUTCOME {
    std::string error = NO_INTERNAL_ERROR;
    bool result = false;
};

OUTCOME outcome_of(const std::function<bool()>& call) {
    OUTCOME outcome;
    outcome.error = internal_error_text([&] { outcome.result = call(); });
    return outcome;
}

// Processes the block: the internal error `error`, or with NO_INTERNAL_ERROR success
// without frames.
void expect_processed(ORBEX_DBLOCK& block, const std::string& error) {
    const OUTCOME processed = outcome_of([&] { return block.process(false); });
    EXPECT_EQ(processed.error, error);
    if (error != NO_INTERNAL_ERROR) return;
    EXPECT_TRUE(processed.result);
    EXPECT_EQ(block.get_number_of_frames(), 0u);
}

// A slot without a buffer but with its size: what the manager's own rules give for a
// block without an image (no frames, and success), or an internal error where building
// would need the bytes. Nothing is read, by process, a partial build or the expected
// data, which writes no file.
TEST(SlotWithoutBuffer, EveryManagerGivesItsResultOrRefusesWithoutReading) {
    struct CASE {
        MANAGER manager;
        std::string process_error;  // NO_INTERNAL_ERROR: success without frames
    };
    const CASE cases[] = {
        // The configuration-RAM flows need the image to prepare their frames.
        {yw(), "m.image_data != NULL"},
        {wx(), "m.image_data != NULL"},
        {legacy(), "m.image_data != NULL"},
        {eram(), NO_INTERNAL_ERROR},
        {iocsr(ORBEX_DATA_CSR), "user_iocsr_size > 0 && cff_user_data != NULL"},
        // The MCU rows would be read from the missing buffer.
        {iocsr(ORBEX_DATA_MCU), "mcu_user_data != NULL"},
        {tk_cram(), NO_INTERNAL_ERROR},
        {tk_eram(), NO_INTERNAL_ERROR},
        {tk_bbus(), NO_INTERNAL_ERROR},
        {tk_kmm("TK REGSCAN", regscan_block(), ORBEX_DATA_REGSCAN, 800), NO_INTERNAL_ERROR},
        {tk_csr(), NO_INTERNAL_ERROR},
        {tk_uib_csr(), NO_INTERNAL_ERROR},
        {tk_kmm("BRAM", tk_block("BRAM", "BRAM_XCVR"), ORBEX_DATA_BRAM, 64), NO_INTERNAL_ERROR},
        {tk_kmm("TK HIP KMM", hip_kmm_block(), ORBEX_DATA_HIP_KMM, 64), NO_INTERNAL_ERROR},
        {tk_kmm("TK HNOC KMM", hnoc_kmm_block(), ORBEX_DATA_HNOC, 64), NO_INTERNAL_ERROR},
        {tk_kmm("TK UIB MMR", tk_block("UIB_MMR", "TK_UIB_MMR"), ORBEX_DATA_UIB_MMR, 64), NO_INTERNAL_ERROR},
        {tk_kmm("TK IO VAMM", tk_block("IO_VAMM", "TK_IO_VAMM"), ORBEX_DATA_IO_VAMM, 64), NO_INTERNAL_ERROR},
        {tk_kmm("TK IO AHB", tk_block("IO_AHB", "TK_IO_AHB"), ORBEX_DATA_IO_AHB, 64), NO_INTERNAL_ERROR},
    };
    const BYTES other(IOCSR_SLOT_BITS / 8, 0x5A);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.manager.name);
        const LOADED loaded = c.manager.load();
        ORBEX_DBLOCK* block = loaded.block;
        ASSERT_NE(block, nullptr);
        if (c.manager.other) block->set_data(*c.manager.other, other.data(), IOCSR_SLOT_BITS, nullptr);
        block->set_data(c.manager.slot, nullptr, c.manager.size, nullptr);

        expect_processed(*block, c.process_error);
        if (c.process_error == NO_INTERNAL_ERROR) {
            const OUTCOME partial = outcome_of([&] { return block->partial_process(0, 0); });
            EXPECT_EQ(partial.error, NO_INTERNAL_ERROR);
            EXPECT_TRUE(partial.result);
            EXPECT_EQ(block->get_number_of_frames(), 0u);
        }

        const std::string path = temp_path("slot_without_buffer");
        EXPECT_EQ(internal_error_text([&] { block->dump_expected_data(path); }), NO_INTERNAL_ERROR);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A configuration-RAM flow that refused an image does not go back to the image before:
// a partial build prepares again and refuses again, rather than build frames from the
// old image's rows (or code S4 pairs from a buffer that is gone).
TEST(SlotWithoutBuffer, ACramImageRefusedIsNotTakenForTheOneBefore) {
    for (const MANAGER& manager : {yw(), wx(), legacy()}) {
        SCOPED_TRACE(manager.name);
        const LOADED loaded = manager.load();
        ORBEX_DBLOCK* block = loaded.block;
        ASSERT_NE(block, nullptr);
        const BYTES image((manager.size + 7) / 8, 0);
        block->set_data(manager.slot, image.data(), manager.size, nullptr);
        ASSERT_TRUE(block->process(false));
        ASSERT_GT(block->get_number_of_frames(), 0u);

        const struct {
            const uint8_t* data;
            uint32_t size;
            const char* refusal;
        } handed[] = {
            {nullptr, manager.size, "m.image_data != NULL"},
            {image.data(), manager.size - 1, "m.image_bits == (m.image_frame_count * m.image_frame_bits)"},
        };
        for (const auto& h : handed) {
            block->set_data(manager.slot, h.data, h.size, nullptr);
            EXPECT_EQ(internal_error_text([&] { block->process(false); }), h.refusal);
            const uint32_t frames = block->get_number_of_frames();
            EXPECT_EQ(internal_error_text([&] { block->partial_process(0, 0); }), h.refusal);
            EXPECT_EQ(block->get_number_of_frames(), frames);
        }
    }
}

// The IO AHB frames are counted from the size, image or not.
TEST(SlotWithoutBuffer, IoAhbCountsItsFramesFromTheSize) {
    TK_KMM_SECTOR sector(tk_block("IO_AHB", "TK_IO_AHB"));  // frames of 64 bytes
    ASSERT_NE(sector.block, nullptr);
    sector.block->set_data(ORBEX_DATA_IO_AHB, nullptr, 3 * 64 * 8 + 32, nullptr);
    EXPECT_TRUE(sector.block->process(false));
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
    EXPECT_EQ(sector.block->get_number_of_potential_frames(), 3u);
}

// A buffer declared 0 bytes long, allocated with no byte at all. The managers whose
// description fixes the data's size refuse it, naming the block and both sizes, in
// process, partial builds and the expected data alike; the others read only what the
// size declares and give their own result.
TEST(BufferDeclaredEmpty, IsNeverRead) {
    const auto refused = [](const std::string& block, uint32_t slot, uint32_t expected, const char* unit) {
        return block + " block: slot " + std::to_string(slot) +
               " holds a buffer with a declared size of 0, where the block's data takes " + std::to_string(expected) +
               " " + unit;
    };
    struct CASE {
        MANAGER manager;
        std::string process_error;  // NO_INTERNAL_ERROR: success without frames
        bool refused;               // partial builds and the expected data give the same error
    };
    const CASE cases[] = {
        {tk_cram(), refused("CRAM", ORBEX_DATA_CRAM, 256, "bits"), true},
        {tk_eram(), refused("ERAM", ORBEX_DATA_ERAM, 512 * 256, "bits"), true},
        {tk_bbus(), refused("BBUS", ORBEX_DATA_BBUS, 24, "bits"), true},
        {tk_csr(), refused("AIB_CSR", ORBEX_DATA_CSR, 14, "bytes"), true},
        // The chains past the data are left empty only in the last two frames.
        {tk_uib_csr(), "frame_no >= m_num_frames - 2", false},
        {tk_kmm("TK REGSCAN", regscan_block(), ORBEX_DATA_REGSCAN, 800), NO_INTERNAL_ERROR, false},
        {tk_kmm("BRAM", tk_block("BRAM", "BRAM_XCVR"), ORBEX_DATA_BRAM, 64), NO_INTERNAL_ERROR, false},
        {tk_kmm("TK HIP KMM", hip_kmm_block(), ORBEX_DATA_HIP_KMM, 64), "config_regs_cnt <= user_data_wrds", false},
        {tk_kmm("TK HNOC KMM", hnoc_kmm_block(), ORBEX_DATA_HNOC, 64), "(seg_size + start_offset) <= user_data_size",
         false},
        {tk_kmm("TK UIB MMR", tk_block("UIB_MMR", "TK_UIB_MMR"), ORBEX_DATA_UIB_MMR, 64),
         "frame_offset + frame_size <= user_data_size", false},
        {tk_kmm("TK IO VAMM", tk_block("IO_VAMM", "TK_IO_VAMM"), ORBEX_DATA_IO_VAMM, 64),
         "frame_offset + frame_size <= user_data_size", false},
        {tk_kmm("TK IO AHB", tk_block("IO_AHB", "TK_IO_AHB"), ORBEX_DATA_IO_AHB, 64), NO_INTERNAL_ERROR, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.manager.name);
        const LOADED loaded = c.manager.load();
        ORBEX_DBLOCK* block = loaded.block;
        ASSERT_NE(block, nullptr);
        const std::unique_ptr<uint8_t[]> empty(new uint8_t[0]);
        block->set_data(c.manager.slot, empty.get(), 0, empty.get());

        expect_processed(*block, c.process_error);
        const OUTCOME partial = outcome_of([&] { return block->partial_process(0, 0); });
        const std::string path = temp_path("buffer_declared_empty");
        const std::string dumped = internal_error_text([&] { block->dump_expected_data(path); });
        if (c.refused) {
            EXPECT_EQ(partial.error, c.process_error);
            EXPECT_EQ(dumped, c.process_error);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        std::filesystem::remove(path);
    }
}

}  // namespace
