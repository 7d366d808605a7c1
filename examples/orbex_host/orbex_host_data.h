// Configuration data of the sample host: images read from files or generated, kept
// alive for the whole run (the library borrows them).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_types.h"
#include "orbex_host_options.h"

class ORBEX_IBLOCK;
class ORBEX_IGEN;

// The slots that the block's frame manager reads, the usual one first, by the block's
// frame type; null for a block that takes no configuration data from the host (a
// settings or element block, or a frame type whose manager reads no slot).
const std::vector<ORBEX_BLOCK_DATA_TYPE>* host_slots_read(ORBEX_IBLOCK& block);

// What one --data or --generate hands over, settled before a byte is read or made.
struct HOST_DATA_PLAN {
    ORBEX_IBLOCK* block = nullptr;  // of the top-level generator, or of the named sector's
    ORBEX_BLOCK_DATA_TYPE slot = ORBEX_DATA_CRAM;
    uint32_t bits = 0;   // the slot's size, in bits
    uint64_t bytes = 0;  // bytes read from the file, or made
};

// Checks a data spec against the generator's blocks (a sector's: the element block has
// the sector, whose generator has the block): the block exists, reads the slot,
// and, where its parameters tell the image size, takes exactly the given size (a file's
// size comes from the file system, nothing is read), and a slot they give no bits takes
// nothing. Throws std::runtime_error naming the argument, the block and both sizes.
HOST_DATA_PLAN plan_host_data(ORBEX_IGEN& gen, const HOST_DATA_SPEC& spec);

// The bits of CRAM image that a block's parameters ask for (frames x bits a frame);
// 0 when it has none.
uint64_t cram_image_bits(ORBEX_IBLOCK& block);

// An image a block's frame manager cannot do without, and its size in bits.
struct HOST_REQUIRED_IMAGE {
    ORBEX_BLOCK_DATA_TYPE slot;
    uint64_t bits;
};

// The images the block needs, by its frame type: those of the YW, WX and legacy CRAM
// frame types (CRAM, WX_CRAM, LEGACY_CRAM), of ERAM and of IOCSR (the MCU slot only
// where MCU_CFF gives it bits), whatever the block type is called.
std::vector<HOST_REQUIRED_IMAGE> host_required_images(ORBEX_IBLOCK& block);

// An image the library borrows; its bytes never move.
using HOST_IMAGE = std::unique_ptr<uint8_t[]>;

// `bytes` bytes for the image that `argument` asks for. Throws std::runtime_error naming
// the argument and the size when there is no memory for them.
HOST_IMAGE allocate_image(uint64_t bytes, const std::string& argument);

// The planned bytes: the file's content, or deterministic sample data with the bits the
// block requires to be 0 cleared. Throws std::runtime_error naming the argument when the
// file cannot be read whole, sets a bit the block requires to be 0 (naming the block and
// the bit), or there is no memory for the image.
HOST_IMAGE load_host_data(const HOST_DATA_SPEC& spec, const HOST_DATA_PLAN& plan);

// `bits` of deterministic pseudo-random data (bits past the last in the last byte are 0),
// into `bytes`, which holds them rounded up to whole bytes.
void fill_sample_data(uint8_t* bytes, uint64_t bits, uint64_t seed);
std::vector<uint8_t> sample_data(uint64_t bits, uint64_t seed);
