// The CRAM geometry record filled from a block's parameters and arguments, the image
// checks, frame instruction codes, the S4 helpers and the listed-bit pipeline.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_info.h"
#include "tests/core/orbex_gen_test_access.h"
#include "tests/fixtures/cram_block_config.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// Stands for a map entry with no counterpart and for a record field the filling left unset. The
// expectations below compare unset scalars such as bs_frame_bits, dras_count and lutram_row_size
// against it.
constexpr uint32_t NONE = ORBEX_INVALID_DWORD;

// Four image frames of 8 bits, the last of them a spare row, with every optional table
// present in a valid shape.
CRAM_BLOCK_CONFIG full_description() {
    // The widths are picked so every cross-check of the filling holds. The SOF-side bit maps are 8
    // wide to match CRAM_BIT_COUNT and the SOF frame map is 4 wide to match CRAM_FRAME_COUNT. The
    // spare-row pair {3, 3} counts as one row, so the BS frame map is 4 - 1 = 3 wide.
    CRAM_BLOCK_CONFIG d;
    // Algorithm 0 keeps DRA S4 info as a byte per frame, so that row is 4 bytes. The RBF-to-SOF
    // width of 10 sets bs_frame_bits, which the EDCRC-to-SOF map must match. Each phantomless row
    // is PGM_PHANTOMLESS_INFO_REVERSED_BYTE plus (8 + 7) / 8 = 1 byte of frame bits.
    d.param(DEVDB_PARAMETER_CRAM_ALGO, {0})
        .param(DEVDB_PARAMETER_CRAM_FRAME_COUNT, {4})
        .param(DEVDB_PARAMETER_CRAM_BIT_COUNT, {8})
        .param(DEVDB_PARAMETER_DRAS, {4, 6})
        .param(DEVDB_PARAMETER_DRAS_ORDER, {1, 0})
        .param(DEVDB_PARAMETER_SOF_IN_FRAME_SEQ, {1})
        .param(DEVDB_PARAMETER_SOF_FILLED_WITH_LOWEST_FRAME, {0})
        .param(DEVDB_PARAMETER_SOF_FILLED_WITH_LOWEST_BIT, {7})
        .param(DEVDB_PARAMETER_SOF_CRAM_INCLUDE_EDCRC_BITS, {3})
        .param(DEVDB_PARAMETER_CRAM_PARALLEL_FRAME_SIZE, {16})
        .param(DEVDB_PARAMETER_LUTRAM_ODD_BIT_FLIP, {1})
        .param(DEVDB_PARAMETER_LUTRAM_BLOCK_COUNT, {2})
        .param(DEVDB_PARAMETER_LUTRAM_BLOCK_BITS, {5})
        .param(DEVDB_PARAMETER_LUTRAM_BLOCK_BITS_OFFSET, {6})
        .param(DEVDB_PARAMETER_LUTRAM_ROW_SIZE, {7})
        .param(DEVDB_PARAMETER_RSCNT26_BIT_COL_OFFSET, {8})
        .param(DEVDB_PARAMETER_RSCNT26_BIT_ROW_OFFSET, {9})
        .param(DEVDB_PARAMETER_FAKE_EDCRC_FRAME_COUNT, {2})
        .arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS, 2, {3, 3})
        .arg(DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, 4, {0, 1, 2, NONE})
        .arg(DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP, 3, {0, 1, 2})
        .arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP, 8, {0, 1, 2, 3, 4, 5, 6, 7})
        .arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP, 10, {0, 1, 2, 3, 4, 5, 6, 7, NONE, NONE})
        .arg(DEVDB_ARGUMENT_S4_SOF_TO_RBF_MAP, 6, {0, 1, 2, 3, 4, 5})
        .arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP, 12, std::vector<uint32_t>(12, 1))
        .arg(DEVDB_ARGUMENT_S4_4BIT_MASK, 16, std::vector<uint32_t>(16, 3))
        .arg(DEVDB_ARGUMENT_SECTOR_S4_FS, 3, {1, 2, 3})
        .byte_arg(DEVDB_ARGUMENT_DRA_BIT_INFO, 3, {{1, 2, 3}})
        .byte_arg(DEVDB_ARGUMENT_DRA_S4_INFO, 4, {{0, 1, 0, 1}})
        .arg(DEVDB_ARGUMENT_LUTRAM_DATALINES, 5, {1, 2, 3, 4, 5})
        .arg(DEVDB_ARGUMENT_LUTRAM_REMAP_ADDRLINES, 6, {1, 2, 3, 4, 5, 6})
        .arg(DEVDB_ARGUMENT_SOF_TO_EDCRC_MAP, 8, std::vector<uint32_t>(8, 0))
        .arg(DEVDB_ARGUMENT_EDCRC_TO_SOF_MAP, 10, std::vector<uint32_t>(10, 0))
        .byte_arg(DEVDB_ARGUMENT_PHANTOMLESS_MAP, 17, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(17)))
        .byte_arg(DEVDB_ARGUMENT_MRAM_INFO, 1, {{0x5}})
        .byte_arg(DEVDB_ARGUMENT_LUTRAM_INFO, 4, {{1, 0, 1, 0}});
    return d;
}

