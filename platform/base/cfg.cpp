/*
 * Reads integer and switch settings by key, looking first in an in-process override map and then
 * in key=value pairs parsed from an INI file. One function-local CFG_STATE holds both maps, and
 * its mutex guards every read and write of them. The file is parsed lazily inside lookup under
 * that lock, and cfg_reload only marks it unparsed. Typed getters convert the text and fall back
 * to the caller's default, reporting unparsable text on standard error.
 */
#include "platform/base/cfg.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/mem.h"

namespace {

// loaded says whether file_values reflects the file; an entry in overrides hides the same key in
// file_values.
struct CFG_STATE {
    std::mutex lock;
    bool loaded = false;
    std::map<std::string, std::string> file_values;
    std::map<std::string, std::string> overrides;
};

CFG_STATE& state() {
    static CFG_STATE s;
    return s;
}

std::string trim(const std::string& text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string ini_path() {
    const char* named = std::getenv("ORBEX_INI");
    if (named && *named) return named;
    return "./orbex.ini";
}

// Must run with s.lock held. loaded is set before the open, so a missing file is not retried until
// cfg_reload.
void load_file(CFG_STATE& s) {
    s.loaded = true;
    s.file_values.clear();
    const std::string path = ini_path();
    std::ifstream in(path);
    if (!in) return;
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        std::string text = trim(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        size_t equals = text.find('=');
        // A line without '=' or with nothing before it gets an empty key and is reported; the
        // value is everything after the first '=', so "a=b=c" maps a to "b=c".
        std::string key = equals == std::string::npos ? "" : trim(text.substr(0, equals));
        if (key.empty()) {
            std::fprintf(stderr, "%s:%d: malformed configuration line ignored\n", path.c_str(), line_number);
            continue;
        }
        // A repeated key keeps its last value.
        s.file_values[key] = trim(text.substr(equals + 1));
    }
}

std::optional<std::string> lookup(const char* key) {
    CFG_STATE& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!key) return std::nullopt;
    // An overridden key is answered without reading the file.
    if (auto found = s.overrides.find(key); found != s.overrides.end()) return found->second;
    if (!s.loaded) load_file(s);
    if (auto found = s.file_values.find(key); found != s.file_values.end()) return found->second;
    return std::nullopt;
}

void report_bad_value(const char* key, const std::string& value) {
    std::fprintf(stderr, "configuration key %s: value '%s' ignored\n", key, value.c_str());
}

// The integer `text` spells in decimal, or in hexadecimal after 0x; nothing otherwise.
std::optional<int> parse_int(const std::string& text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(digits, &end, hex ? 16 : 10);
    // Hex accepts 0 to UINT_MAX, so "0xFFFFFFFF" gives 4294967295 and is returned below as -1;
    // decimal must fit int. "0x" alone is parsed as decimal and rejected at the 'x'.
    bool in_range = hex ? (parsed >= 0 && parsed <= UINT_MAX) : (parsed >= INT_MIN && parsed <= INT_MAX);
    // end must reach the terminator, so trailing text such as "12abc" is rejected.
    if (end == digits || *end != '\0' || errno == ERANGE || !in_range || (hex && digits[0] == '-')) {
        return std::nullopt;
    }
    // A hexadecimal value may fill all 32 bits; it is read as the same bit pattern.
    return static_cast<int>(static_cast<unsigned>(parsed));
}

}  // namespace

int cfg_get_int_value(const char* key, int default_value) {
    std::optional<std::string> value = lookup(key);
    if (!value) return default_value;
    std::optional<int> parsed = parse_int(*value);
    if (!parsed) {
        report_bad_value(key, *value);
        return default_value;
    }
    return *parsed;
}

int cfg_get_env_int_value(const char* variable, const char* key, int default_value) {
    const char* env = variable ? std::getenv(variable) : nullptr;
    if (env && *env) {
        // Unparsable environment text falls through to the configuration key, not straight to
        // default_value.
        if (std::optional<int> parsed = parse_int(env)) return *parsed;
        std::fprintf(stderr, "environment variable %s: value '%s' ignored\n", variable, env);
    }
    return cfg_get_int_value(key, default_value);
}

KORLAN_BOOL cfg_is_on(const char* key, bool default_value) {
    std::optional<std::string> value = lookup(key);
    if (!value) return default_value ? 1 : 0;
    std::string word = *value;
    stl_tolower(word);
    // A word outside these pairs, such as "yes", is reported and gives the default.
    if (word == "on" || word == "true" || word == "1") return 1;
    if (word == "off" || word == "false" || word == "0") return 0;
    report_bad_value(key, *value);
    return default_value ? 1 : 0;
}

void cfg_set_override(const std::string& key, const std::string& value) {
    CFG_STATE& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.overrides[key] = value;
}

void cfg_clear_overrides() {
    CFG_STATE& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.overrides.clear();
}

void cfg_reload() {
    CFG_STATE& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Overrides survive a reload; only cfg_clear_overrides drops them.
    s.loaded = false;
    s.file_values.clear();
}
