/*
 * Tests the loader that turns devdb description text into DEVDB_INFO records, which hold either a
 * family section or a device section and leave the other pointer null. Two fixture files are
 * checked field by field. A table of malformed files is checked case by case: each load must
 * return null and print a single stderr line naming the file, the line and the reason. Further
 * tests cover hexadecimal option defaults, the ".ddb" suffix fallback, a second entry point, loads
 * that share no records, reloading a changed file, borrowed S4 lists and descriptions registered
 * in memory without a file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb.h"
#include "tests/devdb/devdb_test_support.h"

using devdb_test::fixture;
using devdb_test::load;
using devdb_test::TEMP_DIR;
using testing::HasSubstr;

namespace {

// Copies `width` consecutive values starting at `values` into a vector, so a table row returned as
// a bare pointer can be compared with one EXPECT_EQ; the caller must pass the width reported by
// the same lookup.
std::vector<uint32_t> row(const uint32_t* values, uint32_t width) {
    return {values, values + width};
}

// The family fixture has no device section, so get_device_info must be null while the family
// record carries three blocks in file order: a settings block, a data block with a frame and an
// element block with neither.
TEST(DevdbLoader, ReadsFamilyRecordsFieldByField) {
    const auto info = load(fixture("full_family.ddb"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_device_info(), nullptr);
    const DEVDB_FAMILY_INFO* family = info->get_family_info();
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->get_family_type(), DEVDB_FAMILY_QUILLBERG);
    EXPECT_EQ(family->get_config_data_width(), 8u);
    const auto& blocks = family->get_block_list();
    ASSERT_EQ(blocks.size(), 3u);

    // A settings block has constants and dynamic values but no frame record; the loader rejects a
    // frame in a settings block (see the malformed table below).
    const DEVDB_BLOCK_INFO& settings = *blocks[0];
    EXPECT_EQ(settings.get_block_type(), DEVDB_BLOCK_CB_HEADER2);
    EXPECT_TRUE(settings.is_settings());
    EXPECT_EQ(settings.get_length(), 12u);
    EXPECT_TRUE(settings.get_crc());
    EXPECT_TRUE(settings.get_init_one());
    EXPECT_EQ(settings.get_frame_info(), nullptr);
    ASSERT_EQ(settings.get_const_list().size(), 2u);
    EXPECT_EQ(settings.get_const_list()[0]->get_value(), 0xDEADBEEFu);
    EXPECT_EQ(settings.get_const_list()[0]->get_offset(), 2u);
    EXPECT_EQ(settings.get_const_list()[0]->get_name(), "MARKER");
    EXPECT_EQ(settings.get_const_list()[1]->get_value(), 7u);
    // A constant written without a name reads back with an empty name rather than failing.
    EXPECT_EQ(settings.get_const_list()[1]->get_name(), "");

    ASSERT_EQ(settings.get_dyn_list().size(), 1u);
    const DEVDB_DYN_DATA& dyn = *settings.get_dyn_list()[0];
    EXPECT_EQ(dyn.get_dyn_data_type(), DEVDB_DYN_DATA_EMODE_HOLDER);
    EXPECT_EQ(dyn.get_base_word(), 1u);
    EXPECT_EQ(dyn.get_bit_offset(), 3u);
    EXPECT_EQ(dyn.get_bit_count(), 20u);
    // This dynamic value is column-first; its bit_count of 20 must fit the positions set in mask
    // 0x3C (four of them) across the block's words starting at base_word 1, or the loader rejects
    // it as the column-first cases below show.
    EXPECT_EQ(dyn.get_mask(), 0x3Cu);
    EXPECT_TRUE(dyn.get_column_first());
    ASSERT_EQ(dyn.get_ob_list().size(), 2u);
    const DEVDB_OB_DATA& plain = *dyn.get_ob_list()[0];
    EXPECT_EQ(plain.get_ob_data_type(), DEVDB_OB_EMODE_HOLDER);
    EXPECT_EQ(plain.get_bit_index(), 0u);
    EXPECT_EQ(plain.get_word(), 9u);
    EXPECT_EQ(plain.get_bit_count(), 5u);
    EXPECT_EQ(plain.get_link(), 0u);
    // get_data reports the option's width through its out-parameter and returns the default bytes;
    // 0x15 is 10101 in binary, exactly the 5 bits reported.
    uint32_t bits = 0;
    EXPECT_EQ(plain.get_data(bits)[0], 0x15);
    EXPECT_EQ(bits, 5u);
    // Link descriptor: first block in bits 0-7, further blocks in bits 16-31.
    EXPECT_EQ(dyn.get_ob_list()[1]->get_link(), 3u | (2u << 16));

    // A data block carries a frame record and instructions but no constants, and its length here
    // is 5.
    const DEVDB_BLOCK_INFO& data = *blocks[1];
    EXPECT_FALSE(data.is_settings());
    EXPECT_EQ(data.get_length(), 5u);
    const DEVDB_FRAME_INFO* frame = data.get_frame_info();
    ASSERT_NE(frame, nullptr);
    // Expected values for each frame word, indexed up to DEVDB_FRAME_INFO::WORD_COUNT; the last
    // word and the subtype sit at the edges the loader allows, since a subtype of 0x80000000 (32
    // bits) is rejected below while 0x7FFFFFFE (31 bits) loads.
    const std::vector<uint32_t> words = {DEVDB_FRAME_TK_CRAM, 0x11111111, 2, 3, 4, 5, 6, 0xFFFFFFFE};
    for (uint32_t i = 0; i < DEVDB_FRAME_INFO::WORD_COUNT; ++i) EXPECT_EQ(frame->get_word(i), words[i]) << "word " << i;
    EXPECT_EQ(frame->get_crc_with_header_byte(), 1);
    EXPECT_EQ(frame->get_frame_subtype(), 0x7FFFFFFEu);
    EXPECT_TRUE(frame->get_padding_fill());
    EXPECT_TRUE(frame->get_crc_with_header());
    ASSERT_EQ(data.get_instruction_list().size(), 2u);
    const DEVDB_INSTRUCTION& last = *data.get_instruction_list()[0];
    EXPECT_EQ(last.get_instruction_type(), DEVDB_INSTRUCTION_WRITE_LAST_FRAME);
    EXPECT_EQ(last.get_code(), 0xA5000001u);
    EXPECT_TRUE(last.get_double_header());
    EXPECT_EQ(last.get_core_words(), 3u);
    EXPECT_TRUE(last.get_core_zero());
    // A padding count of -1 is accepted; the malformed table rejects -16777217, so negative counts
    // are allowed within the cap.
    EXPECT_EQ(last.get_padding_words(), -1);
    EXPECT_TRUE(last.get_padding_zero());
    const DEVDB_INSTRUCTION& done = *data.get_instruction_list()[1];
    EXPECT_EQ(done.get_instruction_type(), DEVDB_INSTRUCTION_CONFIG_DONE);
    EXPECT_FALSE(done.get_double_header());
    EXPECT_EQ(done.get_padding_words(), 2);

    // The element block has neither a frame nor constants nor instructions; giving it an
    // instruction is rejected below.
    const DEVDB_BLOCK_INFO& element = *blocks[2];
    EXPECT_EQ(element.get_block_type(), DEVDB_BLOCK_SECTOR_ARRAY);
    EXPECT_EQ(element.get_frame_info(), nullptr);
    EXPECT_TRUE(element.get_const_list().empty());
    EXPECT_TRUE(element.get_instruction_list().empty());
}

// The device fixture mirrors the family one: get_family_info is null and the device section names
// its family, its device type and a top device type.
TEST(DevdbLoader, ReadsDeviceRecordsFieldByField) {
    const auto info = load(fixture("full_device.ddb"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_family_info(), nullptr);
    const DEVDB_DEVICE_INFO* device = info->get_device_info();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->get_family_type(), DEVDB_FAMILY_TALVIK_SECTOR);
    EXPECT_EQ(device->get_device_type(), DEVDB_DEVICE_TK_SECTOR_IR);
    EXPECT_EQ(device->get_top_device_type(), DEVDB_DEVICE_TK4);

    const auto& parameters = device->get_parameter_list();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->get_parameter_type(), DEVDB_PARAMETER_DRAS);
    EXPECT_EQ(parameters[0]->get_block_type(), DEVDB_BLOCK_CRAM);
    EXPECT_EQ(parameters[0]->get_length(), 3u);
    ASSERT_EQ(parameters[0]->get_data_list().size(), 3u);
    // Parameter 0 has three elements at offsets 0, 1 and 2, one per slot of its length 3;
    // parameter 1 has length 4 but only two elements, the first at offset 3, so unlisted slots may
    // stay unset.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(parameters[0]->get_data_list()[i]->get_offset(), i);
    EXPECT_EQ(parameters[0]->get_data_list()[2]->get_value(), 32u);
    EXPECT_EQ(parameters[1]->get_length(), 4u);
    ASSERT_EQ(parameters[1]->get_data_list().size(), 2u);
    EXPECT_EQ(parameters[1]->get_data_list()[0]->get_offset(), 3u);
    EXPECT_EQ(parameters[1]->get_data_list()[0]->get_name(), "ALGO");
    EXPECT_EQ(parameters[1]->get_data_list()[1]->get_value(), 9u);

    const auto& args = device->get_arg_list();
    ASSERT_EQ(args.size(), 4u);
    // Each get_uint_arg_list or get_byte_arg_list call writes the table width into `width`, and
    // row() relies on that value from the call just before it.
    uint32_t width = 0;
    const auto& spare = DEVDB_MANAGER::get_uint_arg_list(args[0], width);
    EXPECT_EQ(args[0]->get_arg_type(), DEVDB_ARGUMENT_CRAM_SPARE_ROWS);
    ASSERT_EQ(spare.size(), 2u);
    // Spare-row tables are [first, last] pairs, so each row holds two values; here row 1 spans 40
    // to 40.
    EXPECT_EQ(row(spare[1], width), (std::vector<uint32_t>{40, 40}));
    const auto& runs = DEVDB_MANAGER::get_uint_arg_list(args[1], width);
    ASSERT_EQ(runs.size(), 1u);
    // One row of six values: the width comes from this argument's own call, not from the spare-row
    // table before it.
    EXPECT_EQ(row(runs[0], width), (std::vector<uint32_t>{100, 101, 102, 7, 5, 3}));
    const auto& bytes = DEVDB_MANAGER::get_byte_arg_list(args[2], width);
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(width, 3u);
    // Byte tables are read with the byte accessor; with width 3, row 0 holds raw byte values and
    // row 1 the bytes of the text "abc".
    EXPECT_EQ(std::vector<uint8_t>(bytes[0], bytes[0] + 3), (std::vector<uint8_t>{0x01, 0x02, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(bytes[1], bytes[1] + 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(args[3]->get_block_type(), DEVDB_BLOCK_SECTOR_ARRAY);
    // An argument with no rows still reports its width: the empty list comes back with width 4.
    EXPECT_TRUE(DEVDB_MANAGER::get_uint_arg_list(args[3], width).empty());
    EXPECT_EQ(width, 4u);

    // Default bits are stored least significant first.
    const auto& options = device->get_ob_list();
    ASSERT_EQ(options.size(), 2u);
    uint32_t bits = 0;
    const uint8_t* jtag = options[0]->get_data(bits);
    EXPECT_EQ(bits, 32u);
    // A 32-bit default fills four bytes; the value's lowest-order byte comes first in memory.
    EXPECT_EQ(std::vector<uint8_t>(jtag, jtag + 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    // The second option starts at bit 40 counted from word 1 and holds a 3-bit default of 0x5.
    EXPECT_EQ(options[1]->get_word(), 1u);
    EXPECT_EQ(options[1]->get_bit_index(), 40u);
    EXPECT_EQ(options[1]->get_data(bits)[0], 0x5);
    EXPECT_EQ(bits, 3u);

    // S4: frames 0 and 2 have no entry; DRA 1 of frame 1 has no list, DRA 2 an empty one.
    const S4_SII_LIST* s4 = device->get_s4_s2_list(DEVDB_S4_OWN);
    ASSERT_NE(s4, nullptr);
    // The list has frame_count entries, and get_s4_s2_count reports the same 4 entries as the list
    // size.
    ASSERT_EQ(s4->size(), 4u);
    EXPECT_EQ(device->get_s4_s2_count(DEVDB_S4_OWN), 4u);
    EXPECT_EQ((*s4)[0], nullptr);
    EXPECT_EQ((*s4)[2], nullptr);
    ASSERT_NE((*s4)[1], nullptr);
    const auto& dras = (*s4)[1]->get_data_list();
    ASSERT_EQ(dras.size(), 3u);
    ASSERT_NE(dras[0], nullptr);
    EXPECT_EQ(dras[1], nullptr);
    ASSERT_NE(dras[2], nullptr);
    EXPECT_TRUE(dras[2]->empty());
    ASSERT_EQ(dras[0]->size(), 2u);
    uint32_t bit = 0;
    // A bit entry returns its source list and writes its bit index; each source returns its
    // two-bit code and writes the source frame, bit and flag, so code 3 is the widest code and
    // source frame 2 lies within the 4 frames.
    const auto& sources = (*dras[0])[0]->get_data(bit);
    EXPECT_EQ(bit, 5u);
    ASSERT_EQ(sources.size(), 2u);
    uint32_t source_frame = 0;
    uint32_t source_bit = 0;
    bool flag = false;
    EXPECT_EQ(sources[0]->get_data(source_frame, source_bit, flag), 3u);
    EXPECT_EQ(source_frame, 2u);
    EXPECT_EQ(source_bit, 77u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(sources[1]->get_data(source_frame, source_bit, flag), 1u);
    EXPECT_FALSE(flag);
    // The second bit entry, bit 9, has no sources at all, which loads as an empty list rather than
    // a null one.
    EXPECT_TRUE((*dras[0])[1]->get_data(bit).empty());
    EXPECT_EQ(bit, 9u);
    ASSERT_NE((*s4)[3], nullptr);
    ASSERT_EQ((*s4)[3]->get_data_list().size(), 1u);
    // Frame 3 has one DRA slot, and that slot holds no list, so it reads back as null.
    EXPECT_EQ((*s4)[3]->get_data_list()[0], nullptr);

    // Both vectors start with a 99 so the test proves get_simplified_lutram replaces their
    // contents rather than appending.
    std::vector<uint32_t> columns = {99};
    std::vector<uint32_t> rows = {99};
    device->get_simplified_lutram(columns, rows);
    EXPECT_EQ(columns, (std::vector<uint32_t>{4, 8}));
    EXPECT_EQ(rows, (std::vector<uint32_t>{0, 16, 32}));
}

// One malformed file per limit. The line the loader must name carries the marker
// "# <--"; `reason` is part of the message that must follow it.
struct MALFORMED {
    // Shown by SCOPED_TRACE so a failure names the case that broke.
    const char* label;
    // The whole description text, written to its own file; the marker line it contains decides the
    // line number the message must carry.
    std::string text;
    // A substring the loader's one-line message must contain after the "path:line: " prefix.
    const char* reason;
};

// Wraps `body` in a TALVIK info section whose config_width defaults to 32; the width is raw text
// so a case can append the "# <--" marker to it.
std::string family_with(const std::string& body, const char* width = "32") {
    return std::string("info {\n  family: \"TALVIK\"\n  config_width: ") + width + "\n" + body + "}\n";
}

// Builds a family whose only block is an OPTION_BITS settings block of `length` words (2 by
// default), with `body` inside the block; length and width are raw text for the same marker
// reason.
std::string settings_with(const std::string& body, const char* length = "2", const char* width = "32") {
    return family_with(std::string("  block {\n    type: \"OPTION_BITS\"\n    settings: true\n    length: ") + length +
                           "\n" + body + "  }\n",
                       width);
}

// Wraps `body` in a device section for TALVIK TK4, the minimal device that loads.
std::string device_with(const std::string& body) {
    return "device {\n  family: \"TALVIK\"\n  device: \"TK4\"\n" + body + "}\n";
}

// Returns the 1-based line holding the marker, or -1 when there is none. For family_with("
// colour: 1  # <--\n"), three newlines come before the marker, so the line is 4.
int marked_line(const std::string& text) {
    const std::size_t at = text.find("# <--");
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

const std::vector<MALFORMED>& malformed_files() {
    // The table is built on first use and kept for the rest of the run. Each case breaks exactly
    // one limit, so the reason checked is the first and only error the loader reports.
    static const std::vector<MALFORMED> cases = {
        // Syntax.
        {"unknown field", family_with("  colour: 1  # <--\n"), "no field named \"colour\""},
        {"field given twice", family_with("  config_width: 8  # <--\n"), "specified multiple times"},
        {"negative length", settings_with("", "-1  # <--"), "integer"},
        {"no section", "# <-- an empty description\n", "neither an info nor a device section"},
        // Names.
        {"unknown family", "info {\n  family: \"TALVIKK\"  # <--\n  config_width: 32\n}\n",
         "unknown family name \"TALVIKK\""},
        {"names are case-sensitive", family_with("  block { type: \"cram\" }  # <--\n"),
         "unknown block type name \"cram\""},
        {"info without family", "info {  # <--\n  config_width: 32\n}\n", "info section without a family"},
        {"frame without type", family_with("  block { type: \"CRAM\" frame { header_size: 1 } }  # <--\n"),
         "frame record without a frame type"},
        {"device without device", "device {  # <--\n  family: \"TALVIK\"\n}\n", "device section without a device"},
        {"unknown top device", device_with("  top_device_type: \"TK99\"  # <--\n"), "unknown device name \"TK99\""},
        // Family section.
        {"width 16", "info {\n  family: \"TALVIK\"\n  config_width: 16  # <--\n}\n", "configuration width 16 bits"},
        {"no width", "info {  # <--\n  family: \"TALVIK\"\n}\n", "info section without a config_width"},
        {"length past the cap", settings_with("", "16777217  # <--"), "block length 16777217 is past the limit"},
        {"settings block with frame", settings_with("    frame { type: \"CRAM\" }  # <--\n"),
         "a settings block has no frame record"},
        {"constant in data block",
         family_with(
             "  block {\n    type: \"CRAM\"\n    frame { type: \"CRAM\" }\n    constant { value: 1 }  # <--\n  }\n"),
         "constants belong to settings blocks"},
        {"instruction in element block",
         family_with("  block {\n    type: \"SECTOR_ARRAY\"\n    instruction { type: \"CONFIG_DONE\" }  # <--\n  }\n"),
         "instructions belong to data blocks"},
        {"mask without bits",
         settings_with("    dyn_value { type: \"OPTION_BITS\" bit_count: 1\n      mask: 0 }  # <--\n"),
         "mask has no bit set"},
        {"mask above the width",
         settings_with("    dyn_value { type: \"OPTION_BITS\" bit_count: 1\n      mask: 0x100 }  # <--\n", "2", "8"),
         "mask 0x100 has bits at or above the configuration width 8"},
        {"row-first value past the block",
         settings_with(
             "    dyn_value { type: \"OPTION_BITS\" mask: 0xFFFFFFFF bit_offset: 1\n      bit_count: 64 }  # <--\n"),
         "reaches word 2, past the block's 2 words"},
        {"column-first value starting past the block",
         settings_with("    dyn_value { type: \"OPTION_BITS\" mask: 1 column_first: true bit_count: 1\n      "
                       "base_word: 2 }  # <--\n"),
         "starts at word 2, past the block's 2 words"},
        {"column-first value needing more mask positions",
         settings_with(
             "    dyn_value { type: \"OPTION_BITS\" mask: 3 column_first: true\n      bit_count: 5 }  # <--\n"),
         "needs 3 mask positions in each of its 2 words; the mask has 2"},
        {"option past its value",
         settings_with("    dyn_value { type: \"OPTION_BITS\" mask: 0xFF bit_count: 8\n"
                       "      option { type: \"JTAG_ID\" bit_index: 4\n        bit_count: 5 }  # <--\n    }\n"),
         "option JTAG_ID (bits 4 to 8) runs past the 8 bits"},
        {"option of no bits", device_with("  option { type: \"JTAG_ID\" }  # <--\n"), "option JTAG_ID has 0 bits"},
        {"option past the bit cap", device_with("  option { type: \"JTAG_ID\"\n    bit_count: 16777217 }  # <--\n"),
         "option JTAG_ID has 16777217 bits; an option has 1 to 16777216"},
        {"wide options outgrowing the limit together",
         device_with("  option { type: \"SECTION_KEY\" bit_count: 16777216 }\n"
                     "  option { type: \"DESIGN_HASH\"\n    bit_count: 33 }  # <--\n"),
         "wide option bit total 16777249 is past the limit of 16777216"},
        {"default wider than the option",
         device_with("  option { type: \"JTAG_ID\" bit_count: 2\n    default_bits: 4 }  # <--\n"),
         "default 0x4 of option JTAG_ID is wider than its 2 bits"},
        {"hexadecimal default wider than the option",
         device_with("  option { type: \"SECTION_KEY\" bit_count: 40\n    default_hex: \"01FFFFFFFFFF\" }  # <--\n"),
         "default_hex of option SECTION_KEY needs 41 bits; the option has 40"},
        {"hexadecimal default with a prefix",
         device_with("  option { type: \"SECTION_KEY\" bit_count: 40\n    default_hex: \"0x1F\" }  # <--\n"),
         "default_hex of option SECTION_KEY is not hexadecimal digits (0-9, A-F, a-f)"},
        {"hexadecimal default without digits",
         device_with("  option { type: \"SECTION_KEY\" bit_count: 40\n    default_hex: \"\" }  # <--\n"),
         "default_hex of option SECTION_KEY is not hexadecimal digits"},
        {"both defaults",
         device_with("  option { type: \"SECTION_KEY\" bit_count: 40 default_bits: 1\n"
                     "    default_hex: \"1\" }  # <--\n"),
         "option SECTION_KEY gives both default_bits and default_hex"},
        {"linked option wider than a block size",
         device_with("  option { type: \"POF_LENGTH\" link { first_block: 1 }\n    bit_count: 33 }  # <--\n"),
         "linked option POF_LENGTH has 33 bits; a linked option has at most 32"},
        {"linked option index past 65535",
         device_with(
             "  option { type: \"POF_LENGTH\" bit_count: 8 link { first_block: 1 }\n    bit_index: 65536 }  # <--\n"),
         "linked option POF_LENGTH starts at bit 65536, past bit 65535"},
        {"link to block 0",
         device_with("  option { type: \"POF_LENGTH\" bit_count: 8\n    link { further_blocks: 1 } }  # <--\n"),
         "the first linked block is 1 to 255"},
        {"subtype of 32 bits",
         family_with("  block { type: \"CRAM\" frame { type: \"CRAM\"\n    subtype: 0x80000000 } }  # <--\n"),
         "frame subtype 0x80000000 has more than 31 bits"},
        {"instruction twice",
         family_with(
             "  block {\n    type: \"CRAM\"\n    frame { type: \"CRAM\" }\n    instruction { type: \"CONFIG_DONE\" }\n"
             "    instruction { type: \"CONFIG_DONE\" }  # <--\n  }\n"),
         "second CONFIG_DONE instruction in one block"},
        {"padding past the cap",
         family_with("  block {\n    type: \"CRAM\"\n    frame { type: \"CRAM\" }\n"
                     "    instruction { type: \"CONFIG_DONE\"\n      padding_words: -16777217 }  # <--\n  }\n"),
         "padding word count -16777217 is past the limit"},
        // Device section.
        {"element past the length",
         device_with("  parameter { type: \"DRAS\" block: \"CRAM\" length: 2\n    element { offset: 2 } }  # <--\n"),
         "element at index 2 is past the 2 elements of parameter DRAS"},
        {"two elements at one index",
         device_with("  parameter { type: \"DRAS\" block: \"CRAM\"\n    element { offset: 1 }\n"
                     "    element { offset: 1 } }  # <--\n"),
         "two elements at index 1 of parameter DRAS"},
        {"element over a listed value",
         device_with(
             "  parameter { type: \"DRAS\" block: \"CRAM\" values: [1, 2]\n    element { offset: 0 } }  # <--\n"),
         "two elements at index 0 of parameter DRAS"},
        {"table of no whole rows",
         device_with(
             "  argument { type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" values: [1, 2, 3]\n    width: 2 }  # <--\n"),
         "has 3 values, not whole rows of width 2"},
        {"width 0 with values",
         device_with("  argument { type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" values: [1]\n    width: 0 }  # <--\n"),
         "not whole rows of width 0"},
        {"values without width",
         device_with("  argument {  # <--\n    type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" values: [1] }\n"),
         "argument SOF_TO_RBF_MAP without a width"},
        {"row count differs",
         device_with(
             "  argument { type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 1 values: [1, 2]\n    rows: 3 }  # <--\n"),
         "has 2 rows, not the stated 3"},
        {"byte row of the wrong width",
         device_with("  argument { type: \"DRA_BIT_INFO\" block: \"CRAM\" width: 3 byte_row: \"abc\"\n"
                     "    byte_row: \"ab\" }  # <--\n"),
         "byte row 1 of argument DRA_BIT_INFO has 2 bytes; the width is 3"},
        {"two table forms",
         device_with("  argument {  # <--\n    type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 1 values: [1]\n"
                     "    run { count: 1 } }\n"),
         "mixes table forms"},
        {"run below zero",
         device_with("  argument { type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 1\n"
                     "    run { start: 1 step: -1\n      count: 3 } }  # <--\n"),
         "ends at -1, outside 32 bits"},
        {"runs outgrowing the limit together",
         device_with("  argument { type: \"SOF_TO_RBF_MAP\" block: \"CRAM\" width: 1 run { count: 8388608 } }\n"
                     "  argument {  # <--\n    type: \"RBF_TO_SOF_MAP\" block: \"CRAM\" width: 1\n"
                     "    run { count: 8388609 } }\n"),
         "run value total 16777217 is past the limit"},
        {"spare rows of width 3",
         device_with(
             "  argument { type: \"CRAM_SPARE_ROWS\" block: \"CRAM\" values: [1, 2, 3]\n    width: 3 }  # <--\n"),
         "its rows are [first, last] pairs"},
        {"spare row ending before it starts",
         device_with("  argument { type: \"ERAM_SPARE_ROWS\" block: \"ERAM\" width: 2\n    values: 0 values: 1\n"
                     "    values: 5\n    values: 3  # <--\n  }\n"),
         "spare row 1 of argument ERAM_SPARE_ROWS ends at frame 3 before it starts at frame 5"},
        {"S4 frames out of order",
         device_with("  s4 { frame_count: 4\n    frame { index: 2 }\n    frame {\n      index: 1 } }  # <--\n"),
         "S4 frame 1 does not follow frame 2"},
        {"S4 frame past the count", device_with("  s4 { frame_count: 1\n    frame {\n      index: 1 } }  # <--\n"),
         "S4 frame 1 is past the 1 S4 frames"},
        {"S4 DRA past the frame's DRAs",
         device_with("  s4 { frame_count: 1 frame { index: 0 dra_count: 1\n    dra {\n      index: 1 } } }  # <--\n"),
         "DRA 1 of S4 frame 0 is past its 1 DRAs"},
        {"S4 bits not strictly ascending",
         device_with("  s4 { frame_count: 1 frame { index: 0 dra_count: 1 dra { index: 0\n    bit { index: 4 }\n"
                     "    bit {\n      index: 4 } } } }  # <--\n"),
         "S4 bit 4 does not follow bit 4"},
        {"S4 code of three bits",
         device_with("  s4 { frame_count: 1 frame { index: 0 dra_count: 1 dra { index: 0 bit { index: 4\n"
                     "    source {\n      code: 4 } } } } }  # <--\n"),
         "S4 source code 4 has more than two bits"},
        {"S4 source frame past the list",
         device_with("  s4 { frame_count: 1 frame { index: 0 dra_count: 1 dra { index: 0 bit { index: 4\n"
                     "    source {\n      frame: 1 } } } } }  # <--\n"),
         "S4 source frame 1 is past the 1 S4 frames"},
    };
    // Cases worth tracing: the row-first value starts at bit 1 and runs 64 bits over a 32-bit
    // mask, 65 bits in all, which needs words 0 to 2 of a 2-word block. The column-first value
    // needs ceil(5 / 2) = 3 positions per word while mask 3 sets 2. The wide options total
    // 16777216 + 33 = 16777249. The runs 8388608 + 8388609 = 16777217 come from two arguments, so
    // the cap is counted across the whole section. The run 1, 0, -1 leaves 32 unsigned bits. The
    // spare row 0 1 5 3 gives row 1 as [5, 3].
    return cases;
}

// One temporary directory holds every case; each file gets a distinct name from the running index
// so no case reads another's text.
TEST(DevdbLoader, RejectsEachMalformedFileNamingItsLine) {
    TEMP_DIR dir;
    int index = 0;
    for (const MALFORMED& bad : malformed_files()) {
        SCOPED_TRACE(bad.label);
        const int line = marked_line(bad.text);
        // Guards the table itself: a case without a marker would check nothing about the line.
        ASSERT_GT(line, 0) << "case without a marked line";
        const std::string path = dir.write("bad" + std::to_string(index++) + ".ddb", bad.text);
        // stderr is captured around the load only, so the message checked belongs to this case
        // alone.
        testing::internal::CaptureStderr();
        const auto info = load(path);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(info, nullptr);
        // The message must start with the file path and marked line, as in ".../bad0.ddb:4: ", and
        // then hold the reason.
        EXPECT_THAT(message, HasSubstr(path + ":" + std::to_string(line) + ": "));
        EXPECT_THAT(message, HasSubstr(bad.reason));
        // Exactly one newline means the loader reports one error and stops, instead of printing
        // follow-on errors.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// A 256-bit option (a section key) whose default is written as hexadecimal text: the
// most significant digit first, so the last two digits are byte 0.
TEST(DevdbLoader, ReadsWideOptionDefaultsFromHexadecimalText) {
    TEMP_DIR dir;
    // The block has 9 words of 32 bits, so the dynamic value's bit_count of 288 fills it exactly.
    // The two adjacent C++ string literals join into one 64-digit default_hex for the 256-bit key,
    // which gives 32 bytes.
    const std::string path =
        dir.write("wide.ddb", settings_with("    dyn_value { type: \"OPTION_BITS\" mask: 0xFFFFFFFF bit_count: 288\n"
                                            "      option { type: \"JTAG_ID\" bit_count: 16 default_bits: 0xBEEF }\n"
                                            "      option { type: \"SECTION_KEY\" bit_index: 16 bit_count: 256\n"
                                            "        default_hex: \"f0e1d2c3b4a5968778695A4B3C2D1E0F\"\n"
                                            "                     \"00112233445566778899AABBCCDDEEFF\" }\n"
                                            "      option { type: \"DESIGN_HASH\" bit_index: 16 bit_count: 40\n"
                                            "        default_hex: \"0000000000000000000000000000000001\" }\n"
                                            "    }\n",
                                            "9"));
    const auto info = load(path);
    ASSERT_NE(info, nullptr);
    // The options come back in file order: JTAG_ID, SECTION_KEY, DESIGN_HASH.
    const auto& options = info->get_family_info()->get_block_list()[0]->get_dyn_list()[0]->get_ob_list();
    ASSERT_EQ(options.size(), 3u);
    const std::vector<uint8_t> key = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88, 0x77, 0x66, 0x55,
                                      0x44, 0x33, 0x22, 0x11, 0x00, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A,
                                      0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
    EXPECT_EQ(options[1]->get_bit_count(), 256u);
    EXPECT_EQ(options[1]->get_default_bytes(), key);
    // Leading zeros add no bits: 34 digits fit a 40-bit option.
    EXPECT_EQ(options[2]->get_default_bytes(), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00}));
    // A default given as default_bits reads back as a number through get_default_value.
    EXPECT_EQ(options[0]->get_default_value(), 0xBEEFu);
}

// Loading a name without the suffix falls back to name + ".ddb", and get_source reports the file
// actually read. exists() applies the same fallback.
TEST(DevdbLoader, FallsBackToTheDdbSuffix) {
    const std::string stem = fixture("only_suffix");
    const auto info = load(stem);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_source(), stem + ".ddb");
    EXPECT_EQ(info->get_device_info()->get_device_type(), DEVDB_DEVICE_TK_FAKE);
    EXPECT_TRUE(DEVDB_DATA_SERVER::exists(stem));

    const std::string missing = fixture("no_such_description");
    EXPECT_FALSE(DEVDB_DATA_SERVER::exists(missing));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(missing), nullptr);
    // When neither the name nor the suffixed name exists, the load returns null and prints the
    // bare name followed by ": no description".
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(missing + ": no description"));
}

TEST(DevdbLoader, TheVestraLoaderReadsTheSameFiles) {
    // This entry point returns a raw pointer that the caller owns, hence the unique_ptr; it takes
    // the fixture stem without the suffix.
    const std::unique_ptr<DEVDB_INFO> info(
        DEVDB_DATA_SERVER::vestra_get_devdb_info(fixture("full_device"), false, true, true));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_device_info()->get_device_type(), DEVDB_DEVICE_TK_SECTOR_IR);
    // Loaded with the fake-S4 flag: no S4 list of its own.
    EXPECT_EQ(info->get_device_info()->get_s4_s2_list(DEVDB_S4_OWN), nullptr);
}

// Each load builds its own records. Changing a constant, an option's default bytes or the top
// device type in one result must leave the other untouched, so no record is cached and handed out
// twice.
TEST(DevdbLoader, TwoLoadsOfOneFileShareNoRecord) {
    const auto first = load(fixture("full_family.ddb"));
    const auto second = load(fixture("full_family.ddb"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DEVDB_BLOCK_INFO* first_block = first->get_family_info()->get_block_list()[0];
    DEVDB_BLOCK_INFO* second_block = second->get_family_info()->get_block_list()[0];
    EXPECT_NE(first_block, second_block);

    first_block->get_const_list()[0]->set_value(1);
    uint32_t bits = 0;
    // get_data returns writable bytes, so writing through it changes that load's default in place.
    first_block->get_dyn_list()[0]->get_ob_list()[0]->get_data(bits)[0] = 0x0A;
    EXPECT_EQ(second_block->get_const_list()[0]->get_value(), 0xDEADBEEFu);
    EXPECT_EQ(second_block->get_dyn_list()[0]->get_ob_list()[0]->get_data(bits)[0], 0x15);

    const auto device_a = load(fixture("full_device.ddb"));
    const auto device_b = load(fixture("full_device.ddb"));
    device_a->get_device_info()->set_top_device_type(DEVDB_DEVICE_KW7);
    EXPECT_EQ(device_b->get_device_info()->get_top_device_type(), DEVDB_DEVICE_TK4);
    EXPECT_NE(device_a->get_device_info()->get_arg_list()[0], device_b->get_device_info()->get_arg_list()[0]);
}

// Three loads of one path after rewriting it: each sees the current text. After the text loses its
// device name, the load fails even though the same path loaded earlier.
TEST(DevdbLoader, ReadsAFileAgainAfterItChanges) {
    TEMP_DIR dir;
    const std::string path = dir.write("changing.ddb", "device { family: \"TALVIK\" device: \"TK4\" }\n");
    ASSERT_EQ(load(path)->get_device_info()->get_device_type(), DEVDB_DEVICE_TK4);
    dir.write("changing.ddb", "device { family: \"TALVIK\" device: \"TK5REVB\" }\n");
    EXPECT_EQ(load(path)->get_device_info()->get_device_type(), DEVDB_DEVICE_TK5REVB);
    dir.write("changing.ddb", "device { family: \"TALVIK\" }\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(path), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("device section without a device"));
}

// The second argument to load sets the fake-S4 flag, so that load has no S4 list of its own from
// either source until one is borrowed.
TEST(DevdbLoader, FakeS4SectionsReportOnlyABorrowedList) {
    const auto lender = load(fixture("full_device.ddb"));
    const auto borrower = load(fixture("full_device.ddb"), true);
    DEVDB_DEVICE_INFO* device = borrower->get_device_info();
    EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_OWN), nullptr);
    EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_ANY), nullptr);

    const DEVDB_DEVICE_INFO* real = lender->get_device_info();
    // After borrowing, DEVDB_S4_OWN stays null while DEVDB_S4_ANY returns the lender's list with
    // its count of 4.
    device->set_fake_s4(real->get_s4_s2_list(DEVDB_S4_OWN), real->get_s4_s2_count(DEVDB_S4_OWN));
    EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_OWN), nullptr);
    EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_ANY), real->get_s4_s2_list(DEVDB_S4_OWN));
    EXPECT_EQ(device->get_s4_s2_count(DEVDB_S4_ANY), 4u);
    // A section with a list of its own answers with it, borrowed list or not.
    const_cast<DEVDB_DEVICE_INFO*>(real)->set_fake_s4(device->get_s4_s2_list(DEVDB_S4_ANY), 4);
    EXPECT_EQ(real->get_s4_s2_list(DEVDB_S4_ANY), real->get_s4_s2_list(DEVDB_S4_OWN));

    // A count that differs from the borrowed list's size, and a list source other than
    // DEVDB_S4_OWN or DEVDB_S4_ANY, are internal errors with the exact texts checked here.
    EXPECT_EQ(internal_error_text([&] { device->set_fake_s4(real->get_s4_s2_list(DEVDB_S4_OWN), 3); }),
              "borrowed S4 list of 4 entries given with the count 3");
    EXPECT_EQ(internal_error_text([&] { device->get_s4_s2_list(2); }), "unknown S4 list source 2");
}

// Descriptions can be registered as text under a path that names no file; exists() and load() then
// find them through the same suffix fallback used for files.
TEST(DevdbLoader, RegisteredDescriptionsLoadWithoutFiles) {
    const std::string name = "/memory/devdb_loader_test/tk4";
    EXPECT_FALSE(DEVDB_DATA_SERVER::exists(name));
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name + ".ddb", "device { family: \"TALVIK\" device: \"TK4\" }"));
    EXPECT_TRUE(DEVDB_DATA_SERVER::exists(name));
    const auto info = load(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_device_info()->get_device_type(), DEVDB_DEVICE_TK4);
    // Unregistering removes the description, so exists() goes back to false.
    DEVDB_DATA_SERVER::unregister(name + ".ddb");
    EXPECT_FALSE(DEVDB_DATA_SERVER::exists(name));

    testing::internal::CaptureStderr();
    // register_text parses the text when it is given: bad text is refused, reported as "name:2:
    // ..." with the line of the bad family, and nothing stays registered under the name.
    EXPECT_FALSE(DEVDB_DATA_SERVER::register_text(name, "device {\n  family: \"NOPE\"\n}"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(name + ":2: unknown family name \"NOPE\""));
    EXPECT_FALSE(DEVDB_DATA_SERVER::exists(name));
}

}  // namespace
