// A data block built again in part without a new image: its manager works from the
// image as the last preparation left it, whatever the generator's options say now. The
// YW-flow CRAM manager shows it: the frames keep the filler that preparation took, and
// the error-correction option values, appended by each preparation, are not appended
// again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "tests/fixtures/yw/yw_cram_device.h"

namespace {

using FRAME_BYTES = std::vector<std::vector<uint8_t>>;

FRAME_BYTES frames_of(ORBEX_DBLOCK& block) {
    FRAME_BYTES all;
    for (uint32_t i = 0; i < block.get_number_of_frames(); ++i) {
        std::vector<uint8_t> bytes(block.get_frame_size(i));
        block.get_frame_data(i, bytes.data());
        all.push_back(bytes);
    }
    return all;
}

TEST(DataBlockPartialProcess, WithoutANewImageTheLastPreparationStands) {
    yw_fixture::YW_CRAM_BENCH bench;
    bench.set_sof_bit(3, 7);
    bench.set_sof_bit(40, 12);
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    ORBEX_DBLOCK& block = *bench.block();
    bench.param().cram_random_filler = 0x1234;
    ASSERT_TRUE(block.process(false));
    const FRAME_BYTES prepared = frames_of(block);
    const size_t values = bench.talkback().option_values.size();
    ASSERT_GT(values, 0u);

    // A filler that only a new preparation would take.
    bench.param().cram_random_filler = 0x5678;
    block.clear_frames();
    ASSERT_TRUE(block.partial_process(0, block.get_number_of_potential_frames() - 1));
    EXPECT_EQ(frames_of(block), prepared);
    EXPECT_EQ(bench.talkback().option_values.size(), values);

    // A whole process prepares again: the new filler, and the values appended once more.
    ASSERT_TRUE(block.process(false));
    EXPECT_NE(frames_of(block), prepared);
    EXPECT_EQ(bench.talkback().option_values.size(), 2 * values);
}

}  // namespace