// Fills a record from the description; the description's records back the record.
struct FILLED {
    // Declared first, so it is moved in before config is filled from it, and destroyed only after
    // member and config, which rest on its records.
    CRAM_BLOCK_CONFIG description;
    ORBEX_BLOCK_CONFIG config;
    ORBEX_CRAM_MEMBER member;

    // init_cram_member raises an internal error on the first shape fault it meets, so a faulty
    // description fails inside this constructor. That is why the checks below wrap the
    // construction in internal_error_text.
    explicit FILLED(CRAM_BLOCK_CONFIG d, const DEVDB_DEVICE_INFO* device = nullptr) : description(std::move(d)) {
        description.fill(config);
        init_cram_member(member, device, &config);
    }
};

// The device carries an S4 list of four frames with one entry set at frame 1, so the record picks
// up a list of count 4 beside every table of the full description.
TEST(CramMember, FillsEveryFieldFromAFullDescription) {
    DEVDB_DEVICE_INFO device(DEVDB_FAMILY_TALVIK_SECTOR, DEVDB_DEVICE_TK_SECTOR_F1, 0);
    device.init_s4(4);
    device.set_s4_frame(1, std::make_unique<S4_SII>(2));
    const FILLED f(full_description(), &device);
    const ORBEX_CRAM_MEMBER& m = f.member;

    EXPECT_EQ(m.algo, 0u);
    EXPECT_EQ(m.image_frame_count, 4u);
    EXPECT_EQ(m.image_frame_bits, 8u);
    EXPECT_EQ(m.bs_frame_count, 3u);  // one spare row
    EXPECT_EQ(m.sof_frame_to_bs_frame_map[3], NONE);
    EXPECT_EQ(m.bs_frame_to_sof_frame_map[2], 2u);
    EXPECT_EQ(m.sof_to_rbf_map[7], 7u);
    EXPECT_EQ(m.rbf_to_sof_map_size, 10u);
    // Set by the width of RBF_TO_SOF_MAP, 10, not by the 8 bits of an image frame.
    EXPECT_EQ(m.bs_frame_bits, 10u);
    // The S4 widths come from the S4 maps: 6 from the SOF-to-RBF map and 12 from the RBF-to-SOF
    // map.
    EXPECT_EQ(m.image_s4_frame_bits, 6u);
    EXPECT_EQ(m.bs_s4_frame_bits, 12u);
    EXPECT_EQ(m.s4_4bit_mask_count, 16u);
    EXPECT_EQ(m.s4_4bit_mask[15], 3u);
    EXPECT_EQ(m.sector_s4_fs_width, 3u);
    ASSERT_NE(m.s4_sii_list, nullptr);
    EXPECT_EQ(m.s4_sii_count, 4u);
    EXPECT_EQ(m.dras_count, 2u);
    EXPECT_EQ(m.dras, (std::vector<uint32_t>{4, 6}));
    EXPECT_EQ(m.dras_order, (std::vector<uint32_t>{1, 0}));
    // dra_bits and, below, addrlines_per_row are the widths of DRA_BIT_INFO (3) and
    // LUTRAM_REMAP_ADDRLINES (6).
    EXPECT_EQ(m.dra_bits, 3u);
    EXPECT_EQ(m.dra_bit_info[2], 3u);
    EXPECT_EQ(m.dra_s4_info_width, 4u);
    EXPECT_EQ(m.lutram_datalines_count, 5u);
    EXPECT_EQ(m.addrlines_per_row, 6u);
    EXPECT_NE(m.sof_to_edcrc_map, nullptr);
    EXPECT_NE(m.edcrc_to_sof_map, nullptr);
    EXPECT_EQ(m.phantomless_map.size(), 4u);
    EXPECT_TRUE(m.sof_in_frame_seq);
    EXPECT_FALSE(m.sof_filled_with_lowest_frame);
    // The parameter value 7 reads as true here, while the 0 given for the lowest frame reads as
    // false.
    EXPECT_TRUE(m.sof_filled_with_lowest_bit);
    EXPECT_EQ(m.sof_include_edcrc_bits, 3u);
    EXPECT_EQ(m.parallel_frame_size, 16u);
    EXPECT_EQ(m.mram_info[0], 0x5u);
    EXPECT_EQ(m.lutram_info[2], 1u);
    EXPECT_TRUE(m.lutram_odd_bit_flip);
    EXPECT_EQ(m.lutram_block_count, 2u);
    EXPECT_EQ(m.lutram_block_bits, 5u);
    EXPECT_EQ(m.lutram_block_bits_offset, 6u);
    EXPECT_EQ(m.lutram_row_size, 7u);
    EXPECT_EQ(m.rscnt26_bit_col_offset, 8u);
    EXPECT_EQ(m.rscnt26_bit_row_offset, 9u);
    EXPECT_EQ(m.fake_edcrc_frame_count, 2u);

    // A copy owns its own DRA tables and shares the borrowed rows.
    ORBEX_CRAM_MEMBER copy = m;
    release_frame_tables(copy);
    EXPECT_TRUE(copy.dras.empty());
    EXPECT_EQ(m.dras.size(), 2u);
    // Equal pointers after the release show that it empties only the copy's own DRA tables and
    // leaves the borrowed phantomless rows in place for the original.
    EXPECT_EQ(copy.phantomless_map, m.phantomless_map);
}

