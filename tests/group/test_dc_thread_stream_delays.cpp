// The DC-thread stream's channel and delay rules: firmware threads, the block types
// whose frames need a wait after them, block-bus and register-scan channels, marked
// frames and the ERAM column rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/group/test_dc_thread_stream_support.h"

namespace {

using namespace dc_stream_test;

using RECORDS = std::vector<RECORD>;

// Each type's waits after each of its frames (one block of two frames, no firmware).
TEST(DcThreadStreamDelays, WaitsAfterEachFrameByBlockType) {
    // One table row gives the block type, the device, the config overrides, the fourth SOF offset,
    // and the records expected after each of the block's two frames. Going by the case names,
    // sof_section values 6 to 9 select the KMM2 pvn and tmb rules.
    struct CASE {
        const char* name;
        uint32_t type;
        std::string device;  // empty: TK_MINICHIP
        std::vector<std::pair<std::string, std::string>> keys;
        uint32_t sof_section = 5;
        // These records are expected after every frame, repeated for both frames. Empty, as for
        // non-TK7 ERAM and for CRAM, means each frame follows the one before it with no wait.
        RECORDS after;
    };
    const CASE cases[] = {
        {"IO CSR", DEVDB_BLOCK_IO_CSR, {}, {}, 5, {delay(0, 0, 200)}},
        {"IO block bus", DEVDB_BLOCK_IO_BBUS, {}, {}, 5, {delay(0, 0, 200)}},
        {"ALDRIS CSR", DEVDB_BLOCK_ALDRIS_CSR, {}, {}, 5, {delay(0, 1, 4048)}},
        {"EHIP KMM", DEVDB_BLOCK_EHIP_KMM, {}, {}, 5, {delay(0, 1, 4048)}},
        {"hard-IP KMM", DEVDB_BLOCK_HIP_KMM, {}, {}, 5, {delay(0, 1, 4048)}},
        {"HNOC KMM", DEVDB_BLOCK_HNOC_KMM, {}, {}, 5, {delay(0, 1, 1024)}},
        {"HNOC AXI4-Lite", DEVDB_BLOCK_HNOC_AXI4LITE, {}, {}, 5, {delay(0, 1, 1024)}},
        {"KMM2 without interrupt wait", DEVDB_BLOCK_KMM2, {}, {}, 5, {delay(0, 1, 15360)}},
        {"KMM2 pvn interrupt wait", DEVDB_BLOCK_KMM2, {}, {}, 6, {delay(0, 1, 1024)}},
        {"KMM2 pvn interrupt wait, own size",
         DEVDB_BLOCK_KMM2,
         {},
         {{"orbex_pvn_nop_delay_size", "2000"}},
         9,
         {delay(0, 1, 2000)}},
        {"KMM2 pvn interrupt wait off",
         DEVDB_BLOCK_KMM2,
         {},
         {{"orbex_enable_pvn_kmm2_interrupt_wait", "off"}},
         6,
         {delay(0, 1, 15360)}},
        {"KMM2 tmb", DEVDB_BLOCK_KMM2, {}, {}, 8, {delay(0, 1, 1024)}},
        {"KMM2 tmb, increased",
         DEVDB_BLOCK_KMM2,
         {},
         {{"orbex_increase_tmb_kmm2_delay", "on"}},
         7,
         {delay(0, 1, 1024), delay(0, 1, 15360)}},
        {"KMM2 pvn, not increased",
         DEVDB_BLOCK_KMM2,
         {},
         {{"orbex_increase_tmb_kmm2_delay", "on"}},
         6,
         {delay(0, 1, 1024)}},
        {"AIB CSR", DEVDB_BLOCK_AIB_CSR, {}, {}, 5, {delay(0, 1, 1000)}},
        {"UIB CSR", DEVDB_BLOCK_UIB_CSR, {}, {}, 5, {delay(0, 0, 1024)}},
        {"UIB block bus", DEVDB_BLOCK_UIB_BBUS, {}, {}, 5, {delay(0, 0, 1024)}},
        {"DIB block bus", DEVDB_BLOCK_DIB_BBUS, {}, {}, 5, {delay(0, 0, 1024)}},
        {"UIB MMR", DEVDB_BLOCK_UIB_MMR, {}, {}, 5, {delay(0, 0, 1024)}},
        {"UIB MMR, own delay", DEVDB_BLOCK_UIB_MMR, {}, {{"orbex_uibmmr_dly", "300"}}, 5, {delay(0, 0, 300)}},
        {"ERAM of TK7", DEVDB_BLOCK_ERAM, "TK7", {}, 5, {delay(0, 1, 100)}},
        {"ERAM of another device", DEVDB_BLOCK_ERAM, {}, {}, 5, {}},
        {"CRAM", DEVDB_BLOCK_CRAM, "TK7", {}, 5, {}},
    };
    // Each case gets a fresh fixture, whose constructor and destructor clear config overrides, so
    // one case's keys never reach the next.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE fx(c.device.empty() ? "TK_MINICHIP" : c.device);
        // The overrides are set only after the fixture exists, because its constructor would clear
        // them.
        for (const auto& [key, value] : c.keys) cfg_set_override(key, value);
        // The frames are 8 and 12 bytes, so their data records carry lengths of 2 and 3 words.
        ORBEX_DBLOCK* block = fx.add_block(c.type, {8, 12});
        // The argument has width 4 and values {0, 0, 0, sof_section}; only the last value varies
        // between cases.
        fx.add_arg(block, DEVDB_ARGUMENT_SOF_OFFSETS, 4, {0, 0, 0, c.sof_section});
        ORBEX_DC_THREAD dc;
        // Frame type 0 means every expected data record has frame type 0, and with one block every
        // frame carries code 0.
        fx.prepare(dc, {block}, 0);
        RECORDS expected;
        // The expectation is frame 0, its waits, then frame 1, its waits: the wait rule applies
        // after each frame, the last one included.
        for (size_t j = 0; j < 2; ++j) {
            expected.push_back(data(0, 0, 0, fx.frame(0, j)));
            expected.insert(expected.end(), c.after.begin(), c.after.end());
        }
        // records() expects compress_thread to succeed, inflates the deflate output without its
        // last eight bytes, and cuts it into records.
        EXPECT_EQ(fx.records(dc), expected);
    }
}

