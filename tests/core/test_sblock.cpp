// The settings block as a whole: its buffer and image, constants, the CRC word, dumps,
// and who frees the description records it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/korlan_ofstream.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_block_records.h"
#include "tests/core/crc_reference.h"
#include "tests/core/orbex_gen_test_access.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

using BYTES = std::vector<uint8_t>;

// Reads get_block_size bytes, which include the CRC word when the block has one.
BYTES image_of(ORBEX_SBLOCK& block) {
    BYTES image(block.get_block_size());
    block.read_block_data(image.data());
    return image;
}

// The block's bytes followed by the CRC word, computed bit by bit from 0xFFFF.
BYTES expected_image(BYTES buffer, uint16_t filler) {
    // The filler as two little-endian bytes.
    const uint8_t filler_bytes[2] = {static_cast<uint8_t>(filler), static_cast<uint8_t>(filler >> 8)};
    // The CRC runs over every bit of the buffer from 0xFFFF and then continues over the filler's
    // 16 bits.
    uint16_t crc = reference::crc16_update_bits(buffer.data(), 0, buffer.size() * 8, 0xFFFF);
    crc = reference::crc16_update_bits(filler_bytes, 0, 16, crc);
    // The four-byte CRC word is the filler's low half followed by the CRC's; with length 0 and
    // filler 0 this gives {0, 0, 0x01, 0xB0}.
    buffer.insert(buffer.end(),
                  {filler_bytes[0], filler_bytes[1], static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
    return buffer;
}

// Records owned by a description, shared by the blocks made from it.
class Sblock : public ::testing::Test {
protected:
    // The description owns the record through the unique_ptr; the raw pointer returned stays valid
    // as long as the fixture lives.
    DEVDB_CONST_DATA* add_constant(uint32_t value, uint32_t offset) {
        return description_.add_constant(std::make_unique<DEVDB_CONST_DATA>(value, offset));
    }
    DEVDB_DYN_DATA* add_value(uint32_t type, uint32_t base_word, uint32_t bits) {
        return description_.add_dyn_value(
            std::make_unique<DEVDB_DYN_DATA>(type, base_word, 0, bits, 0xFFFFFFFF, false));
    }
    // Without a generator each word is 4 bytes, so length 3 gives 12 bytes; the block gets the
    // description's record lists, not copies.
    std::unique_ptr<ORBEX_SBLOCK> make_block(uint32_t length, bool crc, bool init_one = false,
                                             ORBEX_GEN* gen = nullptr) {
        auto block = std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_CNOC_HEADER, crc, length, init_one, gen);
        block->set_const_values(description_.get_const_list());
        block->set_dyn_values(description_.get_dyn_list());
        return block;
    }

    // A fixture member outlives the blocks the tests make, so the records they point into remain
    // valid until every block is gone.
    DEVDB_BLOCK_INFO description_{DEVDB_BLOCK_CNOC_HEADER, true, 0, false, false};
};

TEST_F(Sblock, ImageIsBufferThenCrcWord) {
    struct CASE {
        const char* name;
        uint32_t length;
        bool crc;
        bool init_one;
        uint16_t filler;
        BYTES expected;
    } cases[] = {
        {"one zero word, filler 0", 1, true, false, 0, {0, 0, 0, 0, 0, 0, 0x00, 0x1B}},
        {"length 0: the CRC of the filler alone", 0, true, false, 0, {0, 0, 0x01, 0xB0}},
        {"filler in the low half", 2, true, true, 0xA55A, expected_image(BYTES(8, 0xFF), 0xA55A)},
        {"no CRC word", 2, false, true, 0xA55A, BYTES(8, 0xFF)},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = make_block(c.length, c.crc, c.init_one);
        block->set_random_filler(c.filler);
        // The size is fixed at construction and is checked here before processing: length words
        // plus 4 for the CRC word.
        EXPECT_EQ(block->get_block_size(), c.expected.size());
        EXPECT_TRUE(block->process(false));
        // With init_one the buffer starts as 0xFF bytes; without CRC, 2 words give 8 bytes and
        // nothing else.
        EXPECT_EQ(image_of(*block), c.expected);
    }
}

TEST_F(Sblock, CrcWordIsZeroUntilComputed) {
    auto block = make_block(1, true);
    // Construction leaves both buffer and CRC word zero.
    EXPECT_EQ(block->get_crc_word(), 0u);
    EXPECT_EQ(image_of(*block), BYTES(8, 0));
    block->crc_update();
    // The CRC word for one zero word and filler 0 is the little-endian reading of bytes {0, 0,
    // 0x00, 0x1B}, as in the first case above.
    EXPECT_EQ(block->get_crc_word(), 0x1B000000u);
    block->set_crc(false);
    // Turning CRC off drops the word from the image, which shrinks to the 4 buffer bytes.
    EXPECT_EQ(image_of(*block), BYTES(4, 0));
}

TEST_F(Sblock, WordWidthComesFromTheGenerator) {
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 8);
    // A width of 8 bits makes words one byte wide, so 3 words take 3 bytes, against 12 without a
    // generator.
    EXPECT_EQ(make_block(3, false, false, &gen)->get_block_size(), 3u);
    EXPECT_EQ(make_block(3, false)->get_block_size(), 12u);

    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 0);
    EXPECT_EQ(internal_error_text([&] { make_block(1, false, false, &gen); }), "config_width > 0");
    // 0x40000000 words of 4 bytes is 0x100000000 bytes, already past 32 bits before the CRC word
    // is added.
    EXPECT_EQ(internal_error_text([&] { make_block(0x40000000, false); }), "length * config_bytes + 4 <= 0xFFFFFFFF");
}

