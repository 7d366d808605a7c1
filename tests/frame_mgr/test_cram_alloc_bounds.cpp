// Device data and host values that, taken at their word, would size allocations of
// gigabytes in the YW, WX and legacy CRAM flows and the S4 lists they read: each must
// end in an internal error before the memory is taken. The test binary caps a single
// allocation (tests/asan_allocation_cap.cpp) and, without AddressSanitizer, each test
// here caps its address space, so a check that goes missing fails its test instead of
// exhausting the machine.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_builder.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_s4_records.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/legacy_cram_device.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/wx_cram_device.h"
#include "tests/fixtures/yw/yw_cram_device.h"

namespace {

constexpr uint32_t TWO_TO_31 = 0x80000000u;
// A header or EDCRC field of 2^29 words: 2 GiB of 32-bit words in one frame.
constexpr uint32_t HUGE_WORDS = 1u << 29;

class CramAllocBounds : public ::testing::Test {
protected:
    // AddressSanitizer reserves far more address space than the process uses, so there
    // the allocation cap of the test binary stands in for this one.
    void SetUp() override {
#ifndef __SANITIZE_ADDRESS__
        uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit capped = m_saved;
        capped.rlim_cur = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (uint64_t{1} << 30);
        setrlimit(RLIMIT_AS, &capped);
#endif
    }
    void TearDown() override {
#ifndef __SANITIZE_ADDRESS__
        setrlimit(RLIMIT_AS, &m_saved);
#endif
    }

private:
    [[maybe_unused]] rlimit m_saved{};
};

// A DRA list (DRAS or DRAS_ORDER) that states `length` elements and gives the first
// few, as a description may.
std::unique_ptr<DEVDB_PARAMETER> dra_list(uint32_t type, uint32_t length, const std::vector<uint32_t>& values) {
    auto list = std::make_unique<DEVDB_PARAMETER>(type, DEVDB_BLOCK_CRAM, length);
    for (uint32_t i = 0; i < values.size(); ++i) list->add_element(values[i], i);
    return list;
}

// A generator over a description registered while the object lives.
class LOADED_GEN {
public:
    explicit LOADED_GEN(const DEVDB_BUILDER& description)
        : m_name(unique_memory_path("cram_alloc_bounds")), m_registration(description.register_as(m_name)) {}

    void load() {
        gen.set_family_pcf(m_name);
        gen.set_device_pcf(m_name);
        const ORBEX_ERROR_CODE code = gen.process_pcfs(true, false, false, nullptr, 0);
        if (code != ORBEX_NO_ERROR) ADD_FAILURE() << "load failed: " << code;
    }
    ORBEX_DBLOCK* block() { return static_cast<ORBEX_DBLOCK*>(gen.get_block("CRAM", false)); }
    // Hands the block an all-zero image of `bits` bits.
    void hand_over_image(uint32_t bits) {
        m_image.assign((uint64_t{bits} + 7) / 8, 0);
        block()->set_data(ORBEX_DATA_CRAM, m_image.data(), bits, nullptr);
    }

