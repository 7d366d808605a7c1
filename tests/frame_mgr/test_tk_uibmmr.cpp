// The TK UIB MMR frame manager on a TALVIK sector described in memory: one frame from
// the start of each of the eight register pages from 0x2C000 on, the frame count, and
// the images it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_uibmmr_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using namespace tk_kmm_test;

constexpr uint64_t FIRST_PAGE = 0x2C000;
constexpr uint64_t PAGE_BYTES = 0x1000;
// The image up to the end of the last page.
constexpr uint64_t FULL_IMAGE = FIRST_PAGE + 8 * PAGE_BYTES;

TK_KMM_SECTOR_SPEC uib_spec(uint32_t core_words) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = "UIB_MMR";
    spec.frame_type = "TK_UIB_MMR";
    spec.core_words = core_words;
    return spec;
}

std::vector<CUT> page_cuts(uint32_t frame_size) {
    std::vector<CUT> cuts;
    for (uint64_t page = 0; page < 8; ++page) cuts.push_back({FIRST_PAGE + page * PAGE_BYTES, frame_size, {}});
    return cuts;
}

TEST(TkUibMmr, OneFrameFromTheStartOfEachPage) {
    struct CASE {
        const char* name;
        uint32_t core_words;
        bool bypass_lsm;
    };
    const CASE cases[] = {
        {"whole pages", 1024, false},
        {"half pages", 512, false},
        {"headers bypassed", 512, true},
    };
    const BYTES image = pattern(FULL_IMAGE);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_KMM_SECTOR sector(uib_spec(c.core_words));
        auto* mgr = sector.mgr<ORBEX_TK_UIBMMR_FRAME_MGR>();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->frame_size(), c.core_words * 4);
        EXPECT_EQ(mgr->header_total(), 12u);
        sector.gen().get_mgr_param()->tk_bypass_lsm = c.bypass_lsm ? 1 : 0;
        sector.set_image(ORBEX_DATA_UIB_MMR, image);
        ASSERT_TRUE(sector.block->process(false));
        expect_cuts(*sector.block, image, page_cuts(c.core_words * 4));
    }
}

TEST(TkUibMmr, TheCountFollowsTheFramesOfTheBlock) {
    TK_KMM_SECTOR sector(uib_spec(16));
    ORBEX_DBLOCK& block = *sector.block;
    auto* mgr = sector.mgr<ORBEX_TK_UIBMMR_FRAME_MGR>();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->get_number_of_potential_frames(), 0u);

    block.add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block.process(false));  // no image: the list is emptied, nothing built
    EXPECT_EQ(block.get_number_of_frames(), 0u);
    EXPECT_EQ(mgr->get_number_of_potential_frames(), 0u);

    const BYTES image = pattern(FULL_IMAGE);
    sector.set_image(ORBEX_DATA_UIB_MMR, image);
    // A rebuild counts its own frames, not those of the builds before it.
    for (int build = 0; build < 2; ++build) {
        ASSERT_TRUE(block.process(false));
        EXPECT_EQ(block.get_number_of_frames(), 8u);
        EXPECT_EQ(mgr->get_number_of_potential_frames(), 8u);
    }
    ASSERT_TRUE(block.partial_process(3, 1));  // the range is not read
    EXPECT_EQ(block.get_number_of_frames(), 16u);
    EXPECT_EQ(mgr->get_number_of_potential_frames(), 16u);
}

TEST(TkUibMmr, Faults) {
    struct CASE {
        const char* name;
        uint32_t core_words;
        uint64_t image_bytes;
        uint32_t bits;  // 0: the whole image
        std::string error;
    };
    const std::string short_image = "frame_offset + frame_size <= user_data_size";
    const CASE cases[] = {
        {"an image ending with the last frame", 16, FIRST_PAGE + 7 * PAGE_BYTES + 64, 0, "(no internal error)"},
        {"an image one word short", 16, FIRST_PAGE + 7 * PAGE_BYTES + 60, 0, short_image},
        {"an image without the pages", 16, FIRST_PAGE, 0, short_image},
        {"an image of 33 bits", 16, FULL_IMAGE, 33, "User data is not DWORD aligned"},
        // A frame without bytes would leave the pages out.
        {"no frame size", 0, FULL_IMAGE, 0, "frame_size > 0"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_KMM_SECTOR sector(uib_spec(c.core_words));
        const BYTES image = pattern(c.image_bytes);
        sector.set_image(ORBEX_DATA_UIB_MMR, image, c.bits != 0 ? c.bits : static_cast<uint32_t>(image.size() * 8));
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.error);
    }

    ORBEX_TK_UIBMMR_FRAME_MGR mgr;
    EXPECT_EQ(internal_error_text([&] { mgr.process(nullptr, nullptr); }), "block != nullptr");
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(nullptr, nullptr, 0, 0); }), "block != nullptr");
}

}  // namespace
