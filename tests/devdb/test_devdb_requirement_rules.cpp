// The check against the library itself: small CRAM descriptions and a device with a CRAM
// group, each with one change, are loaded and processed with images by the library and
// checked by the description check. Where the manager's or the group's description says
// the change breaks the run, the library ends it and the check reports the name;
// where it does not, both accept the description.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "orbex/orbex_imblock_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_builder.h"
#include "platform/devdb/devdb_requirements.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/tk_header_blocks.h"
#include "tests/fixtures/yw/yw_cram_device.h"

using devdb_test::REGISTERED_PAIR;

namespace {

const std::string NO_ERROR = "(no internal error)";

std::string joined(const std::vector<DEVDB_FINDING>& findings) {
    return DEVDB_REQUIREMENTS::format(findings);
}

// The first finding that is no warning, by name; empty when there is none.
std::string first_error(const std::vector<DEVDB_FINDING>& findings) {
    for (const DEVDB_FINDING& finding : findings) {
        if (!finding.warning) return finding.name;
    }
    return "";
}

// Whether an error of the check names `name`.
bool reports(const std::vector<DEVDB_FINDING>& findings, const std::string& name) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const DEVDB_FINDING& f) { return !f.warning && f.name == name; });
}

// `reported` names the first error the check reports; empty when the description is
// accepted.
struct TK_CASE {
    const char* name;
    std::function<void(TK_CRAM_SPEC&)> change;
    std::function<void(ORBEX_MGR_PARAM&)> options;
    std::string reported;
};

void no_options(ORBEX_MGR_PARAM&) {}

// S4 codes in frames without packet headers: two-bit codes from the plain map, or
// four-bit codes as S4_4BIT_MASK says.
void two_bit_codes(ORBEX_MGR_PARAM& p) {
    p.tk_bypass_lsm = 1;
}
void four_bit_codes(ORBEX_MGR_PARAM& p) {
    p.tk_bypass_lsm = 1;
    p.s4_mode = 3;
}

// A 64-bit RBF-to-SOF map, bit i from image bit i, but bit `at` from `entry`.
std::string map_with_entry(uint32_t at, const std::string& entry) {
    std::string values;
    for (uint32_t i = 0; i < 64; ++i) values += (i == 0 ? "" : ", ") + (i == at ? entry : std::to_string(i));
    return "width: 64 values: [" + values + "]";
}

// Two-bit codes from the plain map with entry `at` changed.
std::function<void(TK_CRAM_SPEC&)> two_bit_map(uint32_t at, std::string entry) {
    return [at, entry](TK_CRAM_SPEC& s) {
        s.subtype = 0;
        s.args["RBF_TO_SOF_MAP"] = map_with_entry(at, entry);
    };
}

// Sixteen four-bit codes over the 64-bit row, all 0 (-1) but code 5.
void with_mask_code(TK_CRAM_SPEC& s, const std::string& code) {
    s.subtype = 0;
    s.args["S4_SOF_TO_RBF_MAP"] = "width: 64 run { start: 0 count: 64 }";
    s.args["S4_RBF_TO_SOF_MAP"] = "width: 64 run { start: 0 count: 64 }";
    std::string values;
    for (int k = 0; k < 16; ++k) values += (k == 0 ? "" : ", ") + (k == 5 ? code : std::string("0xFFFFFFFF"));
    s.args["S4_4BIT_MASK"] = "width: 16 values: [" + values + "]";
}

