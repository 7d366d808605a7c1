// The WX-flow CRAM manager on a small WEXMORE device: four SOF frames of 24 bits, of
// which one is a memory (ERAM) frame, loaded through the generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/frame_segments.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/registered_generator.h"
#include "tests/fixtures/wx_cram_device.h"

namespace {

using namespace wx_fixture;

// Builds a generator from a WX device description by passing it to load_registered with one fixed
// device path; the fixture and every init case below load through here, so all of them share that
// path.
std::unique_ptr<ORBEX_GEN> load(const WX_DESCRIPTION& description) {
    return load_registered(description, "/memory/orbex_wx_cram_test/device");
}

// Each test gets a fresh generator from wx_device(), its CRAM block and a zeroed image; a test
// sets SOF bits, hands the image over, then processes.
class WxCram : public ::testing::Test {
protected:
    WxCram() : gen(load(wx_device())) {
        // The cast yields null if the block is not an ORBEX_DBLOCK; FactoryMakesTheWxManager
        // asserts this before anything else relies on it.
        block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
        // One bit per SOF bit of every frame: four frames of 24 bits give 96 bits, so 12 zero
        // bytes.
        image.assign(FRAMES * FRAME_BITS / 8, 0);
    }

    // The image is frame-interleaved: SOF frame a, bit l is image bit a + 4 l.
    void set_sof_bit(uint32_t frame, uint32_t bit) {
        // Bits are LSB-first within a byte. For example, frame 1, bit 5 gives k = 1 + 4 * 5 = 21,
        // which is byte 2, bit 5.
        const uint32_t k = frame + FRAMES * bit;
        image[k / 8] = static_cast<uint8_t>(image[k / 8] | (1u << (k % 8)));
    }
    // Passes the fixture's buffer and its full bit count. Bits set after this call still show up
    // in later processing only if the block reads this buffer when it processes;
    // ImageCrcCoversEveryFrameWhateverTheRange depends on that.
    void hand_over_image() { block->set_data(ORBEX_DATA_CRAM, image.data(), FRAMES * FRAME_BITS, nullptr); }

    // Copies one segment of the frame at a bitstream index, not a SOF index. Here bitstream frame
    // 1 comes from SOF frame 0.
    std::vector<uint8_t> segment(uint32_t frame, ORBEX_FRAME_SEGMENT_KIND kind) {
        return segment_bytes(*block->get_frame_at(frame), kind);
    }

