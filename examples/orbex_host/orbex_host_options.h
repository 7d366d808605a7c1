// Command line of the sample host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A slot's size is a 32-bit count of bits.
constexpr uint64_t HOST_MAX_SLOT_BITS = UINT32_MAX;

// One sector of an element block's grid, named as every output names it: the element
// block's name followed by X<x>Y<y> ("SECTOR_ARRAYX1Y0").
struct HOST_SECTOR_PLACE {
    std::string element_block;  // empty: a top-level block
    uint32_t x = 0;
    uint32_t y = 0;
    bool operator==(const HOST_SECTOR_PLACE&) const = default;
};

// The name of a sector everywhere: ELEMENT_BLOCKX<x>Y<y>.
inline std::string host_sector_name(const std::string& element_block, uint32_t x, uint32_t y) {
    return element_block + "X" + std::to_string(x) + "Y" + std::to_string(y);
}

// Configuration data for one slot of a data block: read from a file, or generated.
struct HOST_DATA_SPEC {
    std::string argument;      // as typed, e.g. "--data CRAM=image.bin", for messages
    HOST_SECTOR_PLACE sector;  // the sector whose block it is, or none
    std::string block;         // block-type name, e.g. "CRAM"
    uint32_t slot = 0;         // configuration-data slot
    bool slot_given = false;
    std::string file;             // raw binary image, when read from a file
    uint64_t generated_bits = 0;  // bits of deterministic sample data, when generated
    uint64_t seed = 1;

    // The block: "CRAM", or "SECTOR_ARRAYX1Y0/CRAM" for a sector's block.
    std::string target() const {
        if (sector.element_block.empty()) return block;
        return host_sector_name(sector.element_block, sector.x, sector.y) + "/" + block;
    }
};

// An option-bit value written after processing.
struct HOST_OPTION_SPEC {
    std::string argument;  // as typed, for messages
    std::string block = "OPTION_BITS";
    std::string dyn_value = "OPTION_BITS";
    std::string option;
    uint64_t value = 0;
};

// Sample CRAM images for every sector of an element block: CRAM_FRAME_COUNT x
// CRAM_BIT_COUNT bits each, seeded by the sector's index.
struct HOST_SECTOR_SPEC {
    std::string argument;       // as typed, for messages
    std::string element_block;  // e.g. "SECTOR_ARRAY"
    uint64_t seed = 1;
};

struct HOST_OPTIONS {
    std::string family;
    std::string device;
    std::string out;
    std::vector<HOST_DATA_SPEC> data;
    std::vector<HOST_OPTION_SPEC> options;
    std::vector<HOST_SECTOR_SPEC> sectors;
    bool quiet = false;
    // --help or --version: the host prints the text and does nothing else.
    bool help = false;
    bool version = false;
};

// Parses the arguments; on a problem returns nothing and sets `error`, which names
// the argument as typed. Two --data or --generate for the same block that name its slot
// alike (by the same number, or both leaving it out) are a problem. --help or --version
// ends the parse: nothing after it is read and nothing is required.
std::optional<HOST_OPTIONS> parse_host_options(int argc, char** argv, std::string& error);

// The refusal of `spec`, whose block's `slot` ("slot 3") `earlier` already gives.
std::string host_repeated_slot(const HOST_DATA_SPEC& spec, const std::string& slot, const HOST_DATA_SPEC& earlier);

// The command line in short, for a refused one.
const char* host_usage();
// The command line, one line per option, and the output files.
const char* host_help();
