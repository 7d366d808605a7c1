// The description check over whole pairs: the samples and the test fixtures pass it, a
// pair missing several names gets them all in one message, each at its file and line,
// and the sector groups and generator options decide what is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_requirements.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/tk_bbus_sector.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/yw/yw_cram_device.h"

using devdb_test::named_reasons;
using devdb_test::read_text;
using devdb_test::REGISTERED_PAIR;
using devdb_test::sample;
using devdb_test::TEMP_DIR;

namespace {

// The sample device, its sectors and the compressed CRAM group the sample host builds.
DEVDB_CHECK_SETTINGS sample_settings() {
    DEVDB_CHECK_SETTINGS settings;
    settings.group_types = {"CRAM"};
    settings.options.group_compress = 1;
    settings.sector_files = devdb_test::talvik_sector_files();
    return settings;
}

// The four sample files copied into a directory, each changed by `edit`.
struct SAMPLE_COPY {
    TEMP_DIR dir;
    std::string family;
    std::string device;

    template <class EDIT>
    explicit SAMPLE_COPY(EDIT edit) {
        for (const char* name :
             {"talvik_family_devdb.ddb", "talvik_sector_family_devdb.ddb", "tk_minichip.ddb", "tk_sector_f1.ddb"}) {
            dir.write(name, edit(std::string(name), read_text(sample(name))));
        }
        family = dir.path("talvik_family_devdb");
        device = dir.path("tk_minichip");
    }
};

TEST(DevdbRequirements, SampleDeviceWithItsSectorsAndCramGroupPasses) {
    std::set<std::string> named;
    DEVDB_CHECK_SETTINGS settings = sample_settings();
    const DEVDB_SECTOR_NAMER names = settings.sector_files;
    settings.sector_files = [&](const DEVDB_SECTOR_PLACE& place) {
        const auto files = names(place);
        if (files) named.insert(files->device);
        return files;
    };
    const std::vector<DEVDB_FINDING> findings =
        DEVDB_REQUIREMENTS::check(sample("talvik_family_devdb"), sample("tk_minichip"), settings);
    // Not a warning either: a new user's first run of the sample is clean.
    EXPECT_EQ(named_reasons(findings), std::vector<std::string>{});
    // Both sectors are of kind 2, "f1": one sector pair, checked once.
    EXPECT_EQ(named, std::set<std::string>{sample("tk_sector_f1")});
}

TEST(DevdbRequirements, SampleSectorPairPassesOnItsOwn) {
    DEVDB_CHECK_SETTINGS settings;
    settings.sector = true;
    settings.top_device_type = DEVDB_DEVICE_TK_MINICHIP;
    const std::vector<DEVDB_FINDING> findings =
        DEVDB_REQUIREMENTS::check(sample("talvik_sector_family_devdb"), sample("tk_sector_f1"), settings);
    EXPECT_EQ(named_reasons(findings), std::vector<std::string>{});
}

// The descriptions the other suites build their generators from pass the check with the
// options those generators run with.
TEST(DevdbRequirements, TestFixtureDescriptionsPass) {
    {
        SCOPED_TRACE("YW CRAM device");
        const std::string name = "/mem/reqcheck/yw";
        const DEVDB_REGISTRATION registration = yw_fixture::yw_description({}).register_as(name);
        EXPECT_EQ(named_reasons(DEVDB_REQUIREMENTS::check(name, name)), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("TK CRAM sector");
        const TK_CRAM_SPEC spec;
        const REGISTERED_PAIR pair(spec.family_text(), spec.device_text());
        DEVDB_CHECK_SETTINGS settings;
        settings.sector = true;
        settings.top_device_type = spec.top_device;
        EXPECT_EQ(named_reasons(DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings)),
                  std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("TK block-bus sector");
        const TK_BBUS_SPEC spec;
        const REGISTERED_PAIR pair(spec.family_text(), spec.device_text());
        DEVDB_CHECK_SETTINGS settings;
        settings.sector = true;
        EXPECT_EQ(named_reasons(DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings)),
                  std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("TK group top description");
        const TK_GROUP_SPEC spec;
        const REGISTERED_PAIR pair(spec.family_text(), spec.device_text());
        DEVDB_CHECK_SETTINGS settings;
        settings.group_types = {"CRAM"};
        EXPECT_EQ(named_reasons(DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings)),
                  std::vector<std::string>{});
    }
}

// A TK4 device makes its sectors take advanced S4: the sector then needs the S4 maps, its
// CRAM group four DRAS values, S4_FS_SIZE, SECTOR_S4_FS and CRAM_SPARE_ROWS. Every name
// the sector lacks comes in the one message.
TEST(DevdbRequirements, EveryMissingNameInOneMessage) {
    const SAMPLE_COPY copy([](const std::string& name, std::string text) {
        if (name == "tk_minichip.ddb") return devdb_test::replaced(text, "device: \"TK_MINICHIP\"", "device: \"TK4\"");
        if (name != "tk_sector_f1.ddb") return text;
        text = tk_sample_sector_with_advanced_s4(text);
        for (const char* type : {"S4_SOF_TO_RBF_MAP", "S4_RBF_TO_SOF_MAP", "BROW_FRAME_SIZE", "CRAM_SPARE_ROWS"}) {
            text = devdb_test::without_entry(text, type);
        }
        return text;
    });
    // The plain maps the advanced-S4 frames do not read are warnings, outside the message.
    const std::vector<DEVDB_FINDING> findings =
        devdb_test::errors_of(DEVDB_REQUIREMENTS::check(copy.family, copy.device, sample_settings()));

    const std::string sector_device = copy.dir.path("tk_sector_f1.ddb");
    const std::string sector_text = read_text(sector_device);
    struct EXPECTED {
        std::string name;
        std::string reason;
        uint32_t line;
    };
    const std::vector<EXPECTED> expected = {
        {"argument S4_SOF_TO_RBF_MAP", "missing (advanced S4 is on for device TK4)", 0},
        {"argument S4_RBF_TO_SOF_MAP", "missing (advanced S4 is on for device TK4)", 0},
        // Without spare rows all 12 frames are bitstream frames.
        {"argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP",
         "has 1 row of width 10, not one row of 12; expected one row of CRAM_FRAME_COUNT less the CRAM_SPARE_ROWS "
         "total values (no row "
         "when every frame is spare)",
         devdb_test::entry_line(sector_text, "CRAM_BS_FRAME_TO_SOF_FRAME_MAP")},
        {"argument BROW_FRAME_SIZE", "missing", 0},
        {"argument CRAM_SPARE_ROWS", "missing", 0},
        {"argument S4_FS_SIZE", "missing (the group's s4_mode is non-zero and the sector's CRAM takes advanced S4)", 0},
        {"argument SECTOR_S4_FS", "missing (the group's s4_mode is non-zero and the sector's CRAM takes advanced S4)",
         0},
    };
    ASSERT_EQ(findings.size(), expected.size()) << DEVDB_REQUIREMENTS::format(findings);
    const std::string message = DEVDB_REQUIREMENTS::format(findings);
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "The descriptions do not give what the library needs (7 problems):");
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(findings[i].file, sector_device);
        EXPECT_EQ(findings[i].block, "CRAM");
        EXPECT_EQ(findings[i].name, expected[i].name);
        EXPECT_EQ(findings[i].reason, expected[i].reason);
        EXPECT_EQ(findings[i].line, expected[i].line);
        const std::string where =
            expected[i].line == 0 ? sector_device : sector_device + ":" + std::to_string(expected[i].line);
        EXPECT_NE(message.find("  " + where + ": block CRAM: " + expected[i].name + " " + expected[i].reason + "\n"),
                  std::string::npos)
            << message;
    }
}

