// Dynamic values and option bits of a settings block: where a value's bits lie, writes
// and reads, look-ups by name, shadow masks, defaults and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_block_records.h"
#include "tests/core/crc_reference.h"
#include "tests/core/orbex_gen_test_access.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

using BYTES = std::vector<uint8_t>;

// Tests for ORBEX_SBLOCK's dynamic values. Each test builds DEVDB_DYN_DATA records, with option
// records added to them, and hands the list to a block through set_dyn_values. It then checks the
// bits that write_dyn_value, read_dyn_value and the option calls put in the block or in a caller's
// buffer, comparing them with a literal reference rule. The block refers to the records
// themselves, not copies: a lookup returns the very pointer that was added, and options added
// later are seen. So a description must outlive the block that uses its list. process() writes
// defaults except where shadow masks cover them, update_links fills link options from the
// generator's block sizes and must follow process, and the CRC word changes only on crc_update.
// Internal errors are checked through internal_error_text, which yields the text of the failed
// condition.
constexpr uint32_t FULL_MASK = 0xFFFFFFFF;

// The fields match the DEVDB_DYN_DATA constructor arguments that follow the type. The mask selects
// the bit positions of each word that the value may use.
struct LAYOUT {
    uint32_t base_word;
    uint32_t bit_offset;
    uint32_t bit_count;
    uint32_t mask;
    bool column_first;
};

// The placement rule read literally: bit n of the value is bit k = offset + n taken over
// the mask positions P (U of them) either a word at a time (row-first) or one position
// across the W words from the base to the block's end at a time (column-first).
uint64_t reference_address(const LAYOUT& layout, uint32_t word_bytes, uint32_t block_bytes, uint64_t n) {
    // Worked row-first example: base 1, offset 2, mask 0xF, 4-byte words. Then P = {0,1,2,3} and,
    // for n = 0, k = 2, word = 1 + 2/4 = 1 and position = 2, so the address is 4*1*8 + 2 = 34. For
    // n = 2, k = 4, which gives word 2, position 0 and address 64.
    std::vector<uint32_t> positions;
    for (uint32_t bit = 0; bit < 32; ++bit)
        if ((layout.mask >> bit) & 1) positions.push_back(bit);
    const uint64_t k = layout.bit_offset + n;
    // The number of words from the base to the block's end. Column-first placement cycles through
    // these words before it moves to the next mask position. The reference is only called with
    // layouts where this count is positive.
    const uint64_t words_to_end = block_bytes / word_bytes - layout.base_word;
    const uint64_t word =
        layout.column_first ? layout.base_word + k % words_to_end : layout.base_word + k / positions.size();
    const uint64_t position = layout.column_first ? positions[k / words_to_end] : positions[k % positions.size()];
    // A bit address counts whole words in bytes times 8, then the position within the word. For
    // 8-bit words, masks only reach positions 0-7.
    return uint64_t{word_bytes} * word * 8 + position;
}

// Returns the indices of all set bits in ascending order, so a buffer can be compared with an
// expected list of addresses.
std::vector<uint64_t> set_bits(const BYTES& bytes) {
    std::vector<uint64_t> found;
    for (uint64_t k = 0; k < bytes.size() * 8; ++k)
        if (reference::bit_at(bytes.data(), k)) found.push_back(k);
    return found;
}

// Copies the block's whole data buffer, of get_block_size bytes, for comparison.
BYTES buffer_of(ORBEX_SBLOCK& block) {
    BYTES bytes(block.get_block_size());
    block.read_block_data(bytes.data());
    return bytes;
}

// Tests on this fixture add records to description_ first and then call make_block, which gives
// the new block description_'s list. Options added to those records after make_block are still
// seen by the block.
class SblockOptions : public ::testing::Test {
protected:
    DEVDB_DYN_DATA* add_value(uint32_t type, const LAYOUT& layout) {
        return description_.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(
            type, layout.base_word, layout.bit_offset, layout.bit_count, layout.mask, layout.column_first));
    }
    std::unique_ptr<ORBEX_SBLOCK> make_block(uint32_t length, bool init_one = false, ORBEX_GEN* gen = nullptr) {
        // Passing init_one as true starts the buffer as all ones, as the 0xFF bytes expected in
        // OptionWritesAndReads show. Without a generator a word is 4 bytes there.
        auto block = std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_OPTION_BITS, false, length, init_one, gen);
        block->set_dyn_values(description_.get_dyn_list());
        return block;
    }

    // The length here is 0; each block's length comes from make_block instead.
    DEVDB_BLOCK_INFO description_{DEVDB_BLOCK_OPTION_BITS, true, 0, false, false};
};

// Checks the addresses traced in reference_address's comments, writing one set bit at a time.
TEST_F(SblockOptions, BitAddressExamples) {
    struct CASE {
        const char* name;
        uint32_t length;
        LAYOUT layout;
        std::vector<uint64_t> addresses;
    } cases[] = {
        {"row-first", 3, {1, 2, 3, 0xF, false}, {34, 35, 64}},
        {"column-first", 4, {1, 0, 6, 0x3, true}, {32, 64, 96, 33, 65, 97}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        DEVDB_BLOCK_INFO description(DEVDB_BLOCK_OPTION_BITS, true, c.length, false, false);
        description.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_OPTION_BITS, c.layout.base_word,
                                                                   c.layout.bit_offset, c.layout.bit_count,
                                                                   c.layout.mask, c.layout.column_first));
        ORBEX_SBLOCK block(DEVDB_BLOCK_OPTION_BITS, false, c.length, false, nullptr);
        block.set_dyn_values(description.get_dyn_list());
        const uint8_t one = 1;
        for (uint32_t n = 0; n < c.addresses.size(); ++n) {
            // A fresh zeroed destination for each bit, so exactly one set bit should appear in it.
            BYTES dest(c.length * 4);
            // Writes value bit n only, with count 1. The return is the number of bits written.
            EXPECT_EQ(block.write_dyn_value("OPTION_BITS", &one, n, 1, dest.data()), 1u);
            EXPECT_EQ(set_bits(dest), std::vector<uint64_t>{c.addresses[n]}) << "bit " << n;
        }
        EXPECT_EQ(buffer_of(block), BYTES(c.length * 4));  // a destination leaves the block alone
    }
}

