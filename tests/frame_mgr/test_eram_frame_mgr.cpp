// ERAM blocks: one frame per bitstream frame carrying one image row behind the frame
// code and the core size, the frame range the generator's options pick, the closing
// frames after the last frame of a range, and the faults of images and descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_instruction.h"
#include "orbex/frame_mgr/orbex_eram_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/le_words.h"
#include "tests/frame_mgr/test_eram_device.h"

namespace {

using eram_test::describe;
using eram_test::ERAM_DEVICE;
using eram_test::NOWHERE;

constexpr uint32_t FIRST_CODE = 0x2C907;
constexpr uint32_t LAST_CODE = 0x3F783;
constexpr uint32_t MIDDLE_CODE = 0x368C1;
constexpr uint16_t FILLER = 0xBEEF;

// A generator loaded from the description, with its ERAM block.
struct ERAM_RUN {
    std::unique_ptr<ORBEX_GEN> gen = std::make_unique<ORBEX_GEN>();
    ORBEX_DBLOCK* block = nullptr;
    std::vector<uint8_t> image;

    explicit ERAM_RUN(const ERAM_DEVICE& d) {
        const std::string name = "/memory/orbex_eram_test/device";
        const DEVDB_REGISTRATION registered = describe(d).register_as(name);
        gen->set_family_pcf(name);
        gen->set_device_pcf(name);
        if (gen->process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return;
        block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("ERAM", false));
        // Every row different, every byte of a row different.
        image.resize((uint64_t{d.rows} * d.cols + 7) / 8);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
        block->set_data(ORBEX_DATA_ERAM, image.data(), d.rows * d.cols, nullptr);
        block->set_random_filler(FILLER);
    }
    ORBEX_MGR_PARAM& params() { return *gen->get_mgr_param(); }
};

// The frame's own segments, without sub-frames.
std::vector<uint8_t> own_bytes(const ORBEX_FRAME& frame) {
    std::vector<uint8_t> bytes;
    for (const auto& segment : frame.m_segments) {
        bytes.insert(bytes.end(), segment->m_data.get(), segment->m_data.get() + segment->m_size);
    }
    return bytes;
}

std::vector<uint8_t> serialised(const ORBEX_FRAME& frame) {
    std::vector<uint8_t> bytes(frame.get_size());
    frame.get_data(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Bitstream frame `frame` as the frame rules read, bit by bit: header words, the row's
// 40-bit blocks, then the filler and the CRC-16 over everything before it.
std::vector<uint8_t> expected_frame(const ERAM_DEVICE& d, const std::vector<uint8_t>& image, uint32_t frame,
                                    uint32_t code) {
    const uint32_t w = (d.width + 7) / 8;
    const uint32_t core_bytes = w * ((d.cols + d.width - 1) / d.width);
    const uint32_t row = d.bs_map()[frame];
    std::vector<uint8_t> header(d.header_size * w, 0);
    std::vector<uint8_t> core(core_bytes, 0);
    std::vector<uint8_t> check(w, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(code >> (8 * i));
        header[w + i] = static_cast<uint8_t>((core_bytes / w) >> (8 * i));
    }
    for (uint32_t block = 0; block < d.cols / 40; ++block) {
        for (uint32_t bit = 0; bit < 40; ++bit) {
            const uint64_t from = uint64_t{row} * d.cols + 40 * block + bit;
            reference::set_bit(core.data(), 40 * block + bit, reference::bit_at(image.data(), from));
        }
    }
    check[0] = FILLER & 0xFF;
    check[1] = FILLER >> 8;
    uint16_t crc = reference::crc16_update_bits(header.data(), 0, header.size() * 8, 0xFFFF);
    crc = reference::crc16_update_bits(core.data(), 0, core.size() * 8, crc);
    crc = reference::crc16_update_bits(check.data(), 0, 16, crc);
    check[2] = crc & 0xFF;
    check[3] = crc >> 8;
    std::vector<uint8_t> bytes = header;
    bytes.insert(bytes.end(), core.begin(), core.end());
    bytes.insert(bytes.end(), check.begin(), check.end());
    return bytes;
}

TEST(EramFrames, EveryFrameCarriesItsRow) {
    struct CASE {
        const char* name;
        ERAM_DEVICE device;
    };
    ERAM_DEVICE spare;  // rows 1 and 4 spare; the bitstream visits the others out of order
    spare.rows = 6;
    spare.cols = 80;
    spare.spare_rows = {1, 1, 4, 4};
    spare.bs_to_sof = std::vector<uint32_t>{3, 0, 5, 2};
    spare.sof_to_bs = std::vector<uint32_t>{1, NOWHERE, 3, 0, NOWHERE, 2};
    ERAM_DEVICE single;  // one frame, first and last at once
    single.rows = 1;
    single.cols = 40;
    single.header_size = 3;
    const CASE cases[] = {{"four rows of three blocks", ERAM_DEVICE{}}, {"spare rows", spare}, {"single row", single}};

    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ERAM_RUN run(c.device);
        ASSERT_NE(run.block, nullptr);
        run.params().eram_trail_instructions = 0;
        ASSERT_TRUE(run.block->process(false));
        const uint32_t frames = c.device.frame_count();
        ASSERT_EQ(run.block->get_number_of_frames(), frames);
        EXPECT_EQ(run.block->get_number_of_potential_frames(), frames);
        for (uint32_t f = 0; f < frames; ++f) {
            const uint32_t code = f == 0 ? FIRST_CODE : f == frames - 1 ? LAST_CODE : MIDDLE_CODE;
            EXPECT_EQ(own_bytes(*run.block->get_frame_at(f)), expected_frame(c.device, run.image, f, code)) << f;
            EXPECT_TRUE(run.block->get_frame_at(f)->m_trailing_frames.empty());
        }
    }

    // 120 columns in 32-bit words: 16 core bytes, and header word 1 counts 4 words.
    ERAM_RUN run(ERAM_DEVICE{});
    ASSERT_TRUE(run.block->process(false));
    const std::vector<uint8_t> bytes = own_bytes(*run.block->get_frame_at(0));
    EXPECT_EQ(run.block->get_frame_at(0)->get_segment_size(ORBEX_SEG_CORE), 16u);
    EXPECT_EQ(u32_at(bytes, 4), 4u);
}

TEST(EramFrames, RangeFollowsTheOptionsAndTheOverwriteCount) {
    struct CASE {
        int32_t first_option;
        int32_t last_option;
        uint32_t overwrite;
        uint32_t first;  // expected bitstream frames
        uint32_t last;
        uint32_t last_code_frame;
    };
    const CASE cases[] = {
        {-1, -1, 0, 0, 7, 7},  // all eight
        {2, 5, 0, 2, 5, 7},    // the last-frame code stays on frame 7
        {-1, -1, 4, 0, 3, 3},  // the overwrite count moves the last frame
        {-1, -1, 8, 0, 7, 7},  // a count of all frames changes nothing
        {7, -1, 0, 0, 7, 7},   // a first frame not below the last is ignored
        {3, 1, 0, 3, 7, 7},    // a last frame below the first is ignored
        {1, 6, 4, 1, 3, 3},    // a last frame past the overwrite count is ignored
    };
    ERAM_DEVICE device;
    device.rows = 8;
    device.cols = 40;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_option << ".." << c.last_option << " overwrite " << c.overwrite);
        ERAM_RUN run(device);
        run.params().eram_trail_instructions = 0;
        run.params().first_frame[DEVDB_BLOCK_ERAM] = c.first_option;
        run.params().last_frame[DEVDB_BLOCK_ERAM] = c.last_option;
        run.params().first_frame[DEVDB_BLOCK_CRAM] = 5;  // another block type's options do not count
        run.block->overwrite_frame_count(c.overwrite);
        ASSERT_TRUE(run.block->process(false));
        ASSERT_EQ(run.block->get_number_of_frames(), c.last - c.first + 1);
        for (uint32_t f = c.first; f <= c.last; ++f) {
            const uint32_t code = f == 0 ? FIRST_CODE : f == c.last_code_frame ? LAST_CODE : MIDDLE_CODE;
            EXPECT_EQ(own_bytes(*run.block->get_frame_at(f - c.first)), expected_frame(device, run.image, f, code))
                << f;
        }
    }
}

