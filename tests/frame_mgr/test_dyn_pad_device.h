// An option-bit pad block described in memory with the blocks it measures (CRAM,
// ERAM, OPTION_BITS), and a generator loaded from it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "platform/devdb/devdb_builder.h"

namespace dyn_pad_test {

struct PAD_DEVICE {
    // The pad block.
    uint32_t padding_size = 0;  // non-zero: pad to a CRAM frame
    uint32_t header_size = 0;   // the multiple
    uint32_t subtype = 0;       // bytes added to the multiple's pad
    std::optional<uint32_t> cram_size_code;
    std::optional<uint32_t> eram_size_code;
    // The blocks it measures.
    bool with_cram = true;
    bool with_eram = true;
    bool with_option_bits = true;
    uint32_t option_bits_words = 50;
    uint32_t parallel_frame_size = 100;  // the CRAM block's CRAM_PARALLEL_FRAME_SIZE
};

inline DEVDB_BUILDER describe(const PAD_DEVICE& d) {
    DEVDB_BUILDER b;
    b.family("YARROWIN", 32);
    if (d.with_option_bits) b.settings_block("OPTION_BITS", d.option_bits_words);
    // The measured blocks get their frames from the test.
    if (d.with_cram) {
        b.data_block("CRAM", {.type = "TK_EXT_FILE", .header_size = 1, .check_size = 1, .padding_size = 1});
    }
    if (d.with_eram) b.data_block("ERAM", {.type = "TK_EXT_FILE"});
    DEVDB_BLOCK_BUILDER pad = b.data_block(
        "DYN_OB_PAD",
        {.type = "DYN_OB_PAD", .header_size = d.header_size, .padding_size = d.padding_size, .subtype = d.subtype});
    if (d.cram_size_code) pad.instruction({.type = "CRAM_SIZE", .code = *d.cram_size_code});
    if (d.eram_size_code) pad.instruction({.type = "ERAM_SIZE", .code = *d.eram_size_code});
    pad.instruction({.type = "CONFIG_DONE"});  // an instruction of no block
    b.device("YARROWIN", "YARROWIN4");
    b.parameter("CRAM_PARALLEL_FRAME_SIZE", "CRAM", {d.parallel_frame_size});
    b.parameter("CRAM_RBF_PADDING", "CRAM", {2});
    return b;
}

struct PAD_RUN {
    std::unique_ptr<ORBEX_GEN> gen = std::make_unique<ORBEX_GEN>();
    ORBEX_DBLOCK* pad = nullptr;

    explicit PAD_RUN(const PAD_DEVICE& d) {
        const std::string name = "/memory/orbex_dyn_pad_test/device";
        const DEVDB_REGISTRATION registered = describe(d).register_as(name);
        gen->set_family_pcf(name);
        gen->set_device_pcf(name);
        EXPECT_EQ(gen->process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
        pad = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("DYN_OB_PAD", false));
    }

    // Gives the named block one frame of `bytes` bytes.
    void set_block_size(const char* name, uint32_t bytes) {
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block(name, false));
        ASSERT_NE(block, nullptr);
        block->clear_frames();
        auto frame = std::make_unique<ORBEX_FRAME>();
        frame->add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, bytes, true));
        block->add_frame(frame.release());
    }

    // The size of the one pad frame, checking that it is all 0xFF.
    uint32_t pad_bytes() const {
        EXPECT_EQ(pad->get_number_of_frames(), 1u);
        const ORBEX_FRAME& frame = *pad->get_frame_at(0);
        EXPECT_EQ(frame.m_segments.size(), 1u);
        const ORBEX_FRAME_SEGMENT* core = frame.get_segment(ORBEX_SEG_CORE);
        EXPECT_NE(core, nullptr);
        const uint8_t* bytes = core->m_data.get();
        EXPECT_TRUE(std::all_of(bytes, bytes + core->m_size, [](uint8_t b) { return b == 0xFF; }));
        return frame.get_size();
    }
};

}  // namespace dyn_pad_test