// Every layout kind against the literal rule; where a value owns whole words the straight
// run and the bit-by-bit path (taken when the count runs past the value) agree.
TEST_F(SblockOptions, WritesAndReadsFollowThePlacementRule) {
    struct CASE {
        const char* name;
        uint32_t width;
        uint32_t length;
        LAYOUT layout;
    } cases[] = {
        {"whole 32-bit words", 32, 6, {1, 5, 100, FULL_MASK, false}},
        {"sparse mask, row-first", 32, 6, {0, 3, 40, 0x0F0F00F1, false}},
        {"column-first, 32-bit words", 32, 8, {2, 1, 17, 0x80000101, true}},
        {"whole 8-bit words", 8, 10, {1, 3, 50, 0xFF, false}},
        {"column-first, 8-bit words", 8, 10, {2, 0, 24, 0x5A, true}},
    };
    // A fixed seed keeps the value bits the same on every run.
    std::mt19937 random(6);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_GEN gen;
        // Sets the configuration word width, which fixes word_bytes for both the block and the
        // reference rule.
        ORBEX_GEN_TEST_ACCESS::set_config_width(gen, c.width);
        DEVDB_BLOCK_INFO description(DEVDB_BLOCK_OPTION_BITS, true, c.length, false, false);
        description.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_OPTION_BITS, c.layout.base_word,
                                                                   c.layout.bit_offset, c.layout.bit_count,
                                                                   c.layout.mask, c.layout.column_first));
        ORBEX_SBLOCK block(DEVDB_BLOCK_OPTION_BITS, false, c.length, false, &gen);
        block.set_dyn_values(description.get_dyn_list());
        const uint32_t word_bytes = c.width / 8;
        const uint32_t block_bytes = c.length * word_bytes;
        const uint32_t bits = c.layout.bit_count;
        BYTES value((bits + 7) / 8);
        for (uint8_t& byte : value) byte = static_cast<uint8_t>(random());
        // Clears the bits of the last byte that lie past the value, so the byte-wise comparison of
        // the read-back below only sees value bits.
        if (bits % 8 != 0) value.back() &= static_cast<uint8_t>((1u << (bits % 8)) - 1);

        // Starting at bit 3 shifts the source: value bit n receives source bit n - 3, as the
        // expected buffer is built.
        for (const uint32_t first : {0u, 3u}) {
            BYTES expected(block_bytes);
            for (uint32_t n = first; n < bits; ++n)
                reference::set_bit(expected.data(), reference_address(c.layout, word_bytes, block_bytes, n),
                                   reference::bit_at(value.data(), n - first));
            BYTES exact(block_bytes);
            BYTES past_end(block_bytes);
            EXPECT_EQ(block.write_dyn_value("OPTION_BITS", value.data(), first, bits - first, exact.data()),
                      bits - first);
            // A count one past the value still writes only up to its end, and returns bits -
            // first. For whole-word layouts this also takes the bit-by-bit path, which must match
            // the straight run.
            EXPECT_EQ(block.write_dyn_value("OPTION_BITS", value.data(), first, bits - first + 1, past_end.data()),
                      bits - first);
            EXPECT_EQ(exact, expected) << "from bit " << first;
            EXPECT_EQ(past_end, expected) << "from bit " << first;
        }

        // A null destination writes into the block itself, which the reads below then take from.
        block.write_dyn_value("OPTION_BITS", value.data(), 0, bits, nullptr);
        for (const uint32_t extra : {0u, 1u}) {
            BYTES read_back(value.size());
            // Asking for one extra bit still returns only the value's bit count.
            EXPECT_EQ(block.read_dyn_value("OPTION_BITS", read_back.data(), 0, bits + extra), bits);
            EXPECT_EQ(read_back, value);
        }
    }
}

TEST_F(SblockOptions, WritesStopAtTheValuesEnd) {
    // A 12-bit value at bit 0 is set into a buffer bit by bit. A 40-bit full-mask value from word
    // 1 starts at bit 32 and is set in one straight run.
    add_value(DEVDB_DYN_DATA_OPTION_BITS, {0, 0, 12, 0xFFF, false});      // bit by bit
    add_value(DEVDB_DYN_DATA_CNOC_HEADER, {1, 0, 40, FULL_MASK, false});  // one straight run
    // Three 32-bit words give 12 bytes, enough for the CNOC_HEADER value, which ends at bit 72.
    auto block = make_block(3);
    struct CASE {
        const char* dyn_name;
        uint32_t first;
        uint32_t count;
        uint32_t written;
    } cases[] = {
        {"OPTION_BITS", 0, 12, 12},        {"OPTION_BITS", 4, 12, 8},
        {"OPTION_BITS", 12, 1, 0},         {"OPTION_BITS", 2, 0xFFFFFFFF, 10},
        {"OPTION_BITS", 0xFFFFFFFF, 2, 0}, {"OPTION_BITS", 0, 0, 0},
        {"CNOC_HEADER", 0, 40, 40},        {"CNOC_HEADER", 8, 0xFFFFFFF8, 32},
        {"CNOC_HEADER", 0xFFFFFFFF, 2, 0}, {"CNOC_HEADER", 39, 2, 1},
        {"CNT_HEADER", 0, 8, 0},
    };
    // 64 source bits cover the largest count that can be written here, which is 40.
    const BYTES ones(8, 0xFF);
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.dyn_name) + " from " + std::to_string(c.first) + " count " +
                     std::to_string(c.count));
        BYTES dest(12);
        EXPECT_EQ(block->write_dyn_value(c.dyn_name, ones.data(), c.first, c.count, dest.data()), c.written);
        std::vector<uint64_t> expected;
        // Full-mask placement puts value bit n at block bit value_start + n.
        const uint64_t value_start = std::string(c.dyn_name) == "CNOC_HEADER" ? 32 : 0;
        for (uint64_t n = c.first; n < uint64_t{c.first} + c.written; ++n) expected.push_back(value_start + n);
        EXPECT_EQ(set_bits(dest), expected);
    }
}