// The same sector under its own small device keeps the two-bit codes and the plain maps,
// and needs no S4 maps; a host that picks the two-bit codes for TK4 (s4_mode 2) needs
// none either.
TEST(DevdbRequirements, AdvancedS4FollowsTheTopDeviceAndTheOptions) {
    struct CASE {
        const char* top_device;
        uint8_t s4_mode;
        bool needs_s4_maps;
    };
    for (const CASE& c : {CASE{"TK_MINICHIP", 1, false}, CASE{"TK4", 1, true}, CASE{"TK4", 2, false},
                          CASE{"TK_MINICHIP", 3, true}, CASE{"TK5", 1, false}}) {
        SCOPED_TRACE(std::string(c.top_device) + " s4_mode " + std::to_string(c.s4_mode));
        const SAMPLE_COPY copy([&](const std::string& name, std::string text) {
            if (name == "tk_minichip.ddb") {
                return devdb_test::replaced(text, "device: \"TK_MINICHIP\"",
                                            std::string("device: \"") + c.top_device + "\"");
            }
            if (name != "tk_sector_f1.ddb") return text;
            return devdb_test::without_entry(
                devdb_test::without_entry(tk_sample_sector_with_advanced_s4(text), "S4_SOF_TO_RBF_MAP"),
                "S4_RBF_TO_SOF_MAP");
        });
        DEVDB_CHECK_SETTINGS settings = sample_settings();
        settings.group_types.clear();
        settings.sector_options.s4_mode = c.s4_mode;
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(copy.family, copy.device, settings);
        const std::vector<std::string> found = named_reasons(devdb_test::errors_of(findings));
        const std::vector<std::string> all = named_reasons(findings);
        // Advanced S4 leaves the plain pair unread, a warning.
        const bool plain_pair_unread =
            std::find_if(all.begin(), all.end(), [](const std::string& f) {
                return f.rfind("argument RBF_TO_SOF_MAP is present; expected absent: the flow does not read it", 0) ==
                       0;
            }) != all.end();
        EXPECT_EQ(plain_pair_unread, c.needs_s4_maps);
        if (c.needs_s4_maps) {
            EXPECT_EQ(found.size(), 2u);
            EXPECT_NE(
                std::find(found.begin(), found.end(),
                          std::string("argument S4_RBF_TO_SOF_MAP missing (advanced S4 is on") +
                              (c.s4_mode == 1 ? std::string(" for device ") + c.top_device + ")" : " (s4_mode 3))")),
                found.end());
        } else {
            EXPECT_EQ(found, std::vector<std::string>{});
        }
    }
}