    std::unique_ptr<ORBEX_GEN> gen;
    ORBEX_DBLOCK* block = nullptr;
    std::vector<uint8_t> image;
};

// The potential count is FRAMES before any image is set, because no memory frame is skipped by
// default.
TEST_F(WxCram, FactoryMakesTheWxManager) {
    ASSERT_NE(block, nullptr);
    EXPECT_NE(dynamic_cast<ORBEX_WX_CRAM_FRAME_MGR*>(block->frame_mgr()), nullptr);
    EXPECT_EQ(block->get_number_of_potential_frames(), FRAMES);
}

TEST_F(WxCram, FramesCarryLengthHeaderLanesCheckWordAndTrailer) {
    set_sof_bit(0, 2);   // frame 0, real bit 0: lane 0, last row -> core bit 156
    set_sof_bit(0, 11);  // frame 0, real bit 9: lane 3, row 6 -> core bit 155
    set_sof_bit(1, 5);   // frame 1, real bit 1: lane 1 of 8, row 3 -> core bit 185
    hand_over_image();
    // The filler appears in the check word. Its two bytes, EF then BE, go into the CRC after the
    // core, and 0xBEEF is the check word's low half.
    block->set_random_filler(0xBEEF);
    ASSERT_TRUE(block->process(false));
    // Without cram_skip_eram_frame the memory frame is built too, so all four frames are present.
    ASSERT_EQ(block->get_number_of_frames(), FRAMES);

    struct EXPECTED {
        uint32_t header;
        uint32_t core_words;
        bool trailer;
    };
    // Bitstream order: SOF frames 2, 0, 1, 3. Header: (words + 1) << 24 | info bits 0-6.
    const EXPECTED expected[] = {
        {0x06010000, 5, false},  // memory frame, built as any other without skipping
        {0x06050000, 5, false},  // ten real bits, 4 lanes: 1 data word raised to 5
        {0x077F0000, 6, false},  // flash: unlike the first frame, so no trailer
        {0x06020000, 5, true},   // non-flash like the first frame, trailer flag set
    };
    // Walks frames in bitstream order; expected[i] follows the SOF 2, 0, 1, 3 order given above.
    for (uint32_t i = 0; i < FRAMES; ++i) {
        const std::vector<uint8_t> header = segment(i, ORBEX_SEG_HEADER);
        const std::vector<uint8_t> core = segment(i, ORBEX_SEG_CORE);
        ASSERT_EQ(header.size(), 4u) << i;
        EXPECT_EQ(u32_at(header.data()), expected[i].header) << i;
        // Core bytes are words times 4. For example, 5 words give 20 bytes.
        ASSERT_EQ(core.size(), expected[i].core_words * 4) << i;

        const ORBEX_FRAME* frame = block->get_frame_at(i);
        // Segments are header, core and check, plus a trailer only where the flag is set, so the
        // check is always index 2.
        ASSERT_EQ(frame->m_segments.size(), expected[i].trailer ? 4u : 3u) << i;
        const ORBEX_FRAME_SEGMENT& check = *frame->m_segments[2];
        ASSERT_EQ(check.m_kind, ORBEX_SEG_CHECK);
        ASSERT_EQ(check.m_size, 4u);
        // The CRC-16 starts at 0xFFFF and runs over the 32 header bits and then every core bit.
        uint16_t crc = reference::crc16_update_bits(header.data(), 0, 32, 0xFFFF);
        crc = reference::crc16_update_bits(core.data(), 0, core.size() * 8, crc);
        const uint8_t filler[2] = {0xEF, 0xBE};
        crc = reference::crc16_update_bits(filler, 0, 16, crc);
        // The CRC goes in the top half of the check word, above the filler.
        EXPECT_EQ(u32_at(check.m_data.get()), 0xBEEFu | uint32_t{crc} << 16) << i;
        if (expected[i].trailer) {
            const ORBEX_FRAME_SEGMENT& trailer = *frame->m_segments[3];
            EXPECT_EQ(trailer.m_kind, ORBEX_SEG_CHECK);
            // The trailer is also of CHECK kind and is 64 bytes of 0xFF.
            EXPECT_EQ(std::vector<uint8_t>(trailer.m_data.get(), trailer.m_data.get() + trailer.m_size),
                      std::vector<uint8_t>(64, 0xFF));
        }
    }
    // Core byte 19 holds core bits 152 to 159. 0x18 sets bits 3 and 4 of that byte, which are bits
    // 155 and 156.
    std::vector<uint8_t> frame_0_core(20, 0);
    frame_0_core[19] = 0x18;  // bits 155 and 156
    // SOF frame 0 is bitstream frame 1, hence segment(1, ...).
    EXPECT_EQ(segment(1, ORBEX_SEG_CORE), frame_0_core);
    // Byte 23 holds bits 184 to 191, so 0x02 is bit 185. SOF frame 1 is bitstream frame 2.
    std::vector<uint8_t> frame_1_core(24, 0);
    frame_1_core[23] = 0x02;  // bit 185
    EXPECT_EQ(segment(2, ORBEX_SEG_CORE), frame_1_core);
}

// The image CRC reported after building: reflected CRC-32 (0xEDB88320, from all ones,
// no final inversion) over every row of user bits at their RBF positions, 40 bits a row
// in SOF order; the row at a position whose bitstream frame is a memory frame counts as
// zeros.
uint32_t expected_image_crc(const std::vector<std::pair<uint32_t, uint32_t>>& set_bits) {
    // Entry k names the SOF frame that bitstream frame k comes from. SOF frame 2 is the memory
    // frame and sits at bitstream position 0.
    const uint32_t bs_to_sof[FRAMES] = {2, 0, 1, 3};
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t k = 0; k < FRAMES; ++k) {
        std::vector<uint8_t> row(RBF_BITS / 8, 0);
        // Row k holds SOF frame k's bits but stays zero when bitstream frame k is the memory
        // frame. That happens only for k = 0, so SOF frame 0's bits never count.
        if (bs_to_sof[k] != 2) {
            for (const auto& [frame, bit] : set_bits) {
                // Positions are reversed within the 40-bit row. For example, SOF bit 2 lands at
                // position 37.
                if (frame == k) reference::set_bit(row.data(), RBF_BITS - 1 - bit, true);
            }
        }
        // The CRC carries from row to row with no final inversion, so the result depends on the
        // order of the rows.
        crc = reference::crc32_update_bits(row.data(), 0, RBF_BITS, crc, 0xEDB88320u);
    }
    return crc;
}

