// The register-bus managers share their set-up, image checks and frame cutting, but a
// check that fails while one of them runs reports as that manager's own file, not as
// the hard-IP manager's whose helpers they share.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using tk_kmm_test::TK_KMM_SECTOR;
using tk_kmm_test::TK_KMM_SECTOR_SPEC;

struct RAISED {
    std::string text;
    std::string file;
    bool operator==(const RAISED&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RAISED& r) {
    return out << r.file << ": " << r.text;
}

RAISED raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        return {error.text(), error.file()};
    }
    return {"(no internal error)", ""};
}

struct MANAGER {
    const char* block;
    const char* frame_type;
    ORBEX_BLOCK_DATA_TYPE slot;
    const char* file;
};

const MANAGER MANAGERS[] = {
    {"UIB_MMR", "TK_UIB_MMR", ORBEX_DATA_UIB_MMR, "orbex_tk_uibmmr_frame_mgr.cpp"},
    {"IO_VAMM", "TK_IO_VAMM", ORBEX_DATA_IO_VAMM, "orbex_tk_iovamm_frame_mgr.cpp"},
    {"IO_AHB", "TK_IO_AHB", ORBEX_DATA_IO_AHB, "orbex_tk_ioahb_frame_mgr.cpp"},
};

TK_KMM_SECTOR_SPEC spec_of(const MANAGER& m) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = m.block;
    spec.frame_type = m.frame_type;
    return spec;
}

TEST(TkKmmReporting, ImageChecksReportAsTheRunningManager) {
    const std::vector<uint8_t> image(64, 0x5A);
    for (const MANAGER& m : MANAGERS) {
        SCOPED_TRACE(m.block);
        // An image of 33 bits is not a whole number of 32-bit words.
        TK_KMM_SECTOR odd(spec_of(m));
        odd.set_image(m.slot, image, 33);
        EXPECT_EQ(raised([&] { odd.block->process(false); }), (RAISED{"User data is not DWORD aligned", m.file}));

        // 64 bytes hold none of the windows or pages these managers cut (IO AHB cuts no
        // frame from it and so has nothing to refuse).
        TK_KMM_SECTOR short_image(spec_of(m));
        short_image.set_image(m.slot, image);
        const RAISED expected = m.slot == ORBEX_DATA_IO_AHB
                                    ? RAISED{"(no internal error)", ""}
                                    : RAISED{"frame_offset + frame_size <= user_data_size", m.file};
        EXPECT_EQ(raised([&] { short_image.block->process(false); }), expected);
    }
}

TEST(TkKmmReporting, SetUpChecksReportAsTheManagerBeingSetUp) {
    struct CASE {
        const char* block;
        const char* frame_type;
        const char* file;
    };
    const CASE cases[] = {
        {"UIB_MMR", "TK_UIB_MMR", "orbex_tk_uibmmr_frame_mgr.cpp"},
        {"IO_VAMM", "TK_IO_VAMM", "orbex_tk_iovamm_frame_mgr.cpp"},
        {"IO_AHB", "TK_IO_AHB", "orbex_tk_ioahb_frame_mgr.cpp"},
        {"HNOC_KMM", "TK_HNOC_KMM", "orbex_tk_hnockmm_frame_mgr.cpp"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.block);
        TK_KMM_SECTOR_SPEC spec;
        spec.block = c.block;
        spec.frame_type = c.frame_type;
        spec.header_blocks = false;
        EXPECT_EQ(raised([&] { TK_KMM_SECTOR sector(spec); }),
                  (RAISED{"m_cnt_blk != nullptr && m_cnoc_blk != nullptr", c.file}));
    }
}

}  // namespace
