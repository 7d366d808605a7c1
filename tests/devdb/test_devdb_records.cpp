/*
 * Checks the records of the description library one at a time. First, which records report being
 * owned by a loaded description, and how devdb_release treats each kind. Then how an option record
 * keeps its default: bytes least significant first, bounded by its bit count, at most 2^24 bits.
 * Then how a frame record splits its last word. Last, the order rules of S4 bit lists and of a
 * device's S4 frame slots.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb.h"
#include "tests/devdb/devdb_test_support.h"

using devdb_test::fixture;
using devdb_test::load;

namespace {

// Every level loaded from the two fixtures, from blocks down to option bits, parameter elements
// and S4 entries, reports owned_by_description.
TEST(DevdbRecords, DescriptionRecordsAreOwnedAndCallerRecordsAreNot) {
    const auto family = load(fixture("full_family.ddb"));
    const auto device = load(fixture("full_device.ddb"));
    ASSERT_NE(family, nullptr);
    ASSERT_NE(device, nullptr);
    const DEVDB_BLOCK_INFO* block = family->get_family_info()->get_block_list()[0];
    EXPECT_TRUE(block->owned_by_description());
    EXPECT_TRUE(block->get_const_list()[0]->owned_by_description());
    EXPECT_TRUE(block->get_dyn_list()[0]->owned_by_description());
    EXPECT_TRUE(block->get_dyn_list()[0]->get_ob_list()[0]->owned_by_description());
    EXPECT_TRUE(family->get_family_info()->get_block_list()[1]->get_instruction_list()[0]->owned_by_description());
    const DEVDB_DEVICE_INFO* dev = device->get_device_info();
    EXPECT_TRUE(dev->get_parameter_list()[0]->owned_by_description());
    EXPECT_TRUE(dev->get_parameter_list()[0]->get_data_list()[0]->owned_by_description());
    EXPECT_TRUE(dev->get_arg_list()[0]->owned_by_description());
    EXPECT_TRUE(dev->get_ob_list()[0]->owned_by_description());
    EXPECT_TRUE((*dev->get_s4_s2_list(DEVDB_S4_OWN))[1]->owned_by_description());

    // The settings block's clean-up frees what it holds through devdb_release: records
    // of the description survive it (the sanitizer would report a double free), caller
    // records are freed (it would report a leak).
    std::vector<DEVDB_CONST_DATA*> constants = block->get_const_list();
    // These are copies of the block's lists, so appending caller records to them leaves the block
    // unchanged. Each copy ends up holding loaded records and one caller record.
    std::vector<DEVDB_DYN_DATA*> values = block->get_dyn_list();
    auto* own_constant = new DEVDB_CONST_DATA(1, 0, "MINE");
    auto* own_value = new DEVDB_DYN_DATA(DEVDB_DYN_DATA_OPTION_BITS, 0, 0, 8, 0xFF, false);
    // add_option makes an option held by own_value. It reports itself owned, so releasing
    // own_value frees it, and it is never released on its own.
    DEVDB_OB_DATA* adopted = own_value->add_option(DEVDB_OB_JTAG_ID, 0, 0, 8, 0, 0x5A);
    EXPECT_FALSE(own_constant->owned_by_description());
    EXPECT_FALSE(own_value->owned_by_description());
    EXPECT_TRUE(adopted->owned_by_description());  // its dynamic value frees it
    constants.push_back(own_constant);
    values.push_back(own_value);
    // Loaded and caller records are released in the same loop. The constant read afterward still
    // holds its loaded value, so the loaded records were left in place.
    for (DEVDB_CONST_DATA* c : constants) devdb_release(c);
    for (DEVDB_DYN_DATA* v : values) devdb_release(v);
    EXPECT_EQ(block->get_const_list()[0]->get_value(), 0xDEADBEEFu);
    // devdb_release accepts a null pointer; the cast picks the overload.
    devdb_release(static_cast<DEVDB_CONST_DATA*>(nullptr));
}

TEST(DevdbRecords, OptionDefaultsAreLeastSignificantFirstAndFitTheirBits) {
    // A 12-bit default of 0xABC is stored low byte first: 0xBC, then 0x0A, with the unused top
    // four bits zero.
    DEVDB_OB_DATA option(DEVDB_OB_STARTUP_CLOCK, 3, 0, 12, 0, 0xABC);
    uint32_t bits = 0;
    uint8_t* data = option.get_data(bits);
    EXPECT_EQ(bits, 12u);
    EXPECT_EQ(data[0], 0xBC);
    EXPECT_EQ(data[1], 0x0A);
    // Written through the buffer (device defaults copied over family ones).
    data[0] = 0x01;
    // get_default_value reads the buffer, so the write to byte 0 shows: 0xA00 | 0x01 = 0xA01.
    EXPECT_EQ(option.get_default_value(), 0xA01u);

    // 0x4 needs 3 bits, more than the 2 given. A count of 2^24 + 1 bits is one past the limit.
    EXPECT_EQ(internal_error_text([] { DEVDB_OB_DATA(1, 0, 0, 2, 0, 4); }),
              "default 0x4 is wider than the option's 2 bits");
    EXPECT_EQ(internal_error_text([] { DEVDB_OB_DATA(1, 0, 0, 16777217, 0, 0); }),
              "option of 16777217 bits; an option has at most 16777216 bits");
    // At 32 bits every bit is usable, so all ones is a valid default.
    const DEVDB_OB_DATA full(1, 0, 0, 32, 0, 0xFFFFFFFF);
    EXPECT_EQ(full.get_default_value(), 0xFFFFFFFFu);
}

TEST(DevdbRecords, WideOptionDefaultsKeepEveryByte) {
    // A 40-bit default: bit k in bit k mod 8 of byte k / 8.
    const std::vector<uint8_t> key = {0x11, 0x22, 0x33, 0x44, 0x85};
    // A 40-bit default given as bytes. The value view holds only the low four bytes, 0x44332211,
    // while get_default_bytes returns all five.
    DEVDB_OB_DATA option(DEVDB_OB_SECTION_KEY, 0, 0, 40, 0, key);
    uint32_t bits = 0;
    uint8_t* data = option.get_data(bits);
    EXPECT_EQ(bits, 40u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 5), key);
    EXPECT_EQ(option.get_default_value(), 0x44332211u);
    EXPECT_EQ(option.get_default_bytes(), key);

    // A 12-bit option from bytes: zero bytes above the default are no bits of it, and a
    // bit written past the count through the buffer is not part of the default.
    DEVDB_OB_DATA narrow(DEVDB_OB_STARTUP_CLOCK, 0, 0, 12, 0, std::vector<uint8_t>{0xBC, 0x0A, 0x00, 0x00, 0x00});
    EXPECT_EQ(narrow.get_default_value(), 0xABCu);
    // 0x10 in byte 1 is bit 12, the first bit past the count, so get_default_bytes leaves it out.
    narrow.get_data(bits)[1] |= 0x10;
    EXPECT_EQ(narrow.get_default_bytes(), (std::vector<uint8_t>{0xBC, 0x0A}));

    // Byte 4 set to 2 puts a bit at position 33, so the default needs 34 bits against the option's
    // 33.
    EXPECT_EQ(internal_error_text([] {
                  DEVDB_OB_DATA(DEVDB_OB_SECTION_KEY, 0, 0, 33, 0, std::vector<uint8_t>{0, 0, 0, 0, 2});
              }),
              "default of 34 bits is wider than the option's 33 bits");
}

TEST(DevdbRecords, FrameRecordSplitsItsLastWord) {
    // The eighth word, 0x80000007, gives subtype 7 from its low bits and a set padding-fill flag
    // from its top bit; the CRC-with-header flag reads false. Asking for word 8 goes past the
    // eight words.
    const DEVDB_FRAME_INFO frame({DEVDB_FRAME_TK_ERAM, 0, 1, 2, 3, 4, 5, 0x80000007}, 0);
    EXPECT_EQ(frame.get_frame_subtype(), 7u);
    EXPECT_TRUE(frame.get_padding_fill());
    EXPECT_FALSE(frame.get_crc_with_header());
    EXPECT_EQ(frame.get_word(7), 0x80000007u);
    EXPECT_EQ(internal_error_text([&] { frame.get_word(8); }), "frame record word 8 past its 8 words");
}

TEST(DevdbRecords, S4ListsKeepTheirOrder) {
    // An entry of two DRAs. Bits within a DRA must rise, so bit 3 given twice is refused, and DRA
    // 2 is past the count. An S4 source code must fit in two bits, and 4 does not. A DRA that was
    // never given a bit keeps a null list.
    S4_SII entry(2);
    entry.add_bit(1, std::make_unique<S4_SII_BIT>(3));
    EXPECT_EQ(internal_error_text([&] { entry.add_bit(1, std::make_unique<S4_SII_BIT>(3)); }),
              "S4 bit 3 of DRA 1 does not follow bit 3");
    EXPECT_EQ(internal_error_text([&] { entry.open_dra(2); }), "DRA 2 past the frame's 2 DRAs");
    EXPECT_EQ(internal_error_text([] { S4_SI(0, 0, false, 4); }), "S4 source code 4 has more than two bits");
    EXPECT_EQ(entry.get_data_list()[0], nullptr);
    ASSERT_NE(entry.get_data_list()[1], nullptr);
    EXPECT_EQ(entry.get_data_list()[1]->size(), 1u);

    // A device starts with no S4 frames, so setting a frame before init_s4 is refused. After
    // init_s4(2), slot 1 takes one entry and refuses a second.
    DEVDB_DEVICE_INFO device(DEVDB_FAMILY_TALVIK, DEVDB_DEVICE_TK4, 0);
    EXPECT_EQ(internal_error_text([&] { device.set_s4_frame(0, std::make_unique<S4_SII>(1)); }),
              "S4 frame 0 past the device's 0 S4 frames");
    device.init_s4(2);
    device.set_s4_frame(1, std::make_unique<S4_SII>(1));
    EXPECT_EQ(internal_error_text([&] { device.set_s4_frame(1, std::make_unique<S4_SII>(1)); }),
              "S4 frame 1 already has an entry");
    EXPECT_EQ(device.get_s4_s2_count(DEVDB_S4_OWN), 2u);
}

}  // namespace