TEST_F(WxCram, ImageCrcCoversEveryFrameWhateverTheRange) {
    const std::vector<std::pair<uint32_t, uint32_t>> bits{{0, 2}, {0, 7}, {1, 23}, {3, 0}, {3, 17}};
    for (const auto& [frame, bit] : bits) set_sof_bit(frame, bit);
    hand_over_image();
    ORBEX_MGR_TALKBACK& talkback = *gen->get_mgr_talkback();
    // Limiting the build to frames 1 and 2 narrows what is built but not the rows the CRC covers.
    gen->get_mgr_param()->first_frame[DEVDB_BLOCK_CRAM] = 1;
    gen->get_mgr_param()->last_frame[DEVDB_BLOCK_CRAM] = 2;
    ASSERT_TRUE(block->process(false));
    EXPECT_EQ(block->get_number_of_frames(), 2u);  // frames 1 and 2 only
    EXPECT_EQ(talkback.image_crc, expected_image_crc(bits));

    // Row 0 is SOF frame 0's, counted as zeros because bitstream frame 0 is the memory
    // frame: a bit there changes nothing; a bit of frame 1 does.
    talkback.image_crc = 0;
    // This bit falls in row 0, which always counts as zeros, so no expectation below can be
    // altered by it.
    set_sof_bit(0, 3);
    ASSERT_TRUE(block->partial_process(1, 1));
    EXPECT_EQ(talkback.image_crc, expected_image_crc(bits));  // not prepared again
    ASSERT_TRUE(block->process(false));
    EXPECT_EQ(talkback.image_crc, expected_image_crc(bits));
    // A SOF frame 1 bit is counted, so the CRC must differ. No new hand-over is made, so this
    // relies on the block reading the fixture's buffer.
    set_sof_bit(1, 0);
    ASSERT_TRUE(block->process(false));
    EXPECT_NE(talkback.image_crc, expected_image_crc(bits));
}

TEST_F(WxCram, SkippedMemoryFramesAreNeitherCountedNorBuilt) {
    hand_over_image();
    // Set after set_data and before any process; the count below already reflects it.
    gen->get_mgr_param()->cram_skip_eram_frame = 1;
    EXPECT_EQ(block->get_number_of_potential_frames(), FRAMES - 1);  // already before processing
    ASSERT_TRUE(block->process(false));
    ASSERT_EQ(block->get_number_of_frames(), FRAMES - 1);
    // SOF frame 2, the memory frame, is gone; the other frames keep their headers from the full
    // build.
    const uint32_t headers[] = {0x06050000, 0x077F0000, 0x06020000};  // SOF frames 0, 1, 3
    for (uint32_t i = 0; i < FRAMES - 1; ++i) EXPECT_EQ(u32_at(segment(i, ORBEX_SEG_HEADER).data()), headers[i]);

    // The range is checked against the reduced count.
    EXPECT_EQ(internal_error_text([&] { block->partial_process(0, 3); }),
              "start_frame <= end_frame && end_frame < final_frame_count");
    // A start after the end is refused under the same check.
    EXPECT_EQ(internal_error_text([&] { block->partial_process(2, 1); }),
              "start_frame <= end_frame && end_frame < final_frame_count");
    // An overwrite count cuts the reduced list.
    block->overwrite_frame_count(2);
    ASSERT_TRUE(block->process(false));
    EXPECT_EQ(block->get_number_of_frames(), 2u);
}

