// The check against the library itself: small CRAM descriptions and a device with a CRAM
// group, each with one change, are loaded and processed with images by the library and
// checked by the description check. Where the manager's or the group's description says
// the change breaks the run, the library ends it and the check reports the name;
// where it does not, both accept the description.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orbex/orbex_imblock_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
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

// `reported` names the first thing the check reports; empty when the description is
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
        {"a two-bit code taking image bits 63 and 64",
         two_bit_map(2, "63"), two_bit_codes, "argument RBF_TO_SOF_MAP"},
        {"a two-bit code taking image bits 62 and 63",
         two_bit_map(62, "62"), two_bit_codes, ""},
        {"an odd entry past the row under two-bit codes",
         two_bit_map(3, "1000"), two_bit_codes, ""},
        {"a two-bit code of no image bits",
         two_bit_map(4, "0xFFFFFFFF"), two_bit_codes, ""},
        // Four-bit codes: -1, the highest of four bits (3 to 63), or the top bit and the
        // odd second bit of a pair.
        {"four-bit codes all 0", [](TK_CRAM_SPEC& s) { with_mask_code(s, "0xFFFFFFFF"); }, four_bit_codes, ""},
        {"a four-bit code from bits 63 down to 60", [](TK_CRAM_SPEC& s) { with_mask_code(s, "63"); },
         four_bit_codes, ""},
        {"a four-bit code from bits 3 down to 0", [](TK_CRAM_SPEC& s) { with_mask_code(s, "3"); }, four_bit_codes,
         ""},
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
        EXPECT_EQ(findings.empty() ? "" : findings[0].name, c.reported) << joined(findings);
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
        {"a 96-bit bitstream frame without signatures", three_dras, [](ORBEX_MGR_PARAM& p) { p.cram_ec_mode = 2; },
         ""},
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
        EXPECT_EQ(findings.empty() ? "" : findings[0].name, c.reported) << joined(findings);
    }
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

std::string sample_text(const char* name) {
    return devdb_test::read_text(std::string(ORBEX_SOURCE_DIR) + "/data/devices/" + name);
}

TEST(DevdbRequirementRules, CramGroupCheckAgreesWithTheGroup) {
    using devdb_test::replaced;
    using devdb_test::without_entry;
    const auto tk4 = [](const std::string& text) { return replaced(text, "TK_MINICHIP", "TK4"); };
    const auto s4_fs = [](const std::string& text) {
        return text.substr(0, text.rfind('}')) +
               "argument { type: \"S4_FS_SIZE\" block: \"CRAM\" width: 1 values: [4] }\n"
               "argument { type: \"SECTOR_S4_FS\" block: \"CRAM\" width: 4 values: [1, 2, 3, 4] }\n}\n";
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
    };
    for (const GROUP_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // Two sectors side by side, each IP row one frame.
        TK_GROUP_SPEC spec;
        spec.sector_params = {{"ARRAY_COUNT", "values: [2, 1]"}, {"ARRAY_TYPE", "values: [2, 2]"}};
        spec.sector_args = {{"CNOC_ADDRESSES", "width: 3 values: [1, 0, 0, 2, 0, 0]"},
                            {"BROW_SIZE", "width: 1 values: [12]"},
                            {"BROW_FRAME_SIZE", "width: 1 values: [1]"}};
        std::string family = spec.family_text();
        family.insert(family.rfind('}'), TK_COMP_FRAME_HDR_BLOCK_TEXT);
        const std::string dir = std::string("/mem/reqcheck/group/") + c.name + "/";
        const std::vector<std::pair<std::string, std::string>> texts = {
            {dir + "family", c.top_family(family)},
            {dir + "device", c.top_device(spec.device_text())},
            {dir + "talvik_sector_family_devdb", sample_text("talvik_sector_family_devdb.ddb")},
            {dir + "tk_sector_f1", c.sector_device(sample_text("tk_sector_f1.ddb"))},
        };
        for (const auto& [name, text] : texts) ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name, text)) << name;

        bool collected = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(dir + "family");
            gen.set_device_pcf(dir + "device");
            if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return;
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
        EXPECT_EQ(findings.empty() ? "" : findings[0].name, c.reported) << joined(findings);
    }
}

