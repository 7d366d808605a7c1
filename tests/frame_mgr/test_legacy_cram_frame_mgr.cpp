// The legacy-flow CRAM manager on a small PEMBRA device loaded through the generator:
// five SOF frames of 64 bits, the last a spare row; SOF frame 1 is a LUTRAM frame, 2 a
// memory (MRAM) frame and 3 an S4 frame.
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
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/frame_segments.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/legacy_cram_device.h"
#include "tests/fixtures/registered_generator.h"

namespace {

using namespace legacy_fixture;

// Tests the legacy-flow CRAM frame manager end to end: each test builds a device description,
// loads it through the registered generator, fetches the "CRAM" data block, hands it a SOF image
// and processes it. It then reads each frame's header, core, EDCRC and check segments and compares
// them with CRCs worked one bit at a time. The LegacyCram fixture keeps one image for its helpers,
// so bits must be set before hand_over_image, and process or partial_process must run before
// segment reads a frame. A faulty description is refused either at load or at process, and each
// expected internal-error text is the check that refused it.
std::unique_ptr<ORBEX_GEN> load(const LEGACY_DESCRIPTION& description) {
    return load_registered(description, "/memory/orbex_legacy_cram_test/device");
}

// The EDCRC rule, one bit at a time, over a frame's 64 SOF bits: from 1, DRA 31 down to
// 0, each DRA's dummy bit (DRAs 0 and 31) as a zero, then its SOF bits.
uint32_t reference_edcrc(const uint8_t* frame) {
    // The CRC starts from 1, not from all ones.
    uint32_t value = 1;
    // The first EDCRC_BITS SOF bits are passed over; the loop then reads 1 + 30 * 2 + 1 = 62 SOF
    // bits.
    uint64_t pos = EDCRC_BITS;
    for (int dra = 31; dra >= 0; --dra) {
        // Only DRAs 0 and 31 carry a dummy bit, fed as a zero ahead of that DRA's frame bits.
        const uint32_t dummy = dra == 0 || dra == 31 ? 1 : 0;
        value = reference::crc32_msb_update_bits(nullptr, 0, dummy, value, 0xF4ACFB13u);
        // A DRA with a dummy bit reads one SOF bit, any other reads two, so pos moves by the same
        // amount.
        value = reference::crc32_msb_update_bits(frame, pos, 2 - dummy, value, 0xF4ACFB13u);
        pos += 2 - dummy;
    }
    return value;
}

class LegacyCram : public ::testing::Test {
protected:
    // The default argument loads the standard device; variant tests load their own descriptions
    // instead.
    explicit LegacyCram(const LEGACY_DESCRIPTION& d = legacy_device()) : gen(load(d)) {
        // The cast yields null if the block is not a data block; FactoryMakesTheLegacyManager
        // asserts it is not.
        block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
        // One zeroed byte per eight image bits, for all FRAMES SOF frames including the spare row.
        image.assign(FRAMES * FRAME_BITS / 8, 0);
    }

    // Frame after frame: SOF frame a, bit b is image bit 64 a + b.
    void set_sof_bit(uint32_t frame, uint32_t bit) {
        // The 64-bit product keeps the image bit index from wrapping for large frame numbers.
        reference::set_bit(image.data(), uint64_t{frame} * FRAME_BITS + bit, true);
    }
    // Byte addressing works because a frame of FRAME_BITS bits starts on a byte boundary.
    const uint8_t* sof_frame(uint32_t frame) const { return image.data() + frame * FRAME_BITS / 8; }
    // The length handed over is a bit count, not a byte count.
    void hand_over_image() { block->set_data(ORBEX_DATA_CRAM, image.data(), FRAMES * FRAME_BITS, nullptr); }

    // The index is the frame's place among the built frames, in bitstream order, not its SOF frame
    // number.
    std::vector<uint8_t> segment(uint32_t frame, ORBEX_FRAME_SEGMENT_KIND kind) {
        return segment_bytes(*block->get_frame_at(frame), kind);
    }
    // Lists set bit positions in the order reference::bit_at numbers them, so expectations read as
    // bit indices.
    static std::vector<uint64_t> ones(const std::vector<uint8_t>& bytes) {
        std::vector<uint64_t> set_bits;
        for (uint64_t k = 0; k < bytes.size() * 8; ++k) {
            if (reference::bit_at(bytes.data(), k)) set_bits.push_back(k);
        }
        return set_bits;
    }

