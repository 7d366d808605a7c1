#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_top_bitstream_support.h"

namespace fs = std::filesystem;

namespace {

using namespace top_bitstream_test;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_all(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class TopBitstreamFile : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs tests as parallel processes: each gets its own directory.
        dir_ = fs::path(::testing::TempDir()) /
               ("orbex_top_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "top.bin";
        top_.add_bitfield(reinterpret_cast<uint8_t*>(first_), 3, ORBEX_TK_BLOCK_ROUTING{0}, true, false);
        top_.add_bitfield(reinterpret_cast<uint8_t*>(second_), 4, ORBEX_TK_BLOCK_ROUTING{1}, true, true);
    }
    void TearDown() override { fs::remove_all(dir_); }
    size_t files_in_dir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    fs::path path_;
    char first_[3] = {'A', 'B', 'C'};
    char second_[4] = {'d', 'e', 'f', 'g'};
    ORBEX_TK_TOP_BITSTREAM top_;
};

TEST_F(TopBitstreamFile, WritesTheBytesOfARangeOverAnEarlierFile) {
    struct CASE {
        ORBEX_OUTPUT_FORMAT format;
        uint32_t first;
        uint32_t last;
        bool append;
        bool result;
        const char* file;
    };
    const CASE cases[] = {
        {ORBEX_OUTPUT_BINARY, 0, 1, false, true, "ABCdefg"},
        {ORBEX_OUTPUT_BINARY, 1, 1, false, true, "defg"},
        {ORBEX_OUTPUT_BINARY, 1, 1, true, true, "olddefg"},
        {ORBEX_OUTPUT_BINARY, 0, 0, true, true, "oldABC"},
        // An empty range still makes the file.
        {ORBEX_OUTPUT_BINARY, 3, 1, false, true, ""},
        {ORBEX_OUTPUT_BINARY, 3, 1, true, true, "old"},
        // A range past the list fails and leaves the earlier file whole.
        {ORBEX_OUTPUT_BINARY, 0, 2, false, false, "old"},
        {ORBEX_OUTPUT_BINARY, 5, 9, true, false, "old"},
        {ORBEX_OUTPUT_HEX, 0, 1, false, true, "old"},
        {ORBEX_OUTPUT_BITS, 0, 9, false, true, "old"},
    };
    for (const CASE& c : cases) {
        write_all(path_, "old");
        EXPECT_EQ(top_.write_to_file(path_.string(), c.format, c.first, c.last, c.append), c.result)
            << c.format << " " << c.first << ".." << c.last << " " << c.append;
        EXPECT_EQ(read_all(path_), c.file) << c.format << " " << c.first << ".." << c.last << " " << c.append;
        EXPECT_EQ(files_in_dir(), 1u);
    }
}

TEST_F(TopBitstreamFile, TextFormatsAndBadRangesCreateNoFile) {
    EXPECT_TRUE(top_.write_to_file(path_.string(), ORBEX_OUTPUT_HEX, 0, 1, false));
    EXPECT_FALSE(top_.write_to_file(path_.string(), ORBEX_OUTPUT_BINARY, 0, 2, false));
    EXPECT_EQ(files_in_dir(), 0u);
}

TEST_F(TopBitstreamFile, UnopenablePathFails) {
    EXPECT_FALSE(top_.write_to_file((dir_ / "missing" / "top.bin").string(), ORBEX_OUTPUT_BINARY, 0, 1, false));
    EXPECT_EQ(files_in_dir(), 0u);
}

// After a merge the host keeps only the buffers of whole-block fields: a short field's
// bytes were copied into a block of the object's, so what the host does to its buffer
// afterwards no longer reaches the file, while a whole-block field is still read there.
TEST_F(TopBitstreamFile, OnlyWholeBlockFieldsStayBorrowedAfterAMerge) {
    // Blocks of 4 bytes: field 0 (3 bytes) is copied into a block, field 1 (4 bytes, a
    // run of its own) keeps its place and the host's pointer.
    EXPECT_TRUE(top_.merge_by_routing(4, 0, 1, false, ORBEX_SHA_256).empty());
    ASSERT_EQ(top_.get_bitfield_count(), 2u);
    EXPECT_NE(top_.get_bitfield_data(0), reinterpret_cast<uint8_t*>(first_));
    EXPECT_EQ(top_.get_bitfield_data(1), reinterpret_cast<uint8_t*>(second_));

    first_[0] = 'Q';
    second_[0] = 'Q';
    ASSERT_TRUE(top_.write_to_file(path_.string(), ORBEX_OUTPUT_BINARY, 0, 1, false));
    EXPECT_EQ(read_all(path_), std::string("ABC\0Qefg", 8));
}

TEST_F(TopBitstreamFile, FieldWithoutBytesIsAnInternalErrorAndWritesNothing) {
    top_.add_bitfield(nullptr, 5, ORBEX_TK_BLOCK_ROUTING{0}, true, false);
    write_all(path_, "old");
    EXPECT_EQ(internal_error_text([&] { top_.write_to_file(path_.string(), ORBEX_OUTPUT_BINARY, 0, 2, false); }),
              "field 2 of the top bitstream has 5 bytes but no data");
    EXPECT_EQ(read_all(path_), "old");
    EXPECT_EQ(files_in_dir(), 1u);
    // An empty field needs no bytes.
    top_.add_bitfield(nullptr, 0, ORBEX_TK_BLOCK_ROUTING{0}, true, false);
    EXPECT_TRUE(top_.write_to_file(path_.string(), ORBEX_OUTPUT_BINARY, 3, 3, false));
    EXPECT_EQ(read_all(path_), "");
}

}  // namespace
