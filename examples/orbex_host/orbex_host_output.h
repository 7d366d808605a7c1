// The outputs of one host run, put in place as one set.
//
// The set is DIR/bitstream.bin, DIR/blocks.txt, DIR/sectors/ and DIR/expected/. A run
// writes them into a staging directory DIR/.orbex-run-XXXXXX, marked as the host's own by
// a file in it, and checks each file as it is written (whole, and flushed to the disk);
// `commit` then moves the previous set aside and the new one in while stop signals wait.
// A run that fails, or is stopped by SIGINT, SIGTERM or SIGHUP before the swap, leaves
// the previous set as it was, no temporary and none of the folders it made for DIR; a
// stop during the swap lets it finish, and the run ends as if it had not come. Entries
// of the previous set that a run does not make go with the rest of it. An advisory lock
// on DIR, held for the whole run, keeps a second host out; under it, the host's staging
// directories left by dead runs are cleared away, putting back the previous set where a
// swap was cut short before the new set was wholly in place, while stop signals wait;
// only the running user's own are touched, never through a symbolic link, and any other
// marked one is named on stderr and left. A staging directory keeps its mode and mark to
// its last entry, so that a run killed while removing one leaves it to the next. The
// orbex_host_output.cpp table tells what each state of a staging directory means.
//
// One output set per process: the stop handlers remove the staging directory of the one
// HOST_OUTPUT that lives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "orbex_host_files.h"

class HOST_OUTPUT {
public:
    // Makes DIR and the folders above it when missing, locks it, recovers what dead runs
    // left and makes the staging directory. Throws std::runtime_error naming DIR and the
    // reason.
    explicit HOST_OUTPUT(const std::string& dir);
    // Without a commit: removes the staging directory, and the folders this run made for
    // DIR that are empty.
    ~HOST_OUTPUT();
    HOST_OUTPUT(const HOST_OUTPUT&) = delete;
    HOST_OUTPUT& operator=(const HOST_OUTPUT&) = delete;

    // A writer gets the staged path of its entry and returns the path of a file it could
    // not write completely, or an empty string.
    using WRITER = std::function<std::string(const std::string& path)>;

    // Writes the set's file `name`, then checks it. Throws std::runtime_error naming the
    // file as DIR/name and the reason.
    void write_file(const std::string& name, const WRITER& writer);
    // Makes the set's directory `name`, lets the writer fill it, then checks every file
    // in it; throws as write_file.
    void write_directory(const std::string& name, const WRITER& writer);
    // For a writer: makes the directory of staged path `path`; throws as write_file.
    void make_directory(const std::string& path);
    // For a writer whose files may be skipped when they cannot be opened: when no file
    // stands at staged path `path`, checks that one can be made there (under its full
    // path, as the library opens its files); throws as write_file when not.
    void check_not_skipped(const std::string& path);

    // Puts the staged set in place of the previous one. From the swap on, stop signals
    // are ignored to the end of the process.
    void commit();

private:
    std::string staged(const std::string& name) const;
    std::string shown(const std::string& staged_path) const;
    // `limit_hit`: a write met the file-size limit while the entry was written.
    void check(const std::string& staged_path, const std::string& failed, bool limit_hit);
    void swap_sets();
    // Leaves the staging directory to the next run: it holds the previous set.
    void keep_staging();
    void release();

    std::string m_dir;
    std::string m_staging;  // DIR/.orbex-run-XXXXXX
    std::string m_fresh;    // the new set inside it
    int m_dir_fd = -1;      // holds the lock
    HOST_FD m_staging_fd;   // the staging directory, for every step of the swap
    // The folders this run made for DIR: the lengths of their prefixes of it, outermost first.
    std::vector<size_t> m_made;
    bool m_handlers = false;  // the stop handlers are installed
    bool m_committed = false;
    bool m_keep_staging = false;  // a failed swap could not put the previous set back
};
