// The 2D engine's IP grid and set-up blobs: how the S4 options and the description lay
// out the IPs of a frame row, the widths the description must state, the blobs the
// device reads, and the descriptions the engine refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/test_tk_2d_engine_support.h"
#include "tests/fixtures/le_words.h"
#include "tests/fixtures/tk_2d_tables.h"

namespace {

using namespace tk_2d_engine_test;
using namespace tk_2d_tables;

// Packs an IP-list entry the way the engine reports it: the width in bytes in the low 16 bits and
// the IP type from bit 16, so entry(12, 2) is 0x2000C.
constexpr uint32_t entry(uint32_t width, uint32_t ip_type) {
    return width | ip_type << 16;
}

// Each copy helper gives the engine a buffer 8 bytes longer than needed, filled with 0xEE, then
// trims it to the count the copy returns. A wrong count or a write past the size then shows up as
// a mismatch.
BYTES block_struct(const ORBEX_TK_2D_ENGINE& engine) {
    BYTES bytes(ORBEX_TK_2D_ENGINE::BLOCK_STRUCT_SIZE + 8, 0xEE);
    bytes.resize(engine.copy_block_struct(bytes.data()));
    return bytes;
}

BYTES frame_struct(const ORBEX_TK_2D_ENGINE& engine) {
    BYTES bytes(engine.frame_struct_len() + 8, 0xEE);
    bytes.resize(engine.copy_frame_struct(bytes.data()));
    return bytes;
}

BYTES block_bitmap(const ORBEX_TK_2D_ENGINE& engine) {
    BYTES bytes(engine.get_block_bitmap_size() + 8, 0xEE);
    bytes.resize(engine.copy_block_bitmap(bytes.data()));
    return bytes;
}

// Each case edits a default grid spec, builds a CRAM engine over it, and checks the IP list, the
// counts, the S4 flags, the row prediction classes and the block-structure word of type 2. The
// default row is types 0, 2 and 7 of 6, 12 and 2 bytes.
TEST(Tk2dEngineGrid, OptionsLayOutTheIps) {
    struct CASE {
        const char* name;
        std::function<void(GRID_SPEC&)> edit;
        std::vector<uint32_t> ip_list;
        uint32_t num_blocks;
        uint32_t frame_struct_len;
        uint32_t width_factor;
        bool s4;
        bool padded;
        uint32_t type2_bits;  // the block-structure word of IP type 2
        CLASSES classes;
    };
    // The description's DC IP lengths in bits, taken from the fixed widths, with type 0 widened to
    // 80 bits (10 bytes) and type 14 set to 0. Only the 4-CNOC case uses them; there type 0 comes
    // out 10 bytes wide while type 14 keeps its fixed 4.
    const std::vector<uint32_t> mapped_lengths = [] {
        std::vector<uint32_t> bits = in_bits(IP_WIDTHS);
        bits[0] = 80;  // 10 bytes
        bits[14] = 0;
        return bits;
    }();
    const CASE cases[] = {
        {
            .name = "no S4: plain widths",
            .edit = [](GRID_SPEC&) {},
            .ip_list = {entry(6, 0), entry(12, 2), entry(2, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = false,
            .padded = false,
            .type2_bits = 96,
            .classes = ROW_CLASSES,
        },
        {
            .name = "S4 mode 1 on TK5: two-bit codes double the widths",
            .edit =
                [](GRID_SPEC& s) {
                    // Two-bit codes double every width, 6 to 12, 12 to 24 and 2 to 4, so the
                    // type-2 word reports 24 bytes as 192 bits with width factor 2.
                    s.s4_mode = 1;
                    s.top_device = DEVDB_DEVICE_TK5;
                },
            .ip_list = {entry(12, 0), entry(24, 2), entry(4, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 2,
            .s4 = false,
            .padded = false,
            .type2_bits = 192,
            .classes = ROW_CLASSES,
        },
        {
            .name = "S4 mode 1 on TK_MINICHIP: two-bit codes",
            .edit =
                [](GRID_SPEC& s) {
                    s.s4_mode = 1;
                    s.top_device = DEVDB_DEVICE_TK_MINICHIP;
                },
            .ip_list = {entry(12, 0), entry(24, 2), entry(4, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 2,
            .s4 = false,
            .padded = false,
            .type2_bits = 192,
            .classes = ROW_CLASSES,
        },
        {
            .name = "S4 mode 1 on TK4: four-bit codes",
            .edit = [](GRID_SPEC& s) { s.s4_mode = 1; },
            .ip_list = {entry(8, 0), entry(16, 2), entry(8, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = true,
            .padded = false,
            .type2_bits = 128,
            .classes = ROW_CLASSES_S4,
        },
        {
            .name = "S4 mode 2: two-bit codes anywhere",
            .edit = [](GRID_SPEC& s) { s.s4_mode = 2; },
            .ip_list = {entry(12, 0), entry(24, 2), entry(4, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 2,
            .s4 = false,
            .padded = false,
            .type2_bits = 192,
            .classes = ROW_CLASSES,
        },
        {
            .name = "S4 mode 3: four-bit codes on TK5",
            .edit =
                [](GRID_SPEC& s) {
                    // Mode 3 on TK5 gives what mode 1 gives on the default device: widths from the
                    // S4 table (8, 16 and 8), factor 1 and the S4 row classes.
                    s.s4_mode = 3;
                    s.top_device = DEVDB_DEVICE_TK5;
                },
            .ip_list = {entry(8, 0), entry(16, 2), entry(8, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = true,
            .padded = false,
            .type2_bits = 128,
            .classes = ROW_CLASSES_S4,
        },
        {
            .name = "advanced S4 with S4 off: the phantom IP follows DR0",
            .edit =
                [](GRID_SPEC& s) {
                    // With S4 off, the odd DR0 adds a second type-14 entry of 4 bytes after the
                    // first, so 6 positions become 7 blocks. pads_widths reports true, yet the
                    // listed widths are the plain ones.
                    s.advanced_s4 = 1;
                    s.dras0 = 0x1A0;  // 416 bits: 13 words, so a gap follows
                    s.ip_info = std::vector<uint32_t>{2, 2, 2, 2, 14, 0};
                },
            .ip_list = {entry(12, 2), entry(12, 2), entry(12, 2), entry(12, 2), entry(4, 14), entry(4, 14),
                        entry(6, 0)},
            .num_blocks = 7,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = false,
            .padded = true,
            .type2_bits = 96,
            .classes = ROW_CLASSES,
        },
        {
            .name = "advanced S4 with an even DR0: no phantom",
            .edit =
                [](GRID_SPEC& s) {
                    // 0x1C0 is 448 bits, 14 words, an even count, so no phantom is added and the
                    // blocks stay at 6.
                    s.advanced_s4 = 1;
                    s.dras0 = 0x1C0;
                    s.ip_info = std::vector<uint32_t>{2, 2, 2, 2, 14, 0};
                },
            .ip_list = {entry(12, 2), entry(12, 2), entry(12, 2), entry(12, 2), entry(4, 14), entry(6, 0)},
            .num_blocks = 6,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = false,
            .padded = true,
            .type2_bits = 96,
            .classes = ROW_CLASSES,
        },
        {
            .name = "advanced S4 with S4 on: no phantom",
            .edit =
                [](GRID_SPEC& s) {
                    // With S4 on, the odd DR0 adds no phantom, and the widths come from the S4
                    // table: 16 for type 2 and 8 for types 14 and 0.
                    s.advanced_s4 = 1;
                    s.s4_mode = 3;
                    s.dras0 = 0x1A0;
                    s.ip_info = std::vector<uint32_t>{2, 2, 2, 2, 14, 0};
                },
            .ip_list = {entry(16, 2), entry(16, 2), entry(16, 2), entry(16, 2), entry(8, 14), entry(8, 0)},
            .num_blocks = 6,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = true,
            .padded = true,
            .type2_bits = 128,
            .classes = ROW_CLASSES_S4,
        },
        {
            .name = "4-CNOC: IPs split into DC IPs of the description's widths",
            .edit =
                [&](GRID_SPEC& s) {
                    // Each s4_to_dc row of four holds an IP type, its DC IP types one nibble each
                    // low nibble first, a field left 0, and the DC IP count. Type 5 becomes 0, 1
                    // and 14, and type 9 becomes 2, so IP_INFO 5, 9, 5 lists seven DC IPs, and in
                    // 4-CNOC each one is a block.
                    s.qb_4cnoc = 1;
                    s.dc_ip_length = mapped_lengths;
                    s.s4_to_dc = {5, 0xE10, 0, 3, 9, 0x2, 0, 1};
                    s.ip_info = std::vector<uint32_t>{5, 9, 5};
                },
            .ip_list = {entry(10, 0), entry(6, 1), entry(4, 14), entry(12, 2), entry(10, 0), entry(6, 1), entry(4, 14)},
            .num_blocks = 7,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = false,
            .padded = false,
            .type2_bits = 96,
            .classes = ROW_CLASSES_4CNOC,
        },
        {
            .name = "4-CNOC with S4",
            .edit =
                [&](GRID_SPEC& s) {
                    // A zero S4 length for type 14 is accepted because 4-CNOC does not check
                    // widths against the fixed table. The IPs come out as in the plain S4 case;
                    // only the row classes differ.
                    s.qb_4cnoc = 1;
                    s.s4_mode = 3;
                    s.dc_s4_ip_length[14] = 0;
                },
            .ip_list = {entry(8, 0), entry(16, 2), entry(8, 7)},
            .num_blocks = 3,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = true,
            .padded = false,
            .type2_bits = 128,
            .classes = ROW_CLASSES_4CNOC_S4,
        },
        {
            .name = "DC IPs outside 4-CNOC: one position per IP_INFO row",
            .edit =
                [](GRID_SPEC& s) {
                    // Outside 4-CNOC the DC IPs still fill ip_list (two per row here), but
                    // num_blocks counts the two IP_INFO positions, not the four DC IPs.
                    s.s4_to_dc = {5, 0x10, 0, 2};
                    s.ip_info = std::vector<uint32_t>{5, 5};
                },
            .ip_list = {entry(6, 0), entry(6, 1), entry(6, 0), entry(6, 1)},
            .num_blocks = 2,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = false,
            .padded = false,
            .type2_bits = 96,
            .classes = ROW_CLASSES,
        },
        {
            .name = "16 positions and room for one more take a second word",
            .edit = [](GRID_SPEC& s) { s.ip_info = std::vector<uint32_t>(16, 10); },
            .ip_list = std::vector<uint32_t>(16, entry(1, 10)),
            .num_blocks = 16,
            .frame_struct_len = 16,
            .width_factor = 1,
            .s4 = false,
            .padded = false,
            .type2_bits = 96,
            .classes = ROW_CLASSES,
        },
        {
            .name = "15 positions and room for one more fit one word",
            .edit = [](GRID_SPEC& s) { s.ip_info = std::vector<uint32_t>(15, 10); },
            .ip_list = std::vector<uint32_t>(15, entry(1, 10)),
            .num_blocks = 15,
            .frame_struct_len = 8,
            .width_factor = 1,
            .s4 = false,
            .padded = false,
            .type2_bits = 96,
            .classes = ROW_CLASSES,
        },
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        GRID_SPEC spec;
        c.edit(spec);
        GRID_BLOCK grid(spec);
        const ORBEX_TK_2D_ENGINE engine(grid.block, true);
        EXPECT_EQ(engine.ip_list(), c.ip_list);
        EXPECT_EQ(engine.num_blocks(), c.num_blocks);
        // The frame structure holds one nibble per position plus one more, in 8-byte words. 15
        // positions need 16 nibbles, one word; 16 positions need 17 and take a second word, 16
        // bytes.
        EXPECT_EQ(engine.frame_struct_len(), c.frame_struct_len);
        EXPECT_EQ(engine.get_block_bitmap_size(), c.frame_struct_len * 2);
        EXPECT_EQ(engine.width_factor(), c.width_factor);
        EXPECT_EQ(engine.is_s4(), c.s4);
        EXPECT_EQ(engine.pads_widths(), c.padded);
        EXPECT_EQ(engine.row_pred_classes(), c.classes);
        const std::vector<uint32_t> words = u32_words(block_struct(engine));
        // The block structure is 64 bytes: one word for each type below TK_IP_TYPE_MAX and a
        // closing zero word, as CramSetupBlobs spells out.
        ASSERT_EQ(words.size(), 16u);
        // Word 2 describes type 2: the type plus one in the low 4 bits, the width in bits from bit
        // 4, and from bit 16 the 2 that CramSetupBlobs reads back as ip_height. With 12-byte IPs
        // that is 3 | 96 << 4 | 2 << 16.
        EXPECT_EQ(words[2], 3 | c.type2_bits << 4 | 2u << 16);
        std::vector<uint32_t> offsets;
        // Offsets are the running sum of the listed widths, so widths 6, 12 and 2 give offsets 0,
        // 6 and 18.
        uint32_t offset = 0;
        for (uint32_t e : c.ip_list) {
            offsets.push_back(offset);
            offset += e & 0xFFFF;
        }
        EXPECT_EQ(engine.ip_offsets(), offsets);
    }
}

// The blobs of a CRAM block of 2 rows of 2 frames with IPs of types 0, 2 and 7.
TEST(Tk2dEngineGrid, CramSetupBlobs) {
    // The sector coordinates set in the spec come back unchanged from sector_x and sector_y.
    GRID_SPEC spec;
    spec.in_sector = true;
    spec.x = 4;
    spec.y = 7;
    GRID_BLOCK grid(spec);
    const ORBEX_TK_2D_ENGINE engine(grid.block, true);
    EXPECT_EQ(engine.num_rows(), 2u);
    EXPECT_EQ(engine.ip_height(), 2u);
    EXPECT_EQ(engine.sector_x(), 4u);
    EXPECT_EQ(engine.sector_y(), 7u);

    std::vector<uint32_t> expected_words;
    for (uint32_t t = 0; t < TK_IP_TYPE_MAX; ++t) {
        // Every type below TK_IP_TYPE_MAX gets a word built from its fixed width in bits, even
        // types absent from the row; the list then ends with a zero word.
        expected_words.push_back((t + 1) | (8 * IP_WIDTHS[t]) << 4 | 2u << 16);
    }
    expected_words.push_back(0);
    EXPECT_EQ(u32_words(block_struct(engine)), expected_words);
    // Nibbles: type + 1 per position, low nibble first.
    EXPECT_EQ(frame_struct(engine), (BYTES{0x31, 0x08, 0, 0, 0, 0, 0, 0}));
    // The block bitmap starts all zero: 2 rows of 8 bytes, which is twice the frame-structure
    // length, as the grid test also expects.
    EXPECT_EQ(block_bitmap(engine), BYTES(16, 0));
}

TEST(Tk2dEngineGrid, EramSetupBlobs) {
    struct CASE {
        uint32_t brow_size;
        uint32_t col_count;
        uint32_t num_rows;
        uint32_t bitmap_size;
    };
    const CASE cases[] = {
        {3, 40, 6, 8},     // 24 nibbles in one 64-bit word
        {8, 40, 16, 8},    // 64 nibbles: exactly one word
        {8, 59, 16, 8},    // column blocks round down
        {17, 40, 34, 24},  // 136 nibbles: three words
    };
    // num_rows is brow_size times the column blocks. A column block is 20 columns, so 40 columns
    // give 2 and 59 round down to 2. The bitmap sizes fit four bits per row rounded up to 64-bit
    // words: 34 rows are 136 bits, three words, 24 bytes.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.brow_size);
        GRID_SPEC spec;
        spec.cram = false;
        spec.s4_mode = 1;
        spec.brow_size = c.brow_size;
        spec.brow_frame_size = 1;
        spec.eram_col_count = c.col_count;
        spec.ip_info = std::vector<uint32_t>{16};
        GRID_BLOCK grid(spec);
        const ORBEX_TK_2D_ENGINE engine(grid.block, false);
        EXPECT_FALSE(engine.is_cram());
        EXPECT_EQ(engine.num_rows(), c.num_rows);
        // The ERAM IP keeps its 2560 bytes with width factor 1 even under s4_mode 1. ERAM has no
        // frame structure, so that copy returns nothing.
        EXPECT_EQ(engine.ip_list(), std::vector<uint32_t>{entry(2560, 16)});
        EXPECT_EQ(engine.width_factor(), 1u);
        EXPECT_EQ(engine.eram_bbm_size(), c.bitmap_size);
        EXPECT_EQ(frame_struct(engine), BYTES{});
        EXPECT_EQ(block_bitmap(engine), BYTES(c.bitmap_size, 0));
        EXPECT_EQ(block_struct(engine).size(), 64u);
    }
}

// A default-built engine has no block. It reports CRAM with width factor 2 and copies nothing, but
// hashing trips the check on the missing block.
TEST(Tk2dEngineGrid, TopEngineHasNoGrid) {
    ORBEX_TK_2D_ENGINE top;
    EXPECT_EQ(top.block(), nullptr);
    EXPECT_TRUE(top.is_cram());
    EXPECT_EQ(top.width_factor(), 2u);
    // Without a block the copies return 0 before the destination is looked at; with a block, a
    // null destination trips the check instead.
    EXPECT_EQ(top.copy_block_struct(nullptr), 0u);
    EXPECT_EQ(top.copy_frame_struct(nullptr), 0u);
    EXPECT_EQ(top.copy_block_bitmap(nullptr), 0u);
    EXPECT_EQ(internal_error_text([&] { top.hash_sector(); }), "m_blk != NULL");
    // Only the top engine goes without a block, and it is a CRAM engine.
    EXPECT_EQ(internal_error_text([] { ORBEX_TK_2D_ENGINE eram(nullptr, false); }), "m_blk != NULL");
}

TEST(Tk2dEngineGrid, CopiesNeedADestination) {
    GRID_BLOCK grid{GRID_SPEC{}};
    const ORBEX_TK_2D_ENGINE engine(grid.block, true);
    EXPECT_EQ(internal_error_text([&] { engine.copy_block_struct(nullptr); }), "dest != NULL");
    EXPECT_EQ(internal_error_text([&] { engine.copy_frame_struct(nullptr); }), "dest != NULL");
    EXPECT_EQ(internal_error_text([&] { engine.copy_block_bitmap(nullptr); }), "dest != NULL");
}

// The description's IP lengths must match the fixed widths, except in 4-CNOC mode.
TEST(Tk2dEngineGrid, IpLengthsAgainstTheFixedWidths) {
    struct CASE {
        const char* name;
        std::function<void(GRID_SPEC&)> edit;
        std::string error;
    };
    const CASE cases[] = {
        {"a 17-row table reads as one row", [](GRID_SPEC& s) { s.dc_width = 1; }, "(no internal error)"},
        {"bits round down to bytes", [](GRID_SPEC& s) { s.dc_ip_length[0] += 7; }, "(no internal error)"},
        {"16 lengths",
         [](GRID_SPEC& s) {
             // Sixteen lengths are one short of TK_IP_TYPE_TOTAL_CNT, the count of types 0 to 16,
             // and both tables are checked for that size.
             s.dc_ip_length.resize(16);
             s.dc_width = 16;
             s.dc_s4_ip_length.resize(16);
         },
         "arg_size == TK_IP_TYPE_TOTAL_CNT"},
        {"no S4 lengths", [](GRID_SPEC& s) { s.dc_s4_ip_length.clear(); }, "arg_size == TK_IP_TYPE_TOTAL_CNT"},
        {"CRAM width of type 3", [](GRID_SPEC& s) { s.dc_ip_length[3] = 104; }, "m_ip_sizes[i] == s_ip_sizes[i]"},
        {"CRAM S4 width of type 14", [](GRID_SPEC& s) { s.dc_s4_ip_length[14] = 0; },
         "m_ip_s4_sizes[i] == s_ip_s4_sizes[i]"},
        {"CRAM ignores the ERAM width", [](GRID_SPEC& s) { s.dc_ip_length[16] = 8; }, "(no internal error)"},
        {"4-CNOC takes any width",
         [](GRID_SPEC& s) {
             // In 4-CNOC the description's widths are taken as given, so a changed CRAM width and
             // a changed S4 ERAM width are both accepted.
             s.qb_4cnoc = 1;
             s.dc_ip_length[3] = 104;
             s.dc_s4_ip_length[16] = 8;
         },
         "(no internal error)"},
        {"ERAM width of type 16",
         [](GRID_SPEC& s) {
             // An ERAM engine checks only the type-16 width; the next case shows it leaves the
             // CRAM widths alone.
             s.cram = false;
             s.ip_info = std::vector<uint32_t>{16};
             s.dc_ip_length[16] = 8;
         },
         "m_ip_sizes[i] == s_ip_sizes[i]"},
        {"ERAM ignores the CRAM widths",
         [](GRID_SPEC& s) {
             s.cram = false;
             s.ip_info = std::vector<uint32_t>{16};
             s.dc_ip_length[2] = 8;
             s.dc_s4_ip_length[2] = 8;
         },
         "(no internal error)"},
    };
    // internal_error_text returns the text of the failed check, or "(no internal error)" when the
    // engine is built without one.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        GRID_SPEC spec;
        c.edit(spec);
        GRID_BLOCK grid(spec);
        EXPECT_EQ(internal_error_text([&] { ORBEX_TK_2D_ENGINE engine(grid.block, spec.cram); }), c.error);
    }

    // In 4-CNOC mode the phantom IP keeps its fixed width whatever the description says.
    GRID_SPEC spec;
    // Type 14 is set to 0 in both tables, yet it still reads back as its fixed 4 and 8 bytes.
    spec.qb_4cnoc = 1;
    spec.dc_ip_length[14] = 0;
    spec.dc_s4_ip_length[14] = 0;
    GRID_BLOCK grid(spec);
    const ORBEX_TK_2D_ENGINE engine(grid.block, true);
    EXPECT_EQ(engine.ip_sizes()[14], 4u);
    EXPECT_EQ(engine.ip_s4_sizes()[14], 8u);
}

TEST(Tk2dEngineGrid, RefusedDescriptions) {
    struct CASE {
        const char* name;
        std::function<void(GRID_SPEC&)> edit;
        std::string error;
    };
    const CASE cases[] = {
        {"no BROW_SIZE", [](GRID_SPEC& s) { s.brow_size.reset(); }, "arg_size > 0"},
        {"no rows", [](GRID_SPEC& s) { s.brow_size = 0; }, "num_rows > 0"},
        {"no BROW_FRAME_SIZE", [](GRID_SPEC& s) { s.brow_frame_size.reset(); }, "arg_size > 0"},
        {"no frames per row", [](GRID_SPEC& s) { s.brow_frame_size = 0; }, "frames_per_row > 0"},
        {"ERAM columns per block 0",
         [](GRID_SPEC& s) {
             s.cram = false;
             s.eram_cols_per_block = 0;
         },
         "eram_bit_per_col > 0"},
        {"ERAM narrower than a column block",
         [](GRID_SPEC& s) {
             s.cram = false;
             s.eram_col_count = 19;
         },
         "eram_cols > 0"},
        {"ERAM rows past 32 bits",
         [](GRID_SPEC& s) {
             // ERAM rows are brow_size times the column blocks: 0x80000000 by 2 needs more than 32
             // bits, so construction is refused, with both figures in the message.
             s.cram = false;
             s.brow_size = 0x80000000u;
         },
         "ERAM grid of 2147483648 block rows by 2 column blocks exceeds 32 bits"},
        {"no IP_INFO", [](GRID_SPEC& s) { s.ip_info.reset(); }, "arg_width > 0"},
        {"IP type 15",
         [](GRID_SPEC& s) {
             // Types must be below TK_IP_TYPE_MAX or equal to the ERAM type 16; 15 is neither, and
             // 17 in the next case is refused the same way.
             s.ip_info = std::vector<uint32_t>{0, 15};
         },
         "(ip_type < TK_IP_TYPE_MAX) || (ip_type == TK_IP_TYPE_ERAM)"},
        {"IP type 17", [](GRID_SPEC& s) { s.ip_info = std::vector<uint32_t>{17}; },
         "(ip_type < TK_IP_TYPE_MAX) || (ip_type == TK_IP_TYPE_ERAM)"},
        {"IP type without DC IPs",
         [](GRID_SPEC& s) {
             // Type 7 has no s4_to_dc row, so it splits into no DC IPs and is refused just like a
             // row whose count is 0.
             s.s4_to_dc = {5, 0x10, 0, 2};
             s.ip_info = std::vector<uint32_t>{5, 7};
         },
         "dc_ip_cnt > 0"},
        {"DC IP count 0",
         [](GRID_SPEC& s) {
             s.s4_to_dc = {5, 0x10, 0, 0};
             s.ip_info = std::vector<uint32_t>{5};
         },
         "dc_ip_cnt > 0"},
        {"more DC IPs than a column holds",
         [](GRID_SPEC& s) {
             // In 4-CNOC one IP splits into at most 8 DC IPs, so a count of 9 is refused.
             s.qb_4cnoc = 1;
             s.s4_to_dc = {5, 0x10, 0, 9};
             s.ip_info = std::vector<uint32_t>{5};
         },
         "IP type 5 splits into 9 DC IPs; at most 8 fit"},
        {"DC IP type 15",
         [](GRID_SPEC& s) {
             s.s4_to_dc = {5, 0xF0, 0, 2};
             s.ip_info = std::vector<uint32_t>{5};
         },
         "(ip_type < TK_IP_TYPE_MAX) || (ip_type == TK_IP_TYPE_ERAM)"},
        {"IP wider than the IP list holds",
         [](GRID_SPEC& s) {
             // IP-list entries keep the width in 16 bits, so a width of 65536 bytes cannot be
             // listed.
             s.qb_4cnoc = 1;
             s.dc_ip_length[0] = 8 * 0x10000;
             s.ip_info = std::vector<uint32_t>{0};
         },
         "IP of type 0 is 65536 bytes wide; the IP list holds 16-bit widths"},
        {"IP bits past the block-structure field",
         [](GRID_SPEC& s) {
             // The block-structure word holds the width in bits between bit 4 and bit 16, 12 bits
             // wide, so 4096 bits do not fit.
             s.qb_4cnoc = 1;
             s.dc_ip_length[5] = 8 * 512;
         },
         "IP type 5 of 4096 bits does not fit the block structure"},
        {"frames per row past the block-structure field", [](GRID_SPEC& s) { s.brow_frame_size = 0x10000; },
         "65536 frames per row do not fit the block structure"},
        {"ERAM IP in a CRAM frame row",
         [](GRID_SPEC& s) {
             // Type 16 is valid only for ERAM; in a CRAM row it has no nibble code for the frame
             // structure.
             s.ip_info = std::vector<uint32_t>{0, 16};
         },
         "IP 1 of type 16 has no frame-structure code"},
        {"DC IPs overflowing the frame structure",
         [](GRID_SPEC& s) {
             // Three positions each split into 8 DC IPs of type 10, 24 in all. The 8-byte frame
             // structure holds 16 nibbles, so IP 16 is the first that does not fit.
             s.s4_to_dc = {10, 0xAAAAAAAA, 0, 8};
             s.ip_info = std::vector<uint32_t>{10, 10, 10};
         },
         "IP 16 lies past the 8-byte frame structure"},
        {"block bitmap past 32 bits", [](GRID_SPEC& s) { s.brow_size = 0x20000000u; },
         "Block bitmap of 536870912 rows by 8 bytes exceeds 32 bits"},
    };
    // The last case fails because 0x20000000 rows of 8 bytes come to 2^32 bytes, one past what 32
    // bits can count.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        GRID_SPEC spec;
        c.edit(spec);
        GRID_BLOCK grid(spec);
        EXPECT_EQ(internal_error_text([&] { ORBEX_TK_2D_ENGINE engine(grid.block, spec.cram); }), c.error);
    }
}

TEST(Tk2dEngineGrid, PaddedWidthsAndByteClasses) {
    GRID_SPEC plain_spec;
    GRID_BLOCK plain_grid(plain_spec);
    const ORBEX_TK_2D_ENGINE plain(plain_grid.block, true);
    GRID_SPEC padded_spec;
    padded_spec.advanced_s4 = 1;
    padded_spec.s4_mode = 3;
    GRID_BLOCK padded_grid(padded_spec);
    const ORBEX_TK_2D_ENGINE padded(padded_grid.block, true);

    struct WIDTH_CASE {
        uint32_t width, ip_type, plain, padded;
    };
    // Plain widths pass through unchanged. Padded widths grow by type: 12 bytes of type 2 become
    // 16, 2 of type 7 become 4, while 24 of type 4 and ERAM's 2560 stay as they are.
    const WIDTH_CASE widths[] = {
        {5, 0, 5, 8},    {8, 0, 8, 8}, {11, 9, 11, 12},        {12, 2, 12, 16},
        {24, 4, 24, 24}, {2, 7, 2, 4}, {2560, 16, 2560, 2560},
    };
    for (const WIDTH_CASE& c : widths) {
        EXPECT_EQ(plain.align_ip_width(c.width, c.ip_type), c.plain) << c.width << " of type " << c.ip_type;
        EXPECT_EQ(padded.align_ip_width(c.width, c.ip_type), c.padded) << c.width << " of type " << c.ip_type;
    }
    // Padding checks the type the same way construction does, so type 15 is refused.
    EXPECT_EQ(internal_error_text([&] { padded.align_ip_width(4, 15); }),
              "(ip_type < TK_IP_TYPE_MAX) || (ip_type == TK_IP_TYPE_ERAM)");

    struct CLASS_CASE {
        const ORBEX_TK_2D_ENGINE* engine;
        uint32_t ip_type, byte, expected;
    };
    // Plain type 0 drops from class 1 to 0 at byte 2. Padded type 0 moves to class 2 at byte 4,
    // and padded type 2 switches between classes 2 and 1 across its bytes. ERAM bytes are class 1
    // at both ends of their 2560.
    const CLASS_CASE classes[] = {
        {&plain, 0, 0, 1},   {&plain, 0, 1, 1},  {&plain, 0, 2, 0},   {&plain, 2, 0, 0},
        {&padded, 0, 0, 1},  {&padded, 0, 2, 1}, {&padded, 0, 4, 2},  {&padded, 0, 7, 2},
        {&padded, 2, 0, 2},  {&padded, 2, 5, 1}, {&padded, 2, 8, 2},  {&padded, 2, 32, 2},
        {&padded, 2, 36, 1}, {&padded, 4, 0, 0}, {&padded, 16, 0, 1}, {&padded, 16, 2559, 1},
    };
    for (const CLASS_CASE& c : classes) {
        EXPECT_EQ(c.engine->ip_byte_class(c.ip_type, c.byte), c.expected)
            << "type " << c.ip_type << " byte " << c.byte << (c.engine == &padded ? " (S4)" : "");
    }
}

}  // namespace
