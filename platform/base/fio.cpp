/*
 * Wraps std::filesystem and the C library so that errors come back as false, -1 or null instead of
 * exceptions. The path helpers make a path absolute against the current directory and then
 * normalise it lexically.
 */
#include "platform/base/fio.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool FIO_FILE_SYSTEM::exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::exists(fs::path(path), error);
}

int FIO_FILE_SYSTEM::mkdir(const std::string& path) {
    std::error_code error;
    if (path.empty()) return -1;
    fs::create_directories(fs::path(path), error);
    // Success means the path is a directory after the call. An existing directory gives 0; a
    // regular file at the path gives -1.
    return fs::is_directory(fs::path(path), error) ? 0 : -1;
}

FILE* FIO_FILE_SYSTEM::fopen(const std::string& path, const char* mode) {
    if (path.empty() || !mode) return nullptr;
    return std::fopen(path.c_str(), mode);
}

std::string FIO_PATH::full_directory() const {
    std::error_code error;
    fs::path full = fs::absolute(fs::path(m_path.empty() ? "." : m_path), error).lexically_normal();
    // A normalised path that ends in a separator has no filename and is kept whole. "a/b.txt"
    // gives the absolute "…/a/", while "a/" stays "…/a/".
    std::string directory = full.has_filename() ? full.parent_path().string() : full.string();
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

std::string fio_get_unc_full_path(const std::string& path) {
    std::error_code error;
    return fs::absolute(fs::path(path), error).lexically_normal().string();
}