TEST_F(Sblock, ConstantsFitOrProcessFails) {
    add_constant(0x11223344, 1);
    add_constant(0xAABBCCDD, 0);
    // The option writes its default 0x5A into the low 8 bits of word 0, over the constant's 0xDD
    // byte.
    add_value(DEVDB_DYN_DATA_CNOC_HEADER, 0, 8)->add_option(DEVDB_OB_JTAG_ID, 0, 0, 8, 0, 0x5A);
    auto block = make_block(2, true);
    EXPECT_TRUE(block->process(false));
    const BYTES words = {0x5A, 0xCC, 0xBB, 0xAA, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(image_of(*block), expected_image(words, 0));
    // Word 1 reads back little-endian as the constant given for it.
    EXPECT_EQ(block->get_dword_data(1), 0x11223344u);

    // One word further: the constants before it stay, the defaults are not written and
    // the CRC word covers what the buffer holds.
    add_constant(0x99, 2);
    auto short_block = make_block(2, true);
    // The constants run in list order (words 1, 0 and then 2), so the first two are in place when
    // word 2 fails; the image keeps 0xDD because the option's default is never written.
    EXPECT_FALSE(short_block->process(false));
    EXPECT_EQ(image_of(*short_block), expected_image({0xDD, 0xCC, 0xBB, 0xAA, 0x44, 0x33, 0x22, 0x11}, 0));
}

TEST_F(Sblock, ConstantsOnByteWideWordsNeedAllFourBytes) {
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 8);
    add_constant(0x04030201, 2);
    // Word 2 lies in a 6-byte buffer, but the constant's bytes 8 to 11 do not.
    auto short_block = make_block(6, false, false, &gen);
    EXPECT_FALSE(short_block->process(false));
    // Nothing is written, not even part of the constant, when its four bytes do not fit.
    EXPECT_EQ(image_of(*short_block), BYTES(6, 0));
    auto block = make_block(12, false, false, &gen);
    EXPECT_TRUE(block->process(false));
    // The constant's offset counts four-byte steps even on byte-wide words, so word 2 starts at
    // byte 8 of the 12.
    EXPECT_EQ(block->get_dword_data(2), 0x04030201u);
}

