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
#include <stdexcept>
#include <vector>

#include "orbex_host_files.h"

namespace fs = std::filesystem;

namespace {

// The entries of a set in DIR.
constexpr const char* SET_ENTRIES[] = {"bitstream.bin", "blocks.txt", "sectors", "expected"};
constexpr char STAGING_PREFIX[] = ".orbex-run-";
constexpr char STAGING_PATTERN[] = ".orbex-run-XXXXXX";
// Inside a staging directory: the new set; the previous set while it moves aside, once
// all of it is aside, and once the new set stands in its place for good.
constexpr char NEW_SET[] = "new";
constexpr char MOVING[] = "moving";
constexpr char ASIDE[] = "aside";
constexpr char RETIRED[] = "retired";

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// What the stop handler removes; filled in before it is armed.
struct STOP_CLEANUP {
    int dir_fd = -1;
    char staging[sizeof STAGING_PATTERN] = {};
    char created_dir[PATH_MAX] = {};  // DIR when this run made it
};
STOP_CLEANUP g_cleanup;
volatile sig_atomic_t g_armed = 0;
struct sigaction g_previous_actions[std::size(STOP_SIGNALS)];

void on_stop(int signal) {
    if (g_armed) {
        remove_tree(g_cleanup.dir_fd, g_cleanup.staging);
        if (g_cleanup.created_dir[0] != '\0') ::rmdir(g_cleanup.created_dir);
    }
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
// one that a dead run left half done. True when nothing is left aside.
bool restore_previous(int dir_fd, const fs::path& dir, const fs::path& staging) {
    const bool all_aside = lexists(staging / ASIDE);
    const fs::path aside = staging / (all_aside ? ASIDE : MOVING);
    if (!lexists(aside)) return true;
    // Once all of the previous set was aside, whatever stands under its names is new.
    if (all_aside) {
        for (const char* name : SET_ENTRIES) remove_tree(dir_fd, name);
    }
    bool restored = true;
    for (const char* name : SET_ENTRIES) {
        if (lexists(aside / name) && ::rename((aside / name).c_str(), (dir / name).c_str()) != 0) restored = false;
    }
    return restored;
}

// Under the lock no live run owns a staging directory: any there belongs to a run that
// died before it could remove it.
void recover_dead_runs(int dir_fd, const std::string& dir) {
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(STAGING_PREFIX)) stale.push_back(entry.path());
    }
    for (const fs::path& staging : stale) {
        if (!restore_previous(dir_fd, dir, staging)) {
            throw std::runtime_error(dir + ": a run that died while putting its outputs in place left the previous " +
                                     "ones in " + staging.string() + " and they cannot be put back: " + errno_text());
        }
        remove_tree(dir_fd, staging.filename().c_str());
    }
}

}  // namespace

HOST_OUTPUT::HOST_OUTPUT(const std::string& dir) : m_dir(dir) {
    try {
        std::error_code error;
        m_created_dir = fs::create_directories(dir, error);
        if (error) throw std::runtime_error(dir + ": cannot make the output directory: " + error.message());
        m_dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_dir_fd < 0) throw std::runtime_error(dir + ": cannot open the output directory: " + errno_text());
        if (::flock(m_dir_fd, LOCK_EX | LOCK_NB) != 0) {
            // Not this run's to remove: the run that holds the lock may be working in it.
            m_created_dir = false;
            throw std::runtime_error(dir + (errno == EWOULDBLOCK ? ": another orbex_host is writing there"
                                                                 : ": cannot lock it: " + errno_text()));
        }
        recover_dead_runs(m_dir_fd, dir);

        {
            // A stop between making the staging directory and arming its removal would
            // leave it behind.
            const STOP_SIGNALS_HELD held;
            std::string pattern = (fs::path(dir) / STAGING_PATTERN).string();
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error(dir + ": cannot make a staging directory in it: " + errno_text());
            m_staging = pattern;
            m_fresh = (fs::path(m_staging) / NEW_SET).string();
            g_cleanup.dir_fd = m_dir_fd;
            std::strcpy(g_cleanup.staging, fs::path(m_staging).filename().c_str());
            g_cleanup.created_dir[0] = '\0';
            if (m_created_dir && dir.size() < sizeof g_cleanup.created_dir)
                std::strcpy(g_cleanup.created_dir, dir.c_str());
            g_armed = 1;
            install_stop_handlers();
            m_armed = true;
        }
        if (::mkdir(m_fresh.c_str(), 0777) != 0) throw std::runtime_error(m_fresh + ": " + errno_text());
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
    check(path, writer(path));
}

void HOST_OUTPUT::write_directory(const std::string& name, const WRITER& writer) {
    const std::string path = staged(name);
    if (::mkdir(path.c_str(), 0777) != 0) throw std::runtime_error(shown(path) + ": " + errno_text());
    check(path, writer(path));
}

// Every file of the entry must be whole and on the disk, and so must the directories
// that hold them.
void HOST_OUTPUT::check(const std::string& path, const std::string& failed) {
    auto fail = [&](const std::string& file, const std::string& why) {
        throw std::runtime_error(shown(file) + ": " + why);
    };
    if (!failed.empty()) {
        const std::string why = check_written_file(failed);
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
        if (std::string why = check_written_file(file); !why.empty()) fail(file, why);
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
        g_cleanup.created_dir[0] = '\0';
        // From here the previous set is only to be deleted, never put back: a run that
        // dies while deleting it must not leave half of it to be restored.
        if (::rename((staging / ASIDE).c_str(), (staging / RETIRED).c_str()) != 0) keep_staging();
    }
    if (!m_keep_staging) remove_tree(m_dir_fd, staging.filename().c_str());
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
    if (m_armed) {
        if (!m_keep_staging) remove_tree(m_dir_fd, g_cleanup.staging);
        g_armed = 0;
        restore_stop_handlers();
        m_armed = false;
    }
    if (m_created_dir && !m_committed) ::rmdir(m_dir.c_str());
    if (m_dir_fd >= 0) ::close(m_dir_fd);
    m_dir_fd = -1;
}
