/*
 * Checks DEVDB_MANAGER's two enum lookups, name to value and value to name, over the name table of
 * each kind. It also checks the row-pointer views the manager builds over DEVDB_ARG tables, the
 * whole-row checks of the DEVDB_ARG constructors, and the spare-row arithmetic. The list from
 * kinds() drives both the round trip and the out-of-range value cases, so a kind added there is
 * tested both ways. Each internal error is caught with internal_error_text and compared with its
 * full message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_manager.h"
#include "tests/devdb/devdb_test_support.h"

namespace {

// One enum kind and its name table. bound is the table's element count, so the named values run
// from 1 to bound - 1, and bound itself is the first value past the table.
struct KIND {
    DEVDB_ENUM_KIND kind;
    const char* const* names;
    uint32_t bound;
};

// N is deduced from the array reference, so bound always equals the table's real length. A plain
// pointer could not be passed here.
template <std::size_t N>
KIND kind(DEVDB_ENUM_KIND k, const char* const (&names)[N]) {
    return {k, names, static_cast<uint32_t>(N)};
}

// Built once, on the first call, as a function-local static. Both tests that walk it see the same
// nine kinds in this order.
const std::vector<KIND>& kinds() {
    static const std::vector<KIND> all = {
        kind(DEVDB_ENUM_TYPE_FAMILY, s_family_type_names),
        kind(DEVDB_ENUM_TYPE_DEVICE, s_device_type_names),
        kind(DEVDB_ENUM_TYPE_BLOCK, s_block_type_names),
        kind(DEVDB_ENUM_TYPE_DYN_DATA, s_dyn_data_type_names),
        kind(DEVDB_ENUM_TYPE_OB_DATA, s_option_bit_type_names),
        kind(DEVDB_ENUM_TYPE_FRAME, s_frame_type_names),
        kind(DEVDB_ENUM_TYPE_PARAMETER, s_parameter_type_names),
        kind(DEVDB_ENUM_TYPE_INSTRUCTION, s_instruction_type_names),
        kind(DEVDB_ENUM_TYPE_ARGUMENT, s_argument_type_names),
    };
    return all;
}

// Value 0 is not walked: the refusal test expects every kind to refuse it.
TEST(DevdbManager, EveryNamedValueRoundTripsThroughBothLookUps) {
    for (const KIND& k : kinds()) {
        for (uint32_t value = 1; value < k.bound; ++value) {
            std::string name;
            // ASSERT ends the test at the first refusal, because name would then be unset and the
            // reverse lookup of it would mean nothing.
            ASSERT_TRUE(DEVDB_MANAGER::check_type_enum_supported(k.kind, value, &name)) << k.kind << "/" << value;
            EXPECT_EQ(name, k.names[value]);
            uint32_t back = 0;
            ASSERT_TRUE(DEVDB_MANAGER::check_type_name_supported(k.kind, name, &back)) << name;
            EXPECT_EQ(back, value) << name;
        }
    }
}

// A parameter name built from a fixed prefix and an entry of the block name table must resolve
// like a name written whole. Here it resolves to the ERAM variant.
TEST(DevdbManager, KindsResolveTheNamesTheLibraryComposes) {
    uint32_t value = 0;
    ASSERT_TRUE(DEVDB_MANAGER::check_type_name_supported(
        DEVDB_ENUM_TYPE_PARAMETER, std::string("GZIP_KORLAN_LITERALS_") + s_block_type_names[38], &value));
    EXPECT_EQ(value, DEVDB_PARAMETER_GZIP_KORLAN_LITERALS_ERAM);
    ASSERT_TRUE(DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_ARGUMENT, "ERAM_SPARE_ROWS", &value));
    EXPECT_EQ(value, 5u);
    // The same text means different values in different kinds.
    ASSERT_TRUE(DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_BLOCK, "CRAM", &value));
    EXPECT_EQ(value, DEVDB_BLOCK_CRAM);
    ASSERT_TRUE(DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_FRAME, "CRAM", &value));
    EXPECT_EQ(value, DEVDB_FRAME_CRAM);
    ASSERT_TRUE(DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_FRAME, "JB_ESRAM_BBUS", &value));
    EXPECT_EQ(value, 27u);
}

// A refused lookup must not write its output. value is preset to DEVDB_PARAMETER_MAX and name to
// "untouched", and both are compared after each call.
TEST(DevdbManager, UnsupportedNamesAndValuesLeaveTheOutputUntouched) {
    struct NAME_CASE {
        uint32_t kind;
        const char* name;
    };
    const std::vector<NAME_CASE> names = {
        {DEVDB_ENUM_TYPE_PARAMETER, "NO_SUCH_PARAMETER"},
        {DEVDB_ENUM_TYPE_BLOCK, "cram"},        // case-sensitive
        {DEVDB_ENUM_TYPE_BLOCK, "CRAM "},       // exact
        {DEVDB_ENUM_TYPE_ARGUMENT, ""},         // row 0 is no value
        {DEVDB_ENUM_TYPE_FRAME, "CB_HEADER1"},  // a name of another kind
        {9, "CRAM"},                            // no such kind
    };
    for (const NAME_CASE& c : names) {
        uint32_t value = DEVDB_PARAMETER_MAX;
        EXPECT_FALSE(DEVDB_MANAGER::check_type_name_supported(c.kind, c.name, &value)) << c.kind << " " << c.name;
        EXPECT_EQ(value, DEVDB_PARAMETER_MAX);
    }
    struct VALUE_CASE {
        uint32_t kind;
        uint32_t value;
    };
    // Kinds past the enum, 9 and UINT32_MAX, come first. Then each kind adds value 0, its bound
    // (one past its last name) and UINT32_MAX.
    std::vector<VALUE_CASE> values = {{9, 1}, {UINT32_MAX, 1}};
    for (const KIND& k : kinds()) {
        values.push_back({k.kind, 0});
        values.push_back({k.kind, k.bound});
        values.push_back({k.kind, UINT32_MAX});
    }
    for (const VALUE_CASE& c : values) {
        std::string name = "untouched";
        EXPECT_FALSE(DEVDB_MANAGER::check_type_enum_supported(c.kind, c.value, &name)) << c.kind << "/" << c.value;
        EXPECT_EQ(name, "untouched");
    }
    // A null output pointer is accepted: the lookup still answers, with nowhere to write.
    EXPECT_TRUE(DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_DEVICE, "KW7", nullptr));
    EXPECT_TRUE(DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DEVICE, DEVDB_DEVICE_KW7, nullptr));
}

TEST(DevdbManager, ArgumentViewsAndTheirRowPointers) {
    const DEVDB_ARG table(DEVDB_ARGUMENT_SOF_TO_RBF_MAP, DEVDB_BLOCK_CRAM, 3, std::vector<uint32_t>{1, 2, 3, 4, 5, 6});
    uint32_t width = 99;
    // One pointer per row, and width is set. Six values of width 3 make the rows [1, 2, 3] and [4,
    // 5, 6], so rows[1][2] is 6.
    const auto& rows = DEVDB_MANAGER::get_uint_arg_list(&table, width);
    EXPECT_EQ(width, 3u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][2], 6u);
    // Row pointers are built once: a second request gives the very same vector.
    EXPECT_EQ(&DEVDB_MANAGER::get_uint_arg_list(&table, width), &rows);
    // The byte view of a 32-bit table is empty with width 0.
    width = 99;
    EXPECT_TRUE(DEVDB_MANAGER::get_byte_arg_list(&table, width).empty());
    EXPECT_EQ(width, 0u);

    const DEVDB_ARG bytes(DEVDB_ARGUMENT_DRA_BIT_INFO, DEVDB_BLOCK_CRAM, 2,
                          std::vector<std::vector<uint8_t>>{{0xFF, 0x01}, {0x80, 0x00}});
    const auto& byte_rows = DEVDB_MANAGER::get_byte_arg_list(&bytes, width);
    EXPECT_EQ(width, 2u);
    ASSERT_EQ(byte_rows.size(), 2u);
    EXPECT_EQ(byte_rows[1][0], 0x80);
    // The 32-bit view of a byte table is its widened bytes, also built once.
    width = 0;
    // Each byte becomes one uint32_t with no sign extension, so 0xFF reads as 255, and width stays
    // the byte table's 2.
    const auto& widened = DEVDB_MANAGER::get_uint_arg_list(&bytes, width);
    EXPECT_EQ(width, 2u);
    ASSERT_EQ(widened.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(widened[0], widened[0] + 2), (std::vector<uint32_t>{0xFF, 0x01}));
    const uint32_t* first_row = widened[0];
    // The second call hands back the same first-row pointer, so the widened copy is made once and
    // kept with the table.
    EXPECT_EQ(DEVDB_MANAGER::get_uint_arg_list(&bytes, width)[0], first_row);

    width = 99;
    // In both views, a null table gives an empty list and sets width to 0.
    EXPECT_TRUE(DEVDB_MANAGER::get_uint_arg_list(nullptr, width).empty());
    EXPECT_EQ(width, 0u);
    width = 99;
    EXPECT_TRUE(DEVDB_MANAGER::get_byte_arg_list(nullptr, width).empty());
    EXPECT_EQ(width, 0u);
}

// The constructors refuse a value count that the width does not divide, width 0 with any value,
// and byte rows of unequal length. An empty table of width 0 is accepted and has no rows.
TEST(DevdbManager, CallerMadeTablesMustBeWholeRows) {
    EXPECT_EQ(internal_error_text([] {
                  DEVDB_ARG(1, 1, 2, std::vector<uint32_t>{1, 2, 3});
              }),
              "argument table of 3 values is no whole number of rows of width 2");
    EXPECT_EQ(internal_error_text([] { DEVDB_ARG(1, 1, 0, std::vector<uint32_t>{1}); }),
              "argument table of 1 values is no whole number of rows of width 0");
    EXPECT_EQ(internal_error_text([] {
                  DEVDB_ARG(1, 1, 2, std::vector<std::vector<uint8_t>>{{1, 2}, {3}});
              }),
              "byte row 1 has 1 bytes; the table's width is 2");
    const DEVDB_ARG empty(1, 1, 0, std::vector<uint32_t>{});
    EXPECT_EQ(empty.get_row_count(), 0u);
}

// A CRAM_SPARE_ROWS table on the CRAM block. Its width is 2 by default, and each row is a [first,
// last] frame range.
DEVDB_ARG spare(std::vector<uint32_t> values, uint32_t width = 2) {
    return DEVDB_ARG(DEVDB_ARGUMENT_CRAM_SPARE_ROWS, DEVDB_BLOCK_CRAM, width, std::move(values));
}

TEST(DevdbManager, SpareRowTotalsAndLocations) {
    // Rows [10, 12] and [40, 40]: 3 + 1 spare rows; locations 10 / 3 and 40 / 1.
    const DEVDB_ARG two = spare({10, 12, 40, 40});
    // The total adds last - first + 1 for each row. A location divides a row's first frame by that
    // length, so 10 / 3 gives 3 in integer division and 40 / 1 gives 40.
    EXPECT_EQ(DEVDB_MANAGER::get_total_spare_rows(&two), 4u);
    EXPECT_EQ(DEVDB_MANAGER::get_spare_row_location(&two, 0), 3u);
    EXPECT_EQ(DEVDB_MANAGER::get_spare_row_location(&two, 1), 40u);

    // A range of every frame: 2^32 rows do not fit a 32-bit total, but its location does.
    const DEVDB_ARG whole = spare({0, 0xFFFFFFFF});
    // Here the length is 2^32, and 0 / 4294967296 gives location 0.
    EXPECT_EQ(DEVDB_MANAGER::get_spare_row_location(&whole, 0), 0u);
    EXPECT_EQ(internal_error_text([&] { DEVDB_MANAGER::get_total_spare_rows(&whole); }),
              "spare rows total 4294967296 past 32 bits");

    // A null or row-less table totals 0. Asking either one for a location is still an internal
    // error, as is asking for row 2 of a table with two rows.
    EXPECT_EQ(DEVDB_MANAGER::get_total_spare_rows(nullptr), 0u);
    const DEVDB_ARG no_rows = spare({}, 0);
    EXPECT_EQ(DEVDB_MANAGER::get_total_spare_rows(&no_rows), 0u);

    EXPECT_EQ(internal_error_text([&] { DEVDB_MANAGER::get_spare_row_location(&two, 2); }),
              "spare row 2 past the table's 2 rows");
    EXPECT_EQ(internal_error_text([] { DEVDB_MANAGER::get_spare_row_location(nullptr, 0); }),
              "spare row 0 past the table's 0 rows");
    EXPECT_EQ(internal_error_text([&] { DEVDB_MANAGER::get_spare_row_location(&no_rows, 0); }),
              "spare row 0 past the table's 0 rows");
    const DEVDB_ARG three_wide = spare({1, 2, 3}, 3);
    // The spare-row arithmetic refuses any width other than 2.
    EXPECT_EQ(internal_error_text([&] { DEVDB_MANAGER::get_total_spare_rows(&three_wide); }),
              "spare-row table of width 3; a spare row is a [first, last] pair");
    // A reversed range would make the row count zero or wrap: never divided by.
    const DEVDB_ARG reversed = spare({5, 4});
    EXPECT_EQ(internal_error_text([&] { DEVDB_MANAGER::get_spare_row_location(&reversed, 0); }),
              "spare row 0 ends at frame 4 before it starts at frame 5");
}

}  // namespace
