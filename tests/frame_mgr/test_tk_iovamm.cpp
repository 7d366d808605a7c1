// The TK IO VAMM frame manager on a TALVIK sector described in memory: the three address
// windows of a whole build, single windows of partial builds, the frame count, and the
// ranges and images it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_iovamm_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using namespace tk_kmm_test;

constexpr uint32_t FRAME_SIZE = 64;
// The image up to the end of the last window's second frame.
constexpr uint64_t FULL_IMAGE = 0x80400 + 2 * FRAME_SIZE;

TK_KMM_SECTOR_SPEC vamm_spec(uint32_t core_words = FRAME_SIZE / 4) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = "IO_VAMM";
    spec.frame_type = "TK_IO_VAMM";
    spec.core_words = core_words;
    return spec;
}

TEST(TkIoVamm, AWholeBuildWritesTheThreeWindows) {
    for (const bool bypass_lsm : {false, true}) {
        SCOPED_TRACE(bypass_lsm ? "headers bypassed" : "headers on");
        TK_KMM_SECTOR sector(vamm_spec());
        auto* mgr = sector.mgr<ORBEX_TK_IOVAMM_FRAME_MGR>();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->frame_size(), FRAME_SIZE);
        EXPECT_EQ(mgr->header_total(), 12u);
        sector.gen().get_mgr_param()->tk_bypass_lsm = bypass_lsm ? 1 : 0;
        const BYTES image = pattern(FULL_IMAGE);
        sector.set_image(ORBEX_DATA_IO_VAMM, image);
        ORBEX_DBLOCK& block = *sector.block;
        // A rebuild counts its own frames, not those of the builds before it.
        for (int build = 0; build < 2; ++build) {
            ASSERT_TRUE(block.process(false));
            ASSERT_EQ(block.get_number_of_frames(), 249u);
            EXPECT_EQ(mgr->get_number_of_potential_frames(), 249u);
        }
        const struct {
            uint32_t frame;
            CUT cut;
        } spots[] = {
            {0, {0, 1024, 0}},
            {1, {1024, FRAME_SIZE, 0x400000}},
            {2, {1024 + FRAME_SIZE, FRAME_SIZE, 0x400000 + FRAME_SIZE}},
            {246, {1024 + 245 * FRAME_SIZE, FRAME_SIZE, 0x400000 + 245 * FRAME_SIZE}},
            {247, {0x80400, FRAME_SIZE, 0x47F000}},
            {248, {0x80400 + FRAME_SIZE, FRAME_SIZE, 0x47F000 + FRAME_SIZE}},
        };
        for (const auto& spot : spots) {
            SCOPED_TRACE("frame " + std::to_string(spot.frame));
            expect_cut(*block.get_frame_at(spot.frame), image, spot.cut);
        }
    }
}

TEST(TkIoVamm, PartialBuildsOfOneWindow) {
    struct CASE {
        uint32_t first, last;
        std::string error;
        std::vector<CUT> frames;
    };
    const CASE cases[] = {
        {1, 1, "(no internal error)", {{1024, FRAME_SIZE, 0x400000}}},
        {0, 2, "(no internal error)", {{0, 1024, 0}, {1024, 1024, 1024}, {2048, 1024, 2048}}},
        {255, 255, "(no internal error)", {{0x80400, FRAME_SIZE, 0x47F000}}},
        {2, 2, "false", {}},
        {256, 256, "false", {}},
        {5, 4, "end_frame >= start_frame", {}},
        // The window must hold every frame asked for: the image ends after frame 256.
        {255, 257, "frame_offset + frame_size <= user_data_size", {}},
        {1, 0xFFFFFFFF, "frame_offset + frame_size <= user_data_size", {}},
    };
    const BYTES image = pattern(FULL_IMAGE);
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        TK_KMM_SECTOR sector(vamm_spec());
        sector.set_image(ORBEX_DATA_IO_VAMM, image);
        EXPECT_EQ(internal_error_text([&] { EXPECT_TRUE(sector.block->partial_process(c.first, c.last)); }), c.error);
        if (c.error == "(no internal error)") {
            expect_cuts(*sector.block, image, c.frames);
            EXPECT_EQ(sector.mgr<ORBEX_TK_IOVAMM_FRAME_MGR>()->get_number_of_potential_frames(), c.frames.size());
        }
    }
}

TEST(TkIoVamm, ImageFaults) {
    struct CASE {
        const char* name;
        uint32_t core_words;
        uint64_t image_bytes;
        uint32_t bits;  // 0: the whole image
        std::string error;
    };
    const std::string short_image = "frame_offset + frame_size <= user_data_size";
    const CASE cases[] = {
        {"an image ending with the last frame", FRAME_SIZE / 4, FULL_IMAGE, 0, "(no internal error)"},
        {"an image one word short", FRAME_SIZE / 4, FULL_IMAGE - 4, 0, short_image},
        // Frames of 8 KiB from 1 KiB on overrun the image before the last window.
        {"frames too large for the image", 2048, FULL_IMAGE, 0, short_image},
        {"an image of 33 bits", FRAME_SIZE / 4, FULL_IMAGE, 33, "User data is not DWORD aligned"},
        // Frames without bytes would leave the windows out, however many were asked for.
        {"no frame size", 0, FULL_IMAGE, 0, "frame_size > 0"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_KMM_SECTOR sector(vamm_spec(c.core_words));
        const BYTES image = pattern(c.image_bytes);
        sector.set_image(ORBEX_DATA_IO_VAMM, image, c.bits != 0 ? c.bits : static_cast<uint32_t>(image.size() * 8));
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.error);
    }

    TK_KMM_SECTOR sector(vamm_spec());
    sector.block->add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(sector.block->process(false));  // no image: the list is emptied, nothing built
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
    EXPECT_TRUE(sector.block->partial_process(2, 2));  // no image: not even the window is read

    ORBEX_TK_IOVAMM_FRAME_MGR mgr;
    EXPECT_EQ(internal_error_text([&] { mgr.process(nullptr, nullptr); }), "block != nullptr");
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(nullptr, nullptr, 0, 0); }), "block != nullptr");
}

}  // namespace