TEST(DevdbRequirementRules, TkCramCheckAgreesWithTheManager) {
    const TK_CASE cases[] = {
        {"the fixture as it is", [](TK_CRAM_SPEC&) {}, no_options, ""},
        // Advanced S4 takes the S4 maps; the fixture has none.
        {"top device TK4", [](TK_CRAM_SPEC& s) { s.top_device = DEVDB_DEVICE_TK4; }, no_options,
         "argument S4_SOF_TO_RBF_MAP"},
        {"top device TK4 with two-bit codes chosen", [](TK_CRAM_SPEC& s) { s.top_device = DEVDB_DEVICE_TK4; },
         [](ORBEX_MGR_PARAM& p) { p.s4_mode = 2; }, ""},
        {"top device TK5", [](TK_CRAM_SPEC& s) { s.top_device = DEVDB_DEVICE_TK5; }, no_options, ""},
        {"three DRAS values", [](TK_CRAM_SPEC& s) { s.params["DRAS"] = "values: [32, 32, 32]"; }, no_options,
         "parameter DRAS"},
        {"DR0 of 48 bits", [](TK_CRAM_SPEC& s) { s.params["DRAS"] = "values: [48, 32]"; }, no_options,
         "parameter DRAS"},
        {"DR1 zero", [](TK_CRAM_SPEC& s) { s.params["DRAS"] = "values: [64, 0]"; }, no_options, "parameter DRAS"},
        {"no BROW_FRAME_SIZE", [](TK_CRAM_SPEC& s) { s.args.erase("BROW_FRAME_SIZE"); }, no_options,
         "argument BROW_FRAME_SIZE"},
        {"BROW_FRAME_SIZE of 0", [](TK_CRAM_SPEC& s) { s.args["BROW_FRAME_SIZE"] = "width: 1 values: [0]"; },
         no_options, "argument BROW_FRAME_SIZE"},
        // S4 codes with the default packet headers are refused.
        {"subtype 0", [](TK_CRAM_SPEC& s) { s.subtype = 0; }, no_options, "frame subtype"},
        {"subtype 0 without headers", [](TK_CRAM_SPEC& s) { s.subtype = 0; },
         [](ORBEX_MGR_PARAM& p) { p.tk_bypass_lsm = 1; }, ""},
        {"subtype 0 without headers, advanced codes without a mask", [](TK_CRAM_SPEC& s) { s.subtype = 0; },
         [](ORBEX_MGR_PARAM& p) {
             p.tk_bypass_lsm = 1;
             p.s4_mode = 3;
         },
         "argument S4_SOF_TO_RBF_MAP"},
        {"headers off and S4 off", [](TK_CRAM_SPEC& s) { s.subtype = 0; },
         [](ORBEX_MGR_PARAM& p) {
             p.tk_bypass_lsm = 1;
             p.s4_mode = 0;
         },
         ""},
        {"no CRAM_ALGO", [](TK_CRAM_SPEC& s) { s.params.erase("CRAM_ALGO"); }, no_options, "parameter CRAM_ALGO"},
        {"no RBF_TO_SOF_MAP", [](TK_CRAM_SPEC& s) { s.args.erase("RBF_TO_SOF_MAP"); }, no_options,
         "argument RBF_TO_SOF_MAP"},
        {"RBF_TO_SOF_MAP shorter than a row",
         [](TK_CRAM_SPEC& s) { s.args["RBF_TO_SOF_MAP"] = "width: 32 run { start: 0 count: 32 }"; }, no_options,
         "argument RBF_TO_SOF_MAP"},
        {"two spare rows against a map of three frames",
         [](TK_CRAM_SPEC& s) { s.args["CRAM_SPARE_ROWS"] = "width: 2 values: [2, 3]"; }, no_options,
         "argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP"},
        {"no spare rows", [](TK_CRAM_SPEC& s) { s.args.erase("CRAM_SPARE_ROWS"); }, no_options,
         "argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP"},
        {"no CNT_HEADER block", [](TK_CRAM_SPEC& s) { s.cnt_header_block = false; }, no_options,
         "settings block CNT_HEADER"},
        {"DRA_S4_INFO a byte per frame under CRAM_ALGO 7",
         [](TK_CRAM_SPEC& s) { s.args["DRA_S4_INFO"] = "width: 4 byte_row: \"\\x00\\x00\\x00\\x00\""; }, no_options,
         "argument DRA_S4_INFO"},
        {"DRA_S4_INFO a bit per frame", [](TK_CRAM_SPEC& s) { s.args["DRA_S4_INFO"] = "width: 1 byte_row: \"\\x00\""; },
         no_options, ""},
        // A frame row holds DR0 + DR1 bits: a longer row has nowhere to go.
        {"a 96-bit row in two DRs of 32",
         [](TK_CRAM_SPEC& s) {
             s.params["CRAM_BIT_COUNT"] = "values: [96]";
             s.args["SOF_TO_RBF_MAP"] = "width: 96 run { start: 0 count: 96 }";
             s.args["RBF_TO_SOF_MAP"] = "width: 96 run { start: 0 count: 96 }";
         },
         no_options, "parameter CRAM_BIT_COUNT"},
        // Each bit of the row takes an image bit of the row, or none.
        {"an RBF bit taking image bit 64 of a 64-bit row",
         [](TK_CRAM_SPEC& s) { s.args["RBF_TO_SOF_MAP"] = map_with_entry(5, "64"); }, no_options,
         "argument RBF_TO_SOF_MAP"},
        {"the last RBF bit taking image bit 63",
         [](TK_CRAM_SPEC& s) { s.args["RBF_TO_SOF_MAP"] = map_with_entry(63, "63"); }, no_options, ""},
        {"an RBF bit taking no image bit",
         [](TK_CRAM_SPEC& s) { s.args["RBF_TO_SOF_MAP"] = map_with_entry(0, "0xFFFFFFFF"); }, no_options, ""},
        // A two-bit code k takes image bits e and e + 1 of entry 2k; odd entries go unread.
        {"a two-bit code taking image bits 63 and 64", two_bit_map(2, "63"), two_bit_codes, "argument RBF_TO_SOF_MAP"},
        {"a two-bit code taking image bits 62 and 63", two_bit_map(62, "62"), two_bit_codes, ""},
        {"an odd entry past the row under two-bit codes", two_bit_map(3, "1000"), two_bit_codes, ""},
        {"a two-bit code of no image bits", two_bit_map(4, "0xFFFFFFFF"), two_bit_codes, ""},
        // Four-bit codes: -1, the highest of four bits (3 to 63), or the top bit and the
        // odd second bit of a pair.
        {"four-bit codes all 0", [](TK_CRAM_SPEC& s) { with_mask_code(s, "0xFFFFFFFF"); }, four_bit_codes, ""},
        {"a four-bit code from bits 63 down to 60", [](TK_CRAM_SPEC& s) { with_mask_code(s, "63"); }, four_bit_codes,
         ""},
        {"a four-bit code from bits 3 down to 0", [](TK_CRAM_SPEC& s) { with_mask_code(s, "3"); }, four_bit_codes, ""},
        {"a four-bit code from bit 64", [](TK_CRAM_SPEC& s) { with_mask_code(s, "64"); }, four_bit_codes,
         "argument S4_4BIT_MASK"},
        {"a four-bit code from bit 2 down to before the row", [](TK_CRAM_SPEC& s) { with_mask_code(s, "2"); },
         four_bit_codes, "argument S4_4BIT_MASK"},
        {"a pair ending at bit 63", [](TK_CRAM_SPEC& s) { with_mask_code(s, "0x8000003F"); }, four_bit_codes, ""},
        {"a pair ending at bit 65", [](TK_CRAM_SPEC& s) { with_mask_code(s, "0x80000041"); }, four_bit_codes,
         "argument S4_4BIT_MASK"},
        {"a pair ending at even bit 62", [](TK_CRAM_SPEC& s) { with_mask_code(s, "0x8000003E"); }, four_bit_codes,
         "argument S4_4BIT_MASK"},
        {"an RBF bit taking image bit 0xFFFFFFFE",
         [](TK_CRAM_SPEC& s) { s.args["RBF_TO_SOF_MAP"] = map_with_entry(63, "0xFFFFFFFE"); }, no_options,
         "argument RBF_TO_SOF_MAP"},
    };
    for (const TK_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_CRAM_SPEC spec;
        c.change(spec);

        bool processed = false;
        const std::string library = internal_error_text([&] {
            TK_CRAM_SECTOR sector(spec, true, 0, 0);
            c.options(sector.param());
            const std::vector<uint8_t> image((spec.rows() * spec.cols() + 7) / 8, 0x5A);
            sector.block->set_data(ORBEX_DATA_CRAM, image.data(), spec.rows() * spec.cols(), nullptr);
            processed = sector.block->process(false);
        });

        const REGISTERED_PAIR pair(spec.family_text(), spec.device_text());
        DEVDB_CHECK_SETTINGS settings;
        settings.sector = true;
        settings.top_device_type = spec.top_device;
        c.options(settings.options);
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

struct YW_CASE {
    const char* name;
    std::function<void(yw_fixture::YW_DEVICE_SPEC&)> change;
    std::function<void(ORBEX_MGR_PARAM&)> options;
    std::string reported;
};

void without_option(yw_fixture::YW_DEVICE_SPEC& spec, const std::string& type) {
    std::erase_if(spec.options, [&](const yw_fixture::OPTION_VALUE& option) { return option.type == type; });
}

TEST(DevdbRequirementRules, YwCramCheckAgreesWithTheManager) {
    using SPEC = yw_fixture::YW_DEVICE_SPEC;
    // A LUTRAM row of 50 address lines: its in-use flags would lie in the next row.
    const auto fifty_lines = [](SPEC& s) {
        s.frame_count = 50;
        s.addrlines_per_row = 50;
    };
    // Three DRAs of one word: a bitstream frame of 96 bits.
    const auto three_dras = [](SPEC& s) {
        s.dras = {1, 1, 1};
        s.dras_order = {2, 1, 0};
    };
    const auto s4_frame_three = [](SPEC& s) {
        s.dra_s4_info.assign(s.frame_count, 0);
        s.dra_s4_info[3] = 1;
    };
    const YW_CASE cases[] = {
        {"the fixture as it is", [](SPEC&) {}, no_options, ""},
        {"a header of two words", [](SPEC& s) { s.header_size = 2; }, no_options, "frame header_size"},
        {"50 address lines per LUTRAM row", fifty_lines, no_options, "argument LUTRAM_REMAP_ADDRLINES"},
        {"50 address lines without the in-use flags", fifty_lines, [](ORBEX_MGR_PARAM& p) { p.cram_lutram_info = 0; },
         ""},
        {"address lines that do not divide the frames", [](SPEC& s) { s.addrlines_per_row = 51; }, no_options,
         "argument LUTRAM_REMAP_ADDRLINES"},
        {"no CONFIG_DONE", [](SPEC& s) { s.omit = {"CONFIG_DONE"}; }, no_options, "instruction CONFIG_DONE"},
        {"no CONFIG_DONE without trail instructions", [](SPEC& s) { s.omit = {"CONFIG_DONE"}; },
         [](ORBEX_MGR_PARAM& p) { p.trail_instructions = 0; }, ""},
        {"no SKIP_DOWN", [](SPEC& s) { s.omit = {"SKIP_DOWN"}; }, no_options, ""},
        {"no SKIP_DOWN, frames from 7", [](SPEC& s) { s.omit = {"SKIP_DOWN"}; },
         [](ORBEX_MGR_PARAM& p) { p.first_frame[DEVDB_BLOCK_CRAM] = 7; }, "instruction SKIP_DOWN"},
        {"no DRA_S4_INFO", [](SPEC& s) { s.omit = {"DRA_S4_INFO"}; }, no_options, "argument DRA_S4_INFO"},
        // An S4 frame codes from its S4 list; the fixture gives none.
        {"SOF frame 3 marked S4", s4_frame_three, no_options, "argument DRA_S4_INFO"},
        {"SOF frame 3 marked S4 with S4 off", s4_frame_three, [](ORBEX_MGR_PARAM& p) { p.s4_mode = 0; }, ""},
        {"no DRAS_ORDER", [](SPEC& s) { s.omit = {"DRAS_ORDER"}; }, no_options, "parameter DRAS_ORDER"},
        {"DRAS_ORDER no permutation",
         [](SPEC& s) {
             s.dras_order = {1, 1};
         },
         no_options, "parameter DRAS_ORDER"},
        {"no N_EDCRC_COLUMNS", [](SPEC& s) { without_option(s, "N_EDCRC_COLUMNS"); }, no_options,
         "option N_EDCRC_COLUMNS of settings block OPTION_BITS"},
        {"no CFG_WRITE_WB_CNT with a computed WRITE_LAST_FRAME padding",
         [](SPEC& s) { without_option(s, "CFG_WRITE_WB_CNT"); }, no_options,
         "option CFG_WRITE_WB_CNT of settings block OPTION_BITS"},
        {"no CFG_WRITE_WB_CNT with a given WRITE_LAST_FRAME padding",
         [](SPEC& s) {
             without_option(s, "CFG_WRITE_WB_CNT");
             s.write_last_padding = 3;
         },
         no_options, ""},
        {"an 8-bit word", [](SPEC& s) { s.config_width = 8; }, no_options, "family config_width"},
        // The error-correction signatures read bit 97 of the bitstream frame.
        {"a 96-bit bitstream frame", three_dras, no_options, "parameter DRAS"},
        {"a 96-bit bitstream frame without signatures", three_dras, [](ORBEX_MGR_PARAM& p) { p.cram_ec_mode = 2; }, ""},
        {"a PHANTOMLESS_MAP the YW flow does not read",
         [](SPEC& s) {
             s.extra = [](DEVDB_BUILDER& b) {
                 b.byte_argument("PHANTOMLESS_MAP", "CRAM", 16 + 12, {std::vector<uint8_t>(16 + 12)});
             };
         },
         no_options, "argument PHANTOMLESS_MAP"},
    };
    for (const YW_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        SPEC spec;
        c.change(spec);

        bool processed = false;
        const std::string library = internal_error_text([&] {
            yw_fixture::YW_CRAM_BENCH bench(spec);
            c.options(bench.param());
            processed = bench.load() == ORBEX_NO_ERROR && bench.block()->process(false);
        });

        const std::string name = std::string("/mem/reqcheck/yw_rules/") + c.name;
        const DEVDB_REGISTRATION registration = yw_fixture::yw_description(spec).register_as(name);
        DEVDB_CHECK_SETTINGS settings;
        c.options(settings.options);
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(name, name, settings);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        // The YW frame rules come before the word-width row: a change may break both.
        if (c.reported.empty()) {
            EXPECT_EQ(first_error(findings), "") << joined(findings);
        } else {
            EXPECT_TRUE(reports(findings, c.reported)) << joined(findings);
        }
    }
}

// A YW SOF-to-RBF map entry is an RBF bit of the 128-bit bitstream frame or a marker: the
// manager moves each set image bit to its entry, and one past the frame ends the run.
TEST(DevdbRequirementRules, YwSofToRbfEntriesLieInTheFrame) {
    const struct {
        const char* name;
        uint32_t entry;  // SOF bit 0's
        std::string reported;
    } cases[] = {
        {"the last RBF bit", 127, ""},
        {"one past the frame", 128, "argument SOF_TO_RBF_MAP"},
        {"the EDCRC marker", SOF_TO_RBF_SKIP_CONV_EDCRC, ""},
        {"the invalid marker", SOF_TO_RBF_INVALID, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        yw_fixture::YW_DEVICE_SPEC spec;
        spec.sof_to_rbf = yw_fixture::default_sof_to_rbf(spec.frame_bits);
        // SOF bit 0's own place (95) is left to no bit, as a dummy of the inverse map.
        spec.sof_to_rbf[0] = c.entry;

        bool processed = false;
        const std::string library = internal_error_text([&] {
            yw_fixture::YW_CRAM_BENCH bench(spec);
            if (bench.load() != ORBEX_NO_ERROR) return;
            for (uint32_t frame = 0; frame < spec.frame_count; ++frame) bench.set_sof_bit(frame, 0);
            processed = bench.block()->process(false);
        });

        const std::string name = std::string("/mem/reqcheck/yw_sof_to_rbf/") + c.name;
        const DEVDB_REGISTRATION registration = yw_fixture::yw_description(spec).register_as(name);
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(name, name);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

// The top description of a TALVIK device of two "f1" sectors side by side, each IP row one
// frame: its family text (with the stream record header) and its device text.
std::pair<std::string, std::string> two_sector_top() {
    TK_GROUP_SPEC spec;
    spec.sector_params = {{"ARRAY_COUNT", "values: [2, 1]"}, {"ARRAY_TYPE", "values: [2, 2]"}};
    spec.sector_args = {{"CNOC_ADDRESSES", "width: 3 values: [1, 0, 0, 2, 0, 0]"},
                        {"BROW_SIZE", "width: 1 values: [12]"},
                        {"BROW_FRAME_SIZE", "width: 1 values: [1]"}};
    std::string family = spec.family_text();
    family.insert(family.rfind('}'), TK_COMP_FRAME_HDR_BLOCK_TEXT);
    return {family, spec.device_text()};
}

// A TALVIK device of two sample "f1" sectors whose host builds one CRAM group, a sector
// in each DC thread.
struct GROUP_CASE {
    const char* name;
    std::function<std::string(const std::string&)> top_family;
    std::function<std::string(const std::string&)> top_device;
    std::function<std::string(const std::string&)> sector_device;
    bool compress;
    std::string reported;
};

std::string same(const std::string& text) {
    return text;
}

// Loads the device registered under `dir` ("family" and "device", its sector files beside
// them), with `options` when given; false when loading fails.
bool loaded(ORBEX_GEN& gen, const std::string& dir, const ORBEX_MGR_PARAM* options = nullptr) {
    gen.set_family_pcf(dir + "family");
    gen.set_device_pcf(dir + "device");
    if (options != nullptr) *gen.get_mgr_param() = *options;
    return gen.process_pcfs(true, false, false, nullptr, 0) == ORBEX_NO_ERROR;
}

// Loads a registered pair; false when loading fails.
bool loaded_pair(ORBEX_GEN& gen, const REGISTERED_PAIR& pair) {
    gen.set_family_pcf(pair.family);
    gen.set_device_pcf(pair.device);
    return gen.process_pcfs(true, false, false, nullptr, 0) == ORBEX_NO_ERROR;
}

std::string sample_text(const char* name) {
    return devdb_test::read_text(std::string(ORBEX_SOURCE_DIR) + "/data/devices/" + name);
}

TEST(DevdbRequirementRules, CramGroupCheckAgreesWithTheGroup) {
    using devdb_test::replaced;
    using devdb_test::without_entry;
    const auto tk4 = [](const std::string& text) { return replaced(text, "TK_MINICHIP", "TK4"); };
    // The sector's S4 frame-size codes: S4_FS_SIZE and the SECTOR_S4_FS values.
    const auto s4_fs_of = [](uint32_t size, std::vector<uint32_t> values) {
        return [size, values](const std::string& text) {
            std::string list;
            for (const uint32_t value : values) list += (list.empty() ? "" : ", ") + std::to_string(value);
            return text.substr(0, text.rfind('}')) +
                   "argument { type: \"S4_FS_SIZE\" block: \"CRAM\" width: 1 values: [" + std::to_string(size) +
                   "] }\nargument { type: \"SECTOR_S4_FS\" block: \"CRAM\" width: " + std::to_string(values.size()) +
                   " values: [" + list + "] }\n}\n";
        };
    };
    const auto s4_fs = s4_fs_of(4, {1, 2, 3, 4});
    // The NOP CNOC addresses of the sector array: DC thread t's templates read row t + 1.
    const auto nop_cnoc_of = [](uint32_t width, const char* values) {
        return [width, values](const std::string& text) {
            return text.substr(0, text.rfind('}')) +
                   "argument { type: \"NOP_CNOC_ADDRESSES\" block: \"SECTOR_ARRAY\" " +
                   "width: " + std::to_string(width) + " values: [" + values + "] }\n}\n";
        };
    };
    const GROUP_CASE cases[] = {
        {"the sample sectors", same, same, same, true, ""},
        // The two spare rows of a sector make no IP row of three frames.
        {"IP rows of three frames", [](const std::string& t) { return t; },
         [](const std::string& t) {
             return replaced(t, "\"BROW_FRAME_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [1]",
                             "\"BROW_FRAME_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [3]");
         },
         same, true, "argument CRAM_SPARE_ROWS"},
        {"no CRAM delays", same, same, [](const std::string& t) { return without_entry(t, "LSM_DELAY_WRITE"); }, true,
         "parameter LSM_DELAY_WRITE"},
        {"an action header of three words",
         [](const std::string& t) {
             return replaced(t, "block { type: \"ACTION_HDR\" settings: true length: 2",
                             "block { type: \"ACTION_HDR\" settings: true length: 3");
         },
         same, same, true, "settings block ACTION_HDR"},
        {"a half-group header of two words",
         [](const std::string& t) {
             return replaced(t, "block { type: \"SECTOR_GROUP_HALF\" settings: true length: 3",
                             "block { type: \"SECTOR_GROUP_HALF\" settings: true length: 2");
         },
         same, same, true, "settings block SECTOR_GROUP_HALF"},
        {"no stream record header", [](const std::string& t) { return replaced(t, "\"COMP_FRAME_HDR\"", "\"PAD9\""); },
         same, same, true, "settings block COMP_FRAME_HDR"},
        {"no stream record header, uncompressed",
         [](const std::string& t) { return replaced(t, "\"COMP_FRAME_HDR\"", "\"PAD9\""); }, same, same, false, ""},
        // TK4 sectors take advanced S4: the group's DC parameters need their S4 FS values.
        {"TK4 sectors", same, tk4, same, true, "argument S4_FS_SIZE"},
        {"TK4 sectors with S4 FS values", same, tk4, s4_fs, true, ""},
        // A sector gives between 1 and S4_FS_SIZE codes of four bits, two to a byte of its
        // DC parameter record from byte 36: the 40-byte record holds eight.
        {"as many S4 FS values as S4_FS_SIZE", same, tk4, s4_fs_of(3, {1, 2, 3}), true, ""},
        {"one S4 FS value more than S4_FS_SIZE", same, tk4, s4_fs_of(3, {1, 2, 3, 4}), true, "argument SECTOR_S4_FS"},
        {"an S4 FS value of 15", same, tk4, s4_fs_of(4, {1, 15, 3, 4}), true, ""},
        {"an S4 FS value of 16", same, tk4, s4_fs_of(4, {1, 16, 3, 4}), true, "argument SECTOR_S4_FS"},
        {"eight S4 FS values in a 40-byte record", same, tk4, s4_fs_of(8, {1, 2, 3, 4, 5, 6, 7, 8}), true, ""},
        {"nine S4 FS values in a 40-byte record", same, tk4, s4_fs_of(9, {1, 2, 3, 4, 5, 6, 7, 8, 9}), true,
         "argument SECTOR_S4_FS"},
        {"nine S4 FS values in a 44-byte record",
         [](const std::string& t) {
             return replaced(t, "block { type: \"DC_THREAD_PARAMS\" settings: true length: 10",
                             "block { type: \"DC_THREAD_PARAMS\" settings: true length: 11");
         },
         tk4, s4_fs_of(9, {1, 2, 3, 4, 5, 6, 7, 8, 9}), true, ""},
        {"NOP CNOC addresses for both threads", same, nop_cnoc_of(2, "0, 0, 3, 1, 4, 1"), same, true, ""},
        {"NOP CNOC addresses without thread 1's row", same, nop_cnoc_of(2, "0, 0, 3, 1"), same, true,
         "argument NOP_CNOC_ADDRESSES"},
        {"NOP CNOC addresses without a y column", same, nop_cnoc_of(1, "0, 3, 4"), same, true,
         "argument NOP_CNOC_ADDRESSES"},
    };
    for (const GROUP_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [family, device] = two_sector_top();
        const std::string dir = std::string("/mem/reqcheck/group/") + c.name + "/";
        const std::vector<std::pair<std::string, std::string>> texts = {
            {dir + "family", c.top_family(family)},
            {dir + "device", c.top_device(device)},
            {dir + "talvik_sector_family_devdb", sample_text("talvik_sector_family_devdb.ddb")},
            {dir + "tk_sector_f1", c.sector_device(tk_sample_sector_with_advanced_s4(sample_text("tk_sector_f1.ddb")))},
        };
        for (const auto& [name, text] : texts) ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name, text)) << name;

        bool collected = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            if (!loaded(gen, dir)) return;
            std::vector<std::vector<uint8_t>> images;
            std::vector<ORBEX_IMBLOCK*> sectors;
            constexpr uint32_t IMAGE_BITS = 12 * 192;
            for (uint32_t i = 0; i < 2; ++i) {
                ORBEX_IMBLOCK* sector = gen.get_meta_block("SECTOR_ARRAY", i, 0);
                images.emplace_back(IMAGE_BITS / 8, static_cast<uint8_t>(0x35 + i));
                sector->generator()
                    ->get_block("CRAM", false)
                    ->set_data(ORBEX_DATA_CRAM, images.back().data(), IMAGE_BITS, nullptr);
                sectors.push_back(sector);
            }
            if (!gen.do_all_blocks()) return;
            gen.get_mgr_param()->group_compress = c.compress;
            std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
            group->set_group_type("CRAM", "");
            for (uint32_t i = 0; i < 2; ++i) group->add_mblock(sectors[i], i);
            group->collect_data(false);
            collected = true;
        });

        DEVDB_CHECK_SETTINGS settings;
        settings.group_types = {"CRAM"};
        settings.options.group_compress = c.compress;
        settings.sector_files = devdb_test::talvik_sector_files();
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(dir + "family", dir + "device", settings);
        for (const auto& [name, text] : texts) DEVDB_DATA_SERVER::unregister(name);

        EXPECT_EQ(library == NO_ERROR && collected, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

// A TALVIK device of two sample "f1" sectors, each given a register-scan block, whose
// host builds one REGSCAN group, a sector in each DC thread.
struct REGSCAN_GROUP_CASE {
    const char* name;
    bool marker;  // regscan_marker_mode, for the top and the sector generators
    std::function<std::string(const std::string&)> top_family;
    std::function<std::string(const std::string&)> sector_device;
    std::string reported;
};

TEST(DevdbRequirementRules, RegscanGroupCheckAgreesWithTheGroup) {
    using devdb_test::replaced;
    using devdb_test::without_entry;
    // The sector's counter selections: CNTR_SEL with these values.
    const auto counters = [](const char* values) {
        return [values](const std::string& text) {
            return text.substr(0, text.rfind('}')) + "parameter { type: \"CNTR_SEL\" block: \"REGSCAN\" values: [" +
                   values + "] }\n}\n";
        };
    };
    const auto two_counters = counters("3, 12");
    // A top settings block of another length in words.
    const auto header_words = [](const char* block, uint32_t from, uint32_t to) {
        return [=](const std::string& text) {
            const std::string head = std::string("type: \"") + block + "\" settings: true length: ";
            return replaced(text, head + std::to_string(from), head + std::to_string(to));
        };
    };
    const REGSCAN_GROUP_CASE cases[] = {
        {"scan data, two counter selections", false, same, two_counters, ""},
        {"marker data, two counter selections", true, same, two_counters, ""},
        // The marker pre-action masks the counters of CNTR_SEL values 0 and 1.
        {"marker data, one counter selection", true, same, counters("3"), "parameter CNTR_SEL"},
        {"marker data, no counter selection", true, same, same, "parameter CNTR_SEL"},
        {"scan data, no counter selection", false, same, same, ""},
        // Marker pre-actions are CNOC sends: an 8-byte action header, 12 header bytes.
        {"marker data, an action header of three words", true, header_words("ACTION_HDR", 2, 3), two_counters,
         "settings block ACTION_HDR"},
        {"scan data, an action header of three words", false, header_words("ACTION_HDR", 2, 3), two_counters, ""},
        {"marker data, a CNT header of three words", true, header_words("CNT_HEADER", 2, 3), two_counters,
         "settings block CNOC_HEADER"},
        {"no DC thread parameters", false,
         [](const std::string& t) { return replaced(t, "\"DC_THREAD_PARAMS\"", "\"PAD9\""); }, two_counters,
         "settings block DC_THREAD_PARAMS"},
        {"no half-group header", false,
         [](const std::string& t) { return replaced(t, "\"SECTOR_GROUP_HALF\"", "\"PAD9\""); }, two_counters,
         "settings block SECTOR_GROUP_HALF"},
        {"a half-group header of two words", false, header_words("SECTOR_GROUP_HALF", 3, 2), two_counters,
         "settings block SECTOR_GROUP_HALF"},
        {"no stream record header", false,
         [](const std::string& t) { return replaced(t, "\"COMP_FRAME_HDR\"", "\"PAD9\""); }, two_counters,
         "settings block COMP_FRAME_HDR"},
    };
    for (const REGSCAN_GROUP_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [family, device] = two_sector_top();
        std::string sector_family = sample_text("talvik_sector_family_devdb.ddb");
        sector_family.insert(sector_family.rfind('}'), data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = 4096}));
        const std::string dir = std::string("/mem/reqcheck/regscan_group/") + c.name + "/";
        const std::vector<std::pair<std::string, std::string>> texts = {
            {dir + "family", c.top_family(family)},
            {dir + "device", device},
            {dir + "talvik_sector_family_devdb", sector_family},
            {dir + "tk_sector_f1", c.sector_device(sample_text("tk_sector_f1.ddb"))},
        };
        for (const auto& [name, text] : texts) ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name, text)) << name;
        ORBEX_MGR_PARAM options;
        options.regscan_marker_mode = c.marker ? 1 : 0;

        bool collected = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            if (!loaded(gen, dir, &options)) return;
            // Marker data is one stream of 11808 bytes; scan data any length.
            const std::vector<uint8_t> scan(c.marker ? 11808 : 100, 0x5A);
            std::vector<ORBEX_IMBLOCK*> sectors;
            for (uint32_t i = 0; i < 2; ++i) {
                ORBEX_IMBLOCK* sector = gen.get_meta_block("SECTOR_ARRAY", i, 0);
                sector->generator()->get_mgr_param()->regscan_marker_mode = options.regscan_marker_mode;
                sector->generator()
                    ->get_block("REGSCAN", false)
                    ->set_data(ORBEX_DATA_REGSCAN, scan.data(), static_cast<uint32_t>(8 * scan.size()), nullptr);
                sectors.push_back(sector);
            }
            if (!gen.do_all_blocks()) return;
            gen.get_mgr_param()->group_compress = 1;
            std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
            group->set_group_type("REGSCAN", "");
            for (uint32_t i = 0; i < 2; ++i) group->add_mblock(sectors[i], i);
            group->collect_data(false);
            collected = true;
        });

        DEVDB_CHECK_SETTINGS settings;
        settings.group_types = {"REGSCAN"};
        settings.options = options;
        settings.options.group_compress = 1;
        settings.sector_options = options;
        settings.sector_files = devdb_test::talvik_sector_files();
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(dir + "family", dir + "device", settings);
        for (const auto& [name, text] : texts) DEVDB_DATA_SERVER::unregister(name);

        EXPECT_EQ(library == NO_ERROR && collected, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

// A TALVIK device whose host builds a firmware group of its CNT_FW block, twice in each DC
// thread. With fw_type 2 (IO firmware) the first thread also counts the IO sectors with a
// CNOC address in the grid of IO_ARRAY; this one has none.
struct FW_GROUP_CASE {
    const char* name;
    int32_t fw_type;
    const char* io_array_params;  // the parameters of IO_ARRAY; null: no IO_ARRAY block
    std::string reported;
    std::set<std::string> omit_blocks = {};  // top settings blocks left out
};

TEST(DevdbRequirementRules, FirmwareGroupCheckAgreesWithTheGroup) {
    const char* const ONE_IO_SECTOR =
        "parameter { type: \"ARRAY_COUNT\" block: \"IO_ARRAY\" values: [1, 1] }\n"
        "parameter { type: \"ARRAY_TYPE\" block: \"IO_ARRAY\" values: [2] }\n";
    const char* const ONE_COUNT =
        "parameter { type: \"ARRAY_COUNT\" block: \"IO_ARRAY\" values: [1] }\n"
        "parameter { type: \"ARRAY_TYPE\" block: \"IO_ARRAY\" values: [2] }\n";
    const FW_GROUP_CASE cases[] = {
        {"IO firmware, an IO array", ORBEX_TK_IO_FW, ONE_IO_SECTOR, ""},
        // IO_ARRAY is read when DC thread 0 ends in a firmware block, as both threads do here.
        {"IO firmware, no IO array", ORBEX_TK_IO_FW, nullptr, "element block IO_ARRAY"},
        {"IO firmware, a one-value IO array count", ORBEX_TK_IO_FW, ONE_COUNT, "parameter ARRAY_COUNT"},
        // Other firmware counts its frames per block and never reads the IO array.
        {"UIB firmware, no IO array", ORBEX_TK_UIB_FW, nullptr, ""},
        {"no firmware, no IO array", ORBEX_TK_FW_NONE, nullptr, ""},
        // Every group copies the top's group headers, whatever its blocks.
        {"UIB firmware, no half-group header",
         ORBEX_TK_UIB_FW,
         nullptr,
         "settings block SECTOR_GROUP_HALF",
         {"SECTOR_GROUP_HALF"}},
        {"UIB firmware, no DC thread parameters",
         ORBEX_TK_UIB_FW,
         nullptr,
         "settings block DC_THREAD_PARAMS",
         {"DC_THREAD_PARAMS"}},
    };
    // The IO sector kind the array names: header blocks only.
    TK_GROUP_SPEC io_sector;
    io_sector.sector_array = false;
    io_sector.sector_args.clear();
    for (const FW_GROUP_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_GROUP_SPEC spec;
        spec.omit_blocks = c.omit_blocks;
        std::string family = spec.family_text();
        family.insert(family.rfind('}'), std::string(TK_COMP_FRAME_HDR_BLOCK_TEXT) +
                                             data_block_text("CNT_FW", "TK_EXT_FILE") +
                                             (c.io_array_params != nullptr ? "block { type: \"IO_ARRAY\" }\n" : ""));
        std::string device = spec.device_text();
        if (c.io_array_params != nullptr) {
            device.insert(
                device.rfind('}'),
                std::string(c.io_array_params) +
                    "argument { type: \"CNOC_ADDRESSES\" block: \"IO_ARRAY\" width: 3 values: [63, 63, 0] }\n");
        }
        const std::string dir = std::string("/mem/reqcheck/fw_group/") + c.name + "/";
        const std::vector<std::pair<std::string, std::string>> texts = {
            {dir + "family", family},
            {dir + "device", device},
            {dir + "talvik_io_family_devdb", io_sector.family_text()},
            {dir + "tk_io_3", io_sector.device_text()},
        };
        for (const auto& [name, text] : texts) ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name, text)) << name;
        ORBEX_MGR_PARAM options;
        options.fw_type = c.fw_type;

        bool collected = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            if (!loaded(gen, dir, &options)) return;
            if (!gen.do_all_blocks()) return;
            std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
            group->set_group_type("FW", "IO");
            for (uint32_t t = 0; t < 2; ++t) {
                group->add_dblock(gen.get_block("CNT_FW", false), t);
                group->add_dblock(gen.get_block("CNT_FW", false), t);
            }
            group->collect_data(false);
            collected = true;
        });

        DEVDB_CHECK_SETTINGS settings;
        settings.group_types = {"FW"};
        settings.options = options;
        settings.sector_files = devdb_test::talvik_sector_files();
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(dir + "family", dir + "device", settings);
        for (const auto& [name, text] : texts) DEVDB_DATA_SERVER::unregister(name);

        EXPECT_EQ(library == NO_ERROR && collected, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
        const auto warning =
            std::find_if(findings.begin(), findings.end(), [](const DEVDB_FINDING& f) { return f.warning; });
        EXPECT_EQ(warning == findings.end() ? "" : warning->name, "");
    }
}

