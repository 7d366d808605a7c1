#include "orbex_host_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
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
// Inside a staging directory: the file that marks it as the host's own, with its text;
// the new set; the previous set while it moves aside, once all of it is aside, while it
// is put back once nothing of the new set is left in DIR, and once the new set stands in
// its place for good.
constexpr char STAGING_MARK[] = "orbex_host.staging";
constexpr char STAGING_MARK_TEXT[] = "made by orbex_host: its outputs while they are written\n";
constexpr char NEW_SET[] = "new";
constexpr char MOVING[] = "moving";
constexpr char ASIDE[] = "aside";
constexpr char RESTORING[] = "restoring";
constexpr char RETIRED[] = "retired";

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

std::string errno_text() {
    return std::strerror(errno);
}

bool lexists(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Moving a directory into another one rewrites its "..", which needs write permission
// on it; a previous set's directory may have been made read-only.
void make_movable(const fs::path& entry) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ::access(entry.c_str(), W_OK) != 0)
        ::chmod(entry.c_str(), status.st_mode | S_IRWXU);
}

// Puts back a previous set that a swap under way had moved aside: a swap that failed, or
// one that a dead run left half done. Each step leaves a state that names the next one, so
// a recovery that is itself cut short is taken up where it stopped, and entries already
// put back are never taken for new ones. True when nothing is left aside.
bool restore_previous(int dir_fd, const fs::path& dir, const fs::path& staging) {
    if (lexists(staging / ASIDE)) {
        // All of the previous set is aside: whatever stands under its names is new.
        for (const char* name : SET_ENTRIES) {
            if (!remove_tree(dir_fd, name)) return false;
        }
        // From here DIR holds nothing of the new set.
        if (::rename((staging / ASIDE).c_str(), (staging / RESTORING).c_str()) != 0) return false;
    }
    // Part of the previous set still in DIR, or part of it already put back: the rest
    // joins it.
    bool restored = true;
    for (const char* held : {MOVING, RESTORING}) {
        const fs::path aside = staging / held;
        for (const char* name : SET_ENTRIES) {
            if (lexists(aside / name) && ::rename((aside / name).c_str(), (dir / name).c_str()) != 0) restored = false;
        }
    }
    return restored;
}

bool holds_its_mark(const fs::path& staging) {
    const int mark = ::open((staging / STAGING_MARK).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (mark < 0) return false;
    char text[sizeof STAGING_MARK_TEXT] = {};
    const ssize_t size = ::read(mark, text, sizeof text);
    ::close(mark);
    return size == static_cast<ssize_t>(sizeof STAGING_MARK_TEXT - 1) &&
           std::memcmp(text, STAGING_MARK_TEXT, sizeof STAGING_MARK_TEXT - 1) == 0;
}

// Nothing in the directory but perhaps a mark, whole or not.
bool holds_no_more_than_a_mark(const fs::path& staging) {
    std::error_code error;
    for (fs::directory_iterator entry(staging, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename() != STAGING_MARK) return false;
    }
    return !error;
}

// A staging directory of the host's own: the user's entries of the same name stay.
bool is_staging(const fs::path& entry) {
    const std::string name = entry.filename().string();
    if (!name.starts_with(STAGING_PREFIX) || name.size() != sizeof STAGING_PATTERN - 1) return false;
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    if (holds_its_mark(entry)) return true;
    return (status.st_mode & 07777) == STAGING_MODE && status.st_uid == ::geteuid() && holds_no_more_than_a_mark(entry);
}

// Makes a staging directory of a fresh name in DIR and marks it as the host's own. Its
// path, or an empty string with errno telling why not.
std::string make_staging(const std::string& dir) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = STAGING_PREFIX;
        while (name.size() < sizeof STAGING_PATTERN - 1)
            name += NAME_CHARACTERS[random() % (sizeof NAME_CHARACTERS - 1)];
        const std::string path = (fs::path(dir) / name).string();
        if (::mkdir(path.c_str(), STAGING_MODE) == 0) return path;
        if (errno != EEXIST) return "";
    }
    return "";
}

