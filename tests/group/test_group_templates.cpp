/*
 * Checks the command templates that a group's DC threads write for their blocks. Each test makes a
 * BENCH and a group of one block type, places sectors into threads, sets thread sizes and takes
 * header sizes, then reads the templates through ACCESS and compares them word by word. Options
 * the group reads when it is made are set on the bench before make_group. A template is 24 bytes,
 * six 32-bit words read with tword. num_templates counts the first set (false) or the second,
 * test-mode set (true), and internal_error_text turns a group's internal error into its message.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/group/test_group_descriptor_support.h"

namespace {

using namespace group_desc_test;

using WORDS = std::array<uint32_t, 6>;

// Collects the six words of template i, one tword call per word 0 to 5, so a whole 24-byte
// template can be compared with one WORDS literal.
WORDS template_words(const BYTES& templates, uint32_t i) {
    WORDS words{};
    for (uint32_t w = 0; w < 6; ++w) words[w] = tword(templates, i, w);
    return words;
}

// A CRAM sector of 8 frames of 40 bytes: CNOC length (4 + 8 + 40) / 4 = 13.
SECTOR_SPEC cram_sector(uint32_t x, uint32_t y) {
    // Only position, frame size and frame count change; every other field keeps the SECTOR_SPEC
    // defaults. x and y come back as the position arguments of cnoc_word in the expected command
    // words.
    SECTOR_SPEC s;
    s.x = x;
    s.y = y;
    s.frame_bytes = 40;
    s.frames = 8;
    return s;
}
// Must stay in step with frame_bytes above. For example, 80-byte frames would give (4 + 8 + 80) /
// 4 = 23.
constexpr uint32_t CRAM_LEN = 13;

// Group of `type` over `sectors` in thread 0, which carries data.
ORBEX_MBLOCK_GROUP& thread0_group(BENCH& bench, const std::string& type, const std::vector<SECTOR_SPEC>& sectors,
                                  const std::string& subtype = "") {
    // Every test that uses this helper follows the same order: make the group, place the sectors,
    // size thread 0, then take header sizes before any template is read.
    ORBEX_MBLOCK_GROUP& group = bench.make_group(type, subtype);
    for (const SECTOR_SPEC& s : sectors) bench.place(s, 0);
    ACCESS::thread(group, 0).set_thread_size(100);
    ACCESS::take_header_sizes(group);
    return group;
}

// A single CRAM block in thread 0 yields a head pair and two commands, and nothing in the
// test-mode set.
TEST(GroupTemplates, OneCramBlockGetsHeadPairAndTwoCommandsWithSingleDelays) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = thread0_group(bench, "CRAM", {cram_sector(3, 2)});
    EXPECT_EQ(ACCESS::num_templates(group, 0, false), 4u);
    EXPECT_EQ(ACCESS::num_templates(group, 0, true), 0u);
    const BYTES t = ACCESS::templates(group, 0);
    ASSERT_EQ(t.size(), 4u * 24);
    // Word 5 of the head pair holds the single-block inter-frame delay (60) and inter-row delay
    // (70), the same values as the "single" case in CramHeadDelays.
    EXPECT_EQ(template_words(t, 0), (WORDS{0x2F010, NOP_WORD, 15, 0, 0, 60}));
    EXPECT_EQ(template_words(t, 1), (WORDS{0x2F011, NOP_WORD, 15, 0, 0, 70}));
    // Both commands address sector (3,2) with length CRAM_LEN. The second one differs in its first
    // word, its count word cnt_word(6, 4) and word 3, which is 4096.
    EXPECT_EQ(template_words(t, 2), (WORDS{0x30000, cnoc_word(3, 2, CRAM_LEN), cnt_word(4, 4), 0, 0, 0}));
    EXPECT_EQ(template_words(t, 3), (WORDS{0x38001, cnoc_word(3, 2, CRAM_LEN), cnt_word(6, 4), 4096, 0, 0}));
}

// The output buffer must be exactly the size of the templates. Short, empty and oversized buffers
// are all refused.
TEST(GroupTemplates, RoomOfAnotherSizeThanTheTemplatesIsRefusedBeforeWriting) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = thread0_group(bench, "CRAM", {cram_sector(3, 2)});
    // One CRAM block writes four 24-byte templates: 96 bytes.
    for (const size_t room : {size_t{0}, size_t{72}, size_t{95}, size_t{120}}) {
        // Filling with 0xAA and checking it afterwards shows that a refused call writes no byte.
        // The sizes cover none at all, three templates (72), one byte short (95) and one template
        // too many (120).
        BYTES out(room, 0xAA);
        EXPECT_EQ(internal_error_text([&] { ACCESS::fill_templates(group, out, 0); }),
                  "DC thread 0 writes 96 bytes of command templates into " + std::to_string(room) + " bytes")
            << room;
        EXPECT_EQ(out, BYTES(room, 0xAA)) << room;
    }
    BYTES out(96, 0xAA);
    // With exactly 96 bytes the call succeeds and returns the byte count it wrote.
    EXPECT_EQ(ACCESS::fill_templates(group, out, 0), 96u);
}

// Two CRAM blocks in thread 0, first without interleaving and then with it. Only the first block's
// set-up command and the second block's load command change.
TEST(GroupTemplates, CramCommandWordsOfTwoBlocks) {
    struct CASE {
        const char* name;
        bool interleave;
        // Second block's second command word; the first block's first command word and w5.
        uint32_t second_load;
        uint32_t first_setup;
        uint32_t first_setup_w5;
    };
    // Multicast (interleaving, two blocks, no PR): the set-up command covers both
    // sectors and the last block loads all 8 frames of its row.
    const CASE cases[] = {
        {"unicast", false, 0x39005 | 7u << 24, 0x30000, 0},
        {"multicast", true, 0x39005 | 8u << 24, 0x1034000, 7u << 24 | 5},
    };
    // Each case builds a fresh bench, so the interleaving setting of one case cannot reach the
    // next.
    for (const CASE& c : cases) {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
        // Interleaving is switched on before the sectors are placed and the header sizes are
        // taken.
        group.enable_interleaving(c.interleave);
        bench.place(cram_sector(3, 2), 0);
        bench.place(cram_sector(4, 2), 0);
        ACCESS::thread(group, 0).set_thread_size(1);
        ACCESS::take_header_sizes(group);
        const BYTES t = ACCESS::templates(group, 0);
        // One head pair serves both blocks, followed by two commands per block. That gives six
        // templates, where a single block gives four.
        EXPECT_EQ(first_words(t),
                  (std::vector<uint32_t>{0x2F010, 0x2F011, c.first_setup, 0x38001, 0x30004, c.second_load}))
            << c.name;
        EXPECT_EQ(tword(t, 2, 5), c.first_setup_w5) << c.name;
        // The second block's load command carries its own CNOC header, for sector (4,2).
        EXPECT_EQ(tword(t, 5, 1), cnoc_word(4, 2, CRAM_LEN)) << c.name;
        // Two blocks in one set: the delays are the larger ones of the two.
        EXPECT_EQ(tword(t, 0, 5), 30u) << c.name;
        EXPECT_EQ(tword(t, 1, 5), 40u) << c.name;
    }
}

// Each case sets PR mode, 4-CNOC, fixed CRAM delays and config keys, and optionally adds a second
// block. The test then reads the inter-frame and inter-row delays from word 5 of the two head
// templates.
TEST(GroupTemplates, CramHeadDelays) {
    struct CASE {
        const char* name;
        int32_t pr_mode;
        bool qb4;
        bool fixed;
        std::vector<std::pair<std::string, std::string>> cfg;
        bool two_blocks;
        uint32_t ifr;
        uint32_t irow;
    };
    // Traced from the rows: with PR both delays take one value (80 single, 55 for two blocks).
    // Fixed delays give 1024 unless a key overrides one of them, and a key replaces only the delay
    // it names; "IROW key" keeps the default inter-frame delay of 60.
    const CASE cases[] = {
        {"single", 0, false, false, {}, false, 60, 70},
        {"single PR", 1, false, false, {}, false, 80, 80},
        {"single PR, 4-CNOC default", 1, true, false, {}, false, 140, 140},
        {"single PR, 4-CNOC key", 1, true, false, {{"orbex_pr_interframe_delay_size_single", "90"}}, false, 90, 90},
        {"fixed", 0, false, true, {}, false, 1024, 1024},
        {"fixed, IFR key", 0, false, true, {{"orbex_tk_cram_ifr_dly", "5"}}, false, 5, 1024},
        {"IROW key", 0, false, false, {{"orbex_tk_cram_irow_dly", "7"}}, false, 60, 7},
        {"two blocks", 0, false, false, {}, true, 33, 44},
        {"two blocks PR", 1, false, false, {}, true, 55, 55},
        {"two blocks PR, 4-CNOC", 1, true, false, {{"orbex_pr_interframe_delay_size", "12"}}, true, 12, 12},
        {"two blocks PR, 4-CNOC default", 1, true, false, {}, true, 10, 10},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        // Options go on bench.param() before thread0_group makes the group.
        bench.param().pr_mode = c.pr_mode;
        bench.param().qb_4cnoc = c.qb4 ? 1 : 0;
        bench.param().cram_fixed_delays = c.fixed;
        for (const auto& [key, value] : c.cfg) cfg_set_override(key, value);
        std::vector<SECTOR_SPEC> sectors{cram_sector(3, 2)};
        if (c.two_blocks) {
            SECTOR_SPEC second = cram_sector(4, 2);
            // The second sector brings its own LSM_DELAY_WRITE entries at indices 0, 1 and 2. The
            // two-block rows then read 33 and 44, or 55 for both under PR, which shows those
            // values come from this sector's delays.
            second.named_params["LSM_DELAY_WRITE"] = {{33, 0, "CRAM_INTER_FRAME_DELAY_CONFIG_tk"},
                                                      {44, 1, "CRAM_INTER_ROW_DELAY_CONFIG_tk"},
                                                      {55, 2, "CRAM_INTER_FRAME_DELAY_PR_tk"}};
            sectors.push_back(second);
        }
        ORBEX_MBLOCK_GROUP& group = thread0_group(bench, "CRAM", sectors);
        const BYTES t = ACCESS::templates(group, 0);
        EXPECT_EQ(tword(t, 0, 5), c.ifr) << c.name;
        EXPECT_EQ(tword(t, 1, 5), c.irow) << c.name;
    }
}

// A thread of two blocks of one type: the first command words in order, the counts
// and a few further words.
TEST(GroupTemplates, TemplatesByBlockType) {
    struct CHECK {
        uint32_t index;
        uint32_t word;
        uint32_t value;
    };
    struct CASE {
        const char* name;
        std::string type;
        std::function<SECTOR_SPEC(uint32_t)> sector;
        std::function<void(BENCH&)> options;
        std::vector<uint32_t> words;  // first word of each template
        std::vector<CHECK> checks;
        uint32_t first_count;  // templates of the first block
        TOP_SPEC top = {};
        bool bram_chunks = false;
        bool sg_multicast = false;
    };
    // The outer lambda takes the block type and returns a factory of x, so every case can build
    // both of its sectors the same way.
    const auto plain = [](const char* type) { return [type](uint32_t x) { return plain_sector(type, x); }; };
    const auto eram = [](uint32_t x) { return eram_sector(x, 1); };
    const auto cram = [](uint32_t x) { return cram_sector(x, 1); };
    const auto none = [](BENCH&) {};
    // A different device on the top spec. It gives "ERAM on TK7" an extra 0x20014 template, so its
    // single-block count is 4 where plain ERAM has 3.
    TOP_SPEC tk7;
    tk7.device = "TK7";
    // Worked count for ERAM: one 0x2F010 head plus two commands per block gives 1 + 2 + 2 = 5
    // templates for two blocks and 3 for the first alone. The first_count column records the
    // single-block figure for every type.
    const CASE cases[] = {
        {"BBUS", "BBUS", plain("BBUS"), none, {0x23010, 0x20011, 0x20014, 0x32000, 0x30001},
         // One CNOC target in use; the mask of two blocks.
         {{0, 5, 0x0FFFFFF}, {3, 5, 3}, {3, 1, cnoc_word(3, 1)}, {3, 2, cnt_word(6, 2)}}, 4},
        {"ALDRIS_CSR", "ALDRIS_CSR", plain("ALDRIS_CSR"), none,
         {0x23010, 0x20014, 0x30000, 0x30001, 0x30002, 0x30004, 0x30005, 0x30006},
         {{0, 5, 4096}, {2, 2, cnt_word(6, 5)}, {4, 2, cnt_word(6, 1)}}, 5},
        {"HNOC_AXI4LITE", "HNOC_AXI4LITE", plain("HNOC_AXI4LITE"), none,
         {0x23010, 0x20014, 0x30000, 0x30001, 0x30002, 0x30004, 0x30005, 0x30006}, {{2, 2, cnt_word(6, 6)}}, 5},
        {"KMM2 multicast", "KMM2", plain("KMM2"),
         [](BENCH&) { cfg_set_override("orbex_tk_kmm_multicast", "on"); },
         {0x23010, 0x20014, 0x30000, 0x30001, 0x30002, 0x30004, 0x30005, 0x30006},
         {{2, 1, 0x20000}, {3, 1, cnoc_word(3, 1)}, {5, 1, 0x20000}}, 5},
        {"ALDRIS_CAL", "ALDRIS_CAL", plain("ALDRIS_CAL"), none, {0x30000, 0x30002, 0x30000, 0x30002},
         {{0, 1, 0x20000}, {0, 2, cnt_word(6, 5)}, {1, 2, cnt_word(6, 1)}}, 2},
        {"AIB_CSR", "AIB_CSR", plain("AIB_CSR"), none, {0x20014, 0x30000, 0x30004}, {{1, 2, cnt_word(6, 6)}}, 2},
        {"AIB_CSR multicast", "AIB_CSR", plain("AIB_CSR"),
         [](BENCH&) { cfg_set_override("orbex_tk_aib_csr_multicast", "on"); }, {0x20014, 0x30000, 0x30004},
         {{1, 1, 0x20000}, {2, 1, 0x20000}}, 2},
        {"IO_CSR", "IO_CSR", plain("IO_CSR"), none, {0x23010, 0x30000, 0x30004}, {{0, 5, 0x0FFFFFF}}, 2},
        {"IO_BBUS", "IO_BBUS", plain("IO_BBUS"), none, {0x23010, 0x30000, 0x30004}, {}, 2},
        {"CNT_FW", "CNT_FW", plain("CNT_FW"), none, {0x20000, 0x20002, 0x30003, 0x20000, 0x20002, 0x30003},
         {{0, 1, 0x20000}, {0, 2, 4}, {1, 2, 0}, {2, 2, 0x10006}}, 3},
        {"FW_PARAMS", "FW", plain("FW_PARAMS"), none, {0x23010, 0x31001, 0x20014, 0x23010, 0x31001, 0x20014},
         {{0, 5, 200000}, {1, 1, 0}, {1, 2, cnt_word(6, 3)}}, 3},
        {"FW_PARAMS_WEST load delay", "FW", plain("FW_PARAMS_WEST"),
         [](BENCH&) { cfg_set_override("orbex_tk_fw_load_dly", "77"); },
         {0x23010, 0x31001, 0x20014, 0x23010, 0x31001, 0x20014}, {{0, 5, 77}}, 3},
        {"FW_PARAMS_EAST mode 1", "FW", plain("FW_PARAMS_EAST"), [](BENCH& b) { b.param().fw_params_mode = 1; },
         {0x23010, 0x20014, 0x23010, 0x20014}, {}, 2},
        {"REGSCAN", "REGSCAN", plain("REGSCAN"), none, {0x22010, 0x20011, 0x30000, 0x30001},
         {{0, 5, 3}, {2, 2, cnt_word(3, 0)}, {2, 3, 0x21000}, {2, 1, cnoc_word(3, 1)}}, 3},
        {"REGSCAN marker, multicast", "REGSCAN", plain("REGSCAN"), [](BENCH& b) { b.param().regscan_marker_mode = 1; },
         {0x22010, 0x20011, 0x30000, 0x30001}, {{2, 2, cnt_word(5, 4)}, {2, 3, 0}, {2, 1, 0x20000}}, 3, {}, false,
         true},
        {"UIB_CSR", "UIB_CSR", plain("UIB_CSR"), none, {0x20010, 0x30000, 0x30004}, {{1, 2, cnt_word(6, 6)}}, 2},
        {"UIB_MMR", "UIB_MMR", plain("UIB_MMR"), none, {0x20010, 0x30000, 0x30004}, {}, 2},
        {"AIBAUX_REFCLK multicast", "AIBAUX_REFCLK", plain("AIBAUX_REFCLK"),
         [](BENCH&) { cfg_set_override("orbex_tk_aib_refclk_multicast", "on"); }, {0x20014, 0x30000, 0x30004},
         {{1, 2, cnt_word(6, 1)}, {1, 1, 0x20000}}, 2},
        {"BRAM", "BRAM", plain("BRAM"), none, {0x30000, 0x20003, 0x23010, 0x20011, 0x30000, 0x20003, 0x23010, 0x20011},
         {{0, 2, cnt_word(6, 1)}, {1, 2, cnt_word(6, 4)}, {2, 5, 4096}}, 4},
        {"XCVR chunks", "XCVR", plain("XCVR"), none,
         {0x30000, 0x20002, 0x20003, 0x23010, 0x20011, 0x30000, 0x20002, 0x20003, 0x23010, 0x20011},
         {{1, 2, cnt_word(4, 4)}}, 5, {}, true},
        {"IO_VAMM", "IO_VAMM", plain("IO_VAMM"), none, {0x20000, 0x20001, 0x20004, 0x20005},
         {{0, 2, cnt_word(4, 2)}, {1, 2, cnt_word(6, 2)}}, 2},
        {"IO_AHB", "IO_AHB", plain("IO_AHB"), none, {0x20000, 0x20001, 0x20004, 0x20005}, {}, 2},
        {"block type without templates", "IOCSR", plain("IOCSR"), none, {}, {}, 0},
        {"ERAM", "ERAM", eram, none, {0x2F010, 0x40000, 0x48001, 0x40004, 0x48005},
         {{0, 5, 200}, {1, 2, cnt_word(4, 4)}, {1, 3, 8192}, {1, 4, eram_word(0)}, {2, 2, cnt_word(6, 4)},
          {2, 4, eram_word(1)}, {4, 4, eram_word(1)}, {1, 1, cnoc_word(3, 1)}},
         3},
        {"ERAM on TK7", "ERAM", eram, none, {0x2F010, 0x20014, 0x40000, 0x48001, 0x40004, 0x48005}, {}, 4, tk7},
        {"ERAM PR", "ERAM", eram, [](BENCH& b) { b.param().pr_mode = 1; },
         {0x40000, 0x40001, 0x40002, 0x48003, 0x48004, 0x48005, 0x48006, 0x30007, 0x2F010, 0x20011, 0x22014},
         {{2, 4, eram_word(2)}, {3, 4, eram_word(0)}, {6, 4, eram_word(3)}, {3, 2, cnt_word(6, 4)},
          {7, 2, cnt_word(6, 1)}, {10, 3, 255}, {9, 5, 4096}},
         11},
        {"ERAM 4-CNOC", "ERAM", eram, [](BENCH& b) { b.param().qb_4cnoc = 1; },
         {0x2F010, 0x40000, 0x48001, 0x40004, 0x48005}, {{0, 1, 0}, {4, 4, eram_word(0)}}, 3},
        {"ERAM 4-CNOC PR", "ERAM", eram,
         [](BENCH& b) {
             // This case sets two options together, 4-CNOC and PR mode 2, which reorders the ERAM
             // templates and shortens the single-block count to 6.
             b.param().qb_4cnoc = 1;
             b.param().pr_mode = 2;
         },
         {0x20011, 0x22014, 0x2F010, 0x30003, 0x40000, 0x48001, 0x30007, 0x40004, 0x48005},
         {{1, 3, 255}, {3, 2, cnt_word(6, 1)}}, 6},
        {"CRAM PR 2", "CRAM", cram, [](BENCH& b) { b.param().pr_mode = 2; },
         {0x2F010, 0x2F011, 0x30000, 0x38001, 0x30002, 0x20014, 0x30004, 0x39005 | 7u << 24, 0x30006},
         {{4, 2, cnt_word(6, 1)}, {4, 1, cnoc_word(3, 1, CRAM_LEN)}}, 6},
        {"CRAM S4-less advanced 2D", "CRAM", cram,
         [](BENCH& b) {
             // This turns S4 off, advanced S4 on and sets a 2D compression value. Under these
             // options the CRAM command words start at 0x30008 rather than 0x30000.
             b.param().s4_mode = 0;
             b.param().advanced_s4 = 1;
             b.param().tk_2d_compression = 0x8;
         },
         {0x2F010, 0x2F011, 0x30008, 0x38009, 0x3000C, 0x3900D | 7u << 24}, {}, 4},
        {"CRAM_HIPI", "CRAM_HIPI", [](uint32_t x) {
             // A CRAM sector whose block is renamed. It yields the same six first words as a plain
             // two-block CRAM thread.
             SECTOR_SPEC s = cram_sector(x, 1);
             s.block = "CRAM_HIPI";
             return s;
         },
         none, {0x2F010, 0x2F011, 0x30000, 0x38001, 0x30004, 0x39005 | 7u << 24}, {}, 4},
    };
    for (const CASE& c : cases) {
        // Labels every failure in this iteration with the case name.
        SCOPED_TRACE(c.name);
        BENCH bench(c.top);
        // Options that the group reads when it is made are set first.
        c.options(bench);
        ORBEX_MBLOCK_GROUP& group = bench.make_group(c.type);
        // Only the "REGSCAN marker, multicast" case sets this to true. That case's checks expect
        // 0x20000 in word 1 of template 2 rather than a per-sector CNOC word.
        group.get_sg_param()->cnoc_multicast = c.sg_multicast;
        bench.place(c.sector(3), 0);
        bench.place(c.sector(4), 0);
        ACCESS::thread(group, 0).set_thread_size(1);
        // Only the XCVR case sets chunks. Its per-block sequence then grows to five templates.
        ACCESS::thread(group, 0).set_bram_chunks(c.bram_chunks);
        ACCESS::take_header_sizes(group);

        EXPECT_EQ(ACCESS::num_templates(group, 0, false), c.words.size());
        // Test mode is off, so the flagged second set is always empty here.
        EXPECT_EQ(ACCESS::num_templates(group, 0, true), 0u);
        const BYTES t = ACCESS::templates(group, 0);
        EXPECT_EQ(first_words(t), c.words);
        for (const CHECK& check : c.checks) {
            EXPECT_EQ(tword(t, check.index, check.word), check.value)
                << "template " << check.index << " word " << check.word;
        }
        // The counts of the first block alone.
        bench.group->clear_group();
        ACCESS::thread(group, 0).members().set_blocks({ACCESS::thread(group, 0).members().blocks()[0]});
        EXPECT_EQ(ACCESS::num_templates(group, 0, false), c.first_count);
    }
}

// Word 5 of the first template holds 0xFFFFFF in its low 24 bits. The field at bit 28 carries the
// number of CNOC targets in use minus one: 1 target gives 0, 2 give 1, and 4 give 3.
TEST(GroupTemplates, BlockBusAndLoadHeadsCountCnocTargetsOfActiveThreads) {
    struct CASE {
        const char* name;
        bool thread1_active;
        bool test_mode;
        uint32_t load_word;
    };
    // Test mode with one flagged sector per thread: each active thread uses both targets.
    const CASE cases[] = {
        {"one target", false, false, 0x0FFFFFF},
        {"two threads", true, false, 1u << 28 | 0xFFFFFF},
        {"four targets", true, true, 3u << 28 | 0xFFFFFF},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("IO_CSR");
        for (uint32_t t = 0; t < 2; ++t) {
            // Thread t gets two adjacent sectors: x = 3 and 4 for thread 0, and x = 5 and 6 for
            // thread 1.
            bench.place(plain_sector("IO_CSR", 3 + 2 * t), t);
            bench.place(plain_sector("IO_CSR", 4 + 2 * t), t);
            ORBEX_DC_THREAD& dc = ACCESS::thread(group, t);
            dc.members().set_flag_mode(c.test_mode);
            // Flags the second sector of each thread, but only in the test-mode case. Together
            // with the flag mode this puts each active thread on two targets.
            dc.members().set_sector_flag(1, c.test_mode);
        }
        ACCESS::test_mode(group) = c.test_mode;
        ACCESS::thread(group, 0).set_thread_size(1);
        // A thread size of 0 leaves thread 1 inactive, so its target is not counted. The "one
        // target" case relies on this.
        ACCESS::thread(group, 1).set_thread_size(c.thread1_active ? 1 : 0);
        ACCESS::take_header_sizes(group);
        EXPECT_EQ(tword(ACCESS::templates(group, 0), 0, 5), c.load_word) << c.name;
    }
}

// Three CRAM sectors in thread 0 with the middle one flagged in test mode. Blocks 0 and 2 form the
// first set and block 1 forms the second.
TEST(GroupTemplates, FlaggedAndPairedSectorsFormTheSecondSet) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
    for (uint32_t x : {3u, 4u, 5u}) bench.place(cram_sector(x, 2), 0);
    ORBEX_DC_THREAD& dc = ACCESS::thread(group, 0);
    dc.members().set_sector_flag(1, 1);
    dc.set_thread_size(1);
    ACCESS::test_mode(group) = 1;
    ACCESS::take_header_sizes(group);

    // The first set gives 6 templates (head pair plus two commands each for blocks 0 and 2). The
    // second set gives 4 (its own head pair plus block 1's two commands).
    EXPECT_EQ(ACCESS::num_templates(group, 0, false), 6u);
    EXPECT_EQ(ACCESS::num_templates(group, 0, true), 4u);
    const BYTES t = ACCESS::templates(group, 0);
    // Set of blocks 0 and 2, then block 1 alone with the set bit; block 2 is the second of
    // its set.
    EXPECT_EQ(first_words(t), (std::vector<uint32_t>{0x2F010, 0x2F011, 0x30000, 0x38001, 0x2F110, 0x2F111, 0x30100,
                                                     0x38101, 0x30004, 0x39005 | 7u << 24}));
    // Each block sets the delays of the latest head pair: block 1 left single delays on its
    // pair, block 2 (a set of two) then put the larger ones there.
    EXPECT_EQ(tword(t, 0, 5), 30u);
    // Single delays 60 and 70 would be expected here if the second head pair kept block 1's
    // values. The 30 and 40 read back show they were overwritten by block 2's set-of-two delays.
    EXPECT_EQ(tword(t, 4, 5), 30u);
    EXPECT_EQ(tword(t, 5, 5), 40u);

    // Outside test mode the flags are not read.
    ACCESS::test_mode(group) = 0;
    // With test mode off, the flags are ignored and the second set counts zero.
    EXPECT_EQ(ACCESS::num_templates(group, 0, true), 0u);

    // A paired 2D thread holds two blocks; the second one is the second set and takes the
    // single delays.
    ACCESS::test_mode(group) = 1;
    dc.set_paired_2d(1);
    // In paired 2D mode, three blocks in the thread are refused by both templates and
    // num_templates.
    EXPECT_EQ(internal_error_text([&] { ACCESS::templates(group, 0); }), "num_blks == 2");
    EXPECT_EQ(internal_error_text([&] { ACCESS::num_templates(group, 0, false); }), "num_blks == 2");
    // Drops the last block so that two remain, and clears the flag. Both blocks then form first
    // and second set by pairing alone.
    dc.members().set_blocks({dc.members().blocks().begin(), dc.members().blocks().end() - 1});
    dc.members().set_sector_flag(1, 0);
    const BYTES paired = ACCESS::templates(group, 0);
    EXPECT_EQ(first_words(paired),
              (std::vector<uint32_t>{0x2F010, 0x2F011, 0x30000, 0x38001, 0x2F110, 0x2F111, 0x30100, 0x38101}));
    // The second, single-block set takes the single delays 60 and 70.
    EXPECT_EQ(tword(paired, 4, 5), 60u);
    EXPECT_EQ(tword(paired, 5, 5), 70u);
}

// Five AIB_CSR blocks in one thread. Outside test mode the count is one head plus one command per
// block, 1 + 5 = 6.
TEST(GroupTemplates, TestModeFlagsExistForTheFirstFourPositionsOnly) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("AIB_CSR");
    for (uint32_t x = 1; x <= 5; ++x) bench.place(plain_sector("AIB_CSR", x), 0);
    ACCESS::thread(group, 0).set_thread_size(1);
    ACCESS::take_header_sizes(group);
    EXPECT_EQ(ACCESS::num_templates(group, 0, false), 6u);
    ACCESS::test_mode(group) = 1;
    // Once test mode reads the per-position flags, a fifth block is past the flagged positions and
    // fails.
    EXPECT_EQ(internal_error_text([&] { ACCESS::num_templates(group, 0, false); }), "i<TK_MAX_BLOCKS_PER_THREAD");
}

// The NOP word comes from NOP CNOC address entries on the top spec. Each row contributes two
// values, packed as the first value plus the second shifted left by 8.
TEST(GroupTemplates, NopCnocWord) {
    struct CASE {
        const char* name;
        std::vector<uint32_t> nop_rows;
        bool qb4;
        std::string type;
        std::string subtype;
        uint32_t thread;
        uint32_t word;
        std::string error;
    };
    // Three rows of two entries. In the cases below, the I/O row (5,6) serves IO_CSR, IO_SERIAL
    // and IO firmware, (7,8) serves thread 0 and (9,10) serves thread 1.
    const std::vector<uint32_t> three{5, 6, 7, 8, 9, 10};
    const CASE cases[] = {
        {"no NOP addresses", {}, false, "CRAM", "", 0, NOP_WORD, ""},
        {"no NOP addresses, 4-CNOC", {}, true, "CRAM", "", 0, 0, ""},
        // The address fields replace every bit of the base word in this layout.
        {"thread 0", three, false, "CRAM", "", 0, 7 | 8 << 8, ""},
        {"thread 1", three, false, "CRAM", "", 1, 9 | 10 << 8, ""},
        {"IO_CSR", three, false, "IO_CSR", "", 1, 5 | 6 << 8, ""},
        {"IO_SERIAL", three, false, "IO_SERIAL", "", 0, 5 | 6 << 8, ""},
        {"IO firmware", three, false, "FW", "IO", 1, 5 | 6 << 8, ""},
        {"IO_CONF firmware", three, false, "FW", "IO_CONF", 0, 7 | 8 << 8, ""},
        // The descriptor counts these as I/O groups; their NOP still follows the thread.
        {"IO_BBUS", three, false, "IO_BBUS", "", 1, 9 | 10 << 8, ""},
        {"IO subtype of a CRAM group", three, false, "CRAM", "IO", 0, 7 | 8 << 8, ""},
        {"4-CNOC", {11, 12}, true, "ERAM", "", 1, 11 | 12 << 8, ""},
        {"4-CNOC with three rows", three, true, "ERAM", "", 0, 0, "Only one NOP entry for QB to the first CNT (0,0)"},
        {"row past the table", {11, 12}, false, "CRAM", "", 0, 0, "Invalid Access"},
    };
    for (const CASE& c : cases) {
        TOP_SPEC top;
        top.nop_cnoc = c.nop_rows;
        BENCH bench(top);
        bench.param().qb_4cnoc = c.qb4 ? 1 : 0;
        ORBEX_MBLOCK_GROUP& group = bench.make_group(c.type, c.subtype);
        // An empty error string means a word is expected. Otherwise the test expects the internal
        // error message.
        if (c.error.empty()) {
            EXPECT_EQ(ACCESS::nop_cnoc(group, c.thread), c.word) << c.name;
        } else {
            EXPECT_EQ(internal_error_text([&] { ACCESS::nop_cnoc(group, c.thread); }), c.error) << c.name;
        }
    }
}

// A sector's CRAM single inter-frame delay is looked up by name with a device suffix first and a
// family suffix second. A family with no matching entry is an error.
TEST(GroupTemplates, DelayNamesTakeTheDeviceSuffixBeforeTheFamilySuffix) {
    struct CASE {
        std::string family;
        std::string device;
        uint32_t single_ifr;
        std::string error;
    };
    // TK5 matches the _tk5 entry (65). TK_FAKE has no device entry and gets the single value of 60
    // that the other CRAM tests read. QB6 and JBD match their family entries (66 and 67), and
    // TALVIK_SECTOR matches none.
    const CASE cases[] = {
        {"TALVIK", "TK5", 65, ""},
        {"TALVIK", "TK_FAKE", 60, ""},
        {"QUILLBERG", "QB6", 66, ""},
        {"JESSBERG", "JBD", 67, ""},
        {"TALVIK_SECTOR", "TK_SECTOR_F1", 0, "lsm_delay not found for family: TALVIK_SECTOR, device: TK_SECTOR_F1"},
    };
    for (const CASE& c : cases) {
        TOP_SPEC top;
        top.family = c.family;
        top.device = c.device;
        BENCH bench(top);
        SECTOR_SPEC sector = cram_sector(3, 2);
        // These are appended after the sector's default delay entries, at indices 6 to 8, so the
        // defaults are still present.
        auto& delays = sector.named_params["LSM_DELAY_WRITE"];
        delays.push_back({65, 6, "CRAM_INTER_FRAME_DELAY_SINGLE_tk5"});
        delays.push_back({66, 7, "CRAM_INTER_FRAME_DELAY_SINGLE_qb"});
        delays.push_back({67, 8, "CRAM_INTER_FRAME_DELAY_SINGLE_jb"});
        ORBEX_MBLOCK_GROUP& group = thread0_group(bench, "CRAM", {sector});
        if (c.error.empty()) {
            EXPECT_EQ(tword(ACCESS::templates(group, 0), 0, 5), c.single_ifr) << c.device;
        } else {
            EXPECT_EQ(internal_error_text([&] { ACCESS::templates(group, 0); }), c.error);
        }
    }
}

// Two flagged ERAM sectors in 4-CNOC test mode, so each forms its own set. With interleaving the
// templates are sorted by a key taken from the first word.
TEST(GroupTemplates, InterleavedFourCnocThreadsComeOutSortedByKey) {
    for (const bool interleave : {false, true}) {
        BENCH bench;
        bench.param().qb_4cnoc = 1;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("ERAM");
        group.enable_interleaving(interleave);
        bench.place(eram_sector(3, 1), 0);
        bench.place(eram_sector(4, 1), 0);
        ORBEX_DC_THREAD& dc = ACCESS::thread(group, 0);
        dc.members().set_sector_flag(1, 1);
        dc.set_thread_size(1);
        ACCESS::test_mode(group) = 1;
        ACCESS::take_header_sizes(group);
        const BYTES t = ACCESS::templates(group, 0);
        const std::vector<uint32_t> written{0x2F010, 0x40000, 0x48001, 0x2F110, 0x40100, 0x48101};
        // Keys: bits 0-4 and 8 of the first word.
        const std::vector<uint32_t> sorted{0x40000, 0x48001, 0x2F010, 0x40100, 0x48101, 0x2F110};
        EXPECT_EQ(first_words(t), interleave ? sorted : written);
        // Whole templates move: the second sector's first command keeps its CNOC header.
        EXPECT_EQ(tword(t, interleave ? 3 : 4, 1), cnoc_word(4, 1));
    }
}

// Calls the 4-CNOC ERAM template writer directly with literal arguments. The return value is the
// number of bytes written.
TEST(GroupTemplates, FourCnocEramTemplatesOnTheirOwn) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("ERAM");
    BYTES out(6 * 24);
    EXPECT_EQ(ACCESS::qb_eram_templates(group, out.data(), 0, true, 0xABC, 9, 2, 5, 6, 0x100, 1), 6u * 24);
    EXPECT_EQ(first_words(out), (std::vector<uint32_t>{0x20111, 0x22114, 0x2F110, 0x3010B, 0x40108, 0x48109}));
    // The 0xABC argument comes back as word 1 of template 0, and 5, 6 and 9 come back as the
    // position and length in template 3's CNOC word.
    EXPECT_EQ(template_words(out, 0), (WORDS{0x20111, 0xABC, 15, 0, 0, 4096}));
    EXPECT_EQ(template_words(out, 3), (WORDS{0x3010B, cnoc_word(5, 6, 9), cnt_word(6, 1), 0, 0, 0}));
    EXPECT_EQ(template_words(out, 5), (WORDS{0x48109, cnoc_word(5, 6), cnt_word(6, 4), 8192, eram_word(0), 0}));
    // With the fourth argument false, only two templates, 48 bytes, are written.
    EXPECT_EQ(ACCESS::qb_eram_templates(group, out.data(), 0, false, 0, 9, 1, 5, 6, 0, 0), 2u * 24);
}

// An ERAM command's header is the ERAM_HEADER copy's image, its constants included, with
// the four fields written over it; a CRAM group never reads it, an ERAM group needs it
// within the template's 8 bytes.
TEST(GroupTemplates, EramHeaderIsTheBlocksImage) {
    // A recognisable constant in the ERAM_HEADER block shows up in word 5 of each ERAM command.
    // This proves the block's image is copied and not rebuilt.
    TOP_SPEC top;
    top.eram_constant = 0xC0FFEE11;
    BENCH bench(top);
    ORBEX_MBLOCK_GROUP& group = thread0_group(bench, "ERAM", {eram_sector(3, 1)});
    const BYTES t = ACCESS::templates(group, 0);
    ASSERT_EQ(first_words(t), (std::vector<uint32_t>{0x2F010, 0x40000, 0x48001}));
    for (const uint32_t i : {1u, 2u}) {
        EXPECT_EQ(tword(t, i, 4), eram_word(i - 1)) << "template " << i;
        EXPECT_EQ(tword(t, i, 5), 0xC0FFEE11u) << "template " << i;
    }

    // Widening ERAM_HEADER to three words, 12 bytes, makes the ERAM group fail. The CRAM group
    // below uses the same top spec and still writes its four templates.
    top.words["ERAM_HEADER"] = 3;
    BENCH long_header(top);
    ORBEX_MBLOCK_GROUP& eram = thread0_group(long_header, "ERAM", {eram_sector(3, 1)});
    EXPECT_EQ(internal_error_text([&] { ACCESS::templates(eram, 0); }),
              "ERAM_HEADER block holds 12 bytes, a command template holds 8");
    BENCH cram_bench(top);
    ORBEX_MBLOCK_GROUP& cram = thread0_group(cram_bench, "CRAM", {cram_sector(3, 2)});
    EXPECT_EQ(first_words(ACCESS::templates(cram, 0)).size(), 4u);
}

// A wide CNOC header, 5 bytes, cannot fit the 4 bytes a template reserves for it, and the group
// reports this as an internal error.
TEST(GroupTemplates, HeaderThatDoesNotFitATemplateIsAnInternalError) {
    TOP_SPEC top;
    top.wide_cnoc = true;
    BENCH bench(top);
    ORBEX_MBLOCK_GROUP& group = thread0_group(bench, "CRAM", {cram_sector(3, 2)});
    EXPECT_EQ(internal_error_text([&] { ACCESS::templates(group, 0); }),
              "CNOC_HEADER header spans 5 bytes, a command template holds 4");
}

}  // namespace
