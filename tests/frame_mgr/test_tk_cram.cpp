// The TK CRAM frame manager on small sectors described in memory: frame layouts with and
// without packet headers, the S4 and S2 codes, the frame range, the description and
// image faults it refuses, the 2D engine checks, the expected-data image and read-back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_frame.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/temp_file.h"
#include "tests/fixtures/tk_2d_tables.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_frame_fields.h"

namespace {

void set_image(ORBEX_DBLOCK& block, const BYTES& image, uint32_t bits) {
    block.set_data(ORBEX_DATA_CRAM, image.data(), bits, nullptr);
}

// DRAS[0] decides where DR1 starts: right after the second header pair with headers,
// else on the next 64-bit boundary (96 bits: a 4-byte gap; 128: none).
TEST(TkCramLayout, HeadersAndDataRuns) {
    struct CASE {
        bool headers;
        uint32_t dr0;
        uint32_t core_size;
        uint32_t dr1_at;  // byte of the core where DR1 data starts
    };
    const CASE cases[] = {
        {true, 96, 16 + 24, 12 + 12 + 12},
        {true, 128, 20 + 24, 12 + 16 + 12},
        {false, 96, 16 + 4, 12 + 4},
        {false, 128, 20, 16},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.dr0) + (c.headers ? " with headers" : " without headers"));
        const uint32_t bits = c.dr0 + 32;
        TK_CRAM_SPEC spec;
        spec.params["CRAM_BIT_COUNT"] = "values: [" + std::to_string(bits) + "]";
        spec.params["DRAS"] = "values: [" + std::to_string(c.dr0) + ", 32]";
        const std::string identity =
            "width: " + std::to_string(bits) + " run { start: 0 count: " + std::to_string(bits) + " }";
        spec.args["SOF_TO_RBF_MAP"] = identity;
        spec.args["RBF_TO_SOF_MAP"] = identity;
        TK_CRAM_SECTOR sector(spec, true, 5, 2);
        sector.param().tk_bypass_lsm = c.headers ? 0 : 1;
        const BYTES image = pattern(4 * bits / 8, c.dr0);
        set_image(*sector.block, image, 4 * bits);

        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), 3u);
        EXPECT_EQ(sector.mgr->core_size(), c.core_size);
        const uint32_t dr0_words = c.dr0 / 32;
        for (uint32_t frame = 0; frame < 3; ++frame) {
            const BYTES core = core_of(*sector.block, frame);
            ASSERT_EQ(core.size(), c.core_size);
            const size_t dr0_at = c.headers ? 12 : 0;
            const BYTES row(image.begin() + frame * bits / 8, image.begin() + (frame + 1) * bits / 8);
            EXPECT_EQ(BYTES(core.begin() + dr0_at, core.begin() + dr0_at + c.dr0 / 8),
                      BYTES(row.begin(), row.begin() + c.dr0 / 8));
            EXPECT_EQ(BYTES(core.begin() + c.dr1_at, core.end()), BYTES(row.begin() + c.dr0 / 8, row.end()));
            if (c.headers) {
                const size_t second = 12 + 4 * dr0_words;
                EXPECT_EQ(cnoc_at(core, 0), (CNOC{5, 2, 0, 3 + dr0_words, 0}));
                EXPECT_EQ(cnt_at(core, 4), (CNT{3, 0, dr0_words, 0, 0x24000}));
                EXPECT_EQ(cnoc_at(core, second), (CNOC{5, 2, 0, 3 + 1, 0}));
                EXPECT_EQ(cnt_at(core, second + 4), (CNT{5, 0, 1, 0, 0x25000}));
            } else if (c.dr1_at > c.dr0 / 8) {
                EXPECT_EQ(u32_at(core, c.dr0 / 8), 0u);  // the alignment gap
            }
        }
    }
}

// A block outside any sector addresses its headers to CNOC 0, 0.
TEST(TkCramLayout, BlockOutsideASectorUsesAddressZero) {
    TK_CRAM_SECTOR sector(TK_CRAM_SPEC{});
    const BYTES image = pattern(32, 1);
    set_image(*sector.block, image, 256);
    ASSERT_TRUE(sector.block->process(false));
    const BYTES core = core_of(*sector.block, 0);
    EXPECT_EQ(cnoc_at(core, 0), (CNOC{0, 0, 0, 4, 0}));
}

// Four rows of 64 bits for the code forms: an advanced-S4 mask of 16 codes, an RBF map
// whose bit 12 has no image bit, and an S4 list for frame 0 listing bit 11.
TK_CRAM_SPEC coded_spec() {
    TK_CRAM_SPEC spec;
    spec.subtype = 0;
    spec.args["RBF_TO_SOF_MAP"] =
        "width: 64 run { start: 0 count: 12 } run { start: 0xFFFFFFFF step: 0 count: 1 } run { start: 13 count: 51 }";
    spec.args["SOF_TO_RBF_MAP"] =
        "width: 64 run { start: 0 count: 12 } run { start: 0xFFFFFFFD step: 0 count: 1 } run { start: 13 count: 51 }";
    spec.args["S4_SOF_TO_RBF_MAP"] = "width: 64 run { start: 0 count: 64 }";
    spec.args["S4_RBF_TO_SOF_MAP"] = "width: 64 run { start: 0 count: 64 }";
    spec.args["S4_4BIT_MASK"] =
        "width: 16 values: [0xFFFFFFFF, 7, 0x80000009, 0x8000000B, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "
        "0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF]";
    spec.args["DRA_S4_INFO"] = R"(width: 1 byte_row: "\x01")";  // a bit per frame: frame 0
    spec.s4 =
        "s4 { frame_count: 4 frame { index: 0 dra_count: 2 dra { index: 0 bit { index: 11 "
        "source { frame: 0 bit: 0 code: 1 } source { frame: 1 bit: 3 flag: true code: 2 } } } } }";
    return spec;
}

