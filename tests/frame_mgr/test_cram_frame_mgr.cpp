// The YW-flow CRAM manager: frame layout, instruction frames, frame ranges, the values
// reported back to the host, and the device data and options it refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/yw/yw_cram_device.h"
#include "tests/fixtures/yw/yw_frame_reading.h"

namespace {

using namespace yw_fixture;

// Three 32-bit header words: the frame code at byte 0, the constant 0xFFFFFFFC at byte 4 and the
// DRA word at byte 8.
constexpr uint32_t HEADER_BYTES = 12;
// 128 core bits; the core tests read the first 96 as data and the 32-bit word at byte 12 as the
// frame EDCRC.
constexpr uint32_t CORE_BYTES = 16;
// DRAs {2, 2}: ((2 << 14) | 2) << 4.
constexpr uint32_t PLAIN_DRA_WORD = 0x80020;

// Frame 0 gets SOF bits 0 and 93, which the default SOF-to-RBF map sends to RBF 95 and RBF 0, so
// the other 51 cores stay empty; each of the 52 frames is then checked segment by segment against
// a CRC recomputed with the reference model.
TEST(YwCramFrames, EachFrameIsHeaderCoreAndCheckWord) {
    YW_CRAM_BENCH bench;
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    EXPECT_NE(dynamic_cast<ORBEX_CRAM_FRAME_MGR*>(bench.block()->frame_mgr()), nullptr);
    // The potential frame count is known right after load, before any build.
    EXPECT_EQ(bench.block()->get_number_of_potential_frames(), 52u);
    // Only the low 16 bits, 0x1234, reach a frame, written low byte first as 0x34 0x12 at the
    // start of the check segment.
    bench.param().cram_random_filler = 0xABCD1234;
    bench.set_sof_bit(0, 0);   // RBF 95
    bench.set_sof_bit(0, 93);  // RBF 0
    ASSERT_TRUE(bench.block()->process(false));
    // With no range and no overwrite count set, the build holds every potential frame.
    ASSERT_EQ(bench.block()->get_number_of_frames(), 52u);

    for (uint32_t i = 0; i < 52; ++i) {
        SCOPED_TRACE(i);
        const ORBEX_FRAME& frame = *bench.block()->get_frame_at(i);
        ASSERT_EQ(frame.m_segments.size(), 3u);
        const std::vector<uint8_t> header = segment_bytes(frame, ORBEX_SEG_HEADER);
        const std::vector<uint8_t> core = segment_bytes(frame, ORBEX_SEG_CORE);
        const std::vector<uint8_t> check = segment_bytes(frame, ORBEX_SEG_CHECK);
        ASSERT_EQ(header.size(), HEADER_BYTES);
        ASSERT_EQ(core.size(), CORE_BYTES);
        ASSERT_EQ(check.size(), 4u);
        // The first and last frames of the built range carry their own codes; the 50 frames
        // between carry DEFAULT_CODE.
        EXPECT_EQ(u32_at(header, 0), i == 0 ? FIRST_CODE : i == 51 ? LAST_CODE : DEFAULT_CODE);
        EXPECT_EQ(u32_at(header, 4), 0xFFFFFFFCu);
        EXPECT_EQ(u32_at(header, 8), PLAIN_DRA_WORD);
        // Frame 0 holds RBF 0 and 95 from its two SOF bits; every other core, EDCRC word included,
        // is all zero, since no data line is in use and no bit is listed.
        EXPECT_EQ(set_bits(core, 128), (i == 0 ? std::vector<uint32_t>{0, 95} : std::vector<uint32_t>{}));

        // Filler, then the CRC-16 over header, core and filler.
        std::vector<uint8_t> covered = header;
        covered.insert(covered.end(), core.begin(), core.end());
        covered.insert(covered.end(), {0x34, 0x12});
        // The CRC runs over 12 + 16 + 2 = 30 bytes, 240 bits from bit 0, seeded with 0xFFFF.
        const uint16_t crc = reference::crc16_update_bits(covered.data(), 0, covered.size() * 8, 0xFFFF);
        // The 16-bit CRC follows the two filler bytes, low byte first, filling the 4-byte check
        // segment.
        EXPECT_EQ(check, (std::vector<uint8_t>{0x34, 0x12, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)}));
    }
}