// A slot whose frame its block lacks sends nothing and waits for nothing.
TEST(DcThreadStreamDelays, NoWaitForAFrameTheBlockLacks) {
    STREAM_FIXTURE fx;
    // b0 has two 8-byte frames and b1 one, so prepare sizes the thread for four slots (the largest
    // block's two frames times two blocks), and b1's second slot is empty.
    ORBEX_DBLOCK* b0 = fx.add_block(DEVDB_BLOCK_HIP_KMM, {8, 8});
    ORBEX_DBLOCK* b1 = fx.add_block(DEVDB_BLOCK_HIP_KMM, {8});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {b0, b1});
    // Frames go block after block with a code equal to the block's index, and the empty slot adds
    // neither a data record nor its 4048 wait.
    EXPECT_EQ(fx.records(dc), (RECORDS{data(0, 0, 0, fx.frame(0, 0)), delay(0, 1, 4048), data(0, 0, 0, fx.frame(0, 1)),
                                       delay(0, 1, 4048), data(0, 0, 1, fx.frame(1, 0)), delay(0, 1, 4048)}));
}

// Block-bus threads: the slot picks the channel and code; after each frame of the last
// block, the inter-packet wait and a channel-16 record.
TEST(DcThreadStreamDelays, BlockBusChannels) {
    // The test runs once with the default inter-packet wait of 100 and once with the 250 override.
    for (const char* iph : {"", "250"}) {
        SCOPED_TRACE(iph);
        STREAM_FIXTURE fx;
        // A non-empty string means the override applies.
        if (*iph) cfg_set_override("orbex_tk_bbus_iph_dly", iph);
        const uint32_t wait = *iph ? 250 : 100;
        // Sector blocks take their generator from the fixture's sector, which the flag settings
        // below act on.
        ORBEX_DBLOCK* b0 = fx.add_sector_block(DEVDB_BLOCK_BBUS, {8, 8});
        ORBEX_DBLOCK* b1 = fx.add_sector_block(DEVDB_BLOCK_BBUS, {8, 8});
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {b0, b1});
        // The flags are set after prepare. Flag mode 1 with sector 1 flagged gives block 1 code 2
        // in the expectation, while each block's frame j still goes on channel j.
        dc.members().set_flag_mode(1);
        dc.members().set_sector_flag(1, 1);
        // Only block 1, the last block, has its frames followed by the inter-packet wait and the
        // channel-16 record of count 4.
        EXPECT_EQ(fx.records(dc), (RECORDS{data(0, 0, 0, fx.frame(0, 0)), data(1, 0, 0, fx.frame(0, 1)),
                                           data(0, 0, 2, fx.frame(1, 0)), delay(0, 1, wait), delay(16, 0, 4),
                                           data(1, 0, 2, fx.frame(1, 1)), delay(0, 1, wait), delay(16, 0, 4)}));
    }

    // With more blocks the slot's bits beyond the channel pick the code.
    STREAM_FIXTURE fx;
    std::vector<ORBEX_DBLOCK*> blocks;
    // These are five plain blocks of one 4-byte frame each; all land on channel 0, and only the
    // fifth moves to code 1.
    for (int k = 0; k < 5; ++k) blocks.push_back(fx.add_block(DEVDB_BLOCK_BBUS, {4}));
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, blocks);
    std::vector<std::pair<uint32_t, uint32_t>> channel_code;
    for (const RECORD& r : fx.records(dc)) {
        // Frame type 3 marks wait records, which this check drops so that only data records are
        // compared.
        if (r.frame_type != 3) channel_code.emplace_back(r.channel, r.code);
    }
    EXPECT_EQ(channel_code, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}}));
}

