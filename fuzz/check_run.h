// One check-and-run of a description pair as the sample host does it, shared by the check
// fuzz targets and the test that holds the check against the library: the texts are
// registered under the names of a flow's sample files (the sector files and the YARROWIN
// pad rule follow the names), checked with the host's settings (sectors named by
// `orbex_sector_description_files`, a CRAM group where the flow has sectors), and run:
// loaded, every data block given an image of the size its parameters state, every block
// processed and read back, a CRAM sector group collected per element block and the top
// bitstream built.
//
// Input: the texts and the run's bytes, separated by lines "%%":
//   family %% device %% sector family %% sector device %% run bytes
// Run bytes: byte 0 options (bit 0 group compression, bit 1 all sectors on one DC
// thread, bit 2 the LSM sector-parameter records: fw_type 0), byte 1 the image fill byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "examples/orbex_host/orbex_host_zero_bits.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_slots.h"
#include "fuzz/fuzz_support.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_sector_files.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_requirements.h"

namespace fuzz {

// A CRAM flow and the names of its sample files ("" for no sector pair).
struct CHECK_FLOW {
    const char* name;
    const char* files[4];  // family, device, sector family, sector device
};
inline constexpr CHECK_FLOW CHECK_FLOWS[] = {
    {"tk", {"talvik_family_devdb", "tk_minichip", "talvik_sector_family_devdb", "tk_sector_f1"}},
    {"yw", {"yarrowin_family_devdb", "yarrowin1", "", ""}},
    {"wx", {"wexmore_family_devdb", "wx_d1_non_vr_cpld", "", ""}},
    {"legacy", {"pembra_family_devdb", "pembra_d1", "", ""}},
};

inline const CHECK_FLOW* check_flow(std::string_view name) {
    for (const CHECK_FLOW& flow : CHECK_FLOWS) {
        if (name == flow.name) return &flow;
    }
    return nullptr;
}

inline constexpr const char* INPUT_SEPARATOR = "\n%%\n";
inline constexpr size_t INPUT_TEXTS = 4;

// The names of an input's texts, as an edit of one names it.
inline std::vector<std::string> check_input_names(const CHECK_FLOW& flow) {
    return {flow.files[0], flow.files[1], flow.files[2], flow.files[3]};
}

enum : uint8_t {
    CHECK_OPT_COMPRESS = 1 << 0,     // the group compresses its threads
    CHECK_OPT_ONE_THREAD = 1 << 1,   // every sector goes to DC thread 0
    CHECK_OPT_LSM_RECORDS = 1 << 2,  // fw_type 0: a TK_FW_PARAMS block builds LSM records of its sectors
};

// Images past this many bits are not made: the run would take seconds, not the check.
inline constexpr uint64_t CHECK_MAX_IMAGE_BITS = uint64_t{1} << 24;
inline constexpr uint32_t CHECK_DC_THREADS = 2;

// The image sizes a block's parameters give, in bits, as a host sizes them: frames x
// bits a frame for the CRAM slot, rows x columns for the ERAM slot; the IOCSR slots take
// the sum of their segment lengths.
inline uint64_t stated_image_bits(ORBEX_IBLOCK& block, ORBEX_BLOCK_DATA_TYPE slot) {
    static constexpr struct {
        ORBEX_BLOCK_DATA_TYPE slot;
        const char* count;
        const char* width;
    } IMAGE_SIZES[] = {
        {ORBEX_DATA_CRAM, "CRAM_FRAME_COUNT", "CRAM_BIT_COUNT"},
        {ORBEX_DATA_ERAM, "ERAM_ROW_COUNT", "ERAM_COL_COUNT"},
    };
    static constexpr struct {
        ORBEX_BLOCK_DATA_TYPE slot;
        const char* segments;
    } SEGMENT_SIZES[] = {
        {ORBEX_DATA_CSR, "IOCSR_CFF"},
        {ORBEX_DATA_MCU, "MCU_CFF"},
    };
    for (const auto& size : IMAGE_SIZES) {
        if (size.slot != slot || block.get_param_size(size.count) == 0 || block.get_param_size(size.width) == 0)
            continue;
        return uint64_t{block.get_param_value(size.count, 0u)} * block.get_param_value(size.width, 0u);
    }
    if (block.frame_type() != DEVDB_FRAME_IOCSR) return 0;
    uint64_t bits = 0;
    for (const auto& size : SEGMENT_SIZES) {
        if (size.slot != slot) continue;
        for (uint32_t i = 0; i < block.get_param_size(size.segments); ++i)
            bits += block.get_param_value(size.segments, i);
    }
    return bits;
}

// Hands every data block of `gen` an image of each slot whose size its parameters give,
// filled with `fill` and cleared where the description requires zeros, as the host makes
// them; false when one would pass CHECK_MAX_IMAGE_BITS. The images stay in `store` (a
// list of vectors: growing it never moves their bytes).
inline bool hand_over_images(ORBEX_IGEN& gen, uint8_t fill, std::vector<std::vector<uint8_t>>& store) {
    for (ORBEX_IBLOCK* block : blocks_of(gen)) {
        std::vector<std::pair<ORBEX_BLOCK_DATA_TYPE, uint64_t>> images;
        for (const ORBEX_BLOCK_DATA_TYPE slot : slots_read_by(block->frame_type())) {
            const uint64_t bits = stated_image_bits(*block, slot);
            if (bits > CHECK_MAX_IMAGE_BITS) return false;
            if (bits != 0) images.emplace_back(slot, bits);
        }
        for (const auto& [slot, bits] : images) {
            store.emplace_back((bits + 7) / 8, fill);
            clear_zero_bits(host_zero_bits(*block, slot, bits), store.back().data());
            block->set_data(slot, store.back().data(), static_cast<uint32_t>(bits), nullptr);
        }
    }
    return true;
}

// The packet-header field widths of every layout of a run, by header block and field.
// The writers fix a field's width for the whole process on first use.
using HEADER_FIELD = std::pair<std::string, std::string>;
using HEADER_WIDTHS = std::set<std::pair<HEADER_FIELD, uint32_t>>;

inline void add_header_widths(ORBEX_IGEN& gen, HEADER_WIDTHS& widths) {
    static const std::pair<const char*, std::vector<const char*>> HEADER_FIELDS[] = {
        {"CNOC_HEADER", {"CNOC_HDR_SRC", "CNOC_HDR_LEN", "CNOC_HDR_MSG_TYPE", "CNOC_HDR_X", "CNOC_HDR_Y"}},
        {"CNT_HEADER", {"CNT_HDR_WRITE_OP", "CNT_HDR_LEN", "CNT_HDR_AREG", "CNT_HDR_OFFSET", "CNT_HDR_RSVD"}},
        {"COMP_FRAME_HDR",
         {"COMP_HDR_CH", "COMP_HDR_FRTYPE", "COMP_HDR_ULEN", "COMP_HDR_S4", "COMP_HDR_THR", "COMP_HDR_CHEXT",
          "COMP_HDR_BANK"}},
        {"ERAM_HEADER", {"ERAM_HDR_ADDR", "ERAM_HDR_CMD", "ERAM_HDR_SIZE", "ERAM_HDR_RESERVED"}},
    };
    for (const auto& [block_name, fields] : HEADER_FIELDS) {
        ORBEX_IBLOCK* block = gen.get_block(block_name, false);
        if (block == nullptr) continue;
        for (const char* field : fields) {
            const uint32_t width = block->get_option_size(field, block_name);
            if (width != 0) widths.emplace(HEADER_FIELD(block_name, field), width);
        }
    }
}

// True when `fixed` holds every field width of `widths`.
inline bool widths_agree(const HEADER_WIDTHS& widths, const HEADER_WIDTHS& fixed) {
    return std::includes(fixed.begin(), fixed.end(), widths.begin(), widths.end());
}

// How a run ended.
enum class RUN_END {
    COMPLETED,  // every step, through the top bitstream
    FAILED,     // loading failed, a block failed, an internal error or an out-of-range read
    // An image past CHECK_MAX_IMAGE_BITS, header layouts the process cannot take, or a
    // CRAM group without sectors, which the host does not make.
    NOT_RUN,
};
// The failure of a run whose descriptions did not load (an internal error of the loader
// included).
inline constexpr const char* LOAD_FAILED = "loading failed";
struct RUN_RESULT {
    RUN_END end = RUN_END::NOT_RUN;
    std::string what;  // why it failed or was not run
};

// One input, its texts registered under the flow's names while the object lives, and the
// generator the check and the run share.
class CHECK_RUN {
public:
    CHECK_RUN(const CHECK_FLOW& flow, std::string_view input) {
        const std::vector<std::string_view> parts = split_parts(input, INPUT_SEPARATOR);
        if (parts.size() != INPUT_TEXTS + 1) return;
        for (size_t i = 0; i < INPUT_TEXTS; ++i) {
            m_names[i] = *flow.files[i] == '\0' ? "" : std::string(DIR) + flow.files[i];
            if (!m_names[i].empty() && !DEVDB_DATA_SERVER::register_text(m_names[i], parts[i]))
                DEVDB_DATA_SERVER::unregister(m_names[i]);
        }
        const std::string_view run = parts[INPUT_TEXTS];
        m_options = run.size() > 0 ? static_cast<uint8_t>(run[0]) : 0;
        m_fill = run.size() > 1 ? static_cast<uint8_t>(run[1]) : 0x5A;
        m_gen.reset(orbex_get_factory()->create_gen());
        m_gen->set_family_pcf(m_names[0]);
        m_gen->set_device_pcf(m_names[1]);
        // The check is told the options the run then uses, as a host checks with its own.
        m_gen->get_mgr_param()->group_compress = (m_options & CHECK_OPT_COMPRESS) != 0 ? 1 : 0;
        if ((m_options & CHECK_OPT_LSM_RECORDS) != 0) m_gen->get_mgr_param()->fw_type = ORBEX_TK_LSM_FW;
    }
    ~CHECK_RUN() {
        for (const std::string& name : m_names) {
            if (!name.empty()) DEVDB_DATA_SERVER::unregister(name);
        }
    }
    CHECK_RUN(const CHECK_RUN&) = delete;
    CHECK_RUN& operator=(const CHECK_RUN&) = delete;