    ORBEX_GEN gen;

private:
    std::string m_name;
    DEVDB_REGISTRATION m_registration;
    std::vector<uint8_t> m_image;
};

// ---------------------------------------------------------------------------- YW flow

struct YW_CASE {
    const char* name;
    std::function<void(yw_fixture::YW_DEVICE_SPEC&)> device;
    std::function<void(yw_fixture::YW_CRAM_BENCH&)> before_process;
    std::string error;
};

TEST_F(CramAllocBounds, YwRefusesSizesPastTheirPartnersBeforeAllocating) {
    using yw_fixture::YW_CRAM_BENCH;
    using yw_fixture::YW_DEVICE_SPEC;
    const std::vector<YW_CASE> cases = {
        {"a DRA past the 14-bit field of the DRA word",
         [](YW_DEVICE_SPEC& s) {
             s.dras = {2, TWO_TO_31};
         },
         {},
         "(m_member.dras[dra] & dra_max_mask) == 0"},
        {"a frame count of 2^31 beside a frame map of 52 frames",
         [](YW_DEVICE_SPEC& s) {
             s.omit.insert("CRAM_FRAME_COUNT");
             s.extra = [](DEVDB_BUILDER& b) { b.parameter("CRAM_FRAME_COUNT", "CRAM", {TWO_TO_31}); };
         },
         {},
         "arg_width == m.image_frame_count && uint_arg_list.size() == 1"},
        {"a bit count of 2^31 beside a bit map of 96 bits",
         [](YW_DEVICE_SPEC& s) {
             s.omit.insert("CRAM_BIT_COUNT");
             s.extra = [](DEVDB_BUILDER& b) { b.parameter("CRAM_BIT_COUNT", "CRAM", {TWO_TO_31}); };
         },
         {},
         "arg_width == m.image_frame_bits && uint_arg_list.size() == 1"},
        {"an image one bit longer than 52 frames of 96 bits",
         {},
         [](YW_CRAM_BENCH& bench) { bench.hand_over_new_image(52 * 96 + 1); },
         "m.image_bits == (m.image_frame_count * m.image_frame_bits)"},
        // 52 frames, each a 2^31-byte header, a 16-byte core and a 4-byte check word.
        {"headers of 2^29 words",
         {},
         [](YW_CRAM_BENCH& bench) { bench.block()->frame_info()->header_size = HUGE_WORDS; },
         "CRAM frame header words (536870912) exceeds the limit of 16"},
        // 52 frames of a 64 MB header each: 3.25 GB, within the block's 32-bit size.
        {"headers of 2^24 words",
         [](YW_DEVICE_SPEC& s) { s.header_size = 1u << 24; },
         {},
         "CRAM frame header words (16777216) exceeds the limit of 16"},
        {"more LUTRAM data lines than a frame has bits",
         [](YW_DEVICE_SPEC& s) { s.datalines = std::vector<uint32_t>(97, 8); },
         {},
         "97 LUTRAM data lines are more than the 96 bits of a SOF frame"},
        // The padding after the last frame: 0x10000000 + 2 + 3 + 4 write-cycle words and
        // 4 x 2 + 2 words for the first DRA, 1 GiB of words.
        {"a write-cycle option of 0x10000000 words",
         [](YW_DEVICE_SPEC& s) {
             for (yw_fixture::OPTION_VALUE& option : s.options) {
                 if (std::string(option.type) == "CFG_WRITE_NWB_CNT") option = {option.type, 0x10000000, 32};
             }
         },
         {},
         "Instruction 0x13 with 1 core words and 268435475 padding words is past the limit of 16777216 words "
         "each"},
    };
    for (const YW_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_DEVICE_SPEC spec;
        if (c.device) c.device(spec);
        YW_CRAM_BENCH bench(spec);
        EXPECT_EQ(internal_error_text([&] {
                      bench.load();
                      if (c.before_process) c.before_process(bench);
                      bench.block()->process(false);
                  }),
                  c.error);
    }
}

TEST_F(CramAllocBounds, YwRefusesADraListOfTwoToTheThirtyOneElementsByItsCount) {
    const auto dras = dra_list(DEVDB_PARAMETER_DRAS, TWO_TO_31, {2, 2});
    const auto order = dra_list(DEVDB_PARAMETER_DRAS_ORDER, TWO_TO_31, {1, 0});
    yw_fixture::YW_DEVICE_SPEC spec;
    spec.omit = {"DRAS", "DRAS_ORDER"};
    yw_fixture::YW_CRAM_BENCH bench(spec);
    const std::string refused = "m_member.dras_count > 0 && m_member.dras_count <= 8";
    ASSERT_EQ(internal_error_text([&] { bench.load(); }), refused);
    bench.block()->block_config()->add_param(dras.get());
    bench.block()->block_config()->add_param(order.get());
    EXPECT_EQ(internal_error_text([&] { bench.block()->init_frame_mgr(); }), refused);
}

// ---------------------------------------------------------------------------- WX flow

TEST_F(CramAllocBounds, WxRefusesUserRowsPastTheImageSize) {
    // 8192 SOF frames whose bitstream frames have 2^21 bits: rows of 2^34 bits (2 GiB)
    // for an image of 8192 x 24 bits.
    constexpr uint32_t frames = 8192;
    constexpr uint32_t rbf_bits = 1u << 21;
    wx_fixture::WX_DESCRIPTION d = wx_fixture::wx_device();
    d.params["CRAM_FRAME_COUNT"] = {frames};
    for (const char* map : {"CRAM_SOF_FRAME_TO_BS_FRAME_MAP", "CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "RBF_TO_SOF_MAP"}) {
        d.args.erase(map);
    }
    d.byte_args["PHANTOMLESS_MAP"] = {16 + 3, std::vector<std::vector<uint8_t>>(frames, std::vector<uint8_t>(16 + 3))};
    DEVDB_BUILDER b = d.builder();
    b.run_argument("CRAM_SOF_FRAME_TO_BS_FRAME_MAP", "CRAM", frames, {{.start = 0, .step = 1, .count = frames}});
    b.run_argument("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", "CRAM", frames, {{.start = 0, .step = 1, .count = frames}});
    b.run_argument("RBF_TO_SOF_MAP", "CRAM", rbf_bits, {{.start = 0, .step = 0, .count = rbf_bits}});
    LOADED_GEN loaded(b);
    EXPECT_EQ(internal_error_text([&] {
                  loaded.load();
                  loaded.hand_over_image(frames * wx_fixture::FRAME_BITS);
                  loaded.block()->process(false);
              }),
              "8192 SOF frames of 2097152 bitstream bits each are past the 32-bit image size");
}

TEST_F(CramAllocBounds, WxRefusesHeaderWordsPastTheLimit) {
    // Four frames, each a 2^31-byte header, a core of at least 5 words and a check word.
    LOADED_GEN loaded(wx_fixture::wx_device().builder());
    EXPECT_EQ(internal_error_text([&] {
                  loaded.load();
                  loaded.hand_over_image(wx_fixture::FRAMES * wx_fixture::FRAME_BITS);
                  loaded.block()->frame_info()->header_size = HUGE_WORDS;
                  loaded.block()->process(false);
              }),
              "CRAM frame header words (536870912) exceeds the limit of 16");
}

TEST_F(CramAllocBounds, WxRefusesADraListOfTwoToTheThirtyOneElementsByItsCount) {
    const auto dras = dra_list(DEVDB_PARAMETER_DRAS, TWO_TO_31, {8, 4});
    wx_fixture::WX_DESCRIPTION d = wx_fixture::wx_device();
    d.params.erase("DRAS");
    LOADED_GEN loaded(d.builder());
    ASSERT_EQ(internal_error_text([&] { loaded.load(); }), "m_member.dras_count == 2");
    loaded.block()->block_config()->add_param(dras.get());
    EXPECT_EQ(internal_error_text([&] { loaded.block()->init_frame_mgr(); }), "m_member.dras_count == 2");
}

// ------------------------------------------------------------------------ legacy flow

TEST_F(CramAllocBounds, LegacyRefusesHeaderAndEdcrcWordsPastTheLimit) {
    // Four bitstream frames, each with its header, EDCRC and check words and a core of at
    // least the 12 bytes of a plain frame: each of 2^31 bytes and more.
    struct CASE {
        const char* name;
        std::function<void(FRAME_INFO&)> grow;
        std::string error;
    };
    const std::vector<CASE> cases = {
        {"headers of 2^29 words", [](FRAME_INFO& f) { f.header_size = HUGE_WORDS; },
         "CRAM frame header words (536870912) exceeds the limit of 16"},
        {"EDCRC fields of 2^29 words", [](FRAME_INFO& f) { f.check_size = HUGE_WORDS; },
         "CRAM frame EDCRC words (536870912) exceeds the limit of 16"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        LOADED_GEN loaded(legacy_fixture::legacy_device().builder());
        EXPECT_EQ(internal_error_text([&] {
                      loaded.load();
                      loaded.hand_over_image(legacy_fixture::FRAMES * legacy_fixture::FRAME_BITS);
                      c.grow(*loaded.block()->frame_info());
                      loaded.block()->process(false);
                  }),
                  c.error);
    }
}

TEST_F(CramAllocBounds, LegacyRefusesADraListOfTwoToTheThirtyOneElementsByItsCount) {
    legacy_fixture::LEGACY_DESCRIPTION d = legacy_fixture::legacy_device();
    const auto dras = dra_list(DEVDB_PARAMETER_DRAS, TWO_TO_31, d.params["DRAS"]);
    d.params.erase("DRAS");
    LOADED_GEN loaded(d.builder());
    ASSERT_EQ(internal_error_text([&] { loaded.load(); }), "m_member.dras_count != ORBEX_INVALID_DWORD");
    loaded.block()->block_config()->add_param(dras.get());
    // The list is refused where the flow first needs one DRA per bit of the word.
    EXPECT_EQ(internal_error_text([&] {
                  ASSERT_TRUE(loaded.block()->init_frame_mgr());
                  loaded.hand_over_image(legacy_fixture::FRAMES * legacy_fixture::FRAME_BITS);
                  loaded.block()->process(false);
              }),
              "m_member.dras_count == m_member.config_data_width");
}

// -------------------------------------------------------------------------- S4 lists

TEST_F(CramAllocBounds, S4ListsRefuseCountsPastTheDescriptionLimit) {
    DEVDB_DEVICE_INFO device(DEVDB_FAMILY_TALVIK_SECTOR, DEVDB_DEVICE_TK_SECTOR_F1, 0);
    EXPECT_EQ(internal_error_text([&] { device.init_s4(TWO_TO_31); }),
              "S4 list of 2147483648 frames is past the limit of 16777216");
    EXPECT_EQ(internal_error_text([] { S4_SII entry(TWO_TO_31); }),
              "S4 frame of 2147483648 DRAs is past the limit of 16777216");
}

}  // namespace
