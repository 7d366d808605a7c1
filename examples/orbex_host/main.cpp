// orbex_host: a command-line host that drives the library end to end through its
// exported interface, as a design suite would: load a family and device description,
// hand over configuration data, run the block loop and write the results.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_description_check.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_names.h"
#include "orbex/orbex_sector_files.h"
#include "orbex/orbex_version.h"
#include "orbex_host_bitstream.h"
#include "orbex_host_data.h"
#include "orbex_host_descriptions.h"
#include "orbex_host_files.h"
#include "orbex_host_options.h"
#include "orbex_host_output.h"
#include "orbex_host_zero_bits.h"

namespace {

using CLOCK = std::chrono::steady_clock;

struct PROGRESS {
    bool quiet;
    CLOCK::time_point start = CLOCK::now();
    mutable const char* current = "reading the arguments";  // the step under way, for a failure's message
    void step(const char* what) const {
        current = what;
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
    return host_sector_name(element_block, placed.x, placed.y);
}

// The sectors of a grid that have a CRAM block, the ones a CRAM group can hold.
std::vector<ORBEX_IMBLOCK*> cram_sectors_of(ORBEX_IGEN& gen, const std::string& element_block) {
    std::vector<ORBEX_IMBLOCK*> sectors;
    for (const PLACED_SECTOR& placed : sectors_of(gen, element_block))
        if (placed.sector->generator()->get_block("CRAM", false) != nullptr) sectors.push_back(placed.sector);
    return sectors;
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

// The run's generator with both descriptions loaded; `descriptions` gets every
// description file the run reads, the sectors' included, named as the loader reads it.
std::unique_ptr<ORBEX_IGEN> load_generator(const HOST_OPTIONS& options, const PROGRESS& progress,
                                           std::vector<std::string>& descriptions) {
    descriptions.clear();
    HOST_DESCRIPTIONS_READ read(descriptions);
    read.add(options.family);
    read.add(options.device);
    check_description_found("--family", options.family);
    check_description_found("--device", options.device);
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
    check_settings.sector_files = [&](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
        DEVDB_SECTOR_FILES files;
        if (!orbex_sector_description_files(place.family_file, place.family_type, place.device_type,
                                            place.element_block, place.array_type, files.family, files.device))
            return std::nullopt;
        read.add_sector(place, files);
        return files;
    };
    const std::vector<DEVDB_FINDING> findings =
        DEVDB_REQUIREMENTS::check(options.family, options.device, check_settings);
    // A device of another family loads, the library handing its parameters to the
    // family's blocks by type, but for a user of this host it is a mistaken file: refused.
    for (const DEVDB_FINDING& finding : findings) {
        if (finding.name == "device family")
            throw std::runtime_error("Device file " + finding.file + ": device family " + finding.reason);
    }
    if (DEVDB_REQUIREMENTS::errors(findings) != 0)
        throw std::runtime_error(DEVDB_REQUIREMENTS::format(findings) + read.missing_sector_files());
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

// A block's type name. An element block reports no block type of its own: its name is
// the one the generator finds it by (block types are numbered from 1, without gaps).
std::string block_name(ORBEX_IGEN& gen, ORBEX_IBLOCK* block) {
    if (const char* name = orbex_block_type_name(block->block_type()); *name != '\0') return name;
    for (uint32_t type = 1; *orbex_block_type_name(type) != '\0'; ++type) {
        if (gen.get_block(orbex_block_type_name(type), false) == block) return orbex_block_type_name(type);
    }
    return "";
}

// An element block with sectors, `name` being its name.
bool has_sectors(ORBEX_IGEN& gen, ORBEX_IBLOCK* block, const std::string& name) {
    return !name.empty() && block->get_param_size("ARRAY_COUNT") != 0 && gen.get_meta_block(name, 0, 0) != nullptr;
}

// The argument that gives a block's slot an image, in its two forms.
std::string image_arguments(const std::string& block, const HOST_REQUIRED_IMAGE& image,
                            const std::vector<ORBEX_BLOCK_DATA_TYPE>& slots) {
    std::string target = block;
    if (image.slot != slots.front()) target.append(":").append(std::to_string(image.slot));
    return "--data " + target + "=FILE or --generate " + target + "=" + std::to_string(image.bits);
}

// Every image a block's frame manager cannot do without is given: by --data, --generate
// or, for a sector's CRAM block, --sector-cram. `prefix` names the sector of `gen`.
void check_required_images(ORBEX_IGEN& gen, const std::string& prefix, const RUN_PLAN& plan) {
    auto given = [&](ORBEX_IBLOCK* block, ORBEX_BLOCK_DATA_TYPE slot) {
        if (std::any_of(plan.data.begin(), plan.data.end(),
                        [&](const HOST_DATA_PLAN& data) { return data.block == block && data.slot == slot; }))
            return true;
        return slot == ORBEX_DATA_CRAM && std::any_of(plan.grids.begin(), plan.grids.end(), [&](const auto& grid) {
                   return std::any_of(grid.sectors.begin(), grid.sectors.end(), [&](ORBEX_IMBLOCK* sector) {
                       return sector->generator()->get_block("CRAM", false) == block;
                   });
               });
    };
    for (int32_t i = 0; i < gen.max_block_index(); ++i) {
        ORBEX_IBLOCK* block = gen.get_block_by_index(i);
        const std::string name = block_name(gen, block);
        if (has_sectors(gen, block, name)) {
            for (const PLACED_SECTOR& placed : sectors_of(gen, name))
                check_required_images(*placed.sector->generator(), prefix + sector_name(name, placed) + "/", plan);
            continue;
        }
        const std::vector<ORBEX_BLOCK_DATA_TYPE>* slots = host_slots_read(*block);
        if (slots == nullptr) continue;
        for (const HOST_REQUIRED_IMAGE& image : host_required_images(*block)) {
            if (given(block, image.slot)) continue;
            const std::string target = prefix + name;
            throw std::runtime_error("block " + target + " needs an image of " + std::to_string(image.bits) +
                                     " bits in slot " + std::to_string(image.slot) +
                                     " and none is given: " + image_arguments(target, image, *slots) + " gives it");
        }
    }
}

// Every argument is checked against the loaded blocks before any data is read or made.
RUN_PLAN check_arguments(ORBEX_IGEN& gen, const HOST_OPTIONS& options) {
    RUN_PLAN plan;
    for (const HOST_DATA_SPEC& spec : options.data) {
        HOST_DATA_PLAN data = plan_host_data(gen, spec);
        // A slot left out and one given by number may be the same slot: the loaded block tells.
        for (size_t i = 0; i < plan.data.size(); ++i) {
            if (plan.data[i].block == data.block && plan.data[i].slot == data.slot)
                throw std::runtime_error(
                    host_repeated_slot(spec, "slot " + std::to_string(data.slot), options.data[i]));
        }
        plan.data.push_back(data);
    }
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        HOST_SECTOR_GRID grid = plan_sector_grid(gen, spec);
        if (!grid.sectors.empty()) plan.grids.push_back(std::move(grid));
    }
    check_required_images(gen, "", plan);
    for (const HOST_OPTION_SPEC& option : options.options) check_option(gen, option);
    return plan;
}

// Reads or makes every image and hands it to its block; a --sector-cram grid's CRAM
// blocks that no --data or --generate gave an image get a generated one. The library
// borrows the images: the caller keeps them until the generator is gone.
std::vector<HOST_IMAGE> hand_over_data(ORBEX_IGEN& gen, const HOST_OPTIONS& options,
                                       const std::vector<HOST_DATA_PLAN>& plans) {
    std::vector<HOST_IMAGE> images;
    for (size_t i = 0; i < plans.size(); ++i) {
        images.push_back(load_host_data(options.data[i], plans[i]));
        plans[i].block->set_data(plans[i].slot, images.back().get(), plans[i].bits, nullptr);
    }
    auto given = [&](ORBEX_IBLOCK* block) {
        return std::any_of(plans.begin(), plans.end(), [&](const HOST_DATA_PLAN& plan) {
            return plan.block == block && plan.slot == ORBEX_DATA_CRAM;
        });
    };
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        std::vector<PLACED_SECTOR> sectors = sectors_of(gen, spec.element_block);
        for (size_t i = 0; i < sectors.size(); ++i) {
            ORBEX_IBLOCK* cram = sectors[i].sector->generator()->get_block("CRAM", false);
            if (cram == nullptr || given(cram)) continue;
            const uint64_t bits = cram_image_bits(*cram);
            images.push_back(allocate_image((bits + 7) / 8, spec.argument));
            fill_sample_data(images.back().get(), bits, spec.seed + i);
            clear_zero_bits(host_zero_bits(*cram, ORBEX_DATA_CRAM, bits), images.back().get());
            cram->set_data(ORBEX_DATA_CRAM, images.back().get(), static_cast<uint32_t>(bits), nullptr);
        }
    }
    return images;
}

// What the message of a failed run adds: the description files it reads and, when the
// block loop failed, the block it was processing.
struct FAILURE_CONTEXT {
    std::vector<std::string> descriptions;
    std::string block;  // BLOCK, or ELEMENT_BLOCKX<x>Y<y>/BLOCK for a sector's block
};

// The first block whose processing alone fails, in the order of the block loop: the
// sectors of an element block in grid order (x fastest), each sector's blocks in turn.
std::string first_failing_block(ORBEX_IGEN& gen) {
    for (int32_t i = 0; i < gen.max_block_index(); ++i) {
        ORBEX_IBLOCK* block = gen.get_block_by_index(i);
        const std::string name = block_name(gen, block);
        if (has_sectors(gen, block, name)) {
            for (const PLACED_SECTOR& placed : sectors_of(gen, name)) {
                const std::string failing = first_failing_block(*placed.sector->generator());
                if (!failing.empty()) return sector_name(name, placed) + "/" + failing;
            }
            continue;
        }
        try {
            if (!block->process(false)) return name;
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
            return name;
        } catch (const std::bad_alloc&) {
            return name;
        }
    }
    return "";
}

// The block that failed the block loop. The loop tells no block, and after an internal
// error the run's generator may only be deleted: the run is made again on a fresh
// generator with the same data, and its blocks are processed one at a time. Empty when
// none fails alone (the loop's links or 2D libraries failed).
std::string failing_block(const HOST_OPTIONS& options) {
    try {
        std::vector<std::string> descriptions;
        std::unique_ptr<ORBEX_IGEN> gen = load_generator(options, PROGRESS{true}, descriptions);
        const RUN_PLAN plan = check_arguments(*gen, options);
        const std::vector<HOST_IMAGE> images = hand_over_data(*gen, options, plan.data);
        return first_failing_block(*gen);
    } catch (const std::exception&) {
        return "";
    }
}

// The block loop, then the options written and every CRC word brought up to date.
void process_blocks(ORBEX_IGEN& gen, const HOST_OPTIONS& options, FAILURE_CONTEXT& failure) {
    bool processed = false;
    try {
        processed = gen.do_all_blocks();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
        failure.block = failing_block(options);
        throw;
    } catch (const std::bad_alloc&) {
        failure.block = failing_block(options);
        throw;
    }
    if (!processed) {
        failure.block = failing_block(options);
        throw std::runtime_error("block processing failed");
    }

    for (const HOST_OPTION_SPEC& option : options.options) write_option(gen, option);
    // Links and option writes after processing leave the CRC words as processing made
    // them; the bitstream wants them over the final contents.
    for (int32_t i = 0; i < gen.max_block_index(); ++i) gen.get_block_by_index(i)->crc_update();
}

// The expected-data folders and images the library may write for `gen` under
// `directory`: a folder for each sector of an element block, an image for every other
// block that holds one.
void visit_expected_data(ORBEX_IGEN& gen, const std::string& directory,
                         const std::function<void(const std::string&)>& folder,
                         const std::function<void(const std::string&, ORBEX_IBLOCK*)>& image) {
    for (int32_t i = 0; i < gen.max_block_index(); ++i) {
        ORBEX_IBLOCK* block = gen.get_block_by_index(i);
        const std::string name = block_name(gen, block);
        if (!has_sectors(gen, block, name)) {
            image(directory + "/" + name + ".img", block);
            continue;
        }
        for (const PLACED_SECTOR& placed : sectors_of(gen, name)) {
            const std::string path = directory + "/" + sector_name(name, placed);
            folder(path);
            visit_expected_data(*placed.sector->generator(), path, folder, image);
        }
    }
}

// The blocks handed an image: --data and --generate blocks, and the CRAM blocks of
// every --sector-cram grid.
std::vector<ORBEX_IBLOCK*> blocks_with_images(ORBEX_IGEN& gen, const HOST_OPTIONS& options, const RUN_PLAN& plan) {
    std::vector<ORBEX_IBLOCK*> blocks;
    for (const HOST_DATA_PLAN& data : plan.data) blocks.push_back(data.block);
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        for (const PLACED_SECTOR& placed : sectors_of(gen, spec.element_block))
            blocks.push_back(placed.sector->generator()->get_block("CRAM", false));
    }
    return blocks;
}

// blocks.txt, the sector dumps and the expected-data images.
void write_results(ORBEX_IGEN& gen, const HOST_OPTIONS& options, const RUN_PLAN& plan, HOST_OUTPUT& output) {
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
        // The library makes the sectors' folders but cannot tell why one was not made, and
        // skips an image whose file does not open: the host makes the folders first, and
        // then names an image missing for a reason with it.
        visit_expected_data(
            gen, directory, [&](const std::string& path) { output.make_directory(path); },
            [](const std::string&, ORBEX_IBLOCK*) {});
        gen.dump_expected_data(directory);
        const std::vector<ORBEX_IBLOCK*> imaged = blocks_with_images(gen, options, plan);
        visit_expected_data(
            gen, directory, [](const std::string&) {},
            [&](const std::string& path, ORBEX_IBLOCK* block) {
                if (std::find(imaged.begin(), imaged.end(), block) != imaged.end()) output.check_not_skipped(path);
            });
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

RUN_SUMMARY run(const HOST_OPTIONS& options, const PROGRESS& progress, HOST_OUTPUT& output, FAILURE_CONTEXT& failure) {
    std::unique_ptr<ORBEX_IGEN> gen = load_generator(options, progress, failure.descriptions);
    progress.current = "handing over configuration data";
    const RUN_PLAN plan = check_arguments(*gen, options);
    const std::vector<HOST_IMAGE> images = hand_over_data(*gen, options, plan.data);

    progress.step("processing blocks");
    process_blocks(*gen, options, failure);

    progress.step("writing results");
    write_results(*gen, options, plan, output);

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

// The library deflates a group's two DC threads on the caller's thread unless asked
// for workers; this host asks for two, so both deflate at once, unless its user has set
// the variable (set but empty, it leaves the count to the INI file). The library reads
// it at each group.
void ask_for_deflate_workers() {
    setenv("ORBEX_DEFLATE_WORKERS", "2", 0);
}

// Where the run was and what it had read, after the message of what ended it.
void print_failure_context(const PROGRESS& progress, const FAILURE_CONTEXT& failure) {
    std::string where = std::string("orbex_host: while ") + progress.current;
    if (!failure.block.empty()) where += ", in block " + failure.block;
    std::fprintf(stderr, "%s\n", where.c_str());
    if (failure.descriptions.empty()) return;
    std::string files;
    for (const std::string& file : failure.descriptions) files += (files.empty() ? "" : ", ") + file;
    std::fprintf(stderr, "orbex_host: descriptions read: %s\n", files.c_str());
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
    count_file_size_limit_hits();
    ask_for_deflate_workers();
    PROGRESS progress{options->quiet};
    FAILURE_CONTEXT failure;
    try {
        HOST_OUTPUT output(options->out);
        RUN_SUMMARY summary = run(*options, progress, output, failure);
        output.commit();
        print_summary(summary, !options->sectors.empty(),
                      std::chrono::duration<double>(CLOCK::now() - progress.start).count());
        return 0;
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        std::fprintf(stderr, "orbex_host: %s\n", e.what());
        print_failure_context(progress, failure);
        return 1;
    } catch (const std::bad_alloc&) {
        // The library ran out of memory: its message names no step, so the host does.
        std::fprintf(stderr, "orbex_host: out of memory\n");
        print_failure_context(progress, failure);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbex_host: %s\n", e.what());
        if (!failure.block.empty()) print_failure_context(progress, failure);
        return 1;
    }
}
