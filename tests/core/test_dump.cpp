#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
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

// The dump text written the plain way, one byte at a time: hexadecimal lines show their
// bytes last to first with the comment behind the first line; bit text shows each byte
// bit 0 first, all on one line.
std::string reference_dump(int format, const std::vector<uint8_t>& bytes, uint32_t bytes_per_line,
                           const std::string& comment) {
    std::string text;
    if (format == 3) {
        for (uint8_t byte : bytes)
            for (int bit = 0; bit < 8; ++bit) text += ((byte >> bit) & 1) != 0 ? '1' : '0';
        return text + "\n";
    }
    std::vector<uint8_t> line;
    bool first = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        line.push_back(bytes[i]);
        if (i % bytes_per_line == bytes_per_line - 1 || i + 1 == bytes.size()) {
            for (size_t k = line.size(); k-- > 0;) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02X", line[k]);
                text += digits;
            }
            if (first && !comment.empty()) text += "\t// " + comment;
            text += "\n";
            line.clear();
            first = false;
        }
    }
    return text;
}

// Keeps what the dump writes and the largest piece handed over at once.
class RECORDING_BUFFER : public std::streambuf {
public:
    std::string text;
    std::streamsize largest_write = 0;
    size_t writes = 0;
    bool failing = false;  // takes nothing, as a full disk

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (failing) return 0;
        text.append(s, static_cast<size_t>(n));
        largest_write = std::max(largest_write, n);
        ++writes;
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }
};

// Dumps whose text ends just before, on and just after a chunk's end, spans several
// chunks, or has a line or a comment longer than a chunk, read the same as the plain
// form, and the stream never gets more than one chunk at a time.
TEST(Dump, ChunkedTextMatchesThePlainForm) {
    constexpr uint32_t CHUNK = DUMP_CHUNK_BYTES;
    const std::string long_comment(CHUNK + 3, 'c');
    struct CASE {
        int format;  // 1 or 3 through dump_data; 0: dump_hex_words with bytes_per_line
        uint32_t size;
        uint32_t bytes_per_line;
        std::string comment;
    } cases[] = {
        // Bit text: 8 characters a byte and the newline.
        {3, CHUNK / 8 - 1, 0, ""},
        {3, CHUNK / 8, 0, ""},
        {3, CHUNK / 8 + 1, 0, ""},
        {3, CHUNK - 1, 0, ""},
        {3, CHUNK, 0, ""},
        {3, CHUNK + 1, 0, ""},
        {3, 0, 0, ""},
        {3, 1, 0, ""},
        {3, 12345, 0, "ignored"},
        // Hexadecimal text: 5 characters a word, 3 for an odd last byte.
        {1, 2 * (CHUNK / 5), 0, ""},
        {1, 2 * (CHUNK / 5) + 1, 0, ""},
        {1, 2 * (CHUNK / 5) + 2, 0, ""},
        {1, 2 * (CHUNK / 5) - 1, 0, "X"},
        {1, 2 * (CHUNK / 5), 0, "X"},
        {1, CHUNK - 1, 0, "CRAM - Index 7 - 65535 Bytes"},
        {1, CHUNK, 0, ""},
        {1, CHUNK + 1, 0, "X"},
        {1, 3, 0, long_comment},
        {1, CHUNK + 1, 0, long_comment},
        {0, CHUNK + 1, 3, "c"},
        {0, CHUNK - 1, 7, ""},
        {0, CHUNK + 5, CHUNK / 2 + 1, "c"},
        {0, 3 * CHUNK + 1, CHUNK, ""},
    };
    std::vector<uint8_t> bytes(3 * CHUNK + 5);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 7 + 3);

    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.size << " bytes, " << c.bytes_per_line
                                        << " a line, comment of " << c.comment.size());
        const std::vector<uint8_t> data(bytes.begin(), bytes.begin() + c.size);
        RECORDING_BUFFER buffer;
        std::ostream out(&buffer);
        if (c.format == 0) {
            dump_hex_words(out, data.data(), c.size, c.bytes_per_line, c.comment);
        } else {
            dump_data(out, c.format, data.data(), c.size, c.comment);
        }
        const std::string expected =
            reference_dump(c.format == 3 ? 3 : 1, data, c.format == 0 ? c.bytes_per_line : 2, c.comment);
        EXPECT_EQ(buffer.text.size(), expected.size());
        EXPECT_TRUE(buffer.text == expected);
        EXPECT_LE(buffer.largest_write, std::streamsize{CHUNK});
    }
}

// Rows dumped through a batch reach the stream as the same text, in whole chunks but the
// last; a stream that takes nothing is left failed, as a direct dump leaves it.
TEST(Dump, BatchedRowsReachTheStreamInWholeChunks) {
    constexpr size_t CHUNK = DUMP_CHUNK_BYTES;
    std::vector<uint8_t> row(288);
    RECORDING_BUFFER direct_buffer, batched_buffer;
    std::ostream direct(&direct_buffer), batched(&batched_buffer);
    {
        ORBEX_DUMP_BATCH batch(batched);
        for (uint32_t r = 0; r < 100; ++r) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(r * 7 + i * 13);
            dump_data(direct, 3, row.data(), static_cast<uint32_t>(row.size()), "");
            dump_data(batch.stream(), 3, row.data(), static_cast<uint32_t>(row.size()), "");
        }
        batch.flush();
        EXPECT_EQ(batched_buffer.text.size(), 100u * (8 * 288 + 1));
        dump_data(batch.stream(), 3, row.data(), 1, "");  // handed over when the batch ends
    }
    dump_data(direct, 3, row.data(), 1, "");
    EXPECT_TRUE(batched_buffer.text == direct_buffer.text);
    EXPECT_EQ(batched_buffer.writes, (batched_buffer.text.size() - 9 + CHUNK - 1) / CHUNK + 1);
    EXPECT_EQ(batched_buffer.largest_write, std::streamsize{CHUNK});

    RECORDING_BUFFER full_disk;
    full_disk.failing = true;
    std::ostream out(&full_disk);
    ORBEX_DUMP_BATCH batch(out);
    dump_data(batch.stream(), 3, row.data(), static_cast<uint32_t>(row.size()), "");
    EXPECT_TRUE(out.good());  // nothing handed over yet
    batch.flush();
    EXPECT_FALSE(out.good());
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
