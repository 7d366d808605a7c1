#include "orbex_host_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <stdexcept>

#include "orbex/orbex_iblock.h"
#include "orbex/orbex_igen.h"

namespace {

// The host hands data to these blocks only.
const std::map<std::string, std::vector<ORBEX_BLOCK_DATA_TYPE>>& slots_read() {
    static const std::map<std::string, std::vector<ORBEX_BLOCK_DATA_TYPE>> slots = {
        {"CRAM", {ORBEX_DATA_CRAM}},
        {"ERAM", {ORBEX_DATA_ERAM}},
        {"IOCSR", {ORBEX_DATA_CSR, ORBEX_DATA_MCU}},
        {"IO_CSR", {ORBEX_DATA_CSR}},
        {"AIB_CSR", {ORBEX_DATA_CSR}},
        {"UIB_CSR", {ORBEX_DATA_CSR}},
        {"BBUS", {ORBEX_DATA_BBUS}},
        {"REGSCAN", {ORBEX_DATA_REGSCAN}},
        {"HIP_KMM", {ORBEX_DATA_HIP_KMM}},
        {"BRAM", {ORBEX_DATA_BRAM}},
        {"XCVR", {ORBEX_DATA_BRAM}},
        {"HNOC_KMM", {ORBEX_DATA_HNOC}},
        {"HNOC_AXI4LITE", {ORBEX_DATA_HNOC}},
        {"UIB_MMR", {ORBEX_DATA_UIB_MMR}},
        {"IO_VAMM", {ORBEX_DATA_IO_VAMM}},
        {"IO_AHB", {ORBEX_DATA_IO_AHB}},
    };
    return slots;
}

// Image sizes that a block's parameters tell: the CRAM managers take frames x bits a
// frame, the ERAM managers rows x columns, both in bits and exactly.
struct IMAGE_SIZE_PARAMS {
    ORBEX_BLOCK_DATA_TYPE slot;
    const char* count;
    const char* width;
};
constexpr IMAGE_SIZE_PARAMS IMAGE_SIZES[] = {
    {ORBEX_DATA_CRAM, "CRAM_FRAME_COUNT", "CRAM_BIT_COUNT"},
    {ORBEX_DATA_ERAM, "ERAM_ROW_COUNT", "ERAM_COL_COUNT"},
};

// 0 when the block's parameters do not tell the size.
uint64_t image_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot) {
    for (const IMAGE_SIZE_PARAMS& size : IMAGE_SIZES) {
        if (size.slot != slot || block.get_param_size(size.count) == 0 || block.get_param_size(size.width) == 0)
            continue;
        return uint64_t{block.get_param_value(size.count, 0u)} * block.get_param_value(size.width, 0u);
    }
    return 0;
}

uint64_t bytes_for(uint64_t bits) {
    return (bits + 7) / 8;
}

std::string bits_and_bytes(uint64_t bits) {
    return std::to_string(bits) + " bits (" + std::to_string(bytes_for(bits)) + " bytes)";
}

std::string bytes_and_bits(uint64_t bits) {
    return std::to_string(bytes_for(bits)) + " bytes (" + std::to_string(bits) + " bits)";
}

std::string slot_list(const std::vector<ORBEX_BLOCK_DATA_TYPE>& slots) {
    std::string list;
    for (ORBEX_BLOCK_DATA_TYPE slot : slots) list += (list.empty() ? "" : " or ") + std::to_string(slot);
    return list;
}

}  // namespace

const std::vector<ORBEX_BLOCK_DATA_TYPE>* host_slots_read(const std::string& block) {
    const auto kind = slots_read().find(block);
    return kind == slots_read().end() ? nullptr : &kind->second;
}

uint64_t cram_image_bits(ORBEX_IBLOCK& block) {
    return image_bits(block, ORBEX_DATA_CRAM);
}

namespace {

// The generator that holds a spec's block: the top-level one, or the named sector's.
ORBEX_IGEN& generator_of(ORBEX_IGEN& gen, const HOST_DATA_SPEC& spec) {
    const HOST_SECTOR_PLACE& place = spec.sector;
    if (place.element_block.empty()) return gen;
    auto fail = [&](const std::string& what) { throw std::runtime_error(spec.argument + ": " + what); };
    ORBEX_IBLOCK* element = gen.get_block(place.element_block, false);
    if (element == nullptr) fail("no block named " + place.element_block);
    if (element->get_param_size("ARRAY_COUNT") == 0) fail("block " + place.element_block + " has no sector array");
    ORBEX_IMBLOCK* sector = gen.get_meta_block(place.element_block, place.x, place.y);
    if (sector == nullptr) {
        fail(place.element_block + " has no sector " + host_sector_name(place.element_block, place.x, place.y) +
             " (its grid is " + std::to_string(element->get_param_value("ARRAY_COUNT", 0u)) + " x " +
             std::to_string(element->get_param_value("ARRAY_COUNT", 1u)) + ")");
    }
    return *sector->generator();
}

}  // namespace