// Only the frame and bit counts and the two frame maps are given. Each optional field then keeps
// its unset value: a null table, NONE, or 0 for the fake EDCRC frame count.
TEST(CramMember, OptionalTablesStayUnset) {
    CRAM_BLOCK_CONFIG d;
    d.param(DEVDB_PARAMETER_CRAM_ALGO, {0})
        .param(DEVDB_PARAMETER_CRAM_FRAME_COUNT, {2})
        .param(DEVDB_PARAMETER_CRAM_BIT_COUNT, {8})
        .arg(DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, 2, {0, 1})
        .arg(DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP, 2, {0, 1});
    const FILLED bare(d);
    EXPECT_EQ(bare.member.bs_frame_count, 2u);  // no spare-row table: no spare rows
    EXPECT_EQ(bare.member.sof_to_rbf_map, nullptr);
    EXPECT_EQ(bare.member.rbf_to_sof_map, nullptr);
    // With no RBF-to-SOF map there is nothing to take the bitstream frame width from, so it stays
    // NONE.
    EXPECT_EQ(bare.member.bs_frame_bits, NONE);
    EXPECT_EQ(bare.member.dras_count, NONE);
    EXPECT_EQ(bare.member.s4_sii_list, nullptr);
    EXPECT_EQ(bare.member.fake_edcrc_frame_count, 0u);
    EXPECT_EQ(bare.member.lutram_row_size, NONE);

    // The reversed pair alone sets the bitstream frame width.
    d.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP_REV32, 8, std::vector<uint32_t>(8, 0))
        .arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP_REV32, 9, std::vector<uint32_t>(9, 0));
    // The reversed maps leave the plain sof_to_rbf_map null. bs_frame_bits and the reversed size
    // both come from the width of the reversed RBF map, 9.
    const FILLED rev32(d);
    EXPECT_EQ(rev32.member.sof_to_rbf_map, nullptr);
    EXPECT_NE(rev32.member.rbf_to_sof_map_rev32, nullptr);
    EXPECT_EQ(rev32.member.bs_frame_bits, 9u);
    EXPECT_EQ(rev32.member.rbf_to_sof_map_rev32_size, 9u);
}

TEST(CramMember, EveryImageRowSpareLeavesNoBitstreamFrames) {
    // A map of no frames is a table without rows; it is accepted and never indexed.
    CRAM_BLOCK_CONFIG d = full_description();
    // The pair {0, 3} spans all four image rows, so the BS frame map must be 0 wide, and it is
    // stored as null.
    d.arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS, 2, {0, 3}).arg(DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP, 0, {});
    const FILLED f(d);
    EXPECT_EQ(f.member.bs_frame_count, 0u);
    EXPECT_EQ(f.member.bs_frame_to_sof_frame_map, nullptr);
}

