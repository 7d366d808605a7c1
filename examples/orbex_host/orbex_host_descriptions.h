// The description files a run reads, named as the loader finds them, and for a sector
// file that is missing the sectors that would read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/orbex_description_check.h"

// The file the loader reads for `name`: the name as given when it is a regular file,
// else the name with ".ddb" when that is one; the name as given when neither is.
std::string host_description_file(const std::string& name);

// Throws std::runtime_error naming `argument` and why when the loader would find no
// description for `name`.
void check_description_found(const std::string& argument, const std::string& name);

class HOST_DESCRIPTIONS_READ {
public:
    // The files are listed in `files`, in the order they are first added, each once.
    explicit HOST_DESCRIPTIONS_READ(std::vector<std::string>& files) : m_files(files) {}

    // Adds the file the loader reads for `name`.
    void add(const std::string& name);
    // Adds a sector's two files; a missing one is recorded with the sector (the check
    // may name a sector's files more than once).
    void add_sector(const DEVDB_SECTOR_PLACE& place, const DEVDB_SECTOR_FILES& files);
    // One line for each missing sector file, naming the first sector that reads it and
    // how many more do ("  the missing family description F is read by sector
    // SECTOR_ARRAYX0Y0 (ARRAY_TYPE 2) and 1 more\n"); empty when none is missing.
    std::string missing_sector_files() const;

private:
    struct MISSING_FILE {
        std::string file;
        const char* kind;                  // "family" or "device"
        uint32_t array_type;               // of the first sector that reads it
        std::vector<std::string> sectors;  // each sector that reads it, once
    };
    void add_sector_file(const std::string& name, const char* kind, const DEVDB_SECTOR_PLACE& place);

    std::vector<std::string>& m_files;
    std::vector<MISSING_FILE> m_missing;
};
