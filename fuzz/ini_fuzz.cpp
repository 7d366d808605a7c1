// Fuzz target of the INI reader: the input is the configuration file. Every key the
// file seems to name is looked up as an integer and as a switch, so each value runs
// through both conversions; any file is read without a fault, a bad line or value
// being reported and ignored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/base/cfg.h"

namespace {

const std::string INI_NAME = "orbex.ini";

volatile unsigned g_sink;

// The text before the first '=' of each line, as written and without the blanks
// around it (the key as the reader stores it).
void look_up_keys(std::string_view text) {
    for (const std::string_view line : fuzz::split_parts(text, "\n")) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string written(line.substr(0, equals));
        const std::size_t first = written.find_first_not_of(" \t\r");
        const std::string trimmed =
            first == std::string::npos ? "" : written.substr(first, written.find_last_not_of(" \t\r") + 1 - first);
        for (const std::string* key : {&written, &trimmed}) {
            g_sink = static_cast<unsigned>(cfg_get_int_value(key->c_str(), -1)) + cfg_is_on(key->c_str(), true);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ORBEX_INI", fuzz::scratch_path(INI_NAME).c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::SCRATCH file(INI_NAME);
    file.write(data, size);
    cfg_reload();
    look_up_keys(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
