// The check of a pair's structure: blocks are found by their type. Each case is a sample
// edit that the library would load and then run without the block's parameters, or
// whose sectors a host could not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/devdb/devdb_requirements.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/devdb/devdb_test_support.h"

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

// A block type given to a second block: a warning, but an error for a data block that
// fails processed without the parameters and arguments only the first receives. The WX
// sample: its CRAM data block, then a second CRAM block.
TEST(DevdbRequirementStructure, BlockTypeGivenTwice) {
    const std::string cram =
        "  block {\n    type: \"CRAM\"\n    frame { type: \"WX_CRAM\" header_size: 1 check_size: 1 }\n  }\n";
    const struct {
        const char* name;
        std::string second;  // the block added after the sample's CRAM block
        std::string finding;
        bool warning;
    } cases[] = {
        {"a second CRAM block without a frame (an element block)", "  block { type: \"CRAM\" }\n", "block CRAM", true},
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
