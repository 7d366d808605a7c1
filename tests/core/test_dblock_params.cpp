/*
 * Checks how a CRAM block looks up parameters and argument tables in its configuration by name.
 * The DblockParams fixture builds DEVDB_PARAMETER and DEVDB_ARG records as members and adds their
 * addresses to the block's configuration in its constructor. Parameters are read by index or by
 * value name, and arguments as row/column tables of the width given at construction. Unknown
 * names, names of the other kind and a block without a configuration each raise an internal error,
 * whose text the tests compare.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// A CRAM block with parameter CRAM_FRAME_COUNT (5) = {A 7, B 8, C 9}, an empty DRAS, a
// 2x3 IP_INFO table, a byte table DRA_BIT_INFO and a width-0 CRAM_SPARE_ROWS table.
class DblockParams : public ::testing::Test {
protected:
    DblockParams() {
        // Values 7, 8 and 9 under names A, B and C let reads by index and by name be told apart.
        frame_count.add_element(7, 0, "A");
        frame_count.add_element(8, 1, "B");
        frame_count.add_element(9, 2, "C");
        ORBEX_BLOCK_CONFIG& config = *block.block_config();
        config.add_param(&frame_count);
        config.add_param(&dras);
        config.add_arg(&ip_info);
        config.add_arg(&dra_bits);
        config.add_arg(&spare_rows);
    }

    ORBEX_GEN gen;
    ORBEX_DBLOCK block{DEVDB_BLOCK_CRAM, &gen};
    DEVDB_PARAMETER frame_count{DEVDB_PARAMETER_CRAM_FRAME_COUNT, DEVDB_BLOCK_CRAM, 3};
    DEVDB_PARAMETER dras{DEVDB_PARAMETER_DRAS, DEVDB_BLOCK_CRAM, 0};
    // IP_INFO has width 3 over six values, so it reads as two rows: row 1, column 2 is value
    // number 1*3+2 = 5, which is 6.
    DEVDB_ARG ip_info{DEVDB_ARGUMENT_IP_INFO, DEVDB_BLOCK_CRAM, 3, std::vector<uint32_t>{1, 2, 3, 4, 5, 6}};
    // DRA_BIT_INFO is a byte table of width 2, read back as uint32_t values.
    DEVDB_ARG dra_bits{DEVDB_ARGUMENT_DRA_BIT_INFO, DEVDB_BLOCK_CRAM, 2,
                       std::vector<std::vector<uint8_t>>{{0x10, 0xF0}}};
    // Width 0 with no values; reading its width is refused below.
    DEVDB_ARG spare_rows{DEVDB_ARGUMENT_CRAM_SPARE_ROWS, DEVDB_BLOCK_CRAM, 0, std::vector<uint32_t>{}};
};

TEST_F(DblockParams, ParameterByIndex) {
    EXPECT_EQ(block.get_param_size("CRAM_FRAME_COUNT"), 3u);
    EXPECT_EQ(block.get_param_value("CRAM_FRAME_COUNT", 0u), 7u);
    EXPECT_EQ(block.get_param_value("CRAM_FRAME_COUNT", 2u), 9u);
    // The text names the parameter, its vocabulary number, the index asked for and the parameter's
    // size.
    EXPECT_EQ(internal_error_text([&] { block.get_param_value("CRAM_FRAME_COUNT", 3u); }),
              "Parameter CRAM_FRAME_COUNT (5) index (3) out of range (3)");
    // A parameter the block lacks has size 0, so every index is out of range.
    EXPECT_EQ(block.get_param_size("CRAM_BIT_COUNT"), 0u);
    EXPECT_EQ(internal_error_text([&] { block.get_param_value("CRAM_BIT_COUNT", 0u); }),
              "Parameter CRAM_BIT_COUNT (6) index (0) out of range (0)");
}

TEST_F(DblockParams, ParameterByValueName) {
    EXPECT_EQ(block.get_param_value("CRAM_FRAME_COUNT", std::string("B")), 8u);
    // A present parameter with an unknown value name gives 0, not an error.
    EXPECT_EQ(block.get_param_value("CRAM_FRAME_COUNT", std::string("Z")), 0u);

    struct CASE {
        const char* param;
        const char* value_name;
        const char* text;
    };
    // The size is checked before the name: an empty name on an empty or absent parameter reports
    // size 0. A non-empty name on an absent parameter fails "p != nullptr", and an empty name on a
    // populated parameter fails "!name.empty()".
    const CASE cases[] = {
        {"DRAS", "", "Paramter DRAS size is 0 but user expected non-empty return value with name ()"},
        {"CRAM_BIT_COUNT", "",
         "Paramter CRAM_BIT_COUNT size is 0 but user expected non-empty return value with name ()"},
        {"CRAM_BIT_COUNT", "A", "p != nullptr"},
        {"CRAM_FRAME_COUNT", "", "!name.empty()"},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(internal_error_text([&] { block.get_param_value(c.param, std::string(c.value_name)); }), c.text)
            << c.param << "/" << c.value_name;
    }
}

TEST_F(DblockParams, ArgumentTables) {
    // The size counts every value (6), and the width is the row length (3).
    EXPECT_EQ(block.get_arg_size("IP_INFO"), 6u);
    EXPECT_EQ(block.get_arg_width("IP_INFO"), 3u);
    EXPECT_EQ(block.get_arg_value("IP_INFO", 0, 0), 1u);
    EXPECT_EQ(block.get_arg_value("IP_INFO", 1, 2), 6u);
    // A byte table reads as its widened bytes.
    EXPECT_EQ(block.get_arg_value("DRA_BIT_INFO", 0, 1), 0xF0u);
    // Absent arguments are empty.
    EXPECT_EQ(block.get_arg_size("SOF_TO_RBF_MAP"), 0u);
    EXPECT_EQ(block.get_arg_width("SOF_TO_RBF_MAP"), 0u);
    // A table of width 0 is refused when its width is read.
    EXPECT_EQ(internal_error_text([&] { block.get_arg_width("CRAM_SPARE_ROWS"); }), "arg_width > 0");
}

TEST_F(DblockParams, ArgumentAccessOutOfRange) {
    struct CASE {
        const char* arg;
        uint32_t row, column;
        const char* text;
    };
    // The row bound is size / width = 6 / 3 = 2 and the column bound is the width 3; an absent
    // argument reports both bounds as 0.
    const CASE cases[] = {
        {"IP_INFO", 2, 0, "Invalid PCF argument access (IP_INFO): Index 2 (max size 2), Offset 0 (max size 3)"},
        {"IP_INFO", 0, 3, "Invalid PCF argument access (IP_INFO): Index 0 (max size 2), Offset 3 (max size 3)"},
        {"SOF_TO_RBF_MAP", 0, 0,
         "Invalid PCF argument access (SOF_TO_RBF_MAP): Index 0 (max size 0), Offset 0 (max size 0)"},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(internal_error_text([&] { block.get_arg_value(c.arg, c.row, c.column); }), c.text) << c.arg;
    }
}

TEST_F(DblockParams, UnknownNames) {
    // Names unknown to the vocabulary and names of the other kind raise the same text.
    const std::vector<std::function<void()>> param_calls = {
        [&] { block.get_param_size("NO_SUCH"); }, [&] { block.get_param_value("NO_SUCH", 0u); },
        [&] { block.get_param_value("NO_SUCH", std::string("A")); },
        [&] { block.get_param_size("IP_INFO"); },  // an argument's name is no parameter's
    };
    for (size_t i = 0; i < param_calls.size(); ++i) {
        EXPECT_EQ(internal_error_text(param_calls[i]), "Unrecognized parameter name") << i;
    }
    const std::vector<std::function<void()>> arg_calls = {
        [&] { block.get_arg_size("NO_SUCH"); },
        [&] { block.get_arg_width("NO_SUCH"); },
        [&] { block.get_arg_value("NO_SUCH", 0, 0); },
        [&] { block.get_arg_size("DRAS"); },
    };
    for (size_t i = 0; i < arg_calls.size(); ++i) {
        EXPECT_EQ(internal_error_text(arg_calls[i]), "Unrecognized argument name") << i;
    }
}

TEST_F(DblockParams, BlockWithoutConfiguration) {
    ORBEX_DBLOCK bare;
    // Each lookup checks for a configuration first, so a default-built block fails before any name
    // is resolved.
    EXPECT_EQ(internal_error_text([&] { bare.get_param_size("DRAS"); }), "m_block_config != nullptr");
    EXPECT_EQ(internal_error_text([&] { bare.get_arg_value("IP_INFO", 0, 0); }), "m_block_config != nullptr");
}

}  // namespace
