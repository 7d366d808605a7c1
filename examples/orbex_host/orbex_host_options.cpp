#include "orbex_host_options.h"

#include <cstdlib>

namespace {

bool parse_number(const std::string& text, uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0' && text[0] != '-';
}

// BLOCK[:SLOT]=REST
bool split_block_spec(const std::string& text, HOST_DATA_SPEC& spec, std::string& rest) {
    size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    std::string target = text.substr(0, equals);
    rest = text.substr(equals + 1);
    size_t colon = target.find(':');
    spec.block = target.substr(0, colon);
    if (colon != std::string::npos) {
        uint64_t slot = 0;
        if (!parse_number(target.substr(colon + 1), slot) || slot > 13) return false;
        spec.slot = static_cast<uint32_t>(slot);
        spec.slot_given = true;
    }
    return !spec.block.empty() && !rest.empty();
}

}  // namespace

const char* host_usage() {
    return "usage: orbex_host --family FILE --device FILE --out DIR\n"
           "                  [--data BLOCK[:SLOT]=FILE]...\n"
           "                  [--generate BLOCK[:SLOT]=BITS[@SEED]]...\n"
           "                  [--sector-cram ELEMENT_BLOCK[@SEED]]...\n"
           "                  [--option [BLOCK.]NAME=VALUE]... [--quiet]\n"
           "--sector-cram also makes a CRAM group of the grid's sectors; the groups\n"
           "go into DIR/bitstream.bin behind SHA-256 hash blocks.\n";
}

std::optional<HOST_OPTIONS> parse_host_options(int argc, char** argv, std::string& error) {
    HOST_OPTIONS options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--family" || arg == "--device" || arg == "--out") {
            if (!next(value)) return std::nullopt;
            (arg == "--family" ? options.family : arg == "--device" ? options.device : options.out) = value;
        } else if (arg == "--data" || arg == "--generate") {
            if (!next(value)) return std::nullopt;
            HOST_DATA_SPEC spec;
            std::string rest;
            if (!split_block_spec(value, spec, rest)) {
                error = "bad " + arg + " value: " + value;
                return std::nullopt;
            }
            if (arg == "--data") {
                spec.file = rest;
            } else {
                size_t at = rest.find('@');
                if (!parse_number(rest.substr(0, at), spec.generated_bits) || spec.generated_bits == 0 ||
                    (at != std::string::npos && !parse_number(rest.substr(at + 1), spec.seed))) {
                    error = "bad --generate value: " + value;
                    return std::nullopt;
                }
            }
            options.data.push_back(spec);
        } else if (arg == "--sector-cram") {
            if (!next(value)) return std::nullopt;
            HOST_SECTOR_SPEC spec;
            size_t at = value.find('@');
            spec.element_block = value.substr(0, at);
            if (spec.element_block.empty() || (at != std::string::npos && !parse_number(value.substr(at + 1), spec.seed))) {
                error = "bad --sector-cram value: " + value;
                return std::nullopt;
            }
            options.sectors.push_back(spec);
        } else if (arg == "--option") {
            if (!next(value)) return std::nullopt;
            HOST_OPTION_SPEC spec;
            size_t equals = value.find('=');
            std::string name = value.substr(0, equals);
            size_t dot = name.find('.');
            if (dot != std::string::npos) {
                spec.block = name.substr(0, dot);
                name = name.substr(dot + 1);
            }
            spec.option = name;
            if (equals == std::string::npos || name.empty() || !parse_number(value.substr(equals + 1), spec.value)) {
                error = "bad --option value: " + value;
                return std::nullopt;
            }
            options.options.push_back(spec);
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    if (options.family.empty() || options.device.empty() || options.out.empty()) {
        error = "--family, --device and --out are required";
        return std::nullopt;
    }
    return options;
}