// Each case is expected to stop with an internal error naming the failed condition.
TEST_F(SblockOptions, BadLayoutsAndRangesAreInternalErrors) {
    struct CASE {
        const char* name;
        LAYOUT layout;
        std::function<uint32_t(ORBEX_SBLOCK&, uint8_t*)> action;
        const char* expected;
    } cases[] = {
        {"row-first without mask bits",
         {0, 0, 8, 0, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.write_dyn_value("OPTION_BITS", bits, 0, 1, nullptr); },
         "mask_bit_cnt > 0"},
        {"column-first from the block's end",
         {4, 0, 8, 0x3, true},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.write_dyn_value("OPTION_BITS", bits, 0, 1, nullptr); },
         "words_from_base > 0"},
        {"column-first past the block's end",
         {9, 0, 8, 0x3, true},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.read_dyn_value("OPTION_BITS", bits, 0, 1); },
         "words_from_base > 0"},
        {"column-first past the mask positions",
         {1, 0, 7, 0x3, true},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.write_dyn_value("OPTION_BITS", bits, 6, 1, nullptr); },
         "k / words_from_base < mask_bit_cnt"},
        {"bit by bit past the block, writing",
         {3, 0, 20, 0xF, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.write_dyn_value("OPTION_BITS", bits, 16, 1, nullptr); },
         "dest_base_address < m_block_length"},
        {"bit by bit past the block, reading",
         {3, 0, 20, 0xF, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.read_dyn_value("OPTION_BITS", bits, 16, 1); },
         "src_base_address < m_block_length"},
        {"straight run past the block, writing",
         {3, 0, 64, FULL_MASK, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.write_dyn_value("OPTION_BITS", bits, 0, 33, nullptr); },
         "dest_base_address < m_block_length"},
        {"straight run past the block, reading",
         {3, 0, 64, FULL_MASK, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.read_dyn_value("OPTION_BITS", bits, 0, 33); },
         "src_base_address < m_block_length"},
        {"straight run at bit 2^32",
         {0x08000000, 0, 32, FULL_MASK, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.write_dyn_value("OPTION_BITS", bits, 0, 8, nullptr); },
         "dest_base_address < m_block_length"},
        {"row-first at bit 2^32",
         {0x08000000, 0, 32, 0xFF, false},
         [](ORBEX_SBLOCK& b, uint8_t* bits) { return b.read_dyn_value("OPTION_BITS", bits, 0, 8); },
         "src_base_address < m_block_length"},
        {"no source bits",
         {0, 0, 8, 0xF, false},
         [](ORBEX_SBLOCK& b, uint8_t*) { return b.write_dyn_value("OPTION_BITS", nullptr, 0, 1, nullptr); },
         "src != nullptr"},
        {"no destination bits",
         {0, 0, 8, FULL_MASK, false},
         [](ORBEX_SBLOCK& b, uint8_t*) { return b.read_dyn_value("OPTION_BITS", nullptr, 0, 1); },
         "dst != nullptr"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // A 4-word block: column-first bases of 4 or more leave no words to cycle through.
        // Row-first bits past word 3 fail the range check. For example, base 3 with mask 0xF
        // places bit 16 at word 3 + 16/4 = 7. With 2 mask positions and 3 words from base 1, bit 6
        // gives 6/3 = 2, which is past the positions.
        DEVDB_BLOCK_INFO description(DEVDB_BLOCK_OPTION_BITS, true, 4, false, false);
        description.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_OPTION_BITS, c.layout.base_word,
                                                                   c.layout.bit_offset, c.layout.bit_count,
                                                                   c.layout.mask, c.layout.column_first));
        ORBEX_SBLOCK block(DEVDB_BLOCK_OPTION_BITS, false, 4, false, nullptr);
        block.set_dyn_values(description.get_dyn_list());
        // Eight bytes of ones serve as the source or destination for the cases that need one. Base
        // 0x08000000 words of 32 bits puts the value at bit 2^32, which is beyond 32 bits, yet the
        // range check is still expected to fail.
        BYTES bits(8, 0xFF);
        EXPECT_EQ(internal_error_text([&] { c.action(block, bits.data()); }), c.expected);
    }

    // A block made without a length has no buffer to write into.
    DEVDB_BLOCK_INFO description(DEVDB_BLOCK_OPTION_BITS, true, 0, false, false);
    description.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_OPTION_BITS, 0, 0, 8, FULL_MASK, false));
    // A default-constructed block has length 0, so even a write to bit 0 fails the range check.
    ORBEX_SBLOCK empty;
    empty.set_dyn_values(description.get_dyn_list());
    const uint8_t byte = 1;
    EXPECT_EQ(internal_error_text([&] { empty.write_dyn_value("OPTION_BITS", &byte, 0, 1, nullptr); }),
              "dest_base_address < m_block_length");
}