TEST(DevdbRequirements, IllShapedEntryIsReportedAtItsLine) {
    const SAMPLE_COPY copy([](const std::string& name, std::string text) {
        if (name != "tk_sector_f1.ddb") return text;
        return devdb_test::replaced(text, "values: [96, 96, 64, 64]", "values: [96, 96, 64]");
    });
    const std::vector<DEVDB_FINDING> findings =
        devdb_test::errors_of(DEVDB_REQUIREMENTS::check(copy.family, copy.device, sample_settings()));
    ASSERT_EQ(findings.size(), 1u) << DEVDB_REQUIREMENTS::format(findings);
    const std::string sector_device = copy.dir.path("tk_sector_f1.ddb");
    EXPECT_EQ(findings[0].file, sector_device);
    EXPECT_EQ(findings[0].line, devdb_test::entry_line(read_text(sector_device), "DRAS"));
    EXPECT_EQ(findings[0].name, "parameter DRAS");
    EXPECT_EQ(findings[0].reason, "has 3 elements; expected 2 or 4 elements");
}

// The group's needs apply only when the host builds that kind of group.
TEST(DevdbRequirements, GroupNeedsOnlyForTheGroupsTheHostBuilds) {
    const SAMPLE_COPY copy([](const std::string& name, std::string text) {
        if (name == "talvik_family_devdb.ddb") {
            return devdb_test::replaced(text, "block { type: \"ACTION_HDR\" settings: true length: 2 }",
                                        "block { type: \"ACTION_HDR\" settings: true length: 3 }");
        }
        if (name == "tk_sector_f1.ddb") return devdb_test::without_entry(text, "LSM_DELAY_WRITE");
        return text;
    });
    DEVDB_CHECK_SETTINGS settings = sample_settings();
    const std::vector<std::string> with_group =
        named_reasons(devdb_test::errors_of(DEVDB_REQUIREMENTS::check(copy.family, copy.device, settings)));
    EXPECT_EQ(with_group,
              (std::vector<std::string>{
                  "parameter LSM_DELAY_WRITE missing",
                  "settings block ACTION_HDR has 12 bytes; expected exactly 8 bytes (the group writes CNOC send "
                  "actions, CRAM groups, ERAM groups with pr_mode 0, REGSCAN groups with regscan_marker_mode)",
              }));
    settings.group_types.clear();
    EXPECT_EQ(named_reasons(devdb_test::errors_of(DEVDB_REQUIREMENTS::check(copy.family, copy.device, settings))),
              std::vector<std::string>{});
}

