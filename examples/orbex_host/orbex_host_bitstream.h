// The final bitstream of the sample host: one CRAM sector group per sector grid,
// assembled into a top bitstream behind SHA-256 hash blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ORBEX_IGEN;
class ORBEX_IMBLOCK;

// The processed sectors of one grid that go into one group.
struct HOST_SECTOR_GRID {
    std::string element_block;
    std::vector<ORBEX_IMBLOCK*> sectors;
};

struct HOST_GROUP_SUMMARY {
    std::string element_block;
    uint32_t sectors = 0;
    uint32_t descriptor_bytes = 0;
    uint32_t data_bytes = 0;       // whole 4096-byte pages of both DC threads
    uint32_t thread_bytes[2] = {};  // each thread's compressed stream
};

struct HOST_BITSTREAM_SUMMARY {
    std::vector<HOST_GROUP_SUMMARY> groups;
    uint32_t fields = 0;
    uint32_t hash_blocks = 0;
    uint64_t bytes = 0;
};

// Builds a compressed CRAM group of each grid (sectors alternate between DC threads
// 0 and 1), puts each group's descriptor and data into one top bitstream, puts hash
// blocks in front and writes the whole bitstream in binary to `path`. Throws
// std::runtime_error when a size is unusable or the file cannot be written.
HOST_BITSTREAM_SUMMARY write_cram_bitstream(ORBEX_IGEN& gen, const std::vector<HOST_SECTOR_GRID>& grids,
                                            const std::string& path);
