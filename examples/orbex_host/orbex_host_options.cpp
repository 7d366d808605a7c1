/*
 * Turns the sample host's argv into a HOST_OPTIONS, or into nothing plus an error message that
 * quotes the argument as typed. parse_host_options walks the arguments and handles --help,
 * --version and --quiet itself. It hands every other flag, with the argument after it, to the
 * handler listed for that flag in s_valued_options. The --data and --generate handlers split their
 * value with split_block_spec and check it against earlier specs with check_repeated before
 * appending it. Any handler that returns false ends the whole parse. host_usage and host_help
 * supply the texts for a refused command line and for --help.
 */
#include "orbex_host_options.h"

#include <charconv>
#include <string_view>

#include "orbex/orbex_types.h"

namespace {

// Decimal, or hexadecimal after 0x; no sign, no spaces, nothing that overflows 64 bits.
bool parse_number(const std::string& text, uint64_t& value) {
    // With a 0x or 0X prefix, parsing starts after the prefix in base 16, so "0x1F" gives 31.
    // Without a prefix, parsing is base 10 from the first character.
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    // from_chars into an unsigned type refuses a sign and reports out-of-range past 2^64-1. It
    // stops at the first character that is not a digit, so "12k" ends at k and fails the end ==
    // last test below.
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // first != last refuses an empty text and a bare "0x", where no digits follow the prefix.
    return first != last && error == std::errc{} && end == last;
}

std::string not_a_number(const std::string& argument, const std::string& text) {
    return argument + ": " + text + " is not a number below 2^64 (decimal, or hexadecimal after 0x)";
}

// A grid coordinate: decimal digits only, as the outputs write it, so without leading
// zeros: SECTOR_ARRAYX01Y0 would name a sector no output names.
bool parse_coordinate(const std::string& text, uint32_t& value) {
    // "0" passes but "01" fails, so each coordinate has exactly one spelling.
    if (text.size() > 1 && text.front() == '0') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // An empty text, a non-digit or a value past UINT32_MAX fails.
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// ELEMENT_BLOCKX<x>Y<y>; the last X...Y... ends the name, so an element block's own name
// may hold X and Y.
bool parse_sector(const std::string& text, HOST_SECTOR_PLACE& sector) {
    // For "SECTOR_ARRAYX1Y0", the last Y is the one before "0". The search for X then looks only
    // left of it and finds the X before "1". The element block is therefore "SECTOR_ARRAY", x is 1
    // and y is 0.
    const size_t y = text.rfind('Y');
    // Y at position 0, or an X at position 0 below, would leave the element block name empty.
    if (y == std::string::npos || y == 0) return false;
    const size_t x = text.rfind('X', y - 1);
    if (x == std::string::npos || x == 0) return false;
    // The element block is stored even when a coordinate then fails; the caller discards the spec
    // on false.
    sector.element_block = text.substr(0, x);
    return parse_coordinate(text.substr(x + 1, y - x - 1), sector.x) && parse_coordinate(text.substr(y + 1), sector.y);
}

// [SECTOR/]BLOCK[:SLOT]=REST; false with `error` set on a problem.
bool split_block_spec(const std::string& text, HOST_DATA_SPEC& spec, std::string& rest, std::string& error) {
    // The split is at the first '=', so everything after it, including further '=' characters,
    // becomes the FILE or BITS text.
    size_t equals = text.find('=');
    std::string target = text.substr(0, equals);
    // Without an '=', rest is empty and the check below refuses the spec.
    rest = equals == std::string::npos ? "" : text.substr(equals + 1);
    // The search for '/' covers only the text before '='. A slash inside the FILE path therefore
    // never moves the sector split. For "SECTOR_ARRAYX1Y0/CRAM:1=img.bin" the sector is
    // "SECTOR_ARRAYX1Y0", the target becomes "CRAM:1" and rest is "img.bin".
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos) {
        if (!parse_sector(target.substr(0, slash), spec.sector)) {
            error = spec.argument + ": " + target.substr(0, slash) +
                    " is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK (x and y decimal, no leading zeros), "
                    "e.g. SECTOR_ARRAYX1Y0/CRAM";
            return false;
        }
        target = target.substr(slash + 1);
    }
    // The split is at the first ':', so "CRAM:1:2" leaves "1:2" as the slot text, which is refused
    // as not a number.
    size_t colon = target.find(':');
    spec.block = target.substr(0, colon);
    if (spec.block.empty() || rest.empty()) {
        error = spec.argument +
                ": expected [SECTOR/]BLOCK[:SLOT]=" + (spec.argument.starts_with("--data") ? "FILE" : "BITS");
        return false;
    }
    if (colon != std::string::npos) {
        const std::string slot_text = target.substr(colon + 1);
        uint64_t slot = 0;
        if (!parse_number(slot_text, slot)) {
            error = not_a_number(spec.argument, slot_text);
            return false;
        }
        // The slot must lie from 0 to ORBEX_BLOCK_DATA_TYPE_COUNT - 1; the message quotes that
        // last slot.
        if (slot >= ORBEX_BLOCK_DATA_TYPE_COUNT) {
            error = spec.argument + ": slot " + slot_text + " is past the last slot, " +
                    std::to_string(ORBEX_BLOCK_DATA_TYPE_COUNT - 1);
            return false;
        }
        spec.slot = static_cast<uint32_t>(slot);
        // slot stays 0 when no slot is written, so only slot_given tells "CRAM" apart from
        // "CRAM:0".
        spec.slot_given = true;
    }
    return true;
}

// A block's slot holds one image: a second one would silently replace the first. The
// command line shows a repeat where both name the slot alike, by the same number or both
// leaving it out; which slot a block reads when it is left out depends on its frame type,
// so a slot left out and one given by number are compared once the blocks are loaded.
bool check_repeated(const std::vector<HOST_DATA_SPEC>& earlier, const HOST_DATA_SPEC& spec, std::string& error) {
    // Two specs are compared on sector (the defaulted ==), exact block name, slot_given and slot.
    // The flag is not compared, so a --data and a --generate for "CRAM:1" are a repeat. "CRAM" and
    // "CRAM:0" are not a repeat here.
    for (const HOST_DATA_SPEC& other : earlier) {
        if (other.sector != spec.sector || other.block != spec.block || other.slot_given != spec.slot_given ||
            other.slot != spec.slot)
            continue;
        error =
            host_repeated_slot(spec, spec.slot_given ? "slot " + std::to_string(spec.slot) : "(its usual slot)", other);
        return false;
    }
    return true;
}

// BITS[@SEED] of --generate: at least one bit, and no more than a slot can count.
bool parse_generated(const std::string& rest, HOST_DATA_SPEC& spec, std::string& error) {
    // Without '@', the whole rest is BITS and seed keeps its default of 1. "100@" passes an empty
    // seed text, which parse_number refuses.
    const size_t at = rest.find('@');
    const std::string bits = rest.substr(0, at);
    if (!parse_number(bits, spec.generated_bits)) {
        error = not_a_number(spec.argument, bits);
        return false;
    }
    if (at != std::string::npos && !parse_number(rest.substr(at + 1), spec.seed)) {
        error = not_a_number(spec.argument, rest.substr(at + 1));
        return false;
    }
    // The range is checked after both numbers parse, so a malformed seed is reported before an
    // out-of-range count. "0@7" is refused for its 0 bits, and 4294967296 is refused for exceeding
    // HOST_MAX_SLOT_BITS.
    if (spec.generated_bits == 0 || spec.generated_bits > HOST_MAX_SLOT_BITS) {
        error = spec.argument + ": " + bits + " bits, a data slot takes 1 to " + std::to_string(HOST_MAX_SLOT_BITS) +
                " bits";
        return false;
    }
    return true;
}

// --data [SECTOR/]BLOCK[:SLOT]=FILE or --generate [SECTOR/]BLOCK[:SLOT]=BITS[@SEED].
bool add_data_spec(const std::string& flag, const std::string& value, HOST_OPTIONS& options, std::string& error) {
    HOST_DATA_SPEC spec;
    // The argument text is set first so that every error below, and any later repeat message, can
    // quote it.
    spec.argument = flag + " " + value;
    std::string rest;
    if (!split_block_spec(value, spec, rest, error)) return false;
    // The table sends only --data and --generate here. A --data FILE is stored as given; nothing
    // here opens it.
    if (flag == "--data") {
        spec.file = rest;
    } else if (!parse_generated(rest, spec, error)) {
        return false;
    }
    // options.data holds both --data and --generate specs, so a repeat is found across the two
    // flags.
    if (!check_repeated(options.data, spec, error)) return false;
    options.data.push_back(spec);
    return true;
}

// --sector-cram ELEMENT_BLOCK[@SEED]; a grid's sectors get one image each and go into
// one group, so an element block is given once.
bool add_sector_spec(const std::string& flag, const std::string& value, HOST_OPTIONS& options, std::string& error) {
    HOST_SECTOR_SPEC spec;
    spec.argument = flag + " " + value;
    const size_t at = value.find('@');
    // Without '@', the whole value is the element block. A value that starts with '@' leaves it
    // empty and is refused.
    spec.element_block = value.substr(0, at);
    if (spec.element_block.empty()) {
        error = spec.argument + ": expected ELEMENT_BLOCK[@SEED]";
        return false;
    }
    if (at != std::string::npos && !parse_number(value.substr(at + 1), spec.seed)) {
        error = not_a_number(spec.argument, value.substr(at + 1));
        return false;
    }
    for (const HOST_SECTOR_SPEC& earlier : options.sectors) {
        // Element blocks are compared as exact strings.
        if (earlier.element_block == spec.element_block) {
            error = spec.argument + ": " + spec.element_block + " is already given by " + earlier.argument;
            return false;
        }
    }
    options.sectors.push_back(spec);
    return true;
}

// --option [BLOCK.]NAME=VALUE; BLOCK defaults to OPTION_BITS.
bool add_option_spec(const std::string& flag, const std::string& value, HOST_OPTIONS& options, std::string& error) {
    HOST_OPTION_SPEC spec;
    spec.argument = flag + " " + value;
    const size_t equals = value.find('=');
    // The name ends at the first '=' and splits at its first '.'. "A.B.C=1" gives block "A" and
    // option "B.C". Without a '.', block keeps its default.
    std::string name = value.substr(0, equals);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        spec.block = name.substr(0, dot);
        name = name.substr(dot + 1);
    }
    spec.option = name;
    // A missing '=' and an empty name, as in "=5" or "BLOCK.=5", are both refused.
    if (equals == std::string::npos || name.empty()) {
        error = spec.argument + ": expected [BLOCK.]NAME=VALUE";
        return false;
    }
    if (!parse_number(value.substr(equals + 1), spec.value)) {
        error = not_a_number(spec.argument, value.substr(equals + 1));
        return false;
    }
    options.options.push_back(spec);
    return true;
}

