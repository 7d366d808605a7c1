#include "orbex_host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Deeper trees are left alone: a signal handler runs on the interrupted code's stack.
constexpr int MAX_TREE_DEPTH = 32;

bool remove_at(int parent, const char* name, int depth);

bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes every entry of the open directory; true when it is empty afterwards.
bool empty_directory(int dir, int depth) {
    alignas(dirent64) char buffer[1024];
    // Removing entries while reading may make a pass skip some: pass again until one
    // finds nothing left, or removes nothing.
    for (;;) {
        bool found = false;
        bool removed = false;
        ::lseek(dir, 0, SEEK_SET);
        ssize_t size = 0;
        while ((size = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (is_dot_entry(entry->d_name)) continue;
                found = true;
                if (depth < MAX_TREE_DEPTH && remove_at(dir, entry->d_name, depth + 1)) removed = true;
            }
        }
        if (size < 0) return false;
        if (!found) return true;
        if (!removed) return false;
    }
}

bool remove_at(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    // A directory, perhaps made read-only: make it ours to empty.
    ::fchmodat(parent, name, S_IRWXU, 0);
    const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    const bool emptied = empty_directory(dir, depth);
    ::close(dir);
    return emptied && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

std::string reason() {
    return std::strerror(errno);
}

}  // namespace

bool remove_tree(int parent, const char* name) {
    return remove_at(parent, name, 0);
}

std::string check_written_file(const std::string& path) {
    // Creating it when missing tells why the writer could not.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) return reason();
    std::string problem;
    struct stat status {};
    const char probe = 0;
    if (::fstat(file, &status) != 0 || ::pwrite(file, &probe, 1, status.st_size) != 1 ||
        ::ftruncate(file, status.st_size) != 0 || ::fsync(file) != 0) {
        problem = reason();
    }
    ::close(file);
    return problem;
}

std::string sync_directory(const std::string& path) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return reason();
    const std::string problem = ::fsync(dir) == 0 ? "" : reason();
    ::close(dir);
    return problem;
}