// Register-scan threads: a block's count in its thread code picks channel and code.
TEST(DcThreadStreamDelays, RegisterScanChannels) {
    // blocks is how many REGSCAN blocks to make; flags holds the sector flag per block index,
    // empty for plain blocks; channel_code is the expected (channel, code) of every record in
    // order.
    struct CASE {
        const char* name;
        size_t blocks;
        std::vector<uint8_t> flags;
        std::vector<std::pair<uint32_t, uint32_t>> channel_code;
    };
    const CASE cases[] = {
        {"six unflagged blocks", 6, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}}},
        {"flagged sector blocks", 3, {0, 1, 0}, {{0, 0}, {0, 2}, {1, 0}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE fx;
        std::vector<ORBEX_DBLOCK*> blocks;
        for (size_t k = 0; k < c.blocks; ++k) {
            // An empty flag list picks plain blocks; otherwise sector blocks are made, so the
            // flags have a sector to act on.
            blocks.push_back(c.flags.empty() ? fx.add_block(DEVDB_BLOCK_REGSCAN, {4})
                                             : fx.add_sector_block(DEVDB_BLOCK_REGSCAN, {4}));
        }
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, blocks);
        dc.members().set_flag_mode(1);
        for (size_t k = 0; k < c.flags.size(); ++k) dc.members().set_sector_flag(k, c.flags[k]);
        std::vector<std::pair<uint32_t, uint32_t>> channel_code;
        // Unlike the block-bus test, no record is filtered here, so the expected lists also state
        // that these threads add no wait records.
        for (const RECORD& r : fx.records(dc)) channel_code.emplace_back(r.channel, r.code);
        EXPECT_EQ(channel_code, c.channel_code);
    }
}

// A channel a rule sets stays for later records; a marked frame goes out on channel 2
// without changing it.
TEST(DcThreadStreamDelays, ChannelsPersistAndMarkedFramesUseChannelTwo) {
    struct CASE {
        uint32_t type;
        uint32_t frames;
        // channel1_frame is the first frame index expected on channel 1: 7 for AHB with 10 frames,
        // 248 for VAMM with 251.
        uint32_t channel1_frame;
    };
    for (const CASE& c : {CASE{DEVDB_BLOCK_IO_AHB, 10, 7}, CASE{DEVDB_BLOCK_IO_VAMM, 251, 248}}) {
        SCOPED_TRACE(c.type);
        STREAM_FIXTURE fx;
        // One block holds c.frames 4-byte frames, and the second-to-last one is marked for the
        // alternate channel.
        ORBEX_DBLOCK* block = fx.add_block(c.type, std::vector<uint32_t>(c.frames, 4));
        block->get_frame_at(c.frames - 2)->m_alt_channel = true;
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {block});
        std::vector<uint32_t> channels;
        for (const RECORD& r : fx.records(dc)) channels.push_back(r.channel);
        std::vector<uint32_t> expected(c.frames, 0);
        // From channel1_frame on, frames stay on channel 1. For AHB, frames 0 to 6 go on channel
        // 0, frames 7 and 9 on channel 1, and frame 8, the marked one, on channel 2.
        for (uint32_t f = c.channel1_frame; f < c.frames; ++f) expected[f] = 1;
        expected[c.frames - 2] = 2;
        EXPECT_EQ(channels, expected);
        // After the run the thread's channel is still 1, so the marked frame's channel 2 never
        // became the current channel.
        EXPECT_EQ(dc.comp_channel(), 1u);
    }
}

