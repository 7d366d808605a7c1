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
#include <filesystem>
#include <system_error>

namespace {

bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Lets the owner remove the entries of the directory `name` in `parent`: a previous set's
// directory may have been made read-only. Its other mode bits stay.
void open_up(int parent, const char* name) {
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode) &&
        (status.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(parent, name, (status.st_mode & 07777) | S_IRWXU, 0);
}

// Closes a directory without losing the reason of the step that failed before.
void close_keeping_errno(int dir) {
    const int error = errno;
    ::close(dir);
    errno = error;
}

// What one pass over a directory's entries left.
enum class PASS { EMPTY, ONLY_LAST, DESCEND, FAILED };

// Removes every entry of the open directory that goes without descending: files, links
// and empty directories; `last` (null for none) is left. On DESCEND, `child` names a
// directory that is not empty.
PASS remove_entries(int dir, const char* last, char (&child)[256]) {
    alignas(dirent64) char buffer[1024];
    // Removing entries while reading may make a pass skip some: pass again until one
    // removes nothing.
    for (;;) {
        bool removed = false;
        bool last_seen = false;
        ::lseek(dir, 0, SEEK_SET);
        ssize_t size = 0;
        while ((size = ::getdents64(dir, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (is_dot_entry(name)) continue;
                if (last != nullptr && std::strcmp(name, last) == 0) {
                    last_seen = true;
                    continue;
                }
                if (entry->d_type != DT_DIR) {
                    if (::unlinkat(dir, name, 0) == 0 || errno == ENOENT) {
                        removed = true;
                        continue;
                    }
                    // The type was not told, and it is a directory.
                    if (errno != EISDIR && errno != EPERM) return PASS::FAILED;
                }
                if (::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT) {
                    removed = true;
                    continue;
                }
                if (errno != ENOTEMPTY && errno != EEXIST) return PASS::FAILED;
                std::strncpy(child, name, sizeof child - 1);
                child[sizeof child - 1] = '\0';
                return PASS::DESCEND;
            }
        }
        if (size < 0) return PASS::FAILED;
        if (!removed) return last_seen ? PASS::ONLY_LAST : PASS::EMPTY;
    }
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

bool remove_tree(int parent, const char* name, const char* last) {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    open_up(parent, name);
    int dir = open_folder(parent, name);
    // Depth-first with one directory open at a time, climbing back through "..": no
    // recursion and no list of names, so any depth goes, and a signal handler may call it.
    // An emptied directory goes in its parent's next pass.
    size_t depth = 0;
    char child[256];
    while (dir >= 0) {
        const PASS pass = remove_entries(dir, depth == 0 ? last : nullptr, child);
        int next = -1;
        if (pass == PASS::DESCEND) {
            open_up(dir, child);
            next = open_folder(dir, child);
            ++depth;
        } else if (pass == PASS::FAILED) {
            close_keeping_errno(dir);
            return false;
        } else if (depth == 0) {
            // The mark goes only once nothing else is left, so the directory is known for
            // what it is to its last entry.
            const bool emptied = pass == PASS::EMPTY || ::unlinkat(dir, last, 0) == 0 || errno == ENOENT;
            close_keeping_errno(dir);
            return emptied && (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
        } else {
            next = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            --depth;
        }
        close_keeping_errno(dir);
        dir = next;
    }
    return false;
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

std::string full_path(const std::string& path) {
    std::error_code error;
    return std::filesystem::absolute(path, error).lexically_normal().string();
}

void HOST_FD::reset(int fd) {
    if (m_fd >= 0) close_keeping_errno(m_fd);
    m_fd = fd;
}

int open_folder(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool folder_entries(int folder, std::vector<std::string>& names) {
    // A stream of its own: the caller's descriptor stays open, and where it was.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    DIR* stream = ::fdopendir(listed);
    if (stream == nullptr) {
        close_keeping_errno(listed);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (!is_dot_entry(entry->d_name)) names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(stream);
    errno = error;
    return error == 0;
}

std::string sync_directory(const std::string& path) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return reason();
    const std::string problem = ::fsync(dir) == 0 ? "" : reason();
    ::close(dir);
    return problem;
}
