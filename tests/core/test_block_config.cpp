/*
 * Checks per-block parameter and argument lookups against a fixture holding one frame-count
 * parameter with a gap at offset 1. Values are read by element offset or by element name; an
 * absent element reads as zero and a write to one does nothing. The configuration keeps pointers
 * to parameters it does not own, so a write through one holder is seen by every configuration
 * holding that parameter. Failed preconditions are read back as internal error text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

constexpr uint32_t COUNT = DEVDB_PARAMETER_CRAM_FRAME_COUNT;
constexpr uint32_t BITS = DEVDB_PARAMETER_CRAM_BIT_COUNT;

// CRAM_FRAME_COUNT of length 3 with "first" 7 at offset 0 and "last" 9 at offset 2.
class BlockConfig : public ::testing::Test {
protected:
    BlockConfig() {
        frames.add_element(7, 0, "first");
        frames.add_element(9, 2, "last");
        config.add_param(&frames);
    }

    // frames is declared before config, so config is destroyed first while the parameter it points
    // to still exists.
    DEVDB_PARAMETER frames{COUNT, DEVDB_BLOCK_CRAM, 3};
    ORBEX_BLOCK_CONFIG config;
};

TEST_F(BlockConfig, ValuesByOffsetAndByName) {
    EXPECT_EQ(config.number_of_params(), 1u);
    EXPECT_EQ(config.get_param(COUNT), &frames);
    EXPECT_EQ(config.get_param(BITS), nullptr);
    EXPECT_EQ(config.get_param_size(COUNT), 3u);
    EXPECT_EQ(config.get_param_size(BITS), 0u);
    EXPECT_EQ(config.get_param_value(COUNT, 2u), 9u);
    // Offset 1 lies within the length of 3 but has no element.
    EXPECT_EQ(config.get_param_value(COUNT, 1u), 0u);  // no element at that offset
    EXPECT_EQ(config.get_param_value(COUNT, std::string("first")), 7u);
    EXPECT_EQ(config.get_param_value(COUNT, std::string("middle")), 0u);
}

TEST_F(BlockConfig, ValuesArrayIsZeroFilledAndOwnedByTheCaller) {
    uint32_t length = 0;
    // The array comes from new[], so the array form of unique_ptr frees it with delete[]; the
    // length is set through the reference.
    std::unique_ptr<uint32_t[]> values(config.get_param_values(COUNT, length));
    ASSERT_EQ(length, 3u);
    // The gap at offset 1 is filled with zero.
    EXPECT_EQ(std::vector<uint32_t>(values.get(), values.get() + length), (std::vector<uint32_t>{7, 0, 9}));
}

TEST_F(BlockConfig, ElementPastTheLengthIsAnInternalError) {
    // Offset 3 equals the length of 3, one past the last slot get_param_values fills.
    frames.add_element(5, 3, "beyond");
    uint32_t length = 0;
    EXPECT_EQ(internal_error_text([&] { delete[] config.get_param_values(COUNT, length); }),
              "(*it)->get_offset() < length");
}

TEST_F(BlockConfig, FirstOfATypeWins) {
    DEVDB_PARAMETER later(COUNT, DEVDB_BLOCK_CRAM, 1);
    later.add_element(1, 0, "first");
    config.add_param(&later);
    DEVDB_ARG table(DEVDB_ARGUMENT_IP_INFO, DEVDB_BLOCK_CRAM, 1, std::vector<uint32_t>{1});
    DEVDB_ARG later_table(DEVDB_ARGUMENT_IP_INFO, DEVDB_BLOCK_CRAM, 1, std::vector<uint32_t>{2});
    config.add_arg(&table);
    config.add_arg(&later_table);

    // The second parameter of the same type is stored but not returned: lookups by type stop at
    // the first, so "first" still reads 7, not 1.
    EXPECT_EQ(config.get_param(COUNT), &frames);
    EXPECT_EQ(config.get_param_size(COUNT), 3u);
    EXPECT_EQ(config.get_param_value(COUNT, std::string("first")), 7u);
    EXPECT_EQ(config.get_arg(DEVDB_ARGUMENT_IP_INFO), &table);
    EXPECT_EQ(config.get_arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP), nullptr);
    // Both arguments are counted, so a duplicate type adds an entry rather than replacing one.
    EXPECT_EQ(config.number_of_args(), 2u);
}

TEST_F(BlockConfig, WritesReachEveryHolderOfTheParameter) {
    // The copy holds the same parameter pointer, not a copy of its values.
    ORBEX_BLOCK_CONFIG copy = config;
    ORBEX_BLOCK_CONFIG other;
    other.add_param(&frames);

    config.set_param_value(COUNT, 2u, 11);
    config.set_param_value(COUNT, std::string("first"), 12);
    config.set_param_value(COUNT, 1u, 13);                     // no element: nothing changes
    config.set_param_value(COUNT, std::string("middle"), 14);  // likewise
    for (const ORBEX_BLOCK_CONFIG* reader : {&config, &copy, &other}) {
        uint32_t length = 0;
        std::unique_ptr<uint32_t[]> values(reader->get_param_values(COUNT, length));
        // Offset 0 ("first") now holds 12 and offset 2 holds 11; offset 1 stays 0.
        EXPECT_EQ(std::vector<uint32_t>(values.get(), values.get() + length), (std::vector<uint32_t>{12, 0, 11}));
    }
}

TEST_F(BlockConfig, MissingParameterOrEmptyNameIsAnInternalError) {
    uint32_t length = 0;
    struct CASE {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    // Each call is wrapped in a std::function so lambdas of different types share one table. The
    // missing-parameter read with an empty name reports "p != nullptr", so the parameter lookup is
    // checked before the name.
    const CASE cases[] = {
        {"read by name, empty", [&] { config.get_param_value(COUNT, std::string()); }, "!name.empty()"},
        {"write by name, empty", [&] { config.set_param_value(COUNT, std::string(), 1); }, "!name.empty()"},
        {"read by name, missing", [&] { config.get_param_value(BITS, std::string()); }, "p != nullptr"},
        {"write by name, missing", [&] { config.set_param_value(BITS, std::string("x"), 1); }, "p != nullptr"},
        {"read by offset, missing", [&] { config.get_param_value(BITS, 0u); }, "p != nullptr"},
        {"write by offset, missing", [&] { config.set_param_value(BITS, 0u, 1); }, "p != nullptr"},
        {"values, missing", [&] { delete[] config.get_param_values(BITS, length); }, "p != nullptr"},
    };
    for (const CASE& c : cases) EXPECT_EQ(internal_error_text(c.call), c.text) << c.what;
}

}  // namespace