// The loader's reason comes back in the finding; the check itself writes nothing.
TEST(DevdbRequirements, PairThatDoesNotLoadGivesOneFinding) {
    TEMP_DIR dir;
    const std::string broken = dir.write("broken.ddb", "info { family: \"TALVIK\" config_width: 32 colour: 1 }\n");
    testing::internal::CaptureStderr();
    const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(broken, dir.path("absent"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].file, broken);
    EXPECT_EQ(findings[0].name, "family description");
    EXPECT_EQ(findings[0].reason.rfind("does not load: " + broken + ":1: ", 0), 0u) << findings[0].reason;
    EXPECT_EQ(findings[1].file, dir.path("absent"));
    EXPECT_EQ(findings[1].name, "device description");
    EXPECT_EQ(findings[1].reason, "missing (no description, also tried " + dir.path("absent") + ".ddb)");
}

// A device option that matches no family option ends loading; the check names it.
TEST(DevdbRequirements, DeviceOptionWithoutFamilyOption) {
    const SAMPLE_COPY copy([](const std::string& name, std::string text) {
        if (name != "tk_minichip.ddb") return text;
        return devdb_test::replaced(text, "option { type: \"ERROR_DETECTION\" bit_index: 32",
                                    "option { type: \"ERROR_DETECTION\" bit_index: 33");
    });
    DEVDB_CHECK_SETTINGS settings;
    const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(copy.family, copy.device, settings);
    ASSERT_EQ(findings.size(), 1u) << DEVDB_REQUIREMENTS::format(findings);
    EXPECT_EQ(findings[0].name, "device options");
    EXPECT_EQ(findings[0].reason.rfind("include ERROR_DETECTION (bit 33, word 0, 1 bits), which matches none", 0), 0u)
        << findings[0].reason;
    EXPECT_NE(findings[0].line, 0u);
}

// One sample pair (with the TALVIK sector pair beside it) with one edit, checked as the
// sample host checks it (sectors named by the library, a compressed CRAM group): the
// first error (warnings aside) names the rule the edit breaks. Each edit ends processing
// in an internal error.
struct SAMPLE_EDIT_CASE {
    const char* name;
    const char* family;
    const char* device;
    const char* edited;  // the file the edit is in
    const char* from;
    const char* to;
    std::string finding;
    std::string reason;  // the start of the finding's reason
};