TEST_F(SblockOptions, OptionWritesAndReads) {
    // One 64-bit value over words 0-1. POF_ID occupies value bits 8-11, which are bits 8-11 of the
    // buffer, as the header check at the end shows.
    DEVDB_DYN_DATA* value = add_value(DEVDB_DYN_DATA_OPTION_BITS, {0, 0, 64, FULL_MASK, false});
    value->add_option(DEVDB_OB_JTAG_ID, 0, 0, 8, 0, 0);
    value->add_option(DEVDB_OB_POF_ID, 8, 3, 4, 0, 0);
    value->add_option(DEVDB_OB_SOFTWARE_ID, 12, 0, 20, 0, 0);
    struct CASE {
        const char* option;
        const char* dyn_name;
        uint32_t bits;
        uint32_t count;
        ORBEX_ERROR_CODE result;
        // The rows show how the option calls respond. A count below the option's size writes only
        // that many low bits. A count above it fails with OPTION_TOO_WIDE and changes nothing. An
        // unknown option, an unknown value or an unknown name returns OPTION_NOT_FOUND rather than
        // raising an internal error.
        uint32_t second_byte;  // of the block, all ones before the write
    } cases[] = {
        {"POF_ID", "OPTION_BITS", 0x0, 4, ORBEX_NO_ERROR, 0xF0},
        {"POF_ID", "OPTION_BITS", 0x0, 2, ORBEX_NO_ERROR, 0xFC},  // the option's other bits keep theirs
        {"POF_ID", "OPTION_BITS", 0x0, 5, ORBEX_ERR_OPTION_TOO_WIDE, 0xFF},
        {"POWER_MGT_CTRL", "OPTION_BITS", 0x0, 1, ORBEX_ERR_OPTION_NOT_FOUND, 0xFF},
        {"POF_ID", "CNT_HEADER", 0x0, 1, ORBEX_ERR_OPTION_NOT_FOUND, 0xFF},
        {"NOT_A_NAME", "OPTION_BITS", 0x0, 1, ORBEX_ERR_OPTION_NOT_FOUND, 0xFF},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " of " + c.dyn_name + " count " + std::to_string(c.count));
        auto block = make_block(2, true);
        // Only the first byte carries the bits, and the rest stay zero.
        const uint8_t bits[4] = {static_cast<uint8_t>(c.bits)};
        EXPECT_EQ(block->write_option_bits(c.option, c.dyn_name, bits, c.count, nullptr), c.result);
        BYTES expected(8, 0xFF);
        expected[1] = static_cast<uint8_t>(c.second_byte);
        EXPECT_EQ(buffer_of(*block), expected);
    }

    auto block = make_block(2);
    const uint8_t pof_and_software[4] = {0x5, 0xA0, 0x3C, 0x7E};
    // Writes 32 bits from value bit 8, so POF_ID receives the low nibble 0x5 and the bits after it
    // receive the rest.
    block->write_dyn_value("OPTION_BITS", pof_and_software, 8, 32, nullptr);
    uint8_t read[8] = {};
    EXPECT_EQ(block->read_option_bits("POF_ID", "OPTION_BITS", read, 4), 4u);
    EXPECT_EQ(read[0], 0x5);
    // A count past the option reads on into the value's following bits, up to its end.
    EXPECT_EQ(block->read_option_bits("POF_ID", "OPTION_BITS", read, 100), 56u);
    EXPECT_EQ(BYTES(read, read + 4), BYTES(pof_and_software, pof_and_software + 4));
    // An option the value lacks reads no bits.
    EXPECT_EQ(block->read_option_bits("POWER_MGT_CTRL", "OPTION_BITS", read, 4), 0u);

    // Preset to 9 so the test shows that get_option_info clears all three outputs when the value
    // is missing.
    uint32_t index = 9, word = 9, size = 9;
    block->get_option_info("POF_ID", "OPTION_BITS", index, word, size);
    EXPECT_EQ((std::vector<uint32_t>{index, word, size}), (std::vector<uint32_t>{8, 3, 4}));
    block->get_option_info("POF_ID", "CNT_HEADER", index, word, size);
    EXPECT_EQ((std::vector<uint32_t>{index, word, size}), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(block->get_option_size("SOFTWARE_ID", "OPTION_BITS"), 20u);
    EXPECT_EQ(block->get_dyn_value_size("OPTION_BITS"), 64u);
    EXPECT_EQ(block->get_dyn_value_size("CNT_HEADER"), 0u);

    // Through the block interface, into a caller's buffer laid out like the block.
    ORBEX_IBLOCK& iface = *block;
    BYTES header(8);
    const uint8_t all = 0xF;
    EXPECT_EQ(iface.write_option_bits("POF_ID", "OPTION_BITS", &all, 4, header.data()), ORBEX_NO_ERROR);
    EXPECT_EQ(set_bits(header), (std::vector<uint64_t>{8, 9, 10, 11}));
}