// Each check of the record's filling, with the condition it reports.
TEST(CramMember, ShapeFaultsNameTheirCheck) {
    using EDIT = std::function<void(CRAM_BLOCK_CONFIG&)>;
    // Messages several cases share: a map that needs exactly one row of 32-bit values, one that
    // needs one row of bytes, and a SOF-side map that must also be the 8 bits of an image frame
    // wide.
    const std::string one_uint_row = "uint_arg_list.size() == 1";
    const std::string one_byte_row = "byte_arg_list.size() == 1";
    const std::string sof_bits_row = "arg_width == m.image_frame_bits && uint_arg_list.size() == 1";
    // Eight values in a map declared 4 wide make two rows, which the SOF frame map check refuses.
    const std::vector<std::uint32_t> two_rows_of_4{0, 1, 2, 3, 0, 1, 2, 3};
    struct CASE {
        const char* name;
        EDIT edit;
        std::string text;
    };
    // Each case changes one table of an otherwise valid full description, so the message names the
    // single check that the edit breaks.
    const CASE cases[] = {
        {"no frames", [](auto& d) { d.param(DEVDB_PARAMETER_CRAM_FRAME_COUNT, {0}); }, "m.image_frame_count > 0"},
        {"no bits", [](auto& d) { d.param(DEVDB_PARAMETER_CRAM_BIT_COUNT, {0}); }, "m.image_frame_bits > 0"},
        {"more spare rows than frames",
         [](auto& d) {
             // The inclusive pair {0, 4} covers five rows, more than the four image frames.
             d.arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS, 2, {0, 4});
         },
         "spare_rows <= m.image_frame_count"},
        {"no SOF frame map", [](auto& d) { d.drop_arg(DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP); }, "arg != NULL"},
        {"SOF frame map too narrow",
         [](auto& d) {
             // Three entries for four image frames.
             d.arg(DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, 3, {0, 1, 2});
         },
         "arg_width == m.image_frame_count && uint_arg_list.size() == 1"},
        {"SOF frame map of two rows",
         [&](auto& d) { d.arg(DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, 4, two_rows_of_4); },
         "arg_width == m.image_frame_count && uint_arg_list.size() == 1"},
        {"no BS frame map", [](auto& d) { d.drop_arg(DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP); }, "arg != NULL"},
        {"BS frame map as wide as the image",
         [](auto& d) {
             // The one spare row leaves three bitstream frames, so a map four wide fails.
             d.arg(DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP, 4, {0, 1, 2, 3});
         },
         "arg_width == m.bs_frame_count && uint_arg_list.size() == 1"},
        {"SOF bit map too narrow",
         [](auto& d) {
             // Seven entries against the 8 bits of an image frame.
             d.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP, 7, {0, 1, 2, 3, 4, 5, 6});
         },
         sof_bits_row},
        {"RBF bit map missing", [](auto& d) { d.drop_arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP); }, "arg != NULL"},
        {"RBF bit map of two rows", [](auto& d) { d.arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP, 5, std::vector<uint32_t>(10)); },
         one_uint_row},
        {"RBF bit map alone", [](auto& d) { d.drop_arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP); },
         "config->get_arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP) == NULL"},
        {"reversed SOF map too wide",
         [](auto& d) { d.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP_REV32, 9, std::vector<uint32_t>(9)); }, sof_bits_row},
        {"reversed RBF map missing",
         [](auto& d) { d.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP_REV32, 8, std::vector<uint32_t>(8)); }, "arg != NULL"},
        {"S4 SOF map of two rows",
         [](auto& d) {
             // Six values at width 3 make two rows.
             d.arg(DEVDB_ARGUMENT_S4_SOF_TO_RBF_MAP, 3, {0, 1, 2, 3, 4, 5});
         },
         one_uint_row},
        {"S4 RBF map missing", [](auto& d) { d.drop_arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP); }, "arg != NULL"},
        {"S4 RBF map of two rows",
         [](auto& d) { d.arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP, 6, std::vector<uint32_t>(12)); }, one_uint_row},
        {"S4 RBF map alone", [](auto& d) { d.drop_arg(DEVDB_ARGUMENT_S4_SOF_TO_RBF_MAP); },
         "config->get_arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP) == NULL"},
        {"S4 mask of two rows", [](auto& d) { d.arg(DEVDB_ARGUMENT_S4_4BIT_MASK, 8, std::vector<uint32_t>(16)); },
         one_uint_row},
        {"sector S4 sizes of two rows",
         [](auto& d) {
             d.arg(DEVDB_ARGUMENT_SECTOR_S4_FS, 1, {1, 2});
         },
         one_uint_row},
        {"DRA order longer than DRAS",
         [](auto& d) {
             // Three order entries against two DRAs; the order list must be exactly as long as
             // DRAS.
             d.param(DEVDB_PARAMETER_DRAS_ORDER, {0, 1, 2});
         },
         "param_length == m.dras_count"},
        {"DRA order without DRAS", [](auto& d) { d.drop_param(DEVDB_PARAMETER_DRAS); },
         "config->get_param(DEVDB_PARAMETER_DRAS_ORDER) == NULL"},
        {"DRA bit info of 32-bit values",
         [](auto& d) {
             // Given as 32-bit values, the argument has no single byte row, which the check
             // requires.
             d.arg(DEVDB_ARGUMENT_DRA_BIT_INFO, 3, {1, 2, 3});
         },
         one_byte_row},
        {"DRA S4 info of two rows",
         [](auto& d) {
             d.byte_arg(DEVDB_ARGUMENT_DRA_S4_INFO, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}});
         },
         one_byte_row},
        {"DRA S4 info a bit per frame for a byte-per-frame flow",
         [](auto& d) { d.byte_arg(DEVDB_ARGUMENT_DRA_S4_INFO, 1, {{0xA}}); }, "m.image_frame_count == arg_width"},
        {"DRA S4 info a byte per frame for a bit-per-frame flow",
         [](auto& d) { d.param(DEVDB_PARAMETER_CRAM_ALGO, {ORBEX_CRAM_WX_FLOW}); },
         "(m.image_frame_count + 7)/8 == arg_width"},
        {"LUTRAM data lines of two rows",
         [](auto& d) {
             d.arg(DEVDB_ARGUMENT_LUTRAM_DATALINES, 1, {1, 2});
         },
         one_uint_row},
        {"LUTRAM address lines of two rows",
         [](auto& d) {
             d.arg(DEVDB_ARGUMENT_LUTRAM_REMAP_ADDRLINES, 1, {1, 2});
         },
         one_uint_row},
        {"SOF-to-EDCRC map too narrow",
         [](auto& d) {
             // Four entries against the 8 bits of an image frame.
             d.arg(DEVDB_ARGUMENT_SOF_TO_EDCRC_MAP, 4, {0, 0, 0, 0});
         },
         sof_bits_row},
        {"EDCRC-to-SOF map narrower than the bitstream frame",
         [](auto& d) { d.arg(DEVDB_ARGUMENT_EDCRC_TO_SOF_MAP, 8, std::vector<uint32_t>(8)); },
         "arg_width == m.bs_frame_bits && uint_arg_list.size() == 1"},
        {"phantomless rows one byte short",
         [](auto& d) {
             // Rows of 16 bytes, one short of the 17 the check computes for 8-bit frames.
             d.byte_arg(DEVDB_ARGUMENT_PHANTOMLESS_MAP, 16,
                        std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(16)));
         },
         "(PGM_PHANTOMLESS_INFO_REVERSED_BYTE + (m.image_frame_bits + 7)/8) == arg_width"},
        {"MRAM info a byte per frame",
         [](auto& d) {
             // Four bytes, but 4 frames at a bit each need only (4 + 7) / 8 = 1 byte.
             d.byte_arg(DEVDB_ARGUMENT_MRAM_INFO, 4, {{0, 0, 0, 0}});
         },
         "(arg_width == (m.image_frame_count + 7)/8) && byte_arg_list.size() == 1"},
        {"LUTRAM info a bit per frame", [](auto& d) { d.byte_arg(DEVDB_ARGUMENT_LUTRAM_INFO, 1, {{0}}); },
         "arg_width == m.image_frame_count && byte_arg_list.size() == 1"},
        {"fake EDCRC frame count 0", [](auto& d) { d.param(DEVDB_PARAMETER_FAKE_EDCRC_FRAME_COUNT, {0}); },
         "m.fake_edcrc_frame_count != 0"},
    };
    // Each case starts from a fresh full description, so edits never pile up.
    for (const CASE& c : cases) {
        CRAM_BLOCK_CONFIG d = full_description();
        c.edit(d);
        EXPECT_EQ(internal_error_text([&] { FILLED f(d); }), c.text) << c.name;
    }
    // The unedited description passes, so each message above comes from its edit alone.
    // internal_error_text gives "(no internal error)" when nothing is raised.
    EXPECT_EQ(internal_error_text([] { FILLED f(full_description()); }), "(no internal error)");
}

