#include "orbex_host_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include "orbex_host_files.h"

namespace fs = std::filesystem;

namespace {

// The entries of a set in DIR.
constexpr const char* SET_ENTRIES[] = {"bitstream.bin", "blocks.txt", "sectors", "expected"};
constexpr char STAGING_PREFIX[] = ".orbex-run-";
constexpr char STAGING_PATTERN[] = ".orbex-run-XXXXXX";
constexpr char NAME_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A staging directory is made with the sticky bit, which comes with the directory in one
// step: one of this mode that holds nothing but perhaps its mark is a run's that was
// killed outright before its mark was written.
constexpr mode_t STAGING_MODE = S_ISVTX | S_IRWXU;
// A staging directory is marked as the host's own by a file in it, with its text. What a
// run is at is told by the folders in it, made in this order; a later run (under the lock,
// so the run that made them is dead) recovers by them:
//
//   folder     what it means                               made by               recovery
//   new        the new set while it is written             the run               removed
//   moving     part of the previous set moved out of DIR   the swap              moves it back into DIR
//   aside      all of the previous set out of DIR; the     the swap, renaming    removes what stands under
//              new set going in                            moving                the set's names in DIR,
//                                                                                then renames it restoring
//   restoring  the previous set going back into DIR,       a recovery or a       moves it back into DIR
//              nothing of the new set left there           failed swap,
//                                                          renaming aside
//   in-place   the whole new set stands in DIR             the swap, renaming    nothing is put back: aside
//                                                          new, last             goes first, then the rest
//   retired    the previous set, only to be removed        the run, renaming     removed
//                                                          aside after in-place
//
// Then the staging directory goes, its mark last. Only the running user's own staging
// directories are recovered, and only when every one of these folders in it is a real
// folder of theirs: recovery renames through them.
constexpr char STAGING_MARK[] = "orbex_host.staging";
constexpr char STAGING_MARK_TEXT[] = "made by orbex_host: its outputs while they are written\n";
constexpr char NEW_SET[] = "new";
constexpr char MOVING[] = "moving";
constexpr char ASIDE[] = "aside";
constexpr char RESTORING[] = "restoring";
constexpr char IN_PLACE[] = "in-place";
constexpr char RETIRED[] = "retired";
constexpr const char* STATES[] = {NEW_SET, MOVING, ASIDE, RESTORING, IN_PLACE, RETIRED};

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// What the stop handler removes; filled in before it is armed.
struct STOP_CLEANUP {
    int dir_fd = -1;
    char staging[sizeof STAGING_PATTERN] = {};
    // The folders this run made for DIR: prefixes of `dir` of the lengths in `made`.
    char dir[PATH_MAX] = {};
    size_t made[PATH_MAX / 2] = {};
    size_t made_count = 0;
};
STOP_CLEANUP g_cleanup;
volatile sig_atomic_t g_armed = 0;
struct sigaction g_previous_actions[std::size(STOP_SIGNALS)];

// Removes a staging directory of the host's own. Its mark goes last and its mode stays,
// so that one whose removal is cut short is still known to the next run, which finishes it.
bool remove_staging(int dir_fd, const char* name) {
    return remove_tree(dir_fd, name, STAGING_MARK);
}

// Removes the folders this run made for DIR, innermost first; one that is not empty stays.
void remove_made_folders() {
    for (size_t i = g_cleanup.made_count; i-- > 0;) {
        g_cleanup.dir[g_cleanup.made[i]] = '\0';
        ::rmdir(g_cleanup.dir);
    }
    g_cleanup.made_count = 0;
}

void on_stop(int signal) {
    if (g_armed) remove_staging(g_cleanup.dir_fd, g_cleanup.staging);
    remove_made_folders();
    // End as the signal would have, so that the caller sees which one it was.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void install_stop_handlers() {
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) {
        ::sigaction(STOP_SIGNALS[i], nullptr, &g_previous_actions[i]);
        // A signal the caller chose to ignore (SIGINT of a background job) stays ignored.
        if (g_previous_actions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_stop;
        ::sigemptyset(&action.sa_mask);
        for (int other : STOP_SIGNALS) ::sigaddset(&action.sa_mask, other);
        ::sigaction(STOP_SIGNALS[i], &action, nullptr);
    }
}

void restore_stop_handlers() {
    for (size_t i = 0; i < std::size(STOP_SIGNALS); ++i) ::sigaction(STOP_SIGNALS[i], &g_previous_actions[i], nullptr);
}

// Once the new set is in place the run only finishes: a stop signal, waiting or to come,
// is dropped, so that the host never ends by a signal with the new set in place.
void ignore_stop_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    for (int signal : STOP_SIGNALS) ::sigaction(signal, &ignore, nullptr);
}