    std::unique_ptr<ORBEX_GEN> gen;
    ORBEX_DBLOCK* block = nullptr;
    std::vector<uint8_t> image;
};

TEST_F(LegacyCram, FactoryMakesTheLegacyManager) {
    ASSERT_NE(block, nullptr);
    EXPECT_NE(dynamic_cast<ORBEX_LEGACY_CRAM_FRAME_MGR*>(block->frame_mgr()), nullptr);
    // The potential frame count is known before any image is processed.
    EXPECT_EQ(block->get_number_of_potential_frames(), BS_FRAMES);
}

TEST_F(LegacyCram, FramesInBitstreamOrder) {
    for (uint32_t bit : {0u, 5u, 63u}) set_sof_bit(0, bit);  // bit 0 feeds only the EDCRC's skipped part
    for (uint32_t bit : {3u, 30u}) set_sof_bit(2, bit);      // the memory frame
    for (uint32_t bit : {2u, 3u, 4u}) set_sof_bit(3, bit);   // the S4 frame
    hand_over_image();
    // The filler shows up twice: as the check word's low half and as two bytes fed into the check
    // CRC.
    block->set_random_filler(0x1234);
    ASSERT_TRUE(block->process(false));
    ASSERT_EQ(block->get_number_of_frames(), BS_FRAMES);

    struct EXPECTED {
        uint32_t sof_frame;
        uint32_t code;
        uint32_t core_bytes;
        bool edcrc;
    };
    // Bitstream frame i is built from SOF frame sof_frame, so the order is 1, 0, 2, 3.
    const EXPECTED expected[] = {
        {1, 0x11, RBF_BITS / 8, true},   // first frame: the first code
        {0, 0x33, RBF_BITS / 8, true},   //
        {2, 0x33, RBF_BITS / 8, false},  // memory frame: zero EDCRC word
        {3, 0x55, S4_BITS / 8, false},   // last frame and S4: the last S4 code, zero EDCRC
    };
    for (uint32_t i = 0; i < BS_FRAMES; ++i) {
        const std::vector<uint8_t> header = segment(i, ORBEX_SEG_HEADER);
        const std::vector<uint8_t> core = segment(i, ORBEX_SEG_CORE);
        const std::vector<uint8_t> edcrc = segment(i, ORBEX_SEG_EDCRC);
        const std::vector<uint8_t> check = segment(i, ORBEX_SEG_CHECK);
        ASSERT_EQ(header.size(), 8u) << i;
        EXPECT_EQ(u32_at(header.data()), expected[i].code) << i;
        // The header's second word stays zero in every frame.
        EXPECT_EQ(u32_at(header.data() + 4), 0u) << i;
        EXPECT_EQ(core.size(), expected[i].core_bytes) << i;
        ASSERT_EQ(edcrc.size(), 4u) << i;
        // Only frames whose EDCRC is expected compare against the reference over their own SOF
        // frame; the rest must hold a zero word.
        EXPECT_EQ(u32_at(edcrc.data()), expected[i].edcrc ? reference_edcrc(sof_frame(expected[i].sof_frame)) : 0u)
            << i;
        // The check CRC takes only the header's first word, whatever its size.
        uint16_t crc = reference::crc16_update_bits(header.data(), 0, 32, 0xFFFF);
        // The check CRC chains header word, whole core, EDCRC word and the filler bytes, low byte
        // first.
        crc = reference::crc16_update_bits(core.data(), 0, core.size() * 8, crc);
        crc = reference::crc16_update_bits(edcrc.data(), 0, 32, crc);
        const uint8_t filler[2] = {0x34, 0x12};
        crc = reference::crc16_update_bits(filler, 0, 16, crc);
        ASSERT_EQ(check.size(), 4u) << i;
        // The check word packs the filler in its low 16 bits and the CRC in its high 16 bits.
        EXPECT_EQ(u32_at(check.data()), 0x1234u | uint32_t{crc} << 16) << i;
    }
    // Segment 1 is SOF frame 0, whose bits 5 and 63 land at core bits 95 - b.
    EXPECT_EQ(ones(segment(1, ORBEX_SEG_CORE)), (std::vector<uint64_t>{32, 90}));  // 95 - 63, 95 - 5
    // Segment 2 is the memory frame: its SOF bits 3 and 30 come out at core bits 65 and 92.
    EXPECT_EQ(ones(segment(2, ORBEX_SEG_CORE)), (std::vector<uint64_t>{65, 92}));
    // S4 frame: pair (2, 3) -> code C at map entries 4-5, pair (4, 5) -> code 8 at 9.
    EXPECT_EQ(ones(segment(3, ORBEX_SEG_CORE)), (std::vector<uint64_t>{118, 122, 123}));
}

TEST_F(LegacyCram, S4PairTakesItsListedSourceCode) {
    set_sof_bit(3, 7);  // pair (6, 7): the second bit, listed
    hand_over_image();
    // A range of one frame builds a single frame, so segment 0 below is SOF frame 3.
    ASSERT_TRUE(block->partial_process(3, 3));
    EXPECT_EQ(ones(segment(0, ORBEX_SEG_CORE)), (std::vector<uint64_t>{115}));  // code 4 at map entry 12
    set_sof_bit(4, 0);  // the listed source: code 1 | 2 | 2 << 2 = B at entries 10, 11, 13
    // The full run puts SOF frame 3 back at bitstream index 3, per the order checked in
    // FramesInBitstreamOrder.
    ASSERT_TRUE(block->process(false));
    EXPECT_EQ(ones(segment(3, ORBEX_SEG_CORE)), (std::vector<uint64_t>{114, 116, 117}));
}

TEST_F(LegacyCram, PartialProcessTakesANewImage) {
    set_sof_bit(0, 5);
    hand_over_image();
    ASSERT_TRUE(block->process(false));
    std::vector<uint8_t> next(image.size(), 0);
    reference::set_bit(next.data(), 6, true);  // frame 0, bit 6
    block->set_data(ORBEX_DATA_CRAM, next.data(), FRAMES * FRAME_BITS, nullptr);
    // Emptying the fixture's buffer leaves next as the only image that holds a set bit.
    image = std::vector<uint8_t>();
    // Clearing first makes the single partial frame land at index 0.
    block->clear_frames();
    ASSERT_TRUE(block->partial_process(1, 1));
    // Bitstream frame 1 is SOF frame 0: bit 6 gives 95 - 6 = 89, and bit 5 from the first image is
    // gone.
    EXPECT_EQ(ones(segment(0, ORBEX_SEG_CORE)), (std::vector<uint64_t>{89}));
}

TEST_F(LegacyCram, LutramFrameEdcrcLeavesFlaggedBlocksOut) {
    // LUTRAM row at bit 10 (blocks 10-13 and 16-19) flagged by frame 4 bit 11; the row
    // at bit 40 is not flagged.
    for (uint32_t bit : {12u, 14u, 15u, 19u, 45u}) set_sof_bit(1, bit);
    set_sof_bit(4, 11);
    hand_over_image();
    ASSERT_TRUE(block->process(false));
    // The expected masked frame keeps 14 and 15, which lie between the flagged blocks, and 45 in
    // the unflagged row, while 12 and 19 drop out.
    std::vector<uint8_t> masked(8, 0);
    for (uint32_t bit : {14u, 15u, 45u}) reference::set_bit(masked.data(), bit, true);
    // Segment 0 is SOF frame 1, the first frame in bitstream order.
    EXPECT_EQ(u32_at(segment(0, ORBEX_SEG_EDCRC).data()), reference_edcrc(masked.data()));
}

TEST_F(LegacyCram, RangesAndInstructionCodes) {
    hand_over_image();
    struct CASE {
        uint32_t first, last;
        std::vector<uint32_t> codes;
    };
    // A single frame is the first and the last: the first code wins.
    const CASE cases[] = {{1, 1, {0x11}}, {3, 3, {0x44}}, {1, 3, {0x11, 0x33, 0x55}}, {0, 1, {0x11, 0x22}}};
    for (const CASE& c : cases) {
        // Clearing between cases makes the frame count and indices belong to the current range
        // alone.
        block->clear_frames();
        ASSERT_TRUE(block->partial_process(c.first, c.last));
        ASSERT_EQ(block->get_number_of_frames(), c.codes.size());
        for (uint32_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(u32_at(segment(i, ORBEX_SEG_HEADER).data()), c.codes[i]) << c.first << "-" << c.last;
        }
    }
    // An end at or past the bitstream frame count is refused, as is a start after the end.
    EXPECT_EQ(internal_error_text([&] { block->partial_process(2, 4); }),
              "start_frame <= end_frame && end_frame < m_member.bs_frame_count");
    EXPECT_EQ(internal_error_text([&] { block->partial_process(2, 1); }),
              "start_frame <= end_frame && end_frame < m_member.bs_frame_count");

    // With the first frame set to 1 and the count overwritten to 3, a full process builds only
    // frames 1 and 2.
    gen->get_mgr_param()->first_frame[DEVDB_BLOCK_CRAM] = 1;
    block->overwrite_frame_count(3);
    ASSERT_TRUE(block->process(false));
    EXPECT_EQ(block->get_number_of_frames(), 2u);  // frames 1 and 2
}

// Variants of the device, each built through the generator.
TEST(LegacyCramDevice, WithoutCheckWordsFramesHaveNoEdcrc) {
    LEGACY_DESCRIPTION d = legacy_device();
    // No check words and a one-word header: frames keep three segments and the header shrinks to 4
    // bytes.
    d.check_size = 0;
    d.header_size = 1;
    const auto gen = load(d);
    auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
    // A non-zero pattern makes sure no EDCRC segment appears whatever the data.
    std::vector<uint8_t> image(FRAMES * FRAME_BITS / 8, 0xA5);
    block->set_data(ORBEX_DATA_CRAM, image.data(), FRAMES * FRAME_BITS, nullptr);
    ASSERT_TRUE(block->process(false));
    for (uint32_t i = 0; i < BS_FRAMES; ++i) {
        const ORBEX_FRAME* frame = block->get_frame_at(i);
        ASSERT_EQ(frame->m_segments.size(), 3u);
        EXPECT_EQ(frame->get_segment(ORBEX_SEG_EDCRC), nullptr);
        EXPECT_EQ(frame->get_segment_size(ORBEX_SEG_HEADER), 4u);
    }
}

TEST(LegacyCramDevice, EverySofFrameSpareLeavesNoFrames) {
    LEGACY_DESCRIPTION d = legacy_device();
    d.args["CRAM_SPARE_ROWS"] = {2, {0, 4}};
    // With an empty bitstream-to-SOF map no frame can be built, and processing still succeeds with
    // zero frames.
    d.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = {0, {}};
    const auto gen = load(d);
    auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
    std::vector<uint8_t> image(FRAMES * FRAME_BITS / 8, 0);
    block->set_data(ORBEX_DATA_CRAM, image.data(), FRAMES * FRAME_BITS, nullptr);
    EXPECT_EQ(block->get_number_of_potential_frames(), 0u);
    EXPECT_TRUE(block->process(false));
    EXPECT_EQ(block->get_number_of_frames(), 0u);
}

TEST(LegacyCramDevice, RefusedDescriptions) {
    struct CASE {
        const char* name;
        std::function<void(LEGACY_DESCRIPTION&)> edit;
        std::string text;
    };
    // Each edit is refused while the generator loads the description, before any image is handed
    // over.
    const CASE cases[] = {
        {"another flow", [](auto& d) { d.params["CRAM_ALGO"] = {1}; }, "m_member.algo == ORBEX_CRAM_LEGACY_FLOW"},
        {"no S4 maps",
         [](auto& d) {
             d.args.erase("S4_SOF_TO_RBF_MAP");
             d.args.erase("S4_RBF_TO_SOF_MAP");
         },
         "m_member.s4_sof_to_rbf_map != NULL && m_member.image_s4_frame_bits != ORBEX_INVALID_DWORD"},
        {"no DRAS", [](auto& d) { d.params.erase("DRAS"); }, "m_member.dras_count != ORBEX_INVALID_DWORD"},
        {"a DRA order",
         [](auto& d) {
             std::vector<uint32_t> order;
             for (uint32_t dra = 0; dra < 32; ++dra) order.push_back(dra);
             d.params["DRAS_ORDER"] = order;
         },
         "m_member.dras_order == NULL"},
        {"no DRA S4 info", [](auto& d) { d.byte_args.erase("DRA_S4_INFO"); }, "m_member.dra_s4_info != NULL"},
        {"a phantomless map",
         [](auto& d) {
             d.byte_args["PHANTOMLESS_MAP"] = {16 + 8, {std::vector<uint8_t>(24)}};
         },
         "m_member.phantomless_map.size() == 0"},
        {"no LUTRAM info", [](auto& d) { d.byte_args.erase("LUTRAM_INFO"); }, "m_member.lutram_info != NULL"},
        {"no parallel frame size", [](auto& d) { d.params.erase("CRAM_PARALLEL_FRAME_SIZE"); },
         "m_member.parallel_frame_size != ORBEX_INVALID_DWORD"},
        {"no RSCNT26 column offset", [](auto& d) { d.params.erase("RSCNT26_BIT_COL_OFFSET"); },
         "m_member.rscnt26_bit_col_offset != ORBEX_INVALID_DWORD"},
        {"255 LUTRAM columns", [](auto& d) { d.lutram_columns.assign(255, 4); },
         "m_lutram_simplified_col.size() < 255"},
    };
    for (const CASE& c : cases) {
        // Every case starts from a fresh standard description so edits never stack.
        LEGACY_DESCRIPTION d = legacy_device();
        c.edit(d);
        EXPECT_EQ(internal_error_text([&] { load(d); }), c.text) << c.name;
    }
}

TEST(LegacyCramDevice, FaultsFoundWhenProcessing) {
    struct CASE {
        const char* name;
        std::function<void(LEGACY_DESCRIPTION&)> edit;
        std::string text;
    };
    // A copy of the SOF-to-RBF map with entry 20 set to all ones, a bit the plain core map
    // refuses.
    std::vector<uint32_t> sof_to_rbf_pb3 = legacy_device().args["SOF_TO_RBF_MAP"].second;
    sof_to_rbf_pb3[20] = 0xFFFFFFFFu;
    const CASE cases[] = {
        {"frame maps that disagree",
         [](auto& d) {
             // This map sends SOF frames to bitstream frames that the bitstream-to-SOF map does
             // not send back.
             d.args["CRAM_SOF_FRAME_TO_BS_FRAME_MAP"] = {FRAMES, {1, 0, 3, 2, 0xFFFFFFFFu}};
         },
         "sof_index < m_member.image_frame_count && m_member.sof_frame_to_bs_frame_map[sof_index] == index"},
        {"fewer DRAs than word bits", [](auto& d) { d.params["DRAS"] = std::vector<uint32_t>(8, 0); },
         "m_member.dras_count == m_member.config_data_width"},
        // The header, EDCRC and check words are 32 bits wide, so 8-bit words are refused
        // even where the rest of the frame fits them: eight DRAs, the first and the last
        // with a dummy bit, of 8 bits a frame each.
        {"8-bit configuration words",
         [](auto& d) {
             d.config_width = 8;
             d.params["DRAS"] = {1, 0, 0, 0, 0, 0, 0, 1};
             d.params["CRAM_PARALLEL_FRAME_SIZE"] = {8};
         },
         "m_member.config_width_bytes >= 4"},
        {"a header of no words", [](auto& d) { d.header_size = 0; }, "frame_info.header_size > 0"},
        {"an unconverted SOF bit", [&](auto& d) { d.args["SOF_TO_RBF_MAP"].second = sof_to_rbf_pb3; },
         "dest < core_data_bit_size"},
        {"an RBF frame of part of a word",
         [](auto& d) {
             d.args["RBF_TO_SOF_MAP"] = {RBF_BITS - 8, std::vector<uint32_t>(RBF_BITS - 8, 0)};
         },
         "(m_member.bs_frame_bits % m_member.config_data_width) == 0"},
        {"an S4 entry without DRAs", [](auto& d) { d.s4_dras = 0; }, "s2_bits_list != NULL"},
        {"an S4 entry without a list for DRA 0", [](auto& d) { d.s4_dras = 2, d.s4_bit_dra = 1; },
         "s2_bit_list != NULL"},
    };
    // These descriptions load without fault; the refusal only comes when process walks the frames.
    for (const CASE& c : cases) {
        LEGACY_DESCRIPTION d = legacy_device();
        c.edit(d);
        const auto gen = load(d);
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CRAM", false));
        std::vector<uint8_t> image(FRAMES * FRAME_BITS / 8, 0);
        block->set_data(ORBEX_DATA_CRAM, image.data(), FRAMES * FRAME_BITS, nullptr);
        EXPECT_EQ(internal_error_text([&] { block->process(false); }), c.text) << c.name;
    }
}

TEST_F(LegacyCram, WithoutImageOrBlock) {
    // Processing before any image is handed over is refused.
    EXPECT_EQ(internal_error_text([&] { block->process(false); }), "m.image_data != NULL");
    // Calling the manager directly with a null block is refused before the range is looked at.
    EXPECT_EQ(internal_error_text([&] { block->frame_mgr()->partial_process(nullptr, nullptr, 0, 0); }),
              "block != NULL");
    // A manager built with no description reports no potential frames.
    ORBEX_LEGACY_CRAM_FRAME_MGR bare;
    EXPECT_EQ(bare.get_number_of_potential_frames(), 0u);
}

}  // namespace