HOST_DATA_PLAN plan_host_data(ORBEX_IGEN& gen, const HOST_DATA_SPEC& spec) {
    auto fail = [&](const std::string& what) { throw std::runtime_error(spec.argument + ": " + what); };
    const std::string block = spec.target();
    HOST_DATA_PLAN plan;
    plan.block = generator_of(gen, spec).get_block(spec.block, false);
    if (plan.block == nullptr) fail("no block named " + block);
    const std::vector<ORBEX_BLOCK_DATA_TYPE>* slots = host_slots_read(spec.block);
    if (slots == nullptr) fail("block " + block + " takes no configuration data");
    plan.slot = spec.slot_given ? static_cast<ORBEX_BLOCK_DATA_TYPE>(spec.slot) : slots->front();
    if (std::find(slots->begin(), slots->end(), plan.slot) == slots->end())
        fail("block " + block + " reads slot " + slot_list(*slots) + ", not slot " + std::to_string(plan.slot));

    const uint64_t wanted = image_bits(*plan.block, plan.slot);
    if (wanted > HOST_MAX_SLOT_BITS)
        fail("block " + block + " takes " + std::to_string(wanted) + " bits, more than a data slot counts");
    uint64_t given = spec.generated_bits;
    if (spec.file.empty()) {
        if (wanted != 0 && given != wanted)
            fail(std::to_string(given) + " bits, block " + block + " takes " + bits_and_bytes(wanted));
    } else {
        struct stat file {};
        if (::stat(spec.file.c_str(), &file) != 0) fail("cannot read " + spec.file + ": " + std::strerror(errno));
        if (!S_ISREG(file.st_mode)) fail(spec.file + " is not a regular file");
        const uint64_t bytes = static_cast<uint64_t>(file.st_size);
        if (wanted != 0 && bytes != bytes_for(wanted))
            fail(std::to_string(bytes) + " bytes, block " + block + " takes " + bytes_and_bits(wanted));
        const uint64_t most_bytes = HOST_MAX_SLOT_BITS / 8;
        if (bytes == 0 || bytes > most_bytes)
            fail(std::to_string(bytes) + " bytes, a data slot takes 1 to " + bytes_and_bits(most_bytes * 8));
        // A file holds whole bytes: the bits past the block's last one are ignored.
        given = wanted != 0 ? wanted : bytes * 8;
    }
    plan.bits = static_cast<uint32_t>(given);
    plan.bytes = bytes_for(given);
    return plan;
}

HOST_IMAGE allocate_image(uint64_t bytes, const std::string& argument) {
    // Asked without throwing: the refusal names the argument, where std::bad_alloc would not.
    HOST_IMAGE image(bytes <= SIZE_MAX ? new (std::nothrow) uint8_t[bytes] : nullptr);
    if (image == nullptr)
        throw std::runtime_error(argument + ": no memory for an image of " + std::to_string(bytes) + " bytes");
    return image;
}

HOST_IMAGE load_host_data(const HOST_DATA_SPEC& spec, const HOST_DATA_PLAN& plan) {
    HOST_IMAGE bytes = allocate_image(plan.bytes, spec.argument);
    if (spec.file.empty()) {
        fill_sample_data(bytes.get(), plan.bits, spec.seed);
        return bytes;
    }
    std::ifstream in(spec.file, std::ios::binary);
    if (!in) throw std::runtime_error(spec.argument + ": cannot read " + spec.file + ": " + std::strerror(errno));
    in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(plan.bytes));
    // The size was checked before reading: a file that changed since is no image of it.
    if (static_cast<uint64_t>(in.gcount()) != plan.bytes || in.peek() != std::ifstream::traits_type::eof())
        throw std::runtime_error(spec.argument + ": " + spec.file + " changed while it was read");
    return bytes;
}

void fill_sample_data(uint8_t* bytes, uint64_t bits, uint64_t seed) {
    // xorshift64*: the same seed always gives the same image.
    uint64_t state = seed ? seed : 1;
    for (uint64_t i = 0; i < bytes_for(bits); ++i) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        bytes[i] = static_cast<uint8_t>((state * 0x2545F4914F6CDD1DULL) >> 56);
    }
    if (bits % 8 != 0) bytes[bytes_for(bits) - 1] &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
}

std::vector<uint8_t> sample_data(uint64_t bits, uint64_t seed) {
    std::vector<uint8_t> bytes(bytes_for(bits));
    fill_sample_data(bytes.data(), bits, seed);
    return bytes;
}