// Row 0: bits 4, 5, 7, 8, 11, 12 set; row 1: bit 3 (the second source of bit 11).
BYTES coded_image() {
    BYTES image(32);
    image[0] = 0xB0;
    image[1] = 0x19;
    image[8] = 0x08;
    return image;
}

TEST(TkCramCodes, AdvancedAndTwoBitCodes) {
    struct CASE {
        const char* name;
        uint8_t s4_mode;
        uint8_t no_bitlist;
        uint32_t core_size;
        BYTES frame0;    // leading bytes of frame 0's core; the rest is 0
        uint8_t frame1;  // first byte of frame 1's core (row 1: bit 3 set); the rest is 0
        std::vector<int32_t> decode_head;
        uint8_t decode_rest;
    };
    const CASE cases[] = {
        // Mask -1: 0; 7: bits 7, 6, 5, 4 = 1, 0, 1, 1 -> 0xD; pair 8, 9 = 01 -> 4 (bit 8 not
        // listed); pair 10, 11 = 10 -> bit 11 listed, its second source is set -> 1 | 2 | 2 << 2.
        {"advanced", 3, 0, 8, {0xD0, 0xB4}, 0x00, {2, 1, 0, 0}, 2},
        {"advanced without bit lists", 3, 1, 8, {0xD0, 0x84}, 0x00, {2, 1, 0, 0}, 2},
        // Pairs (2k, 2k+1): 4, 5 = 11 -> 0xC; 6, 7 = 10 -> 8 (bit 7 not listed); 8, 9 -> 4;
        // 10, 11 -> 0xB; 12, 13 -> 0 although bit 12 is set: RBF bit 12 has no image bit.
        // Row 1: pair 2, 3 = 10 -> 8 (frame 1 has no bit list).
        {"two-bit", 2, 0, 16, {0x00, 0x8C, 0xB4, 0x00}, 0x80, {0, 0, 0, 0}, 0},
        {"two-bit without bit lists", 2, 1, 16, {0x00, 0x8C, 0x84, 0x00}, 0x80, {0, 0, 0, 0}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_CRAM_SECTOR sector(coded_spec());
        sector.param().tk_bypass_lsm = 1;
        sector.param().s4_mode = c.s4_mode;
        sector.param().tk_cram_s4_no_bitlist = c.no_bitlist;
        const BYTES image = coded_image();
        set_image(*sector.block, image, 256);
        ASSERT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.mgr->core_size(), c.core_size);
        BYTES expected(c.core_size);
        std::copy(c.frame0.begin(), c.frame0.end(), expected.begin());
        EXPECT_EQ(core_of(*sector.block, 0), expected);
        BYTES frame1(c.core_size);
        frame1[0] = c.frame1;
        EXPECT_EQ(core_of(*sector.block, 1), frame1);

        const std::vector<int32_t>& decode = sector.mgr->s4_decode();
        ASSERT_EQ(decode.size(), c.s4_mode == 3 ? 16u : 32u);
        EXPECT_EQ(std::vector<int32_t>(decode.begin(), decode.begin() + 4), c.decode_head);
        for (size_t k = 4; k < decode.size(); ++k) EXPECT_EQ(decode[k], c.decode_rest) << k;

        // The decode table belongs to the first frame ever built.
        sector.param().s4_mode = 2;
        ASSERT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.mgr->s4_decode(), decode);
    }
}

TEST(TkCramCodes, S4ModeChoosesTheCodeForm) {
    struct CASE {
        uint32_t top_device;
        uint8_t s4_mode;
        uint8_t advanced_s4;
        bool advanced;
        uint32_t core_size;
    };
    const CASE cases[] = {
        {DEVDB_DEVICE_TK4, 1, 0, true, 8},
        {DEVDB_DEVICE_TK_MINICHIP, 1, 1, false, 16},
        {DEVDB_DEVICE_TK_MINIMINICHIP, 1, 1, false, 16},
        {DEVDB_DEVICE_TK5, 1, 1, false, 16},
        {DEVDB_DEVICE_TK_MINICHIP, 3, 0, true, 8},
        {DEVDB_DEVICE_TK4, 2, 1, false, 16},
        {DEVDB_DEVICE_TK4, 7, 1, true, 8},
        {DEVDB_DEVICE_TK4, 7, 0, false, 16},
        // No S4: plain frames (64 bits and the gap after a 32-bit DR0), from either map.
        {DEVDB_DEVICE_TK4, 0, 1, true, 12},
        {DEVDB_DEVICE_TK4, 0, 0, false, 12},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.top_device) + " mode " + std::to_string(c.s4_mode));
        TK_CRAM_SPEC spec = coded_spec();
        spec.top_device = c.top_device;
        TK_CRAM_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = 1;
        sector.param().s4_mode = c.s4_mode;
        sector.param().advanced_s4 = c.advanced_s4;
        const BYTES image = coded_image();
        set_image(*sector.block, image, 256);
        ASSERT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.block->is_advanced_s4(), c.advanced);
        EXPECT_EQ(sector.mgr->core_size(), c.core_size);
    }
}