// Only the ends of the range get instruction sub-frames: frame 0 leads with ASSERT_ARIN, and frame
// 51 trails with WRITE_LAST and CONFIG_DONE; frames 1 and 50 stand for the middle.
TEST(YwCramFrames, TheRangeOpensAndClosesWithInstructionFrames) {
    YW_CRAM_BENCH bench;
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    // Set on the block instead of through param(); its low byte 0x5A shows up in the WRITE_LAST
    // frame's check segment.
    bench.block()->set_random_filler(0x5A5A);
    ASSERT_TRUE(bench.block()->process(false));

    const ORBEX_FRAME& first = *bench.block()->get_frame_at(0);
    EXPECT_EQ(instruction_codes(first.m_leading_frames), std::vector<uint32_t>{ASSERT_ARIN_CODE});
    EXPECT_TRUE(first.m_trailing_frames.empty());
    EXPECT_TRUE(bench.block()->get_frame_at(1)->m_leading_frames.empty());
    EXPECT_TRUE(bench.block()->get_frame_at(50)->m_trailing_frames.empty());

    const ORBEX_FRAME& last = *bench.block()->get_frame_at(51);
    EXPECT_TRUE(last.m_leading_frames.empty());
    EXPECT_EQ(instruction_codes(last.m_trailing_frames), (std::vector<uint32_t>{WRITE_LAST_CODE, CONFIG_DONE_CODE}));
    // The write cycle after the last frame: 1 + 2 + 3 + 4 option words and 4 words per
    // word of the first DRA, plus 2.
    EXPECT_EQ(last.m_trailing_frames[0]->get_segment_size(ORBEX_SEG_PADDING), 20u * 4);
    EXPECT_EQ(segment_bytes(*last.m_trailing_frames[0], ORBEX_SEG_CHECK)[0], 0x5A);  // the manager's filler
    // CONFIG_DONE carries two zero padding words, 8 bytes.
    EXPECT_EQ(segment_bytes(*last.m_trailing_frames[1], ORBEX_SEG_PADDING), std::vector<uint8_t>(8, 0));
}

// Each case sets the CRAM first and last frame (-1 leaves a side unset), the block's overwrite
// count (0 leaves it alone) and the device's SKIP_DOWN padding (-1 gives none of its own). Frames
// 7..9 with no padding of its own give 3 frames and a 7-word, 28-byte SKIP_DOWN. A padding of 3
// gives 12 bytes.
TEST(YwCramFrames, RangesFromTheGeneratorAndSkipDownPadding) {
    struct CASE {
        int32_t first_setting;
        int32_t last_setting;
        uint32_t overwrite;
        int32_t skip_down_padding;
        uint32_t first;
        uint32_t last;
        uint32_t skip_down_words;  // 0: no SKIP_DOWN
    } cases[] = {
        {-1, -1, 0, -1, 0, 51, 0},   // from frame 0: no skipping
        {7, 9, 0, -1, 7, 9, 7},      // one padding word per frame skipped
        {7, 9, 0, 3, 7, 9, 3},       // a description's own count stays
        {5, 51, 0, -1, 5, 51, 5},    // the last frame itself changes nothing
        {51, -1, 0, -1, 0, 51, 0},   // a first frame past the last is ignored
        {-1, -1, 10, -1, 0, 9, 0},   // cut by the block's overwrite count
        {-1, -1, 52, -1, 0, 51, 0},  // an overwrite of the whole count has no effect
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first_setting << ".." << c.last_setting << " / " << c.overwrite);
        YW_DEVICE_SPEC spec;
        spec.skip_down_padding = c.skip_down_padding;
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().first_frame[DEVDB_BLOCK_CRAM] = c.first_setting;
        bench.param().last_frame[DEVDB_BLOCK_CRAM] = c.last_setting;
        // A count of 10 keeps frames 0..9; 52, the full count, keeps all of them.
        bench.block()->overwrite_frame_count(c.overwrite);
        ASSERT_TRUE(bench.block()->process(false));
        // For example, first 7 and last 9 give 3 frames.
        ASSERT_EQ(bench.block()->get_number_of_frames(), c.last - c.first + 1);

        const ORBEX_FRAME& first = *bench.block()->get_frame_at(0);
        // The range's first frame gets FIRST_CODE even when it is bitstream frame 7, so the codes
        // follow the range and not the frame number.
        EXPECT_EQ(u32_at(segment_bytes(first, ORBEX_SEG_HEADER), 0), FIRST_CODE);
        // A range's frames are stored from index 0, so bitstream frame c.last sits at c.last −
        // c.first.
        const uint32_t last_index = c.last - c.first;
        EXPECT_EQ(u32_at(segment_bytes(*bench.block()->get_frame_at(last_index), ORBEX_SEG_HEADER), 0), LAST_CODE);
        if (c.skip_down_words == 0) {
            EXPECT_EQ(instruction_codes(first.m_leading_frames), std::vector<uint32_t>{ASSERT_ARIN_CODE});
        } else {
            ASSERT_EQ(instruction_codes(first.m_leading_frames),
                      (std::vector<uint32_t>{ASSERT_ARIN_CODE, SKIP_DOWN_CODE}));
            EXPECT_EQ(first.m_leading_frames[1]->get_segment_size(ORBEX_SEG_PADDING), c.skip_down_words * 4);
        }
    }
}

