/*
 * Loads a grid device from two description files in one directory and collects the sectors of its
 * SECTOR_ARRAY row by row. It then gives each sector's CRAM block a random or sparse image of the
 * block's full size. load_sample_grid must run first, since hand_images reads the sectors it
 * collected. The returned images must outlive the generator's processing, because set_data is
 * handed only a pointer into them.
 */
#include "orbex_sample_grid.h"

#include <stdexcept>

#include "orbex_host_data.h"

namespace {

constexpr const char* ELEMENT_BLOCK = "SECTOR_ARRAY";

// Throws instead of returning null, so a grid whose sectors all have CRAM blocks is the only kind
// loaded.
ORBEX_IBLOCK& cram_of(ORBEX_IMBLOCK& sector) {
    ORBEX_IBLOCK* cram = sector.generator()->get_block("CRAM", false);
    if (cram == nullptr) throw std::runtime_error("a sector of the grid has no CRAM block");
    return *cram;
}

// One byte in 16 carries a single set bit: a lightly used device, whose frames are
// mostly zero runs.
std::vector<uint8_t> sparse_data(uint64_t bits, uint64_t seed) {
    std::vector<uint8_t> bytes = sample_data(bits, seed);
    // A byte survives only when its high nibble is zero, about 1 in 16 random bytes, and becomes
    // one bit chosen by its low three bits. For example, 0x0D becomes 1 << 5 = 0x20, while 0x35
    // becomes 0.
    for (uint8_t& byte : bytes) byte = (byte & 0xF0) == 0 ? static_cast<uint8_t>(1u << (byte & 7)) : 0;
    // Bits past `bits` in the last byte are cleared; for 13 bits, 13 % 8 = 5, so the mask is 0x1F.
    if (bits % 8 != 0) bytes.back() &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
    return bytes;
}

}  // namespace

SAMPLE_GRID load_sample_grid(const std::string& dir) {
    SAMPLE_GRID grid;
    grid.gen.reset(orbex_get_factory()->create_gen());
    grid.gen->set_family_pcf(dir + "/talvik_family_devdb.ddb");
    grid.gen->set_device_pcf(dir + "/tk_grid.ddb");
    const ORBEX_ERROR_CODE code = grid.gen->process_pcfs(false, false, false, nullptr, 0);
    if (code != ORBEX_NO_ERROR)
        throw std::runtime_error("loading the grid in " + dir + " failed with code " + std::to_string(code));

    grid.sectors.element_block = ELEMENT_BLOCK;
    // Rows end at the first y with no sector at x = 0, and a row ends at its first missing x. Rows
    // may therefore differ in length.
    for (uint32_t y = 0; grid.gen->get_meta_block(ELEMENT_BLOCK, 0, y) != nullptr; ++y) {
        for (uint32_t x = 0; ORBEX_IMBLOCK* sector = grid.gen->get_meta_block(ELEMENT_BLOCK, x, y); ++x) {
            // Called only for its throw, so a sector without a CRAM block stops the load.
            cram_of(*sector);
            grid.sectors.sectors.push_back(sector);
        }
    }
    check_group_size(grid.sectors);
    return grid;
}

std::vector<std::vector<uint8_t>> hand_images(SAMPLE_GRID& grid, BENCH_IMAGE kind, uint64_t seed) {
    std::vector<std::vector<uint8_t>> images;
    for (size_t i = 0; i < grid.sectors.sectors.size(); ++i) {
        ORBEX_IBLOCK& cram = cram_of(*grid.sectors.sectors[i]);
        const uint64_t bits = cram_image_bits(cram);
        // The bit count must fit the uint32_t that set_data takes, and zero is refused.
        if (bits == 0 || bits > UINT32_MAX) throw std::runtime_error("unusable CRAM size " + std::to_string(bits));
        images.push_back(kind == BENCH_IMAGE::RANDOM ? sample_data(bits, seed + i) : sparse_data(bits, seed + i));
        // Moving a std::vector keeps its buffer, so this pointer stays valid when `images` later
        // reallocates.
        cram.set_data(ORBEX_DATA_CRAM, images.back().data(), static_cast<uint32_t>(bits), nullptr);
    }
    return images;
}

const char* image_name(BENCH_IMAGE kind) {
    return kind == BENCH_IMAGE::RANDOM ? "random" : "sparse";
}