// With packet headers the default S4 mode only suits plain frames (subtype 1).
TEST(TkCramCodes, DefaultOptionsNeedPlainFrames) {
    TK_CRAM_SPEC spec = coded_spec();
    spec.subtype = 1;
    TK_CRAM_SECTOR plain(spec);
    const BYTES image = coded_image();
    set_image(*plain.block, image, 256);
    ASSERT_TRUE(plain.block->process(false));
    EXPECT_EQ(plain.mgr->core_size(), 8u + 24u);

    TK_CRAM_SECTOR coded(coded_spec());
    set_image(*coded.block, image, 256);
    EXPECT_EQ(internal_error_text([&] { coded.block->process(false); }), "S4 and LSM mode not supported");
}

// Eight rows (row 5 spare: 7 frames), each row's first byte naming it.
TEST(TkCramRange, FrameRangeOverridesAndOverwriteCount) {
    TK_CRAM_SPEC spec;
    spec.params["CRAM_FRAME_COUNT"] = "values: [8]";
    spec.args["CRAM_SPARE_ROWS"] = "width: 2 values: [5, 5]";
    spec.args["CRAM_SOF_FRAME_TO_BS_FRAME_MAP"] = "width: 8 values: [0, 1, 2, 3, 4, 0xFFFFFFFF, 5, 6]";
    spec.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = "width: 7 values: [0, 1, 2, 3, 4, 6, 7]";
    BYTES image(64);
    for (uint32_t row = 0; row < 8; ++row) image[8 * row] = static_cast<uint8_t>(0xA0 + row);

    struct CASE {
        int32_t first_frame, last_frame;
        uint32_t overwrite;
        std::vector<uint32_t> rows;
    };
    const CASE cases[] = {
        {-1, -1, 0, {0, 1, 2, 3, 4, 6, 7}},
        {2, 4, 0, {2, 3, 4}},
        {-1, 6, 0, {0, 1, 2, 3, 4, 6, 7}},  // the last frame itself changes nothing
        {6, -1, 0, {0, 1, 2, 3, 4, 6, 7}},  // a first frame at the last is ignored
        {3, 2, 0, {3, 4, 6, 7}},            // a last frame before the first is ignored
        {-1, -1, 3, {0, 1, 2}},
        {-1, -1, 7, {0, 1, 2, 3, 4, 6, 7}},  // an overwrite count at the frame count is ignored
        {1, -1, 3, {1, 2}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.first_frame) + ".." + std::to_string(c.last_frame) + " / " +
                     std::to_string(c.overwrite));
        TK_CRAM_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = 1;
        // Another block type's settings do not apply.
        sector.param().first_frame[DEVDB_BLOCK_ERAM] = 1;
        sector.param().first_frame[DEVDB_BLOCK_CRAM] = c.first_frame;
        sector.param().last_frame[DEVDB_BLOCK_CRAM] = c.last_frame;
        sector.block->overwrite_frame_count(c.overwrite);
        set_image(*sector.block, image, 512);
        ASSERT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), 7u);
        std::vector<uint32_t> rows;
        for (uint32_t i = 0; i < sector.block->get_number_of_frames(); ++i) {
            rows.push_back(core_of(*sector.block, i)[0] - 0xA0u);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(TkCramRange, PartialBuildsAndFramelessBlocks) {
    TK_CRAM_SECTOR sector(TK_CRAM_SPEC{});
    EXPECT_TRUE(sector.block->partial_process(0, 9));  // no image: nothing to build
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
    EXPECT_TRUE(sector.block->process(false));

    const BYTES image = pattern(32, 3);
    set_image(*sector.block, image, 256);
    EXPECT_FALSE(sector.block->partial_process(1, 3));  // frame 3 is past the 3 frames
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
    EXPECT_TRUE(sector.block->partial_process(1, 2));
    EXPECT_TRUE(sector.block->partial_process(2, 1));  // an empty range
    EXPECT_EQ(sector.block->get_number_of_frames(), 2u);

    // An image declared 0 bits long is refused, as is one of another size than the rows'.
    set_image(*sector.block, image, 0);
    EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
              "CRAM block: slot 0 holds a buffer with a declared size of 0, where the block's data takes 256 bits");
    set_image(*sector.block, image, 255);
    EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
              "Mismatch in user data size:user_cram_size 255 != 256: cram_pcf_size");

    // Every row spare: no frames, and with an image the block fails.
    TK_CRAM_SPEC spare;
    spare.params["CRAM_FRAME_COUNT"] = "values: [2]";
    spare.params["CRAM_BIT_COUNT"] = "values: [64]";
    spare.args["CRAM_SPARE_ROWS"] = "width: 2 values: [0, 1]";
    spare.args["CRAM_SOF_FRAME_TO_BS_FRAME_MAP"] = "width: 2 values: [0xFFFFFFFF, 0xFFFFFFFF]";
    spare.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = "width: 0";
    TK_CRAM_SECTOR all_spare(spare);
    EXPECT_EQ(all_spare.block->get_number_of_potential_frames(), 0u);
    EXPECT_TRUE(all_spare.block->process(false));
    set_image(*all_spare.block, image, 128);
    EXPECT_FALSE(all_spare.block->process(false));
    EXPECT_EQ(all_spare.block->get_number_of_frames(), 0u);
}