TEST(YwCramFrames, PartialBuildsAppendFromThePreparedImage) {
    YW_CRAM_BENCH bench;
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    // Before a full build there is no prepared image, and a partial build stops with this internal
    // error, so process() must run first.
    EXPECT_EQ(internal_error_text([&] { bench.block()->partial_process(0, 1); }),
              "user_data != NULL && (m_member.dra_bits % 32) == 0");
    ASSERT_TRUE(bench.block()->process(false));

    // A single-frame range: the first frame's code and both ends' instruction frames.
    ASSERT_TRUE(bench.block()->partial_process(5, 5));
    // The partial build appends its frame after the 52 of the full build instead of replacing
    // them.
    ASSERT_EQ(bench.block()->get_number_of_frames(), 53u);
    const ORBEX_FRAME& single = *bench.block()->get_frame_at(52);
    EXPECT_EQ(u32_at(segment_bytes(single, ORBEX_SEG_HEADER), 0), FIRST_CODE);
    // Frame 5 is past bitstream frame 0, so a SKIP_DOWN follows ASSERT_ARIN, as in a full build
    // whose range starts later.
    EXPECT_EQ(instruction_codes(single.m_leading_frames), (std::vector<uint32_t>{ASSERT_ARIN_CODE, SKIP_DOWN_CODE}));
    EXPECT_EQ(instruction_codes(single.m_trailing_frames), (std::vector<uint32_t>{WRITE_LAST_CODE, CONFIG_DONE_CODE}));

    // 3..2 is reversed; 0..52 and 52..52 end at 52, which is not below the 52 bitstream frames
    // even though 53 frames are now held.
    for (auto [first, last] : {std::pair<uint32_t, uint32_t>{3, 2}, {0, 52}, {52, 52}}) {
        EXPECT_EQ(internal_error_text([&] { bench.block()->partial_process(first, last); }),
                  "start_frame <= end_frame && end_frame < m_member.bs_frame_count");
    }
}

// Leading sub-frames need both lead flags, and trailing ones need both trail flags. CLEAR_AR goes
// between WRITE_LAST and CONFIG_DONE only when ERAM is skipped and cram_clear_ar is set. The last
// two cases clear one flag of each pair and get no sub-frames at either end.
TEST(YwCramFrames, InstructionOptionsChooseTheSubFrames) {
    struct CASE {
        uint8_t lead, cram_lead, trail, cram_trail, skip_eram, clear_ar;
        std::vector<uint32_t> leading;
        std::vector<uint32_t> trailing;
    } cases[] = {
        {1, 1, 1, 1, 1, 1, {ASSERT_ARIN_CODE}, {WRITE_LAST_CODE, CLEAR_AR_CODE, CONFIG_DONE_CODE}},
        {1, 1, 1, 1, 0, 1, {ASSERT_ARIN_CODE}, {WRITE_LAST_CODE, CONFIG_DONE_CODE}},  // ERAM not skipped
        {1, 1, 1, 1, 1, 0, {ASSERT_ARIN_CODE}, {WRITE_LAST_CODE, CONFIG_DONE_CODE}},
        {0, 1, 1, 0, 0, 0, {}, {}},
        {1, 0, 0, 1, 0, 0, {}, {}},
    };
    for (const CASE& c : cases) {
        YW_CRAM_BENCH bench;
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        ORBEX_MGR_PARAM& param = bench.param();
        param.lead_instructions = c.lead;
        param.cram_lead_instructions = c.cram_lead;
        param.trail_instructions = c.trail;
        param.cram_trail_instructions = c.cram_trail;
        param.skip_block[DEVDB_BLOCK_ERAM] = c.skip_eram;
        param.cram_clear_ar = c.clear_ar;
        ASSERT_TRUE(bench.block()->process(false));
        EXPECT_EQ(instruction_codes(bench.block()->get_frame_at(0)->m_leading_frames), c.leading);
        EXPECT_EQ(instruction_codes(bench.block()->get_frame_at(51)->m_trailing_frames), c.trailing);
    }
}

