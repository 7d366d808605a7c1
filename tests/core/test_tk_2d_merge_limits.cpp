// What the 2D engine refuses while it merges rather than truncate: IP offsets past the
// packed target (16 bits) and row (13 bits) entries, segment ranges that reach a row
// marker's 0xFFFF, and frames larger than the row buffer of the combined flow.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/test_tk_2d_engine_support.h"

namespace {

using namespace tk_2d_engine_test;

// An ERAM block whose frames hold `ips` ERAM IPs of `width` bytes (4-CNOC lets the
// description choose the width), two rows of one frame.
GRID_SPEC eram_ips(uint32_t ips, uint32_t width) {
    GRID_SPEC spec;
    spec.cram = false;
    spec.qb_4cnoc = width != tk_2d_tables::IP_WIDTHS[TK_IP_TYPE_ERAM] ? 1 : 0;
    spec.dc_ip_length[TK_IP_TYPE_ERAM] = width * 8;
    spec.ip_info = std::vector<uint32_t>(ips, TK_IP_TYPE_ERAM);
    spec.brow_size = 1;
    spec.brow_frame_size = 1;
    return spec;
}

// Every IP of every frame holds the same bytes.
std::vector<BYTES> repeated_frames(uint32_t frames, uint32_t ips, const BYTES& ip) {
    BYTES frame;
    for (uint32_t i = 0; i < ips; ++i) frame.insert(frame.end(), ip.begin(), ip.end());
    return std::vector<BYTES>(frames, frame);
}

TEST(Tk2dMergeLimits, PackedEntriesAndSegments) {
    struct CASE {
        const char* name;
        uint32_t ips;
        uint32_t width;
        void (*run)(ORBEX_TK_2D_ENGINE&, const BYTES& library);
        std::string text;
    };
    const CASE cases[] = {
        {"row entries hold 13-bit offsets", 5, 2560,
         [](ORBEX_TK_2D_ENGINE& e, const BYTES&) { e.run_row_prediction(TK_IP_TYPE_ERAM, false); },
         "An IP of 2560 bytes at frame byte 10240 does not fit a row-prediction entry"},
        {"four ERAM IPs fit a row entry", 4, 2560,
         [](ORBEX_TK_2D_ENGINE& e, const BYTES&) { EXPECT_EQ(e.run_row_prediction(TK_IP_TYPE_ERAM, false), 4u); },
         "(no internal error)"},
        {"target entries hold 16-bit offsets", 27, 2560,
         [](ORBEX_TK_2D_ENGINE& e, const BYTES& lib) { e.run_target_prediction(TK_IP_TYPE_ERAM, lib, 0); },
         "An IP of 2560 bytes at frame byte 66560 does not fit a target-prediction entry"},
        {"26 ERAM IPs fit a target entry", 26, 2560,
         [](ORBEX_TK_2D_ENGINE& e, const BYTES& lib) {
             EXPECT_EQ(e.run_target_prediction(TK_IP_TYPE_ERAM, lib, 0), 52u);
         },
         "(no internal error)"},
        {"a range past 16 bits", 27, 2560, [](ORBEX_TK_2D_ENGINE& e, const BYTES&) { e.build_block_bitmap(); },
         "Frame bytes 0 to 69120 do not fit a 2D segment entry"},
        {"a range ending at 0xFFFF would read as a row marker", 1, 0xFFFF,
         [](ORBEX_TK_2D_ENGINE& e, const BYTES&) { e.build_block_bitmap(); },
         "Frame bytes 0 to 65535 do not fit a 2D segment entry"},
        {"a range ending at 0xFFFE", 1, 0xFFFE,
         [](ORBEX_TK_2D_ENGINE& e, const BYTES&) {
             e.build_block_bitmap();
             EXPECT_EQ(e.two_d_segs(), (std::vector<uint32_t>{0xFFFF, 0xFFFE, 0x1FFFF, 0xFFFE}));
         },
         "(no internal error)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        GRID_BLOCK grid(eram_ips(c.ips, c.width));
        const BYTES ip = pattern(c.width, 5);
        grid.set_frames(repeated_frames(2, c.ips, ip));
        ORBEX_TK_2D_ENGINE engine(grid.block, false);
        engine.hash_sector();
        ASSERT_EQ(engine.full_hash_info().size(), 2u * c.ips);
        EXPECT_EQ(internal_error_text([&] { c.run(engine, ip); }), c.text);
    }
}

TEST(Tk2dMergeLimits, CombinedFlowFramesLargerThanTheFirst) {
    GRID_BLOCK grid(GRID_SPEC{});
    grid.set_frames({pattern(20, 1), pattern(26, 2), pattern(20, 3), pattern(20, 4)});
    ORBEX_TK_2D_ENGINE engine(grid.block, true);
    engine.hash_sector();
    const BYTES library(12, 0);
    EXPECT_EQ(internal_error_text([&] { engine.run_targeted_row_history_prediction(0, library, library); }),
              "Frame 1 of 26 bytes does not fit its 20-byte buffer");
}

}  // namespace
