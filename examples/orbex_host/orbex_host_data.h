// Configuration data of the sample host: images read from files or generated, kept
// alive for the whole run (the library borrows them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/orbex_types.h"
#include "orbex_host_options.h"

class ORBEX_IBLOCK;
class ORBEX_IGEN;

// What one --data or --generate hands over, settled before a byte is read or made.
struct HOST_DATA_PLAN {
    ORBEX_IBLOCK* block = nullptr;
    ORBEX_BLOCK_DATA_TYPE slot = ORBEX_DATA_CRAM;
    uint32_t bits = 0;   // the slot's size, in bits
    uint64_t bytes = 0;  // bytes read from the file, or made
};

// Checks a data spec against the generator's blocks: the block exists, reads the slot,
// and, where its parameters tell the image size, takes exactly the given size (a file's
// size comes from the file system, nothing is read). Throws std::runtime_error naming
// the argument, the block and both sizes.
HOST_DATA_PLAN plan_host_data(ORBEX_IGEN& gen, const HOST_DATA_SPEC& spec);

// The bits of CRAM image that a block's parameters ask for (frames x bits a frame);
// 0 when it has none.
uint64_t cram_image_bits(ORBEX_IBLOCK& block);

// The planned bytes: the file's content, or deterministic sample data. Throws
// std::runtime_error when the file cannot be read whole.
std::vector<uint8_t> load_host_data(const HOST_DATA_SPEC& spec, const HOST_DATA_PLAN& plan);

// `bits` of deterministic pseudo-random data (bits past the last in the last byte are 0).
std::vector<uint8_t> sample_data(uint64_t bits, uint64_t seed);
