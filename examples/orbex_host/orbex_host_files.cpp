#include "orbex_host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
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

volatile sig_atomic_t g_file_size_limit_hits = 0;

void on_file_size_limit(int) {
    g_file_size_limit_hits = g_file_size_limit_hits + 1;
}

// Why the existing `prefix` of `path` is no folder that more can be made in; empty when
// it is one.
std::string not_a_folder(const std::string& prefix, const std::string& path) {
    struct stat status {};
    if (::stat(prefix.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? "" : std::strerror(ENOTDIR);
    const int stat_error = errno;
    char target[PATH_MAX];
    const ssize_t size = ::readlink(prefix.c_str(), target, sizeof target - 1);
    if (stat_error == ENOENT && size >= 0) {
        target[size] = '\0';
        return (prefix == path ? "a" : prefix + " is a") + std::string(" symbolic link to ") + target +
               ", which does not exist";
    }
    return std::strerror(stat_error);
}

}  // namespace

bool remove_tree(int parent, const char* name) {
    return remove_at(parent, name, 0);
}

std::string make_directories(const std::string& path, std::vector<size_t>& made) {
    if (path.empty()) return std::strerror(ENOENT);
    // Each prefix that ends a component, from the outermost; "/" itself is never made.
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && (path[end] != '/' || path[end - 1] == '/')) continue;
        const std::string prefix = path.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) == 0) {
            made.push_back(end);
            continue;
        }
        if (errno != EEXIST) return reason();
        if (std::string why = not_a_folder(prefix, path); !why.empty()) return why;
    }
    return "";
}

void count_file_size_limit_hits() {
    struct sigaction action {};
    action.sa_handler = on_file_size_limit;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

unsigned file_size_limit_hits() {
    return static_cast<unsigned>(g_file_size_limit_hits);
}

std::string check_written_file(const std::string& path, bool limit_hit) {
    // Creating it when missing tells why the writer could not.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) return reason();
    std::string problem;
    struct stat status {};
    struct rlimit limit {};
    const char probe = 0;
    if (::fstat(file, &status) != 0 || ::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        problem = reason();
    } else if (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(status.st_size) >= limit.rlim_cur) {
        // A probe byte would only meet the limit: whether the file is whole tells the writes.
        if (limit_hit) problem = std::strerror(EFBIG);
    } else if (::pwrite(file, &probe, 1, status.st_size) != 1 || ::ftruncate(file, status.st_size) != 0) {
        problem = reason();
    }
    if (problem.empty() && ::fsync(file) != 0) problem = reason();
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