// Firmware threads: block 0 holds the firmware frames, block 1 follows on channel 1.
// Block 0 has four frames (frame 1 marked when the case says so), block 1 two.
TEST(DcThreadStreamDelays, FirmwareThreads) {
    struct CASE {
        const char* name;
        int32_t fw_type;
        bool mark;
        // This is a function of the fixture because the expected payloads come from fx.frame.
        RECORDS (*expected)(const STREAM_FIXTURE&);
    };
    const CASE cases[] = {
        {"no firmware", 13, false,
         [](const STREAM_FIXTURE& fx) {
             // Here the blocks stream like ordinary ones: channel 0, a code equal to the block
             // index, and no waits.
             return RECORDS{data(0, 0, 0, fx.frame(0, 0)), data(0, 0, 0, fx.frame(0, 1)),
                            data(0, 0, 0, fx.frame(0, 2)), data(0, 0, 0, fx.frame(0, 3)),
                            data(0, 0, 1, fx.frame(1, 0)), data(0, 0, 1, fx.frame(1, 1))};
         }},
        {"type 3", 3, false,
         [](const STREAM_FIXTURE& fx) {
             // Type 3 puts every firmware frame on channel 2 and ends with a 1000 wait and a
             // count-4 record. Block 1 then follows on channel 1 with code 0 rather than 1.
             return RECORDS{data(2, 0, 0, fx.frame(0, 0)),
                            delay(0, 1, 1024),
                            data(2, 0, 0, fx.frame(0, 1)),
                            delay(0, 1, 4048),
                            delay(0, 1, 1024),
                            data(2, 0, 0, fx.frame(0, 2)),
                            delay(0, 1, 4048),
                            data(2, 0, 0, fx.frame(0, 3)),
                            delay(0, 1, 1000),
                            delay(0, 0, 4),
                            data(1, 0, 0, fx.frame(1, 0)),
                            data(1, 0, 0, fx.frame(1, 1))};
         }},
        {"type 4", 4, false,
         [](const STREAM_FIXTURE& fx) {
             return RECORDS{data(0, 0, 0, fx.frame(0, 0)), delay(0, 1, 4048),
                            data(0, 0, 0, fx.frame(0, 1)), delay(0, 1, 4048),
                            data(0, 0, 0, fx.frame(0, 2)), delay(0, 1, 4048),
                            data(2, 0, 0, fx.frame(0, 3)), data(1, 0, 0, fx.frame(1, 0)),
                            data(1, 0, 0, fx.frame(1, 1))};
         }},
        {"type 4, marked frame", 4, true,
         [](const STREAM_FIXTURE& fx) {
             // Marking frame 1 moves it to channel 2 and follows it with a code-1 1024 wait and a
             // code-0 4048 wait, in place of the single 4048 wait of the unmarked type-4 case.
             return RECORDS{data(0, 0, 0, fx.frame(0, 0)),
                            delay(0, 1, 4048),
                            data(2, 0, 0, fx.frame(0, 1)),
                            delay(0, 1, 1024),
                            delay(0, 0, 4048),
                            data(0, 0, 0, fx.frame(0, 2)),
                            delay(0, 1, 4048),
                            data(2, 0, 0, fx.frame(0, 3)),
                            data(1, 0, 0, fx.frame(1, 0)),
                            data(1, 0, 0, fx.frame(1, 1))};
         }},
        {"type 6, marked frame", 6, true,
         [](const STREAM_FIXTURE& fx) {
             // Type 6 moves the marked frame to channel 2 as well, but follows it with code-0 1024
             // and count-4 records, and its last firmware frame stays on channel 0.
             return RECORDS{data(0, 0, 0, fx.frame(0, 0)),
                            delay(0, 1, 4048),
                            data(2, 0, 0, fx.frame(0, 1)),
                            delay(0, 1, 1024),
                            delay(0, 0, 1024),
                            delay(0, 0, 4),
                            data(0, 0, 0, fx.frame(0, 2)),
                            delay(0, 1, 4048),
                            data(0, 0, 0, fx.frame(0, 3)),
                            data(1, 0, 0, fx.frame(1, 0)),
                            data(1, 0, 0, fx.frame(1, 1))};
         }},
        {"type 0", 0, false,
         [](const STREAM_FIXTURE& fx) {
             // Type 0 gives frame 0 channel 3 and frame 1 channel 2, each followed by a 1024 wait,
             // and puts a count-4 record before block 1.
             return RECORDS{data(3, 0, 0, fx.frame(0, 0)),
                            delay(0, 1, 1024),
                            data(2, 0, 0, fx.frame(0, 1)),
                            delay(0, 1, 1024),
                            data(0, 0, 0, fx.frame(0, 2)),
                            data(0, 0, 0, fx.frame(0, 3)),
                            delay(0, 0, 4),
                            data(1, 0, 0, fx.frame(1, 0)),
                            data(1, 0, 0, fx.frame(1, 1))};
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STREAM_FIXTURE fx;
        // Both blocks are CNT_FW; block 0 has four 8-byte frames and block 1 has two.
        ORBEX_DBLOCK* b0 = fx.add_block(DEVDB_BLOCK_CNT_FW, {8, 8, 8, 8});
        ORBEX_DBLOCK* b1 = fx.add_block(DEVDB_BLOCK_CNT_FW, {8, 8});
        if (c.mark) {
            // Both marks go on frame 1: the alternate channel and the wait after the frame.
            b0->get_frame_at(1)->m_alt_channel = true;
            b0->get_frame_at(1)->m_nop_after = true;
        }
        ORBEX_DC_THREAD dc;
        fx.prepare(dc, {b0, b1});
        // fw_type is set after prepare and is read only when records() runs compress_thread.
        fx.top.param().fw_type = c.fw_type;
        EXPECT_EQ(fx.records(dc), c.expected(fx));
    }
}

// IO firmware (type 2): block 0's frames, then block 1's, whatever their counts.
TEST(DcThreadStreamDelays, IoFirmwareThreads) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* b0 = fx.add_block(DEVDB_BLOCK_CNT_FW, {8, 8, 8});
    ORBEX_DBLOCK* b1 = fx.add_block(DEVDB_BLOCK_FW_PARAMS, {8, 8});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {b0, b1});
    // The thread holds three firmware frames plus two parameter frames, so prepare's six slots
    // (three frames times two blocks) are cut to five.
    dc.set_thread_frames(5);
    fx.top.param().fw_type = ORBEX_TK_IO_FW;
    // The layout matches type 0: channels 3, 2 and 0 for block 0's frames, 1024 waits after the
    // first two, a count-4 record, then block 1 on channel 1.
    EXPECT_EQ(fx.records(dc), (RECORDS{data(3, 0, 0, fx.frame(0, 0)), delay(0, 1, 1024), data(2, 0, 0, fx.frame(0, 1)),
                                       delay(0, 1, 1024), data(0, 0, 0, fx.frame(0, 2)), delay(0, 0, 4),
                                       data(1, 0, 0, fx.frame(1, 0)), data(1, 0, 0, fx.frame(1, 1))}));

    ORBEX_DBLOCK* b2 = fx.add_block(DEVDB_BLOCK_FW_PARAMS, {8});
    // The same thread is prepared again with three blocks while fw_type stays IO firmware, and
    // that type requires exactly two blocks.
    fx.prepare(dc, {b0, b1, b2});
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "blk_count == 2");

    // Firmware frames need block 0 to have frames.
    ORBEX_DBLOCK* empty = fx.add_block(DEVDB_BLOCK_CNT_FW, {});
    // Under type 3, a CNT_FW block with no frames as block 0 fails the firmware frame check.
    fx.prepare(dc, {empty, b1});
    fx.top.param().fw_type = 3;
    EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), "aldris_fw_frames > 0");
}