    // False for an input that is not four texts and the run bytes.
    bool well_formed() const { return m_gen != nullptr; }

    // The run's images set every bit the description lets an image set, instead of
    // taking the input's fill byte: the data that reaches every entry of the maps.
    void fill_every_bit() { m_fill = 0xFF; }

    // The description check with the host's settings; an internal error of the check
    // itself escapes.
    std::vector<DEVDB_FINDING> check() const {
        DEVDB_CHECK_SETTINGS settings;
        settings.options = *m_gen->get_mgr_param();
        if (!m_names[2].empty()) settings.group_types = {"CRAM"};
        settings.sector_files = [](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
            DEVDB_SECTOR_FILES files;
            if (!orbex_sector_description_files(place.family_file, place.family_type, place.device_type,
                                                place.element_block, place.array_type, files.family, files.device))
                return std::nullopt;
            return files;
        };
        return DEVDB_REQUIREMENTS::check(m_names[0], m_names[1], settings);
    }

    // The whole run; once per object. Every layout's header widths are added to `seen`;
    // with `fixed`, a run with a width `fixed` lacks is not processed (widths that another
    // run of the process fixed could fail it, as they would not in a host's process of
    // its own). The top bitstream is written to `bitstream_file`.
    RUN_RESULT run(const std::string& bitstream_file, HEADER_WIDTHS* seen = nullptr,
                   const HEADER_WIDTHS* fixed = nullptr) {
        bool loaded = false;
        try {
            return run_steps(bitstream_file, seen, fixed, loaded);
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
            return {RUN_END::FAILED, loaded ? std::string("internal error: ") + error.what() : LOAD_FAILED};
        } catch (const std::out_of_range& error) {
            // A sector group reading a sector-array argument without rows.
            return {RUN_END::FAILED, std::string("out of range: ") + error.what()};
        }
    }

private:
    static constexpr const char* DIR = "/fuzz/check/";

