// The final bitstream of the sample host: one CRAM sector group per sector grid,
// assembled into a top bitstream behind SHA-256 hash blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ORBEX_IGEN;
class ORBEX_IMBLOCK;

// The device reads group data in pages of this size; the top bitstream is re-packed
// into blocks of the same size, which is also what each hash digest covers.
constexpr uint32_t HOST_PAGE_BYTES = 4096;

// The processed sectors of one grid that go into one group.
struct HOST_SECTOR_GRID {
    std::string element_block;
    std::vector<ORBEX_IMBLOCK*> sectors;
};

struct HOST_GROUP_SUMMARY {
    std::string element_block;
    uint32_t sectors = 0;
    uint32_t descriptor_bytes = 0;
    uint32_t data_bytes = 0;        // whole 4096-byte pages of both DC threads
    uint32_t thread_bytes[2] = {};  // each thread's compressed stream
};

struct HOST_BITSTREAM_SUMMARY {
    std::vector<HOST_GROUP_SUMMARY> groups;
    uint32_t fields = 0;       // fields of the top bitstream, each a block of HOST_PAGE_BYTES
    uint32_t hash_blocks = 0;  // of those fields
    uint64_t bytes = 0;
    bool written = false;  // the file holds every byte
};

// A CRAM group holds at most four sectors on each of its two DC threads; throws
// std::runtime_error naming the grid and the limit when the grid has more, and where
// the README shows how a host builds such a grid as several groups.
void check_group_size(const HOST_SECTOR_GRID& grid);

// Builds a compressed CRAM group of each grid (sectors alternate between DC threads
// 0 and 1), puts each group's descriptor and data into one top bitstream, puts hash
// blocks in front and writes the whole bitstream in binary to `path`; the summary tells
// whether the file holds it whole. Throws std::runtime_error when a size is unusable.
HOST_BITSTREAM_SUMMARY write_cram_bitstream(ORBEX_IGEN& gen, const std::vector<HOST_SECTOR_GRID>& grids,
                                            const std::string& path);