TEST_F(WxCram, PartialProcessPreparesTheUserDataItLacks) {
    set_sof_bit(0, 2);
    hand_over_image();
    // Frames are selected by bitstream index, so index 1 is SOF frame 0. Its bit 2 is real bit 0,
    // which lands on core bit 156: byte 19, bit 4, so 0x10.
    ASSERT_TRUE(gen->do_partial_block("CRAM", 1, 1));  // no process before
    ASSERT_EQ(block->get_number_of_frames(), 1u);
    EXPECT_EQ(segment(0, ORBEX_SEG_CORE)[19], 0x10);  // core bit 156

    // A new image replaces the one processed, which is gone.
    std::vector<uint8_t> next(image.size(), 0);
    // k = 0 + 4 * 11 = 44, which is byte 5, bit 4. This is SOF frame 0's real bit 9, which maps to
    // core bit 155.
    next[(0 + FRAMES * 11) / 8] = static_cast<uint8_t>(1u << ((0 + FRAMES * 11) % 8));  // frame 0, bit 11
    block->set_data(ORBEX_DATA_CRAM, next.data(), FRAMES * FRAME_BITS, nullptr);
    // Emptying the fixture buffer leaves the new buffer as the only source of the bit.
    image = std::vector<uint8_t>();
    // Clearing the frames puts the partial result back at index 0.
    block->clear_frames();
    ASSERT_TRUE(block->partial_process(1, 1));
    EXPECT_EQ(segment(0, ORBEX_SEG_CORE)[19], 0x08);  // core bit 155
}

TEST_F(WxCram, SetPhantomBitEndsTheRun) {
    // The set bit is not one of frame 1's real bits, so it is a phantom bit.
    set_sof_bit(1, 1);  // frame 1's real bits are 0, 5 and 23
    hand_over_image();
    EXPECT_EQ(internal_error_text([&] { block->process(false); }), "!bit_set");
}

TEST_F(WxCram, WithoutImageOrBlock) {
    // No set_data call has been made, so processing stops on the missing image.
    EXPECT_EQ(internal_error_text([&] { block->process(false); }), "m.image_data != NULL");
    EXPECT_EQ(internal_error_text([&] { block->frame_mgr()->process(nullptr, nullptr); }), "block != NULL");

    // A default-built manager is not initialised: it reports no frames and refuses to process.
    ORBEX_WX_CRAM_FRAME_MGR bare;
    EXPECT_EQ(bare.get_number_of_potential_frames(), 0u);
    EXPECT_EQ(internal_error_text([&] { bare.process(block, nullptr); }), "m_initialised");
}

// Each description change that the WX flow refuses, with the check it names.
TEST(WxCramInit, RefusedDescriptions) {
    using EDIT = std::function<void(WX_DESCRIPTION&)>;
    // Each case pairs an edit to the default description with the message that load must raise.
    struct CASE {
        const char* name;
        EDIT edit;
        std::string text;
    };
    const CASE cases[] = {
        {"another flow", [](auto& d) { d.params["CRAM_ALGO"] = {2}; }, "m_member.algo == ORBEX_CRAM_WX_FLOW"},
        {"no SOF-to-RBF map",
         [](auto& d) {
             // Both maps are removed, so the SOF-to-RBF check is the one that fires.
             d.args.erase("SOF_TO_RBF_MAP");
             d.args.erase("RBF_TO_SOF_MAP");
         },
         "m_member.sof_to_rbf_map != NULL"},
        {"S4 maps",
         [](auto& d) {
             d.args["S4_SOF_TO_RBF_MAP"] = {2, {0, 1}};
             d.args["S4_RBF_TO_SOF_MAP"] = {2, {0, 1}};
         },
         "m_member.s4_sof_to_rbf_map == NULL && m_member.image_s4_frame_bits == ORBEX_INVALID_DWORD"},
        {"three DR segment counts",
         [](auto& d) {
             // The WX flow takes exactly two DR segment counts.
             d.params["DRAS"] = {8, 4, 4};
         },
         "m_member.dras_count == 2"},
        {"a DRA order",
         [](auto& d) {
             d.params["DRAS_ORDER"] = {1, 0};
         },
         "m_member.dras_order == NULL"},
        {"DRA bit info",
         [](auto& d) {
             d.byte_args["DRA_BIT_INFO"] = {1, {{1}}};
         },
         "m_member.dra_bits == ORBEX_INVALID_DWORD"},
        {"DRA S4 info",
         [](auto& d) {
             d.byte_args["DRA_S4_INFO"] = {1, {{0}}};
         },
         "m_member.dra_s4_info == NULL"},
        {"LUTRAM info",
         [](auto& d) {
             d.byte_args["LUTRAM_INFO"] = {FRAMES, {{0, 0, 0, 0}}};
         },
         "m_member.lutram_info == NULL"},
        {"a spare row",
         [](auto& d) {
             d.args["CRAM_SPARE_ROWS"] = {2, {3, 3}};
             // The bitstream map is cut to three entries, so the bitstream frame count no longer
             // matches the image frame count.
             d.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = {FRAMES - 1, {2, 0, 1}};
         },
         "m_member.bs_frame_count == m_member.image_frame_count"},
        {"a phantomless row short", [](auto& d) { d.byte_args["PHANTOMLESS_MAP"].second.pop_back(); },
         "m_member.phantomless_map.size() == m_member.image_frame_count"},
        {"EDCRC bits", [](auto& d) { d.params["SOF_CRAM_INCLUDE_EDCRC_BITS"] = {0}; },
         "m_member.sof_include_edcrc_bits == ORBEX_INVALID_DWORD"},
        {"odd-bit flipping", [](auto& d) { d.params["LUTRAM_ODD_BIT_FLIP"] = {1}; },
         "m_member.lutram_odd_bit_flip == false"},
        {"RSCNT26 row offset", [](auto& d) { d.params["RSCNT26_BIT_ROW_OFFSET"] = {0}; },
         "m_member.rscnt26_bit_row_offset == ORBEX_INVALID_DWORD"},
    };
    // Each case starts from a fresh wx_device(), so edits never carry over between cases.
    for (const CASE& c : cases) {
        WX_DESCRIPTION d = wx_device();
        c.edit(d);
        EXPECT_EQ(internal_error_text([&] { load(d); }), c.text) << c.name;
    }
}