TEST(CramMember, DraS4InfoFormFollowsTheFlow) {
    // Flows 0 and 3 to 6 keep a byte per frame, the others a bit per frame.
    struct CASE {
        uint32_t algo;
        bool bit_per_frame;
    };
    // An unset algorithm, NONE, also reads the bit-per-frame form.
    const CASE cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {6, false}, {7, true}, {NONE, true}};
    for (const CASE& c : cases) {
        CRAM_BLOCK_CONFIG d = full_description();
        d.param(DEVDB_PARAMETER_CRAM_ALGO, {c.algo});
        if (c.bit_per_frame) d.byte_arg(DEVDB_ARGUMENT_DRA_S4_INFO, 1, {{0x6}});  // frames 1 and 2
        const FILLED f(d);
        for (uint32_t frame = 0; frame < 4; ++frame) {
            // In byte form the full description's row {0, 1, 0, 1} marks frames 1 and 3. In bit
            // form the 0x6 row marks frames 1 and 2.
            const bool expected = c.bit_per_frame ? (frame == 1 || frame == 2) : (frame == 1 || frame == 3);
            EXPECT_EQ(dra_s4_info_marked(f.member, frame), expected) << c.algo << " frame " << frame;
        }
        // Bit form with a 1-byte row ends before frame 8, since 8 / 8 = 1 is not below the width
        // 1. Byte form with a 4-byte row ends before frame 4.
        const std::string past = c.bit_per_frame ? "frame / 8 < dra_s4_info_width" : "frame < dra_s4_info_width";
        EXPECT_EQ(internal_error_text([&] { dra_s4_info_marked(f.member, c.bit_per_frame ? 8 : 4); }), past);
    }
    CRAM_BLOCK_CONFIG d = full_description();
    d.drop_arg(DEVDB_ARGUMENT_DRA_S4_INFO);
    const FILLED without(d);
    EXPECT_FALSE(dra_s4_info_marked(without.member, 1));  // a missing row reads as 0
}

// A bare CRAM block over a generator whose configuration width is set to 32 through the test
// access, with no description loaded.
class CramImage : public ::testing::Test {
protected:
    CramImage() { ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 32); }
    ORBEX_GEN gen;
    // Takes the address of gen, which is declared first and so is built before the block.
    ORBEX_DBLOCK block{DEVDB_BLOCK_CRAM, &gen};
};

TEST_F(CramImage, ImageMustHoldEveryFrame) {
    // 16 bytes hold 128 bits, exactly 4 frames of 32 bits.
    const std::vector<uint8_t> image(16);
    ORBEX_CRAM_MEMBER m;
    m.image_frame_count = 4;
    m.image_frame_bits = 32;

    // No image has been handed to the block yet.
    EXPECT_EQ(internal_error_text([&] { init_cram_image(m, block); }), "m.image_data != NULL");
    // One bit short of 4 x 32 = 128.
    block.set_data(ORBEX_DATA_CRAM, image.data(), 127, nullptr);
    EXPECT_EQ(internal_error_text([&] { init_cram_image(m, block); }),
              "m.image_bits == (m.image_frame_count * m.image_frame_bits)");
    block.set_data(ORBEX_DATA_CRAM, image.data(), 128, nullptr);
    init_cram_image(m, block);
    // Taken from the generator's configuration width of 32, which gives 4 bytes per word.
    EXPECT_EQ(m.config_data_width, 32u);
    EXPECT_EQ(m.config_width_bytes, 4u);
    EXPECT_EQ(m.image_bits, 128u);
    EXPECT_EQ(m.image_data, image.data());

    // A product past 32 bits does not wrap onto a small size.
    m.image_frame_count = 0x10000;
    m.image_frame_bits = 0x10000;
    block.set_data(ORBEX_DATA_CRAM, image.data(), 0, nullptr);
    EXPECT_EQ(internal_error_text([&] { init_cram_image(m, block); }),
              "m.image_bits == (m.image_frame_count * m.image_frame_bits)");

    // Only word widths of 8 and 32 are accepted. The width check comes before the size check,
    // since the size mismatch above is still in place yet the width is what gets reported.
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 16);
    EXPECT_EQ(internal_error_text([&] { init_cram_image(m, block); }),
              "m.config_data_width == 8 || m.config_data_width == 32");
}

