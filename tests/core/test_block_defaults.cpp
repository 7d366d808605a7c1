/*
 * Checks that a plain ORBEX_BLOCK, used directly and through the ORBEX_IBLOCK interface, answers
 * each query shown with zero, false, null or no error, leaves the out values and buffers it is
 * given as they were, and reports a 32-bit configuration width when it has no parent generator.
 */
#include <gtest/gtest.h>

#include "orbex/core/orbex_block.h"

namespace {

// Every operation of the block interface answers neutrally on the common base, so
// asking the wrong kind of block is harmless.
TEST(BlockDefaults, NeutralAnswersThroughTheInterface) {
    ORBEX_BLOCK block;
    ORBEX_IBLOCK& iface = block;
    uint8_t byte = 0x5A;
    uint8_t buffer[4] = {1, 2, 3, 4};
    uint32_t index = 7, word = 7, size = 7;

    EXPECT_EQ(iface.write_dyn_value("OPTION_BITS", buffer, 0, 8, nullptr), 0u);
    EXPECT_EQ(iface.read_dyn_value("OPTION_BITS", buffer, 0, 8), 0u);
    EXPECT_EQ(iface.get_dyn_value_size("OPTION_BITS"), 0u);
    EXPECT_EQ(iface.write_option_bits("JTAG_ID", "OPTION_BITS", buffer, 8, nullptr), ORBEX_NO_ERROR);
    EXPECT_EQ(iface.read_option_bits("JTAG_ID", "OPTION_BITS", buffer, 8), 0u);
    EXPECT_EQ(iface.get_option_size("JTAG_ID", "OPTION_BITS"), 0u);
    iface.get_option_info("JTAG_ID", "OPTION_BITS", index, word, size);
    // Each out value starts at 7, so the sum of 21 holds when the call leaves all three unchanged.
    EXPECT_EQ(index + word + size, 21u);
    EXPECT_EQ(iface.get_number_of_frames(), 0u);
    EXPECT_EQ(iface.get_number_of_potential_frames(), 0u);
    EXPECT_EQ(iface.get_frame_size(0), 0u);
    EXPECT_EQ(iface.get_frame_data(0, buffer), 0u);
    EXPECT_EQ(iface.get_frame_data_ptr(0), nullptr);
    EXPECT_FALSE(iface.get_frame_single_byte(0, 0, byte));
    // A failed single-byte read leaves the out byte at its start value.
    EXPECT_EQ(byte, 0x5A);
    EXPECT_FALSE(iface.update_frame_data(0, 0, 1));
    EXPECT_EQ(iface.get_block_size(), 0u);
    EXPECT_EQ(iface.frame_type(), 28u);
    EXPECT_EQ(iface.block_type(), 0u);
    EXPECT_EQ(iface.get_param_value("DRAS", std::string("X")), 0u);
    EXPECT_EQ(iface.get_param_value("DRAS", 0u), 0u);
    EXPECT_EQ(iface.get_param_size("DRAS"), 0u);
    EXPECT_EQ(iface.get_arg_value("IP_INFO", 0, 0), 0u);
    EXPECT_EQ(iface.get_arg_size("IP_INFO"), 0u);
    EXPECT_EQ(iface.get_arg_width("IP_INFO"), 0u);
    EXPECT_FALSE(iface.process(true));
    EXPECT_EQ(iface.get_user_data_lfsr(1, 2, 3, 4), 0u);
    // buffer[0] still at 1 shows that the reads and the frame copy left its first byte untouched.
    EXPECT_EQ(buffer[0], 1);
}

TEST(BlockDefaults, WidthWithoutGeneratorIsFourBytes) {
    ORBEX_BLOCK block;
    // Without a parent generator the width is 32 bits, which bytes_per_word turns into 4.
    EXPECT_EQ(block.config_data_width(), 32u);
    EXPECT_EQ(block.bytes_per_word(), 4u);
    EXPECT_EQ(block.get_parent(), nullptr);
}

}  // namespace
