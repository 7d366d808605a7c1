// The scaled sample devices of the benchmarks (written by bench/make_devices.sh): a
// TALVIK grid of eight sectors, loaded through the exported interface, and the CRAM
// images its sectors are given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_igen.h"
#include "orbex_host_bitstream.h"

enum class BENCH_IMAGE {
    RANDOM,  // the sample host's images: every bit random
    SPARSE,  // about one byte in 16 holds one set bit, the rest is zero
};

// The loaded grid device: its generator and the sectors of its SECTOR_ARRAY, row by row
// (the order the sample host seeds and groups them in).
struct SAMPLE_GRID {
    std::unique_ptr<ORBEX_IGEN> gen;
    HOST_SECTOR_GRID sectors;
};

// Loads DIR/talvik_family_devdb.ddb with DIR/tk_grid.ddb; throws std::runtime_error
// when the descriptions do not load or a sector has no CRAM block.
SAMPLE_GRID load_sample_grid(const std::string& dir);

// Makes an image of each sector's full CRAM size and hands it to the sector's CRAM
// block; sector i's image is seeded with seed + i, so random images are those of the
// sample host's `--sector-cram SECTOR_ARRAY@seed`. The library borrows the images: keep
// them while the generator processes.
std::vector<std::vector<uint8_t>> hand_images(SAMPLE_GRID& grid, BENCH_IMAGE kind, uint64_t seed);

const char* image_name(BENCH_IMAGE kind);