TEST_F(Sblock, SkippedBlockIsLeftAlone) {
    add_constant(0x12345678, 0);
    auto block = make_block(1, true);
    block->set_skip(true);
    EXPECT_TRUE(block->process(false));
    // Processing a skipped block reports success but writes neither constants nor CRC word.
    EXPECT_EQ(image_of(*block), BYTES(8, 0));
}

TEST_F(Sblock, BadInputIsAnInternalError) {
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 8);
    auto byte_words = make_block(6, false, false, &gen);
    auto block = make_block(2, false);
    auto empty = make_block(0, false);
    struct CASE {
        const char* expected;
        std::function<void()> action;
    } cases[] = {
        {"(no internal error)", [&] { block->get_dword_data(1); }},
        {"offset * sizeof(DWORD) < m_block_length", [&] { block->get_dword_data(2); }},
        {"offset * sizeof(DWORD) < m_block_length", [&] { block->get_dword_data(0x40000000); }},
        // Byte 4 lies inside a 6-byte buffer, bytes 6 and 7 do not.
        {"offset * sizeof(DWORD) < m_block_length", [&] { byte_words->get_dword_data(1); }},
        {"dest != nullptr", [&] { block->read_block_data(nullptr); }},
        // A host reads an empty block into an empty vector, whose data() may be null.
        {"(no internal error)", [&] { empty->read_block_data(nullptr); }},
        {"const_data != nullptr",
         [&] {
             // The cases run in order and share these blocks, so the ones that spoil a block come
             // last.
             block->set_const_values({nullptr});
             block->process(false);
         }},
        {"data_width > 0",
         [&] {
             // The width passed the check at construction; zeroing it afterwards is caught when
             // the block is processed.
             ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 0);
             byte_words->process(false);
         }},
    };
    for (const CASE& c : cases) EXPECT_EQ(internal_error_text(c.action), c.expected);
}

TEST_F(Sblock, DumpShowsNameSizeAndCrcWord) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "orbex_sblock_dump.txt";
    struct CASE {
        uint32_t type;
        bool crc;
        const char* expected;
    } cases[] = {
        {DEVDB_BLOCK_CNOC_HEADER, true, "3412\t// CNOC_HEADER  - 8 Bytes\n7856\n0000\n3C23\n"},
        {DEVDB_BLOCK_CNOC_HEADER, false, "3412\t// CNOC_HEADER  - 4 Bytes\n7856\n"},
        {DEVDB_BLOCK_NONE, false, "3412\t//   - 4 Bytes\n7856\n"},
    };
    add_constant(0x78563412, 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.expected);
        ORBEX_SBLOCK block(c.type, c.crc, 1, false, nullptr);
        block.set_const_values(description_.get_const_list());
        block.process(false);
        korlan_ofstream out;
        // A failed open ends the test, leaving the file for the next run to overwrite.
        ASSERT_TRUE(out.open_text(path.string(), ORBEX_OUTPUT_HEX));
        block.dump(out, ORBEX_OUTPUT_HEX);
        out.close();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), c.expected);
    }
    std::filesystem::remove(path);
}

// Caller-made records are the block's to free in clean_up; a description's are not
// (the sanitizer reports a leak, a double free or a use after free otherwise).
TEST_F(Sblock, CleanUpFreesOnlyCallerRecords) {
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 32);
    DEVDB_CONST_DATA* shared_constant = add_constant(7, 0);
    DEVDB_DYN_DATA* shared_value = add_value(DEVDB_DYN_DATA_CNOC_HEADER, 0, 8);
    // Made by the caller, so the block frees these in clean_up while leaving the description's
    // records alone.
    auto* own_constant = new DEVDB_CONST_DATA(9, 1);
    auto* own_value = new DEVDB_DYN_DATA(DEVDB_DYN_DATA_CNT_HEADER, 1, 0, 16, 0xFFFFFFFF, false);
    own_value->add_option(DEVDB_OB_POF_ID, 0, 0, 16, 0x0001, 0);  // linked to block 1

    auto block = std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_CNOC_HEADER, false, 2, false, &gen);
    // own_constant appears twice, so clean_up must free it only once.
    block->set_const_values({shared_constant, own_constant, own_constant});
    block->set_dyn_values({shared_value, own_value});
    const uint8_t mask[2] = {0, 0};
    block->set_option_shadow_mask("CNT_HEADER", mask, 16);
    EXPECT_TRUE(block->process(false));
    block->clean_up();
    EXPECT_TRUE(block->get_const_values().empty());
    EXPECT_TRUE(block->get_dyn_values().empty());
    EXPECT_EQ(block->get_dyn_data_by_name("CNOC_HEADER"), nullptr);
    // The shared records can still be read, so clean_up neither freed nor changed them.
    EXPECT_EQ(shared_constant->get_value(), 7u);
    EXPECT_EQ(shared_value->get_bit_count(), 8u);

    // Nothing left in the block refers to the freed value.
    ORBEX_SBLOCK* in_gen = block.get();
    // The generator now owns the block, and in_gen stays valid while gen lives.
    ORBEX_GEN_TEST_ACCESS::add_block(gen, std::move(block));
    in_gen->update_links();
    // After clean_up the block holds no values, so relinking and processing must touch nothing
    // freed.
    EXPECT_TRUE(in_gen->process(false));
}

