// Fuzz target of the configuration data a host hands to data blocks (`set_data`),
// against the fixed sample descriptions in fuzz/set_data: one data block for every frame
// type whose manager reads a slot. Whatever the bytes, sizes, custom frame sizes and
// frame ranges, the block either refuses them with a clean internal error or builds
// frames that can be read back without a fault.
//
// Input: a header, the custom frame sizes, then the data.
//   byte 0   the block, an index into the data blocks of the descriptions (in file order)
//   byte 1   FLAG_* bits below
//   byte 2-3 first and last bitstream frame (sign-extended: 0xFF is -1)
//   byte 4   bytes of the data that go to the first of two slots (the IOCSR block)
//   byte 5   bits cut from the size of the first (low nibble) and the last slot (high)
//   byte 6   number of custom frame sizes (0-7), that many u32 little-endian words next
// Each slot's bytes are copied to a buffer of their own, so a read past the size the
// block was told shows as an overflow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_slots.h"
#include "fuzz/fuzz_support.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/orbex_igen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"

namespace {

// Family and device files of each description, in fuzz/set_data.
struct DESCRIPTION {
    const char* family;
    const char* device;
};
constexpr DESCRIPTION DESCRIPTIONS[] = {
    {"talvik_family_devdb.ddb", "tk_set_data.ddb"},
    {"yarrowin.ddb", "yarrowin.ddb"},
    {"wexmore.ddb", "wexmore.ddb"},
    {"pembra.ddb", "pembra.ddb"},
};

enum : uint8_t {
    FLAG_SECOND_IMAGE = 1 << 0,     // the data is also the slot's second image
    FLAG_2D = 1 << 1,               // CRAM and ERAM blocks build 2D engines
    FLAG_ADVANCED_S4 = 1 << 2,      // advanced S4 coding
    FLAG_FRAME_RANGE = 1 << 3,      // bytes 2-3 are the block type's first and last frame
    FLAG_PARTIAL = 1 << 4,          // bytes 2-3 are the range of a partial build instead
    FLAG_NO_INSTRUCTIONS = 1 << 5,  // no lead and trail instruction frames
    FLAG_FRAME_COUNT = 1 << 6,      // byte 3 also cuts the frame count
    FLAG_EXPECTED_DATA = 1 << 7,    // the expected-data images are written as well
};
constexpr size_t HEADER_BYTES = 7;
constexpr uint32_t MAX_CUSTOM_SIZES = 7;

// A data block that reads slots: its description, where it lies and what it reads.
struct TARGET {
    size_t description;
    bool in_sector;
    std::string block;
    std::vector<ORBEX_BLOCK_DATA_TYPE> slots;
};

std::string description_dir() {
    return std::string(ORBEX_SOURCE_DIR) + "/fuzz/set_data/";
}

std::unique_ptr<ORBEX_IGEN> load(size_t description) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(description_dir() + DESCRIPTIONS[description].family);
    gen->set_device_pcf(description_dir() + DESCRIPTIONS[description].device);
    return gen;
}

// The generator of the description's only sector, or null without one.
ORBEX_IGEN* sector_gen(ORBEX_IGEN& gen) {
    for (int32_t i = 0; i < gen.max_block_index(); ++i) {
        const auto* element_block = dynamic_cast<const ORBEX_EBLOCK*>(gen.get_block_by_index(i));
        if (element_block == nullptr) continue;
        ORBEX_IMBLOCK* sector =
            gen.get_meta_block(orbex_table_name(s_block_type_names, element_block->stored_block_type()), 0, 0);
        return sector != nullptr ? sector->generator() : nullptr;
    }
    return nullptr;
}

void add_targets(ORBEX_IGEN& gen, size_t description, bool in_sector, std::vector<TARGET>& targets) {
    for (int32_t i = 0; i < gen.max_block_index(); ++i) {
        ORBEX_IBLOCK* block = gen.get_block_by_index(i);
        std::vector<ORBEX_BLOCK_DATA_TYPE> slots = fuzz::slots_read_by(block->frame_type());
        if (slots.empty()) continue;
        targets.push_back({description, in_sector, orbex_table_name(s_block_type_names, block->block_type()), slots});
    }
}

// Every data block of the descriptions that reads a slot. A description that no longer
// loads stops the target: it would silently fuzz nothing.
const std::vector<TARGET>& targets() {
    static const std::vector<TARGET> list = [] {
        std::vector<TARGET> found;
        for (size_t d = 0; d < std::size(DESCRIPTIONS); ++d) {
            std::unique_ptr<ORBEX_IGEN> gen = load(d);
            if (gen->process_pcfs(false, false, false, nullptr, 0) != ORBEX_NO_ERROR) {
                std::fprintf(stderr, "set_data_fuzz: %s does not load\n", DESCRIPTIONS[d].family);
                std::abort();
            }
            add_targets(*gen, d, false, found);
            if (ORBEX_IGEN* sector = sector_gen(*gen)) add_targets(*sector, d, true, found);
        }
        return found;
    }();
    return list;
}