// Stop signals wait while this lives.
class STOP_SIGNALS_HELD {
public:
    STOP_SIGNALS_HELD() {
        sigset_t held;
        ::sigemptyset(&held);
        for (int signal : STOP_SIGNALS) ::sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &m_previous);
    }
    ~STOP_SIGNALS_HELD() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    STOP_SIGNALS_HELD(const STOP_SIGNALS_HELD&) = delete;
    STOP_SIGNALS_HELD& operator=(const STOP_SIGNALS_HELD&) = delete;

private:
    sigset_t m_previous;
};

std::string errno_text(int error = errno) {
    return std::strerror(error);
}

bool has_entry(int folder, const char* name) {
    struct stat status {};
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Moving a directory into another one rewrites its "..", which needs write permission
// on it; a previous set's directory may have been made read-only.
void make_movable(int dir_fd, const char* name) {
    struct stat status {};
    if (::fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode) &&
        ::faccessat(dir_fd, name, W_OK, AT_EACCESS) != 0)
        ::fchmodat(dir_fd, name, (status.st_mode & 07777) | S_IRWXU, 0);
}

// Puts back a previous set that a swap under way had moved aside: a swap that failed, or
// one that a dead run left half done. Each step leaves a state that names the next one, so
// a recovery that is itself cut short is taken up where it stopped, and entries already
// put back are never taken for new ones. 0 when nothing is left aside, else the errno of
// the first step that failed.
int restore_previous(int dir_fd, int staging) {
    if (has_entry(staging, ASIDE)) {
        // All of the previous set is aside: whatever stands under its names is new.
        for (const char* name : SET_ENTRIES) {
            if (!remove_tree(dir_fd, name)) return errno;
        }
        // From here DIR holds nothing of the new set.
        if (::renameat(staging, ASIDE, staging, RESTORING) != 0) return errno;
    }
    // Part of the previous set still in DIR, or part of it already put back: the rest
    // joins it.
    int failure = 0;
    auto failed = [&failure] {
        if (failure == 0) failure = errno;
    };
    for (const char* held : {MOVING, RESTORING}) {
        const HOST_FD aside(open_folder(staging, held));
        if (!aside.valid()) {
            if (errno != ENOENT) failed();
            continue;
        }
        for (const char* name : SET_ENTRIES) {
            if (has_entry(aside.get(), name) && ::renameat(aside.get(), name, dir_fd, name) != 0) failed();
        }
    }
    return failure;
}