// The first record of a name is the one found; a record whose type has no name is an
// error only when a scan of the list would meet it, that is before the match.
TEST_F(SblockOptions, LookupsByName) {
    // The list holds two CNOC_HEADER records with a nameless one between them, and a record of
    // type DEVDB_DYN_DATA_MAX at the end.
    DEVDB_DYN_DATA* first = add_value(DEVDB_DYN_DATA_CNOC_HEADER, {0, 0, 8, FULL_MASK, false});
    add_value(DEVDB_DYN_DATA_NONE, {0, 0, 8, FULL_MASK, false});
    add_value(DEVDB_DYN_DATA_CNOC_HEADER, {1, 0, 8, FULL_MASK, false});
    DEVDB_DYN_DATA* cnt = add_value(DEVDB_DYN_DATA_CNT_HEADER, {1, 0, 8, FULL_MASK, false});
    DEVDB_DYN_DATA* past_bound = add_value(DEVDB_DYN_DATA_MAX, {0, 0, 8, FULL_MASK, false});
    // The option list likewise puts a nameless record between JTAG_ID and POF_ID.
    DEVDB_OB_DATA* jtag = first->add_option(DEVDB_OB_JTAG_ID, 0, 0, 2, 0, 0);
    first->add_option(DEVDB_OB_NONE, 2, 0, 2, 0, 0);
    first->add_option(DEVDB_OB_POF_ID, 4, 0, 2, 0, 0);
    auto block = make_block(2);

    // The scan matches the first record before it reaches the nameless one, so there is no error.
    EXPECT_EQ(block->get_dyn_data_by_name("CNOC_HEADER"), first);
    EXPECT_EQ(block->get_ob_data_by_name("JTAG_ID", "CNOC_HEADER"), jtag);
    struct CASE {
        std::function<void()> action;
        const char* expected;
    } cases[] = {
        {[&] { block->get_dyn_data_by_name("CNT_HEADER"); }, "Unrecognized Dynamic Data type"},
        {[&] { block->get_dyn_value_size("ERAM_HEADER"); }, "Unrecognized Dynamic Data type"},
        {[&] { block->get_ob_data_by_name("POF_ID", "CNOC_HEADER"); }, "Unrecognized OB Data type"},
        {[&] { block->get_option_size("RESERVED", "CNOC_HEADER"); }, "Unrecognized OB Data type"},
    };
    for (const CASE& c : cases) EXPECT_EQ(internal_error_text(c.action), c.expected);

    // New lists and new options are seen.
    std::vector<DEVDB_DYN_DATA*> values = block->get_dyn_values();
    values.erase(values.begin() + 1);
    values.pop_back();
    block->set_dyn_values(values);
    EXPECT_EQ(block->get_dyn_data_by_name("CNT_HEADER"), cnt);
    // With no nameless record in the way, a name the block lacks gives nullptr instead of an
    // error.
    EXPECT_EQ(block->get_dyn_data_by_name("ERAM_HEADER"), nullptr);
    EXPECT_EQ(block->get_ob_data_by_name("CHECK_ID", "CNT_HEADER"), nullptr);
    // An option added after set_dyn_values is found, because the block looks through the record
    // itself.
    DEVDB_OB_DATA* later = cnt->add_option(DEVDB_OB_CHECK_ID, 6, 0, 2, 0, 0);
    EXPECT_EQ(block->get_ob_data_by_name("CHECK_ID", "CNT_HEADER"), later);
    // A list holding only a record whose type is past the named types fails on the first record it
    // scans.
    block->set_dyn_values({past_bound});
    EXPECT_EQ(internal_error_text([&] { block->get_dyn_data_by_name("CNOC_HEADER"); }),
              "Unrecognized Dynamic Data type");
}

class SblockDefaults : public SblockOptions {
protected:
    // One word of options: JTAG_ID bits 0-3 (default 0xA), POF_ID bits 4-7 (0x5),
    // SOFTWARE_ID bits 8-15 (0x3C); and a second value in the next word.
    void SetUp() override {
        // Option defaults are written by process into a zeroed buffer. Without masks, byte 0 is
        // 0x5A (JTAG_ID's 0xA in the low nibble, POF_ID's 0x5 in the high nibble) and byte 1 is
        // 0x3C.
        DEVDB_DYN_DATA* options = add_value(DEVDB_DYN_DATA_OPTION_BITS, {0, 0, 32, FULL_MASK, false});
        options->add_option(DEVDB_OB_JTAG_ID, 0, 0, 4, 0, 0xA);
        options->add_option(DEVDB_OB_POF_ID, 4, 0, 4, 0, 0x5);
        options->add_option(DEVDB_OB_SOFTWARE_ID, 8, 0, 8, 0, 0x3C);
        add_value(DEVDB_DYN_DATA_CNT_HEADER, {1, 0, 32, FULL_MASK, false})
            ->add_option(DEVDB_OB_JTAG_ID, 0, 0, 16, 0, 0x1234);
    }
    // The first two bytes hold all three OPTION_BITS options.
    static BYTES options_word(ORBEX_SBLOCK& block) {
        const BYTES bytes = buffer_of(block);
        return BYTES(bytes.begin(), bytes.begin() + 2);
    }
};

