// orbex_host: a command-line host that drives the library end to end through its
// exported interface, as a design suite would: load a family and device description,
// hand over configuration data, run the block loop and write the results.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_igen.h"
#include "orbex_host_bitstream.h"
#include "orbex_host_data.h"
#include "orbex_host_options.h"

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

// Every sector of a grid, row by row, as the host reaches them through the generator.
std::vector<ORBEX_IMBLOCK*> sectors_of(ORBEX_IGEN& gen, const std::string& element_block) {
    std::vector<ORBEX_IMBLOCK*> sectors;
    for (uint32_t y = 0; gen.get_meta_block(element_block, 0, y) != nullptr; ++y) {
        for (uint32_t x = 0; ORBEX_IMBLOCK* sector = gen.get_meta_block(element_block, x, y); ++x) {
            sectors.push_back(sector);
        }
    }
    return sectors;
}

// The sectors of a grid that have a CRAM block, the ones a CRAM group can hold.
std::vector<ORBEX_IMBLOCK*> cram_sectors_of(ORBEX_IGEN& gen, const std::string& element_block) {
    std::vector<ORBEX_IMBLOCK*> sectors;
    for (ORBEX_IMBLOCK* sector : sectors_of(gen, element_block))
        if (sector->generator()->get_block("CRAM", false) != nullptr) sectors.push_back(sector);
    return sectors;
}

struct RUN_SUMMARY {
    int32_t blocks = 0;
    uint64_t frames = 0;
    uint32_t bytes = 0;
    bool bitstream_written = false;
    HOST_BITSTREAM_SUMMARY bitstream;
};