TEST(DevdbRequirements, SampleEditsNameTheRuleTheyBreak) {
    // 255 simplified LUTRAM columns: as many as LUTRAM_INFO's "no column" value.
    std::string many_columns = "column: [4";
    for (int i = 1; i < 255; ++i) many_columns += ", 4";
    many_columns += "]";
    // YARROWIN1's bitstream frames 1 and 2 swapped, its SOF frames left in order.
    std::string swapped_frames = "type: \"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 52 values: [0, 2, 1";
    for (int i = 3; i < 52; ++i) swapped_frames += ", " + std::to_string(i);
    swapped_frames += "]";
    // WX_D1's four PHANTOMLESS_MAP rows, and its first row alone one flag byte short.
    std::string wx_rows_22 = "width: 22 rows: 4\n";
    std::string wx_rows_21 = "width: 21 rows: 1\n";
    for (const char* head :
         {"\\x01\\x00\\x00\\x40", "\\x02\\x00\\x00\\xc0", "\\x03\\x00\\x00\\x20", "\\x04\\x00\\x00\\x40"}) {
        const std::string row =
            std::string("    byte_row: \"") + head +
            "\" \"\\x30\\x00\\x00\\x00\" \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\" \"\\xff\\xff\\xff\\xff\\xff";
        wx_rows_22 += row + "\\xff\"\n";
        if (wx_rows_21.size() < 32) wx_rows_21 += row + "\"\n";
    }
    const SAMPLE_EDIT_CASE cases[] = {
        // The IOCSR block sizes its core from the CRAM frame, whose words are held to 2^24.
        {"CRAM padding words past the count ceiling", "pembra_family_devdb.ddb", "pembra_d1.ddb", "pembra_d1.ddb",
         "\"CRAM_RBF_PADDING\" block: \"CRAM\" values: [1]", "\"CRAM_RBF_PADDING\" block: \"CRAM\" values: [16777217]",
         "parameter CRAM_RBF_PADDING", "has element 0 = 16777217"},
        {"array type that names no sector", "talvik_family_devdb.ddb", "tk_minichip.ddb", "tk_minichip.ddb",
         "\"ARRAY_TYPE\" block: \"SECTOR_ARRAY\" values: [2, 2]",
         "\"ARRAY_TYPE\" block: \"SECTOR_ARRAY\" values: [2, 40]", "parameter ARRAY_TYPE",
         "has element 1 = 40, which names no sector kind of family TALVIK"},
        // The sector set-up makes at most 4096 sectors of a grid.
        {"a grid of 4097 x 1 sectors", "talvik_family_devdb.ddb", "tk_minichip.ddb", "tk_minichip.ddb",
         "\"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [2, 1]",
         "\"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [4097, 1]", "parameter ARRAY_COUNT",
         "makes 4097 x 1 sectors"},
        {"a grid of 2048 x 3 sectors", "talvik_family_devdb.ddb", "tk_minichip.ddb", "tk_minichip.ddb",
         "\"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [2, 1]",
         "\"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [2048, 3]", "parameter ARRAY_COUNT",
         "makes 2048 x 3 sectors"},
        // 3 + 32 x 3 - 2 dummy bits is 97 bits, not the 96 of a SOF frame.
        {"legacy EDCRC bits that leave the SOF frame a bit short", "pembra_family_devdb.ddb", "pembra_d1.ddb",
         "pembra_d1.ddb", "\"SOF_CRAM_INCLUDE_EDCRC_BITS\" block: \"CRAM\" values: [2]",
         "\"SOF_CRAM_INCLUDE_EDCRC_BITS\" block: \"CRAM\" values: [3]", "parameter CRAM_BIT_COUNT", "is 96; "},
        // Given twice, the first entry counts, and its break is still reported.
        {"legacy EDCRC bits given twice, the first leaving the SOF frame a bit short", "pembra_family_devdb.ddb",
         "pembra_d1.ddb", "pembra_d1.ddb", "\"SOF_CRAM_INCLUDE_EDCRC_BITS\" block: \"CRAM\" values: [2] }",
         "\"SOF_CRAM_INCLUDE_EDCRC_BITS\" block: \"CRAM\" values: [3] }\n"
         "parameter { type: \"SOF_CRAM_INCLUDE_EDCRC_BITS\" block: \"CRAM\" values: [2] }",
         "parameter CRAM_BIT_COUNT", "is 96; "},
        // SOF frame 3 is mapped to bitstream frame 6 of 4.
        {"WX CRAM maps that are not each other's inverse", "wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb",
         "wx_d1_non_vr_cpld.ddb", "width: 4 values: [0, 1, 2, 3] }", "width: 4 values: [0, 1, 2, 6] }",
         "argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP",
         "has entry 3 = 3, which CRAM_SOF_FRAME_TO_BS_FRAME_MAP does not map back to 3"},
        // Bitstream frame 1 takes SOF frame 2, which the SOF map gives bitstream frame 2.
        {"legacy CRAM maps that are not each other's inverse", "pembra_family_devdb.ddb", "pembra_d1.ddb",
         "pembra_d1.ddb", "width: 5 values: [4, 3, 2, 1, 0]", "width: 5 values: [4, 2, 2, 1, 0]",
         "argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP",
         "has entry 1 = 2, which CRAM_SOF_FRAME_TO_BS_FRAME_MAP does not map back to 1"},
        {"YW CRAM maps that are not each other's inverse", "yarrowin_family_devdb.ddb", "yarrowin1.ddb",
         "yarrowin1.ddb",
         "type: \"CRAM_BS_FRAME_TO_SOF_FRAME_MAP\" block: \"CRAM\" width: 52 run { start: 0 count: 52 }",
         swapped_frames.c_str(), "argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP",
         "has entry 1 = 2, which CRAM_SOF_FRAME_TO_BS_FRAME_MAP does not map back to 1"},
        // Bitstream frame 2 takes row 4, which the row map gives frame 3.
        {"ERAM maps that are not each other's inverse", "yarrowin_family_devdb.ddb", "yarrowin1.ddb", "yarrowin1.ddb",
         "width: 4 values: [0, 1, 3, 4]", "width: 4 values: [0, 1, 4, 3]", "argument ERAM_BS_FRAME_TO_SOF_FRAME_MAP",
         "has entry 2 = 4, which ERAM_SOF_FRAME_TO_BS_FRAME_MAP does not map back to 2"},
        // A row of 21 bytes holds the flags of 40 bits, not of the frame's 48; the flags past
        // the row are not read.
        {"WX rows too narrow for the frame's flags", "wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb",
         "wx_d1_non_vr_cpld.ddb", wx_rows_22.c_str(), wx_rows_21.c_str(), "argument PHANTOMLESS_MAP",
         "has 1 row of width 21 of bytes"},
        // 0x31 = 49 real bits in a SOF frame of 48.
        {"a WX frame with more real bits than the SOF frame", "wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb",
         "wx_d1_non_vr_cpld.ddb", "byte_row: \"\\x02\\x00\\x00\\xc0\" \"\\x30",
         "byte_row: \"\\x02\\x00\\x00\\xc0\" \"\\x31", "argument PHANTOMLESS_MAP", "has 49 real bits in row 1"},
        // Row 3 flags 45 of its 48 bits real, and states 48.
        {"a WX frame whose flags miss real bits", "wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb",
         "wx_d1_non_vr_cpld.ddb",
         "\"\\x04\\x00\\x00\\x40\" \"\\x30\\x00\\x00\\x00\" \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\" "
         "\"\\xff\\xff\\xff\\xff",
         "\"\\x04\\x00\\x00\\x40\" \"\\x30\\x00\\x00\\x00\" \"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\" "
         "\"\\xff\\xff\\xff\\xf2",
         "argument PHANTOMLESS_MAP", "flags 45 real bits in row 3, which states 48"},
        {"255 simplified LUTRAM columns", "pembra_family_devdb.ddb", "pembra_d1.ddb", "pembra_d1.ddb", "column: [4]",
         many_columns.c_str(), "argument LUTRAM_INFO", "comes with 255 simplified LUTRAM columns"},
        // The RSCNT26 flag of LUTRAM column 0 (base frame 4) would lie in frame 9 of 6.
        {"a LUTRAM flag column past the image", "pembra_family_devdb.ddb", "pembra_d1.ddb", "pembra_d1.ddb",
         "\"RSCNT26_BIT_COL_OFFSET\" block: \"CRAM\" values: [0]",
         "\"RSCNT26_BIT_COL_OFFSET\" block: \"CRAM\" values: [5]", "argument LUTRAM_INFO",
         "names simplified LUTRAM column"},
        // The first S4 code's bits go to bitstream bits 192 down to 189 of a 192-bit S4 frame.
        {"a legacy S4 code past the S4 frame", "pembra_family_devdb.ddb", "pembra_d1.ddb", "pembra_d1.ddb",
         "run { start: 189 step: -1 count: 188 }", "run { start: 192 step: -1 count: 188 }",
         "argument S4_SOF_TO_RBF_MAP", "has value 2 = 192"},
        // SOF frame 3 is an S4 frame whose DRA 0 list is left out.
        {"a legacy S4 frame without its DRA 0 list", "pembra_family_devdb.ddb", "pembra_d1.ddb", "pembra_d1.ddb",
         "dra { index: 0 bit { index: 7 source { frame: 4 bit: 0 flag: true code: 2 } } }", "",
         "argument S4_SOF_TO_RBF_MAP", "goes with an S4 list whose SOF frame 3 gives no list for DRA 0"},
        // The subtype's extra rows are held to the ceiling of 2^24 any stated count has.
        {"an IOCSR subtype one past the ceiling", "pembra_family_devdb.ddb", "pembra_d1.ddb", "pembra_family_devdb.ddb",
         "frame { type: \"IOCSR\" header_size: 2", "frame { type: \"IOCSR\" subtype: 16777217 header_size: 2",
         "frame subtype", "is 16777217"},
        // The last SOF bit goes to bit 128 of a 128-bit bitstream frame.
        {"a YW SOF bit past the bitstream frame", "yarrowin_family_devdb.ddb", "yarrowin1.ddb", "yarrowin1.ddb",
         "width: 96 run { start: 95 step: -1 count: 96 } }",
         "width: 96 run { start: 95 step: -1 count: 95 } run { start: 128 step: 0 count: 1 } }",
         "argument SOF_TO_RBF_MAP", "has entry 95 = 128, past the frame's 128 bits"},
        // 2^28 + 16 bits of one segment in cores of 16 bits a segment: 2^24 + 1 frames.
        {"an IOCSR segment that fills one frame more than the ceiling", "pembra_family_devdb.ddb", "pembra_d1.ddb",
         "pembra_d1.ddb", "values: [12, 18, 9, 16, 5, 14, 11, 7]", "values: [12, 18, 9, 16, 5, 14, 11, 268435472]",
         "parameter IOCSR_CFF", "gives 16777217 frames of 4 core words"},
    };
    for (const SAMPLE_EDIT_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TEMP_DIR dir;
        for (const char* name : {c.family, c.device, "talvik_sector_family_devdb.ddb", "tk_sector_f1.ddb"}) {
            const std::string text = read_text(sample(name));
            dir.write(name, name == std::string(c.edited) ? devdb_test::replaced(text, c.from, c.to) : text);
        }
        DEVDB_CHECK_SETTINGS settings = sample_settings();
        settings.sector_files = devdb_test::library_sector_files();
        const std::string stem = [](std::string file) { return file.substr(0, file.size() - 4); }(c.family);
        const std::string device = [](std::string file) { return file.substr(0, file.size() - 4); }(c.device);
        const std::vector<DEVDB_FINDING> findings =
            DEVDB_REQUIREMENTS::check(dir.path(stem), dir.path(device), settings);
        const auto error =
            std::find_if(findings.begin(), findings.end(), [](const DEVDB_FINDING& f) { return !f.warning; });
        ASSERT_NE(error, findings.end());
        EXPECT_EQ(error->name, c.finding) << DEVDB_REQUIREMENTS::format(findings);
        EXPECT_EQ(error->reason.rfind(c.reason, 0), 0u) << error->reason;
        EXPECT_NE(error->line, 0u);
    }
}