// The three cases fit these formulas. The cycle total is 4 words per frame × N_EDCRC_COLUMNS plus
// the access time USR_READ_13 + USR_R2W_10 + USR_W2R_9 + 2 × USR_WRITE_16 + 12. The read total is
// USR_READ_7 + USR_READ_13. The columns fit when the access time minus the write time is at least
// 4 × columns.
TEST(YwCramTalkback, TimingValuesAtSetUp) {
    struct CASE {
        const char* name;
        std::vector<OPTION_VALUE> options;
        uint32_t cycle_total, read_total;
        uint8_t columns_fit;
    } cases[] = {
        // access time 3 + 4 + 5 + 2 x 6 + 12 = 36; 36 - 6 >= 4 x 7
        {"all", DEFAULT_OPTIONS, 4 * 7 + 36, 8 + 3, 1},
        {"more columns",
         {{"USR_READ_13", 3},
          {"USR_R2W_10", 4},
          {"USR_W2R_9", 5},
          {"USR_WRITE_16", 6},
          {"N_EDCRC_COLUMNS", 8},
          {"USR_READ_7", 8}},
         4 * 8 + 36,
         11,
         0},
        // a missing access time counts 0
        {"no write time",
         {{"USR_READ_13", 3}, {"USR_R2W_10", 4}, {"USR_W2R_9", 5}, {"N_EDCRC_COLUMNS", 1}, {"USR_READ_7", 0}},
         4 + 24,
         3,
         1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_DEVICE_SPEC spec;
        spec.options = c.options;
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        // In "more columns": 4 × 8 + 36 = 68, while 36 − 6 = 30 is below 4 × 8 = 32, so
        // columns_fit is 0.
        EXPECT_EQ(bench.talkback().usr_cycle_total, c.cycle_total);
        // 8 + 3 = 11 in the first two cases, and 0 + 3 = 3 when USR_READ_7 is 0.
        EXPECT_EQ(bench.talkback().usr_read_total, c.read_total);
        EXPECT_EQ(bench.talkback().words_per_frame, 4u);
        EXPECT_EQ(bench.talkback().edcrc_columns_fit, c.columns_fit);
    }
}

// x^32 + x^15 + x^4 + 1
uint32_t signature(uint64_t bits, uint64_t bit0, uint64_t bit1) {
    std::array<uint8_t, 32> taps{};
    // Taps 0, 4 and 15 give the x^15, x^4 and 1 terms of the polynomial above; the x^32 term
    // follows from the 32-bit width.
    taps[0] = taps[4] = taps[15] = 1;
    return reference::crc32_of_bit_pair(bits, bit0, bit1, taps.data());
}

std::vector<TALKBACK_OB_VALUE> correction_values(uint32_t frames, uint8_t flag) {
    const uint64_t h = 128;
    // The vertical length counts 2 × frames + 1 words of 32 bits: 52 frames give 105 × 32 = 3360
    // bits, and 10 give 21 × 32 = 672. h is 128, the core width in bits.
    const uint64_t v = (uint64_t{frames} * 2 + 1) * 32;
    // Ten values in fixed order, all with the same flag: three horizontal signatures, six vertical
    // ones, then EN_EC_GEN at 0.
    return {{DEVDB_OB_HORIZONTAL_EC_1, signature(h, 0, 0), flag},  {DEVDB_OB_HORIZONTAL_EC_2, signature(h, 0, 1), flag},
            {DEVDB_OB_HORIZONTAL_EC_3, signature(h, 0, 97), flag}, {DEVDB_OB_VERTICAL_EC_1, signature(v, 0, 0), flag},
            {DEVDB_OB_VERTICAL_EC_2, signature(v, 0, 1), flag},    {DEVDB_OB_VERTICAL_EC_3, signature(v, 0, 31), flag},
            {DEVDB_OB_VERTICAL_EC_4, signature(v, 0, 32), flag},   {DEVDB_OB_VERTICAL_EC_5, signature(v, 0, 96), flag},
            {DEVDB_OB_VERTICAL_EC_6, signature(v, 0, 128), flag},  {DEVDB_OB_EN_EC_GEN, 0, flag}};
}

// Compares in order, field by field; a size mismatch stops the helper before any indexing.
void expect_values(const std::vector<TALKBACK_OB_VALUE>& actual, const std::vector<TALKBACK_OB_VALUE>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].ob_type, expected[i].ob_type);
        EXPECT_EQ(actual[i].value, expected[i].value);
        EXPECT_EQ(actual[i].flag, expected[i].flag);
    }
}

