// Options wider than a word: a 256-bit section key whose default comes from the
// description as hexadecimal text, laid in by processing, written and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "orbex/core/orbex_sblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_builder.h"

namespace {

using BYTES = std::vector<uint8_t>;

// The key's default as the description writes it, most significant digit first, and the
// same value least significant byte first.
constexpr const char* KEY_HEX = "F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566778899AABBCCDDEEFF";
const BYTES KEY_BYTES = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66, 0x55,
                         0x44, 0x33, 0x22, 0x11, 0x00, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A,
                         0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};

constexpr uint32_t WORDS = 9;
constexpr uint32_t KEY_BITS = 256;

BYTES image_of(ORBEX_SBLOCK& block) {
    BYTES bytes(block.get_block_size());
    block.read_block_data(bytes.data());
    return bytes;
}

// Nine words of one value over every bit of each word, so value bit n is block bit n:
// JTAG_ID in bits 0-15, the key in bits 16-271, bits 272-287 spare.
BYTES expected_image(uint16_t jtag_id, const BYTES& key) {
    BYTES bytes = {static_cast<uint8_t>(jtag_id), static_cast<uint8_t>(jtag_id >> 8)};
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.resize(WORDS * 4, 0x00);
    return bytes;
}

class SblockWideOption : public ::testing::Test {
protected:
    void SetUp() override {
        DEVDB_BUILDER b;
        b.family("TALVIK", 32);
        b.settings_block("OPTION_BITS", WORDS)
            .dyn_value("OPTION_BITS", 0, 0, WORDS * 32, 0xFFFFFFFF)
            .option("JTAG_ID", 0, 16, 0xBEEF)
            .option({.type = "SECTION_KEY", .bit_index = 16, .bit_count = KEY_BITS, .default_hex = KEY_HEX});
        info_ = b.build();
        block_.set_dyn_values(info_->get_family_info()->get_block_list()[0]->get_dyn_list());
    }

    std::unique_ptr<DEVDB_INFO> info_;
    ORBEX_SBLOCK block_{DEVDB_BLOCK_OPTION_BITS, false, WORDS, false, nullptr};
};

TEST_F(SblockWideOption, DefaultIsLaidInWhole) {
    EXPECT_EQ(block_.get_option_size("SECTION_KEY", "OPTION_BITS"), KEY_BITS);
    ASSERT_TRUE(block_.process(false));
    EXPECT_EQ(image_of(block_), expected_image(0xBEEF, KEY_BYTES));

    BYTES read(KEY_BITS / 8);
    EXPECT_EQ(block_.read_option_bits("SECTION_KEY", "OPTION_BITS", read.data(), KEY_BITS), KEY_BITS);
    EXPECT_EQ(read, KEY_BYTES);
}

TEST_F(SblockWideOption, WrittenAndReadBack) {
    ASSERT_TRUE(block_.process(false));
    BYTES key(KEY_BITS / 8);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
    ASSERT_EQ(block_.write_option_bits("SECTION_KEY", "OPTION_BITS", key.data(), KEY_BITS, nullptr), ORBEX_NO_ERROR);
    EXPECT_EQ(image_of(block_), expected_image(0xBEEF, key));
    BYTES read(KEY_BITS / 8);
    EXPECT_EQ(block_.read_option_bits("SECTION_KEY", "OPTION_BITS", read.data(), KEY_BITS), KEY_BITS);
    EXPECT_EQ(read, key);

    // One bit wider than the option: refused, nothing written.
    const BYTES too_wide(KEY_BITS / 8 + 1, 0xFF);
    EXPECT_EQ(block_.write_option_bits("SECTION_KEY", "OPTION_BITS", too_wide.data(), KEY_BITS + 1, nullptr),
              ORBEX_ERR_OPTION_TOO_WIDE);
    EXPECT_EQ(image_of(block_), expected_image(0xBEEF, key));

    // A longer read goes on into the value's spare bits and stops at its end.
    BYTES on(40, 0xAA);
    EXPECT_EQ(block_.read_option_bits("SECTION_KEY", "OPTION_BITS", on.data(), 300), 272u);
    BYTES expected_on = key;
    expected_on.resize(34, 0x00);
    expected_on.resize(40, 0xAA);
    EXPECT_EQ(on, expected_on);

    // Into a caller's buffer laid out like the block.
    BYTES dest(WORDS * 4);
    ASSERT_EQ(block_.write_option_bits("SECTION_KEY", "OPTION_BITS", key.data(), KEY_BITS, dest.data()),
              ORBEX_NO_ERROR);
    EXPECT_EQ(dest, expected_image(0, key));
}

// A copy of a block whose value the caller made carries the key's whole default.
TEST(SblockWideOptionCopy, CloneKeepsTheWholeDefault) {
    auto* own = new DEVDB_DYN_DATA(DEVDB_DYN_DATA_OPTION_BITS, 0, 0, WORDS * 32, 0xFFFFFFFF, false);
    own->add_option(std::make_unique<DEVDB_OB_DATA>(DEVDB_OB_SECTION_KEY, 16, 0, KEY_BITS, 0, KEY_BYTES));
    ORBEX_SBLOCK source(DEVDB_BLOCK_OPTION_BITS, false, WORDS, false, nullptr);
    source.set_dyn_values({own});
    std::unique_ptr<ORBEX_SBLOCK> copy = source.clone();
    source.clean_up();

    ASSERT_TRUE(copy->process(false));
    EXPECT_EQ(image_of(*copy), expected_image(0, KEY_BYTES));
    copy->clean_up();
}

// Only a link entry keeps an option's first bit in 16 bits: an ordinary option may start
// past bit 65535 of its value. Row-first over whole 32-bit words, value bit 65540 is
// bit 4 of word 2048.
TEST(SblockOptionPastBit65535, LoadsAndTakesItsDefault) {
    constexpr uint32_t words = 2050;
    DEVDB_BUILDER b;
    b.family("TALVIK", 32);
    b.settings_block("OPTION_BITS", words)
        .dyn_value("OPTION_BITS", 0, 0, words * 32, 0xFFFFFFFF)
        .option("JTAG_ID", 65540, 4, 0xA);
    const std::unique_ptr<DEVDB_INFO> info = b.build();
    ORBEX_SBLOCK block(DEVDB_BLOCK_OPTION_BITS, false, words, false, nullptr);
    block.set_dyn_values(info->get_family_info()->get_block_list()[0]->get_dyn_list());
    ASSERT_TRUE(block.process(false));
    EXPECT_EQ(block.get_dword_data(2048), 0xA0u);
    EXPECT_EQ(block.get_dword_data(2047), 0u);
    EXPECT_EQ(block.get_dword_data(2049), 0u);
    uint8_t read = 0;
    EXPECT_EQ(block.read_option_bits("JTAG_ID", "OPTION_BITS", &read, 4), 4u);
    EXPECT_EQ(read, 0xA);
}

}  // namespace
