// File-system steps of the host's output set that need more than std::filesystem gives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Removes the entry `name` of the directory open as `parent`, with everything below it;
// directories of a previous run that were made read-only are opened up first. Uses only
// calls that are safe in a signal handler, which removes an interrupted run's files with
// it. True when the entry is gone.
bool remove_tree(int parent, const char* name);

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

// Flushes a directory's entries to the disk; the reason when that fails, else empty.
std::string sync_directory(const std::string& path);
