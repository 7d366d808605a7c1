/*
 * Checks the vocabulary's name tables from three sides: each table's row count with its first,
 * second and last rows, that enumerators pick the row carrying their own name and hold fixed
 * values, and that a checked look-up yields an empty string past a table's end. Counts come from
 * the arrays' own sizes, deduced at compile time, so a row added to or dropped from any table
 * fails the first test before any row is read. The last test ties parameter names to block names.
 */
#include <gtest/gtest.h>

#include <string>

#include "orbex/vocabulary/orbex_flash_vocabulary.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

// count is the array's real size, taken by table(); expected_count is what the case demands, and
// the two must agree before rows are read.
struct TABLE_CASE {
    const char* name;
    const char* const* rows;
    size_t count;
    size_t expected_count;
    const char* first;   // row 0
    const char* second;  // row 1
    const char* last;
};

// N is deduced from a reference to the whole array, so only a true array binds here; a decayed
// pointer would not compile.
template <size_t N>
TABLE_CASE table(const char* name, const char* const (&rows)[N], size_t expected, const char* first, const char* second,
                 const char* last) {
    return {name, rows, N, expected, first, second, last};
}

TEST(Vocabulary, EveryTableHasItsRowsFirstAndLast) {
    const TABLE_CASE cases[] = {
        table("family", s_family_type_names, 27, "", "DUMMY1", "JESSBERG_ESRAM"),
        table("device", s_device_type_names, 77, "", "DUMMY1", "KW7"),
        table("block", s_block_type_names, 102, "", "UNDEFINED", "IO_AHB"),
        table("dyn data", s_dyn_data_type_names, 36, "", "DUMMY1", "SECTOR_GROUP_HALF"),
        table("option bit", s_option_bit_type_names, 454, "", "DUMMY1", "HPS_CORE"),
        table("frame", s_frame_type_names, 28, "", "DUMMY1", "JB_ESRAM_BBUS"),
        table("parameter", s_parameter_type_names, 89, "", "DUMMY1", "RIF_ROWS_AWAY_BITS"),
        table("instruction", s_instruction_type_names, 17, "", "DUMMY1", "ERAM_SIZE"),
        table("argument", s_argument_type_names, 55, "", "DUMMY1", "S4_SW_MASK"),
        table("ip", s_ip_type_names, 19, "", "DUMMY1", "FAKE_FLASH_IP"),
        table("cff", s_cff_type_names, 9, "", "DUMMY1", "OSCCFF"),
        table("tile", s_tile_type_names, 76, "", "CC_CS_0", "TR_S4_AR"),
        table("flash sector", s_flash_sector_names, 9, "", "UFM1", "DONE_BITS"),
        table("flash option", s_flash_option_names, 43, "", "RESERVED1", "DORVA_RU"),
        table("hps sof option", s_hps_sof_option_names, 21, "", "HPS_CONFIG_ORDER_HPS_FIRST",
              "HPS_DAP_SPLIT_MODE_USE_HPS_PINS"),
        table("frame kind", s_frame_kind_names, 3, "ORBEX IOCSR FRAME", "ORBEX CRAM FRAME", "ORBEX ERAM FRAME"),
        table("flash device", s_flash_device_names, 3, "SFL FLASH", "HPS SPI", "HPS NAND"),
    };
    // ASSERT_EQ ends the whole test on a count mismatch, so rows[count - 1] is never read past a
    // table's end; every table here has at least three rows, so rows[1] is in range.
    for (const TABLE_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.count, c.expected_count);
        // Most tables start with an empty row 0; the frame kind and flash device tables begin with
        // a real name instead.
        EXPECT_STREQ(c.rows[0], c.first);
        EXPECT_STREQ(c.rows[1], c.second);
        EXPECT_STREQ(c.rows[c.count - 1], c.last);
    }
}