// An option's default is left out only when the mask has every one of its bits set and the option
// starts below the bit count.
TEST_F(SblockDefaults, ShadowMasksKeepDefaultsOut) {
    static const uint8_t low_nibble[] = {0x0F};
    static const uint8_t low_three_bits[] = {0x07};
    static const uint8_t ones[] = {0xFF, 0xFF};
    static const uint8_t zeros[] = {0x00, 0x00};
    struct CASE {
        const char* name;
        std::function<void(ORBEX_SBLOCK&)> shadow;
        BYTES expected;
    } cases[] = {
        {"no mask", [](ORBEX_SBLOCK&) {}, {0x5A, 0x3C}},
        {"mask over JTAG_ID",
         [](ORBEX_SBLOCK& b) { b.set_option_shadow_mask("OPTION_BITS", low_nibble, 8); },
         {0x50, 0x3C}},
        {"mask missing one bit of JTAG_ID",
         [](ORBEX_SBLOCK& b) { b.set_option_shadow_mask("OPTION_BITS", low_three_bits, 8); },
         {0x5A, 0x3C}},
        {"first mask kept, last bit count used",
         [](ORBEX_SBLOCK& b) {
             // The second call's mask is not used, because the first mask stays. Its count of 4
             // does apply: JTAG_ID starts below 4 and is shadowed, while POF_ID, which starts at
             // 4, gets its default.
             b.set_option_shadow_mask("OPTION_BITS", ones, 16);
             b.set_option_shadow_mask("OPTION_BITS", zeros, 4);
         },
         {0x50, 0x3C}},
        // The count of the first call covers only JTAG_ID's first two bits; the second
        // call's count covers all four, so the first mask shadows the whole option.
        {"first mask read with the larger bit count of the second call",
         [](ORBEX_SBLOCK& b) {
             b.set_option_shadow_mask("OPTION_BITS", low_nibble, 2);
             b.set_option_shadow_mask("OPTION_BITS", zeros, 8);
         },
         {0x50, 0x3C}},
        {"mask for a value the block lacks",
         [](ORBEX_SBLOCK& b) { b.set_option_shadow_mask("ERAM_HEADER", ones, 0); },
         {0x5A, 0x3C}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = make_block(2);
        c.shadow(*block);
        // process writes each unshadowed default and is expected to succeed.
        EXPECT_TRUE(block->process(false));
        EXPECT_EQ(options_word(*block), c.expected);
    }
}

// The block keeps the caller's mask bytes, not a copy, and reads them when it is
// processed, with the last bit count given. Each mask is allocated at exactly the bytes
// the caller must provide (every bit of every option starting below the last count), so
// the sanitizer sees any read past them.
TEST_F(SblockDefaults, MasksAreTheCallersReadAtProcessingWithTheLastCount) {
    using MASK = std::vector<uint8_t>;
    struct CASE {
        const char* name;
        MASK options_mask;  // given for OPTION_BITS
        uint32_t options_count;
        std::optional<uint32_t> later_count;  // a second call, with an all-zero mask
        MASK rewritten;                       // the caller's bytes just before processing, if changed
        BYTES expected;
    } cases[] = {
        // SOFTWARE_ID (bits 8-15) starts past the first count but below the last one, so
        // the first mask's second byte decides it.
        {"count 4, then 16", {0x00, 0xFF}, 4, 16, {}, {0x5A, 0x00}},
        {"count 4, then 16, one bit clear", {0x00, 0x7F}, 4, 16, {}, {0x5A, 0x3C}},
        // An option starting at the last count is never shadowed and its bits are not read.
        {"option at the count", {0xFF}, 8, std::nullopt, {}, {0x00, 0x3C}},
        {"bytes changed after the call", {0x00}, 8, std::nullopt, {0xF0}, {0x0A, 0x3C}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Each mask is sized exactly to the bytes the cases need, so any read past them is caught.
        auto mask = std::make_unique<uint8_t[]>(c.options_mask.size());
        std::copy(c.options_mask.begin(), c.options_mask.end(), mask.get());
        // Only the first mask is used, so these bytes matter only for the later bit count.
        const MASK zeros(4, 0x00);
        auto block = make_block(2);
        block->set_option_shadow_mask("OPTION_BITS", mask.get(), c.options_count);
        if (c.later_count) block->set_option_shadow_mask("OPTION_BITS", zeros.data(), *c.later_count);
        // The rewrite takes place after the calls, so it only shows up if the block reads the
        // bytes during process.
        std::copy(c.rewritten.begin(), c.rewritten.end(), mask.get());
        EXPECT_TRUE(block->process(false));
        EXPECT_EQ(options_word(*block), c.expected);
    }

    // The last count given for any value holds for every mask of the block.
    auto options_mask = std::make_unique<uint8_t[]>(2);
    options_mask[0] = 0xFF;
    options_mask[1] = 0xFF;
    static const uint8_t wide[] = {0xFF, 0xFF};
    auto block = make_block(2);
    block->set_option_shadow_mask("OPTION_BITS", options_mask.get(), 8);
    block->set_option_shadow_mask("CNT_HEADER", wide, 16);
    EXPECT_TRUE(block->process(false));
    EXPECT_EQ(options_word(*block), (BYTES{0x00, 0x00}));  // SOFTWARE_ID starts below 16
    // CNT_HEADER's 16-bit JTAG_ID is covered by its all-ones mask, so word 1 stays zero.
    EXPECT_EQ(block->get_dword_data(1), 0u);               // CNT_HEADER's JTAG_ID too
}

TEST_F(SblockDefaults, FirstEvaluationStays) {
    auto mask = std::make_unique<uint8_t[]>(1);
    mask[0] = 0x0F;
    auto block = make_block(2);
    // The first process shadows JTAG_ID (mask 0x0F) and writes POF_ID and SOFTWARE_ID.
    block->set_option_shadow_mask("OPTION_BITS", mask.get(), 8);
    EXPECT_TRUE(block->process(false));
    const uint8_t caller_value[] = {0x3};
    // After processing, the caller sets JTAG_ID to 3 and POF_ID to 0.
    ASSERT_EQ(block->write_option_bits("JTAG_ID", "OPTION_BITS", caller_value, 4, nullptr), ORBEX_NO_ERROR);
    const uint8_t pof[] = {0x0};
    ASSERT_EQ(block->write_option_bits("POF_ID", "OPTION_BITS", pof, 4, nullptr), ORBEX_NO_ERROR);

    // The mask is no longer read once its options have been seen: changed, then gone.
    mask[0] = 0xF0;
    EXPECT_TRUE(block->process(false));
    // 0x53 shows that JTAG_ID keeps the caller's 3 and stays shadowed despite the new mask 0xF0,
    // while POF_ID gets its default 5 back.
    EXPECT_EQ(options_word(*block), (BYTES{0x53, 0x3C}));
    // The freed mask must not be read. A second process gives the same bytes.
    mask.reset();
    EXPECT_TRUE(block->process(false));
    EXPECT_EQ(options_word(*block), (BYTES{0x53, 0x3C}));
}

TEST_F(SblockDefaults, BadShadowMasksAndValuesAreInternalErrors) {
    const uint8_t byte = 0xFF;
    auto block = make_block(2);
    struct CASE {
        std::function<void()> action;
        const char* expected;
    } cases[] = {
        {[&] { block->set_option_shadow_mask("OPTION_BITS", &byte, 0); }, "bit_size > 0"},
        {[&] { block->set_option_shadow_mask("OPTION_BITS", nullptr, 8); }, "mask != nullptr"},
        {[&] {
             // A null record in the list is caught when process walks the records.
             block->set_dyn_values({nullptr});
             block->process(false);
         },
         "dyn_data != nullptr"},
    };
    for (const CASE& c : cases) EXPECT_EQ(internal_error_text(c.action), c.expected);

    // A value whose type has no name fails only once one of its defaults is written.
    DEVDB_DYN_DATA nameless(DEVDB_DYN_DATA_NONE, 0, 0, 8, FULL_MASK, false);
    block->set_dyn_values({&nameless});
    // With no options, process writes nothing for this record and never needs its name.
    EXPECT_TRUE(block->process(false));
    nameless.add_option(DEVDB_OB_JTAG_ID, 0, 0, 8, 0, 0);
    EXPECT_EQ(internal_error_text([&] { block->process(false); }),
              "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA, dyn_data->get_dyn_data_type(), "
              "&dyn_name)");
}

// A value of link options in words 0-1 and a value in the word after them whose link
// needs four blocks, on words whose bits are all in the mask.
void add_link_values(DEVDB_BLOCK_INFO& description, uint32_t word_mask, uint32_t words_per_32_bits) {
    // Low 16 bits hold the first block, 1-based, and high 16 bits the number of further blocks, so
    // this covers blocks 1 through 3.
    constexpr uint32_t LINK_1_TO_3 = 1 | (2 << 16);
    DEVDB_DYN_DATA* sizes = description.add_dyn_value(
        std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_LINK_BLOCK_SIZE, 0, 0, 64, word_mask, false));
    // Both words carry the given mask. The option arguments after the size are the link and the
    // default.
    sizes->add_option(DEVDB_OB_JTAG_ID, 0, 0, 16, LINK_1_TO_3, 0x7);
    // Only the value's first linked option is filled, so POF_ID keeps its default 9.
    sizes->add_option(DEVDB_OB_POF_ID, 16, 0, 16, 2, 0x9);  // a second link of one value is ignored
    sizes->add_option(DEVDB_OB_SOFTWARE_ID, 32, 0, 32, 0, 0xAABBCCDD);
    // Placed after the 64-bit value: word 2 for 32-bit words, or word 8 when four 8-bit words make
    // 32 bits.
    description
        .add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(DEVDB_DYN_DATA_CNOC_HEADER, 2 * words_per_32_bits, 0, 32,
                                                        word_mask, false))
        ->add_option(DEVDB_OB_JTAG_ID, 0, 0, 32, 3 | (1 << 16), 0xB);
}