// A register-scan block: without frame sizes from the host its frames are 4096-byte cores.
TEST(DevdbRequirements, RegisterScanCoreIsTheEngineSize) {
    const struct {
        uint32_t core_size;
        std::string finding;
        bool custom_sizes = false;  // the host gives the block frame sizes of its own
    } cases[] = {{4096, ""}, {2048, "frame core_size"}, {4100, "frame core_size"}, {2048, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.core_size) + (c.custom_sizes ? " with custom frame sizes" : ""));
        const std::string family =
            std::string("info { family: \"TALVIK_SECTOR\" config_width: 32\n") + TK_HEADER_BLOCKS_TEXT +
            "block { type: \"REGSCAN\" frame { type: \"TK_REGSCAN\" core_size: " + std::to_string(c.core_size) +
            " } } }";
        const REGISTERED_PAIR pair(family,
                                   "device { family: \"TALVIK_SECTOR\" device: \"TK_SECTOR_F1\"\n"
                                   "parameter { type: \"CRAM_ALGO\" block: \"REGSCAN\" values: [0] } }");
        DEVDB_CHECK_SETTINGS settings;
        settings.sector = true;
        settings.top_device_type = DEVDB_DEVICE_TK_MINICHIP;
        if (c.custom_sizes) settings.custom_frame_sizes = {"REGSCAN"};
        const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(pair.family, pair.device, settings);
        EXPECT_EQ(findings.empty() ? "" : findings[0].name, c.finding) << DEVDB_REQUIREMENTS::format(findings);
    }
}