// A TALVIK top description ("family", "device") with the TALVIK sector header blocks and
// one sector, of kind 2 ("f1"), at CNOC (3, 4).
const std::pair<std::string, std::string> ONE_SECTOR_TOP[] = {
    {"family", std::string("info { family: \"TALVIK\" config_width: 32\n") + TK_HEADER_BLOCKS_TEXT +
                   "block { type: \"SECTOR_ARRAY\" } }"},
    {"device", R"(device { family: "TALVIK" device: "TK_MINICHIP"
         parameter { type: "ARRAY_COUNT" block: "SECTOR_ARRAY" values: [1, 1] }
         parameter { type: "ARRAY_TYPE" block: "SECTOR_ARRAY" values: [2] }
         argument { type: "CNOC_ADDRESSES" block: "SECTOR_ARRAY" width: 3 values: [3, 4, 0] } })"},
};

// A TALVIK device of one sector whose hard-IP block writes its four register words
// (SOF_OFFSETS registers 0 to 3) from an image of 16 bytes. The top description's
// CNOC_HEADER (one word) and CNT_HEADER (two words) are 12 header bytes, so a KMM2 frame
// (section types 5 to 9) needs more than 12 + 20 = 32 bytes; channel frames (section
// type 4) take any frame of a word or more.
TEST(DevdbRequirementRules, HipKmmCheckAgreesWithTheManager) {
    const struct {
        const char* name;
        uint32_t section;
        uint32_t core_words;
        std::string reported;
        const char* lsk_frame_size = nullptr;  // the INI key orbex_lsk_kmm2_frame_size
    } cases[] = {
        // The INI key's frame size replaces the block's.
        {"lsk frames of 32 bytes, 36 by the INI key", 5, 8, "", "36"},
        {"lsk frames of 36 bytes, 32 by the INI key", 5, 9, "frame core_size", "32"},
        {"tmb frames of 32 bytes, an lsk INI key of 36", 7, 8, "frame core_size", "36"},
        {"lsk frames of 36 bytes", 5, 9, ""},
        {"lsk frames of 32 bytes", 5, 8, "frame core_size"},
        {"lsk frames of 4 bytes", 5, 1, "frame core_size"},
        {"tmb frames of 32 bytes", 7, 8, "frame core_size"},
        {"tmb frames of 36 bytes", 8, 9, ""},
        {"channel frames of 32 bytes", 4, 8, ""},
        {"channel frames of 4 bytes", 4, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("/mem/reqcheck/hip/") + c.name;
        const std::string dir = folder + "/";
        if (c.lsk_frame_size != nullptr) cfg_set_override("orbex_lsk_kmm2_frame_size", c.lsk_frame_size);
        const REGISTERED_DESCRIPTIONS files(
            folder, {
                        ONE_SECTOR_TOP[0],
                        ONE_SECTOR_TOP[1],
                        {"talvik_sector_family_devdb",
                         tk_sector_family_text(tk_sector_block_text("HIP_KMM", "TK_HIP_KMM", c.core_words))},
                        {"tk_sector_f1",
                         "device { family: \"TALVIK_SECTOR\" device: \"TK_SECTOR_F1\"\n"
                         "parameter { type: \"ENABLE_ORBEX\" block: \"HIP_KMM\" values: [1] }\n"
                         "argument { type: \"SOF_OFFSETS\" block: \"HIP_KMM\" width: 4 values: [0, 3, 0, " +
                             std::to_string(c.section) + "] } }"},
                    });

        bool processed = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(dir + "family");
            gen.set_device_pcf(dir + "device");
            if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return;
            const std::vector<uint8_t> image(16, 0x3C);
            gen.get_meta_block("SECTOR_ARRAY", 0, 0)
                ->generator()
                ->get_block("HIP_KMM", false)
                ->set_data(ORBEX_DATA_HIP_KMM, image.data(), 128, nullptr);
            processed = gen.do_all_blocks();
        });

        DEVDB_CHECK_SETTINGS settings;
        settings.sector_files = devdb_test::talvik_sector_files();
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(dir + "family", dir + "device", settings);
        cfg_clear_overrides();

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

// The legacy sample's IOCSR block: eight segments (IOCSR_CFF) of a 32-bit word, four bits
// a word each, in frames as long as the CRAM frames (7 words less the IOCSR frame's 2
// header and 1 check word: 4 core words, 16 bits of each segment a frame). A segment of
// 2^28 bits fills 2^24 frames exactly, the most a description may give.
TEST(DevdbRequirementRules, IocsrFrameCountCheckAgreesWithTheManager) {
    const std::string segments = "\"IOCSR_CFF\" block: \"IOCSR\" values: [12, 18, 9, 16, 5, 14, 11, 7]";
    const auto with_segments = [&](const std::string& values) {
        return [&, values](std::string family, std::string device) {
            device = devdb_test::replaced(device, segments, "\"IOCSR_CFF\" block: \"IOCSR\" values: [" + values + "]");
            return std::make_pair(family, device);
        };
    };
    const auto with_subtype = [&](uint32_t subtype) {
        return [&, subtype](std::string family, std::string device) {
            device = devdb_test::replaced(
                device, segments, "\"IOCSR_CFF\" block: \"IOCSR\" values: [12, 18, 9, 16, 5, 14, 11, 268435456]");
            family =
                devdb_test::replaced(family, "frame { type: \"IOCSR\" header_size: 2",
                                     "frame { type: \"IOCSR\" subtype: " + std::to_string(subtype) + " header_size: 2");
            return std::make_pair(family, device);
        };
    };
    const auto with_padding = [&](uint32_t rows) {
        return [&, rows](std::string family, std::string device) {
            device = devdb_test::replaced(device, segments,
                                          segments +
                                              " }\nparameter { type: \"IOCSR_LEADING_PADDING_COUNT\" block: "
                                              "\"IOCSR\" values: [" +
                                              std::to_string(rows) + "]");
            return std::make_pair(family, device);
        };
    };
    const struct {
        const char* name;
        std::function<std::pair<std::string, std::string>(std::string, std::string)> edit;
        std::string reported;
    } cases[] = {
        {"the sample", [](std::string f, std::string d) { return std::make_pair(f, d); }, ""},
        {"a segment of 2^28 bits", with_segments("12, 18, 9, 16, 5, 14, 11, 268435456"), ""},
        // 2^28 + 1 rows are padded to 2^28 + 4, and the padding counts twice: 2^24 + 1 frames.
        {"a segment of 2^28 + 1 bits", with_segments("12, 18, 9, 16, 5, 14, 11, 268435457"), "parameter IOCSR_CFF"},
        {"a segment of 2^28 + 16 bits", with_segments("12, 18, 9, 16, 5, 14, 11, 268435472"), "parameter IOCSR_CFF"},
        // The subtype's rows: 7 / 8 segments add none, 8 / 8 one row.
        {"a segment of 2^28 bits with subtype 7", with_subtype(7), ""},
        {"a segment of 2^28 bits with subtype 8", with_subtype(8), "parameter IOCSR_CFF"},
        {"2^24 padding rows", with_padding(16777216), ""},
        {"2^24 + 1 padding rows", with_padding(16777217), "parameter IOCSR_CFF"},
        // Eight segments of 2^29 bits are 2^32 bits of IOCSR data.
        {"segments of 2^32 bits in all",
         with_segments("536870912, 536870912, 536870912, 536870912, 536870912, 536870912, 536870912, 536870912"),
         "parameter IOCSR_CFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [family, device] = c.edit(sample_text("pembra_family_devdb.ddb"), sample_text("pembra_d1.ddb"));
        const REGISTERED_PAIR pair(family, device);

        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(pair.family);
            gen.set_device_pcf(pair.device);
            gen.process_pcfs(true, false, false, nullptr, 0);
        });
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device);

        EXPECT_EQ(library == NO_ERROR, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

// A TALVIK device of one "f1" sector whose description is of family TALVIK too, so that
// a sector array in it names its sectors as the top's does: kind 2 the "f1" device
// itself, kind 3 an "f6" device, which may hold one more array. A sector array that leads
// back to a device still loading above it would nest without end.
TEST(DevdbRequirementRules, NestedSectorArraysCheckAgreesWithTheSectorSetUp) {
    const auto sector_device = [](std::optional<uint32_t> inner_type) {
        std::string text = "device { family: \"TALVIK\" device: \"TK_MINICHIP\"\n";
        if (!inner_type) return text + "parameter { type: \"ENABLE_ORBEX\" block: \"SECTOR_ARRAY\" values: [1] } }";
        return text +
               "parameter { type: \"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [1, 1] }\n"
               "parameter { type: \"ARRAY_TYPE\" block: \"SECTOR_ARRAY\" values: [" +
               std::to_string(*inner_type) +
               "] }\n"
               "argument { type: \"CNOC_ADDRESSES\" block: \"SECTOR_ARRAY\" width: 3 values: [1, 2, 0] } }";
    };
    const struct {
        const char* name;
        std::optional<uint32_t> f1_inner;
        std::optional<uint32_t> f6_inner;
        std::string reported;
    } cases[] = {
        {"no inner array", std::nullopt, std::nullopt, ""},
        {"an inner f6 sector", 3, std::nullopt, ""},
        {"an inner f1 sector in the f1 sector", 2, std::nullopt, "parameter ARRAY_TYPE"},
        {"an f1 sector inside the inner f6 sector", 3, 2, "parameter ARRAY_TYPE"},
        {"an f6 sector inside the inner f6 sector", 3, 3, "parameter ARRAY_TYPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("/mem/reqcheck/nested/") + c.name;
        const std::string dir = folder + "/";
        const REGISTERED_DESCRIPTIONS files(
            folder, {
                        ONE_SECTOR_TOP[0],
                        ONE_SECTOR_TOP[1],
                        {"talvik_sector_family_devdb",
                         "info { family: \"TALVIK\" config_width: 32 block { type: \"SECTOR_ARRAY\" } }"},
                        {"tk_sector_f1", sector_device(c.f1_inner)},
                        {"tk_sector_f6", sector_device(c.f6_inner)},
                    });

        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(dir + "family");
            gen.set_device_pcf(dir + "device");
            gen.process_pcfs(true, false, false, nullptr, 0);
        });

        DEVDB_CHECK_SETTINGS settings;
        settings.sector_files = devdb_test::library_sector_files();
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(dir + "family", dir + "device", settings);

        EXPECT_EQ(library == NO_ERROR, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
        EXPECT_EQ(joined(findings).find("a sector loading this one") != std::string::npos, !c.reported.empty())
            << joined(findings);
    }
}

// The legacy sample's option-bit pad: with a padding_size it fills one CRAM frame of 7
// words (28 bytes) behind the OPTION_BITS block (its words and a CRC word) and one more
// word; an OPTION_BITS block of 5 words leaves a pad of 0 bytes, one of 6 words no room.
// A generator whose options skip the pad block makes no pad.
TEST(DevdbRequirementRules, OptionBitPadCheckAgreesWithTheManager) {
    const struct {
        const char* name;
        uint32_t option_words;
        std::string reported;
        bool skip_pad = false;
    } cases[] = {
        {"the sample's 2 words", 2, ""},
        {"5 words", 5, ""},
        {"6 words", 6, "settings block OPTION_BITS"},
        {"6 words, the pad block skipped", 6, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string family =
            devdb_test::replaced(sample_text("pembra_family_devdb.ddb"), "settings: true\n    length: 2",
                                 "settings: true\n    length: " + std::to_string(c.option_words));
        const REGISTERED_PAIR pair(family, sample_text("pembra_d1.ddb"));
        ORBEX_MGR_PARAM options;
        if (c.skip_pad) options.skip_block[DEVDB_BLOCK_DYN_OB_PAD] = 1;

        bool processed = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            *gen.get_mgr_param() = options;
            if (!loaded_pair(gen, pair)) return;
            ORBEX_IBLOCK* pad = gen.get_block("DYN_OB_PAD", false);
            processed = c.skip_pad ? pad == nullptr : pad->process(false);
        });
        DEVDB_CHECK_SETTINGS settings;
        settings.options = options;
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

// The legacy sample's S4 map codes the SOF frames its device's S4 list names (frame 3);
// an S4 code's bit past the 192-bit S4 frame ends the run there, and a device without S4
// frames never reads the map.
TEST(DevdbRequirementRules, LegacyS4MapCheckAgreesWithTheManager) {
    const std::string s4_list =
        "  s4 {\n    frame_count: 6\n    frame {\n      index: 3\n      dra_count: 1\n"
        "      dra { index: 0 bit { index: 7 source { frame: 4 bit: 0 flag: true code: 2 } } }\n    }\n  }\n";
    const struct {
        const char* name;
        bool code_past_frame;
        bool s4_frames;
        std::string reported;
    } cases[] = {
        {"the sample", false, true, ""},
        {"a code bit past the S4 frame", true, true, "argument S4_SOF_TO_RBF_MAP"},
        {"a code bit past the S4 frame, no S4 frames", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string device = sample_text("pembra_d1.ddb");
        ASSERT_NE(device.find(s4_list), std::string::npos);
        if (c.code_past_frame) {
            device = devdb_test::replaced(device, "run { start: 189 step: -1 count: 188 }",
                                          "run { start: 192 step: -1 count: 188 }");
        }
        if (!c.s4_frames) device = devdb_test::replaced(device, s4_list, "");
        const REGISTERED_PAIR pair(sample_text("pembra_family_devdb.ddb"), device);

        bool processed = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            if (!loaded_pair(gen, pair)) return;
            const std::vector<uint8_t> image(6 * 96 / 8, 0xFF);
            ORBEX_IBLOCK* cram = gen.get_block("CRAM", false);
            cram->set_data(ORBEX_DATA_CRAM, image.data(), 6 * 96, nullptr);
            processed = cram->process(false);
        });
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

}  // namespace

namespace {

// A TALVIK TK1 device of two "f1" sectors side by side whose FW_PARAMS block builds the
// LSM records (fw_type 0). Sector K's CNOC x is 1 + 32 K, so header_size 1 keeps the
// records to sector 0 and 2 to sector 1. Each sector's blocks frame nothing of their own.
struct LSM_CASE {
    const char* name;
    std::function<void(std::map<std::string, std::string>&)> top;     // SECTOR_ARRAY lines, "header_size"
    std::function<void(std::map<std::string, std::string>&)> sector;  // sector device lines, "blocks"
    std::function<void(ORBEX_MGR_PARAM&)> options;
    std::string reported;
};

std::string lsm_param(const std::string& type, const std::string& block, const std::string& values) {
    return "parameter { type: \"" + type + "\" block: \"" + block + "\" values: [" + values + "] }\n";
}

std::string lsm_arg(const std::string& type, const std::string& block, uint32_t width, const std::string& values) {
    return "argument { type: \"" + type + "\" block: \"" + block + "\" width: " + std::to_string(width) + " values: [" +
           values + "] }\n";
}

std::map<std::string, std::string> lsm_top_lines() {
    return {
        {"header_size", "0"},
        {"ARRAY_COUNT", lsm_param("ARRAY_COUNT", "SECTOR_ARRAY", "2, 1")},
        {"ARRAY_TYPE", lsm_param("ARRAY_TYPE", "SECTOR_ARRAY", "2, 2")},
        {"CNOC_ADDRESSES", lsm_arg("CNOC_ADDRESSES", "SECTOR_ARRAY", 4, "1, 0, 0, 100, 33, 0, 0, 200")},
        {"BBUS_CHAIN_SIZES", lsm_arg("BBUS_CHAIN_SIZES", "SECTOR_ARRAY", 3, "101, 5, 6, 101, 7, 8")},
    };
}

// MLABs after 10 and 40 bytes of IP row; a 101-bit clock network of a 64-bit segment
// of kind 1 and a 37-bit one of kind 2.
std::map<std::string, std::string> lsm_sector_lines() {
    return {
        {"blocks", "REGSCAN CRAM ERAM BBUS"},
        {"RET_PATH_SEL", lsm_param("RET_PATH_SEL", "REGSCAN", "7")},
        {"CNTR_SEL", lsm_param("CNTR_SEL", "REGSCAN", "0x11, 0x22")},
        {"DRAS", lsm_param("DRAS", "CRAM", "96, 64")},
        {"IP_INFO", lsm_arg("IP_INFO", "CRAM", 2, "1, 9, 0, 9, 2, 9, 0, 9")},
        {"IP_SIZES", lsm_arg("IP_SIZES", "CRAM", 3, "10, 20, 30")},
        {"DRAS_ERAM", lsm_param("DRAS_ERAM", "ERAM", "400, 200")},
        {"ERAM_COLS_PER_BLOCK", lsm_param("ERAM_COLS_PER_BLOCK", "ERAM", "40")},
        {"CLK_NTW_SEGMENTS", lsm_arg("CLK_NTW_SEGMENTS", "BBUS", 3, "64, 0, 1, 37, 0, 2")},
        {"CLK_NTW_VARIANTS", lsm_param("CLK_NTW_VARIANTS", "BBUS", "101")},
    };
}

void no_change(std::map<std::string, std::string>&) {}

std::function<void(std::map<std::string, std::string>&)> set_line(std::string type, std::string line) {
    return [type, line](std::map<std::string, std::string>& lines) {
        if (line.empty()) {
            lines.erase(type);
        } else {
            lines[type] = line;
        }
    };
}

}  // namespace

TEST(DevdbRequirementRules, LsmRecordsCheckAgreesWithTheManager) {
    const auto chains = [](const std::string& values) {
        return set_line("BBUS_CHAIN_SIZES", lsm_arg("BBUS_CHAIN_SIZES", "SECTOR_ARRAY", 3, values));
    };
    const auto header_size = [](const char* size) { return set_line("header_size", size); };
    const auto segments = [](const std::string& values) {
        return set_line("CLK_NTW_SEGMENTS", lsm_arg("CLK_NTW_SEGMENTS", "BBUS", 3, values));
    };
    const auto qb_4cnoc = [](ORBEX_MGR_PARAM& p) { p.qb_4cnoc = 1; };
    // A second variant of a 37-bit segment and one of `bits`.
    const auto second_variant_of = [](uint32_t bits) {
        return [bits](std::map<std::string, std::string>& lines) {
            lines["CLK_NTW_SEGMENTS"] = lsm_arg("CLK_NTW_SEGMENTS", "BBUS", 3,
                                                "64, 0, 1, 37, 0, 2, 37, 0, 2, " + std::to_string(bits) + ", 0, 1");
            lines["CLK_NTW_VARIANTS"] = lsm_param("CLK_NTW_VARIANTS", "BBUS", "101, " + std::to_string(37 + bits));
        };
    };
    const LSM_CASE cases[] = {
        {"the device as it is", no_change, no_change, no_options, ""},
        // Each record's sector_type is the sector's ARRAY_TYPE element.
        {"one ARRAY_TYPE element", set_line("ARRAY_TYPE", lsm_param("ARRAY_TYPE", "SECTOR_ARRAY", "2")), no_change,
         no_options, "parameter ARRAY_TYPE"},
        // Sector 1 gets no record in the lower half, nor at CNOC 63, 63: element 1 goes unread.
        {"one ARRAY_TYPE element, the records of the lower half",
         [&](std::map<std::string, std::string>& lines) {
             set_line("ARRAY_TYPE", lsm_param("ARRAY_TYPE", "SECTOR_ARRAY", "2"))(lines);
             header_size("1")(lines);
         },
         no_change, no_options, ""},
        {"one ARRAY_TYPE element, the records of the upper half",
         [&](std::map<std::string, std::string>& lines) {
             set_line("ARRAY_TYPE", lsm_param("ARRAY_TYPE", "SECTOR_ARRAY", "2"))(lines);
             header_size("2")(lines);
         },
         no_change, no_options, "parameter ARRAY_TYPE"},
        {"one ARRAY_TYPE element, no sector at sector 1's place",
         [&](std::map<std::string, std::string>& lines) {
             set_line("ARRAY_TYPE", lsm_param("ARRAY_TYPE", "SECTOR_ARRAY", "2"))(lines);
             lines["CNOC_ADDRESSES"] = lsm_arg("CNOC_ADDRESSES", "SECTOR_ARRAY", 4, "1, 0, 0, 100, 63, 63, 0, 200");
         },
         no_change, no_options, ""},
        {"no REGSCAN block", no_change, set_line("blocks", "CRAM ERAM BBUS"), no_options,
         "data or element block REGSCAN"},
        {"one CNTR_SEL element", no_change, set_line("CNTR_SEL", lsm_param("CNTR_SEL", "REGSCAN", "1")), no_options,
         "parameter CNTR_SEL"},
        {"no RET_PATH_SEL", no_change, set_line("RET_PATH_SEL", ""), no_options, "parameter RET_PATH_SEL"},
        {"one DRAS element", no_change, set_line("DRAS", lsm_param("DRAS", "CRAM", "96")), no_options,
         "parameter DRAS"},
        {"ERAM_COLS_PER_BLOCK of 0", no_change,
         set_line("ERAM_COLS_PER_BLOCK", lsm_param("ERAM_COLS_PER_BLOCK", "ERAM", "0")), no_options,
         "parameter ERAM_COLS_PER_BLOCK"},
        {"one DRAS_ERAM element", no_change, set_line("DRAS_ERAM", lsm_param("DRAS_ERAM", "ERAM", "400")), no_options,
         "parameter DRAS_ERAM"},
        {"no ERAM block", no_change, set_line("blocks", "REGSCAN CRAM BBUS"), no_options, "data or element block ERAM"},
        {"no IP_INFO", no_change, set_line("IP_INFO", ""), no_options, "argument IP_INFO"},
        // IP_SIZES row 0 gives the bytes of kinds 0 to 2.
        {"an IP of kind 3", no_change, set_line("IP_INFO", lsm_arg("IP_INFO", "CRAM", 1, "1, 3, 0")), no_options,
         "argument IP_INFO"},
        {"an IP of kind 3 without IP_SIZES", no_change,
         [](std::map<std::string, std::string>& lines) {
             lines["IP_INFO"] = lsm_arg("IP_INFO", "CRAM", 1, "1, 3, 0");
             lines.erase("IP_SIZES");
         },
         no_options, ""},
        {"an IP of kind 3 under 4-CNOC addressing", no_change,
         set_line("IP_INFO", lsm_arg("IP_INFO", "CRAM", 1, "1, 3, 0")), qb_4cnoc, ""},
        {"an IP of kind 3 after the 20th MLAB", no_change,
         set_line("IP_INFO",
                  lsm_arg("IP_INFO", "CRAM", 1, "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3")),
         no_options, ""},
        {"no CLK_NTW_VARIANTS", no_change, set_line("CLK_NTW_VARIANTS", ""), no_options, "parameter CLK_NTW_VARIANTS"},
        {"no CLK_NTW_SEGMENTS", no_change, set_line("CLK_NTW_SEGMENTS", ""), no_options, "argument CLK_NTW_SEGMENTS"},
        // Sector 1's chain of 100 bits: no run of segments from a variant's start makes it.
        {"a clock network of 100 bits", chains("101, 5, 6, 100, 7, 8"), no_change, no_options,
         "argument CLK_NTW_SEGMENTS"},
        {"a clock network of 64 bits", chains("101, 5, 6, 64, 7, 8"), no_change, no_options, ""},
        {"a clock network of 0 bits", chains("101, 5, 6, 0, 7, 8"), no_change, no_options, "argument CLK_NTW_SEGMENTS"},
        {"a clock network of 0 bits from a segment of 0", chains("101, 5, 6, 0, 7, 8"),
         segments("0, 0, 0, 64, 0, 1, 37, 0, 2"), no_options, ""},
        // Only the records inside the block's CNOC x window read their sector.
        {"a clock network of 100 bits above the lower half",
         [&](std::map<std::string, std::string>& lines) {
             chains("101, 5, 6, 100, 7, 8")(lines);
             header_size("1")(lines);
         },
         no_change, no_options, ""},
        {"a clock network of 100 bits in the upper half",
         [&](std::map<std::string, std::string>& lines) {
             chains("101, 5, 6, 100, 7, 8")(lines);
             header_size("2")(lines);
         },
         no_change, no_options, "argument CLK_NTW_SEGMENTS"},
        {"a clock network of 100 bits at a position without a sector's record",
         [&](std::map<std::string, std::string>& lines) {
             chains("101, 5, 6, 100, 7, 8")(lines);
             lines["CNOC_ADDRESSES"] = lsm_arg("CNOC_ADDRESSES", "SECTOR_ARRAY", 4, "1, 0, 0, 100, 63, 63, 0, 200");
         },
         no_change, no_options, ""},
        {"a clock network of 100 bits without LSM records", chains("101, 5, 6, 100, 7, 8"), no_change,
         [](ORBEX_MGR_PARAM& p) { p.fw_type = ORBEX_TK_FW_NONE; }, ""},
        // A segment's code holds its kind in two bits and, from 32 bits on, its length
        // in five bits of 32-bit units.
        {"a segment of kind 4", no_change, segments("64, 0, 1, 37, 0, 4"), no_options, "argument CLK_NTW_SEGMENTS"},
        {"a segment of 1024 bits", chains("101, 5, 6, 1061, 7, 8"), second_variant_of(1024), no_options,
         "argument CLK_NTW_SEGMENTS"},
        {"a segment of 992 bits", chains("101, 5, 6, 1029, 7, 8"), second_variant_of(992), no_options, ""},
        {"CLK_NTW_SEGMENTS of width 2", no_change,
         set_line("CLK_NTW_SEGMENTS", lsm_arg("CLK_NTW_SEGMENTS", "BBUS", 2, "64, 0, 37, 0")), no_options,
         "argument CLK_NTW_SEGMENTS"},
    };
    for (const LSM_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> top = lsm_top_lines();
        std::map<std::string, std::string> sector = lsm_sector_lines();
        c.top(top);
        c.sector(sector);
        std::string top_device = "device { family: \"TALVIK\" device: \"TK1\"\n";
        for (const auto& [type, line] : top) {
            if (type != "header_size") top_device += line;
        }
        std::string sector_family = "info { family: \"TALVIK_SECTOR\" config_width: 32\n";
        std::istringstream blocks(sector["blocks"]);
        for (std::string block; blocks >> block;) {
            sector_family += "block { type: \"" + block + "\" frame { type: \"TK_EXT_FILE\" } }\n";
        }
        std::string sector_device = "device { family: \"TALVIK_SECTOR\" device: \"TK_SECTOR_F1\"\n";
        for (const auto& [type, line] : sector) {
            if (type != "blocks") sector_device += line;
        }
        const std::string dir = std::string("/mem/reqcheck/lsm/") + c.name + "/";
        const std::vector<std::pair<std::string, std::string>> texts = {
            {dir + "family", std::string("info { family: \"TALVIK\" config_width: 32\n") + TK_HEADER_BLOCKS_TEXT +
                                 "block { type: \"SECTOR_ARRAY\" }\nblock { type: \"FW_PARAMS\" frame { type: "
                                 "\"TK_FW_PARAMS\" header_size: " +
                                 top["header_size"] + " } } }"},
            {dir + "device", top_device + "}"},
            {dir + "talvik_sector_family_devdb", sector_family + "}"},
            {dir + "tk_sector_f1", sector_device + "}"},
            // Kind 0, which the sector set-up reads for a sector without an ARRAY_TYPE element.
            {dir + "tk_sector_dummy", sector_device + "}"},
        };
        for (const auto& [name, text] : texts) ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name, text)) << name;

        ORBEX_MGR_PARAM options;
        options.fw_type = ORBEX_TK_LSM_FW;
        c.options(options);
        bool processed = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            if (!loaded(gen, dir, &options)) return;
            processed = gen.do_all_blocks();
        });

        DEVDB_CHECK_SETTINGS settings;
        settings.options = options;
        settings.sector_files = devdb_test::talvik_sector_files();
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(dir + "family", dir + "device", settings);
        for (const auto& [name, text] : texts) DEVDB_DATA_SERVER::unregister(name);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}