// Mode 0 generates the ten values flagged 1, and mode 1 reports them flagged 0. Modes 2 and 3 give
// only EN_EC_GEN = 1. A FAKE_EDCRC_FRAME_COUNT of 10 shortens the vertical signatures and adds
// EDCRC_STOP_FRAME at 10 − 1 = 9, even in mode 3. A count of 52 changes nothing.
TEST(YwCramTalkback, ErrorCorrectionValuesAreAppendedByEachBuild) {
    struct CASE {
        const char* name;
        uint8_t ec_mode;
        uint32_t fake_edcrc_frames;  // 0: no parameter
        std::vector<TALKBACK_OB_VALUE> expected;
    } cases[] = {
        {"generated", 0, 0, correction_values(52, 1)},   {"reported only", 1, 0, correction_values(52, 0)},
        {"off", 2, 0, {{DEVDB_OB_EN_EC_GEN, 1, 0}}},     {"whole count", 0, 52, correction_values(52, 1)},
        {"early stop", 0, 10, correction_values(10, 1)}, {"early stop, off", 3, 10, {{DEVDB_OB_EN_EC_GEN, 1, 0}}},
    };
    // Added after initialisation because correction_values returns the vector; cases 4 and 5 are
    // the ones with a count of 10.
    cases[4].expected.push_back({DEVDB_OB_EDCRC_STOP_FRAME, 9, 1});
    cases[5].expected.push_back({DEVDB_OB_EDCRC_STOP_FRAME, 9, 1});
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_DEVICE_SPEC spec;
        if (c.fake_edcrc_frames != 0) {
            const uint32_t frames = c.fake_edcrc_frames;
            // Captures the count by value because the callback is stored in spec and runs after
            // this block ends.
            spec.extra = [frames](DEVDB_BUILDER& b) { b.parameter("FAKE_EDCRC_FRAME_COUNT", "CRAM", {frames}); };
        }
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_ec_mode = c.ec_mode;
        ASSERT_TRUE(bench.block()->process(false));
        expect_values(bench.talkback().option_values, c.expected);

        std::vector<TALKBACK_OB_VALUE> twice = c.expected;
        twice.insert(twice.end(), c.expected.begin(), c.expected.end());
        // A second build appends the same values again instead of clearing them, so the expected
        // list doubles.
        ASSERT_TRUE(bench.block()->process(false));
        expect_values(bench.talkback().option_values, twice);
    }
}

