/*
 * Checks the per-sector DC parameter records that ACCESS::dc_params builds for thread 0 of a
 * group, each ten 32-bit words read back with field. It also checks the PR row ranges from
 * ACCESS::bbm_offset and the S4 frame-size nibbles from ACCESS::write_sector_s4_fs. Each test
 * builds a fresh BENCH, describes sectors with SECTOR_SPEC, and makes the group before placing
 * them in thread 0. It then changes bench parameters or thread state before the call under test.
 * Failing cases compare the text of the internal error raised, and the others compare packed words
 * built with shifts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "tests/fixtures/tk_2d_tables.h"
#include "tests/group/test_group_descriptor_support.h"

namespace {

using namespace group_desc_test;

// Byte size of one record and the stride between slots; the small-record test shows it follows the
// DC_THREAD_PARAMS word count, 4 words giving 16 bytes.
constexpr uint32_t RECORD = 40;  // DC_THREAD_PARAMS of 10 words

// Reads the 32-bit word at a byte offset inside a record slot, for example slot 1, offset 12 reads
// bytes 52 to 55; offsets used here are multiples of 4 below RECORD.
uint32_t field(const BYTES& records, uint32_t slot, uint32_t offset) {
    return u32_at(records, slot * RECORD + offset);
}

// Only x and y are set; every other field keeps SECTOR_SPEC's defaults, which include
// CRAM_SPARE_ROWS and CRAM_ALGO since cases erase them, and which each case then edits on its own
// copy.
SECTOR_SPEC cram_sector(uint32_t x, uint32_t y) {
    SECTOR_SPEC s;
    s.x = x;
    s.y = y;
    return s;
}

// The 2D engine arguments of a block of 6 IP rows of 2 frames with IPs of types 0, 2 and
// 7: 3 IPs per row, a frame structure (and bitmap row) of 8 bytes, a bitmap of 48 bytes.
void add_engine_args(SECTOR_SPEC& s) {
    s.args["BROW_SIZE"] = {1, {6}};
    s.args["BROW_FRAME_SIZE"] = {1, {2}};
    s.args["DC_IP_LENGTH"] = {TK_IP_TYPE_TOTAL_CNT, tk_2d_tables::in_bits(tk_2d_tables::IP_WIDTHS)};
    s.args["DC_S4_IP_LENGTH"] = {TK_IP_TYPE_TOTAL_CNT, tk_2d_tables::in_bits(tk_2d_tables::IP_S4_WIDTHS)};
    s.args["IP_INFO"] = {1, {0, 2, 7}};
}

// Gives the block a CRAM 2D engine built from its arguments.
void give_engine(ORBEX_DBLOCK* block, bool cram = true) {
    // The parent's s4_mode is cleared first so it is already 0 when the engine is constructed from
    // the block; the block is handed the raw pointer from new.
    block->get_parent()->get_mgr_param()->s4_mode = 0;
    block->set_2d_engine(new ORBEX_TK_2D_ENGINE(block, cram));
}

// Group of `type` over the sectors in thread 0.
ORBEX_MBLOCK_GROUP& group_of(BENCH& bench, const std::string& type, const std::vector<SECTOR_SPEC>& sectors) {
    // The group is made before any sector is placed, and all sectors go to thread 0, the only
    // thread every ACCESS call in this file reads.
    ORBEX_MBLOCK_GROUP& group = bench.make_group(type);
    for (const SECTOR_SPEC& s : sectors) bench.place(s, 0);
    return group;
}

TEST(GroupTemplatesDcParams, CramRecord) {
    // Empty hooks leave the sector or bench as they are, zero expectations match words that stay
    // 0, and a non-empty error makes the case check the internal error text instead of the record.
    struct CASE {
        const char* name;
        std::string type = "CRAM";
        std::function<void(SECTOR_SPEC&)> sector = [](SECTOR_SPEC&) {};
        std::function<void(BENCH&, ORBEX_MBLOCK_GROUP&)> options = [](BENCH&, ORBEX_MBLOCK_GROUP&) {};
        uint32_t dr_words = 0;
        uint32_t spare_rows = 0;
        uint32_t s4_sector = 0;
        uint32_t s4_fs = 0;
        std::string error = "";
    };
    // Clears s4_mode after the group exists, so DR sizes are not doubled: DR0 64 and DR1 96 bits
    // become 2 and 3 words, packed as DR1 in the high half over DR0 in the low half, 3 << 16 | 2.
    const auto s4_off = [](BENCH& b, ORBEX_MBLOCK_GROUP&) { b.param().s4_mode = 0; };
    const CASE cases[] = {
        // DR0 64 and DR1 96 bits, doubled for S4 codes; spare row 2, so the S4 rows start at 0.
        {.name = "S4", .dr_words = 6 << 16 | 4, .s4_sector = 0x80000000u | 7},
        {.name = "no S4", .options = s4_off, .dr_words = 3 << 16 | 2},
        {.name = "CRAM_HIPI has no S4", .type = "CRAM_HIPI", .dr_words = 3 << 16 | 2},
        {.name = "advanced S4",
         .sector =
             [](SECTOR_SPEC& s) {
                 // Three advanced S4 frame sizes go into the word at 36 as nibbles, low first, so
                 // 1, 2, 3 read back as 0x0321; the word at 32 then carries 0xC0000000 in its top
                 // bits instead of 0x80000000.
                 s.advanced_s4 = true;
                 s.args["S4_FS_SIZE"] = {1, {4}};
                 s.args["SECTOR_S4_FS"] = {1, {1, 2, 3}};
             },
         .dr_words = 5 << 16 | 4,
         .s4_sector = 0xC0000000u | 7,
         .s4_fs = 0x0321},
        {.name = "spare row 0 starts the S4 rows at 1",
         .sector =
             [](SECTOR_SPEC& s) {
                 // With the spare row at 0 the S4 start row, held from bit 8 of the word at 32,
                 // becomes 1 (0x100), where the default spare row 2 leaves it at 0.
                 s.args["CRAM_SPARE_ROWS"] = {2, {0, 7}};
             },
         .dr_words = 6 << 16 | 4,
         .s4_sector = 0x80000100u | 7},
        {.name = "PR start row",
         .options =
             [](BENCH& b, ORBEX_MBLOCK_GROUP& g) {
                 // In PR mode the low half of the thread's spare row range for sector 0 supplies
                 // the S4 start row: 3 here gives 0x300 in the word at 32.
                 b.param().pr_mode = 1;
                 ACCESS::thread(g, 0).pr_maps().set_spare_row_range(0, 9 << 16 | 3);
             },
         .dr_words = 6 << 16 | 4,
         .s4_sector = 0x80000300u | 7},
        {.name = "PR start row on the spare row",
         .options =
             [](BENCH& b, ORBEX_MBLOCK_GROUP& g) {
                 // A low half of 2 equals the lower spare row 2, which the builder refuses with
                 // the error below.
                 b.param().pr_mode = 1;
                 ACCESS::thread(g, 0).pr_maps().set_spare_row_range(0, 9 << 16 | 2);
             },
         .error = "start_row != spare_row_lower"},
        {.name = "two spare rows",
         .sector =
             [](SECTOR_SPEC& s) {
                 // CRAM_ALGO 5 needs exactly two spare rows; the pairs 16..23 and 40..47 supply
                 // them, and the word at 28 reads the value 5 above the count 2, 5 << 8 | 2.
                 s.params["CRAM_ALGO"] = {5};
                 s.args["CRAM_SPARE_ROWS"] = {2, {16, 23, 40, 47}};
             },
         .options = s4_off,
         .dr_words = 3 << 16 | 2,
         .spare_rows = 5 << 8 | 2},
        {.name = "CRAM_ALGO 5 with one spare row",
         .sector = [](SECTOR_SPEC& s) { s.params["CRAM_ALGO"] = {5}; },
         .error = "number_spare_rows == 2"},
        {.name = "spare rows shorter than a row",
         .sector =
             [](SECTOR_SPEC& s) {
                 // One pair spanning 16..19 counts as no spare row at all, unlike the 16..23 pairs
                 // that count as one each.
                 s.args["CRAM_SPARE_ROWS"] = {2, {16, 19}};
             },
         .error = "number_spare_rows > 0"},
        {.name = "no DR1",
         .sector =
             [](SECTOR_SPEC& s) {
                 // DRAS holds DR0 bits then DR1 bits; a DR1 of 0 fails the check that both are
                 // non-zero.
                 s.params["DRAS"] = {64, 0};
             },
         .error = "dr0_bits != 0 && dr1_bits != 0"},
        {.name = "no spare rows",
         .sector = [](SECTOR_SPEC& s) { s.args.erase("CRAM_SPARE_ROWS"); },
         .error = "blk->get_arg_size(\"CRAM_SPARE_ROWS\") > 0"},
        {.name = "no CRAM_ALGO",
         .sector = [](SECTOR_SPEC& s) { s.params.erase("CRAM_ALGO"); },
         .error = "blk->get_param_size(\"CRAM_ALGO\") > 0"},
    };
    // Each case gets a fresh bench and a sector at 3, 7, so no case sees another's group or
    // parameters; options run after the group exists because some of them reach into its thread.
    for (const CASE& c : cases) {
        BENCH bench;
        SECTOR_SPEC sector = cram_sector(3, 7);
        sector.block = c.type;
        c.sector(sector);
        ORBEX_MBLOCK_GROUP& group = group_of(bench, c.type, {sector});
        c.options(bench, group);
        if (!c.error.empty()) {
            EXPECT_EQ(internal_error_text([&] { ACCESS::dc_params(group, 0); }), c.error) << c.name;
            continue;
        }
        // One sector gives exactly one 40-byte record; with no 2D engine the words at 4 to 24 stay
        // 0, so only the DR, spare row and S4 words differ by case.
        const BYTES records = ACCESS::dc_params(group, 0);
        ASSERT_EQ(records.size(), RECORD) << c.name;
        EXPECT_EQ(field(records, 0, 0), c.dr_words) << c.name;
        EXPECT_EQ(field(records, 0, 28), c.spare_rows) << c.name;
        EXPECT_EQ(field(records, 0, 32), c.s4_sector) << c.name;
        EXPECT_EQ(field(records, 0, 36), c.s4_fs) << c.name;
        for (uint32_t offset : {4u, 8u, 12u, 16u, 20u, 24u}) EXPECT_EQ(field(records, 0, offset), 0u) << c.name;
    }
}

// The top byte of the word at 28 takes the sector's column group from the device file named in
// TOP_SPEC: for rz8, x 1 gives 0, x 4 and 6 give 1, x 8 gives 2 and x 9 finds none, while rz9 puts
// x 9 in group 0; the low bits stay 5 << 8 | 2 from CRAM_ALGO 5 and the two spare rows.
TEST(GroupTemplatesDcParams, SectorColumnGroupsOfTheDeviceFile) {
    struct CASE {
        std::string file;
        uint32_t x;
        uint32_t group;
        std::string error;
    };
    const CASE cases[] = {
        {"rz8", 1, 0, ""},
        {"rz8", 4, 1, ""},
        {"rz8", 8, 2, ""},
        // Found by the file's name whatever folder it lies in, also with the loader's ".ddb".
        {"rz8.ddb", 6, 1, ""},
        {"rz8", 9, 0, "found == TRUE"},
        {"rz9", 9, 0, ""},
    };
    for (const CASE& c : cases) {
        TOP_SPEC top;
        top.file = c.file;
        BENCH bench(top);
        bench.param().s4_mode = 0;
        SECTOR_SPEC sector = cram_sector(c.x, 1);
        sector.params["CRAM_ALGO"] = {5};
        sector.args["CRAM_SPARE_ROWS"] = {2, {16, 23, 40, 47}};
        ORBEX_MBLOCK_GROUP& group = group_of(bench, "CRAM", {sector});
        if (!c.error.empty()) {
            EXPECT_EQ(internal_error_text([&] { ACCESS::dc_params(group, 0); }), c.error) << c.file << " " << c.x;
            continue;
        }
        EXPECT_EQ(field(ACCESS::dc_params(group, 0), 0, 28), c.group << 24 | 5 << 8 | 2) << c.file << " " << c.x;
    }
}

TEST(GroupTemplatesDcParams, SecondTargetSectorsTakeTheRecordsFromSlotTwo) {
    BENCH bench;
    bench.param().s4_mode = 0;
    std::vector<SECTOR_SPEC> sectors;
    // DR0 of 32, 64 and 96 bits with DR1 of 32 give words 1 << 16 | 1, 2 and 3, so word 0 of each
    // record tells which sector it came from.
    for (uint32_t i = 0; i < 3; ++i) {
        SECTOR_SPEC s = cram_sector(3 + i, 1);
        s.params["DRAS"] = {32 * (i + 1), 32};
        sectors.push_back(s);
    }
    ORBEX_MBLOCK_GROUP& group = group_of(bench, "CRAM", sectors);
    // Sector 0 of thread 0 is flagged before any record is built.
    ACCESS::thread(group, 0).members().set_sector_flag(0, 1);
    // Outside test mode the flags do not count.
    BYTES records = ACCESS::dc_params(group, 0);
    ASSERT_EQ(records.size(), 3 * RECORD);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(field(records, i, 0), 1u << 16 | (i + 1));

    // In test mode the flagged sector's record moves to slot 2 and the other two move up in order,
    // giving 2, 3, then 1.
    ACCESS::test_mode(group) = 1;
    records = ACCESS::dc_params(group, 0);
    ASSERT_EQ(records.size(), 3 * RECORD);
    EXPECT_EQ(field(records, 0, 0), 1u << 16 | 2);
    EXPECT_EQ(field(records, 1, 0), 1u << 16 | 3);
    EXPECT_EQ(field(records, 2, 0), 1u << 16 | 1);
}

TEST(GroupTemplatesDcParams, RecordsNeverLandPastTheThreadsRecords) {
    // Five sectors in a thread: the descriptor counts no record for it.
    BENCH bench;
    bench.param().s4_mode = 0;
    std::vector<SECTOR_SPEC> sectors;
    for (uint32_t x = 1; x <= 5; ++x) sectors.push_back(cram_sector(x, 1));
    ORBEX_MBLOCK_GROUP& group = group_of(bench, "CRAM", sectors);
    // Keeps the first four blocks and writes them back, so the thread's block list is out of step
    // with the five sectors placed.
    std::vector<ORBEX_BLOCK*> four_blocks = ACCESS::thread(group, 0).members().blocks();
    four_blocks.resize(4);
    ACCESS::thread(group, 0).members().set_blocks(four_blocks);
    EXPECT_EQ(internal_error_text([&] { ACCESS::dc_params(group, 0); }),
              "DC parameter record 0 of DC thread 0 is past its 0 records");

    // A record smaller than the fields written.
    TOP_SPEC top;
    // 4 words make a 16-byte record, too small for the S4 word at offset 32, so the write is
    // refused with both sizes in the message.
    top.words["DC_THREAD_PARAMS"] = 4;
    BENCH small(top);
    ORBEX_MBLOCK_GROUP& small_group = group_of(small, "CRAM", {cram_sector(3, 1)});
    EXPECT_EQ(internal_error_text([&] { ACCESS::dc_params(small_group, 0); }),
              "DC parameter record of 16 bytes has no field of 4 bytes at offset 32");
}

TEST(GroupTemplatesDcParams, EramColumnBlocks) {
    BENCH bench;
    SECTOR_SPEC sector = eram_sector(3, 1);
    ORBEX_MBLOCK_GROUP& group = group_of(bench, "ERAM", {sector});
    const BYTES records = ACCESS::dc_params(group, 0);
    // eram_sector's defaults put 2 in the word at 16 and leave the DR word at 0.
    EXPECT_EQ(field(records, 0, 16), 2u);
    EXPECT_EQ(field(records, 0, 0), 0u);

    BENCH broken;
    // The same spec is reused on a fresh bench with only ERAM_COLS_PER_BLOCK set to 0, which fails
    // the check that columns and bits per column are positive.
    sector.params["ERAM_COLS_PER_BLOCK"] = {0};
    ORBEX_MBLOCK_GROUP& broken_group = group_of(broken, "ERAM", {sector});
    EXPECT_EQ(internal_error_text([&] { ACCESS::dc_params(broken_group, 0); }), "col_count > 0 && bits_per_col > 0");
}

TEST(GroupTemplatesDcParams, TwoDimensionalSetUpOffsetsRunOverTheThreadsBlocks) {
    BENCH bench;
    bench.param().s4_mode = 0;
    std::vector<SECTOR_SPEC> sectors;
    // Both sectors carry the same engine args, so both blocks get structures of the same sizes
    // laid out one after the other.
    for (uint32_t x : {3u, 4u}) {
        SECTOR_SPEC s = cram_sector(x, 1);
        add_engine_args(s);
        sectors.push_back(s);
    }
    ORBEX_MBLOCK_GROUP& group = group_of(bench, "CRAM", sectors);
    for (ORBEX_BLOCK* block : ACCESS::thread(group, 0).members().blocks())
        give_engine(dynamic_cast<ORBEX_DBLOCK*>(block));

    const BYTES records = ACCESS::dc_params(group, 0);
    // Block 0 at 0: block structure 0, frame structure 64, bitmap 72 (48 bytes).
    EXPECT_EQ(field(records, 0, 4), 3u << 8 | 15);
    EXPECT_EQ(field(records, 0, 8), 0u);
    EXPECT_EQ(field(records, 0, 12), 64u / 8 | (72u / 8) << 16);
    EXPECT_EQ(field(records, 0, 20), 72u / 8);
    // Block 1 at 120: block structure 120, frame structure 184, bitmap 192.
    EXPECT_EQ(field(records, 1, 8), 120u / 8);
    EXPECT_EQ(field(records, 1, 12), 184u / 8 | (192u / 8) << 16);
    EXPECT_EQ(field(records, 1, 20), 192u / 8);
    EXPECT_EQ(field(records, 1, 24), 0u);
}

TEST(GroupTemplatesDcParams, BlockBitmapRowRangeOfPartialReconfiguration) {
    struct CASE {
        const char* name;
        std::string type;
        int32_t pr_mode;
        uint32_t tk_2d;
        bool sector52;
        uint32_t range;
    };
    // Bitmap of 48 bytes over the group's 6 IP rows: 1 byte per row; PR rows 1 to 3.
    const CASE cases[] = {
        {"CRAM, PR 1, 2D", "CRAM", 1, 1, false, 3u << 16 | 1},
        {"CRAM_HIPI", "CRAM_HIPI", 1, 1, false, 0},
        {"PR 2", "CRAM", 2, 1, false, 0},
        {"no CRAM 2D", "CRAM", 1, 2, false, 0},
        {"sector 5,2", "CRAM", 1, 1, true, 0},
    };
    // Only CRAM with pr_mode 1, tk_2d_compression 1 and sector52 off returns the range 3 << 16 | 1
    // as set; each other case changes one of these and gets 0.
    for (const CASE& c : cases) {
        BENCH bench;
        bench.param().pr_mode = c.pr_mode;
        bench.param().tk_2d_compression = c.tk_2d;
        SECTOR_SPEC s = cram_sector(3, 1);
        s.block = c.type;
        add_engine_args(s);
        ORBEX_MBLOCK_GROUP& group = group_of(bench, c.type, {s});
        give_engine(dynamic_cast<ORBEX_DBLOCK*>(ACCESS::thread(group, 0).members().blocks()[0]));
        // The range packs the end row in the high half and the start row in the low half, here
        // rows 1 to 3.
        ACCESS::thread(group, 0).pr_maps().set_row_range(0, 3u << 16 | 1);
        ACCESS::sector52(group) = c.sector52;
        EXPECT_EQ(ACCESS::bbm_offset(group, 0, 0), c.range) << c.name;
    }

    // The record carries the range as given with advanced S4, else its length; the
    // bitmap offset moves by the range's start.
    for (const bool advanced : {false, true}) {
        BENCH bench;
        bench.param().pr_mode = 1;
        bench.param().tk_2d_compression = 1;
        bench.param().advanced_s4 = advanced;
        bench.param().s4_mode = 0;
        SECTOR_SPEC s = cram_sector(3, 1);
        add_engine_args(s);
        ORBEX_MBLOCK_GROUP& group = group_of(bench, "CRAM", {s});
        give_engine(dynamic_cast<ORBEX_DBLOCK*>(ACCESS::thread(group, 0).members().blocks()[0]));
        // Rows 8 to 12: without advanced S4 the word at 24 holds the length 12 - 8 = 4 in its high
        // half, and in both modes the bitmap offset at 20 moves from 72 by 8 rows of 1 byte to 80,
        // stored as 10.
        ACCESS::thread(group, 0).pr_maps().set_row_range(0, 12u << 16 | 8);
        const BYTES records = ACCESS::dc_params(group, 0);
        EXPECT_EQ(field(records, 0, 24), advanced ? 12u << 16 | 8 : 4u << 16);
        EXPECT_EQ(field(records, 0, 20), (72u + 8) / 8);
    }
}

TEST(GroupTemplatesDcParams, BlockBitmapRowRangeChecks) {
    struct CASE {
        const char* name;
        bool engine;
        uint32_t rows;
        std::string error;
    };
    const CASE cases[] = {
        {"no engine", false, 3u << 16 | 1, "eng != nullptr"},
        {"no end row", true, 1, "end_pr_row > 0"},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        bench.param().pr_mode = 1;
        bench.param().tk_2d_compression = 1;
        SECTOR_SPEC s = cram_sector(3, 1);
        add_engine_args(s);
        ORBEX_MBLOCK_GROUP& group = group_of(bench, "CRAM", {s});
        if (c.engine) give_engine(dynamic_cast<ORBEX_DBLOCK*>(ACCESS::thread(group, 0).members().blocks()[0]));
        // A range of 1 leaves the end row in the high half at 0; the no-engine case uses a valid
        // range, so only the missing engine is reported.
        ACCESS::thread(group, 0).pr_maps().set_row_range(0, c.rows);
        EXPECT_EQ(internal_error_text([&] { ACCESS::bbm_offset(group, 0, 0); }), c.error) << c.name;
    }
}

TEST(GroupTemplatesDcParams, SectorS4FrameSizes) {
    struct CASE {
        const char* name;
        std::vector<std::pair<std::string, SECTOR_SPEC::ARG>> args;
        BYTES bytes;
        std::string error;
    };
    // Five codes 1 to 5 pack as 0x21, 0x43, then 0x05 with the odd code alone, and a two-column
    // table is read as its four values in order, giving 0xBA, 0xDC; the errors need one positive
    // size, at least one code, no more codes than the size, and codes below 16.
    const CASE cases[] = {
        {"nibbles, low first",
         {{"S4_FS_SIZE", {1, {5}}}, {"SECTOR_S4_FS", {1, {1, 2, 3, 4, 5}}}},
         {0x21, 0x43, 0x05, 0xEE},
         ""},
        {"a table of two columns",
         {{"S4_FS_SIZE", {1, {4}}}, {"SECTOR_S4_FS", {2, {0xA, 0xB, 0xC, 0xD}}}},
         {0xBA, 0xDC, 0x00, 0xEE},
         ""},
        {"no size", {{"SECTOR_S4_FS", {1, {1}}}}, {}, "arg_size == 1"},
        {"size 0", {{"S4_FS_SIZE", {1, {0}}}, {"SECTOR_S4_FS", {1, {1}}}}, {}, "arg_val > 0"},
        {"no sizes", {{"S4_FS_SIZE", {1, {4}}}}, {}, "arg_size > 0"},
        {"more sizes than the count",
         {{"S4_FS_SIZE", {1, {2}}}, {"SECTOR_S4_FS", {1, {1, 2, 3}}}},
         {},
         "arg_size <= fs_size"},
        {"code wider than a nibble",
         {{"S4_FS_SIZE", {1, {2}}}, {"SECTOR_S4_FS", {1, {1, 16}}}},
         {},
         "SECTOR_S4_FS value 16 does not fit a nibble"},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        SECTOR_SPEC s = cram_sector(3, 1);
        for (const auto& [type, arg] : c.args) s.args[type] = arg;
        // The block is made alone with bench.sector and the group afterwards, since
        // write_sector_s4_fs takes the block directly rather than finding it in a thread.
        ORBEX_DBLOCK* block = bench.sector(s);
        ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
        // Bytes past the nibbles keep what they held.
        BYTES out{0, 0, 0, 0xEE};
        if (c.error.empty()) {
            ACCESS::write_sector_s4_fs(group, block, out.data());
            EXPECT_EQ(out, c.bytes) << c.name;
        } else {
            EXPECT_EQ(internal_error_text([&] { ACCESS::write_sector_s4_fs(group, block, out.data()); }), c.error)
                << c.name;
        }
    }
}

}  // namespace