TEST(TkCramRange, SecondImageGivesEachFrameATwin) {
    TK_CRAM_SECTOR sector(TK_CRAM_SPEC{});
    sector.param().tk_bypass_lsm = 1;
    const BYTES first = pattern(32, 4);
    const BYTES second = pattern(32, 5);
    sector.block->set_data(ORBEX_DATA_CRAM, first.data(), 256, second.data());
    ASSERT_TRUE(sector.block->process(false));
    ASSERT_EQ(sector.block->get_number_of_frames(), 6u);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(core_of(*sector.block, 2 * frame)[0], first[8 * frame]);
        EXPECT_EQ(core_of(*sector.block, 2 * frame + 1)[0], second[8 * frame]);
    }
}

// Description faults found when the generator loads the sector.
TEST(TkCramFaults, InitRefusesBrokenDescriptions) {
    using EDIT = std::function<void(TK_CRAM_SPEC&)>;
    struct CASE {
        const char* name;
        EDIT edit;
        std::string text;
    };
    const CASE cases[] = {
        {"no CNT header block", [](auto& s) { s.cnt_header_block = false; }, "m_cnoc_blk != NULL && m_cnt_blk != NULL"},
        {"three DRAs", [](auto& s) { s.params["DRAS"] = "values: [32, 32, 32]"; },
         "dras_count == 2 || dras_count == 4"},
        {"no DRAs", [](auto& s) { s.params.erase("DRAS"); }, "dras_count == 2 || dras_count == 4"},
        {"DR0 not whole words", [](auto& s) { s.params["DRAS"] = "values: [40, 32]"; }, "m_dr0_data % 32 == 0"},
        {"DR1 not whole words", [](auto& s) { s.params["DRAS"] = "values: [32, 48]"; }, "m_dr1_data % 32 == 0"},
        {"more DR0 phantom bits than DR0 bits",
         [](auto& s) { s.args["TK_DR0_ERAM_PHTOM"] = "width: 2 values: [0, 63]"; }, "m_dr0_phantom_total <= dras[0]"},
        {"bit-swap rows of one column", [](auto& s) { s.args["CRAM_BIT_SWAP_IDX"] = "width: 1 values: [3]"; },
         "arg_width >= 2"},
        {"bit swap past the row", [](auto& s) { s.args["CRAM_BIT_SWAP_IDX"] = "width: 2 values: [0, 0, 3, 2]"; },
         "CRAM bit swap 1 (bit 3, kind 2) reaches past the row's 64 bits"},
        {"bit swap kind past 16 bits", [](auto& s) { s.args["CRAM_BIT_SWAP_IDX"] = "width: 2 values: [0, 0x10000]"; },
         "CRAM bit swap 0 (bit 0, kind 65536) does not fit 16 bits"},
        {"geometry without a frame map", [](auto& s) { s.args.erase("CRAM_BS_FRAME_TO_SOF_FRAME_MAP"); },
         "arg != NULL"},
    };
    for (const CASE& c : cases) {
        TK_CRAM_SPEC spec;
        c.edit(spec);
        EXPECT_EQ(internal_error_text([&] { TK_CRAM_SECTOR sector(spec); }), c.text) << c.name;
    }
    // A phantom table of another width (the loader refuses one in a file).
    DEVDB_ARG wide(DEVDB_ARGUMENT_TK_DR0_ERAM_PHTOM, DEVDB_BLOCK_CRAM, 3, std::vector<uint32_t>{0, 1, 2});
    {
        TK_CRAM_SECTOR sector(TK_CRAM_SPEC{});
        sector.block->block_config()->add_arg(&wide);
        EXPECT_EQ(internal_error_text([&] { sector.mgr->init_frame_mgr(); }), "width == 2");
    }
    // With the phantom bits taken off, the data runs are whole words again.
    TK_CRAM_SPEC phantoms;
    phantoms.params["DRAS"] = "values: [40, 32]";
    phantoms.args["TK_DR0_ERAM_PHTOM"] = "width: 2 values: [32, 39]";
    EXPECT_EQ(internal_error_text([&] { TK_CRAM_SECTOR sector(phantoms); }), "(no internal error)");
    // Unknown swap kinds change nothing, so they may sit anywhere.
    TK_CRAM_SPEC unknown_kind;
    unknown_kind.args["CRAM_BIT_SWAP_IDX"] = "width: 2 values: [63, 3]";
    TK_CRAM_SECTOR sector(unknown_kind);
    EXPECT_EQ(sector.mgr->bit_swaps(), std::vector<uint32_t>{3u << 16 | 63u});
}

