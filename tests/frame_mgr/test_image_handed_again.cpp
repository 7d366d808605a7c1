// A host that hands a data block a new image at the address of the old one (its one
// buffer refilled, or a freed image's block that the allocator hands back) must get the
// frames and the talkback of the new image from partial_process, exactly as a fresh run
// on the new image gives them: every set_data is a new image, whatever its address.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/fixtures/legacy_cram_device.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_eram_sector.h"
#include "tests/fixtures/wx_cram_device.h"
#include "tests/fixtures/yw/yw_cram_device.h"
#include "tests/frame_mgr/test_iocsr_device.h"
#include "tests/frame_mgr/test_loaded_block.h"

namespace {

using BYTES = std::vector<uint8_t>;
using BIT_LIST = std::vector<uint64_t>;  // image bits that are 1

// One flow's device and three images A, B and C that it accepts, as image bit numbers.
struct FLOW {
    std::string name;
    std::function<LOADED()> load;
    ORBEX_BLOCK_DATA_TYPE slot;
    uint32_t bits;
    BIT_LIST images[3];
};

// WX: SOF frame a, real bit l is image bit a + 4 l.
uint64_t wx_bit(uint32_t frame, uint32_t bit) {
    return frame + uint64_t{wx_fixture::FRAMES} * bit;
}
// Legacy: frame after frame.
uint64_t legacy_bit(uint32_t frame, uint32_t bit) {
    return uint64_t{frame} * legacy_fixture::FRAME_BITS + bit;
}
// YW: frame after frame, 96 bits each.
uint64_t yw_bit(uint32_t frame, uint32_t bit) {
    return uint64_t{frame} * yw_fixture::YW_DEVICE_SPEC{}.frame_bits + bit;
}

std::vector<FLOW> flows() {
    const yw_fixture::YW_DEVICE_SPEC yw;
    const iocsr_test::IOCSR_DEVICE iocsr;
    uint32_t iocsr_bits = 0;
    for (const uint32_t length : iocsr.iocsr) iocsr_bits += length;
    const TK_CRAM_SPEC tk_cram;
    const TK_ERAM_SPEC tk_eram;
    const uint32_t tk_eram_bits = 512 * 256;  // the spec's rows x columns
    return {
        {"YW",
         [yw] { return load_described(yw_fixture::yw_description(yw), "CRAM"); },
         ORBEX_DATA_CRAM,
         yw.frame_count * yw.frame_bits,
         {{yw_bit(0, 0), yw_bit(0, 93), yw_bit(7, 60)},
          {yw_bit(0, 60), yw_bit(3, 1), yw_bit(19, 94), yw_bit(33, 70), yw_bit(51, 12)},
          {yw_bit(2, 5), yw_bit(40, 88)}}},
        {"WX",
         [] { return load_described(wx_fixture::wx_device().builder(), "CRAM"); },
         ORBEX_DATA_CRAM,
         wx_fixture::FRAMES * wx_fixture::FRAME_BITS,
         {{wx_bit(0, 2), wx_bit(1, 23), wx_bit(3, 0)},
          {wx_bit(0, 7), wx_bit(0, 3), wx_bit(1, 0), wx_bit(3, 17)},
          {wx_bit(1, 5)}}},
        {"legacy",
         [] { return load_described(legacy_fixture::legacy_device().builder(), "CRAM"); },
         ORBEX_DATA_CRAM,
         legacy_fixture::FRAMES * legacy_fixture::FRAME_BITS,
         {{legacy_bit(0, 5), legacy_bit(1, 12), legacy_bit(2, 30)},
          {legacy_bit(0, 63), legacy_bit(1, 14), legacy_bit(1, 45), legacy_bit(2, 3)},
          {legacy_bit(1, 19)}}},
        {"IOCSR",
         [iocsr] { return load_described(iocsr_test::describe(iocsr), "IOCSR"); },
         ORBEX_DATA_CSR,
         iocsr_bits,
         {{0, 9, 30}, {1, 2, 17, 40, iocsr_bits - 1}, {5}}},
        {"TK CRAM",
         [tk_cram] { return load_sector<TK_CRAM_SECTOR>(tk_cram); },
         ORBEX_DATA_CRAM,
         tk_cram.rows() * tk_cram.cols(),
         {{0, 65, 130}, {3, 64, 100, 191}, {7}}},
        {"TK ERAM",
         [tk_eram] { return load_sector<TK_ERAM_SECTOR>(tk_eram); },
         ORBEX_DATA_ERAM,
         tk_eram_bits,
         {{0, 300, 70000}, {1, 4097, 65536, tk_eram_bits - 1}, {12}}},
    };
}

BYTES image_of(const FLOW& flow, const BIT_LIST& ones) {
    BYTES image((uint64_t{flow.bits} + 7) / 8, 0);
    for (const uint64_t bit : ones) image[bit / 8] = static_cast<uint8_t>(image[bit / 8] | (1u << (bit % 8)));
    return image;
}

struct RUN {
    explicit RUN(const FLOW& flow) : loaded(flow.load()), gen(loaded.gen), block(loaded.block) {}