// True when the staging directory `staging` holds a mark with its text; `owner` gets the
// user the mark belongs to.
bool read_mark(int staging, uid_t& owner) {
    // Not blocking on a named pipe in its place.
    const HOST_FD mark(::openat(staging, STAGING_MARK, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!mark.valid() || ::fstat(mark.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    owner = status.st_uid;
    char text[sizeof STAGING_MARK_TEXT] = {};
    const ssize_t size = ::read(mark.get(), text, sizeof text);
    return size == static_cast<ssize_t>(sizeof STAGING_MARK_TEXT - 1) &&
           std::memcmp(text, STAGING_MARK_TEXT, sizeof STAGING_MARK_TEXT - 1) == 0;
}

// Why a marked staging directory is none of the running user's to recover: it or its mark
// belongs to someone else, someone else may change it, or a state in it is no real folder
// of the user's (recovery renames through them). Empty when it is one.
std::string not_the_users(int staging, const struct stat& folder, uid_t mark_owner) {
    const uid_t user = ::geteuid();
    if (folder.st_uid != user) return "it belongs to user " + std::to_string(folder.st_uid);
    if (mark_owner != user)
        return std::string("its ") + STAGING_MARK + " belongs to user " + std::to_string(mark_owner);
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write in it";
    for (const char* state : STATES) {
        struct stat status {};
        if (::fstatat(staging, state, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return std::string(state) + " in it cannot be looked at: " + errno_text();
        }
        if (S_ISLNK(status.st_mode)) return std::string(state) + " in it is a symbolic link";
        if (!S_ISDIR(status.st_mode)) return std::string(state) + " in it is not a folder";
        if (status.st_uid != user)
            return std::string(state) + " in it belongs to user " + std::to_string(status.st_uid);
    }
    return "";
}

// What a run killed outright between making its staging directory and marking it leaves:
// a folder of the user's, of the staging mode, holding nothing but perhaps part of a mark.
bool is_unmarked_staging(int staging, const struct stat& folder) {
    if ((folder.st_mode & 07777) != STAGING_MODE || folder.st_uid != ::geteuid()) return false;
    std::vector<std::string> names;
    return folder_entries(staging, names) &&
           std::all_of(names.begin(), names.end(), [](const std::string& name) { return name == STAGING_MARK; });
}

// Makes a staging directory of a fresh name in DIR. Its name, or an empty string with
// errno telling why not.
std::string make_staging(int dir_fd) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = STAGING_PREFIX;
        while (name.size() < sizeof STAGING_PATTERN - 1)
            name += NAME_CHARACTERS[random() % (sizeof NAME_CHARACTERS - 1)];
        if (::mkdirat(dir_fd, name.c_str(), STAGING_MODE) == 0) return name;
        if (errno != EEXIST) return "";
    }
    return "";
}

// Marks a new staging directory as the host's own.
bool mark_staging(int staging) {
    const int mark = ::openat(staging, STAGING_MARK, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (mark < 0) return false;
    const size_t size = sizeof STAGING_MARK_TEXT - 1;
    const bool written = ::write(mark, STAGING_MARK_TEXT, size) == static_cast<ssize_t>(size);
    return ::close(mark) == 0 && written;
}

// Finishes what a dead run left in its staging directory `name`: the new set stays once
// it is in place, else the previous one is put back; then the directory goes.
void recover_dead_run(int dir_fd, int staging, const std::string& dir, const std::string& name) {
    const std::string path = (fs::path(dir) / name).string();
    auto cannot_remove = [&] {
        return std::runtime_error(dir + ": cannot remove " + path +
                                  ", the staging directory of an earlier run: " + errno_text());
    };
    if (has_entry(staging, IN_PLACE)) {
        // The previous set goes before the mark that keeps it from being put back.
        if (!remove_tree(staging, ASIDE)) throw cannot_remove();
    } else if (const int failure = restore_previous(dir_fd, staging); failure != 0) {
        throw std::runtime_error(dir + ": a run that died while putting its outputs in place left the previous " +
                                 "ones in " + path + " and they cannot be put back: " + errno_text(failure));
    }
    if (!remove_staging(dir_fd, name.c_str())) throw cannot_remove();
}

// Under the lock no live run owns a staging directory: any there belongs to a run that
// died before it could remove it. A marked one that is not the running user's own to
// recover is named and left as it is; a user's folder of such a name stays unnamed.
void recover_dead_runs(int dir_fd, const std::string& dir) {
    std::vector<std::string> names;
    if (!folder_entries(dir_fd, names)) throw std::runtime_error(dir + ": cannot read it: " + errno_text());
    for (const std::string& name : names) {
        if (!name.starts_with(STAGING_PREFIX) || name.size() != sizeof STAGING_PATTERN - 1) continue;
        // Opened once and looked at through that: what is checked is what is recovered.
        const HOST_FD staging(open_folder(dir_fd, name.c_str()));
        struct stat folder {};
        if (!staging.valid() || ::fstat(staging.get(), &folder) != 0) continue;
        uid_t mark_owner = 0;
        if (read_mark(staging.get(), mark_owner)) {
            if (const std::string why = not_the_users(staging.get(), folder, mark_owner); !why.empty()) {
                std::fprintf(stderr, "orbex_host: %s: left as it is, not a staging directory of this user's: %s\n",
                             (fs::path(dir) / name).c_str(), why.c_str());
                continue;
            }
        } else if (!is_unmarked_staging(staging.get(), folder)) {
            continue;
        }
        recover_dead_run(dir_fd, staging.get(), dir, name);
    }
}

}  // namespace

HOST_OUTPUT::HOST_OUTPUT(const std::string& dir) : m_dir(dir) {
    try {
        // A stop waits while the folders for DIR are made and recorded, while a dead run's
        // set is put back, and between making the staging directory and arming its removal.
        const STOP_SIGNALS_HELD held;
        install_stop_handlers();
        m_handlers = true;
        if (dir.size() >= sizeof g_cleanup.dir) throw std::runtime_error(dir + ": " + std::strerror(ENAMETOOLONG));
        g_cleanup.staging[0] = '\0';
        std::strcpy(g_cleanup.dir, dir.c_str());
        const std::string why = make_directories(dir, m_made);
        g_cleanup.made_count = std::min(m_made.size(), std::size(g_cleanup.made));
        std::copy_n(m_made.begin(), g_cleanup.made_count, g_cleanup.made);
        if (!why.empty()) throw std::runtime_error(dir + ": cannot make the output directory: " + why);
        m_dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_dir_fd < 0) throw std::runtime_error(dir + ": cannot open the output directory: " + errno_text());
        if (::flock(m_dir_fd, LOCK_EX | LOCK_NB) != 0) {
            // Not this run's to remove: the run that holds the lock may be working in it.
            m_made.clear();
            g_cleanup.made_count = 0;
            throw std::runtime_error(dir + (errno == EWOULDBLOCK ? ": another orbex_host is writing there"
                                                                 : ": cannot lock it: " + errno_text()));
        }
        g_cleanup.dir_fd = m_dir_fd;
        recover_dead_runs(m_dir_fd, dir);
        const std::string name = make_staging(m_dir_fd);
        if (name.empty()) throw std::runtime_error(dir + ": cannot make a staging directory in it: " + errno_text());
        m_staging = (fs::path(dir) / name).string();
        m_fresh = (fs::path(m_staging) / NEW_SET).string();
        std::strcpy(g_cleanup.staging, name.c_str());
        g_armed = 1;
        m_staging_fd.reset(open_folder(m_dir_fd, name.c_str()));
        if (!m_staging_fd.valid() || !mark_staging(m_staging_fd.get()) ||
            ::mkdirat(m_staging_fd.get(), NEW_SET, 0777) != 0)
            throw std::runtime_error(m_staging + ": " + errno_text());
    } catch (...) {
        release();
        throw;
    }
}

HOST_OUTPUT::~HOST_OUTPUT() {
    release();
}

std::string HOST_OUTPUT::staged(const std::string& name) const {
    return (fs::path(m_fresh) / name).string();
}

std::string HOST_OUTPUT::shown(const std::string& staged_path) const {
    return (fs::path(m_dir) / fs::path(staged_path).lexically_relative(m_fresh)).string();
}

void HOST_OUTPUT::write_file(const std::string& name, const WRITER& writer) {
    const std::string path = staged(name);
    const unsigned limit_hits = file_size_limit_hits();
    const std::string failed = writer(path);
    check(path, failed, file_size_limit_hits() != limit_hits);
}

void HOST_OUTPUT::write_directory(const std::string& name, const WRITER& writer) {
    const std::string path = staged(name);
    make_directory(path);
    const unsigned limit_hits = file_size_limit_hits();
    const std::string failed = writer(path);
    check(path, failed, file_size_limit_hits() != limit_hits);
}

void HOST_OUTPUT::make_directory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) throw std::runtime_error(shown(path) + ": " + errno_text());
}

