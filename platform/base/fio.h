// File-system helpers.
//
// Contract: paths are narrow strings in the platform's encoding. `full_directory`
// and `fio_get_unc_full_path` make a path absolute against the current directory
// without touching the file system beyond reading that directory.
#pragma once

#include <cstdio>
#include <string>

class FIO_FILE_SYSTEM {
public:
    static bool exists(const std::string& path);
    static bool exists(const char* path) { return path && exists(std::string(path)); }
    // Creates the directory and any missing parents; 0 on success (also when it
    // already exists as a directory), -1 on failure.
    static int mkdir(const std::string& path);
    // The C library's fopen; null on failure.
    static FILE* fopen(const std::string& path, const char* mode);
};

class FIO_PATH {
public:
    explicit FIO_PATH(std::string path) : m_path(std::move(path)) {}
    // The absolute directory part of the path, ending with "/".
    std::string full_directory() const;

private:
    std::string m_path;
};

// The absolute path under which an output file is opened.
std::string fio_get_unc_full_path(const std::string& path);
