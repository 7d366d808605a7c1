/*
 * Maps a description name to the file the loader reads: the name itself, or the name plus ".ddb"
 * when only that exists. It refuses names that map to no regular file. HOST_DESCRIPTIONS_READ
 * appends each mapped file once to the caller's list. For a missing sector file it keeps the kind,
 * the first sector's array type and every sector that reads it, and reports one line per file.
 */
#include "orbex_host_descriptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "orbex_host_options.h"

namespace {

bool is_regular_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string host_description_file(const std::string& name) {
    // ".ddb" is tried only when the name is no regular file; with neither, the name comes back
    // unchanged, so a later check reports it.
    if (!is_regular_file(name) && is_regular_file(name + ".ddb")) return name + ".ddb";
    return name;
}

void check_description_found(const std::string& argument, const std::string& name) {
    if (is_regular_file(host_description_file(name))) return;
    struct stat status {};
    // The reason comes from the name as given: a missing name gives strerror(ENOENT), and a
    // directory gives "not a regular file".
    const std::string why = ::stat(name.c_str(), &status) != 0 ? std::strerror(errno) : "not a regular file";
    throw std::runtime_error(argument + " " + name + ": " + why + " (nor is there " + name + ".ddb)");
}

void HOST_DESCRIPTIONS_READ::add(const std::string& name) {
    const std::string file = host_description_file(name);
    // A linear search keeps first-added order, so adding "a" and then "a.ddb", when only a.ddb
    // exists, stores it once.
    if (std::find(m_files.begin(), m_files.end(), file) == m_files.end()) m_files.push_back(file);
}

void HOST_DESCRIPTIONS_READ::add_sector(const DEVDB_SECTOR_PLACE& place, const DEVDB_SECTOR_FILES& files) {
    add_sector_file(files.family, "family", place);
    add_sector_file(files.device, "device", place);
}

void HOST_DESCRIPTIONS_READ::add_sector_file(const std::string& name, const char* kind,
                                             const DEVDB_SECTOR_PLACE& place) {
    add(name);
    if (is_regular_file(host_description_file(name))) return;
    const std::string sector = host_sector_name(place.element_block, place.x, place.y);
    auto known = std::find_if(m_missing.begin(), m_missing.end(),
                              [&](const MISSING_FILE& missing) { return missing.file == name; });
    // The first sector to name a missing file fixes its kind and array type; later sectors only
    // join its list.
    if (known == m_missing.end()) known = m_missing.insert(m_missing.end(), {name, kind, place.array_type, {}});
    if (std::find(known->sectors.begin(), known->sectors.end(), sector) == known->sectors.end())
        known->sectors.push_back(sector);
}

std::string HOST_DESCRIPTIONS_READ::missing_sector_files() const {
    std::string lines;
    for (const MISSING_FILE& missing : m_missing) {
        lines += "  the missing ";
        lines += missing.kind;
        lines += " description " + missing.file + " is read by sector " + missing.sectors.front() + " (ARRAY_TYPE " +
                 std::to_string(missing.array_type) + ")";
        // When three sectors read one file, the line names the first and adds "and 2 more".
        if (missing.sectors.size() > 1) lines += " and " + std::to_string(missing.sectors.size() - 1) + " more";
        lines += "\n";
    }
    return lines;
}