    RUN_RESULT run_steps(const std::string& bitstream_file, HEADER_WIDTHS* seen, const HEADER_WIDTHS* fixed,
                         bool& loaded) {
        ORBEX_IGEN& gen = *m_gen;
        if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return {RUN_END::FAILED, LOAD_FAILED};
        loaded = true;
        std::vector<std::vector<uint8_t>> images;
        const RUN_RESULT too_large = {RUN_END::NOT_RUN, "an image past 2^24 bits"};
        if (!hand_over_images(gen, m_fill, images)) return too_large;
        const std::vector<std::vector<ORBEX_IMBLOCK*>> grids = sector_grids(gen);
        HEADER_WIDTHS widths;
        add_header_widths(gen, widths);
        for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
            for (ORBEX_IMBLOCK* sector : sectors) add_header_widths(*sector->generator(), widths);
        }
        if (seen != nullptr) seen->insert(widths.begin(), widths.end());
        if (fixed != nullptr && !widths_agree(widths, *fixed))
            return {RUN_END::NOT_RUN, "header field widths other than those the process fixed"};
        for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
            for (ORBEX_IMBLOCK* sector : sectors) {
                if (!hand_over_images(*sector->generator(), m_fill, images)) return too_large;
            }
        }
        if (!gen.do_all_blocks()) return {RUN_END::FAILED, "a block failed"};
        read_blocks(gen);
        for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) {
            for (ORBEX_IMBLOCK* sector : sectors) read_blocks(*sector->generator());
        }
        read_setup_records(gen);

        // The check was told of a CRAM group of each grid's sectors that have a CRAM
        // block. Without such a sector the host has no group to make and refuses the run
        // before making one.
        if (m_names[2].empty()) return {RUN_END::COMPLETED, ""};
        const uint32_t threads = (m_options & CHECK_OPT_ONE_THREAD) != 0 ? 1 : CHECK_DC_THREADS;
        std::vector<std::vector<ORBEX_IMBLOCK*>> members;
        for (const std::vector<ORBEX_IMBLOCK*>& sectors : grids) members.push_back(sectors_with(sectors, "CRAM"));
        const auto empty = [](const std::vector<ORBEX_IMBLOCK*>& sectors) { return sectors.empty(); };
        if (members.empty() || std::any_of(members.begin(), members.end(), empty))
            return {RUN_END::NOT_RUN, "no sector with a CRAM block for a CRAM group"};
        std::vector<GROUP_BYTES> groups;
        for (const std::vector<ORBEX_IMBLOCK*>& sectors : members)
            groups.push_back(collect_group(gen, "CRAM", sectors, threads));
        build_top_bitstream(gen, groups, 4096, true, ORBEX_SHA_256, bitstream_file);
        return {RUN_END::COMPLETED, ""};
    }

    std::string m_names[INPUT_TEXTS];
    uint8_t m_options = 0;
    uint8_t m_fill = 0;
    std::unique_ptr<ORBEX_IGEN> m_gen;
};

}  // namespace fuzz