TEST_F(CramImage, FrameInstructionCodes) {
    // Only the type and the code differ between these five instructions.
    DEVDB_INSTRUCTION first(DEVDB_INSTRUCTION_FIRST_FRAME, 0x11, false, 0, false, 0, false);
    DEVDB_INSTRUCTION last(DEVDB_INSTRUCTION_LAST_FRAME, 0x22, false, 0, false, 0, false);
    DEVDB_INSTRUCTION plain(DEVDB_INSTRUCTION_DEFAULT_FRAME, 0x33, false, 0, false, 0, false);
    DEVDB_INSTRUCTION first_s4(DEVDB_INSTRUCTION_FIRST_S4_FRAME, 0x44, false, 0, false, 0, false);
    DEVDB_INSTRUCTION default_s4(DEVDB_INSTRUCTION_DEFAULT_S4_FRAME, 0x66, false, 0, false, 0, false);
    // Each is registered under its own type, so the record reads each code by kind.
    for (DEVDB_INSTRUCTION* i : {&first, &last, &plain, &first_s4, &default_s4}) {
        block.set_instruction(i->get_instruction_type(), i);
    }
    ORBEX_CRAM_MEMBER m;
    m.last_s4_frame_code = 0x55;  // no LAST_S4_FRAME instruction: kept
    read_frame_instructions(m, block);

    struct CASE {
        bool first, last, s4;
        uint32_t code;
    };
    // A range that is both first and last takes the first code in either flow. A last S4 frame
    // takes the code preset in the record.
    const CASE cases[] = {
        {true, false, false, 0x11},  {false, true, false, 0x22},
        {false, false, false, 0x33}, {true, true, false, 0x11},  // a single-frame range takes the first code
        {true, false, true, 0x44},   {false, true, true, 0x55},
        {false, false, true, 0x66},  {true, true, true, 0x44},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(get_frame_instruction_code(m, c.first, c.last, c.s4), c.code) << c.first << c.last << c.s4;
    }
}

// From the low end, byte 0 holds bits 0 to 7 as 0, 1, 0, 0, 1, 1, 0, 1, and bit 8 (bit 0 of byte
// 1) is 1.
TEST(CramS4, ReadBitRun) {
    const std::vector<uint8_t> data{0b10110010, 0b00000001};
    struct CASE {
        uint64_t index;
        uint32_t count;
        bool up;
        uint32_t bits;
        uint64_t index_after;
    };
    // Bit i is bit i % 8 of byte i / 8. The first bit read lands in bit 0 of the result, and the
    // index is left on the last bit read. For example, reading from 4 upward gives bits 4 to 8 as
    // 1, 1, 0, 1, 1, which is 0b11011, with the index at 8.
    const CASE cases[] = {
        {1, 1, true, 0b1, 1},    {1, 4, true, 0b1001, 4},      {4, 5, true, 0b11011, 8},
        {7, 3, false, 0b101, 5}, {8, 8, false, 0b10011011, 1}, {0, 1, false, 0b0, 0},
    };
    for (const CASE& c : cases) {
        uint64_t index = c.index;
        EXPECT_EQ(read_bit_run(data, index, c.count, c.up), c.bits) << c.index << " " << c.count << " " << c.up;
        EXPECT_EQ(index, c.index_after);
    }
    uint64_t index = 1;
    // Reading three bits down from 1 would pass below bit 0.
    EXPECT_EQ(internal_error_text([&] { read_bit_run(data, index, 3, false); }), "index > 0");
    index = 0;
    EXPECT_EQ(internal_error_text([&] { read_bit_run(data, index, 0, true); }), "count > 0 && count <= 8");
    EXPECT_EQ(internal_error_text([&] { read_bit_run(data, index, 9, true); }), "count > 0 && count <= 8");
    // Bits 14, 15 and 16 are needed, and the data has only 16 bits.
    index = 14;
    EXPECT_EQ(internal_error_text([&] { read_bit_run(data, index, 3, true); }), "index < 8 * data_size");
}

TEST(CramS4, ReadDwordBits) {
    // Bits are counted from the low end. 0x0F0F holds 1s in bits 0 to 3, so bits 2 to 5 read 1, 1,
    // 0, 0, which is 0x3.
    EXPECT_EQ(read_dword_bits(0xA5000000u, 24, 8), 0xA5u);
    EXPECT_EQ(read_dword_bits(0x00000F0Fu, 2, 4), 0x3u);
    EXPECT_EQ(read_dword_bits(0x80000000u, 31, 1), 1u);
    const std::string text = "count > 0 && count <= 8 && index < 32 && (index + count) <= 32";
    // In order: a zero count, a count past 8, an index past bit 31, and a run of 29 + 4 = 33 past
    // the word's end.
    const std::pair<uint32_t, uint32_t> bad[] = {{0, 0}, {0, 9}, {32, 1}, {29, 4}};
    for (auto [index, count] : bad) {
        EXPECT_EQ(internal_error_text([&] { read_dword_bits(0, index, count); }), text) << index << " " << count;
    }
}

