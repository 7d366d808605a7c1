// orbex_host: a command-line host that drives the library end to end through its
// exported interface, as a design suite would: load a family and device description,
// hand over configuration data, run the block loop and write the results.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_sector_files.h"
#include "orbex/orbex_version.h"
#include "orbex_host_bitstream.h"
#include "orbex_host_data.h"
#include "orbex_host_options.h"
#include "orbex_host_output.h"
#include "platform/devdb/devdb_requirements.h"

namespace {

using CLOCK = std::chrono::steady_clock;

struct PROGRESS {
    bool quiet;
    CLOCK::time_point start = CLOCK::now();
    void step(const char* what) const {
        if (quiet) return;
        double seconds = std::chrono::duration<double>(CLOCK::now() - start).count();
        std::fprintf(stderr, "[%7.2fs] %s\n", seconds, what);
    }
};

// One sector of a grid and its place in it.
struct PLACED_SECTOR {
    uint32_t x;
    uint32_t y;
    ORBEX_IMBLOCK* sector;
};

// Every sector of a grid, row by row, as the host reaches them through the generator.
std::vector<PLACED_SECTOR> sectors_of(ORBEX_IGEN& gen, const std::string& element_block) {
    std::vector<PLACED_SECTOR> sectors;
    for (uint32_t y = 0; gen.get_meta_block(element_block, 0, y) != nullptr; ++y) {
        for (uint32_t x = 0; ORBEX_IMBLOCK* sector = gen.get_meta_block(element_block, x, y); ++x) {
            sectors.push_back({x, y, sector});
        }
    }
    return sectors;
}

// A sector's name in every output, as the library names its expected-data directory:
// the element block's name followed by X<x>Y<y>.
std::string sector_name(const std::string& element_block, const PLACED_SECTOR& placed) {
    return element_block + "X" + std::to_string(placed.x) + "Y" + std::to_string(placed.y);
}

// The sectors of a grid that have a CRAM block, the ones a CRAM group can hold.
std::vector<ORBEX_IMBLOCK*> cram_sectors_of(ORBEX_IGEN& gen, const std::string& element_block) {
    std::vector<ORBEX_IMBLOCK*> sectors;
    for (const PLACED_SECTOR& placed : sectors_of(gen, element_block))
        if (placed.sector->generator()->get_block("CRAM", false) != nullptr) sectors.push_back(placed.sector);
    return sectors;
}

// A description file as the loader finds it: the name as given, or with ".ddb".
void check_description(const std::string& argument, const std::string& file) {
    struct stat status {};
    for (const std::string& candidate : {file + ".ddb", file}) {
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return;
    }
    const std::string why = ::stat(file.c_str(), &status) != 0 ? std::strerror(errno) : "not a regular file";
    throw std::runtime_error(argument + " " + file + ": " + why + " (nor is there " + file + ".ddb)");
}

std::string loading_failure(ORBEX_ERROR_CODE code, const HOST_OPTIONS& options) {
    const std::string loading = "loading " + options.family + " with " + options.device + ": ";
    switch (code) {
    case ORBEX_ERR_FAMILY_FILE_MISSING:
        // The top family file was there: a sector's family file, looked for beside it, was not.
        return loading + "the family description of a sector, looked for beside " + options.family +
               ", is missing (code 1)";
    case ORBEX_ERR_FRAME_MGR_INIT:
        return loading + "the frame manager of a data block could not be set up (code 7)";
    default:
        return loading + "failed with code " + std::to_string(code);
    }
}

// The text dump of all blocks, as the generator's write_to_file makes it, but through a
// stream of the host's own: its state tells whether every byte reached the file.
bool write_block_dump(ORBEX_IGEN& gen, const std::string& path) {
    korlan_ofstream out;
    out.open_text(path, ORBEX_OUTPUT_HEX);
    for (int32_t i = 0; i < gen.max_block_index(); ++i) gen.get_block_by_index(i)->dump(out, ORBEX_OUTPUT_HEX);
    out.close();
    return !out.fail();
}

void check_option(ORBEX_IGEN& gen, const HOST_OPTION_SPEC& option) {
    ORBEX_IBLOCK* block = gen.get_block(option.block, false);
    if (block == nullptr) throw std::runtime_error(option.argument + ": no block named " + option.block);
    const uint32_t size = block->get_option_size(option.option, option.dyn_value);
    if (size == 0) throw std::runtime_error(option.argument + ": no option " + option.option + " in " + option.block);
    if (size < 64 && (option.value >> size) != 0) {
        throw std::runtime_error(option.argument + ": the value is wider than the option's " + std::to_string(size) +
                                 " bits");
    }
}

void write_option(ORBEX_IGEN& gen, const HOST_OPTION_SPEC& option) {
    ORBEX_IBLOCK* block = gen.get_block(option.block, false);
    const uint32_t size = block->get_option_size(option.option, option.dyn_value);
    // The writer reads all `size` bits: bits past the value's 64 are zero.
    std::vector<uint8_t> bytes((uint64_t{size} + 7) / 8, 0);
    for (size_t i = 0; i < bytes.size() && i < 8; ++i) bytes[i] = static_cast<uint8_t>(option.value >> (8 * i));
    ORBEX_ERROR_CODE written = block->write_option_bits(option.option, option.dyn_value, bytes.data(), size, nullptr);
    if (written != ORBEX_NO_ERROR) throw std::runtime_error(option.argument + ": cannot write the option");
}

// Frames and bytes of a generator's own blocks; an element block counts neither, its
// sectors' blocks belong to the sectors' generators.
struct BLOCK_COUNTS {
    uint64_t frames = 0;
    uint64_t bytes = 0;