// These descriptions load without error; their faults are raised only by process.
TEST(WxCramInit, DescriptionFaultsFoundWhenProcessing) {
    struct CASE {
        const char* name;
        std::function<void(WX_DESCRIPTION&)> edit;
        std::string text;
        bool skip_memory = false;
    };
    std::vector<uint32_t> map_past_frame;
    // A reversed map in which SOF bit 4 goes to RBF_BITS, one past the last position.
    for (uint32_t b = 0; b < FRAME_BITS; ++b) map_past_frame.push_back(b == 4 ? RBF_BITS : RBF_BITS - 1 - b);
    std::vector<uint32_t> map_with_markers;
    // SOF bit 4 maps to a marker value instead of a position. The case expects that a set bit
    // there raises no internal error.
    for (uint32_t b = 0; b < FRAME_BITS; ++b) map_with_markers.push_back(b == 4 ? 0xFFFFFFFDu : RBF_BITS - 1 - b);
    const CASE cases[] = {
        {"no flash DR segments",
         [](auto& d) {
             d.params["DRAS"] = {0, 4};
         },
         "m_flash_dr_segment > 0"},
        {"a DR segment count without a minimum",
         [](auto& d) {
             d.params["DRAS"] = {8, 12};
         },
         "dr_segment == 4 || dr_segment == 8 || dr_segment == 16 || dr_segment == 32"},
        {"first bitstream frame outside the image",
         [](auto& d) {
             d.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = {FRAMES, {4, 0, 1, 3}};
         },
         "m_member.bs_frame_to_sof_frame_map[0] < m_member.image_frame_count"},
        {"frame maps that disagree",
         [](auto& d) {
             // This map lists bitstream frame 2 twice and never 3, so it disagrees with the
             // bitstream-to-SOF map.
             d.args["CRAM_SOF_FRAME_TO_BS_FRAME_MAP"] = {FRAMES, {1, 2, 0, 2}};
         },
         "sof_index < m_member.image_frame_count && (m_member.sof_frame_to_bs_frame_map[sof_index] == index || "
         "m_parent->get_parent()->get_mgr_param()->cram_skip_eram_frame)"},
        {"a set bit mapped past the bitstream frame",
         [&](auto& d) {
             d.args["SOF_TO_RBF_MAP"] = {FRAME_BITS, map_past_frame};
         },
         "dest < m_member.bs_frame_bits"},
        {"a set bit on a marker",
         [&](auto& d) {
             d.args["SOF_TO_RBF_MAP"] = {FRAME_BITS, map_with_markers};
         },
         "(no internal error)"},
        // The header, check and length words are 32 bits wide.
        {"8-bit configuration words", [](auto& d) { d.config_width = 8; }, "m_member.config_width_bytes >= 4"},
        {"a header of no words", [](auto& d) { d.header_size = 0; }, "frame_info.header_size > 0"},
        {"more real bits than the frame has",
         [](auto& d) { d.byte_args["PHANTOMLESS_MAP"].second[0][4] = FRAME_BITS + 1; },
         "real_bit <= m_member.image_frame_bits"},
        // The memory frame listed twice: the count says three frames without memory, the
        // map lists two.
        {"a bitstream map short of frames without memory",
         [](auto& d) {
             // Only paired with skipping memory frames, whose reduced list is the one found short.
             d.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = {FRAMES, {2, 0, 1, 2}};
         },
         "end_frame < bs_frame_to_sof_frame_map_without_memory.size()", true},
    };
    for (const CASE& c : cases) {
        WX_DESCRIPTION d = wx_device();
        c.edit(d);
        const auto gen = load(d);
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
        std::vector<uint8_t> image(FRAMES * FRAME_BITS / 8, 0);
        // k = 3 + 4 * 4 = 19, which is byte 2, bit 3. This is the bit that the map cases redirect.
        image[(3 + FRAMES * 4) / 8] = static_cast<uint8_t>(1u << ((3 + FRAMES * 4) % 8));  // SOF frame 3, bit 4
        block->set_data(ORBEX_DATA_CRAM, image.data(), FRAMES * FRAME_BITS, nullptr);
        // Each case resets the skip flag, since the generator is new for every case anyway.
        gen->get_mgr_param()->cram_skip_eram_frame = c.skip_memory ? 1 : 0;
        EXPECT_EQ(internal_error_text([&] { block->process(false); }), c.text) << c.name;
    }
}

