/*
 * Finds descriptions by name and turns them into records. A name registered in memory wins over a
 * file of that name. A parsed file stays cached under its name and is reused while its size and
 * modification time are unchanged. Both maps live in one process-wide store behind one mutex,
 * which is held only for map access, never while a file is read or parsed. Lookups try the name
 * and then the name plus ".ddb", and every hit builds fresh records from the shared parsed
 * message. The public loaders print failures to stderr; load_quietly returns them instead.
 */
#include "platform/devdb/devdb_data_server.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/devdb/devdb_convert.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_parse.h"

namespace {

namespace fs = std::filesystem;

using DESCRIPTION = std::shared_ptr<const devdb::Description>;

// A parsed file, valid while the file keeps its size and modification time.
struct CACHED_FILE {
    uintmax_t size;
    fs::file_time_type modified;
    // Shared with callers, so replacing or erasing a cache entry does not free a description still
    // being converted.
    DESCRIPTION description;
};

struct STORE {
    std::mutex mutex;
    std::map<std::string, DESCRIPTION> registered;
    std::map<std::string, CACHED_FILE> files;
};

STORE& store() {
    // A function-local static is built on first use, with initialization that C++ makes
    // thread-safe.
    static STORE instance;
    return instance;
}

// MISSING lets the caller try the next candidate name; INVALID ends the search.
enum class FOUND_STATE { MISSING, FOUND, INVALID };

struct FOUND {
    FOUND_STATE state;
    DESCRIPTION description;
    std::string error;
};

FOUND registered(const std::string& name) {
    STORE& s = store();
    const std::lock_guard lock(s.mutex);
    const auto it = s.registered.find(name);
    if (it == s.registered.end()) return {FOUND_STATE::MISSING, nullptr, {}};
    // The caller gets its own shared pointer, so the name may be unregistered while the
    // description is still in use.
    return {FOUND_STATE::FOUND, it->second, {}};
}

// The description of exactly `name`: registered, else the file (cached or parsed now).
FOUND find_exact(const std::string& name) {
    if (FOUND found = registered(name); found.state == FOUND_STATE::FOUND) return found;
    std::error_code error;
    // A missing path or a non-regular file, such as a directory, counts as missing, so the ".ddb"
    // name is tried next.
    if (!fs::is_regular_file(name, error)) return {FOUND_STATE::MISSING, nullptr, {}};
    const uintmax_t size = fs::file_size(name, error);
    // After a file_size failure, last_write_time is skipped so that the first failure's error is
    // the one reported.
    const fs::file_time_type modified = error ? fs::file_time_type{} : fs::last_write_time(name, error);
    if (error)
        return {FOUND_STATE::INVALID, nullptr, fmt::format("{}: cannot read description: {}", name, error.message())};
    {
        STORE& s = store();
        const std::lock_guard lock(s.mutex);
        const auto it = s.files.find(name);
        // A cache hit needs both the size and the time to match; otherwise the file is parsed
        // again.
        if (it != s.files.end() && it->second.size == size && it->second.modified == modified) {
            return {FOUND_STATE::FOUND, it->second.description, {}};
        }
    }
    // The size limit is checked only on a cache miss, before any bytes are read.
    if (size > DEVDB_MAX_FILE_BYTES) {
        return {FOUND_STATE::INVALID, nullptr,
                fmt::format("{}: description of {} bytes is past the limit of {}", name, size, DEVDB_MAX_FILE_BYTES)};
    }
    // Read in one piece of the size just checked; a file that grew since is read up to it
    // and is checked again on its next load, by its new size and time.
    std::ifstream in(name, std::ios::binary);
    std::string text(size, '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    if (in.bad() || !in.is_open())
        return {FOUND_STATE::INVALID, nullptr, fmt::format("{}: cannot read description", name)};
    // The text is trimmed to the bytes actually read, for a file that shrank after the size check.
    text.resize(static_cast<std::size_t>(in.gcount()));
    DEVDB_PARSED parsed = devdb_parse_text(text, name);
    if (!parsed.description) return {FOUND_STATE::INVALID, nullptr, std::move(parsed.error)};
    STORE& s = store();
    const std::lock_guard lock(s.mutex);
    // The entry is keyed by the exact candidate name and replaces any older entry.
    s.files[name] = CACHED_FILE{size, modified, parsed.description};
    return {FOUND_STATE::FOUND, std::move(parsed.description), {}};
}

void complain(const std::string& line) {
    // stdout is flushed first so that the message appears after earlier normal output.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

DEVDB_LOADED find(const std::string& file, bool fake_s4) {
    // The exact name is tried first. A name already ending in ".ddb" is also tried with a second
    // ".ddb".
    for (const std::string& candidate : {file, file + ".ddb"}) {
        FOUND found = find_exact(candidate);
        if (found.state == FOUND_STATE::MISSING) continue;
        // An invalid first candidate stops the search; the ".ddb" name is not tried.
        if (found.state == FOUND_STATE::INVALID) return {nullptr, candidate, std::move(found.error), false};
        return {devdb_make_info(*found.description, candidate, fake_s4), candidate, {}, false};
    }
    // The final flag is true only here, when neither candidate exists.
    return {nullptr, file, fmt::format("{}: no description (also tried {}.ddb)", file, file), true};
}

std::unique_ptr<DEVDB_INFO> load(const std::string& file, bool fake_s4) {
    DEVDB_LOADED loaded = find(file, fake_s4);
    // On failure the reason is printed and a null pointer is returned.
    if (!loaded.info) complain(loaded.error);
    return std::move(loaded.info);
}

bool add_registered(const std::string& name, DEVDB_PARSED parsed) {
    if (!parsed.description) {
        complain(parsed.error);
        return false;
    }
    STORE& s = store();
    const std::lock_guard lock(s.mutex);
    // Registering a name again replaces the earlier description; cached files are left untouched.
    s.registered[name] = std::move(parsed.description);
    return true;
}

}  // namespace

DEVDB_INFO* DEVDB_DATA_SERVER::get_devdb_info(const std::string& file, bool fake_s4) {
    // The caller takes ownership of the returned raw pointer.
    return load(file, fake_s4).release();
}

// The first and last bool arguments are ignored.
DEVDB_INFO* DEVDB_DATA_SERVER::vestra_get_devdb_info(const std::string& file, bool, bool fake_s4, bool) {
    return load(file, fake_s4).release();
}

DEVDB_LOADED DEVDB_DATA_SERVER::load_quietly(const std::string& file, bool fake_s4) {
    return find(file, fake_s4);
}

bool DEVDB_DATA_SERVER::exists(const std::string& file) {
    for (const std::string& candidate : {file, file + ".ddb"}) {
        std::error_code error;
        // Only presence is checked: a file that would fail to parse still counts as existing.
        if (registered(candidate).state == FOUND_STATE::FOUND || fs::is_regular_file(candidate, error)) return true;
    }
    return false;
}

bool DEVDB_DATA_SERVER::register_text(const std::string& name, std::string_view text) {
    return add_registered(name, devdb_parse_text(text, name));
}

bool DEVDB_DATA_SERVER::register_description(const std::string& name, const devdb::Description& description) {
    // The message goes through devdb_check_message just as text goes through the parser. On
    // failure the reason is printed and nothing is registered.
    return add_registered(name, devdb_check_message(description, name));
}

void DEVDB_DATA_SERVER::unregister(const std::string& name) {
    STORE& s = store();
    const std::lock_guard lock(s.mutex);
    // Erasing an unknown name has no effect.
    s.registered.erase(name);
}
