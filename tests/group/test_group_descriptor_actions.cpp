/*
 * Checks the action records a group writes around its descriptor: CNOC sends, delays and interrupt
 * waits before it, and CRAM DR1 clears after it. Tests place sectors on a BENCH and call
 * take_header_sizes so the header block sizes are known without create_descriptor. They then
 * compare every word from write_pre_actions or write_post_actions with lists built from send and
 * concatenation. Other cases call the single-action writers directly and check the internal errors
 * raised for a block without a sector, a wide CNOC header and bad DR1 sizes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/group/test_group_descriptor_support.h"

namespace {

using namespace group_desc_test;
using WORD_LIST = std::vector<uint32_t>;

// Splits bytes into 32-bit words via u32_at; a tail shorter than 4 bytes is dropped.
WORD_LIST all_words(const BYTES& bytes) {
    WORD_LIST words;
    for (uint64_t at = 0; at + 4 <= bytes.size(); at += 4) words.push_back(u32_at(bytes, at));
    return words;
}

// A CNOC send of `payload` bytes to a sector, followed by its payload words.
WORD_LIST send(uint32_t target, uint32_t x, uint32_t y, uint32_t areg, uint32_t offset, const WORD_LIST& payload,
               uint32_t payload_bytes = 0) {
    // The 28 bytes are seven header words: code 22, total length, target, a zero word, the CNOC
    // word, and the CNT word with write op 6 and the offset. One payload word makes the length 32,
    // as in the CRAM pre-actions.
    WORD_LIST words{22,
                    28 + (payload_bytes ? payload_bytes : 4 * static_cast<uint32_t>(payload.size())),
                    target,
                    0,
                    cnoc_word(x, y),
                    cnt_word(6, areg),
                    offset};
    words.insert(words.end(), payload.begin(), payload.end());
    return words;
}
// Appends b to a copy of a, so expected sequences read in the order the writer lays the actions
// out.
WORD_LIST operator+(WORD_LIST a, const WORD_LIST& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// This sector has no frames (frame_bytes stays 0), and the block type can be changed, for example
// to CRAM_HIPI.
SECTOR_SPEC cram_sector(uint32_t x, uint32_t y, const std::string& type = "CRAM") {
    SECTOR_SPEC s;
    s.x = x;
    s.y = y;
    s.block = type;
    return s;
}

TEST(GroupDescriptorActions, PreActionsByGroupKind) {
    struct CASE {
        const char* name;
        std::string type;
        std::function<SECTOR_SPEC(uint32_t)> sector;
        std::function<void(BENCH&)> options;
        WORD_LIST words;
    };
    const auto none = [](BENCH&) {};
    const auto cram = [](uint32_t x) { return cram_sector(x, 2); };
    const auto regscan = [](uint32_t x) {
        SECTOR_SPEC s = plain_sector("REGSCAN", x, 2);
        // Sector 3 selects 0x0F and 0xF03, and sector 4 selects 0x0F and 0xF04; both unions are
        // 0xF0F, so both sends carry ~0xF0F.
        s.params["CNTR_SEL"] = {0x0F, 0xF00 + x};
        return s;
    };
    const CASE cases[] = {
        {"CRAM", "CRAM", cram, none,
         send(1, 3, 2, 1, 0, {0x1008}) + send(1, 4, 2, 1, 0, {0x1008}) + WORD_LIST{24, 12, 20480}},
        {"CRAM write delay key", "CRAM", cram, [](BENCH&) { cfg_set_override("orbex_usr_cram_wr_dly", "300"); },
         send(1, 3, 2, 1, 0, {0x1008}) + send(1, 4, 2, 1, 0, {0x1008}) + WORD_LIST{24, 12, 300}},
        {"CRAM fixed delays", "CRAM", cram, [](BENCH& b) { b.param().cram_fixed_delays = 1; },
         send(1, 3, 2, 1, 0, {0x1037}) + send(1, 4, 2, 1, 0, {0x1037}) + WORD_LIST{24, 12, 20480}},
        {"CRAM_HIPI", "CRAM_HIPI", [](uint32_t x) { return cram_sector(x, 2, "CRAM_HIPI"); },
         [](BENCH& b) { b.param().cram_fixed_delays = 1; },
         send(1, 3, 2, 1, 0, {0x100A}) + send(1, 4, 2, 1, 0, {0x100A}) + WORD_LIST{24, 12, 20480}},
        {"ERAM", "ERAM", [](uint32_t x) { return eram_sector(x, 2); }, none,
         send(1, 3, 2, 1, 0, {0x1009}) + send(1, 4, 2, 1, 0, {0x1009}) + WORD_LIST{24, 12, 8192}},
        // The counters that neither CNTR_SEL value selects.
        {"REGSCAN markers", "REGSCAN", regscan, [](BENCH& b) { b.param().regscan_marker_mode = 1; },
         send(1, 3, 2, 1, 0, {0x1038, 0xB8A01, ~0xF0Fu}) + send(1, 4, 2, 1, 0, {0x1038, 0xB8A01, ~0xF0Fu}) +
             WORD_LIST{24, 12, 1280, 29, 12, 20480}},
        {"REGSCAN", "REGSCAN", regscan, none, {}},
        {"CRAM PR 2", "CRAM", cram, [](BENCH& b) { b.param().pr_mode = 2; }, {}},
        {"ERAM PR 1",
         "ERAM",
         [](uint32_t x) { return eram_sector(x, 2); },
         [](BENCH& b) { b.param().pr_mode = 1; },
         {}},
        {"BRAM", "BRAM", [](uint32_t x) { return plain_sector("BRAM", x, 2); }, none, {}},
    };
    for (const CASE& c : cases) {
        BENCH bench;
        // The options run after BENCH's constructor has cleared config overrides, so the
        // write-delay override holds for this case; the destructor clears it before the next case.
        c.options(bench);
        ORBEX_MBLOCK_GROUP& group = bench.make_group(c.type);
        bench.place(c.sector(3), 0);
        bench.place(c.sector(4), 0);
        // pre_actions calls write_pre_actions directly, which needs the header sizes
        // create_descriptor would otherwise take first; the helper also checks that the bytes
        // written equal get_pre_descriptor_size.
        ACCESS::take_header_sizes(group);
        EXPECT_EQ(all_words(ACCESS::pre_actions(group)), c.words) << c.name;
    }
}

TEST(GroupDescriptorActions, CramPartialReconfigurationRanges) {
    BENCH bench;
    bench.param().pr_mode = 1;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
    bench.place(cram_sector(3, 2), 0);
    bench.place(cram_sector(4, 2), 0);
    ORBEX_DC_THREAD& dc = ACCESS::thread(group, 0);
    // Frames 17 to 23 with opcode 5 (to the end of row 2 of 8 frames: the end row is the
    // one after it); a later range is not sent.
    dc.pr_maps().frame_ranges(0) = {{17, 23 | 5u << 16}, {40, 41}};
    ACCESS::take_header_sizes(group);
    // Sector 3's second payload word fits 7 frames (17 to 23) in bits 16 and up, frame 1 of row 2
    // (17 = 2 * 8 + 1) in bits 8-15, and end row 3 in the low byte; its third word is opcode 5
    // from the range's upper half. Sector 4 has no range set.
    EXPECT_EQ(all_words(ACCESS::pre_actions(group)), send(1, 3, 2, 1, 0, {0x1013, 7u << 16 | 1u << 8 | 3, 5}) +
                                                         send(1, 4, 2, 1, 0, {0x1013, 1u << 16 | 1, 0}));
    // row_range packs the end row above the start row: 3 << 16 | 2 covers rows 2 to 3; sector 4's
    // range stays 0.
    EXPECT_EQ(dc.pr_maps().row_range(0), 3u << 16 | 2);
    EXPECT_EQ(dc.pr_maps().row_range(1), 0u);
    // Outside 4-CNOC mode each row moves past one spare row.
    EXPECT_EQ(dc.pr_maps().spare_row_range(0), 4u << 16 | 3);
    EXPECT_EQ(dc.pr_maps().spare_row_range(1), 1u << 16 | 1);

    // With five sectors in thread 0 the per-thread block array is overrun, so building the
    // pre-actions raises an internal error.
    for (uint32_t x = 5; x <= 7; ++x) bench.place(cram_sector(x, 2), 0);
    EXPECT_EQ(internal_error_text([&] { ACCESS::pre_actions(group); }),
              "blk_count can't be greater than array boundary");
}

TEST(GroupDescriptorActions, FlaggedSectorsAreReachedThroughTheSecondTarget) {
    for (const bool test_mode : {false, true}) {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("ERAM");
        for (uint32_t t = 0; t < 2; ++t) {
            bench.place(eram_sector(3 + 2 * t, 2), t);
            bench.place(eram_sector(4 + 2 * t, 2), t);
            ACCESS::thread(group, t).members().set_sector_flag(1, 1);
        }
        ACCESS::test_mode(group) = test_mode;
        ACCESS::take_header_sizes(group);
        const BYTES actions = ACCESS::pre_actions(group);
        // Each send is 32 bytes, so its target word sits at 32 * i + 8. Without test mode each
        // thread keeps one target (1 for thread 0, 2 for thread 1); in test mode each thread's
        // flagged second sector uses 4 or 8 instead.
        const WORD_LIST expected = test_mode ? WORD_LIST{1, 4, 2, 8} : WORD_LIST{1, 1, 2, 2};
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(actions, 32 * i + 8), expected[i]) << test_mode << i;
    }
}

TEST(GroupDescriptorActions, CnocSendChecks) {
    {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
        // ACTION_HDR is a settings block with no sector behind it, so the send fails the mblk
        // check.
        auto* settings = dynamic_cast<ORBEX_BLOCK*>(bench.gen.get_block("ACTION_HDR", false));
        BYTES out(64);
        EXPECT_EQ(internal_error_text([&] { ACCESS::cnoc_send(group, out.data(), settings, 4, 0, 0, 1, 0); }),
                  "mblk != nullptr");
        // A delay (code 24) and an interrupt wait (code 29) are 12 bytes each: the code, the
        // length 12, then the value.
        EXPECT_EQ(ACCESS::cnoc_delay(group, out.data(), 7), 12u);
        EXPECT_EQ(ACCESS::intr_wait(group, out.data() + 12, 9), 12u);
        EXPECT_EQ(all_words(BYTES(out.begin(), out.begin() + 24)), (WORD_LIST{24, 12, 7, 29, 12, 9}));
    }
    {
        TOP_SPEC top;
        // A two-word CNOC_HEADER makes the send differ from CNOC_SEND_ACTION_SIZE; the buffer
        // still holding 0xEE shows the check fails before anything is written.
        top.wide_cnoc = true;
        BENCH bench(top);
        ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
        ORBEX_DBLOCK* block = bench.place(cram_sector(3, 2), 0);
        BYTES out(28, 0xEE);
        EXPECT_EQ(internal_error_text([&] { ACCESS::cnoc_send(group, out.data(), block, 4, 0, 0, 1, 0); }),
                  "result == CNOC_SEND_ACTION_SIZE");
        EXPECT_EQ(out, BYTES(28, 0xEE));
    }
}

TEST(GroupDescriptorActions, CramPostActionsClearTheDr1Registers) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
    bench.place(cram_sector(3, 2), 0);
    SECTOR_SPEC wide = cram_sector(5, 4);
    // DR1 is the second DRAS value: 128 bits, or 16 bytes, against the default 96 bits, or 12
    // bytes.
    wide.params["DRAS"] = {64, 128};
    bench.place(wide, 1);
    ACCESS::take_header_sizes(group);
    // Each post-action writes DR1 / 8 zero bytes to AREG 4 at offset 4096, through target 1 for
    // thread 0 and target 2 for thread 1, giving lengths 40 and 44.
    EXPECT_EQ(all_words(ACCESS::post_actions(group)),
              send(1, 3, 2, 4, 4096, {0, 0, 0}) + send(2, 5, 4, 4, 4096, {0, 0, 0, 0}));
    const uint32_t(&payload)[8] = ACCESS::post_payload(group);
    // The first two payload entries keep the DR1 byte counts of the two sectors, 12 and 16.
    EXPECT_EQ(payload[0], 12u);
    EXPECT_EQ(payload[1], 16u);
    EXPECT_EQ(payload[2], 1u);

    BENCH eram_bench;
    ORBEX_MBLOCK_GROUP& eram = eram_bench.make_group("ERAM");
    eram_bench.place(eram_sector(3, 2), 0);
    ACCESS::take_header_sizes(eram);
    EXPECT_EQ(ACCESS::post_size(eram), 0u);
}

TEST(GroupDescriptorActions, PostActionPayloadChecks) {
    struct CASE {
        std::vector<uint32_t> dras;
        std::string error;
    };
    // 72 bits: 9 bytes, which the zero words cannot carry.
    const CASE cases[] = {{{64, 72}, "post_written == post_action_size"}, {{64, 0}, "dr1 > 0"}};
    for (const CASE& c : cases) {
        BENCH bench;
        ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
        SECTOR_SPEC s = cram_sector(3, 2);
        s.params["DRAS"] = c.dras;
        bench.place(s, 0);
        ACCESS::take_header_sizes(group);
        EXPECT_EQ(internal_error_text([&] { ACCESS::post_actions(group); }), c.error);
    }
}

TEST(GroupDescriptorActions, CnocSendsToEveryCnt) {
    BENCH bench;
    ORBEX_MBLOCK_GROUP& group = bench.make_group("CRAM");
    bench.place(cram_sector(3, 2), 0);
    bench.place(cram_sector(5, 4), 1);
    ACCESS::take_header_sizes(group);

    // With counts: the count's words of the value, the skipped words, a delay.
    const uint32_t counts[] = {8, 4};
    BYTES out(100, 0xEE);
    EXPECT_EQ(ACCESS::cnoc_send_to_cnts(group, out.data(), 0xCAFE, 100, 2, 0x40, 1, counts), 100u);
    const WORD_LIST delay{24, 12, 100};
    EXPECT_EQ(all_words(out), send(1, 3, 2, 2, 0x40, {0xCAFE, 0xCAFE, 0xEEEEEEEE}) + delay +
                                  send(2, 5, 4, 2, 0x40, {0xCAFE, 0xEEEEEEEE}) + delay);

    // Without: one word of the value and no delay.
    BYTES plain(64, 0xEE);
    // With null counts each sector gets one value word, and delay 0 adds no delay action: 2 * 32 =
    // 64 bytes, which fills the buffer.
    EXPECT_EQ(ACCESS::cnoc_send_to_cnts(group, plain.data(), 0xBEEF, 0, 3, 0, 0, nullptr), 64u);
    EXPECT_EQ(all_words(plain), send(1, 3, 2, 3, 0, {0xBEEF}) + send(2, 5, 4, 3, 0, {0xBEEF}));
}

}  // namespace
