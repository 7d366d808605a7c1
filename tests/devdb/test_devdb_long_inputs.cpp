// Descriptions with very long value lists and very long tokens: each loads (or is refused)
// in time proportional to its size, and a refusal quotes only the start of a long token.
// Under the sanitizer a loader that grows a list one element at a time, or copies a token
// per character, runs past the test timeout on these inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/devdb/devdb.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/description_texts.h"

using devdb_test::load;
using devdb_test::TEMP_DIR;
using testing::HasSubstr;

namespace {

constexpr uint32_t MILLION = 1000000;
// A token of 20 MiB.
constexpr std::size_t LONG_TOKEN = std::size_t{20} << 20;
// A message quotes a token up to this length: a line of a terminal, not the file.
constexpr std::size_t MESSAGE_LIMIT = 1024;

// 0, 1, 2, ..., count - 1.
std::vector<uint32_t> counting(uint32_t count) {
    std::vector<uint32_t> values(count);
    std::iota(values.begin(), values.end(), 0u);
    return values;
}

TEST(DevdbLongInputs, AParameterOfAMillionValuesLoadsEveryElement) {
    TEMP_DIR dir;
    const std::string path =
        dir.write("dras.ddb", tk_sector_device_text(parameter_text("DRAS", "CRAM", values_text(counting(MILLION)))));
    const auto info = load(path);
    ASSERT_NE(info, nullptr);
    const auto& parameters = info->get_device_info()->get_parameter_list();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0]->get_length(), MILLION);
    const auto& elements = parameters[0]->get_data_list();
    ASSERT_EQ(elements.size(), MILLION);
    for (const uint32_t i : {0u, 1u, MILLION / 2, MILLION - 1}) {
        EXPECT_EQ(elements[i]->get_value(), i);
        EXPECT_EQ(elements[i]->get_offset(), i);
    }
}

TEST(DevdbLongInputs, ParameterElementsWithIndexesLoadInTheirOrder) {
    // Elements written one by one, highest index first: the list keeps the file's order.
    constexpr uint32_t COUNT = 200000;
    std::string element_entries;
    for (uint32_t i = COUNT; i-- > 0;)
        element_entries += "element { value: " + std::to_string(i) + " offset: " + std::to_string(i) + " }\n";
    TEMP_DIR dir;
    const auto info =
        load(dir.write("elements.ddb", tk_sector_device_text(parameter_text("DRAS", "CRAM", element_entries))));
    ASSERT_NE(info, nullptr);
    const auto& parameter = *info->get_device_info()->get_parameter_list().at(0);
    EXPECT_EQ(parameter.get_length(), COUNT);
    const auto& elements = parameter.get_data_list();
    ASSERT_EQ(elements.size(), COUNT);
    EXPECT_EQ(elements.front()->get_offset(), COUNT - 1);
    EXPECT_EQ(elements.back()->get_offset(), 0u);
}

TEST(DevdbLongInputs, AnArgumentOfAMillionValuesLoadsEveryRow) {
    TEMP_DIR dir;
    const std::string path = dir.write(
        "map.ddb", tk_sector_device_text(argument_text("CNOC_ADDRESSES", "CRAM", table_text(4, counting(MILLION)))));
    const auto info = load(path);
    ASSERT_NE(info, nullptr);
    const DEVDB_ARG& arg = *info->get_device_info()->get_arg_list().at(0);
    ASSERT_EQ(arg.get_row_count(), MILLION / 4);
    EXPECT_EQ(arg.get_uint_rows().back()[3], MILLION - 1);
}

TEST(DevdbLongInputs, AMillionValuesPastTheParameterLengthAreRefused) {
    TEMP_DIR dir;
    const std::string path =
        dir.write("short.ddb",
                  tk_sector_device_text(parameter_text("DRAS", "CRAM", "length: 2 " + values_text(counting(MILLION)))));
    testing::internal::CaptureStderr();
    const auto info = load(path);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(info, nullptr);
    EXPECT_THAT(message, HasSubstr("parameter DRAS lists 1000000 values; its length is 2"));
}

// A 20 MiB token where a name belongs, a field name belongs, or a value belongs: refused,
// and the message names the problem with a cut of the token.
TEST(DevdbLongInputs, ALongTokenIsRefusedWithACutOfIt) {
    const std::string token(LONG_TOKEN, 'Q');
    // An unknown name is quoted by its first 128 characters and its length.
    const std::string cut_name = "unknown parameter name \"" + std::string(128, 'Q') + "... (20971520 characters)\"\n";
    struct CASE {
        const char* label;
        std::string text;
        std::string reason;
    };
    const CASE cases[] = {
        {"name", tk_sector_device_text(parameter_text(token, "CRAM", "")), cut_name},
        {"field name", tk_sector_device_text(token + ": 1\n"), "QQQQ"},
        {"number", tk_sector_device_text(parameter_text("DRAS", "CRAM", "length: " + token)), "QQQQ"},
    };
    TEMP_DIR dir;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.write("long.ddb", c.text);
        testing::internal::CaptureStderr();
        const auto info = load(path);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(info, nullptr);
        EXPECT_THAT(message, HasSubstr(path + ":"));
        EXPECT_THAT(message, HasSubstr(c.reason));
        EXPECT_LT(message.size(), path.size() + MESSAGE_LIMIT) << message.substr(0, 200);
    }
}

TEST(DevdbLongInputs, ALongNameThatIsNoErrorLoadsWhole) {
    // A constant's name is the description's own text, kept as written.
    const std::string name(LONG_TOKEN, 'n');
    TEMP_DIR dir;
    const auto info = load(dir.write(
        "named.ddb",
        tk_sector_family_text(settings_block_text("CB_HEADER1", 1, "constant { value: 7 name: \"" + name + "\" }\n"))));
    ASSERT_NE(info, nullptr);
    const DEVDB_CONST_DATA& constant = *info->get_family_info()->get_block_list().at(0)->get_const_list().at(0);
    EXPECT_EQ(constant.get_name().size(), LONG_TOKEN);
    EXPECT_EQ(constant.get_value(), 7u);
}

}  // namespace
