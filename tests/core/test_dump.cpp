#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_hex.h"
#include "platform/base/msg_internal_error.h"

namespace {

std::string dumped(int format, const std::vector<uint8_t>& bytes, const std::string& comment) {
    std::ostringstream out;
    dump_data(out, format, bytes.data(), static_cast<uint32_t>(bytes.size()), comment);
    return out.str();
}

TEST(Dump, HexAndBitText) {
    struct CASE {
        int format;
        std::vector<uint8_t> bytes;
        const char* comment;
        const char* expected;
    } cases[] = {
        {1, {0x34, 0x12, 0x78, 0x56}, "X", "1234\t// X\n5678\n"},
        {1, {0x34, 0x12, 0x78}, "", "1234\n78\n"},
        {1, {0xAB}, "CRAM - Index 0 - 1 Bytes", "AB\t// CRAM - Index 0 - 1 Bytes\n"},
        {1, {}, "ignored", ""},
        {3, {0x01}, "ignored", "10000000\n"},
        {3, {0x80, 0x0F}, "", "0000000111110000\n"},
        {2, {0x01, 0x02}, "X", ""},
        {0, {0x01}, "X", ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(dumped(c.format, c.bytes, c.comment), c.expected);
    }
}

TEST(Dump, WordsPerLineAndLongBuffers) {
    std::ostringstream out;
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    dump_hex_words(out, bytes, 5, 4, "c");
    EXPECT_EQ(out.str(), "04030201\t// c\n05\n");

    std::vector<uint8_t> large(200000, 0xA5);
    std::ostringstream big;
    dump_hex_words(big, large.data(), static_cast<uint32_t>(large.size()), 2, "");
    EXPECT_EQ(big.str().size(), 100000u * 5);
}

TEST(Dump, BadArgumentsAreInternalErrors) {
    std::ostringstream out;
    const uint8_t byte = 0;
    try {
        dump_hex_words(out, nullptr, 4, 2, "");
        FAIL();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "data != NULL && data_size > 0 && bytes_per_line > 0");
    }
    EXPECT_THROW(dump_hex_words(out, &byte, 1, 0, ""), MSG_INTERNAL_ERROR_EXCEPTION);
    EXPECT_EQ(out.str(), "");
}

TEST(Dump, HexString) {
    EXPECT_EQ(to_hex_string(0xABCD), "0000ABCD");
    EXPECT_EQ(to_hex_string(0), "00000000");
    EXPECT_EQ(to_hex_string(0xFFFFFFFFu), "FFFFFFFF");
}

}  // namespace