// A sector's packet-header field of another width than the top's: the writers fix the
// width on first use, so the run fails only when a wider layout is written first. The
// sample host writes the sectors' headers first; the check cannot see the order, and warns.
TEST(DevdbRequirements, SectorHeaderWidthIsAWarning) {
    const SAMPLE_COPY copy([](const std::string& name, std::string text) {
        if (name != "talvik_sector_family_devdb.ddb") return text;
        return devdb_test::replaced(text, "option { type: \"CNOC_HDR_LEN\" bit_index: 20 bit_count: 10 }",
                                    "option { type: \"CNOC_HDR_LEN\" bit_index: 20 bit_count: 9 }");
    });
    const std::vector<DEVDB_FINDING> findings = DEVDB_REQUIREMENTS::check(copy.family, copy.device, sample_settings());
    EXPECT_EQ(DEVDB_REQUIREMENTS::errors(findings), 0u) << DEVDB_REQUIREMENTS::format(findings);
    const auto narrowed = std::find_if(findings.begin(), findings.end(), [](const DEVDB_FINDING& f) {
        return f.name == "option CNOC_HDR_LEN of settings block CNOC_HEADER";
    });
    ASSERT_NE(narrowed, findings.end()) << DEVDB_REQUIREMENTS::format_warnings(findings);
    EXPECT_TRUE(narrowed->warning);
    EXPECT_EQ(narrowed->reason.rfind("is 9 bits wide, 10 bits in " + copy.family, 0), 0u) << narrowed->reason;
}