uint32_t u32_at(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t frame_number(uint8_t byte) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

void apply_flags(ORBEX_MGR_PARAM& param, uint8_t flags) {
    if ((flags & FLAG_2D) != 0) param.tk_2d_compression = 3;
    if ((flags & FLAG_ADVANCED_S4) != 0) param.advanced_s4 = 1;
    if ((flags & FLAG_NO_INSTRUCTIONS) != 0) {
        param.lead_instructions = param.trail_instructions = 0;
        param.cram_lead_instructions = param.cram_trail_instructions = param.eram_trail_instructions = 0;
    }
}

// The block's bytes as a whole and frame by frame.
void read_back(ORBEX_IBLOCK& block) {
    std::vector<uint8_t> bytes(block.get_block_size());
    block.read_block_data(bytes.data());
    fuzz::consume(bytes);
    for (uint32_t i = 0; i < block.get_number_of_frames(); ++i) {
        std::vector<uint8_t> frame(block.get_frame_size(i));
        block.get_frame_data(i, frame.data());
        fuzz::consume(frame);
    }
}

void run(const TARGET& target, const uint8_t* data, size_t size) {
    const uint8_t flags = data[1];
    const uint32_t first = frame_number(data[2]);
    const uint32_t last = frame_number(data[3]);
    const uint32_t custom_count = data[6] & MAX_CUSTOM_SIZES;
    if (size < HEADER_BYTES + 4 * custom_count) return;
    std::vector<uint32_t> custom_sizes;
    for (uint32_t i = 0; i < custom_count; ++i) custom_sizes.push_back(u32_at(data + HEADER_BYTES + 4 * i));
    const uint8_t* payload = data + HEADER_BYTES + 4 * custom_count;
    const size_t payload_size = size - HEADER_BYTES - 4 * custom_count;

    // One buffer per slot: the first of two takes byte 4's count, the last the rest.
    std::vector<std::vector<uint8_t>> buffers;
    size_t taken = 0;
    for (size_t s = 0; s < target.slots.size(); ++s) {
        const size_t bytes =
            s + 1 < target.slots.size() ? std::min<size_t>(data[4], payload_size) : payload_size - taken;
        buffers.emplace_back(payload + taken, payload + taken + bytes);
        taken += bytes;
    }

    std::unique_ptr<ORBEX_IGEN> top = load(target.description);
    apply_flags(*top->get_mgr_param(), flags);
    if (top->process_pcfs(false, false, false, nullptr, 0) != ORBEX_NO_ERROR) return;
    ORBEX_IGEN* gen = target.in_sector ? sector_gen(*top) : top.get();
    ORBEX_IBLOCK* block = gen != nullptr ? gen->get_block(target.block, false) : nullptr;
    if (block == nullptr) return;
    ORBEX_MGR_PARAM& param = *gen->get_mgr_param();
    // A sector's generator is made with default options while its top level loads.
    if (gen != top.get()) apply_flags(param, flags);
    if ((flags & FLAG_FRAME_RANGE) != 0 && block->block_type() < ORBEX_BLOCK_TYPE_COUNT) {
        param.first_frame[block->block_type()] = static_cast<int32_t>(first);
        param.last_frame[block->block_type()] = static_cast<int32_t>(last);
    }
    if ((flags & FLAG_FRAME_COUNT) != 0) gen->adjust_num_frames(target.block, last);

    for (size_t s = 0; s < target.slots.size(); ++s) {
        const std::vector<uint8_t>& buffer = buffers[s];
        const uint32_t cut = (s + 1 < target.slots.size() ? data[5] : data[5] >> 4) & 7;
        const uint64_t bits = uint64_t{buffer.size()} * 8;
        const uint8_t* second = (flags & FLAG_SECOND_IMAGE) != 0 ? buffer.data() : nullptr;
        block->set_data(target.slots[s], buffer.data(), static_cast<uint32_t>(bits > cut ? bits - cut : bits), second);
    }
    if (!custom_sizes.empty()) block->set_custom_frame_sizes(custom_sizes.data(), custom_count);

    if ((flags & FLAG_PARTIAL) != 0) {
        gen->do_partial_block(target.block, first, last);
    } else {
        block->process(false);
    }
    read_back(*block);
    if ((flags & FLAG_EXPECTED_DATA) != 0) {
        const fuzz::SCRATCH dir("expected");
        gen->dump_expected_data(dir.path());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    targets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < HEADER_BYTES) return 0;
    const std::vector<TARGET>& list = targets();
    try {
        run(list[data[0] % list.size()], data, size);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
    }
    return 0;
}
