// Fuzz target of the description check's promise: a description pair that the check
// passes runs. The input's descriptions go through `DEVDB_REQUIREMENTS::check` with the
// settings the sample host uses; when it finds no error (warnings aside), the pair is loaded, every data
// block of every generator gets an image of the size its parameters give, every block
// is processed and read back, and for a sector array a CRAM sector group of its
// sectors and a top bitstream are made. An internal error after a clean check, or a
// load that fails, is a finding: the check let through a description that does not run.
//
// One source serves every flow; the build names the files the texts stand for (the
// YARROWIN pad rule and the sector files follow the names), so each flow is a target
// of its own with the flow's samples as seeds (fuzz/corpus/check_<flow>):
//   CHECK_FLOW                                the flow's name
//   CHECK_FAMILY, CHECK_DEVICE                the pair's names
//   CHECK_SECTOR_FAMILY, CHECK_SECTOR_DEVICE  the names of the sector pair ("" for none)
//
// Input: the texts and the run's bytes, separated by lines "%%":
//   family %% device %% sector family %% sector device %% run bytes
// Run bytes: byte 0 options (bit 0 group compression, bit 1 all sectors on one DC
// thread, bit 2 the LSM sector-parameter records: fw_type 0), byte 1 the image fill byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_slots.h"
#include "fuzz/fuzz_support.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_sector_files.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_requirements.h"

namespace {

const std::string DIR = "/fuzz/check/";
const std::string NAMES[] = {DIR + CHECK_FAMILY, DIR + CHECK_DEVICE, DIR + CHECK_SECTOR_FAMILY,
                             DIR + CHECK_SECTOR_DEVICE};
const std::string& FAMILY = NAMES[0];
const std::string& DEVICE = NAMES[1];

constexpr uint32_t DC_THREADS = 2;
// Images past this many bits are not made: the run would take seconds, not the check.
constexpr uint64_t MAX_IMAGE_BITS = uint64_t{1} << 24;

enum : uint8_t {
    OPT_COMPRESS = 1 << 0,     // the group compresses its threads
    OPT_ONE_THREAD = 1 << 1,   // every sector goes to DC thread 0
    OPT_LSM_RECORDS = 1 << 2,  // fw_type 0: a TK_FW_PARAMS block builds LSM records of its sectors
};

// The image sizes a block's parameters give, in bits, as a host sizes them: frames x
// bits a frame for the CRAM slot, rows x columns for the ERAM slot.
struct IMAGE_SIZE {
    ORBEX_BLOCK_DATA_TYPE slot;
    const char* count;
    const char* width;
};
constexpr IMAGE_SIZE IMAGE_SIZES[] = {
    {ORBEX_DATA_CRAM, "CRAM_FRAME_COUNT", "CRAM_BIT_COUNT"},
    {ORBEX_DATA_ERAM, "ERAM_ROW_COUNT", "ERAM_COL_COUNT"},
};

// The IOCSR slots take the sum of their segment lengths.
struct SEGMENT_SIZE {
    ORBEX_BLOCK_DATA_TYPE slot;
    const char* segments;
};
constexpr SEGMENT_SIZE SEGMENT_SIZES[] = {
    {ORBEX_DATA_CSR, "IOCSR_CFF"},
    {ORBEX_DATA_MCU, "MCU_CFF"},
};

uint64_t image_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot) {
    for (const IMAGE_SIZE& size : IMAGE_SIZES) {
        if (size.slot != slot || block.get_param_size(size.count) == 0 || block.get_param_size(size.width) == 0)
            continue;
        return uint64_t{block.get_param_value(size.count, 0u)} * block.get_param_value(size.width, 0u);
    }
    if (block.frame_type() != DEVDB_FRAME_IOCSR) return 0;
    uint64_t bits = 0;
    for (const SEGMENT_SIZE& size : SEGMENT_SIZES) {
        if (size.slot != slot) continue;
        for (uint32_t i = 0; i < block.get_param_size(size.segments); ++i)
            bits += block.get_param_value(size.segments, i);
    }
    return bits;
}

