/*
 * Tests korlan_ofstream as a POSIX file writer. Bytes appear at the path once flushed, and
 * closing, destroying or unwinding past the stream all keep the output. Opening truncates the
 * existing file in place, so its inode, permissions and hard links stay the same. Appending,
 * writing through symbolic links and writing to a FIFO are also checked, as are the failure cases.
 * Each test works in its own temporary directory, and files_in_dir shows that no extra files are
 * left beside the output.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "orbex/korlan_ofstream.h"

namespace fs = std::filesystem;

namespace {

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

// Uses lstat, so a symbolic link reports on itself rather than on its target. A failed call is
// recorded as a test failure and gives back a zeroed struct.
struct stat status_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs tests as parallel processes: each gets its own directory.
        dir_ = fs::path(::testing::TempDir()) /
               ("orbex_ofstream_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid()));
        // Removes anything left from an earlier run with the same test name and process id.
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

TEST_F(OutputFile, BytesAreAtThePathOnceFlushed) {
    korlan_ofstream out;
    // Format 1 is accepted by open_text, while format 3 is refused in OpenTextOnlyForHexFormat.
    ASSERT_TRUE(out.open_text(path_, 1));
    ASSERT_TRUE(out.good());
    out << "hello\n";
    out.flush();
    // The text can be read before close, so the bytes go straight to the file at the path.
    EXPECT_EQ(read_all(path_), "hello\n");
    out.close();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(read_all(path_), "hello\n");
    EXPECT_EQ(files_in_dir(), 1u);
}

// Before each way of finishing, the file is refilled with older text, so reading back only "text"
// also shows that the open truncated it.
TEST_F(OutputFile, EveryWayOfFinishingKeepsTheOutput) {
    const std::pair<const char*, std::function<void(const std::string&)>> finishes[] = {
        {"closed as a standard stream",
         [](const std::string& path) {
             korlan_ofstream out;
             out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
             // Because close is not virtual, calling it through a std::ofstream reference runs
             // std::ofstream::close, and the output must survive that too.
             std::ofstream& plain = out;
             plain << "text";
             plain.close();
             EXPECT_FALSE(plain.fail());
         }},
        {"destroyed",
         [](const std::string& path) {
             korlan_ofstream out;
             out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
             out << "text";
         }},
        {"destroyed while an error unwinds",
         [](const std::string& path) {
             // Here the destructor runs while the exception unwinds the stack.
             try {
                 korlan_ofstream out;
                 out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
                 out << "text";
                 throw std::runtime_error("writer failed");
             } catch (const std::runtime_error&) {
             }
         }},
    };
    for (const auto& [how, finish] : finishes) {
        write_all(path_, "earlier content");
        finish(path_);
        EXPECT_EQ(read_all(path_), "text") << how;
        EXPECT_EQ(files_in_dir(), 1u) << how;
    }
}

TEST_F(OutputFile, OpeningTruncatesInPlace) {
    write_all(path_, "earlier content");
    const struct stat before = status_of(path_);
    korlan_ofstream out;
    out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    // The file is empty right after open, before anything is written.
    EXPECT_EQ(fs::file_size(path_), 0u);
    out << "new";
    out.close();
    EXPECT_EQ(read_all(path_), "new");
    EXPECT_EQ(status_of(path_).st_ino, before.st_ino);
}

TEST_F(OutputFile, PermissionsAndHardLinksStay) {
    write_all(path_, "earlier");
    // A mode that no usual umask gives a new file.
    ASSERT_EQ(::chmod(path_.c_str(), 0604), 0);
    const fs::path alias = dir_ / "alias.txt";
    // The hard link shares the file's inode. If the file were replaced by a new one, the alias
    // would keep the old text and the link count would fall to 1.
    fs::create_hard_link(path_, alias);
    {
        korlan_ofstream out;
        out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
        out << "rewritten";
    }
    const struct stat after = status_of(path_);
    // The mask drops the file-type bits and keeps only the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(status_of(alias).st_ino, after.st_ino);
    EXPECT_EQ(read_all(alias), "rewritten");
}

TEST_F(OutputFile, AppendingWritesOntoTheSameFile) {
    write_all(path_, "ab");
    const struct stat before = status_of(path_);
    for (const char* part : {"cd", "ef"}) {
        korlan_ofstream out;
        // In append mode each opening adds its part after the earlier content: "ab", then "cd",
        // then "ef".
        out.open(path_, std::ios::out | std::ios::binary | std::ios::app, korlan_ofstream::SHARE_DENY_NONE);
        out << part;
    }
    EXPECT_EQ(read_all(path_), "abcdef");
    EXPECT_EQ(status_of(path_).st_ino, before.st_ino);
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(OutputFile, SymbolicLinksAreWrittenThrough) {
    // One link to a file of this directory, one to a device.
    const fs::path target = dir_ / "target.txt";
    write_all(target, "earlier");
    const std::pair<fs::path, fs::path> links[] = {{dir_ / "to_file", target}, {dir_ / "to_device", "/dev/null"}};
    for (const auto& [link, points_to] : links) {
        fs::create_symlink(points_to, link);
        korlan_ofstream out;
        out.open(link.string(), std::ios::out | std::ios::binary, korlan_ofstream::SHARE_DENY_NONE);
        ASSERT_TRUE(out.is_open()) << link;
        out << "through";
        out.close();
        EXPECT_FALSE(out.fail()) << link;
        // After the write, the link is still a link and still points to the same place.
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), points_to);
    }
    EXPECT_EQ(read_all(target), "through");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // The target and the two links give 3 entries.
    EXPECT_EQ(files_in_dir(), 3u);
}

TEST_F(OutputFile, PipeAtThePathGetsTheBytes) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // The reader end first, without blocking, so that opening the writer end cannot wait.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    korlan_ofstream out;
    out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    ASSERT_TRUE(out.is_open());
    out << "piped";
    out.flush();
    char buffer[16] = {};
    // A non-blocking read returns the 5 bytes because flush has already pushed them; the zeroed
    // buffer ends the string.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "piped");
    out.close();
    ::close(reader);
    // Writing does not replace the FIFO with a regular file.
    EXPECT_TRUE(fs::is_fifo(path_));
    EXPECT_EQ(files_in_dir(), 1u);
}

TEST_F(OutputFile, OpenTextOnlyForHexFormat) {
    korlan_ofstream out;
    EXPECT_FALSE(out.open_text(path_, 3));
    EXPECT_FALSE(out.is_open());
}

// A second open while the stream is already open is ignored: "x" goes to the first path, and
// other.txt is never created.
TEST_F(OutputFile, SecondOpenIsIgnored) {
    korlan_ofstream out;
    out.open(path_, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    out.open((dir_ / "other.txt").string(), std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    out << "x";
    out.close();
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_FALSE(fs::exists(dir_ / "other.txt"));
}

// When the parent directory is missing, open sets the fail state and leaves the stream closed.
TEST_F(OutputFile, UnwritableDirectoryFails) {
    korlan_ofstream out;
    out.open((dir_ / "missing" / "out.txt").string(), std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(out.is_open());
}

}  // namespace