    void add(ORBEX_IGEN& gen) {
        for (int32_t i = 0; i < gen.max_block_index(); ++i) frames += gen.get_block_by_index(i)->get_number_of_frames();
        bytes += gen.bt_size();
    }
};

struct RUN_SUMMARY {
    int32_t blocks = 0;  // top-level blocks
    BLOCK_COUNTS top;    // the blocks in blocks.txt
    uint32_t sectors = 0;
    BLOCK_COUNTS sector_blocks;  // the blocks in sectors/
    bool bitstream_written = false;
    HOST_BITSTREAM_SUMMARY bitstream;
};

// The run's generator with both descriptions loaded.
std::unique_ptr<ORBEX_IGEN> load_generator(const HOST_OPTIONS& options, const PROGRESS& progress) {
    check_description("--family", options.family);
    check_description("--device", options.device);
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(options.family);
    gen->set_device_pcf(options.device);

    // Every name the blocks and groups of this run need, checked at once before loading,
    // so a description with several gaps is reported in one message.
    progress.step("checking descriptions");
    DEVDB_CHECK_SETTINGS check_settings;
    check_settings.options = *gen->get_mgr_param();
    if (!options.sectors.empty()) {
        check_settings.options.group_compress = 1;  // set before each group is made
        check_settings.group_types = {"CRAM"};
    }
    // The sectors' own descriptions, found where loading will look for them.
    check_settings.sector_files = [](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
        DEVDB_SECTOR_FILES files;
        if (!orbex_sector_description_files(place.family_file, place.family_type, place.device_type,
                                            place.element_block, place.array_type, files.family, files.device))
            return std::nullopt;
        return files;
    };
    const std::vector<DEVDB_FINDING> findings =
        DEVDB_REQUIREMENTS::check(options.family, options.device, check_settings);
    if (DEVDB_REQUIREMENTS::errors(findings) != 0) throw std::runtime_error(DEVDB_REQUIREMENTS::format(findings));
    // What runs but is almost certainly not meant is shown, and the run goes on.
    std::cerr << DEVDB_REQUIREMENTS::format_warnings(findings);

    progress.step("loading descriptions");
    ORBEX_ERROR_CODE code = gen->process_pcfs(false, false, false, nullptr, 0);
    if (code != ORBEX_NO_ERROR) throw std::runtime_error(loading_failure(code, options));
    return gen;
}

// The sectors of a --sector-cram element block that have a CRAM block, each with a
// CRAM image size the host can make.
HOST_SECTOR_GRID plan_sector_grid(ORBEX_IGEN& gen, const HOST_SECTOR_SPEC& spec) {
    // Only an element block with ARRAY_COUNT has a sector grid to walk.
    ORBEX_IBLOCK* element = gen.get_block(spec.element_block, false);
    if (element == nullptr) throw std::runtime_error(spec.argument + ": no block named " + spec.element_block);
    if (element->get_param_size("ARRAY_COUNT") == 0)
        throw std::runtime_error(spec.argument + ": block " + spec.element_block + " has no sector array");
    if (sectors_of(gen, spec.element_block).empty())
        throw std::runtime_error(spec.argument + ": no sectors in " + spec.element_block);
    HOST_SECTOR_GRID grid{spec.element_block, cram_sectors_of(gen, spec.element_block)};
    check_group_size(grid);
    for (ORBEX_IMBLOCK* sector : grid.sectors) {
        const uint64_t bits = cram_image_bits(*sector->generator()->get_block("CRAM", false));
        if (bits == 0 || bits > HOST_MAX_SLOT_BITS)
            throw std::runtime_error(spec.argument + ": unusable CRAM size " + std::to_string(bits) + " bits");
    }
    return grid;
}

// What the arguments ask of the loaded blocks: the data to hand over and the grids
// that make the bitstream.
struct RUN_PLAN {
    std::vector<HOST_DATA_PLAN> data;
    std::vector<HOST_SECTOR_GRID> grids;
};

// Every argument is checked against the loaded blocks before any data is read or made.
RUN_PLAN check_arguments(ORBEX_IGEN& gen, const HOST_OPTIONS& options) {
    RUN_PLAN plan;
    for (const HOST_DATA_SPEC& spec : options.data) plan.data.push_back(plan_host_data(gen, spec));
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        HOST_SECTOR_GRID grid = plan_sector_grid(gen, spec);
        if (!grid.sectors.empty()) plan.grids.push_back(std::move(grid));
    }
    for (const HOST_OPTION_SPEC& option : options.options) check_option(gen, option);
    return plan;
}