// The slots of a block whose size the block's parameters give, with that size; nothing
// when a size is past what the target makes.
std::optional<std::vector<std::pair<ORBEX_BLOCK_DATA_TYPE, uint64_t>>> images_of(ORBEX_IBLOCK& block) {
    std::vector<std::pair<ORBEX_BLOCK_DATA_TYPE, uint64_t>> images;
    for (const ORBEX_BLOCK_DATA_TYPE slot : fuzz::slots_read_by(block.frame_type())) {
        const uint64_t bits = image_bits(block, slot);
        if (bits > MAX_IMAGE_BITS) return std::nullopt;
        if (bits != 0) images.emplace_back(slot, bits);
    }
    return images;
}

// Hands every data block of `gen` its images; false when one would be too large. The
// images stay in `store` (a list of vectors: growing it never moves their bytes).
bool hand_over_images(ORBEX_IGEN& gen, uint8_t fill, std::vector<std::vector<uint8_t>>& store) {
    for (ORBEX_IBLOCK* block : fuzz::blocks_of(gen)) {
        const auto images = images_of(*block);
        if (!images) return false;
        // A WX CRAM image must be clear on the bits a frame does not hold.
        const uint8_t image_fill = block->frame_type() == DEVDB_FRAME_WX_CRAM ? 0 : fill;
        for (const auto& [slot, bits] : *images) {
            store.emplace_back((bits + 7) / 8, image_fill);
            block->set_data(slot, store.back().data(), static_cast<uint32_t>(bits), nullptr);
        }
    }
    return true;
}

DEVDB_CHECK_SETTINGS check_settings(ORBEX_IGEN& gen, bool groups) {
    DEVDB_CHECK_SETTINGS settings;
    settings.options = *gen.get_mgr_param();
    if (groups) settings.group_types = {"CRAM"};
    settings.sector_files = [](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
        DEVDB_SECTOR_FILES files;
        if (!orbex_sector_description_files(place.family_file, place.family_type, place.device_type,
                                            place.element_block, place.array_type, files.family, files.device))
            return std::nullopt;
        return files;
    };
    return settings;
}

// The packet-header fields whose widths the writers fix for the whole process on first
// use, by header block.
const std::map<std::string, std::vector<std::string>> HEADER_FIELDS = {
    {"CNOC_HEADER", {"CNOC_HDR_SRC", "CNOC_HDR_LEN", "CNOC_HDR_MSG_TYPE", "CNOC_HDR_X", "CNOC_HDR_Y"}},
    {"CNT_HEADER", {"CNT_HDR_WRITE_OP", "CNT_HDR_LEN", "CNT_HDR_AREG", "CNT_HDR_OFFSET", "CNT_HDR_RSVD"}},
    {"COMP_FRAME_HDR",
     {"COMP_HDR_CH", "COMP_HDR_FRTYPE", "COMP_HDR_ULEN", "COMP_HDR_S4", "COMP_HDR_THR", "COMP_HDR_CHEXT",
      "COMP_HDR_BANK"}},
    {"ERAM_HEADER", {"ERAM_HDR_ADDR", "ERAM_HDR_CMD", "ERAM_HDR_SIZE", "ERAM_HDR_RESERVED"}},
};
// Every width a field has in some layout, by header block and field: the sectors' layouts
// may differ from the top's.
using HEADER_FIELD = std::pair<std::string, std::string>;
using HEADER_WIDTHS = std::set<std::pair<HEADER_FIELD, uint32_t>>;

// The header field widths of a generator's header blocks (0: no such field).
void add_header_widths(ORBEX_IGEN& gen, HEADER_WIDTHS& widths) {
    for (const auto& [block_name, fields] : HEADER_FIELDS) {
        ORBEX_IBLOCK* block = gen.get_block(block_name, false);
        if (block == nullptr) continue;
        for (const std::string& field : fields) {
            const uint32_t width = block->get_option_size(field, block_name);
            if (width != 0) widths.emplace(HEADER_FIELD(block_name, field), width);
        }
    }
}

// The widths the flow's sample fixed at start-up; a run whose layouts differ from them
// would fail for the process's history, not for its descriptions, so it stops after
// loading (a host runs one device per process).
HEADER_WIDTHS& sample_widths() {
    static HEADER_WIDTHS widths;
    return widths;
}
bool recording_sample = false;