// Links: a value's first linked option receives the summed size, in configuration words,
// of the generator's blocks first .. first + further (1-based), CRC words included.
TEST(SblockLinks, LinksTakeTheSizesOfOtherBlocks) {
    struct CASE {
        uint32_t width;
        uint32_t word_mask;
        uint32_t length;        // of the linking block, which has a CRC word
        uint32_t linked_words;  // of the first three blocks
    } cases[] = {
        {32, FULL_MASK, 3, (4 + 4) / 4 + 8 / 4 + (12 + 4) / 4},
        {8, 0xFF, 12, (1 + 4) + 2 + (12 + 4)},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.width);
        DEVDB_BLOCK_INFO description(DEVDB_BLOCK_OPTION_BITS, true, c.length, true, false);
        add_link_values(description, c.word_mask, 32 / c.width);
        ORBEX_GEN gen;
        ORBEX_GEN_TEST_ACCESS::set_config_width(gen, c.width);
        // Blocks are numbered 1-based in the order they are added: PAD1 is 1, PAD2 is 2, and the
        // block under test is 3.
        ORBEX_GEN_TEST_ACCESS::add_block(gen, std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_PAD1, true, 1, false, &gen));
        ORBEX_GEN_TEST_ACCESS::add_block(gen, std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_PAD2, false, 2, false, &gen));
        auto owned = std::make_unique<ORBEX_SBLOCK>(DEVDB_BLOCK_OPTION_BITS, true, c.length, false, &gen);
        ORBEX_SBLOCK* block = owned.get();
        ORBEX_GEN_TEST_ACCESS::add_block(gen, std::move(owned));
        block->set_dyn_values(description.get_dyn_list());
        ASSERT_TRUE(block->process(false));
        // Kept to show that update_links leaves the CRC word alone.
        const uint32_t crc_word = block->get_crc_word();

        // A second run gives the same bytes, so repeating update_links neither adds to nor shifts
        // the sums.
        for (int run = 0; run < 2; ++run) {
            block->update_links();
            uint8_t words[8] = {};
            block->read_dyn_value("LINK_BLOCK_SIZE", words, 0, 64);
            EXPECT_EQ(BYTES(words, words + 8),
                      (BYTES{static_cast<uint8_t>(c.linked_words), 0, 0x9, 0, 0xDD, 0xCC, 0xBB, 0xAA}));
            uint8_t header = 0;
            block->read_dyn_value("CNOC_HEADER", &header, 0, 8);
            EXPECT_EQ(header, 0xB);  // its run reaches past the last block
        }
        // The CRC word waits for crc_update.
        EXPECT_EQ(block->get_crc_word(), crc_word);
        block->crc_update();
        EXPECT_NE(block->get_crc_word(), crc_word);

        // A zero word width is caught before any block size is divided by it.
        ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 0);
        EXPECT_EQ(internal_error_text([&] { block->update_links(); }), "config_bytes != 0");
    }
}