// --family, --device or --out FILE, each given once: a second one would silently
// replace the first.
bool set_path(const std::string& flag, const std::string& value, HOST_OPTIONS& options, std::string& error) {
    // The table sends only --family, --device and --out here. Every flag other than the first two
    // lands on out.
    std::string& path = flag == "--family" ? options.family : flag == "--device" ? options.device : options.out;
    // A repeat is reported before an empty value is checked.
    if (!path.empty()) {
        error = flag + " " + value + ": " + flag + " is already given as " + flag + " " + path;
        return false;
    }
    // parse_host_options refuses a value that starts with "--", but an empty argv string still
    // reaches this check.
    if (value.empty()) {
        error = flag + " needs a value";
        return false;
    }
    path = value;
    return true;
}

// The options that take the argument after them, each with what it does with it.
struct VALUED_OPTION {
    std::string_view flag;
    bool (*add)(const std::string& flag, const std::string& value, HOST_OPTIONS& options, std::string& error);
};
// Each flag is matched whole, so "--out=DIR" finds no entry and is reported as an unknown
// argument.
constexpr VALUED_OPTION s_valued_options[] = {
    {"--family", set_path},        {"--device", set_path},        {"--out", set_path},
    {"--data", add_data_spec},     {"--generate", add_data_spec}, {"--sector-cram", add_sector_spec},
    {"--option", add_option_spec},
};

