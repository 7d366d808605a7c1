/*
 * Tests the description builder against the loader. talvik() assembles one family, with a settings
 * block, a sector-array element block and a CRAM data block, and one device that carries
 * parameters, arguments, S4 frames and a simplified LUTRAM. The tests read back what build() makes
 * and load the builder's text through the file loader. They also check that build() and
 * register_as() raise a problem the builder recorded, and that a registration ends with its
 * handle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/devdb/devdb_test_support.h"

using devdb_test::load;

namespace {

// A fresh builder on each call, returned by value, so a test that adds to it leaves the other
// tests' description unchanged.
DEVDB_BUILDER talvik() {
    DEVDB_BUILDER b;
    b.family("TALVIK", 32);
    b.settings_block("OPTION_BITS", 2)
        .crc()
        .constant(0x1234, 1, "ID")
        .dyn_value("OPTION_BITS", 0, 0, 64, 0xFFFFFFFF)
        .option("JTAG_ID", 0, 32, 0x0A5B1C0D)
        .option(
            {.type = "POF_LENGTH", .bit_index = 32, .bit_count = 16, .link_first_block = 3, .link_further_blocks = 1});
    b.element_block("SECTOR_ARRAY");
    b.data_block("CRAM", {.type = "TK_CRAM", .header_size = 1, .check_size = 1, .subtype = 9, .padding_fill = true})
        .instruction({.type = "CONFIG_DONE", .code = 0xC0, .padding_words = -1});
    b.device("TALVIK", "TK_MINICHIP")
        .parameter("ARRAY_COUNT", "SECTOR_ARRAY", {2, 1})
        .parameter("CRAM_ALGO", "CRAM", 3, {{.value = 5, .offset = 2, .name = "ALGO"}})
        .argument("CRAM_SPARE_ROWS", "CRAM", 2, {4, 5})
        .run_argument("SOF_TO_RBF_MAP", "CRAM", 4, {{.start = 8, .step = -2, .count = 4}})
        .byte_argument("DRA_S4_INFO", "CRAM", 2, {{1, 0}})
        .device_option({.type = "JTAG_ID", .bit_count = 32, .default_bits = 7})
        .s4(2)
        .simplified_lutram({3}, {0, 8});
    b.s4_frame(1, 2).dra(0).bit(1, 6, {{.frame = 1, .bit = 2, .flag = true, .code = 2}});
    return b;
}

TEST(DevdbBuilder, BuildsTheRecordsItDescribes) {
    const DEVDB_BUILDER b = talvik();
    ASSERT_EQ(b.problem(), std::nullopt);
    const std::unique_ptr<DEVDB_INFO> info = b.build();
    const auto& blocks = info->get_family_info()->get_block_list();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(blocks[0]->get_crc());
    EXPECT_EQ(blocks[0]->get_const_list()[0]->get_name(), "ID");
    // The option's links pack link_first_block into the low 16 bits and link_further_blocks from
    // bit 16: 3 | 1 << 16 = 65539.
    EXPECT_EQ(blocks[0]->get_dyn_list()[0]->get_ob_list()[1]->get_link(), 3u | (1u << 16));
    EXPECT_EQ(blocks[1]->get_block_type(), DEVDB_BLOCK_SECTOR_ARRAY);
    ASSERT_NE(blocks[2]->get_frame_info(), nullptr);
    // Subtype 9 of the data block shows in word 7 of its frame information as 0x80000009.
    EXPECT_EQ(blocks[2]->get_frame_info()->get_word(7), 0x80000009u);
    EXPECT_EQ(blocks[2]->get_instruction_list()[0]->get_padding_words(), -1);

    const DEVDB_DEVICE_INFO* device = info->get_device_info();
    // Parameter 1 is CRAM_ALGO: its length 3 and its data entry's offset 2 are the ones passed to
    // parameter().
    EXPECT_EQ(device->get_parameter_list()[1]->get_length(), 3u);
    EXPECT_EQ(device->get_parameter_list()[1]->get_data_list()[0]->get_offset(), 2u);
    uint32_t width = 0;
    // Arguments keep their declaration order, so index 1 is SOF_TO_RBF_MAP. Its run of start 8,
    // step -2 and count 4 expands to 8, 6, 4, 2, and the call sets width to the row's width.
    const auto& runs = DEVDB_MANAGER::get_uint_arg_list(device->get_arg_list()[1], width);
    EXPECT_EQ(std::vector<uint32_t>(runs[0], runs[0] + width), (std::vector<uint32_t>{8, 6, 4, 2}));
    EXPECT_EQ(DEVDB_MANAGER::get_byte_arg_list(device->get_arg_list()[2], width)[0][0], 1);
    const S4_SII* frame = (*device->get_s4_s2_list(DEVDB_S4_OWN))[1];
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->get_data_list()[0], nullptr);
    ASSERT_NE(frame->get_data_list()[1], nullptr);
    EXPECT_EQ(frame->get_data_list()[1]->at(0)->get_bit(), 6u);

    // With the fake-S4 flag the same description carries no S4 list of its own.
    EXPECT_EQ(b.build(true)->get_device_info()->get_s4_s2_list(DEVDB_S4_OWN), nullptr);
}

TEST(DevdbBuilder, ItsTextIsADescriptionFile) {
    const DEVDB_BUILDER b = talvik();
    devdb_test::TEMP_DIR dir;
    // The builder's text, written to a file, loads to the same number of blocks and arguments that
    // build() makes.
    const auto loaded = load(dir.write("built.ddb", b.text()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_family_info()->get_block_list().size(), 3u);
    EXPECT_EQ(loaded->get_device_info()->get_arg_list().size(), 3u);
}

TEST(DevdbBuilder, RejectsWhatTheLoaderRejects) {
    DEVDB_BUILDER b = talvik();
    // A dynamic value with a mask of 0 makes the builder record a problem without throwing.
    // build() and register_as() then raise that problem as an internal error, and the failed
    // registration leaves nothing under its name.
    b.settings_block("PAD1", 1).dyn_value("OPTION_BITS", 0, 0, 8, 0);
    EXPECT_EQ(b.problem(), "dynamic value OPTION_BITS: mask has no bit set");
    EXPECT_EQ(internal_error_text([&] { b.build(); }), "dynamic value OPTION_BITS: mask has no bit set");
    EXPECT_EQ(internal_error_text([&] { b.register_as("/memory/devdb_builder_test/bad"); }),
              "dynamic value OPTION_BITS: mask has no bit set");
    EXPECT_FALSE(DEVDB_DATA_SERVER::exists("/memory/devdb_builder_test/bad"));
}

TEST(DevdbBuilder, RegistrationLastsAsLongAsItsHandle) {
    const std::string name = "/memory/devdb_builder_test/talvik_family_devdb";
    {
        const DEVDB_REGISTRATION registered = talvik().register_as(name + ".ddb");
        const auto info = load(name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->get_family_info()->get_family_type(), DEVDB_FAMILY_TALVIK);
    }
    // Destroying the handle at the closing brace removes the registration.
    EXPECT_FALSE(DEVDB_DATA_SERVER::exists(name));
}

}  // namespace