TEST(EramFrames, ClosingFramesFollowTheLastFrameOfARange) {
    struct CASE {
        uint8_t trail;
        uint8_t eram_trail;
        bool closing;
    };
    for (const CASE& c : {CASE{1, 1, true}, CASE{1, 0, false}, CASE{0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << int{c.trail} << int{c.eram_trail});
        ERAM_DEVICE device;
        device.config_done = DEVDB_INSTRUCTION_SPEC{.type = "CONFIG_DONE",
                                                    .code = 0xC0DE5,
                                                    .core_words = 2,
                                                    .padding_words = 3,
                                                    .double_header = true,
                                                    .core_zero = true};
        ERAM_RUN run(device);
        run.params().trail_instructions = c.trail;
        run.params().eram_trail_instructions = c.eram_trail;
        ASSERT_TRUE(run.block->partial_process(1, 2));
        ASSERT_EQ(run.block->get_number_of_frames(), 2u);
        EXPECT_TRUE(run.block->get_frame_at(0)->m_trailing_frames.empty());
        const ORBEX_FRAME& last = *run.block->get_frame_at(1);
        EXPECT_EQ(own_bytes(last), expected_frame(device, run.image, 2, MIDDLE_CODE));
        if (!c.closing) {
            EXPECT_TRUE(last.m_trailing_frames.empty());
            continue;
        }
        ASSERT_EQ(last.m_trailing_frames.size(), 2u);
        std::vector<uint8_t> closing(4 + 20 * 4, 0);
        closing[0] = 0x8B;
        closing[1] = 0x8A;
        closing[2] = 0x01;
        EXPECT_EQ(serialised(*last.m_trailing_frames[0]), closing);
        EXPECT_EQ(last.m_trailing_frames[0]->get_segment_size(ORBEX_SEG_CHECK), 0u);
        const std::unique_ptr<ORBEX_FRAME> done(create_instruction_frame(0xC0DE5, 4, true, 2, true, 3, false, FILLER));
        EXPECT_EQ(serialised(*last.m_trailing_frames[1]), serialised(*done));
    }
}

TEST(EramFrames, TheImageShapeDecidesWhetherFramesAreBuilt) {
    ERAM_DEVICE device;
    ERAM_RUN run(device);
    ASSERT_TRUE(run.block->process(false));
    const std::vector<uint8_t> first_frame = serialised(*run.block->get_frame_at(0));

    // An image of another size: the frames of the last process stay, partial builds
    // append nothing rather than read past the image.
    run.block->set_data(ORBEX_DATA_ERAM, run.image.data(), device.rows * device.cols - 1, nullptr);
    EXPECT_FALSE(run.block->process(false));
    EXPECT_FALSE(run.block->partial_process(0, 1));
    ASSERT_EQ(run.block->get_number_of_frames(), device.rows);
    EXPECT_EQ(serialised(*run.block->get_frame_at(0)), first_frame);

    // No image but the right size: no frames (the old ones go), and still a success;
    // partial builds append nothing either.
    run.block->set_data(ORBEX_DATA_ERAM, nullptr, device.rows * device.cols, nullptr);
    EXPECT_TRUE(run.block->process(false));
    EXPECT_EQ(run.block->get_number_of_frames(), 0u);
    EXPECT_TRUE(run.block->partial_process(0, 3));
    EXPECT_EQ(run.block->get_number_of_frames(), 0u);

    // No image at all: not the description's size, so no process; partial builds append
    // nothing, and still succeed.
    run.block->set_data(ORBEX_DATA_ERAM, nullptr, 0, nullptr);
    run.block->clear_frames();
    EXPECT_FALSE(run.block->process(false));
    EXPECT_TRUE(run.block->partial_process(0, 3));
    EXPECT_EQ(run.block->get_number_of_frames(), 0u);

    // A last frame past the block's frames.
    run.block->set_data(ORBEX_DATA_ERAM, run.image.data(), device.rows * device.cols, nullptr);
    EXPECT_FALSE(run.block->partial_process(0, device.rows));
    EXPECT_EQ(run.block->get_number_of_frames(), 0u);
}

TEST(EramDescription, FaultsAreInternalErrors) {
    struct CASE {
        const char* expected;
        void (*change)(ERAM_DEVICE&);
    };
    const CASE at_load[] = {
        {"p != nullptr", [](ERAM_DEVICE& d) { d.with_rows = false; }},  // the configuration's own check
        {"m_rows > 0", [](ERAM_DEVICE& d) { d.rows = 0; }},
        {"m_cols > 0 && (m_cols % ERAM_BLOCK_WIDTH == 0)", [](ERAM_DEVICE& d) { d.cols = 0; }},
        {"m_cols > 0 && (m_cols % ERAM_BLOCK_WIDTH == 0)", [](ERAM_DEVICE& d) { d.cols = 100; }},
        {"spare_rows <= m_rows",
         [](ERAM_DEVICE& d) {
             d.spare_rows = {0, 4};
             d.bs_to_sof = std::vector<uint32_t>{0};
         }},
        {"arg != NULL", [](ERAM_DEVICE& d) { d.with_bs_map = false; }},
        {"arg_width == m_total_frames && uint_arg_list.size() == 1",
         [](ERAM_DEVICE& d) {
             d.bs_to_sof = std::vector<uint32_t>{0, 1, 2};
         }},
        {"arg_width == m_total_frames && uint_arg_list.size() == 1",
         [](ERAM_DEVICE& d) {
             d.rows = 2;
             d.bs_to_sof = std::vector<uint32_t>{0, 1, 0, 1};
             d.bs_map_width = 2;  // two rows of the right width
         }},
        {"arg != NULL", [](ERAM_DEVICE& d) { d.with_sof_map = false; }},
        {"arg_width == m_rows && uint_arg_list.size() == 1",
         [](ERAM_DEVICE& d) {
             d.sof_to_bs = std::vector<uint32_t>{0, 1, 2, 3, 4};
         }},
    };
    for (const CASE& c : at_load) {
        SCOPED_TRACE(c.expected);
        ERAM_DEVICE device;
        c.change(device);
        EXPECT_EQ(internal_error_text([&] { ERAM_RUN run(device); }), c.expected);
    }

    const CASE at_build[] = {
        {"sof_index < m_rows && m_sof_frame_to_bs_frame_map[sof_index] == index",
         [](ERAM_DEVICE& d) {
             d.bs_to_sof = std::vector<uint32_t>{0, 1, 2, 4};
         }},
        {"sof_index < m_rows && m_sof_frame_to_bs_frame_map[sof_index] == index",
         [](ERAM_DEVICE& d) {
             d.sof_to_bs = std::vector<uint32_t>{0, 1, 3, 2};
         }},
        {"config_width_bytes >= 4", [](ERAM_DEVICE& d) { d.width = 8; }},
        {"header_size >= 2", [](ERAM_DEVICE& d) { d.header_size = 1; }},
        {"instruction != NULL", [](ERAM_DEVICE& d) { d.config_done.reset(); }},
        {"padding_words >= 0", [](ERAM_DEVICE& d) { d.config_done->padding_words = -1; }},
    };
    for (const CASE& c : at_build) {
        SCOPED_TRACE(c.expected);
        ERAM_DEVICE device;
        c.change(device);
        ERAM_RUN run(device);
        ASSERT_NE(run.block, nullptr);
        EXPECT_EQ(internal_error_text([&] { run.block->process(false); }), c.expected);
    }
}

}  // namespace