TEST_F(Sblock, CloneOwnsCopiesOfCallerRecords) {
    add_constant(0x01020304, 0);
    add_value(DEVDB_DYN_DATA_CNOC_HEADER, 1, 8)->add_option(DEVDB_OB_JTAG_ID, 0, 0, 8, 0, 0xA5);
    auto* own_constant = new DEVDB_CONST_DATA(0x0A0B0C0D, 2);
    auto* own_value = new DEVDB_DYN_DATA(DEVDB_DYN_DATA_CNT_HEADER, 3, 0, 16, 0xFFFFFFFF, false);
    own_value->add_option(DEVDB_OB_POF_ID, 0, 0, 16, 0, 0xBEEF);

    // With init_one the four-word buffer starts as 0xFF, which shows in the untouched upper bytes
    // of words 1 and 3.
    auto source = make_block(4, true, true);
    std::vector<DEVDB_CONST_DATA*> constants = source->get_const_values();
    std::vector<DEVDB_DYN_DATA*> values = source->get_dyn_values();
    constants.push_back(own_constant);
    values.push_back(own_value);
    source->set_const_values(constants);
    source->set_dyn_values(values);
    source->set_random_filler(0x1234);
    ASSERT_TRUE(source->process(false));

    // The copy must point to the same description records but own new copies of the two records
    // the caller made.
    std::unique_ptr<ORBEX_SBLOCK> copy = source->clone();
    EXPECT_EQ(copy->block_type(), source->block_type());
    EXPECT_EQ(copy->get_length(), 4u);
    EXPECT_TRUE(copy->get_crc());
    EXPECT_TRUE(copy->get_init_one());
    EXPECT_EQ(copy->get_const_values()[0], constants[0]);
    EXPECT_NE(copy->get_const_values()[1], own_constant);
    EXPECT_EQ(copy->get_dyn_values()[0], values[0]);
    EXPECT_NE(copy->get_dyn_values()[1], own_value);

    // The copy carries constants and defaults, not what was written after processing.
    const uint8_t written = 0x3C;
    source->write_option_bits("JTAG_ID", "CNOC_HEADER", &written, 8, nullptr);
    // The copy is unprocessed, so its CRC word is still zero.
    EXPECT_EQ(copy->get_crc_word(), 0u);
    ASSERT_TRUE(copy->process(false));
    const BYTES expected = {0x04, 0x03, 0x02, 0x01, 0xA5, 0xFF, 0xFF, 0xFF,
                            0x0D, 0x0C, 0x0B, 0x0A, 0xEF, 0xBE, 0xFF, 0xFF};
    // The expected CRC uses filler 0, so the source's filler 0x1234 is not carried into the copy.
    EXPECT_EQ(image_of(*copy), expected_image(expected, 0));

    // Each block frees only its own caller records, so both calls are needed to free every record
    // without a double free.
    source->clean_up();
    copy->clean_up();
}

}  // namespace