RUN_SUMMARY run(const HOST_OPTIONS& options, const PROGRESS& progress) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(options.family);
    gen->set_device_pcf(options.device);

    progress.step("loading descriptions");
    ORBEX_ERROR_CODE code = gen->process_pcfs(false, false, false, nullptr, 0);
    if (code != ORBEX_NO_ERROR) throw std::runtime_error("loading failed with code " + std::to_string(code));

    // The library borrows the images: they live until the generator is gone (growing the
    // list moves the vectors, never their bytes).
    std::vector<std::vector<uint8_t>> images;
    for (const HOST_DATA_SPEC& spec : options.data) {
        ORBEX_IBLOCK* block = gen->get_block(spec.block, false);
        if (block == nullptr) throw std::runtime_error("no block named " + spec.block);
        images.push_back(load_host_data(spec));
        const std::vector<uint8_t>& image = images.back();
        uint64_t bits = spec.file.empty() ? spec.generated_bits : uint64_t{image.size()} * 8;
        if (bits > UINT32_MAX) throw std::runtime_error("data for " + spec.block + " exceeds 4 Gbit");
        uint32_t slot = spec.slot_given ? spec.slot : default_slot_for(spec.block);
        block->set_data(static_cast<ORBEX_BLOCK_DATA_TYPE>(slot), image.data(), static_cast<uint32_t>(bits),
                        nullptr);
    }

    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        std::vector<ORBEX_IMBLOCK*> sectors = sectors_of(*gen, spec.element_block);
        if (sectors.empty()) throw std::runtime_error("no sectors in " + spec.element_block);
        for (size_t i = 0; i < sectors.size(); ++i) {
            ORBEX_IBLOCK* cram = sectors[i]->generator()->get_block("CRAM", false);
            if (cram == nullptr) continue;
            HOST_DATA_SPEC image;
            image.generated_bits =
                uint64_t{cram->get_param_value("CRAM_FRAME_COUNT", 0u)} * cram->get_param_value("CRAM_BIT_COUNT", 0u);
            image.seed = spec.seed + i;
            if (image.generated_bits == 0 || image.generated_bits > UINT32_MAX)
                throw std::runtime_error("unusable CRAM size in " + spec.element_block);
            images.push_back(load_host_data(image));
            cram->set_data(ORBEX_DATA_CRAM, images.back().data(), static_cast<uint32_t>(image.generated_bits),
                           nullptr);
        }
    }

    progress.step("processing blocks");
    if (!gen->do_all_blocks()) throw std::runtime_error("block processing failed");

    for (const HOST_OPTION_SPEC& option : options.options) {
        ORBEX_IBLOCK* block = gen->get_block(option.block, false);
        if (block == nullptr) throw std::runtime_error("no block named " + option.block);
        uint32_t size = block->get_option_size(option.option, option.dyn_value);
        if (size == 0) throw std::runtime_error("no option " + option.option + " in " + option.block);
        if (size < 64 && (option.value >> size) != 0)
            throw std::runtime_error("value too wide for option " + option.option);
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(option.value >> (8 * i));
        ORBEX_ERROR_CODE written = block->write_option_bits(option.option, option.dyn_value, bytes, size, nullptr);
        if (written != ORBEX_NO_ERROR) throw std::runtime_error("cannot write option " + option.option);
    }
    // Links and option writes after processing leave the CRC words as processing made
    // them; the bitstream wants them over the final contents.
    for (int32_t i = 0; i < gen->max_block_index(); ++i) gen->get_block_by_index(i)->crc_update();


    progress.step("writing results");
    std::filesystem::create_directories(options.out);
    const std::string dump = (std::filesystem::path(options.out) / "blocks.txt").string();
    gen->write_to_file(dump, ORBEX_OUTPUT_HEX);
    if (!std::filesystem::exists(dump)) throw std::runtime_error("cannot write " + dump);
    gen->dump_expected_data((std::filesystem::path(options.out) / "expected").string());
    // Element blocks write nothing themselves: each sector gets a dump of its own blocks.
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        std::vector<ORBEX_IMBLOCK*> sectors = sectors_of(*gen, spec.element_block);
        std::filesystem::create_directories(std::filesystem::path(options.out) / "sectors");
        for (size_t i = 0; i < sectors.size(); ++i) {
            const std::string name = spec.element_block + "_" + std::to_string(i) + ".txt";
            sectors[i]->generator()->write_to_file((std::filesystem::path(options.out) / "sectors" / name).string(),
                                                   ORBEX_OUTPUT_HEX);
        }
    }

    RUN_SUMMARY summary;
    // The sector CRAM images, one group per grid, become the final bitstream.
    std::vector<HOST_SECTOR_GRID> grids;
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        HOST_SECTOR_GRID grid{spec.element_block, cram_sectors_of(*gen, spec.element_block)};
        if (!grid.sectors.empty()) grids.push_back(std::move(grid));
    }
    if (!grids.empty()) {
        progress.step("assembling the bitstream");
        summary.bitstream =
            write_cram_bitstream(*gen, grids, (std::filesystem::path(options.out) / "bitstream.bin").string());
        summary.bitstream_written = true;
    }

    summary.blocks = gen->max_block_index();
    for (int32_t i = 0; i < summary.blocks; ++i) summary.frames += gen->get_block_by_index(i)->get_number_of_frames();
    summary.bytes = gen->bt_size();
    for (const HOST_SECTOR_SPEC& spec : options.sectors) {
        for (ORBEX_IMBLOCK* sector : sectors_of(*gen, spec.element_block)) {
            ORBEX_IGEN* sector_gen = sector->generator();
            for (int32_t i = 0; i < sector_gen->max_block_index(); ++i)
                summary.frames += sector_gen->get_block_by_index(i)->get_number_of_frames();
        }
    }
    return summary;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<HOST_OPTIONS> options = parse_host_options(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "orbex_host: %s\n%s", error.c_str(), host_usage());
        return 2;
    }
    PROGRESS progress{options->quiet};
    try {
        RUN_SUMMARY summary = run(*options, progress);
        double seconds = std::chrono::duration<double>(CLOCK::now() - progress.start).count();
        std::printf("blocks: %d, frames: %llu, bytes: %u, time: %.2f s\n", summary.blocks,
                    static_cast<unsigned long long>(summary.frames), summary.bytes, seconds);
        if (summary.bitstream_written) {
            for (const HOST_GROUP_SUMMARY& group : summary.bitstream.groups) {
                std::printf("group %s: sectors: %u, descriptor: %u bytes, data: %u bytes, threads: %u + %u bytes\n",
                            group.element_block.c_str(), group.sectors, group.descriptor_bytes, group.data_bytes,
                            group.thread_bytes[0], group.thread_bytes[1]);
            }
            std::printf("bitstream: %u fields, %u hash blocks, %llu bytes\n", summary.bitstream.fields,
                        summary.bitstream.hash_blocks, static_cast<unsigned long long>(summary.bitstream.bytes));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbex_host: %s\n", e.what());
        return 1;
    }
}