// A device of another family loads, its parameters going to the family's blocks by
// type: a warning naming both families while the pair then runs, an error where it fails.
TEST(DevdbRequirements, DeviceOfAnotherFamilyIsAnErrorOnlyWhereThePairFails) {
    const SAMPLE_COPY copy([](const std::string& name, std::string text) {
        if (name != "tk_minichip.ddb") return text;
        return devdb_test::replaced(text, "family: \"TALVIK\"", "family: \"QUILLBERG\"");
    });
    const std::vector<DEVDB_FINDING> runs = DEVDB_REQUIREMENTS::check(copy.family, copy.device, sample_settings());
    EXPECT_EQ(DEVDB_REQUIREMENTS::errors(runs), 0u) << DEVDB_REQUIREMENTS::format(runs);
    const auto family =
        std::find_if(runs.begin(), runs.end(), [](const DEVDB_FINDING& f) { return f.name == "device family"; });
    ASSERT_NE(family, runs.end()) << DEVDB_REQUIREMENTS::format_warnings(runs);
    EXPECT_TRUE(family->warning);
    EXPECT_EQ(family->reason.rfind("is QUILLBERG, but family description ", 0), 0u) << family->reason;
    EXPECT_NE(family->reason.find(" describes family TALVIK"), std::string::npos) << family->reason;

    const std::vector<DEVDB_FINDING> fails =
        DEVDB_REQUIREMENTS::check(sample("yarrowin_family_devdb.ddb"), sample("tk_minichip.ddb"), sample_settings());
    ASSERT_FALSE(fails.empty());
    EXPECT_EQ(fails[0].file, sample("tk_minichip.ddb"));
    EXPECT_EQ(fails[0].name, "device family");
    EXPECT_EQ(fails[0].reason, "is TALVIK, but family description " + sample("yarrowin_family_devdb.ddb") +
                                   " describes family YARROWIN");
    EXPECT_FALSE(fails[0].warning);
    EXPECT_GT(DEVDB_REQUIREMENTS::errors(fails), 1u);
}

// The YW sample pair with one edit that loads and runs but is almost certainly not
// meant: the check passes it with one warning.
TEST(DevdbRequirements, WarningsLeaveThePairPassing) {
    const struct {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        std::string finding;
        std::string reason;
    } cases[] = {
        {"no FIRST_FRAME instruction", "yarrowin_family_devdb.ddb",
         "instruction { type: \"FIRST_FRAME\" code: 0x000000F1 }", "", "instruction FIRST_FRAME",
         "absent: the first frame's code word is FFFFFFFF"},
        {"a link past the last of the three blocks", "yarrowin_family_devdb.ddb",
         "link { first_block: 2 further_blocks: 1 }", "link { first_block: 2 further_blocks: 2 }", "link POF_LENGTH",
         "runs over blocks 2 to 4 of 3: the option keeps its default"},
        {"a parameter given twice", "yarrowin1.ddb",
         "parameter { type: \"CRAM_FRAME_COUNT\" block: \"CRAM\" values: [52] }",
         "parameter { type: \"CRAM_FRAME_COUNT\" block: \"CRAM\" values: [52] }\n"
         "parameter { type: \"CRAM_FRAME_COUNT\" block: \"CRAM\" values: [50] }",
         "parameter CRAM_FRAME_COUNT", "given twice: the first (line 29) is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEMP_DIR dir;
        for (const char* name : {"yarrowin_family_devdb.ddb", "yarrowin1.ddb"}) {
            const std::string text = read_text(sample(name));
            dir.write(name, name == std::string(c.file) ? devdb_test::replaced(text, c.from, c.to) : text);
        }
        const std::vector<DEVDB_FINDING> findings =
            DEVDB_REQUIREMENTS::check(dir.path("yarrowin_family_devdb"), dir.path("yarrowin1"));
        ASSERT_EQ(findings.size(), 1u) << DEVDB_REQUIREMENTS::format_warnings(findings);
        EXPECT_TRUE(findings[0].warning);
        EXPECT_EQ(findings[0].name, c.finding);
        EXPECT_EQ(findings[0].reason, c.reason);
        EXPECT_EQ(DEVDB_REQUIREMENTS::errors(findings), 0u);
        EXPECT_EQ(DEVDB_REQUIREMENTS::format(findings), "");
        EXPECT_NE(DEVDB_REQUIREMENTS::format_warnings(findings).find("warning: "), std::string::npos);
    }
}

}  // namespace