    std::vector<BYTES> frames() const {
        std::vector<BYTES> all;
        for (uint32_t i = 0; i < block->get_number_of_frames(); ++i) {
            BYTES bytes(block->get_frame_size(i));
            block->get_frame_data(i, bytes.data());
            all.push_back(bytes);
        }
        return all;
    }

    LOADED loaded;
    ORBEX_GEN* gen;
    ORBEX_DBLOCK* block;
};

void expect_same_talkback(const ORBEX_MGR_TALKBACK& got, const ORBEX_MGR_TALKBACK& fresh) {
    EXPECT_EQ(got.image_crc, fresh.image_crc);
    EXPECT_EQ(got.usr_cycle_total, fresh.usr_cycle_total);
    EXPECT_EQ(got.usr_read_total, fresh.usr_read_total);
    EXPECT_EQ(got.words_per_frame, fresh.words_per_frame);
    EXPECT_EQ(got.edcrc_columns_fit, fresh.edcrc_columns_fit);
    EXPECT_EQ(got.listed_sof_bits, fresh.listed_sof_bits);
    EXPECT_EQ(got.listed_rbf_bits, fresh.listed_rbf_bits);
    EXPECT_EQ(got.listed_edcrc_bits, fresh.listed_edcrc_bits);
    // The option values are appended by each preparation of an image and never cleared:
    // the first image's come first, then the new image's, the fresh run's alone.
    ASSERT_EQ(got.option_values.size(), 2 * fresh.option_values.size());
    const size_t tail = fresh.option_values.size();
    for (size_t i = 0; i < tail; ++i) {
        EXPECT_EQ(got.option_values[tail + i].ob_type, fresh.option_values[i].ob_type);
        EXPECT_EQ(got.option_values[tail + i].value, fresh.option_values[i].value);
        EXPECT_EQ(got.option_values[tail + i].flag, fresh.option_values[i].flag);
    }
}

// How the host comes to hand image B at the address where image A was processed.
struct HANDING {
    const char* name;
    bool other_image_between;  // C handed (elsewhere) before the buffer comes back with B
};

TEST(ImageHandedAgain, PartialProcessOfEveryFrameEqualsAFreshRunOnTheNewImage) {
    const HANDING handings[] = {
        {"buffer refilled and handed again", false},
        {"freed, another image handed, the block handed back with new bytes", true},
    };
    for (const FLOW& flow : flows()) {
        // The reference: a fresh generator given image B from the start.
        RUN fresh(flow);
        ASSERT_NE(fresh.block, nullptr) << flow.name;
        const BYTES fresh_image = image_of(flow, flow.images[1]);
        fresh.block->set_data(flow.slot, fresh_image.data(), flow.bits, nullptr);
        ASSERT_TRUE(fresh.block->process(false)) << flow.name;
        const std::vector<BYTES> expected = fresh.frames();
        ASSERT_FALSE(expected.empty()) << flow.name;
        const uint32_t frame_count = fresh.block->get_number_of_potential_frames();
        ASSERT_GT(frame_count, 0u) << flow.name;

        for (const HANDING& handing : handings) {
            SCOPED_TRACE(flow.name + ": " + handing.name);
            RUN run(flow);
            BYTES buffer = image_of(flow, flow.images[0]);
            run.block->set_data(flow.slot, buffer.data(), flow.bits, nullptr);
            ASSERT_TRUE(run.block->process(false));
            // Image A's frames differ from B's, or the comparison below would prove nothing.
            ASSERT_NE(run.frames(), expected);

            const BYTES other = image_of(flow, flow.images[2]);
            if (handing.other_image_between) run.block->set_data(flow.slot, other.data(), flow.bits, nullptr);
            // Image B written over A's bytes: the same address and the same size.
            const uint8_t* const address = buffer.data();
            const BYTES next = image_of(flow, flow.images[1]);
            std::copy(next.begin(), next.end(), buffer.begin());
            ASSERT_EQ(buffer.data(), address);
            run.block->set_data(flow.slot, buffer.data(), flow.bits, nullptr);

            run.block->clear_frames();
            ASSERT_TRUE(run.block->partial_process(0, frame_count - 1));
            EXPECT_EQ(run.frames(), expected);
            expect_same_talkback(*run.gen->get_mgr_talkback(), *fresh.gen->get_mgr_talkback());
        }
    }
}

}  // namespace
