// Fuzz target of the whole run as a host drives it through the exported interface: a
// family and device description pair, the sector pair its element block loads, and an
// image, through the block loop, a CRAM sector group and a top bitstream with hash
// blocks. Whatever the input, each step either refuses it with a clean internal
// error or completes; every size the library hands back is allocated and filled, so a
// size that has no bound shows as a finding under the fuzzer's malloc limit.
//
// Input: the four description texts and the run's bytes, separated by lines "%%":
//   family %% device %% sector family %% sector device %% options byte, image bytes
// The sector pair is registered under the names a TALVIK element block looks for
// (sector kind "f1"). Every data block of every generator gets the image in the slots
// its frame manager reads, sized in bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_slots.h"
#include "fuzz/fuzz_support.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_imblock_group.h"
#include "orbex/orbex_itop_bitstream.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"

namespace {

const std::string DIR = "/fuzz/pipeline/";
const std::string FAMILY = DIR + "family";
const std::string DEVICE = DIR + "device";
const std::string SECTOR_FAMILY = DIR + "talvik_sector_family_devdb";
const std::string SECTOR_DEVICE = DIR + "tk_sector_f1";

constexpr uint32_t DC_THREADS = 2;
constexpr size_t MAX_SECTORS_PER_THREAD = 4;

// The options byte.
enum : uint8_t {
    OPT_COMPRESS = 1 << 0,     // the group compresses its threads
    OPT_CRAM_2D = 1 << 1,      // CRAM blocks build 2D engines; the top generator merges them
    OPT_SHA_384 = 1 << 2,      // hash blocks carry SHA-384 digests instead of SHA-256
    OPT_NO_HASH = 1 << 3,      // the top bitstream is re-packed without hash blocks
    OPT_ONE_THREAD = 1 << 4,   // every sector goes to DC thread 0
    OPT_BLOCK_SIZE_SHIFT = 5,  // bits 5-7: re-packed block size 4096 >> n
};

using fuzz::consume;

std::vector<ORBEX_IBLOCK*> blocks_of(ORBEX_IGEN& gen) {
    std::vector<ORBEX_IBLOCK*> blocks;
    for (int32_t i = 0; i < gen.max_block_index(); ++i) blocks.push_back(gen.get_block_by_index(i));
    return blocks;
}

// Every sector of every element block, by block, row by row.
std::vector<std::vector<ORBEX_IMBLOCK*>> sector_grids(ORBEX_IGEN& gen) {
    std::vector<std::vector<ORBEX_IMBLOCK*>> grids;
    for (ORBEX_IBLOCK* block : blocks_of(gen)) {
        const auto* element_block = dynamic_cast<const ORBEX_EBLOCK*>(block);
        if (element_block == nullptr) continue;
        const std::string name = orbex_table_name(s_block_type_names, element_block->stored_block_type());
        std::vector<ORBEX_IMBLOCK*> sectors;
        for (uint32_t y = 0; gen.get_meta_block(name, 0, y) != nullptr; ++y) {
            for (uint32_t x = 0; ORBEX_IMBLOCK* sector = gen.get_meta_block(name, x, y); ++x) sectors.push_back(sector);
        }
        grids.push_back(std::move(sectors));
    }
    return grids;
}

void hand_over_image(ORBEX_IGEN& gen, const std::vector<uint8_t>& image) {
    if (image.empty()) return;
    for (ORBEX_IBLOCK* block : blocks_of(gen)) {
        for (const ORBEX_BLOCK_DATA_TYPE slot : fuzz::slots_read_by(block->frame_type())) {
            block->set_data(slot, image.data(), static_cast<uint32_t>(image.size() * 8), nullptr);
        }
    }
}

// The bitstream size a host asks for first, then every block's bytes.
void read_blocks(ORBEX_IGEN& gen) {
    gen.bt_size();
    for (ORBEX_IBLOCK* block : blocks_of(gen)) {
        std::vector<uint8_t> bytes(block->get_block_size());
        block->read_block_data(bytes.data());
        consume(bytes);
    }
}

struct GROUP_BYTES {
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> data;
};

GROUP_BYTES collect_group(ORBEX_IGEN& gen, const std::vector<ORBEX_IMBLOCK*>& sectors, uint8_t options) {
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
    group->set_group_type("CRAM", "");
    const uint32_t threads = (options & OPT_ONE_THREAD) != 0 ? 1 : DC_THREADS;
    const size_t count = std::min(sectors.size(), threads * MAX_SECTORS_PER_THREAD);
    for (size_t i = 0; i < count; ++i) group->add_mblock(sectors[i], static_cast<uint32_t>(i % threads));
    group->collect_data(false);

    for (uint32_t t = 0; t < DC_THREADS; ++t) {
        std::vector<uint8_t> thread(group->is_thread_active(t) ? group->get_thread_size(t) : 0);
        if (!thread.empty()) group->get_thread_data(thread.data(), static_cast<uint32_t>(thread.size()), t);
        consume(thread);
        std::vector<uint8_t> setup(group->get_2d_setup_size(t));
        if (!setup.empty()) group->get_2d_setup_data(setup.data(), t);
        consume(setup);
    }
    GROUP_BYTES bytes;
    const uint32_t descriptor_size = group->get_group_descriptor_size();
    const uint32_t full_size = group->get_group_full_size();
    bytes.descriptor.resize(descriptor_size);
    group->get_group_descriptor_data(bytes.descriptor.data(), descriptor_size);
    if (full_size > descriptor_size) {
        bytes.data.resize(full_size - descriptor_size);
        group->get_group_data(bytes.data.data(), static_cast<uint32_t>(bytes.data.size()));
    }
    return bytes;
}

void add_fields(ORBEX_ITOP_BITSTREAM& top, std::vector<uint8_t>& bytes, uint32_t block_size, uint32_t routing) {
    for (size_t at = 0; at < bytes.size(); at += block_size) {
        const size_t size = std::min<size_t>(block_size, bytes.size() - at);
        top.add_bitfield(bytes.data() + at, static_cast<uint32_t>(size), static_cast<ORBEX_TK_BLOCK_ROUTING>(routing),
                         true, true);
    }
}

// The groups' bytes as top-bitstream fields, re-packed, read back and written out.
// False when there was nothing to put in it.
bool build_top_bitstream(ORBEX_IGEN& gen, std::vector<GROUP_BYTES>& groups, uint8_t options) {
    const uint32_t block_size = 4096u >> (options >> OPT_BLOCK_SIZE_SHIFT);
    std::unique_ptr<ORBEX_ITOP_BITSTREAM> top(gen.create_top_bitstream());
    for (GROUP_BYTES& group : groups) {
        add_fields(*top, group.descriptor, block_size, 0);
        add_fields(*top, group.data, block_size, 1);
    }
    const uint32_t fields = top->get_bitfield_count();
    if (fields == 0) return false;
    top->merge_by_routing(block_size, 0, fields - 1, (options & OPT_NO_HASH) == 0,
                          (options & OPT_SHA_384) != 0 ? ORBEX_SHA_384 : ORBEX_SHA_256);
    const uint32_t merged = top->get_bitfield_count();
    for (uint32_t i = 0; i < merged; ++i) consume(top->get_bitfield_data(i), top->get_bitfield_size(i));
    const fuzz::SCRATCH file("bitstream.bin");
    top->write_to_file(file.path(), ORBEX_OUTPUT_BINARY, 0, merged - 1, false);
    return true;
}

// The host set-up records of the top generator.
void read_setup_records(ORBEX_IGEN& gen) {
    std::vector<uint8_t> libs(gen.get_2d_libs_size());
    if (!libs.empty()) gen.copy_2d_libs(libs.data(), static_cast<uint32_t>(libs.size()));
    consume(libs);
    std::vector<uint8_t> s4(gen.get_s4_setup_size());
    if (!s4.empty()) gen.copy_s4_setup(s4.data(), static_cast<uint32_t>(s4.size()));
    consume(s4);
}

// True when the run got as far as the top bitstream.
bool run(const std::vector<std::string_view>& parts) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(FAMILY);
    gen->set_device_pcf(DEVICE);
    const std::string_view run_bytes = parts[4];
    const uint8_t options = run_bytes.empty() ? 0 : static_cast<uint8_t>(run_bytes[0]);
    const std::vector<uint8_t> image(run_bytes.empty() ? run_bytes.end() : run_bytes.begin() + 1, run_bytes.end());
    if ((options & OPT_CRAM_2D) != 0) gen->get_mgr_param()->tk_2d_compression = ORBEX_CRAM_2D_COMP_CHECK_BIT;
    // The database route finds the registered texts; the plain one looks for files first.
    if (gen->process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return false;

    const std::vector<std::vector<ORBEX_IMBLOCK*>> grids = sector_grids(*gen);
    hand_over_image(*gen, image);
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        for (ORBEX_IMBLOCK* sector : sectors) {
            if ((options & OPT_CRAM_2D) != 0) {
                sector->generator()->get_mgr_param()->tk_2d_compression = ORBEX_CRAM_2D_COMP_CHECK_BIT;
            }
            hand_over_image(*sector->generator(), image);
        }
    }
    const bool processed = gen->do_all_blocks();
    read_blocks(*gen);
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        for (ORBEX_IMBLOCK* sector : sectors) read_blocks(*sector->generator());
    }
    read_setup_records(*gen);
    if (!processed) return false;

    // The group reads the switch when it is made.
    gen->get_mgr_param()->group_compress = (options & OPT_COMPRESS) != 0 ? 1 : 0;
    std::vector<GROUP_BYTES> groups;
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        std::vector<ORBEX_IMBLOCK*> cram_sectors;
        for (ORBEX_IMBLOCK* sector : sectors) {
            if (sector->generator()->get_block("CRAM", false) != nullptr) cram_sectors.push_back(sector);
        }
        if (!cram_sectors.empty()) groups.push_back(collect_group(*gen, cram_sectors, options));
    }
    return build_top_bitstream(*gen, groups, options);
}