bool widths_match(ORBEX_IGEN& gen, const std::vector<std::vector<ORBEX_IMBLOCK*>>& grids) {
    HEADER_WIDTHS widths;
    add_header_widths(gen, widths);
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        for (ORBEX_IMBLOCK* sector : sectors) add_header_widths(*sector->generator(), widths);
    }
    if (recording_sample) {
        sample_widths().insert(widths.begin(), widths.end());
        return true;
    }
    // Every layout of the run, the sectors' too, against every width the sample fixed.
    for (const auto& [field, width] : widths) {
        for (auto fixed = sample_widths().lower_bound({field, 0});
             fixed != sample_widths().end() && fixed->first == field; ++fixed) {
            if (fixed->second != width) return false;
        }
    }
    return true;
}

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "check_fuzz: the check passed the descriptions, then %s\n", what.c_str());
    std::abort();
}

// Processes a pair the check passed; every failure is a finding.
void run_checked(ORBEX_IGEN& gen, uint8_t options, uint8_t fill) {
    if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) finding("loading failed");
    std::vector<std::vector<uint8_t>> images;
    if (!hand_over_images(gen, fill, images)) return;
    const std::vector<std::vector<ORBEX_IMBLOCK*>> grids = fuzz::sector_grids(gen);
    if (!widths_match(gen, grids)) return;
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        for (ORBEX_IMBLOCK* sector : sectors) {
            if (!hand_over_images(*sector->generator(), fill, images)) return;
        }
    }
    if (!gen.do_all_blocks()) finding("a block failed");
    fuzz::read_blocks(gen);
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        for (ORBEX_IMBLOCK* sector : sectors) fuzz::read_blocks(*sector->generator());
    }
    fuzz::read_setup_records(gen);

    const uint32_t threads = (options & OPT_ONE_THREAD) != 0 ? 1 : DC_THREADS;
    std::vector<fuzz::GROUP_BYTES> groups;
    for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
        const std::vector<ORBEX_IMBLOCK*> cram_sectors = fuzz::sectors_with(sectors, "CRAM");
        if (!cram_sectors.empty()) groups.push_back(fuzz::collect_group(gen, "CRAM", cram_sectors, threads));
    }
    if (!groups.empty()) fuzz::build_top_bitstream(gen, groups, 4096, true, ORBEX_SHA_256);
}

// True when the check passed the input's descriptions (and the run then completed).
bool run_input(std::string_view input) {
    const std::vector<std::string_view> parts = fuzz::split_parts(input, "\n%%\n");
    if (parts.size() != 5) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (NAMES[i] == DIR || !DEVDB_DATA_SERVER::register_text(NAMES[i], parts[i]))
            DEVDB_DATA_SERVER::unregister(NAMES[i]);
    }
    const uint8_t options = parts[4].size() > 0 ? static_cast<uint8_t>(parts[4][0]) : 0;
    const uint8_t fill = parts[4].size() > 1 ? static_cast<uint8_t>(parts[4][1]) : 0x5A;
    bool passed = false;
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(FAMILY);
    gen->set_device_pcf(DEVICE);
    // The check is told the options the run then uses, as a host checks with its own.
    gen->get_mgr_param()->group_compress = (options & OPT_COMPRESS) != 0 ? 1 : 0;
    if ((options & OPT_LSM_RECORDS) != 0) gen->get_mgr_param()->fw_type = ORBEX_TK_LSM_FW;
    std::vector<DEVDB_FINDING> findings;
    try {
        findings = DEVDB_REQUIREMENTS::check(FAMILY, DEVICE, check_settings(*gen, NAMES[2] != DIR));
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        finding(std::string("the check itself ended in an internal error: ") + error.what());
    }
    // Warnings leave the pair passing: it must run.
    if (DEVDB_REQUIREMENTS::errors(findings) == 0) {
        try {
            run_checked(*gen, options, fill);
            passed = true;
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
            finding(std::string("processing ended in an internal error: ") + error.what());
        }
    }
    for (const std::string& name : NAMES) DEVDB_DATA_SERVER::unregister(name);
    return passed;
}

}  // namespace

// The flow's sample pair must pass the check and run through, or the target would be
// fuzzing the check's refusals only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string seed = std::string(ORBEX_SOURCE_DIR) + "/fuzz/corpus/check_" + CHECK_FLOW + "/sample";
    std::ifstream in(seed, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    recording_sample = true;
    const bool passed = run_input(input);
    recording_sample = false;
    if (!passed) {
        std::fprintf(stderr, "check_fuzz: the sample %s does not pass the check\n", seed.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    run_input(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