TEST(TkCramFaults, ManagerWithoutItsBlock) {
    ORBEX_TK_CRAM_FRAME_MGR mgr;
    ORBEX_GEN unloaded;
    ORBEX_DBLOCK block(DEVDB_BLOCK_CRAM, &unloaded);
    mgr.set_parent(&block);
    EXPECT_EQ(internal_error_text([&] { mgr.init_frame_mgr(); }), "device_pcf != NULL");
    EXPECT_EQ(internal_error_text([&] { mgr.get_user_data_lfsr(nullptr, 0, 0, 0, 0); }), "block != NULL");
}

// Faults of the description or the options found while frames are built; each case
// starts from the coded description without headers.
TEST(TkCramFaults, BuildingRefusesReadsOutsideTheFrame) {
    using EDIT = std::function<void(TK_CRAM_SPEC&)>;
    using OPTIONS = std::function<void(ORBEX_MGR_PARAM&)>;
    const OPTIONS advanced = [](ORBEX_MGR_PARAM& p) { p.s4_mode = 3; };
    const OPTIONS two_bit = [](ORBEX_MGR_PARAM& p) { p.s4_mode = 2; };
    const OPTIONS plain = [](ORBEX_MGR_PARAM& p) { p.s4_mode = 0; };
    const auto mask = [](const std::string& first_four) {
        return [first_four](TK_CRAM_SPEC& s) {
            std::string values = first_four;
            for (int i = 0; i < 12; ++i) values += ", 0xFFFFFFFF";
            s.args["S4_4BIT_MASK"] = "width: 16 values: [" + values + "]";
        };
    };
    struct CASE {
        const char* name;
        EDIT edit;
        OPTIONS options;
        std::string text;
    };
    const CASE cases[] = {
        {"advanced without its map",
         [](auto& s) {
             s.args.erase("S4_RBF_TO_SOF_MAP");
             s.args.erase("S4_SOF_TO_RBF_MAP");
         },
         advanced, "m_rbf_to_sof_map"},
        {"advanced without a mask", [](auto& s) { s.args.erase("S4_4BIT_MASK"); }, advanced,
         "m_member.s4_4bit_mask_count > 0 && m_member.s4_4bit_mask != NULL"},
        {"mask of 8 codes", [](auto& s) { s.args["S4_4BIT_MASK"] = "width: 8 values: [0, 0, 0, 0, 0, 0, 0, 0]"; },
         advanced, "((m_member.s4_4bit_mask_count * 4) % 64) == 0"},
        {"pair at an even bit", mask("0x80000008, 7, 7, 7"), advanced, "(src_bit & 0x1) != 0"},
        {"four bits before the row", mask("2, 7, 7, 7"), advanced,
         "S4 code 0 reads image bits 2 down to -1, outside the frame's 64 bits"},
        {"four bits past the row", mask("7, 64, 7, 7"), advanced,
         "S4 code 1 reads image bits 64 down to 61, outside the frame's 64 bits"},
        {"pair past the row", mask("7, 0x80000041, 7, 7"), advanced,
         "S4 code 1 reads image bits 64 and 65, past the frame's 64 bits"},
        {"two-bit pair past the row",
         [](auto& s) { s.args["RBF_TO_SOF_MAP"] = "width: 64 run { start: 63 step: 0 count: 64 }"; }, two_bit,
         "S4 code 0 reads image bits 63 and 64, past the frame's 64 bits"},
        {"image bit past the row", [](auto& s) { s.args["RBF_TO_SOF_MAP"] = "width: 64 run { start: 1 count: 64 }"; },
         plain, "RBF bit 63 maps to image bit 64, past the frame's 64 bits"},
        {"RBF map shorter than the frame",
         [](auto& s) { s.args["RBF_TO_SOF_MAP"] = "width: 60 run { start: 0 count: 60 }"; }, plain,
         "RBF bit 60 is past the 60 entries of the RBF-to-SOF map"},
        {"DR bytes not whole words",
         [](auto& s) {
             s.params["DRAS"] = "values: [32, 40]";
             s.args["TK_DR1_ERAM_PHTOM"] = "width: 2 values: [64, 71]";
         },
         plain, "(m_core_size % 4) == 0"},
        {"frame past the data runs",
         [](auto& s) {
             s.params["CRAM_BIT_COUNT"] = "values: [128]";
             s.args["SOF_TO_RBF_MAP"] = "width: 128 run { start: 0 count: 128 }";
             s.args["RBF_TO_SOF_MAP"] = "width: 128 run { start: 0 count: 128 }";
         },
         plain, "Write to out-of-range index 96 (max 96)"},
        {"bit-stream frame with another row's map",
         [](auto& s) { s.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = "width: 3 values: [0, 1, 1]"; }, plain,
         "Invalid frame range"},
        {"bit-stream frame of a row past the image",
         [](auto& s) { s.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = "width: 3 values: [0, 1, 7]"; }, plain,
         "Invalid frame range"},
        {"listed frame without S4 entry", [](auto& s) { s.args["DRA_S4_INFO"] = R"(width: 1 byte_row: "\x02")"; },
         two_bit, "s2_bits_list != NULL"},
        {"listed frame without a DR0 list",
         [](auto& s) { s.s4 = "s4 { frame_count: 4 frame { index: 0 dra_count: 2 dra { index: 1 } } }"; }, two_bit,
         "s2_bit_list != NULL"},
        {"listed frame past the S4 lists",
         [](auto& s) {
             s.s4 = "s4 { frame_count: 1 frame { index: 0 dra_count: 1 dra { index: 0 } } }";
             s.args["DRA_S4_INFO"] = R"(width: 1 byte_row: "\x04")";
         },
         two_bit, "sof_frame < m_member.s4_sii_count"},
        {"S4 source past the row",
         [](auto& s) {
             s.s4 =
                 "s4 { frame_count: 4 frame { index: 0 dra_count: 1 dra { index: 0 bit { index: 11 "
                 "source { frame: 1 bit: 64 } } } } }";
         },
         two_bit, "bit < image_frame_bits"},
    };
    for (const CASE& c : cases) {
        TK_CRAM_SPEC spec = coded_spec();
        c.edit(spec);
        TK_CRAM_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = 1;
        c.options(sector.param());
        BYTES image = coded_image();
        image.resize(spec.rows() * spec.cols() / 8);
        set_image(*sector.block, image, spec.rows() * spec.cols());
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.text) << c.name;
    }
}

