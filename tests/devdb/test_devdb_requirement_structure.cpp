// The check of a pair's structure: blocks are found by their type, and sectors must not
// lead back to a description that is still loading. Each case is a sample edit that the
// library would load and then fail on (or run without the block's parameters).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_sector_files.h"
#include "platform/devdb/devdb_requirements.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/internal_error_text.h"

using devdb_test::read_text;
using devdb_test::replaced;
using devdb_test::sample;
using devdb_test::TEMP_DIR;

namespace {

// Copies the named sample files into `dir`, each one edited where `file` names it.
void copy_samples(const TEMP_DIR& dir, const std::vector<std::string>& names,
                  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& edits) {
    for (const std::string& name : names) {
        std::string text = read_text(sample(name));
        for (const auto& [file, edit] : edits) {
            if (file == name) text = replaced(text, edit.first, edit.second);
        }
        dir.write(name, text);
    }
}

const DEVDB_FINDING* find_named(const std::vector<DEVDB_FINDING>& findings, const std::string& name) {
    const auto it =
        std::find_if(findings.begin(), findings.end(), [&](const DEVDB_FINDING& f) { return f.name == name; });
    return it != findings.end() ? &*it : nullptr;
}

DEVDB_CHECK_SETTINGS talvik_settings() {
    DEVDB_CHECK_SETTINGS settings;
    settings.sector_files = [](const DEVDB_SECTOR_PLACE& place) -> std::optional<DEVDB_SECTOR_FILES> {
        DEVDB_SECTOR_FILES files;
        if (!orbex_sector_description_files(place.family_file, place.family_type, place.device_type,
                                            place.element_block, place.array_type, files.family, files.device))
            return std::nullopt;
        return files;
    };
    return settings;
}

// A sector whose own sector array names its own device file: the sector set-up refuses
// it once loading reaches it, and the check says so first. The sample's sectors get a
// sector array of one sector; inside a TK_SECTOR_F1 sector that sector's files are
// sector_family_devdb and sector_f1, given the same text, so sector_f1 names itself.
TEST(DevdbRequirementStructure, SectorThatLeadsBackToItselfIsRefused) {
    TEMP_DIR dir;
    const std::string nested_array =
        "parameter { type: \"ARRAY_COUNT\" block: \"SECTOR_ARRAY\" values: [1, 1] }\n"
        "  parameter { type: \"ARRAY_TYPE\" block: \"SECTOR_ARRAY\" values: [2] }\n"
        "  argument { type: \"CNOC_ADDRESSES\" block: \"SECTOR_ARRAY\" width: 3 values: [3, 4, 0] }\n"
        "  device: \"TK_SECTOR_F1\"";
    copy_samples(dir,
                 {"talvik_family_devdb.ddb", "talvik_sector_family_devdb.ddb", "tk_minichip.ddb", "tk_sector_f1.ddb"},
                 {{"talvik_sector_family_devdb.ddb", {"family: \"TALVIK_SECTOR\"",
                                                      "family: \"TALVIK_SECTOR\"\n  block { type: \"SECTOR_ARRAY\" }"}},
                  {"tk_sector_f1.ddb", {"device: \"TK_SECTOR_F1\"", nested_array}}});
    dir.write("sector_family_devdb.ddb", read_text(dir.path("talvik_sector_family_devdb.ddb")));
    dir.write("sector_f1.ddb", read_text(dir.path("tk_sector_f1.ddb")));

    const std::vector<DEVDB_FINDING> findings =
        DEVDB_REQUIREMENTS::check(dir.path("talvik_family_devdb"), dir.path("tk_minichip"), talvik_settings());
    const DEVDB_FINDING* finding = find_named(findings, "sector device file");
    ASSERT_NE(finding, nullptr) << DEVDB_REQUIREMENTS::format(findings);
    EXPECT_FALSE(finding->warning);
    EXPECT_EQ(finding->block, "SECTOR_ARRAY");
    EXPECT_NE(finding->reason.find("already being loaded further up"), std::string::npos) << finding->reason;

    // The library refuses the same pair while loading.
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(dir.path("talvik_family_devdb"));
    gen->set_device_pcf(dir.path("tk_minichip"));
    const std::string error = internal_error_text([&] { gen->process_pcfs(false, false, false, nullptr, 0); });
    EXPECT_NE(error.find("is already being loaded by a parent sector"), std::string::npos) << error;
}

// A block type given to a second block: an error for a data or element block, a warning
// for a settings block. The WX sample: its CRAM data block, then a second CRAM block.
TEST(DevdbRequirementStructure, BlockTypeGivenTwice) {
    const std::string cram = "  block {\n    type: \"CRAM\"\n    frame { type: \"WX_CRAM\" header_size: 1 check_size: 1 }\n  }\n";
    const struct {
        const char* name;
        std::string second;  // the block added after the sample's CRAM block
        std::string finding;
        bool warning;
    } cases[] = {
        {"a second CRAM block without a frame (an element block)", "  block { type: \"CRAM\" }\n", "block CRAM",
         false},
        {"a second CRAM data block", cram, "block CRAM", false},
        {"a second OPTION_BITS settings block", "  block { type: \"OPTION_BITS\" settings: true length: 1 }\n",
         "block OPTION_BITS", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEMP_DIR dir;
        copy_samples(dir, {"wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb"},
                     {{"wexmore_family_devdb.ddb", {cram, cram + c.second}}});
        const std::vector<DEVDB_FINDING> findings =
            DEVDB_REQUIREMENTS::check(dir.path("wexmore_family_devdb"), dir.path("wx_d1_non_vr_cpld"));
        const DEVDB_FINDING* finding = find_named(findings, c.finding);
        ASSERT_NE(finding, nullptr) << DEVDB_REQUIREMENTS::format_warnings(findings);
        EXPECT_EQ(finding->warning, c.warning);
        EXPECT_EQ(finding->reason.rfind("given twice: the generator finds a block by its type", 0), 0u)
            << finding->reason;
        EXPECT_NE(finding->line, 0u);
        EXPECT_EQ(DEVDB_REQUIREMENTS::errors(findings), c.warning ? 0u : 1u) << DEVDB_REQUIREMENTS::format(findings);
    }
}

}  // namespace