TEST(CramS4, RemapTwoBitValues) {
    struct CASE {
        uint32_t pair;
        bool fake;
        uint32_t code;
        bool look_up;
    };
    // Outside fake mode, 0 and 3 map directly, while 1 and 2 are flagged for a look-up; in fake
    // mode nothing is flagged. In both modes the code is the pair with its two bits swapped and
    // shifted up two places, so 1 becomes 2 << 2 = 0x8.
    const CASE cases[] = {
        {0, false, 0x0, false}, {3, false, 0xC, false}, {1, false, 0x8, true}, {2, false, 0x4, true},
        {0, true, 0x0, false},  {3, true, 0xC, false},  {1, true, 0x8, false}, {2, true, 0x4, false},
    };
    for (const CASE& c : cases) {
        uint32_t code = c.pair;
        EXPECT_EQ(remap_s4_value_code(code, c.fake), c.look_up) << c.pair << c.fake;
        EXPECT_EQ(code, c.code) << c.pair << c.fake;
    }
    uint32_t code = 4;
    // Only two-bit values are accepted.
    EXPECT_EQ(internal_error_text([&] { remap_s4_value_code(code, false); }), "two_bits < 4");
}

TEST(CramS4, SourceCodesFromTheImage) {
    // Two frames of 8 bits: frame 0 = 0b00000100, frame 1 = 0b10000000.
    const std::vector<uint8_t> image{0x04, 0x80};
    // A view of two frames of 8 bits over the two image bytes.
    const ORBEX_CRAM_IMAGE_VIEW view{image.data(), 2, 8};
    S4_SII sii(1);
    // The number given to each S4_SII_BIT is the bit it is found by. The entries are added at
    // rising numbers: 3, 9, 12 and 20.
    S4_SII_BIT* low = sii.add_bit(0, std::make_unique<S4_SII_BIT>(3));
    low->add_source(std::make_unique<S4_SI>(0, 1, true, 2));   // bit clear
    low->add_source(std::make_unique<S4_SI>(1, 7, false, 3));  // set: 1 | 1 | 3 << 2
    low->add_source(std::make_unique<S4_SI>(0, 2, true, 1));   // set, but not the first
    S4_SII_BIT* high = sii.add_bit(0, std::make_unique<S4_SII_BIT>(9));
    high->add_source(std::make_unique<S4_SI>(0, 2, true, 1));  // 1 | 2 | 1 << 2
    S4_SII_BIT* none = sii.add_bit(0, std::make_unique<S4_SII_BIT>(12));
    // Frame 0 has bit 0 clear, so this entry has no set source.
    none->add_source(std::make_unique<S4_SI>(0, 0, true, 1));
    S4_SII_BIT* past = sii.add_bit(0, std::make_unique<S4_SII_BIT>(20));
    // Frame 2 lies past the two frames of the view.
    past->add_source(std::make_unique<S4_SI>(2, 0, true, 1));
    const S4_SII_BIT_LIST& list = *sii.get_data_list()[0];

    EXPECT_EQ(find_s4_bit(list, 3), low);
    EXPECT_EQ(find_s4_bit(list, 9), high);
    // A number between entries, or past the last one, finds no entry.
    EXPECT_EQ(find_s4_bit(list, 4), nullptr);
    EXPECT_EQ(find_s4_bit(list, 21), nullptr);
    EXPECT_EQ(s4_source_code(*low, view), 0xDu);
    EXPECT_EQ(s4_source_code(*high, view), 0x7u);
    // An entry with no set source gives no code rather than 0.
    EXPECT_EQ(s4_source_code(*none, view), std::nullopt);
    // A source outside the image is a fault of the description, not a read past it.
    EXPECT_EQ(internal_error_text([&] { s4_source_code(*past, view); }), "frame < image_frame_count");
    EXPECT_EQ(internal_error_text([&] { view.bit(0, 8); }), "bit < image_frame_bits");
}

// The listed-bit pipeline on a device of family 11, type 7, with 3 frames of 4 bits.
class CramListedBits : public ::testing::Test {
protected:
    // Lists open with this family and device; a list for another family or device maps to nothing.
    const ORBEX_LISTED_BITS_HEADER header{11, 7};
    const std::vector<uint32_t> frame_map{20, 21, 22};
    // Image bits 1 and 3 map to two different skip markers, which the two mapping functions treat
    // differently.
    const std::vector<uint32_t> bit_map{100, SOF_TO_RBF_SKIP_CONV_EDCRC, 102, SOF_TO_RBF_SKIP_CONV_PB3};
};