// Reads or makes every image and hands it to its block. The library borrows the
// images: the caller keeps them until the generator is gone (growing the list moves
// the vectors, never their bytes).
std::vector<std::vector<uint8_t>> hand_over_data(ORBEX_IGEN& gen, const HOST_OPTIONS& options,
                                                 const std::vector<HOST_DATA_PLAN>& plans) {
    std::vector<std::vector<uint8_t>> images;
    for (size_t i = 0; i < plans.size(); ++i) {
        images.push_back(load_host_data(options.data[i], plans[i]));
        plans[i].block->set_data(plans[i].slot, images.back().data(), plans[i].bits, nullptr);
    }
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        std::vector<PLACED_SECTOR> sectors = sectors_of(gen, spec.element_block);
        for (size_t i = 0; i < sectors.size(); ++i) {
            ORBEX_IBLOCK* cram = sectors[i].sector->generator()->get_block("CRAM", false);
            if (cram == nullptr) continue;
            const uint64_t bits = cram_image_bits(*cram);
            images.push_back(sample_data(bits, spec.seed + i));
            cram->set_data(ORBEX_DATA_CRAM, images.back().data(), static_cast<uint32_t>(bits), nullptr);
        }
    }
    return images;
}

// The block loop, then the options written and every CRC word brought up to date.
void process_blocks(ORBEX_IGEN& gen, const HOST_OPTIONS& options) {
    if (!gen.do_all_blocks()) throw std::runtime_error("block processing failed");

    for (const HOST_OPTION_SPEC& option : options.options) write_option(gen, option);
    // Links and option writes after processing leave the CRC words as processing made
    // them; the bitstream wants them over the final contents.
    for (int32_t i = 0; i < gen.max_block_index(); ++i) gen.get_block_by_index(i)->crc_update();
}

// blocks.txt, the sector dumps and the expected-data images.
void write_results(ORBEX_IGEN& gen, const HOST_OPTIONS& options, HOST_OUTPUT& output) {
    output.write_file("blocks.txt",
                      [&](const std::string& path) { return write_block_dump(gen, path) ? std::string() : path; });
    // Element blocks write nothing themselves: each sector gets a dump of its own blocks.
    if (!options.sectors.empty()) {
        output.write_directory("sectors", [&](const std::string& directory) {
            for (const HOST_SECTOR_SPEC& spec : options.sectors) {
                for (const PLACED_SECTOR& placed : sectors_of(gen, spec.element_block)) {
                    const std::string path =
                        (std::filesystem::path(directory) / (sector_name(spec.element_block, placed) + ".txt"))
                            .string();
                    if (!write_block_dump(*placed.sector->generator(), path)) return path;
                }
            }
            return std::string();
        });
    }
    // The library's expected-data images carry no status: the output set checks each file.
    output.write_directory("expected", [&](const std::string& directory) {
        gen.dump_expected_data(directory);
        return std::string();
    });
}