// With headers, a data bit is checked where it lands in the segment, headers included.
TEST(TkCramFaults, DataBitsAreCheckedAtTheirSegmentPosition) {
    TK_CRAM_SPEC spec;
    spec.params["CRAM_BIT_COUNT"] = "values: [96]";
    spec.args["SOF_TO_RBF_MAP"] = "width: 96 run { start: 0 count: 96 }";
    spec.args["RBF_TO_SOF_MAP"] = "width: 96 run { start: 0 count: 96 }";
    TK_CRAM_SECTOR sector(spec);
    const BYTES image = pattern(48, 6);
    set_image(*sector.block, image, 384);
    // 8 data bytes and two 12-byte header pairs: 256 bits; RBF bit 64 would land on bit
    // 96 + 64 + 96.
    EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), "Write to out-of-range index 256 (max 256)");
}

// The arguments a CRAM 2D engine reads: three frames in rows of frames_per_row, each
// frame's 12 core bytes cut into two IPs of type 0.
void describe_2d_grid(TK_CRAM_SPEC& spec, uint32_t frames_per_row) {
    spec.args["BROW_FRAME_SIZE"] = "width: 1 values: [" + std::to_string(frames_per_row) + "]";
    spec.args["BROW_SIZE"] = "width: 1 values: [" + std::to_string(std::max(3 / frames_per_row, 1u)) + "]";
    spec.args["DC_IP_LENGTH"] = tk_2d_tables::length_argument_text(tk_2d_tables::IP_WIDTHS);
    spec.args["DC_S4_IP_LENGTH"] = tk_2d_tables::length_argument_text(tk_2d_tables::IP_S4_WIDTHS);
    spec.args["IP_INFO"] = "width: 1 values: [0, 0]";
}

TEST(TkCram2dEngine, BuiltOnlyWhereTheRulesAsk) {
    struct CASE {
        const char* name;
        uint32_t subtype;
        uint32_t frames_per_row;
        bool image;
        bool has_engine;
        uint32_t x, y;
        uint8_t advanced_s4;
        bool wants_engine;
    };
    const CASE cases[] = {
        {"every rule met", 0, 1, true, false, 1, 1, 0, true},
        {"three frames in rows of 3", 0, 3, true, false, 1, 1, 0, true},
        {"three frames in rows of 2", 0, 2, true, false, 1, 1, 0, false},
        {"no frames", 0, 1, false, false, 1, 1, 0, false},
        {"subtype 1", 1, 1, true, false, 1, 1, 0, false},
        {"engine already there", 0, 1, true, true, 1, 1, 0, false},
        {"sector 5, 2 without advanced S4", 0, 1, true, false, 5, 2, 0, false},
        {"sector 5, 2 with advanced S4", 0, 1, true, false, 5, 2, 1, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_CRAM_SPEC spec;
        spec.subtype = c.subtype;
        describe_2d_grid(spec, c.frames_per_row);
        // Plain frames read the S4 map when advanced S4 is chosen.
        spec.args["S4_SOF_TO_RBF_MAP"] = "width: 64 run { start: 0 count: 64 }";
        spec.args["S4_RBF_TO_SOF_MAP"] = "width: 64 run { start: 0 count: 64 }";
        TK_CRAM_SECTOR sector(spec, true, c.x, c.y);
        sector.param().tk_bypass_lsm = 1;
        sector.param().s4_mode = 0;
        sector.param().advanced_s4 = c.advanced_s4;
        sector.param().tk_2d_compression = ORBEX_CRAM_2D_COMP_CHECK_BIT;
        const BYTES image = pattern(32, 7);
        if (c.image) set_image(*sector.block, image, 256);
        ORBEX_TK_2D_ENGINE* engine = c.has_engine ? new ORBEX_TK_2D_ENGINE() : nullptr;
        if (engine != nullptr) sector.block->set_2d_engine(engine);
        EXPECT_EQ(internal_error_text([&] { sector.mgr->process(sector.block, sector.block->block_config()); }),
                  "(no internal error)");
        const ORBEX_TK_2D_ENGINE* made = sector.block->get_2d_engine();
        if (c.has_engine) {
            EXPECT_EQ(made, engine);  // kept
        } else if (!c.wants_engine) {
            EXPECT_EQ(made, nullptr);
        } else {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->block(), sector.block);
            EXPECT_TRUE(made->is_cram());
            EXPECT_EQ(made->ip_height(), c.frames_per_row);
            EXPECT_EQ(made->num_rows() * made->ip_height(), 3u);
            EXPECT_EQ(made->sector_x(), c.x);
            EXPECT_EQ(made->sector_y(), c.y);
        }
    }

    // The row size is checked on every call, with or without 2D compression.
    TK_CRAM_SPEC no_rows;
    no_rows.args.erase("BROW_FRAME_SIZE");
    TK_CRAM_SECTOR without(no_rows);
    EXPECT_EQ(internal_error_text([&] { without.block->process(false); }), "arg_size > 0");
    TK_CRAM_SPEC zero_rows;
    zero_rows.args["BROW_FRAME_SIZE"] = "width: 1 values: [0]";
    TK_CRAM_SECTOR zero(zero_rows);
    EXPECT_EQ(internal_error_text([&] { zero.block->process(false); }), "frames_per_row > 0");
}

