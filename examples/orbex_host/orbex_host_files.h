// File-system steps of the host's output set that need more than std::filesystem gives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Removes the entry `name` of the directory open as `parent`, with everything below it,
// at any depth; directories of a previous run that were made read-only are opened up
// first, their other mode bits kept. When `last` is given, the entry of that name in
// `name` goes only after every other one, so that a removal cut short leaves it as long as
// anything else is left. The tree must be the caller's alone while it goes: the removal
// climbs back up through "..". Uses only calls that are safe in a signal handler, which
// removes an interrupted run's files with it. True when the entry is gone; else errno
// tells why not.
bool remove_tree(int parent, const char* name, const char* last = nullptr);

// Makes `path` and every missing folder above it, as `mkdir -p` does. Appends to `made`
// the length of each prefix of `path` that names a folder made here, outermost first, so
// that a run which fails can take away exactly those. Returns the reason when a folder
// cannot be made (naming a dangling symbolic link as such), else an empty string.
std::string make_directories(const std::string& path, std::vector<size_t>& made);

// A write that meets the file-size limit fails with EFBIG instead of the signal ending
// the host in the middle of the set; each such write is counted.
void count_file_size_limit_hits();
// Writes the file-size limit refused since count_file_size_limit_hits.
unsigned file_size_limit_hits();

// Checks a file that was just written: its bytes reach the disk, and it can still grow
// by one byte (a write that stopped at a full disk left it unable to). A file that
// reaches the file-size limit cannot grow either, yet may be whole: it was cut short only
// when `limit_hit` (a write met the limit while it was written). Returns the reason when
// not whole, else an empty string.
std::string check_written_file(const std::string& path, bool limit_hit);

// The full path under which the library opens a file it writes: absolute, without "."
// and ".." steps.
std::string full_path(const std::string& path);

// Flushes a directory's entries to the disk; the reason when that fails, else empty.
std::string sync_directory(const std::string& path);

// An open file descriptor, closed when this goes; the errno of the step before stays.
class HOST_FD {
public:
    explicit HOST_FD(int fd = -1) : m_fd(fd) {}
    ~HOST_FD() { reset(); }
    HOST_FD(const HOST_FD&) = delete;
    HOST_FD& operator=(const HOST_FD&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1);

private:
    int m_fd;
};

// Opens the folder `name` in the folder open as `parent` as a folder itself: a symbolic
// link there is not followed and fails the open (ELOOP, ENOTDIR).
int open_folder(int parent, const char* name);

// The names of the entries of the open folder `folder`, "." and ".." left out; false with
// errno telling why when they cannot be read.
bool folder_entries(int folder, std::vector<std::string>& names);
