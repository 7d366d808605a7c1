/*
 * Checks the byte layout of a group's descriptor: optional pre-actions, then the descriptor action
 * (a fixed header, then per DC thread a header, parameter records and command templates, then a
 * page bitmap), then optional post-actions. Each test builds a BENCH with a top generator and
 * places sectors into DC threads or only sizes the threads. It then runs create_descriptor,
 * directly or through collect_data, and reads the result as 32-bit words at fixed offsets. Other
 * cases check the flags word, the per-thread template word, the page bitmap, and the internal
 * errors raised by missing or undersized header blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/group/test_group_descriptor_support.h"

namespace {

using namespace group_desc_test;

// Reads count consecutive 32-bit words with u32_at, stepping 4 bytes from offset; callers pass
// ranges that lie inside the descriptor.
std::vector<uint32_t> words_at(const BYTES& bytes, uint64_t offset, uint32_t count) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < count; ++i) words.push_back(u32_at(bytes, offset + 4 * i));
    return words;
}

// A CRAM sector of two 40-byte frames (80 bytes of data).
SECTOR_SPEC cram_sector(uint32_t x, uint32_t y) {
    // Only frame size and count are set here; the other fields keep SECTOR_SPEC's CRAM defaults,
    // such as the 96-bit DR1 that sizes the post-actions below.
    SECTOR_SPEC s;
    s.x = x;
    s.y = y;
    s.frame_bytes = 40;
    s.frames = 2;
    return s;
}

// An empty group of `type` whose threads carry the given bytes.
ORBEX_MBLOCK_GROUP& sized_group(BENCH& bench, const std::string& type, uint32_t size0, uint32_t size1,
                                const std::string& subtype = "") {
    // No sectors are placed, so there are no records or templates; the descriptor holds the fixed
    // header, two empty thread headers and a page bitmap derived from the two sizes alone.
    ORBEX_MBLOCK_GROUP& group = bench.make_group(type, subtype);
    ACCESS::thread(group, 0).set_thread_size(size0);
    ACCESS::thread(group, 1).set_thread_size(size1);
    return group;
}

TEST(GroupDescriptor, CramGroupLayoutAfterCollectingData) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
    // add_sector leaves each data block unresolved; collect_data(false) finds the sectors' CRAM
    // blocks, fills thread 0 and builds the descriptor, so no create_descriptor call is made here.
    bench.add_sector(cram_sector(3, 2), 0);
    bench.add_sector(cram_sector(4, 2), 0);
    group.collect_data(false);

    const BYTES d = ACCESS::descriptor(group);
    // 432 = 76 bytes of pre-actions (two 32-byte CNOC sends and a 12-byte delay) + 276 bytes of
    // descriptor action + 80 bytes of post-actions (two 40-byte sends).
    ASSERT_EQ(group.get_group_descriptor_size(), 432u);
    ASSERT_EQ(d.size(), 432u);
    // Pre-actions: a CRAM write command to each sector, then the write delay.
    EXPECT_EQ(words_at(d, 0, 8), (std::vector<uint32_t>{22, 32, 1, 0, cnoc_word(3, 2), cnt_word(6, 1), 0, 0x1008}));
    EXPECT_EQ(words_at(d, 32, 8), (std::vector<uint32_t>{22, 32, 1, 0, cnoc_word(4, 2), cnt_word(6, 1), 0, 0x1008}));
    EXPECT_EQ(words_at(d, 64, 3), (std::vector<uint32_t>{24, 12, 20480}));
    // The descriptor action: body from here to the end of the page bitmap.
    EXPECT_EQ(words_at(d, 76, 6), (std::vector<uint32_t>{23, 276, 1, 0, 1, 0}));
    // Thread 0's header at 100 holds 2 records, 6 templates and BROW_SIZE 6 over BROW_FRAME_SIZE
    // 8; its body then runs 12 + 2 * 40 + 6 * 24 bytes, to 336.
    EXPECT_EQ(words_at(d, 100, 3), (std::vector<uint32_t>{2, 6, 6 << 8 | 8}));
    // DC parameter records (S4: doubled widths; S4 rows from 0 of sector row 2).
    for (uint32_t r = 0; r < 2; ++r) {
        // The records sit back to back at 112 and 152, one 40-byte DC_THREAD_PARAMS record per
        // sector of thread 0.
        EXPECT_EQ(u32_at(d, 112 + 40 * r), 6u << 16 | 4);
        EXPECT_EQ(u32_at(d, 112 + 40 * r + 32), 0x80000002u);
    }
    const BYTES templates = ACCESS::templates(group, 0);
    // The templates inside the descriptor must match what fill_templates writes for thread 0 on
    // its own, so both paths share one layout.
    EXPECT_EQ(BYTES(d.begin() + 192, d.begin() + 336), templates);
    // Thread 1 is empty but still gets its 12-byte header with zero counts and the row sizes; at
    // 348 comes a one-word page bitmap that marks no thread 1 page.
    EXPECT_EQ(words_at(d, 336, 3), (std::vector<uint32_t>{0, 0, 6 << 8 | 8}));
    EXPECT_EQ(u32_at(d, 348), 0u);
    // Post-actions: zeros through each sector's DR1 register (96 bits).
    for (uint32_t s = 0; s < 2; ++s) {
        // Each post-action is a 28-byte send header plus 12 zero bytes for the 96-bit DR1, to AREG
        // 4 at offset 4096, which gives a length word of 40.
        EXPECT_EQ(words_at(d, 352 + 40 * s, 10),
                  (std::vector<uint32_t>{22, 40, 1, 0, cnoc_word(3 + s, 2), cnt_word(6, 4), 4096, 0, 0, 0}));
    }
    // The collected frame data fits one 4096-byte page, which matches the page count of 1 in the
    // descriptor action's word 2.
    EXPECT_EQ(group.get_group_full_size(), 432u + 4096);
    BYTES copy(432);
    // get_group_descriptor_data copies all 432 bytes, including the pre- and post-actions.
    group.get_group_descriptor_data(copy.data(), 432);
    EXPECT_EQ(copy, d);
}

TEST(GroupDescriptor, GroupsWithoutDeviceActionsStartWithTheDescriptorAction) {
    struct CASE {
        const char* name;
        std::string type;
        std::function<SECTOR_SPEC(uint32_t)> sector;
        int32_t pr_mode;
        uint32_t post;
    };
    const auto plain = [](const char* type) { return [type](uint32_t x) { return plain_sector(type, x); }; };
    const auto cram = [](uint32_t x) { return cram_sector(x, 1); };
    const CASE cases[] = {
        {"FW", "FW", plain("FW_PARAMS"), 0, 0},
        {"BRAM", "BRAM", plain("BRAM"), 0, 0},
        {"IO_CSR", "IO_CSR", plain("IO_CSR"), 0, 0},
        {"REGSCAN without markers", "REGSCAN", plain("REGSCAN"), 0, 0},
        {"ERAM PR 1", "ERAM", [](uint32_t x) { return eram_sector(x, 1); }, 1, 0},
        // CRAM in PR mode 2 keeps its post-actions: 12 DR1 bytes per sector.
        {"CRAM PR 2", "CRAM", cram, 2, 2 * 40},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        bench.param().pr_mode = c.pr_mode;
        ORBEX_MBLOCK_GROUP& group = bench.make_group(c.type);
        bench.place(c.sector(3), 0);
        bench.place(c.sector(4), 0);
        // 5000 bytes in thread 0 span two 4096-byte pages, which is the 2 expected in word 2 of
        // the descriptor action.
        ACCESS::thread(group, 0).set_thread_size(5000);
        ACCESS::create_descriptor(group);
        const BYTES d = ACCESS::descriptor(group);
        // With pre_size 0 the descriptor action starts at offset 0, and its word 1 counts the
        // whole descriptor except the post-actions.
        EXPECT_EQ(ACCESS::pre_size(group), 0u) << c.name;
        EXPECT_EQ(ACCESS::post_size(group), c.post) << c.name;
        EXPECT_EQ(words_at(d, 0, 3), (std::vector<uint32_t>{23, static_cast<uint32_t>(d.size() - c.post), 2}))
            << c.name;
    }
}

TEST(GroupDescriptor, PageBitmapMarksThePagesOfThreadOne) {
    struct CASE {
        uint32_t size0;
        uint32_t size1;
        uint32_t pages;
        BYTES bitmap;
    };
    // The expected bitmaps fit pages handed out alternately, thread 0 first, while both threads
    // have pages left, with only thread 1's pages marked. For example, with 12000 and 100 bytes,
    // pages 0, 2 and 3 go to thread 0 and page 1 to thread 1, which gives 0x02. The bitmap grows
    // in whole 32-bit words, so 41 pages need 8 bytes and no pages need none.
    const CASE cases[] = {
        {12000, 100, 4, {0x02, 0, 0, 0}},
        {4096, 9000, 4, {0x0E, 0, 0, 0}},
        // An inactive thread has no pages: thread 1's pages come first.
        {0, 5000, 2, {0x03, 0, 0, 0}},
        {8192, 0, 2, {0, 0, 0, 0}},
        {40 * 4096, 1, 41, {0x02, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, 0, {}},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = sized_group(bench, "FW", c.size0, c.size1);
        ACCESS::create_descriptor(group);
        const BYTES d = ACCESS::descriptor(group);
        // 48 = a 24-byte descriptor-action header plus two 12-byte thread headers; an FW group has
        // no pre- or post-actions, so word 1 equals the whole size.
        ASSERT_EQ(d.size(), 48 + c.bitmap.size()) << c.size0 << " " << c.size1;
        EXPECT_EQ(u32_at(d, 8), c.pages);
        EXPECT_EQ(u32_at(d, 4), d.size());
        EXPECT_EQ(BYTES(d.begin() + 48, d.end()), c.bitmap) << c.size0 << " " << c.size1;
        EXPECT_EQ(group.get_group_full_size(), d.size() + 4096 * c.pages);
    }
}

TEST(GroupDescriptor, Flags) {
    struct CASE {
        const char* name;
        std::string type;
        std::string subtype;
        std::function<void(BENCH&)> options;
        uint32_t flags;
        bool sector52 = false;
        bool codebook = false;
    };
    const auto none = [](BENCH&) {};
    const auto cram_2d = [](BENCH& b) { b.param().tk_2d_compression = 1; };
    const auto remap = [](BENCH& b) { b.param().codebook_remap = 1; };
    const auto advanced = [](BENCH& b) { b.param().advanced_s4 = 1; };
    // The expected flags follow the options. Test mode gives 0x2 and hides flag 4. 0x8 needs
    // remap, the top's CRAM codebook and a CRAM group. 0x10 needs CRAM with tk_2d_compression 1
    // (not sector 5,2), or ERAM with 2; PR 1 adds 0x20. 0x800 needs s4_mode other than 0 and a
    // type other than CRAM_HIPI. IO groups, and FW of subtype IO or IO_CONF, give 0x1000000.
    const CASE cases[] = {
        {"plain", "CRAM", "", none, 0},
        {"test mode", "CRAM", "", [](BENCH& b) { b.param().tk_test_mode = 1; }, 0x2},
        {"flag 4", "CRAM", "", [](BENCH& b) { b.param().group_desc_flag4 = 1; }, 0x4},
        {"flag 4 in test mode", "CRAM", "",
         [](BENCH& b) {
             b.param().group_desc_flag4 = 1;
             b.param().tk_test_mode = 1;
         },
         0x2},
        {"codebook of the group's type", "CRAM", "", remap, 0x8, false, true},
        {"codebook of another type", "ERAM", "", remap, 0, false, true},
        {"codebook without remap", "CRAM", "", none, 0, false, true},
        {"CRAM 2D", "CRAM", "", cram_2d, 0x10},
        {"CRAM 2D with PR 1", "CRAM", "",
         [](BENCH& b) {
             b.param().tk_2d_compression = 1;
             b.param().pr_mode = 1;
         },
         0x30},
        {"CRAM 2D of sector 5,2", "CRAM", "", cram_2d, 0, true},
        {"CRAM_HIPI 2D", "CRAM_HIPI", "", cram_2d, 0},
        {"ERAM 2D", "ERAM", "", [](BENCH& b) { b.param().tk_2d_compression = 2; }, 0x10},
        {"ERAM with the CRAM 2D bit", "ERAM", "", cram_2d, 0},
        {"advanced S4", "CRAM", "", advanced, 0x800},
        {"advanced without S4", "CRAM", "",
         [](BENCH& b) {
             b.param().advanced_s4 = 1;
             b.param().s4_mode = 0;
         },
         0},
        {"advanced S4 CRAM_HIPI", "CRAM_HIPI", "", advanced, 0},
        {"IO_CSR", "IO_CSR", "", none, 0x1000000},
        {"IO_SERIAL", "IO_SERIAL", "", none, 0x1000000},
        {"IO_BBUS", "IO_BBUS", "", none, 0x1000000},
        {"IO firmware", "FW", "IO", none, 0x1000000},
        {"IO_CONF firmware", "FW", "IO_CONF", none, 0x1000000},
        {"other firmware", "FW", "LSM", none, 0},
        {"IO subtype of a register-scan group", "REGSCAN", "IO", none, 0},
    };
    for (const CASE& c : cases) {
        TOP_SPEC top;
        // The codebook parameter is part of the top description, so it must be set before BENCH
        // registers and processes that description.
        top.cram_codebook = c.codebook;
        BENCH bench(top);
        c.options(bench);
        ORBEX_MBLOCK_GROUP& group = sized_group(bench, c.type, 0, 0, c.subtype);
        // sector52 has no TOP_SPEC or BENCH option and is set on the group directly; it is true
        // only in the sector 5,2 case, where it drops the CRAM 2D bit.
        ACCESS::sector52(group) = c.sector52;
        ACCESS::create_descriptor(group);
        const BYTES d = ACCESS::descriptor(group);
        // The flags are word 3 of the descriptor action, which follows any pre-actions; the check
        // for code 23 confirms that offset.
        const uint32_t at = ACCESS::pre_size(group);
        EXPECT_EQ(u32_at(d, at), 23u) << c.name;
        EXPECT_EQ(u32_at(d, at + 12), c.flags) << c.name;
    }
}

TEST(GroupDescriptor, TemplateWordOfAThread) {
    // A 4-CNOC ERAM thread interleaved over both CNOC targets: two sectors on each.
    {
        BENCH bench;
        bench.param().qb_4cnoc = 1;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("ERAM");
        group.enable_interleaving(true);
        for (uint32_t x = 3; x <= 6; ++x) bench.place(eram_sector(x, 1), 0);
        ORBEX_DC_THREAD& dc = ACCESS::thread(group, 0);
        dc.members().set_sector_flag(1, true);
        dc.members().set_sector_flag(3, true);
        dc.members().set_flag_mode(1);
        dc.set_thread_size(1);
        ACCESS::test_mode(group) = 1;
        ACCESS::create_descriptor(group);
        const BYTES d = ACCESS::descriptor(group);
        // Adding 24 skips the descriptor-action header to thread 0's header: word 0 counts 4
        // records, one per sector, and word 1 is the template word.
        const uint32_t at = ACCESS::pre_size(group) + 24;
        EXPECT_EQ(u32_at(d, at), 4u);
        // The two template counts take bits 0-7 and 8-15, 5 each here; bits 16 and up hold 0xB,
        // which includes the bits of flagged sectors 1 and 3.
        EXPECT_EQ(u32_at(d, at + 4), 5u | 5u << 8 | (0x1u | 1u << 1 | 1u << 3) << 16);
    }
    // A paired 2D CRAM thread: the second sector is on the second target.
    {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
        bench.place(cram_sector(3, 1), 0);
        bench.place(cram_sector(4, 1), 0);
        ORBEX_DC_THREAD& dc = ACCESS::thread(group, 0);
        dc.set_paired_2d(1);
        dc.set_thread_size(1);
        ACCESS::create_descriptor(group);
        const BYTES d = ACCESS::descriptor(group);
        // Word 1 of thread 0's header: both template counts are 4, and bit 24 is set for the
        // paired 2D thread.
        EXPECT_EQ(u32_at(d, ACCESS::pre_size(group) + 28), 4u | 4u << 8 | 1u << 24);
    }
    // More templates than the word's count field holds.
    {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("ERAM");
        SECTOR_SPEC wide = eram_sector(3, 1);
        wide.params["ERAM_COL_COUNT"] = {300};
        wide.params["ERAM_COLS_PER_BLOCK"] = {1};
        bench.place(wide, 0);
        ACCESS::thread(group, 0).set_thread_size(1);
        // 300 one-column blocks give 301 templates; each count field is one byte, so any count
        // above 255 makes create_descriptor raise an internal error naming both counts.
        EXPECT_EQ(internal_error_text([&] { ACCESS::create_descriptor(group); }),
                  "DC thread 0 has 301 and 0 command templates, a descriptor counts at most 255");
    }
}

TEST(GroupDescriptor, MissingHeaderBlocks) {
    const std::pair<const char*, const char*> cases[] = {
        {"ACTION_HDR", "m_action_hdr_blk != nullptr"},
        {"CNOC_HEADER", "m_cnoc_blk != nullptr"},
        {"CNT_HEADER", "m_cnt_blk != nullptr"},
        {"ERAM_HEADER", "m_eram_hdr_blk != nullptr"},
        {"SECTOR_GROUP_ACTION", "m_sector_grp_action_blk != nullptr"},
        {"SECTOR_GROUP_HALF", "m_sector_grp_half_block != nullptr"},
        {"DC_THREAD_PARAMS", "m_sector_grp_dc_params != nullptr"},
    };
    for (const auto& [block, error] : cases) {
        TOP_SPEC top;
        // describe() leaves out any block whose word count is 0, so the group has no pointer for
        // it and create_descriptor fails the matching nullptr check; the other blocks keep their
        // defaults.
        top.words[block] = 0;
        BENCH bench(top);
        ORBEX_MBLOCK_GROUP& group = sized_group(bench, "FW", 0, 0);
        EXPECT_EQ(internal_error_text([&] { ACCESS::create_descriptor(group); }), error) << block;
    }
}

TEST(GroupDescriptor, ThreadWithoutDataStillFitsItsTemplatesAndRecords) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("FW");
    bench.place(plain_sector("FW_PARAMS", 3), 0);
    // Thread 1 gets this sector but no size, so it carries no pages yet still needs its header,
    // record and templates.
    bench.place(plain_sector("FW_PARAMS", 4), 1);
    ACCESS::thread(group, 0).set_thread_size(100);
    ACCESS::create_descriptor(group);
    const BYTES d = ACCESS::descriptor(group);
    // Per thread a header, one record and three templates; one page of thread 0.
    ASSERT_EQ(d.size(), 24u + 2 * (12 + 40 + 72) + 4);
    // Thread 1's header starts after the 24-byte fixed header and thread 0's 124 bytes: it holds
    // one record and three templates of 24 bytes each.
    EXPECT_EQ(words_at(d, 24 + 124, 3), (std::vector<uint32_t>{1, 3, 6 << 8 | 8}));
    // Thread 1's templates start 12 + 40 = 52 bytes into its part and end where its 124 bytes end.
    EXPECT_EQ(BYTES(d.begin() + 24 + 124 + 52, d.begin() + 24 + 248), ACCESS::templates(group, 1));
}

TEST(GroupDescriptor, ActionBlocksSizeTheDescriptor) {
    // A descriptor action block too small for the fixed layout.
    {
        TOP_SPEC top;
        // Two words give a 40-byte descriptor, but the fixed layout puts thread 1's 12-byte header
        // at 36, ending at 48, so create_descriptor stops with an internal error.
        top.words["SECTOR_GROUP_ACTION"] = 2;
        BENCH bench(top);
        ORBEX_MBLOCK_GROUP& group = sized_group(bench, "FW", 0, 0);
        EXPECT_EQ(internal_error_text([&] { ACCESS::create_descriptor(group); }),
                  "group descriptor of 40 bytes has no room for a DC thread header (12 bytes at 36)");
    }
    // A larger one leaves zeros at the end, inside the body.
    {
        TOP_SPEC top;
        // Six words add 8 bytes: 48 fixed + a 4-byte bitmap for thread 0's one page + 8 = 60, and
        // word 1 grows with it; thread 1 has no pages, so the bitmap and the extra bytes are all
        // zero.
        top.words["SECTOR_GROUP_ACTION"] = 6;
        BENCH bench(top);
        ORBEX_MBLOCK_GROUP& group = sized_group(bench, "FW", 100, 0);
        ACCESS::create_descriptor(group);
        const BYTES d = ACCESS::descriptor(group);
        ASSERT_EQ(d.size(), 60u);
        EXPECT_EQ(u32_at(d, 4), 60u);
        EXPECT_EQ(words_at(d, 48, 3), (std::vector<uint32_t>{0, 0, 0}));
    }
}

TEST(GroupDescriptor, SectorlessCramBlocksDisagreeWithThePreActionSize) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
    // bench.sector builds the sector, but only its data block is added, with no add_mblock; the
    // counted pre-action size and the bytes written then differ, and the size check raises an
    // internal error.
    group.add_dblock(bench.sector(cram_sector(3, 1)), 0);
    ACCESS::thread(group, 0).set_thread_size(80);
    EXPECT_EQ(internal_error_text([&] { ACCESS::create_descriptor(group); }), "pre_written == pre_action_size");
}

}  // namespace
