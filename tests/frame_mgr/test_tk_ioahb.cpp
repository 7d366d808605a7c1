// The TK IO AHB frame manager on a TALVIK sector described in memory: whole frames of
// the image at consecutive bus addresses from 0x47B000, the frame count, and the images
// it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_ioahb_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using namespace tk_kmm_test;

constexpr uint32_t FRAME_SIZE = 64;

TK_KMM_SECTOR_SPEC ahb_spec(uint32_t core_words = FRAME_SIZE / 4) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = "IO_AHB";
    spec.frame_type = "TK_IO_AHB";
    spec.core_words = core_words;
    return spec;
}

std::vector<CUT> whole_frames(uint32_t count) {
    std::vector<CUT> cuts;
    for (uint32_t i = 0; i < count; ++i) cuts.push_back({i * FRAME_SIZE, FRAME_SIZE, 0x47B000 + i * FRAME_SIZE});
    return cuts;
}

TEST(TkIoAhb, WholeFramesOfTheImage) {
    struct CASE {
        const char* name;
        uint64_t image_bytes;
        bool bypass_lsm;
        uint32_t frames;
    };
    const CASE cases[] = {
        {"three frames", 3 * FRAME_SIZE, false, 3},
        {"headers bypassed", 3 * FRAME_SIZE, true, 3},
        // The last half frame is not written.
        {"two and a half frames", 5 * FRAME_SIZE / 2, false, 2},
        {"less than a frame", FRAME_SIZE - 4, false, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_KMM_SECTOR sector(ahb_spec());
        auto* mgr = sector.mgr<ORBEX_TK_IOAHB_FRAME_MGR>();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->frame_size(), FRAME_SIZE);
        EXPECT_EQ(mgr->header_total(), 12u);
        sector.gen().get_mgr_param()->tk_bypass_lsm = c.bypass_lsm ? 1 : 0;
        const BYTES image = pattern(c.image_bytes);
        sector.set_image(ORBEX_DATA_IO_AHB, image);
        ASSERT_TRUE(sector.block->process(false));
        expect_cuts(*sector.block, image, whole_frames(c.frames));
        EXPECT_EQ(mgr->get_number_of_potential_frames(), c.frames);
    }
}

TEST(TkIoAhb, TheCountComesFromTheLastProcess) {
    TK_KMM_SECTOR sector(ahb_spec());
    ORBEX_DBLOCK& block = *sector.block;
    auto* mgr = sector.mgr<ORBEX_TK_IOAHB_FRAME_MGR>();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->get_number_of_potential_frames(), 0u);
    block.add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block.process(false));  // no image: the list is emptied, nothing built
    EXPECT_EQ(block.get_number_of_frames(), 0u);

    const BYTES image = pattern(4 * FRAME_SIZE);
    sector.set_image(ORBEX_DATA_IO_AHB, image);
    ASSERT_TRUE(block.process(false));
    ASSERT_TRUE(block.partial_process(9, 1));  // the range is not read: the four again
    EXPECT_EQ(block.get_number_of_frames(), 8u);
    EXPECT_EQ(mgr->get_number_of_potential_frames(), 4u);

    // A shorter image handed over since must still hold the frames counted for the last.
    const BYTES shorter = pattern(2 * FRAME_SIZE);
    sector.set_image(ORBEX_DATA_IO_AHB, shorter);
    EXPECT_EQ(internal_error_text([&] { block.partial_process(0, 0); }), "frame_offset + frame_size <= user_data_size");
    ASSERT_TRUE(block.process(false));
    expect_cuts(block, shorter, whole_frames(2));
}

TEST(TkIoAhb, Faults) {
    struct CASE {
        const char* name;
        uint32_t core_words;
        uint32_t bits;
        std::string error;
    };
    const CASE cases[] = {
        {"an image of 33 bits", FRAME_SIZE / 4, 33, "User data is not DWORD aligned"},
        // Without a frame size there is nothing to divide the image by.
        {"no frame size", 0, 4 * FRAME_SIZE * 8, "frame_size > 0"},
    };
    const BYTES image = pattern(4 * FRAME_SIZE);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_KMM_SECTOR sector(ahb_spec(c.core_words));
        sector.set_image(ORBEX_DATA_IO_AHB, image, c.bits);
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.error);
    }

    ORBEX_TK_IOAHB_FRAME_MGR mgr;
    EXPECT_EQ(internal_error_text([&] { mgr.process(nullptr, nullptr); }), "block != nullptr");
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(nullptr, nullptr, 0, 0); }), "block != nullptr");
}

}  // namespace