// The search is linear over the table; nullptr means an unknown flag.
const VALUED_OPTION* find_valued_option(const std::string& flag) {
    for (const VALUED_OPTION& option : s_valued_options) {
        if (option.flag == flag) return &option;
    }
    return nullptr;
}

}  // namespace

std::string host_repeated_slot(const HOST_DATA_SPEC& spec, const std::string& slot, const HOST_DATA_SPEC& earlier) {
    // target() gives "CRAM" or "SECTOR_ARRAYX1Y0/CRAM". A repeat of "--data CRAM:1=a.bin" reads,
    // for example, "--data CRAM:1=b.bin: block CRAM slot 1 is already given by --data
    // CRAM:1=a.bin".
    return spec.argument + ": block " + spec.target() + " " + slot + " is already given by " + earlier.argument;
}

const char* host_usage() {
    return "usage: orbex_host --family FILE --device FILE --out DIR\n"
           "                  [--data [SECTOR/]BLOCK[:SLOT]=FILE]...\n"
           "                  [--generate [SECTOR/]BLOCK[:SLOT]=BITS[@SEED]]...\n"
           "                  [--sector-cram ELEMENT_BLOCK[@SEED]]... [--option [BLOCK.]NAME=VALUE]...\n"
           "                  [--quiet]\n"
           "       orbex_host --help | --version\n";
}

