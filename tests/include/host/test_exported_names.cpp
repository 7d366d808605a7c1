// The name look-ups as a host reaches them: through the exported header and liborbex.so.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "orbex/orbex_names.h"

namespace {

struct NAME_CASE {
    const char* (*lookup)(uint32_t);
    uint32_t value;
    const char* name;
};

TEST(ExportedNames, NameTableRowsAndNothingPastThem) {
    const NAME_CASE cases[] = {
        // Block types: row 0 empty, row 1 UNDEFINED, the DUMMY rows, then the real types.
        {orbex_block_type_name, 0, ""},
        {orbex_block_type_name, 1, "UNDEFINED"},
        {orbex_block_type_name, 2, "DUMMY1"},
        {orbex_block_type_name, 5, "CB_HEADER1"},
        {orbex_block_type_name, 37, "CRAM"},
        {orbex_block_type_name, 38, "ERAM"},
        {orbex_block_type_name, 41, "SECTOR_ARRAY"},
        {orbex_block_type_name, 101, "IO_AHB"},
        {orbex_block_type_name, 102, ""},
        {orbex_block_type_name, UINT32_MAX, ""},
        // Frame types: 27 is the last; 28, what a block without frames reports, names nothing.
        {orbex_frame_type_name, 0, ""},
        {orbex_frame_type_name, 3, "DUMMY3"},
        {orbex_frame_type_name, 5, "CRAM"},
        {orbex_frame_type_name, 10, "TK_CRAM"},
        {orbex_frame_type_name, 27, "JB_ESRAM_BBUS"},
        {orbex_frame_type_name, 28, ""},
        {orbex_frame_type_name, UINT32_MAX, ""},
        // Option bits, the types of the talkback's option values.
        {orbex_option_bit_name, 0, ""},
        {orbex_option_bit_name, 4, "RESERVED_AS_HIGH"},
        {orbex_option_bit_name, 32, "PREAMBLE"},
        {orbex_option_bit_name, 453, "HPS_CORE"},
        {orbex_option_bit_name, 454, ""},
        {orbex_option_bit_name, UINT32_MAX, ""},
    };
    for (const NAME_CASE& c : cases) {
        const char* name = c.lookup(c.value);
        ASSERT_NE(name, nullptr) << c.value;
        EXPECT_EQ(std::string(name), c.name) << c.value;
    }
}

}  // namespace