void HOST_OUTPUT::check_not_skipped(const std::string& path) {
    if (has_entry(AT_FDCWD, path.c_str())) return;
    const int file = ::open(full_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) throw std::runtime_error(shown(path) + ": " + errno_text());
    ::close(file);
    ::unlink(path.c_str());
}

// Every file of the entry must be whole and on the disk, and so must the directories
// that hold them.
void HOST_OUTPUT::check(const std::string& path, const std::string& failed, bool limit_hit) {
    auto fail = [&](const std::string& file, const std::string& why) {
        throw std::runtime_error(shown(file) + ": " + why);
    };
    if (!failed.empty()) {
        // The writer opened it under its full path: the failure is met again there.
        const std::string why = check_written_file(full_path(failed), limit_hit);
        fail(failed, why.empty() ? "write failed" : why);
    }
    if (!has_entry(AT_FDCWD, path.c_str())) fail(path, "not written");
    std::vector<std::string> files;
    std::vector<std::string> directories;
    if (fs::is_directory(path)) {
        directories.push_back(path);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
            (entry.is_directory() ? directories : files).push_back(entry.path().string());
        }
    } else {
        files.push_back(path);
    }
    // In name order, so that a message names the first file that failed.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        if (std::string why = check_written_file(file, limit_hit); !why.empty()) fail(file, why);
    }
    for (const std::string& directory : directories) {
        if (std::string why = sync_directory(directory); !why.empty()) fail(directory, why);
    }
}