const char* host_help() {
    // The static string is built once, on the first call, so the returned c_str() stays valid for
    // the rest of the program. The slot ranges in it come from the same constants the parser
    // checks.
    static const std::string help =
        std::string(host_usage()) +
        "\n"
        "Builds a device's configuration bitstream from its family and device descriptions\n"
        "and writes the results to DIR.\n"
        "\n"
        "Options:\n"
        "  --family FILE                        family description (FILE, or FILE.ddb)\n"
        "  --device FILE                        device description (FILE, or FILE.ddb)\n"
        "  --out DIR                            output directory, made when missing; a run replaces its outputs\n"
        "  --data [SECTOR/]BLOCK[:SLOT]=FILE    hands the raw bytes of FILE to a data block's slot\n"
        "  --generate [SECTOR/]BLOCK[:SLOT]=BITS[@SEED]\n"
        "                                       hands BITS bits of pseudo-random data to a data block's slot\n"
        "  --sector-cram ELEMENT_BLOCK[@SEED]   the grid's sectors into sector dumps and bitstream.bin, with\n"
        "                                       CRAM images for those that no --data or --generate gives one\n"
        "  --option [BLOCK.]NAME=VALUE          writes option NAME of settings block BLOCK after processing\n"
        "  --quiet                              no progress lines on stderr\n"
        "  --help                               prints this text\n"
        "  --version                            prints the version of liborbex, as loaded and as built against\n"
        "\n"
        "Numbers are decimal, or hexadecimal after 0x. SLOT (0 to " +
        std::to_string(ORBEX_BLOCK_DATA_TYPE_COUNT - 1) +
        ") defaults to the slot the\n"
        "block's frame manager reads, BLOCK of --option to OPTION_BITS, SEED to 1; a sector's\n"
        "image is seeded with SEED plus the sector's place in its grid, row by row. SECTOR names\n"
        "one sector of an element block's grid as the outputs do, ELEMENT_BLOCKX<x>Y<y> (column x,\n"
        "row y, from 0): --data SECTOR_ARRAYX1Y0/CRAM=FILE hands FILE to that sector's CRAM block.\n"
        "A block's slot takes one image: a second --data or --generate for it is refused.\n"
        "A slot takes 1 to " +
        std::to_string(HOST_MAX_SLOT_BITS) +
        " bits: BITS counts bits, a --data file is measured in bytes.\n"
        "A block takes data by its frame type, whatever its block type is called: the slots its\n"
        "frame manager reads. Where a block's parameters give its image size (slot 0:\n"
        "CRAM_FRAME_COUNT x CRAM_BIT_COUNT bits; slot 1: ERAM_ROW_COUNT x ERAM_COL_COUNT bits;\n"
        "frame type IOCSR: the sum of IOCSR_CFF bits, and in slot 2 the sum of MCU_CFF), BITS must\n"
        "be exactly that size and a --data file that size in bytes, rounded up. Blocks of frame\n"
        "type CRAM, WX_CRAM, LEGACY_CRAM, ERAM and IOCSR need an image: one left without is\n"
        "refused before processing.\n"
        "A generated image is 0 at every bit the description requires to be 0 (the phantom bits\n"
        "that a WX CRAM block's PHANTOMLESS_MAP marks); a --data image with such a bit set is\n"
        "refused, naming the bit.\n"
        "\n"
        "Outputs in DIR (README.md, \"Output files\", describes each format):\n"
        "  blocks.txt                           text dump of the top-level blocks, a 16-bit word per line in hex\n"
        "  sectors/ELEMENT_BLOCKX<x>Y<y>.txt    the same dump of one sector's blocks (--sector-cram)\n"
        "  expected/BLOCK.img                   expected-data image of a top-level data block, '0'/'1' text\n"
        "  expected/ELEMENT_BLOCKX<x>Y<y>/      the expected-data images of one sector's data blocks\n"
        "  bitstream.bin                        the sectors' CRAM groups in 4096-byte blocks behind SHA-256\n"
        "                                       hash blocks (--sector-cram)\n"
        "\n"
        "A sector group's two DC threads are deflated at once, on two threads: the host sets\n"
        "ORBEX_DEFLATE_WORKERS=2 for itself when that variable is unset. ORBEX_DEFLATE_WORKERS=1\n"
        "keeps every step on one thread; set but empty, it leaves the count to the INI key\n"
        "orbex_deflate_workers (default 1). The output is the same for every count.\n"
        "\n"
        "The summary on stdout says what each figure counts. Exit status: 0 done; 2 the command\n"
        "line itself is wrong (unknown option, missing or malformed value, a number out of range,\n"
        "--family, --device or --out, a block's slot or an element block given twice), nothing\n"
        "read; 1 every other failure, from a name the descriptions lack (a misspelled block,\n"
        "option or sector), a missing image or a file or size that does not fit, to an internal\n"
        "error of the library; the previous outputs stay.\n";
    return help.c_str();
}

std::optional<HOST_OPTIONS> parse_host_options(int argc, char** argv, std::string& error) {
    HOST_OPTIONS options;
    // Scanning starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // --help or --version returns at once, skipping the check for required flags. Options set
        // by earlier arguments are returned with it, but an earlier error has already ended the
        // parse.
        if (flag == "--help" || flag == "--version") {
            (flag == "--help" ? options.help : options.version) = true;
            return options;
        }
        if (flag == "--quiet") {
            options.quiet = true;
            continue;
        }
        const VALUED_OPTION* valued = find_valued_option(flag);
        if (valued == nullptr) {
            error = "unknown argument: " + flag;
            return std::nullopt;
        }
        // An option in the value's place ("--out --quiet") means the value was left out: no
        // value of the host's starts with "--", and a path that does is written ./--NAME.
        if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        // ++i consumes the value, so the loop resumes at the argument after it.
        if (!valued->add(flag, argv[++i], options, error)) return std::nullopt;
    }
    // The required flags are checked only after every argument is read, so a malformed later
    // argument is reported before any missing flag.
    if (options.family.empty() || options.device.empty() || options.out.empty()) {
        error = "--family, --device and --out are required";
        return std::nullopt;
    }
    return options;
}