// The block loop builds the frames, gives the block its engine and hashes the new frames
// with it; a second pass keeps the engine and hashes afresh.
TEST(TkCram2dEngine, ProcessingHashesTheBlocksFrames) {
    TK_CRAM_SPEC spec;
    spec.subtype = 0;
    describe_2d_grid(spec, 3);
    TK_CRAM_SECTOR sector(spec, true, 1, 1);
    sector.param().tk_bypass_lsm = 1;
    sector.param().s4_mode = 0;
    sector.param().tk_2d_compression = ORBEX_CRAM_2D_COMP_CHECK_BIT;
    const BYTES image = pattern(32, 9);
    set_image(*sector.block, image, 256);
    ASSERT_TRUE(sector.block->process(false));
    const ORBEX_TK_2D_ENGINE* engine = sector.block->get_2d_engine();
    ASSERT_NE(engine, nullptr);
    const std::vector<uint64_t> first = engine->full_hash_info();
    EXPECT_EQ(first.size(), 2u);  // one row of two IPs
    ASSERT_TRUE(sector.block->process(false));
    EXPECT_EQ(sector.block->get_2d_engine(), engine);
    EXPECT_EQ(engine->full_hash_info(), first);
}

TEST(TkCram2dEngine, RegistersWithTheElementBlocksGenerator) {
    TK_CRAM_SECTOR in_sector(TK_CRAM_SPEC{}, true, 3, 4);
    auto* engine = new ORBEX_TK_2D_ENGINE();
    in_sector.block->set_2d_engine(engine);
    in_sector.mgr->register_2d_engine(in_sector.block);
    EXPECT_EQ(in_sector.top().registered_2d_engines(), std::vector<ORBEX_TK_2D_ENGINE*>{engine});
    EXPECT_TRUE(in_sector.gen().registered_2d_engines().empty());

    // Outside a sector there is no element block: nothing is registered anywhere.
    TK_CRAM_SECTOR lone(TK_CRAM_SPEC{});
    lone.block->set_2d_engine(new ORBEX_TK_2D_ENGINE());
    lone.mgr->register_2d_engine(lone.block);
    EXPECT_TRUE(lone.gen().registered_2d_engines().empty());
    EXPECT_TRUE(lone.top().registered_2d_engines().empty());
}

// Row bits as the dump shows them: the line runs from the highest padded bit to bit 0.
std::set<uint32_t> set_bits_of(const std::string& line) {
    std::set<uint32_t> bits;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '1') bits.insert(static_cast<uint32_t>(line.size() - 1 - i));
    }
    return bits;
}