// Each case alters the device data so that load itself stops, and the captured error text is the
// check that failed.
TEST(YwCramSetUp, DeviceDataTheFlowCannotUse) {
    // Builds a spec that leaves out the named entries and may add replacements for them.
    const auto with = [](std::set<std::string> omit, std::function<void(DEVDB_BUILDER&)> extra) {
        YW_DEVICE_SPEC spec;
        spec.omit = std::move(omit);
        spec.extra = std::move(extra);
        return spec;
    };
    struct CASE {
        YW_DEVICE_SPEC spec;
        const char* error;
    } cases[] = {
        {with({"CRAM_ALGO"}, [](DEVDB_BUILDER& b) { b.parameter("CRAM_ALGO", "CRAM", {3}); }),
         "m_member.algo == ORBEX_CRAM_YW_FLOW"},
        {with({"SOF_TO_RBF_MAP", "RBF_TO_SOF_MAP", "EDCRC_TO_SOF_MAP"}, {}), "m_member.sof_to_rbf_map != NULL"},
        {with({"DRAS", "DRAS_ORDER"},
              [](DEVDB_BUILDER& b) {
                  // Nine DRAs, one more than the limit of eight.
                  b.parameter("DRAS", "CRAM", std::vector<uint32_t>(9, 2));
                  b.parameter("DRAS_ORDER", "CRAM", {0, 1, 2, 3, 4, 5, 6, 7, 8});
              }),
         "m_member.dras_count > 0 && m_member.dras_count <= 8"},
        {with({"DRAS_ORDER"}, {}), "m_member.dras_order != NULL"},
        {with({"DRA_S4_INFO"}, {}), "m_member.dra_s4_info != NULL"},
        {with({"LUTRAM_DATALINES"}, {}), "m_member.lutram_datalines != NULL"},
        {with({"LUTRAM_REMAP_ADDRLINES"}, {}), "m_member.lutram_remap_addrlines != NULL"},
        {with({"EDCRC_TO_SOF_MAP"}, {}), "m_member.edcrc_to_sof_map != NULL"},
        {with({}, [](DEVDB_BUILDER& b) { b.parameter("SOF_IN_FRAME_SEQ", "CRAM", {1}); }),
         "m_member.sof_in_frame_seq == false"},
        {with({}, [](DEVDB_BUILDER& b) { b.parameter("LUTRAM_ROW_SIZE", "CRAM", {4}); }),
         "m_member.lutram_row_size == ORBEX_INVALID_DWORD"},
        {with({}, [](DEVDB_BUILDER& b) { b.byte_argument("LUTRAM_INFO", "CRAM", 52, {std::vector<uint8_t>(52)}); }),
         "m_member.lutram_info == NULL"},
    };
    for (CASE& c : cases) {
        SCOPED_TRACE(c.error);
        YW_CRAM_BENCH bench(c.spec);
        EXPECT_EQ(internal_error_text([&] { bench.load(); }), c.error);
    }

    // The timing options the device must have.
    YW_DEVICE_SPEC spec;
    // Only one timing option is given, so the others the flow reads are missing.
    spec.options = {{"USR_READ_7", 1}};
    YW_CRAM_BENCH bench(spec);
    EXPECT_EQ(internal_error_text([&] { bench.load(); }), "found_ob || found != NULL");
}

