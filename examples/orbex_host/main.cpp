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

struct RUN_SUMMARY {
    int32_t blocks = 0;
    uint64_t frames = 0;
    uint32_t bytes = 0;
};

RUN_SUMMARY run(const HOST_OPTIONS& options, const PROGRESS& progress) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(options.family);
    gen->set_device_pcf(options.device);

    progress.step("loading descriptions");
    ORBEX_ERROR_CODE code = gen->process_pcfs(false, false, false, nullptr, 0);
    if (code != ORBEX_NO_ERROR) throw std::runtime_error("loading failed with code " + std::to_string(code));

    // The library borrows the images: they live until the generator is gone.
    std::vector<std::vector<uint8_t>> images;
    images.reserve(options.data.size());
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
        block->crc_update();
    }

    progress.step("writing results");
    std::filesystem::create_directories(options.out);
    const std::string dump = (std::filesystem::path(options.out) / "blocks.txt").string();
    gen->write_to_file(dump, ORBEX_OUTPUT_HEX);
    if (!std::filesystem::exists(dump)) throw std::runtime_error("cannot write " + dump);
    gen->dump_expected_data((std::filesystem::path(options.out) / "expected").string());

    RUN_SUMMARY summary;
    summary.blocks = gen->max_block_index();
    for (int32_t i = 0; i < summary.blocks; ++i) summary.frames += gen->get_block_by_index(i)->get_number_of_frames();
    summary.bytes = gen->bt_size();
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
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbex_host: %s\n", e.what());
        return 1;
    }
}
