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

#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_slots.h"
#include "fuzz/fuzz_support.h"
#include "orbex/orbex_igen.h"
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

void hand_over_image(ORBEX_IGEN& gen, const std::vector<uint8_t>& image) {
    if (image.empty()) return;
    for (ORBEX_IBLOCK* block : fuzz::blocks_of(gen)) {
        for (const ORBEX_BLOCK_DATA_TYPE slot : fuzz::slots_read_by(block->frame_type())) {
            block->set_data(slot, image.data(), static_cast<uint32_t>(image.size() * 8), nullptr);
        }
    }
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

    const std::vector<std::vector<ORBEX_IMBLOCK*>> grids = fuzz::sector_grids(*gen);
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
    fuzz::read_blocks(*gen);
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        for (ORBEX_IMBLOCK* sector : sectors) fuzz::read_blocks(*sector->generator());
    }
    fuzz::read_setup_records(*gen);
    if (!processed) return false;

    // The group reads the switch when it is made.
    gen->get_mgr_param()->group_compress = (options & OPT_COMPRESS) != 0 ? 1 : 0;
    const uint32_t threads = (options & OPT_ONE_THREAD) != 0 ? 1 : DC_THREADS;
    std::vector<fuzz::GROUP_BYTES> groups;
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        std::vector<ORBEX_IMBLOCK*> cram_sectors = fuzz::sectors_with(sectors, "CRAM");
        cram_sectors.resize(std::min(cram_sectors.size(), threads * MAX_SECTORS_PER_THREAD));
        if (!cram_sectors.empty()) groups.push_back(fuzz::collect_group(*gen, "CRAM", cram_sectors, threads));
    }
    const fuzz::SCRATCH bitstream("bitstream.bin");
    return fuzz::build_top_bitstream(*gen, groups, 4096u >> (options >> OPT_BLOCK_SIZE_SHIFT),
                                     (options & OPT_NO_HASH) == 0,
                                     (options & OPT_SHA_384) != 0 ? ORBEX_SHA_384 : ORBEX_SHA_256, bitstream.path());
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