// Rows of 70 bits (9 bytes, 72 bits a line): each case swaps with one table entry.
TEST(TkCramExpectedData, BitSwapKindsInBothDirections) {
    struct CASE {
        uint32_t at, kind;
        std::set<uint32_t> row0;
        std::set<uint32_t> forward, backward;
    };
    const CASE cases[] = {
        {10, 0, {11}, {14}, {12}},
        {10, 0, {13}, {15}, {16}},
        {20, 1, {23, 24}, {23, 24, 52, 53}, {}},
        {20, 1, {52}, {}, {23, 52}},
        {5, 2, {5}, {5, 65}, {}},
        {5, 2, {65, 66}, {}, {5, 6, 65, 66}},
        {10, 4, {10, 67}, {66, 11}, {66, 11}},
        {30, 5, {30}, {32}, {34}},
        {0, 3, {0, 69}, {0, 69}, {0, 69}},  // an unknown kind changes nothing
    };
    for (const CASE& c : cases) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + (forward ? " forward" : " backward"));
            TK_CRAM_SPEC spec;
            spec.params["CRAM_FRAME_COUNT"] = "values: [2]";
            spec.params["CRAM_BIT_COUNT"] = "values: [70]";
            spec.args["CRAM_SPARE_ROWS"] = "width: 2 values: [1, 1]";
            spec.args["CRAM_SOF_FRAME_TO_BS_FRAME_MAP"] = "width: 2 values: [0, 0xFFFFFFFF]";
            spec.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = "width: 1 values: [0]";
            spec.args["SOF_TO_RBF_MAP"] = "width: 70 run { start: 0 count: 70 }";
            spec.args["RBF_TO_SOF_MAP"] = "width: 70 run { start: 0 count: 70 }";
            spec.args["CRAM_BIT_SWAP_IDX"] =
                "width: 2 values: [" + std::to_string(c.at) + ", " + std::to_string(c.kind) + "]";
            TK_CRAM_SECTOR sector(spec);
            sector.param().tk_img_swap_forward = forward ? 1 : 0;
            // Row 0 as the case gives it; row 1 starts at image bit 70 with bit 0 set.
            BYTES image(18);
            for (uint32_t bit : c.row0) image[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
            image[70 / 8] |= static_cast<uint8_t>(1u << (70 % 8));
            set_image(*sector.block, image, 140);

            std::string path = temp_path("tk_cram_expected");
            sector.block->dump_expected_data(path);
            const std::vector<std::string> lines = lines_of(path);
            std::filesystem::remove(path);
            ASSERT_EQ(lines.size(), 2u);  // the spare row too
            EXPECT_EQ(lines[0].size(), 72u);
            EXPECT_EQ(set_bits_of(lines[0]), forward ? c.forward : c.backward);
            // Row 1 is read from image bit 70, not from byte 9.
            EXPECT_EQ(set_bits_of(lines[1]), std::set<uint32_t>{0});
        }
    }
}

TEST(TkCramExpectedData, ChecksAndEmptyImages) {
    TK_CRAM_SECTOR sector(TK_CRAM_SPEC{});
    std::string empty;
    EXPECT_EQ(internal_error_text([&] { sector.mgr->dump_expected_data(empty); }), "!path.empty()");
    std::string path = temp_path("tk_cram_no_image");
    sector.block->dump_expected_data(path);
    EXPECT_FALSE(std::filesystem::exists(path));  // no image: no file

    ORBEX_TK_CRAM_FRAME_MGR orphan;
    EXPECT_EQ(internal_error_text([&] { orphan.dump_expected_data(path); }), "parent_block != NULL");

    // A folder that does not exist: the stream fails and nothing is written.
    const BYTES image = pattern(32, 8);
    set_image(*sector.block, image, 256);
    std::string nowhere = temp_path("tk_cram_missing_dir") + "/rows.txt";
    sector.block->dump_expected_data(nowhere);
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    sector.block->dump_expected_data(path);
    const std::vector<std::string> lines = lines_of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 4u);
    std::string row0;
    for (int byte = 7; byte >= 0; --byte) {
        for (int bit = 7; bit >= 0; --bit) row0 += ((image[byte] >> bit) & 1) ? '1' : '0';
    }
    EXPECT_EQ(lines[0], row0);
}

TEST(TkCramReadBack, FramesAreReadBackAtTheirOwnSize) {
    TK_CRAM_SECTOR sector(coded_spec());
    sector.param().tk_bypass_lsm = 1;
    sector.param().s4_mode = 3;
    const BYTES image = coded_image();
    set_image(*sector.block, image, 256);
    ASSERT_TRUE(sector.block->process(false));
    // Advanced codes: 16 decode entries, twice the 8 DR bytes.
    EXPECT_EQ(sector.block->get_user_data_lfsr(0, 0xFFFFFFFF, 0, 0), 0u);

    // Plain frames of 12 bytes, then one advanced frame: the core size is now 8 bytes,
    // yet every frame is read back whole into a buffer of its own size.
    TK_CRAM_SECTOR mixed(coded_spec());
    mixed.param().tk_bypass_lsm = 1;
    mixed.param().s4_mode = 0;
    set_image(*mixed.block, image, 256);
    ASSERT_TRUE(mixed.block->process(false));
    mixed.param().s4_mode = 3;
    ASSERT_TRUE(mixed.block->partial_process(0, 0));
    EXPECT_EQ(mixed.mgr->core_size(), 8u);
    EXPECT_EQ(mixed.block->get_frame_size(0), 12u);
    mixed.param().s4_mode = 0;
    EXPECT_EQ(mixed.block->get_user_data_lfsr(0, 3, 0, 0), 0u);
    // The decode table was taken from the first frame built, a plain one: it is empty.
    mixed.param().s4_mode = 3;
    EXPECT_EQ(internal_error_text([&] { mixed.block->get_user_data_lfsr(0, 0, 0, 0); }),
              "decode_size == m_s4_decode.size()");
    EXPECT_EQ(mixed.block->get_user_data_lfsr(5, 9, 0, 0), 0u);  // no frame read, nothing checked
}

}  // namespace
