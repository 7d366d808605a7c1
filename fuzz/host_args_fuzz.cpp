// Fuzz target of the sample host's command line: the input is the argument list, one
// argument per NUL-terminated piece (the program name is added). Whatever the
// arguments, the parser accepts them or names the problem; for an accepted list, every
// generated image is made as the host makes it, which is where a size taken from the
// command line turns into an allocation.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "examples/orbex_host/orbex_host_data.h"
#include "examples/orbex_host/orbex_host_options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"orbex_host"};
    for (const std::string_view arg :
         fuzz::split_parts(std::string_view(reinterpret_cast<const char*>(data), size), std::string_view("\0", 1))) {
        args.emplace_back(arg);
    }
    // A trailing NUL ends the last argument rather than starting an empty one.
    if (size > 0 && data[size - 1] == '\0') args.pop_back();
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::string error;
    const std::optional<HOST_OPTIONS> options = parse_host_options(static_cast<int>(args.size()), argv.data(), error);
    if (!options) return 0;
    // Files named on the command line are not read, and the checks against a block's
    // size need a loaded device: only the generated images depend on the arguments alone.
    for (const HOST_DATA_SPEC& spec : options->data) {
        if (spec.file.empty()) sample_data(spec.generated_bits, spec.seed);
    }
    return 0;
}
