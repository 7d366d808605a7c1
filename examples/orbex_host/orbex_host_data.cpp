#include "orbex_host_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

#include "orbex/orbex_iblock.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_names.h"
#include "orbex_host_zero_bits.h"

namespace {

// The slots each frame manager reads, by the frame type that selects the manager: a
// block takes data by its frame type, whatever its block type is called. The frame types
// missing here build frames from the description alone, or from files.
const std::map<std::string, std::vector<ORBEX_BLOCK_DATA_TYPE>>& slots_read() {
    static const std::map<std::string, std::vector<ORBEX_BLOCK_DATA_TYPE>> slots = {
        {"IOCSR", {ORBEX_DATA_CSR, ORBEX_DATA_MCU}},
        {"CRAM", {ORBEX_DATA_CRAM}},
        {"WX_CRAM", {ORBEX_DATA_CRAM}},
        {"LEGACY_CRAM", {ORBEX_DATA_CRAM}},
        {"ERAM", {ORBEX_DATA_ERAM}},
        {"TK_CRAM", {ORBEX_DATA_CRAM}},
        {"TK_ERAM", {ORBEX_DATA_ERAM}},
        {"TK_BBUS", {ORBEX_DATA_BBUS}},
        {"TK_CSR", {ORBEX_DATA_CSR}},
        {"TK_REGSCAN", {ORBEX_DATA_REGSCAN}},
        {"TK_HIP_KMM", {ORBEX_DATA_HIP_KMM}},
        {"TK_UIB_CSR", {ORBEX_DATA_CSR}},
        {"BRAM_XCVR", {ORBEX_DATA_BRAM}},
        {"TK_HNOC_KMM", {ORBEX_DATA_HNOC}},
        {"TK_UIB_MMR", {ORBEX_DATA_UIB_MMR}},
        {"TK_HNOC_AXI4LITE", {ORBEX_DATA_HNOC}},
        {"TK_IO_VAMM", {ORBEX_DATA_IO_VAMM}},
        {"TK_IO_AHB", {ORBEX_DATA_IO_AHB}},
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

bool frame_type_is(ORBEX_IBLOCK& block, const char* name) {
    return std::strcmp(orbex_frame_type_name(block.frame_type()), name) == 0;
}

// The elements of a parameter added up, 0 when it is absent.
uint64_t parameter_sum(ORBEX_IBLOCK& block, const char* name) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < block.get_param_size(name); ++i) sum += block.get_param_value(name, i);
    return sum;
}

// The IOCSR manager takes its chains one after another: the IOCSR_CFF segments in the
// IOCSR slot and the MCU_CFF segments in the MCU slot, each exactly (none without them).
std::optional<uint64_t> iocsr_image_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot) {
    if (slot == ORBEX_DATA_CSR && block.get_param_size("IOCSR_CFF") != 0) return parameter_sum(block, "IOCSR_CFF");
    if (slot == ORBEX_DATA_MCU) return parameter_sum(block, "MCU_CFF");
    return std::nullopt;
}