TEST_F(CramListedBits, MapsPairsAndDropsSkippedBits) {
    struct CASE {
        const char* name;
        std::vector<uint32_t> list;
        std::vector<uint32_t> unsigned_out;
        std::vector<uint32_t> signed_out;
    };
    // After the two-word header, a list holds frame and bit pairs. Unsigned mapping drops every
    // skip marker; signed mapping keeps the EDCRC marker as the pair (21, marker) and drops the
    // PB3 one. A bad header, an odd length or an index at or past the counts empties the whole
    // result. A result with no pairs left loses its header as well.
    const CASE cases[] = {
        {"mapped", {11, 7, 0, 0, 2, 2}, {11, 7, 20, 100, 22, 102}, {11, 7, 20, 100, 22, 102}},
        {"skip markers", {11, 7, 1, 1, 1, 3, 2, 0}, {11, 7, 22, 100}, {11, 7, 21, SOF_TO_RBF_SKIP_CONV_EDCRC, 22, 100}},
        {"every pair dropped", {11, 7, 1, 3}, {}, {}},
        {"another device", {11, 8, 0, 0}, {}, {}},
        {"another family", {12, 7, 0, 0}, {}, {}},
        {"odd length", {11, 7, 0, 0, 1}, {}, {}},
        {"header only", {11, 7}, {}, {}},
        {"frame out of range", {11, 7, 0, 0, 3, 0}, {}, {}},
        {"bit out of range", {11, 7, 0, 0, 0, 4, 1, 0}, {}, {}},
    };
    for (const CASE& c : cases) {
        std::vector<uint32_t> list = c.list;
        EXPECT_EQ(map_index_pairs_unsigned(header, frame_map, bit_map, 3, 4, list), c.unsigned_out) << c.name;
        // Both functions consume their input list and leave it empty.
        EXPECT_TRUE(list.empty()) << c.name;
        list = c.list;
        EXPECT_EQ(map_index_pairs_signed(header, frame_map, bit_map, 3, 4, list), c.signed_out) << c.name;
        EXPECT_TRUE(list.empty()) << c.name;
    }
    // Counts beyond the maps are the caller's fault.
    std::vector<uint32_t> list{11, 7, 0, 0};
    EXPECT_EQ(internal_error_text([&] { map_index_pairs_unsigned(header, frame_map, bit_map, 4, 4, list); }),
              "frame_count <= frame_map.size() && bit_count <= bit_map.size()");
}

TEST_F(CramListedBits, BuildsLocationsOrderedByFrame) {
    const std::vector<uint32_t> list{11, 7, 2, 3, 0, 1, 2, 0, 0, 2};
    // Each location is a frame followed by its bits in list order, with frames rising. So pairs
    // (2, 3), (0, 1), (2, 0), (0, 2) give frame 0 with bits 1, 2 and frame 2 with bits 3, 0.
    const std::vector<std::vector<uint32_t>> expected{{0, 1, 2}, {2, 0, 3}};
    EXPECT_EQ(build_bit_locations(header, 3, 4, list), expected);

    const std::vector<uint32_t> empties[] = {
        {11, 7, 2, 3, 2, 3},  // the same bit twice
        {11, 7, 2, 4},        // bit out of range
        {11, 7, 3, 0},        // frame out of range
        {11, 9, 0, 0},        // another device
        {11, 7, 0},           // odd length
    };
    // Any of these faults empties the whole result rather than dropping one pair.
    for (const auto& bad : empties) EXPECT_TRUE(build_bit_locations(header, 3, 4, bad).empty());
}

TEST_F(CramListedBits, DatalineBitsWalkWithACursor) {
    // Each entry is a frame followed by its bits, with frames rising.
    const std::vector<std::vector<uint32_t>> locations{{1, 5}, {3, 6, 7}, {4, 8}, {9, 1}};
    struct STEP {
        uint32_t frame;
        std::vector<uint32_t> bits;
        uint32_t cursor_after;
    };
    // Ascending: frames visited in rising order share one cursor.
    uint32_t cursor = 0;
    // The cursor passes entries below the frame and stops just past a match. Frame 3 skips the
    // frame-1 entry and returns bits 6 and 7 with the cursor at 2, so asking for frame 3 again
    // finds nothing. Frame 5 only passes the frame-4 entry.
    for (const STEP& s :
         {STEP{0, {}, 0}, STEP{3, {6, 7}, 2}, STEP{3, {}, 2}, STEP{5, {}, 3}, STEP{9, {1}, 4}, STEP{10, {}, 4}}) {
        EXPECT_EQ(get_lutram_dataline_bits(locations, s.frame, cursor, true), s.bits) << s.frame;
        EXPECT_EQ(cursor, s.cursor_after) << s.frame;
    }
    // Descending: the cursor counts entries from the back.
    cursor = 0;
    // Going down, frame 2 passes the frame-3 entry without a match and leaves the cursor at 3.
    for (const STEP& s : {STEP{9, {1}, 1}, STEP{4, {8}, 2}, STEP{2, {}, 3}, STEP{1, {5}, 4}}) {
        EXPECT_EQ(get_lutram_dataline_bits(locations, s.frame, cursor, false), s.bits) << s.frame;
        EXPECT_EQ(cursor, s.cursor_after) << s.frame;
    }
    cursor = 5;
    // A cursor of 5 is past the 4 entries.
    EXPECT_EQ(internal_error_text([&] { get_lutram_dataline_bits(locations, 1, cursor, true); }),
              "index <= DWORD(locations.size())");
    const std::vector<std::vector<uint32_t>> bare{{1, 2}, {3}};
    cursor = 0;
    // Walking up to frame 3 reaches the entry {3}, which holds a frame but no bits.
    EXPECT_EQ(internal_error_text([&] { get_lutram_dataline_bits(bare, 3, cursor, true); }), "(*iter).size() > 1");
}

}  // namespace