TEST(Vocabulary, EnumeratorsMatchTheirRows) {
    struct ROW_CASE {
        uint32_t value;
        const char* expected;
        const char* actual;
    };
    // Rows indexed by an enumerator check that it lands on its own name; rows indexed by a literal
    // check the name at that fixed position, for example option bit 453 is HPS_CORE, the last of
    // 454 rows.
    const ROW_CASE cases[] = {
        {DEVDB_BLOCK_CRAM, "CRAM", s_block_type_names[DEVDB_BLOCK_CRAM]},
        {DEVDB_BLOCK_BRAM, "BRAM", s_block_type_names[DEVDB_BLOCK_BRAM]},
        {DEVDB_BLOCK_UNDEFINED, "UNDEFINED", s_block_type_names[1]},
        {DEVDB_OB_HPS_CORE, "HPS_CORE", s_option_bit_type_names[453]},
        {DEVDB_OB_RESERVED_AS_HIGH, "RESERVED_AS_HIGH", s_option_bit_type_names[4]},
        {DEVDB_OB_RESERVED_AS_LOW, "RESERVED_AS_LOW", s_option_bit_type_names[5]},
        {DEVDB_OB_CNOC_HDR_X, "CNOC_HDR_X", s_option_bit_type_names[276]},
        {DEVDB_OB_CNT_HDR_RSVD, "CNT_HDR_RSVD", s_option_bit_type_names[375]},
        {DEVDB_DYN_DATA_OPTION_BITS, "OPTION_BITS", s_dyn_data_type_names[10]},
        {DEVDB_PARAMETER_DRAS_ORDER, "DRAS_ORDER", s_parameter_type_names[21]},
        {DEVDB_PARAMETER_GZIP_KORLAN_LITERALS_CRAM, "GZIP_KORLAN_LITERALS_CRAM", s_parameter_type_names[83]},
        {DEVDB_ARGUMENT_RBF_TO_SOF_MAP, "RBF_TO_SOF_MAP", s_argument_type_names[8]},
        {DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP, "S4_RBF_TO_SOF_MAP", s_argument_type_names[10]},
        {DEVDB_INSTRUCTION_ASSERT_ARIN, "ASSERT_ARIN", s_instruction_type_names[4]},
        {DEVDB_INSTRUCTION_CONFIG_DONE, "CONFIG_DONE", s_instruction_type_names[14]},
        {DEVDB_FRAME_JB_ESRAM_BBUS, "JB_ESRAM_BBUS", s_frame_type_names[27]},
        {DEVDB_DEVICE_TK5, "TK5", s_device_type_names[63]},
        {DEVDB_FAMILY_JESSBERG, "JESSBERG", s_family_type_names[22]},
    };
    for (const ROW_CASE& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(c.actual, c.expected);
        EXPECT_STREQ(s_block_type_names[0], "");
    }
    // Each _MAX equals its table's row count from the first test, for example 102 blocks, 454
    // option bits, 28 frames. The UNKNOWN family (27) and device (77) likewise sit one past the
    // last row of their tables.
    EXPECT_EQ(DEVDB_BLOCK_CRAM, 37u);
    EXPECT_EQ(DEVDB_BLOCK_ERAM, 38u);
    EXPECT_EQ(DEVDB_BLOCK_XCVR, 91u);
    EXPECT_EQ(DEVDB_INSTRUCTION_SKIP_DOWN, 6u);
    EXPECT_EQ(DEVDB_INSTRUCTION_WRITE_LAST_FRAME, 13u);
    EXPECT_EQ(DEVDB_FAMILY_UNKNOWN, 27u);
    EXPECT_EQ(DEVDB_DEVICE_UNKNOWN, 77u);
    EXPECT_EQ(DEVDB_BLOCK_MAX, 102u);
    EXPECT_EQ(DEVDB_INSTRUCTION_MAX, 17u);
    EXPECT_EQ(DEVDB_OB_MAX, 454u);
    EXPECT_EQ(DEVDB_FRAME_MAX, 28u);
    EXPECT_EQ(DEVDB_PARAMETER_MAX, 89u);
    EXPECT_EQ(DEVDB_ARGUMENT_MAX, 55u);
}

// Index 101 is the last of the 102 block rows, so 102 and 0xFFFFFFFF both fall past the end; the
// frame kind table has 3 rows, so index 3 is already past it.
TEST(Vocabulary, CheckedNameIsEmptyPastTheTable) {
    EXPECT_STREQ(orbex_table_name(s_block_type_names, 101), "IO_AHB");
    EXPECT_STREQ(orbex_table_name(s_block_type_names, 102), "");
    EXPECT_STREQ(orbex_table_name(s_block_type_names, 0xFFFFFFFFu), "");
    EXPECT_STREQ(orbex_table_name(s_frame_kind_names, 3), "");
}

// Parameter rows 84 and 85 are the literals prefix joined to the ERAM and CRAM_HIPI block names,
// just as row 83 is joined to CRAM.
TEST(Vocabulary, LiteralParameterNamesComposeFromBlockNames) {
    const std::string prefix = "GZIP_KORLAN_LITERALS_";
    EXPECT_EQ(prefix + s_block_type_names[DEVDB_BLOCK_ERAM], s_parameter_type_names[84]);
    EXPECT_EQ(prefix + s_block_type_names[DEVDB_BLOCK_CRAM_HIPI], s_parameter_type_names[85]);
}

}  // namespace