// Nothing when the block's parameters do not tell the size.
std::optional<uint64_t> image_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot) {
    if (frame_type_is(block, "IOCSR")) return iocsr_image_bits(block, slot);
    for (const IMAGE_SIZE_PARAMS& size : IMAGE_SIZES) {
        if (size.slot != slot || block.get_param_size(size.count) == 0 || block.get_param_size(size.width) == 0)
            continue;
        return uint64_t{block.get_param_value(size.count, 0u)} * block.get_param_value(size.width, 0u);
    }
    return std::nullopt;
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

const std::vector<ORBEX_BLOCK_DATA_TYPE>* host_slots_read(ORBEX_IBLOCK& block) {
    const auto kind = slots_read().find(orbex_frame_type_name(block.frame_type()));
    return kind == slots_read().end() ? nullptr : &kind->second;
}

uint64_t cram_image_bits(ORBEX_IBLOCK& block) {
    return image_bits(block, ORBEX_DATA_CRAM).value_or(0);
}

std::vector<HOST_REQUIRED_IMAGE> host_required_images(ORBEX_IBLOCK& block) {
    // The YW, WX and legacy CRAM managers read their image unconditionally, the ERAM
    // manager refuses a size other than its rows x columns and the IOCSR manager one
    // other than its segments'.
    std::vector<HOST_REQUIRED_IMAGE> required;
    auto require = [&](ORBEX_BLOCK_DATA_TYPE slot) {
        const std::optional<uint64_t> bits = image_bits(block, slot);
        if (bits.value_or(0) != 0) required.push_back({slot, *bits});
    };
    if (frame_type_is(block, "CRAM") || frame_type_is(block, "WX_CRAM") || frame_type_is(block, "LEGACY_CRAM"))
        require(ORBEX_DATA_CRAM);
    if (frame_type_is(block, "ERAM")) require(ORBEX_DATA_ERAM);
    if (frame_type_is(block, "IOCSR")) {
        require(ORBEX_DATA_CSR);
        require(ORBEX_DATA_MCU);
    }
    return required;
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

// The blocks of a generator that take data, for a name it lacks, in the order of the
// family description.
std::string data_blocks(ORBEX_IGEN& gen) {
    std::string names;
    for (int32_t i = 0; i < gen.max_block_index(); ++i) {
        ORBEX_IBLOCK* block = gen.get_block_by_index(i);
        if (host_slots_read(*block) != nullptr)
            names += (names.empty() ? "" : ", ") + std::string(orbex_block_type_name(block->block_type()));
    }
    return names.empty() ? "no block there takes data" : "the blocks that take data: " + names;
}

}  // namespace

HOST_DATA_PLAN plan_host_data(ORBEX_IGEN& gen, const HOST_DATA_SPEC& spec) {
    auto fail = [&](const std::string& what) { throw std::runtime_error(spec.argument + ": " + what); };
    const std::string block = spec.target();
    HOST_DATA_PLAN plan;
    ORBEX_IGEN& holder = generator_of(gen, spec);
    plan.block = holder.get_block(spec.block, false);
    if (plan.block == nullptr) fail("no block named " + block + " (" + data_blocks(holder) + ")");
    const std::vector<ORBEX_BLOCK_DATA_TYPE>* slots = host_slots_read(*plan.block);
    if (slots == nullptr) fail("block " + block + " takes no configuration data");
    plan.slot = spec.slot_given ? static_cast<ORBEX_BLOCK_DATA_TYPE>(spec.slot) : slots->front();
    if (std::find(slots->begin(), slots->end(), plan.slot) == slots->end())
        fail("block " + block + " reads slot " + slot_list(*slots) + ", not slot " + std::to_string(plan.slot));

    const std::optional<uint64_t> wanted = image_bits(*plan.block, plan.slot);
    if (wanted == 0u)
        fail("block " + block + " takes no image in slot " + std::to_string(plan.slot) +
             ": its parameters give it 0 bits");
    if (wanted > HOST_MAX_SLOT_BITS)
        fail("block " + block + " takes " + std::to_string(*wanted) + " bits, more than a data slot counts");
    uint64_t given = spec.generated_bits;
    if (spec.file.empty()) {
        if (wanted && given != *wanted)
            fail(std::to_string(given) + " bits, block " + block + " takes " + bits_and_bytes(*wanted));
    } else {
        struct stat file {};
        if (::stat(spec.file.c_str(), &file) != 0) fail("cannot read " + spec.file + ": " + std::strerror(errno));
        if (!S_ISREG(file.st_mode)) fail(spec.file + " is not a regular file");
        const uint64_t bytes = static_cast<uint64_t>(file.st_size);
        if (wanted && bytes != bytes_for(*wanted))
            fail(std::to_string(bytes) + " bytes, block " + block + " takes " + bytes_and_bits(*wanted));
        const uint64_t most_bytes = HOST_MAX_SLOT_BITS / 8;
        if (bytes == 0 || bytes > most_bytes)
            fail(std::to_string(bytes) + " bytes, a data slot takes 1 to " + bytes_and_bits(most_bytes * 8));
        // A file holds whole bytes: the bits past the block's last one are ignored.
        given = wanted.value_or(bytes * 8);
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
    const HOST_ZERO_BITS zeros = host_zero_bits(*plan.block, plan.slot, plan.bits);
    if (spec.file.empty()) {
        fill_sample_data(bytes.get(), plan.bits, spec.seed);
        clear_zero_bits(zeros, bytes.get());
        return bytes;
    }
    std::ifstream in(spec.file, std::ios::binary);
    if (!in) throw std::runtime_error(spec.argument + ": cannot read " + spec.file + ": " + std::strerror(errno));
    in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(plan.bytes));
    // The size was checked before reading: a file that changed since is no image of it.
    if (static_cast<uint64_t>(in.gcount()) != plan.bytes || in.peek() != std::ifstream::traits_type::eof())
        throw std::runtime_error(spec.argument + ": " + spec.file + " changed while it was read");
    if (const std::optional<uint64_t> bit = first_set_zero_bit(zeros, bytes.get())) {
        throw std::runtime_error(spec.argument + ": " + zero_bit_place(zeros, *bit) +
                                 " is set, a phantom bit of block " + spec.target() + ", which must be 0");
    }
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