void HOST_OUTPUT::commit() {
    const fs::path staging(m_staging);
    {
        const STOP_SIGNALS_HELD held;
        swap_sets();
        m_committed = true;
        m_made.clear();
        g_cleanup.made_count = 0;
        ignore_stop_signals();
        g_armed = 0;
        // From here the previous set is only to be deleted, so that a run that dies while
        // deleting it leaves nothing of it aside.
        if (::renameat(m_staging_fd.get(), ASIDE, m_staging_fd.get(), RETIRED) != 0) {
            const int error = errno;
            // The next run removes it: the new set's mark keeps it from being put back.
            keep_staging();
            throw std::runtime_error(m_dir +
                                     ": the new outputs are in place, but the previous ones cannot be removed from " +
                                     (staging / ASIDE).string() + ": " + errno_text(error));
        }
    }
    if (!remove_staging(m_dir_fd, staging.filename().c_str())) {
        throw std::runtime_error(m_dir +
                                 ": the new outputs are in place, but the previous ones cannot be removed from " +
                                 (staging / RETIRED).string() + ": " + errno_text());
    }
}

void HOST_OUTPUT::swap_sets() {
    const int staging = m_staging_fd.get();
    auto failed = [&](const std::string& what) { throw std::runtime_error(what + ": " + errno_text()); };
    auto in_staging = [&](const char* state) { return (fs::path(m_staging) / state).string(); };
    auto in_dir = [&](const char* name) { return (fs::path(m_dir) / name).string(); };
    try {
        if (::mkdirat(staging, MOVING, 0700) != 0) failed(in_staging(MOVING));
        {
            const HOST_FD moving(open_folder(staging, MOVING));
            if (!moving.valid()) failed(in_staging(MOVING));
            for (const char* name : SET_ENTRIES) {
                if (!has_entry(m_dir_fd, name)) continue;
                make_movable(m_dir_fd, name);
                if (::renameat(m_dir_fd, name, moving.get(), name) != 0)
                    failed("cannot move the previous " + in_dir(name) + " aside");
            }
        }
        if (::renameat(staging, MOVING, staging, ASIDE) != 0) failed(in_staging(MOVING));
        {
            const HOST_FD fresh(open_folder(staging, NEW_SET));
            if (!fresh.valid()) failed(m_fresh);
            for (const char* name : SET_ENTRIES) {
                if (!has_entry(fresh.get(), name)) continue;
                if (::renameat(fresh.get(), name, m_dir_fd, name) != 0)
                    failed("cannot put " + in_dir(name) + " in place");
            }
        }
        if (::fsync(m_dir_fd) != 0) failed(m_dir);
        // The whole new set is in DIR: recorded before anything else, so that no recovery
        // puts the previous set back over it.
        if (::renameat(staging, NEW_SET, staging, IN_PLACE) != 0) failed(in_staging(NEW_SET));
    } catch (const std::runtime_error& error) {
        const int failure = restore_previous(m_dir_fd, staging);
        if (failure == 0) throw;
        keep_staging();
        throw std::runtime_error(std::string(error.what()) + "; the previous outputs are left in " + m_staging +
                                 " and cannot be put back: " + errno_text(failure));
    }
}

void HOST_OUTPUT::keep_staging() {
    m_keep_staging = true;
    g_armed = 0;
}

void HOST_OUTPUT::release() {
    if (g_armed && !m_keep_staging) remove_staging(m_dir_fd, g_cleanup.staging);
    g_armed = 0;
    // A committed run keeps stop signals ignored to its end.
    if (m_handlers && !m_committed) restore_stop_handlers();
    m_handlers = false;
    // Innermost first; a folder that holds anything else stays.
    for (auto made = m_made.rbegin(); made != m_made.rend(); ++made) ::rmdir(m_dir.substr(0, *made).c_str());
    m_made.clear();
    g_cleanup.made_count = 0;
    m_staging_fd.reset();
    if (m_dir_fd >= 0) ::close(m_dir_fd);
    m_dir_fd = -1;
}