TEST(WxCramInit, FrameLengthMustFitTheHeaderByte) {
    // One SOF frame of 8160 bits in 32 lanes: 8128 real bits make 254 words, the most
    // whose count plus one fits the header's top byte.
    constexpr uint32_t BITS = 8160;
    std::vector<uint32_t> identity;
    for (uint32_t b = 0; b < BITS; ++b) identity.push_back(b);
    // 8128 bits over 32 lanes make 254 words, and 254 + 1 = 255 fits the header byte. 8129 bits
    // make 255 words, and 256 does not fit.
    for (const uint32_t real_bits : {8128u, 8129u}) {
        WX_DESCRIPTION d;
        d.params = {{"CRAM_ALGO", {1}},
                    {"CRAM_FRAME_COUNT", {1}},
                    {"CRAM_BIT_COUNT", {BITS}},
                    {"DRAS", {32, 32}},
                    {"SOF_IN_FRAME_SEQ", {1}}};
        d.args = {{"CRAM_SOF_FRAME_TO_BS_FRAME_MAP", {1, {0}}},
                  {"CRAM_BS_FRAME_TO_SOF_FRAME_MAP", {1, {0}}},
                  {"SOF_TO_RBF_MAP", {BITS, identity}},
                  {"RBF_TO_SOF_MAP", {BITS, identity}}};
        // 16 bytes of row fields come first, then one flag per SOF bit. The real-bit count is
        // stored little-endian in bytes 4 and 5.
        std::vector<uint8_t> row(16 + BITS / 8, 0);
        row[4] = static_cast<uint8_t>(real_bits);
        row[5] = static_cast<uint8_t>(real_bits >> 8);
        // Flags the first real_bits SOF bits as real; with identity maps each lands in place.
        for (uint32_t l = 0; l < real_bits; ++l) reference::set_bit(row.data() + 16, l, true);
        d.byte_args = {{"PHANTOMLESS_MAP", {16 + BITS / 8, {row}}}};
        const auto gen = load(d);
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
        std::vector<uint8_t> image(BITS / 8, 0);
        block->set_data(ORBEX_DATA_CRAM, image.data(), BITS, nullptr);
        if (real_bits == 8128) {
            ASSERT_TRUE(block->process(false));
            // 254 words are 1016 bytes.
            EXPECT_EQ(block->get_frame_at(0)->get_segment_size(ORBEX_SEG_CORE), 254u * 4);
            uint8_t header[4] = {};
            block->get_frame_at(0)->read_segment_data(ORBEX_SEG_HEADER, header, 4, 0);
            // (254 + 1) << 24 with all info bits zero.
            EXPECT_EQ(u32_at(header), 0xFF000000u);
        } else {
            EXPECT_EQ(internal_error_text([&] { block->process(false); }), "(words + 1) <= 0xFF");
        }
    }
}

}  // namespace