// The sector CRAM images, one group per grid, become the final bitstream.
HOST_BITSTREAM_SUMMARY write_bitstream(ORBEX_IGEN& gen, const std::vector<HOST_SECTOR_GRID>& grids,
                                       HOST_OUTPUT& output) {
    HOST_BITSTREAM_SUMMARY bitstream;
    output.write_file("bitstream.bin", [&](const std::string& path) {
        bitstream = write_cram_bitstream(gen, grids, path);
        return bitstream.written ? std::string() : path;
    });
    return bitstream;
}

// The blocks, frames and bytes of the generator and of the sectors dumped.
void count_blocks(ORBEX_IGEN& gen, const HOST_OPTIONS& options, RUN_SUMMARY& summary) {
    summary.blocks = gen.max_block_index();
    summary.top.add(gen);
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        for (const PLACED_SECTOR& placed : sectors_of(gen, spec.element_block)) {
            ++summary.sectors;
            summary.sector_blocks.add(*placed.sector->generator());
        }
    }
}

RUN_SUMMARY run(const HOST_OPTIONS& options, const PROGRESS& progress, HOST_OUTPUT& output) {
    std::unique_ptr<ORBEX_IGEN> gen = load_generator(options, progress);
    const RUN_PLAN plan = check_arguments(*gen, options);
    const std::vector<std::vector<uint8_t>> images = hand_over_data(*gen, options, plan.data);

    progress.step("processing blocks");
    process_blocks(*gen, options);

    progress.step("writing results");
    write_results(*gen, options, output);

    RUN_SUMMARY summary;
    if (!plan.grids.empty()) {
        progress.step("assembling the bitstream");
        summary.bitstream = write_bitstream(*gen, plan.grids, output);
        summary.bitstream_written = true;
    }
    count_blocks(*gen, options, summary);
    return summary;
}

// Each figure says what it counts; the sector, group and bitstream lines come with
// --sector-cram only.
void print_summary(const RUN_SUMMARY& summary, bool sectors_dumped, double seconds) {
    std::printf(
        "blocks: %d (top level), frames: %llu (top-level data blocks), bytes: %llu (top-level blocks, "
        "as in blocks.txt), time: %.2f s\n",
        summary.blocks, static_cast<unsigned long long>(summary.top.frames),
        static_cast<unsigned long long>(summary.top.bytes), seconds);
    if (sectors_dumped) {
        std::printf("sectors: %u (dumped in sectors/), frames: %llu (their data blocks), bytes: %llu (their blocks)\n",
                    summary.sectors, static_cast<unsigned long long>(summary.sector_blocks.frames),
                    static_cast<unsigned long long>(summary.sector_blocks.bytes));
    }
    if (!summary.bitstream_written) return;
    for (const HOST_GROUP_SUMMARY& group : summary.bitstream.groups) {
        std::printf(
            "group %s: sectors: %u (with a CRAM block), descriptor: %u bytes, data: %u bytes (%u pages of %u), "
            "threads: %u + %u bytes (compressed, DC threads 0 and 1)\n",
            group.element_block.c_str(), group.sectors, group.descriptor_bytes, group.data_bytes,
            group.data_bytes / HOST_PAGE_BYTES, HOST_PAGE_BYTES, group.thread_bytes[0], group.thread_bytes[1]);
    }
    std::printf(
        "bitstream: fields: %u (%u-byte blocks), hash blocks: %u (of the fields), bytes: %llu (bitstream.bin)\n",
        summary.bitstream.fields, HOST_PAGE_BYTES, summary.bitstream.hash_blocks,
        static_cast<unsigned long long>(summary.bitstream.bytes));
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<HOST_OPTIONS> options = parse_host_options(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "orbex_host: %s\n%s", error.c_str(), host_usage());
        return 2;
    }
    if (options->help) {
        std::fputs(host_help(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("orbex_host with liborbex %s (built against %s)\n", orbex_get_version(), ORBEX_VERSION_STRING);
        return 0;
    }
    // Past the file-size limit a write then fails with EFBIG, which is reported like any
    // failed write, instead of the signal ending the host in the middle of the set.
    std::signal(SIGXFSZ, SIG_IGN);
    PROGRESS progress{options->quiet};
    try {
        HOST_OUTPUT output(options->out);
        RUN_SUMMARY summary = run(*options, progress, output);
        output.commit();
        print_summary(summary, !options->sectors.empty(),
                      std::chrono::duration<double>(CLOCK::now() - progress.start).count());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbex_host: %s\n", e.what());
        return 1;
    }
}
