// Option-bit pad blocks: one frame of 0xFF bytes that fills a CRAM frame behind the
// option bits, or brings the CRAM and ERAM blocks to a multiple of a size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_dyn_pad_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/frame_mgr/test_dyn_pad_device.h"

namespace {

using namespace dyn_pad_test;

TEST(DynPadFrames, PadFillsACramFrameBehindTheOptionBits) {
    // (100 + 2 + 1 + 1 + 1) words of 4 bytes, less 200 option-bit bytes and one word.
    PAD_DEVICE d;
    d.padding_size = 1;
    d.header_size = 16;  // not read in this form
    d.subtype = 7;
    PAD_RUN run(d);
    ASSERT_TRUE(run.pad->process(false));
    EXPECT_EQ(run.pad_bytes(), 216u);
    // Processing again replaces the frame with one of the same size.
    ASSERT_TRUE(run.pad->process(false));
    EXPECT_EQ(run.pad_bytes(), 216u);
    EXPECT_EQ(run.pad->get_number_of_potential_frames(), 1u);
}

TEST(DynPadFrames, PadBringsTheSizedBlocksToAMultiple) {
    struct CASE {
        const char* name;
        std::optional<uint32_t> cram_code;
        std::optional<uint32_t> eram_code;
        uint32_t multiple;
        uint32_t subtype;
        bool with_eram;
        uint32_t expected;
    };
    // CRAM holds 100 bytes, ERAM 30.
    const CASE cases[] = {
        {"both blocks", 0, 0, 16, 5, true, 16 - 130 % 16 + 5},
        {"a whole multiple still adds one", 0, std::nullopt, 20, 0, true, 20},
        {"a coded size instruction counts nothing", 0, 0xE5, 16, 0, true, 16 - 100 % 16},
        {"without size instructions", std::nullopt, std::nullopt, 16, 3, true, 16 + 3},
        {"no multiple", 0, 0, 0, 9, true, 9},
        {"no ERAM block", 0, 0, 16, 0, false, 16 - 100 % 16},
        {"an empty pad", std::nullopt, std::nullopt, 0, 0, true, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        PAD_DEVICE d;
        d.cram_size_code = c.cram_code;
        d.eram_size_code = c.eram_code;
        d.header_size = c.multiple;
        d.subtype = c.subtype;
        d.with_eram = c.with_eram;
        PAD_RUN run(d);
        run.set_block_size("CRAM", 100);
        if (c.with_eram) run.set_block_size("ERAM", 30);
        ASSERT_TRUE(run.pad->process(false));
        EXPECT_EQ(run.pad_bytes(), c.expected);
    }
}

TEST(DynPadFrames, FaultsAreInternalErrors) {
    struct CASE {
        const char* expected;
        void (*change)(PAD_DEVICE&);
    };
    const CASE cases[] = {
        {"cram_block != NULL", [](PAD_DEVICE& d) { d.with_cram = false; }},
        {"ob_block != NULL", [](PAD_DEVICE& d) { d.with_option_bits = false; }},
        // An option-bit block of a whole CRAM frame leaves no room for the last word.
        {"cram_frame_bytes >= ob_block_size + config_width_bytes", [](PAD_DEVICE& d) { d.option_bits_words = 105; }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.expected);
        PAD_DEVICE d;
        d.padding_size = 1;
        c.change(d);
        PAD_RUN run(d);
        EXPECT_EQ(internal_error_text([&] { run.pad->process(false); }), c.expected);
    }

    PAD_RUN run(PAD_DEVICE{});
    EXPECT_EQ(internal_error_text([&] { run.pad->partial_process(0, 0); }), "Should not be called");
    EXPECT_EQ(internal_error_text([&] { run.pad->set_random_filler(1); }), "Should not be called");
    EXPECT_EQ(internal_error_text([&] { run.pad->overwrite_frame_count(1); }), "Should not be called");

    ORBEX_DYN_OB_PAD_FRAME_MGR mgr;
}

}  // namespace