// Registers the descriptions, runs, and forgets them again.
bool run_input(std::string_view input) {
    const std::vector<std::string_view> parts = fuzz::split_parts(input, "\n%%\n");
    if (parts.size() != 5) return false;
    const std::string* names[] = {&FAMILY, &DEVICE, &SECTOR_FAMILY, &SECTOR_DEVICE};
    for (size_t i = 0; i < 4; ++i) {
        if (!DEVDB_DATA_SERVER::register_text(*names[i], parts[i])) DEVDB_DATA_SERVER::unregister(*names[i]);
    }
    bool reached = false;
    try {
        reached = run(parts);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
    }
    for (const std::string* name : names) DEVDB_DATA_SERVER::unregister(*name);
    return reached;
}

std::string sample_text(const char* name) {
    std::ifstream in(std::string(ORBEX_SOURCE_DIR) + "/data/devices/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The packet-header writers fix their field widths for the whole process on first use.
// The sample device runs first, so that its layouts fix them in every run and a finding
// reproduces from its input alone; it must get through to the top bitstream, or the
// target would be fuzzing nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    constexpr size_t SAMPLE_IMAGE_BYTES = 12 * 192 / 8;  // the sample sector's CRAM
    const std::string input = sample_text("talvik_family_devdb.ddb") + "\n%%\n" + sample_text("tk_minichip.ddb") +
                              "\n%%\n" + sample_text("talvik_sector_family_devdb.ddb") + "\n%%\n" +
                              sample_text("tk_sector_f1.ddb") + "\n%%\n" + std::string(1, char{OPT_COMPRESS}) +
                              std::string(SAMPLE_IMAGE_BYTES, '\x5A');
    if (!run_input(input)) {
        std::fprintf(stderr, "pipeline_fuzz: the sample device does not reach the top bitstream\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    run_input(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
