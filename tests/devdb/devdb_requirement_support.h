// Helpers of the description-check tests: sector files named as the sector set-up names
// them, description text edits, and registered texts that go away with the test.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_eblock.h"
#include "orbex/orbex_sector_files.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_requirements.h"
#include "tests/fixtures/memory_names.h"

namespace devdb_test {

// TALVIK sector files: the long form "talvik_" and the short form "tk_" with the element
// block's prefix, and the sector kind's name from the library's own table.
inline DEVDB_SECTOR_NAMER talvik_sector_files() {
    return [](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
        std::string prefix = place.element_block.substr(0, place.element_block.find('_') + 1);
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        ORBEX_EBLOCK::init_static_data(place.family_type);
        const std::string kind = ORBEX_EBLOCK::get_devdb_mapped_name(prefix, place.array_type);
        if (kind.empty()) return std::nullopt;
        const std::string directory = std::filesystem::path(place.family_file).parent_path().string() + "/";
        return DEVDB_SECTOR_FILES{directory + "talvik_" + prefix + "family_devdb", directory + "tk_" + prefix + kind};
    };
}

// Sector files as the library's sector set-up names them, at every depth.
inline DEVDB_SECTOR_NAMER library_sector_files() {
    return [](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
        DEVDB_SECTOR_FILES files;
        if (!orbex_sector_description_files(place.family_file, place.family_type, place.device_type,
                                            place.element_block, place.array_type, files.family, files.device))
            return std::nullopt;
        return files;
    };
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `text` without the parameter or argument entry whose type is `type` (the whole
// `parameter { ... }` or `argument { ... }`, nested braces included).
inline std::string without_entry(std::string text, const std::string& type) {
    const size_t at = text.find("type: \"" + type + "\"");
    if (at == std::string::npos) return text;
    const size_t parameter = text.rfind("parameter {", at);
    const size_t argument = text.rfind("argument {", at);
    const size_t start = parameter == std::string::npos  ? argument
                         : argument == std::string::npos ? parameter
                                                         : std::max(parameter, argument);
    int depth = 0;
    size_t end = text.find('{', start);
    for (; end < text.size(); ++end) {
        if (text[end] == '{') ++depth;
        if (text[end] == '}' && --depth == 0) break;
    }
    return text.erase(start, end + 1 - start);
}

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The 1-based line of the first entry (`parameter {` or `argument {`) that names `type`.
inline uint32_t entry_line(const std::string& text, const std::string& type) {
    const size_t at = text.find("type: \"" + type + "\"");
    const size_t parameter = text.rfind("parameter {", at);
    const size_t argument = text.rfind("argument {", at);
    const size_t start = parameter == std::string::npos  ? argument
                         : argument == std::string::npos ? parameter
                                                         : std::max(parameter, argument);
    return static_cast<uint32_t>(std::count(text.begin(), text.begin() + static_cast<long>(start), '\n')) + 1;
}

// Description texts registered under fresh names while the object lives.
class REGISTERED_PAIR {
public:
    REGISTERED_PAIR(const std::string& family_text, const std::string& device_text) {
        const std::string stem = unique_memory_path("reqcheck");
        family = stem + "_family";
        device = stem + "_device";
        DEVDB_DATA_SERVER::register_text(family, family_text);
        DEVDB_DATA_SERVER::register_text(device, device_text);
    }
    ~REGISTERED_PAIR() {
        DEVDB_DATA_SERVER::unregister(family);
        DEVDB_DATA_SERVER::unregister(device);
    }
    REGISTERED_PAIR(const REGISTERED_PAIR&) = delete;
    REGISTERED_PAIR& operator=(const REGISTERED_PAIR&) = delete;

    std::string family;
    std::string device;
};

// "name reason" of each finding, the way the message lists them after the place.
inline std::vector<std::string> named_reasons(const std::vector<DEVDB_FINDING>& findings) {
    std::vector<std::string> lines;
    for (const DEVDB_FINDING& finding : findings) lines.push_back(finding.name + " " + finding.reason);
    return lines;
}

// The findings that are no warning.
inline std::vector<DEVDB_FINDING> errors_of(std::vector<DEVDB_FINDING> findings) {
    std::erase_if(findings, [](const DEVDB_FINDING& f) { return f.warning; });
    return findings;
}

}  // namespace devdb_test
