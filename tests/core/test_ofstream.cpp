#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "orbex/korlan_ofstream.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs tests as parallel processes: each gets its own directory.
        dir_ = fs::path(::testing::TempDir()) /
               ("orbex_ofstream_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "out.txt").string();
    }
    size_t files_in_dir() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string path_;
};

TEST_F(OutputFile, AppearsOnlyWhenClosed) {
    korlan_ofstream out;
    ASSERT_TRUE(out.open_text(path_, 1));
    ASSERT_TRUE(out.good());
    out << "hello\n";
    EXPECT_FALSE(fs::exists(path_));
    out.close();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(read_all(path_), "hello\n");
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(OutputFile, OpenTextOnlyForHexFormat) {
    korlan_ofstream out;
    EXPECT_FALSE(out.open_text(path_, 3));
    EXPECT_FALSE(out.is_open());
}

TEST_F(OutputFile, SecondOpenIsIgnored) {
    korlan_ofstream out;
    out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    out.open((dir_ / "other.txt").string(), std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    out << "x";
    out.close();
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_FALSE(fs::exists(dir_ / "other.txt"));
}

TEST_F(OutputFile, FailedOrAbandonedWriteKeepsTheEarlierFile) {
    {
        korlan_ofstream out;
        out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
        out << "earlier";
    }
    ASSERT_EQ(read_all(path_), "earlier");
    {
        korlan_ofstream out;
        out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
        out << "partial";
        out.setstate(std::ios::badbit);
        out.close();
        EXPECT_TRUE(out.fail());
    }
    EXPECT_EQ(read_all(path_), "earlier");
    try {
        korlan_ofstream out;
        out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
        out << "interrupted";
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(read_all(path_), "earlier");
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(OutputFile, AppendKeepsEarlierBytes) {
    for (const char* part : {"ab", "cd"}) {
        korlan_ofstream out;
        out.open(path_, std::ios::out | std::ios::binary | std::ios::app, korlan_ofstream::SHARE_DENY_NONE);
        out << part;
    }
    EXPECT_EQ(read_all(path_), "abcd");
}

TEST_F(OutputFile, UnwritableDirectoryFails) {
    korlan_ofstream out;
    out.open((dir_ / "missing" / "out.txt").string(), std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(out.is_open());
}

}  // namespace