// Marks a new staging directory as the host's own.
bool mark_staging(const std::string& staging) {
    const int mark = ::open((fs::path(staging) / STAGING_MARK).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (mark < 0) return false;
    const size_t size = sizeof STAGING_MARK_TEXT - 1;
    const bool written = ::write(mark, STAGING_MARK_TEXT, size) == static_cast<ssize_t>(size);
    return ::close(mark) == 0 && written;
}

// Under the lock no live run owns a staging directory: any there belongs to a run that
// died before it could remove it.
void recover_dead_runs(int dir_fd, const std::string& dir) {
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (is_staging(entry.path())) stale.push_back(entry.path());
    }
    for (const fs::path& staging : stale) {
        if (!restore_previous(dir_fd, dir, staging)) {
            throw std::runtime_error(dir + ": a run that died while putting its outputs in place left the previous " +
                                     "ones in " + staging.string() + " and they cannot be put back: " + errno_text());
        }
        if (!remove_staging(dir_fd, staging.filename().c_str())) {
            throw std::runtime_error(dir + ": cannot remove " + staging.string() +
                                     ", the staging directory of an earlier run: " + errno_text());
        }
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
        m_staging = make_staging(dir);
        if (m_staging.empty())
            throw std::runtime_error(dir + ": cannot make a staging directory in it: " + errno_text());
        m_fresh = (fs::path(m_staging) / NEW_SET).string();
        std::strcpy(g_cleanup.staging, fs::path(m_staging).filename().c_str());
        g_armed = 1;
        if (!mark_staging(m_staging) || ::mkdir(m_fresh.c_str(), 0777) != 0)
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
    if (lexists(path)) return;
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
    if (!lexists(path)) fail(path, "not written");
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
        // From here the previous set is only to be deleted, never put back: a run that
        // dies while deleting it must not leave half of it to be restored.
        if (::rename((staging / ASIDE).c_str(), (staging / RETIRED).c_str()) != 0) keep_staging();
    }
    if (!m_keep_staging && !remove_staging(m_dir_fd, staging.filename().c_str())) {
        throw std::runtime_error(m_dir +
                                 ": the new outputs are in place, but the previous ones cannot be removed from " +
                                 (staging / RETIRED).string() + ": " + errno_text());
    }
}

void HOST_OUTPUT::swap_sets() {
    const fs::path dir(m_dir);
    const fs::path staging(m_staging);
    const fs::path moving = staging / MOVING;
    const fs::path fresh = staging / NEW_SET;
    try {
        if (::mkdir(moving.c_str(), 0700) != 0) throw std::runtime_error(moving.string() + ": " + errno_text());
        for (const char* name : SET_ENTRIES) {
            if (!lexists(dir / name)) continue;
            make_movable(dir / name);
            if (::rename((dir / name).c_str(), (moving / name).c_str()) != 0) {
                throw std::runtime_error("cannot move the previous " + (dir / name).string() +
                                         " aside: " + errno_text());
            }
        }
        if (::rename(moving.c_str(), (staging / ASIDE).c_str()) != 0)
            throw std::runtime_error(moving.string() + ": " + errno_text());
        for (const char* name : SET_ENTRIES) {
            if (!lexists(fresh / name)) continue;
            if (::rename((fresh / name).c_str(), (dir / name).c_str()) != 0)
                throw std::runtime_error("cannot put " + (dir / name).string() + " in place: " + errno_text());
        }
        if (std::string why = sync_directory(m_dir); !why.empty()) throw std::runtime_error(m_dir + ": " + why);
    } catch (const std::runtime_error& error) {
        if (restore_previous(m_dir_fd, dir, staging)) throw;
        keep_staging();
        throw std::runtime_error(std::string(error.what()) + "; the previous outputs are left in " + m_staging);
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
    if (m_dir_fd >= 0) ::close(m_dir_fd);
    m_dir_fd = -1;
}