// The first finding that is no warning, by name; empty when there is none.
std::string first_error(const std::vector<DEVDB_FINDING>& findings) {
    for (const DEVDB_FINDING& finding : findings) {
        if (!finding.warning) return finding.name;
    }
    return "";
}

// Description texts registered under one directory while the object lives.
class REGISTERED_FILES {
public:
    REGISTERED_FILES(std::string dir, std::vector<std::pair<std::string, std::string>> texts)
        : m_dir(std::move(dir)), m_texts(std::move(texts)) {
        for (const auto& [name, text] : m_texts) EXPECT_TRUE(DEVDB_DATA_SERVER::register_text(m_dir + name, text));
    }
    ~REGISTERED_FILES() {
        for (const auto& entry : m_texts) DEVDB_DATA_SERVER::unregister(m_dir + entry.first);
    }
    REGISTERED_FILES(const REGISTERED_FILES&) = delete;
    REGISTERED_FILES& operator=(const REGISTERED_FILES&) = delete;

private:
    std::string m_dir;
    std::vector<std::pair<std::string, std::string>> m_texts;
};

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
    } cases[] = {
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
        const std::string dir = std::string("/mem/reqcheck/hip/") + c.name + "/";
        const REGISTERED_FILES files(
            dir, {
                     ONE_SECTOR_TOP[0],
                     ONE_SECTOR_TOP[1],
                     {"talvik_sector_family_devdb",
                      tk_sector_family_text(tk_sector_block_text("HIP_KMM", "TK_HIP_KMM", c.core_words))},
                     {"tk_sector_f1", "device { family: \"TALVIK_SECTOR\" device: \"TK_SECTOR_F1\"\n"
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
            device = devdb_test::replaced(device, segments,
                                          "\"IOCSR_CFF\" block: \"IOCSR\" values: [12, 18, 9, 16, 5, 14, 11, 268435456]");
            family = devdb_test::replaced(family, "frame { type: \"IOCSR\" header_size: 2",
                                          "frame { type: \"IOCSR\" subtype: " + std::to_string(subtype) +
                                              " header_size: 2");
            return std::make_pair(family, device);
        };
    };
    const auto with_padding = [&](uint32_t rows) {
        return [&, rows](std::string family, std::string device) {
            device = devdb_test::replaced(device, segments,
                                          segments + " }\nparameter { type: \"IOCSR_LEADING_PADDING_COUNT\" block: "
                                                     "\"IOCSR\" values: [" + std::to_string(rows) + "]");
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
        return text + "parameter { type: \"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [1, 1] }\n"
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
        const std::string dir = std::string("/mem/reqcheck/nested/") + c.name + "/";
        const REGISTERED_FILES files(
            dir, {
                     ONE_SECTOR_TOP[0],
                     ONE_SECTOR_TOP[1],
                     {"talvik_sector_family_devdb", "info { family: \"TALVIK\" config_width: 32 block { type: \"SECTOR_ARRAY\" } }"},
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
TEST(DevdbRequirementRules, OptionBitPadCheckAgreesWithTheManager) {
    const struct {
        const char* name;
        uint32_t option_words;
        std::string reported;
    } cases[] = {
        {"the sample's 2 words", 2, ""},
        {"5 words", 5, ""},
        {"6 words", 6, "settings block OPTION_BITS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string family =
            devdb_test::replaced(sample_text("pembra_family_devdb.ddb"), "settings: true\n    length: 2",
                                 "settings: true\n    length: " + std::to_string(c.option_words));
        const REGISTERED_PAIR pair(family, sample_text("pembra_d1.ddb"));

        bool processed = false;
        const std::string library = internal_error_text([&] {
            ORBEX_GEN gen;
            gen.set_family_pcf(pair.family);
            gen.set_device_pcf(pair.device);
            if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return;
            processed = gen.get_block("DYN_OB_PAD", false)->process(false);
        });
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device);

        EXPECT_EQ(library == NO_ERROR && processed, c.reported.empty()) << library;
        EXPECT_EQ(first_error(findings), c.reported) << joined(findings);
    }
}

}  // namespace