// Here load succeeds, and the check fails during process(); each case changes the device spec and
// may also change the manager options.
TEST(YwCramSetUp, ImagesAndFramesTheFlowCannotBuild) {
    struct CASE {
        const char* name;
        std::function<void(YW_DEVICE_SPEC&)> change;
        std::function<void(ORBEX_MGR_PARAM&)> options;
        const char* error;
    } cases[] = {
        {"oversized DRA",
         [](YW_DEVICE_SPEC& s) {
             // 0x4000 is 1 << 14, the shift that separates the two DRAs in PLAIN_DRA_WORD, and the
             // manager refuses it.
             s.dras = {2, 0x4000};
         },
         {},
         "(m_member.dras[dra] & dra_max_mask) == 0"},
        {"DRA order repeats",
         [](YW_DEVICE_SPEC& s) {
             // Order entry 1 appears twice, so the repeat is caught before DRA 0 is ever placed.
             s.dras_order = {1, 1};
         },
         {},
         "m_member.dras_order[dra] < m_member.dras_count && dra_checked[m_member.dras_order[dra]] == false"},
        {"DRA bits",
         [](YW_DEVICE_SPEC& s) {
             s.omit = {"DRA_BIT_INFO"};
             s.extra = [](DEVDB_BUILDER& b) {
                 b.byte_argument("DRA_BIT_INFO", "CRAM", 32, {std::vector<uint8_t>(32)});
             };
         },
         {},
         "m_member.dra_bits == (m_member.dras[0] * m_member.config_data_width)"},
        // Check words and header words need 32-bit configuration words.
        {"narrow words", [](YW_DEVICE_SPEC& s) { s.config_width = 8; }, {}, "m_member.config_width_bytes >= 4"},
        {"short header",
         [](YW_DEVICE_SPEC& s) { s.header_size = 2; },
         {},
         "header_size * m_member.config_width_bytes >= 12"},
        {"partial LUTRAM row",
         [](YW_DEVICE_SPEC& s) { s.addrlines_per_row = 51; },
         {},
         "(m_member.image_frame_count % m_member.addrlines_per_row) == 0"},
        {"partial LUTRAM row, no reorder", [](YW_DEVICE_SPEC& s) { s.addrlines_per_row = 51; },
         [](ORBEX_MGR_PARAM& p) { p.cram_lutram_reorder = 0; },
         "m_yw_lutram_info == NULL && (m_member.image_frame_count % m_member.addrlines_per_row) == 0"},
        // The in-use flags sit in frame 50 of each row.
        {"short LUTRAM row",
         [](YW_DEVICE_SPEC& s) { s.addrlines_per_row = 26; },
         {},
         "m_member.addrlines_per_row > 50"},
        {"address line past its row",
         [](YW_DEVICE_SPEC& s) {
             for (uint32_t a = 0; a < 52; ++a) s.remap.push_back(a == 7 ? 52 : a);
         },
         {},
         "m_member.lutram_remap_addrlines[addr] < m_member.addrlines_per_row"},
        {"data line past the frame",
         [](YW_DEVICE_SPEC& s) {
             // 81 + 16 = 97 runs past the 96 image bits.
             s.datalines = {8, 81};
         },
         {},
         "m_member.lutram_datalines[line] + 16 <= m_member.image_frame_bits"},
        {"in-use flag past the frame",
         [](YW_DEVICE_SPEC& s) {
             s.datalines = {8, 80};
         },
         {},
         "m_member.lutram_datalines[line] + 16 < m_member.image_frame_bits"},
        {"RBF bit past the frame",
         [](YW_DEVICE_SPEC& s) {
             s.sof_to_rbf = default_sof_to_rbf(96);
             // SOF bit 60 goes to RBF 128, one past the 128 bitstream frame bits; the SOF bit set
             // below in frame 0 makes the build use this entry.
             s.sof_to_rbf[60] = 128;
         },
         {},
         "rbf_index < m_member.bs_frame_bits"},
        {"negative fixed padding", [](YW_DEVICE_SPEC& s) { s.config_done_padding = -1; }, {}, "padding_words >= 0"},
        {"no CONFIG_DONE", [](YW_DEVICE_SPEC& s) { s.omit = {"CONFIG_DONE"}; }, {}, "instruction != NULL"},
        {"no write cycle option", [](YW_DEVICE_SPEC& s) { s.options.pop_back(); }, {}, "found_ob || found != NULL"},
        {"S4 frame without S4 data", [](YW_DEVICE_SPEC& s) { s.dra_s4_info = {1}; }, {}, "s2_bits_list != NULL"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_DEVICE_SPEC spec;
        c.change(spec);
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        if (c.options) c.options(bench.param());
        bench.set_sof_bit(0, 60);
        EXPECT_EQ(internal_error_text([&] { bench.block()->process(false); }), c.error);
    }
}

TEST(YwCramSetUp, ASingleFrameDevice) {
    YW_DEVICE_SPEC spec;
    spec.frame_count = 1;
    // A row of one address line keeps image_frame_count % addrlines_per_row at 0 for a one-frame
    // image.
    spec.addrlines_per_row = 1;
    YW_CRAM_BENCH bench(spec);
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    // The in-use flags sit in frame 50 of a row, which this device lacks, so flag reading is
    // turned off.
    bench.param().cram_lutram_info = 0;
    bench.param().cram_ec_mode = 2;  // a single frame is too short a column for the signatures
    // In mode 2, the pair names SOF frame 0, SOF bit 4; the listed bit is inverted in the
    // otherwise blank image.
    bench.param().cram_lutram_bits = {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1, 0, 4};
    bench.param().cram_lutram_bits_mode = 2;
    ASSERT_TRUE(bench.block()->process(false));
    ASSERT_EQ(bench.block()->get_number_of_frames(), 1u);
    const ORBEX_FRAME& frame = *bench.block()->get_frame_at(0);
    EXPECT_EQ(u32_at(segment_bytes(frame, ORBEX_SEG_HEADER), 0), FIRST_CODE);
    EXPECT_EQ(set_bits(segment_bytes(frame, ORBEX_SEG_CORE), 96), std::vector<uint32_t>{91});  // the listed bit
    // With the range starting at bitstream frame 0, ASSERT_ARIN alone leads, and WRITE_LAST and
    // CONFIG_DONE trail.
    EXPECT_EQ(frame.m_leading_frames.size(), 1u);
    EXPECT_EQ(frame.m_trailing_frames.size(), 2u);
}

}  // namespace