// 4-CNOC ERAM: the column block of each frame picks the channel extension, and the last
// column block of an IP row channel 1.
TEST(DcThreadStreamDelays, FourCnocEramColumns) {
    STREAM_FIXTURE fx;
    // There are five 8-byte frames; 40 columns at 10 per block leave four column blocks, matching
    // the four extensions in the expectation.
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_ERAM, {8, 8, 8, 8, 8});
    fx.add_param(block, DEVDB_PARAMETER_ERAM_COL_COUNT, {40});
    fx.add_param(block, DEVDB_PARAMETER_ERAM_COLS_PER_BLOCK, {10});
    ORBEX_DC_THREAD dc;
    // Frame type 2 is used, and every expected data record carries it.
    fx.prepare(dc, {block}, 2);
    // This is set after prepare, switching the thread to 4-CNOC form before compress_thread reads
    // it.
    dc.set_qb4_cnoc(1);
    // Frames 0 to 3 take extensions 2 to 5, and frame 4 wraps back to 2. Frame 3, the last column
    // block of the row, goes on channel 1.
    EXPECT_EQ(fx.records(dc), (RECORDS{data(0, 2, 0, fx.frame(0, 0), 0, 2), data(0, 2, 0, fx.frame(0, 1), 0, 3),
                                       data(0, 2, 0, fx.frame(0, 2), 0, 4), data(1, 2, 0, fx.frame(0, 3), 0, 5),
                                       data(0, 2, 0, fx.frame(0, 4), 0, 2)}));

    struct FAULT {
        uint32_t col_count;
        uint32_t cols_per_block;
        const char* error;
    };
    // Zero in either parameter fails the first check. Five columns at 10 per block passes that
    // check, since both values are nonzero, and fails eram_cols > 0 instead.
    for (const FAULT& f : {FAULT{0, 10, "col_count > 0 && bits_per_col > 0"},
                           FAULT{40, 0, "col_count > 0 && bits_per_col > 0"}, FAULT{5, 10, "eram_cols > 0"}}) {
        // Each fault uses its own one-frame block with its own parameters, on the same reused
        // thread.
        ORBEX_DBLOCK* bad = fx.add_block(DEVDB_BLOCK_ERAM, {8});
        fx.add_param(bad, DEVDB_PARAMETER_ERAM_COL_COUNT, {f.col_count});
        fx.add_param(bad, DEVDB_PARAMETER_ERAM_COLS_PER_BLOCK, {f.cols_per_block});
        fx.prepare(dc, {bad}, 2);
        EXPECT_EQ(internal_error_text([&] { dc.compress_thread(); }), f.error);
    }
}