TEST(SblockLinks, NothingIsLinkedWithoutAGenerator) {
    DEVDB_BLOCK_INFO description(DEVDB_BLOCK_OPTION_BITS, true, 3, false, false);
    add_link_values(description, FULL_MASK, 1);
    ORBEX_SBLOCK block(DEVDB_BLOCK_OPTION_BITS, false, 3, false, nullptr);
    block.set_dyn_values(description.get_dyn_list());
    ASSERT_TRUE(block.process(false));
    block.update_links();
    // Without a generator, update_links leaves the defaults: POF_ID's 9 in the high half and
    // JTAG_ID's 7 in the low half of word 0.
    EXPECT_EQ(block.get_dword_data(0), 0x00090007u);
}

TEST_F(SblockOptions, LinkWithoutFirstBlockIsAnInternalError) {
    // The link's low half is 0, so it names no first block.
    add_value(DEVDB_DYN_DATA_LINK_BLOCK_SIZE, {0, 0, 32, FULL_MASK, false})
        ->add_option(DEVDB_OB_JTAG_ID, 0, 0, 16, 1 << 16, 0);
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 32);
    auto block = make_block(1, false, &gen);
    ASSERT_TRUE(block->process(false));
    EXPECT_EQ(internal_error_text([&] { block->update_links(); }), "lblock > 0");
}

TEST(SblockObList, RecordsOfATypeAreConcatenated) {
    // A record with an empty layout, used only to own the options.
    DEVDB_DYN_DATA owner(DEVDB_DYN_DATA_OPTION_BITS, 0, 0, 0, 0, false);
    DEVDB_OB_DATA* first = owner.add_option(DEVDB_OB_JTAG_ID, 0, 0, 3, 0, 0x5);
    DEVDB_OB_DATA* other = owner.add_option(DEVDB_OB_POF_ID, 0, 0, 8, 0, 0xFF);
    DEVDB_OB_DATA* second = owner.add_option(DEVDB_OB_JTAG_ID, 0, 0, 5, 0, 0x13);
    DEVDB_OB_DATA* wide = owner.add_option(DEVDB_OB_CHECK_ID, 0, 0, 16, 0, 0xBEEF);
    DEVDB_OB_DATA* empty = owner.add_option(DEVDB_OB_SOFTWARE_ID, 0, 0, 0, 0, 0);
    struct CASE {
        std::vector<DEVDB_OB_DATA*> list;
        uint32_t type;
        uint32_t value;
        bool found;
    } cases[] = {
        {{first, other, second}, DEVDB_OB_JTAG_ID, 0x13 << 3 | 0x5, true},
        {{wide, wide}, DEVDB_OB_CHECK_ID, 0xBEEFBEEF, true},
        {{first, other}, DEVDB_OB_CHECK_ID, 0, false},
        {{}, DEVDB_OB_JTAG_ID, 0, false},
    };
    for (const CASE& c : cases) {
        // Preset to the opposite of the expected value, so the test shows the call sets it.
        bool found = !c.found;
        EXPECT_EQ(get_ob_list_value(&c.list, c.type, &found), c.value);
        EXPECT_EQ(found, c.found);
    }
    // Three 16-bit records need 48 bits, more than the 32 the value can hold. A 0-bit record also
    // fails the same condition.
    const std::vector<DEVDB_OB_DATA*> three_wide = {wide, wide, wide};
    const std::vector<DEVDB_OB_DATA*> no_bits = {empty};
    const std::vector<DEVDB_OB_DATA*> unlisted = {first};
    EXPECT_EQ(internal_error_text([&] { get_ob_list_value(&three_wide, DEVDB_OB_CHECK_ID, nullptr); }),
              "ob_data != NULL && length > 0 && length <= 32 && dest_index <= 32 && (dest_index + length) <= 32");
    EXPECT_EQ(internal_error_text([&] { get_ob_list_value(&no_bits, DEVDB_OB_SOFTWARE_ID, nullptr); }),
              "ob_data != NULL && length > 0 && length <= 32 && dest_index <= 32 && (dest_index + length) <= 32");
    // A missing type raises an error only when no found flag is passed.
    EXPECT_EQ(internal_error_text([&] { get_ob_list_value(&unlisted, DEVDB_OB_POF_ID, nullptr); }),
              "found_ob || found != NULL");
    EXPECT_EQ(internal_error_text([&] { get_ob_list_value(nullptr, DEVDB_OB_POF_ID, nullptr); }), "ob_list != NULL");
}

}  // namespace
