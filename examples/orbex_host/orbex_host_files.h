// File-system steps of the host's output set that need more than std::filesystem gives.
#pragma once

#include <string>

// Removes the entry `name` of the directory open as `parent`, with everything below it;
// directories of a previous run that were made read-only are opened up first. Uses only
// calls that are safe in a signal handler, which removes an interrupted run's files with
// it. True when the entry is gone.
bool remove_tree(int parent, const char* name);

// Checks a file that was just written: it can still grow by one byte (a write that
// stopped at a full disk or at the file-size limit left it unable to) and its bytes reach
// the disk. Returns the reason when not, else an empty string.
std::string check_written_file(const std::string& path);

// Flushes a directory's entries to the disk; the reason when that fails, else empty.
std::string sync_directory(const std::string& path);
