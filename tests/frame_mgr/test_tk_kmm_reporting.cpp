// The register-bus managers share their set-up, image checks and frame cutting, but a
// check that fails while one of them runs reports as that manager's own file, not as
// the hard-IP manager's whose helpers they share.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/frame_mgr/test_raised_error.h"
#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using tk_kmm_test::TK_KMM_SECTOR;
using tk_kmm_test::TK_KMM_SECTOR_SPEC;

struct MANAGER {
    const char* block;
    const char* frame_type;
    ORBEX_BLOCK_DATA_TYPE slot;
    const char* file;
    const char* odd_size_text;  // for an image of 33 bits
    const char* small_text;     // for an image of 64 bytes, with no SOF_OFFSETS
};

const MANAGER MANAGERS[] = {
    // 64 bytes hold none of the pages or windows that UIB MMR and IO VAMM cut; IO AHB
    // cuts no frame from them; HNOC has no rows to read.
    {"UIB_MMR", "TK_UIB_MMR", ORBEX_DATA_UIB_MMR, "orbex_tk_uibmmr_frame_mgr.cpp", "User data is not DWORD aligned",
     "frame_offset + frame_size <= user_data_size"},
    {"IO_VAMM", "TK_IO_VAMM", ORBEX_DATA_IO_VAMM, "orbex_tk_iovamm_frame_mgr.cpp", "User data is not DWORD aligned",
     "frame_offset + frame_size <= user_data_size"},
    {"IO_AHB", "TK_IO_AHB", ORBEX_DATA_IO_AHB, "orbex_tk_ioahb_frame_mgr.cpp", "User data is not DWORD aligned",
     nullptr},
    {"HNOC_KMM", "TK_HNOC_KMM", ORBEX_DATA_HNOC, "orbex_tk_hnockmm_frame_mgr.cpp", "Mismatch in user data size",
     "seg_arg_width > 0"},
};

TK_KMM_SECTOR_SPEC spec_of(const MANAGER& m) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = m.block;
    spec.frame_type = m.frame_type;
    return spec;
}

RAISED expected(const MANAGER& m, const char* text) {
    return text != nullptr ? RAISED{text, m.file} : RAISED{"(no internal error)", ""};
}

TEST(TkKmmReporting, ChecksReportAsTheRunningManager) {
    const std::vector<uint8_t> image(64, 0x5A);
    for (const MANAGER& m : MANAGERS) {
        SCOPED_TRACE(m.block);
        TK_KMM_SECTOR odd(spec_of(m));
        odd.set_image(m.slot, image, 33);
        EXPECT_EQ(raised([&] { odd.block->process(false); }), expected(m, m.odd_size_text));

        TK_KMM_SECTOR small(spec_of(m));
        small.set_image(m.slot, image);
        EXPECT_EQ(raised([&] { small.block->process(false); }), expected(m, m.small_text));

        // The header blocks are looked up at set-up.
        TK_KMM_SECTOR_SPEC no_headers = spec_of(m);
        no_headers.header_blocks = false;
        EXPECT_EQ(raised([&] { TK_KMM_SECTOR sector(no_headers); }),
                  expected(m, "m_cnt_blk != nullptr && m_cnoc_blk != nullptr"));
    }
}

}  // namespace
