// A host built against the installed tree only: the version it compiled against must be
// the one it runs with, the factory must hand out a working generator, and a
// programming-sequence message built with the installed classes must reach a block of
// a loaded device, which then processes. The schema is registered once, by the shared
// library: a second registration would have ended the program before main. The
// description check, from the exported folder too, passes the given pair and reports a
// pair that does not load as one error.
// Usage: consumer [FAMILY_FILE DEVICE_FILE]
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_description_check.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_version.h"
#include "orbex/programming_sequence.pb.h"

namespace {

// One hard-IP block whose KMM section writes two ranges, then an interrupt-wait marker.
PB::BLOCKS_PROGRAMMING_SEQUENCE build_sequence() {
    PB::BLOCKS_PROGRAMMING_SEQUENCE sequence;
    PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK* block = sequence.add_block();
    block->set_block_name("k4411a");
    PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_SECTIONS* section = block->add_block_sections();
    section->set_section_type("KMM");
    const int ranges[][2] = {{0, 4}, {8, 2}, {-1, -1}};
    for (const auto& range : ranges) {
        PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_ADDRESS_SECTION* address = section->add_block_address_section();
        address->set_start_address(range[0]);
        address->set_data_length(range[1]);
        address->set_programming_sequence(0);
    }
    return sequence;
}

// The message as the library's registered schema reads it back.
bool sequence_reads_back(const PB::BLOCKS_PROGRAMMING_SEQUENCE& sequence) {
    if (sequence.GetDescriptor()->file()->name() != "programming_sequence.proto") return false;
    PB::BLOCKS_PROGRAMMING_SEQUENCE copy;
    if (!copy.ParseFromString(sequence.SerializeAsString())) return false;
    return copy.block_size() == 1 && copy.block(0).block_name() == "k4411a" &&
           copy.block(0).block_sections(0).block_address_section_size() == 3 &&
           copy.block(0).block_sections(0).block_address_section(1).start_address() == 8;
}

// Loads the device, hands the message to every block and runs them all.
bool run_with_sequence(const char* family, const char* device, const PB::BLOCKS_PROGRAMMING_SEQUENCE& sequence) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(family);
    gen->set_device_pcf(device);
    if (gen->process_pcfs(false, false, false, nullptr, 0) != ORBEX_NO_ERROR) {
        std::fprintf(stderr, "cannot load %s / %s\n", family, device);
        return false;
    }
    for (int32_t index = 0; index < gen->max_block_index(); ++index) {
        if (ORBEX_IBLOCK* block = gen->get_block_by_index(static_cast<uint32_t>(index))) {
            block->set_programming_seq_vdata(&sequence);
        }
    }
    if (!gen->do_all_blocks()) {
        std::fprintf(stderr, "processing with a programming sequence failed\n");
        return false;
    }
    return true;
}

// The check passes the pair (warnings allowed) and refuses a family file that is not there.
bool description_check_runs(const char* family, const char* device) {
    const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(family, device);
    if (DEVDB_REQUIREMENTS::errors(findings) != 0) {
        std::fprintf(stderr, "the description check refuses %s / %s:\n%s", family, device,
                     DEVDB_REQUIREMENTS::format(findings).c_str());
        return false;
    }
    const std::vector<DEVDB_FINDING> missing = DEVDB_REQUIREMENTS::check("no_such_family_file", device);
    if (missing.size() != 1 || DEVDB_REQUIREMENTS::errors(missing) != 1 ||
        DEVDB_REQUIREMENTS::format(missing).empty()) {
        std::fprintf(stderr, "the description check does not report a family file that is not there\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::strcmp(orbex_get_version(), ORBEX_VERSION_STRING) != 0) {
        std::fprintf(stderr, "compiled against %s, running with %s\n", ORBEX_VERSION_STRING, orbex_get_version());
        return 1;
    }
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    if (!gen) return 1;

    const PB::BLOCKS_PROGRAMMING_SEQUENCE sequence = build_sequence();
    if (!sequence_reads_back(sequence)) {
        std::fprintf(stderr, "the programming sequence does not read back\n");
        return 1;
    }
    if (argc == 3 && !run_with_sequence(argv[1], argv[2], sequence)) return 1;
    if (argc == 3 && !description_check_runs(argv[1], argv[2])) return 1;
    std::printf("orbex %s\n", orbex_get_version());
    return 0;
}