// ERAM with partial reconfiguration outside 4-CNOC form: the range command's result
// picks channel and code, and the frame type turns 0 for good.
TEST(DcThreadStreamDelays, PartialEramColumns) {
    STREAM_FIXTURE fx;
    ORBEX_DBLOCK* block = fx.add_block(DEVDB_BLOCK_ERAM, {8, 8, 8, 8});
    ORBEX_DC_THREAD dc;
    fx.prepare(dc, {block}, 2);
    // pr_mode is set on the generator's manager parameters after prepare and before
    // compress_thread runs.
    fx.top.param().pr_mode = 1;
    // Row 0 of block 0 spans four frames, as many as the block has.
    dc.pr_maps().set_block_frames_per_row(0, 4);
    dc.pr_maps().sparse_map(0) = {{0, 1}};  // column block 1 ends the covered part of row 0
    auto bitmap = std::make_unique<uint8_t[]>(1);
    bitmap[0] = 0xF;
    // The bitmap array is moved in, so the thread's maps own it. Its one byte has its low four
    // bits set, one bit for each of the four frames.
    dc.pr_maps().set_frame_bitmap(0, std::move(bitmap));
    // The frames of column blocks 0 and 1 go on channel 0 with codes 0 and 1. Frames 2 and 3 go on
    // channels 2 and 3 with code 0, and all four have frame type 0.
    EXPECT_EQ(fx.records(dc), (RECORDS{data(0, 0, 0, fx.frame(0, 0)), data(0, 0, 1, fx.frame(0, 1)),
                                       data(2, 0, 0, fx.frame(0, 2)), data(3, 0, 0, fx.frame(0, 3))}));
    // The thread's frame type, set to 2 by prepare, stays 0 after the run.
    EXPECT_EQ(dc.comp_frame_type(), 0u);
}

}  // namespace
