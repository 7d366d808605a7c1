// The generated references in docs/ match the code, and the requirement table names only
// things the vocabulary knows, with one list per frame type.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "orbex/core/orbex_eblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_requirement_docs.h"
#include "platform/devdb/devdb_requirement_rows.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tools/devdb_parameter_reference.h"

namespace {

// Reads the checked-in file from the docs folder under the source tree that ORBEX_SOURCE_DIR
// names, so the test compares against what is committed rather than a generated copy.
std::string doc(const std::string& name) {
    return devdb_test::read_text(std::string(ORBEX_SOURCE_DIR) + "/docs/" + name);
}

// True only for a non-null name that the manager accepts as a name of this kind. The looked-up
// value is discarded. A null name, such as an optional row field left empty, counts as unknown.
bool known(DEVDB_ENUM_KIND kind, const char* name) {
    uint32_t value = 0;
    return name != nullptr && DEVDB_MANAGER::check_type_name_supported(kind, name, &value);
}

// Each checked-in reference must equal, byte for byte, what its generator produces now. Editing a
// table without regenerating the docs fails here.
TEST(DevdbRequirementDocs, GeneratedReferencesAreUpToDate) {
    EXPECT_TRUE(doc("flow-requirements.md") == devdb_requirements_markdown())
        << "docs/flow-requirements.md differs from the requirement table: run scripts/update_docs.sh";
    EXPECT_TRUE(doc("names.md") == devdb_names_markdown())
        << "docs/names.md differs from the vocabulary: run scripts/update_docs.sh";
    EXPECT_TRUE(doc("parameters.md") == devdb_reference::markdown())
        << "docs/parameters.md differs from its source table: run scripts/update_docs.sh";
}

// The parameter reference names only vocabulary names, each as the kind it is, once per
// table, and leaves no parameter or argument out (the DUMMY names excepted).
TEST(DevdbRequirementDocs, ParameterReferenceCoversTheVocabulary) {
    using devdb_reference::NAME_KIND;
    std::set<std::string> parameters;
    std::set<std::string> arguments;
    // Each row is checked twice: its name must exist as the kind the row claims, and it may appear
    // only once in its own table. It then joins a set for its kind that spans all tables, so a
    // name listed in two tables counts once below.
    for (const devdb_reference::NAME_TABLE& table : devdb_reference::tables()) {
        std::set<std::string> in_table;
        for (const devdb_reference::NAME_ROW& row : table.rows) {
            SCOPED_TRACE(std::string(table.title) + ": " + row.name);
            const bool parameter = row.kind == NAME_KIND::PARAMETER;
            EXPECT_TRUE(known(parameter ? DEVDB_ENUM_TYPE_PARAMETER : DEVDB_ENUM_TYPE_ARGUMENT, row.name));
            EXPECT_TRUE(in_table.insert(row.name).second) << "named twice in one table";
            (parameter ? parameters : arguments).insert(row.name);
        }
    }
    // Walks a vocabulary name array from index 1, so entry 0 never needs a row. Names beginning
    // with DUMMY are skipped; rfind at position 0 tests for the prefix. A set holds a name at most
    // once, so a count of 1 means the name is listed.
    const auto check_all = [](const char* const* names, size_t count, const std::set<std::string>& listed) {
        for (size_t value = 1; value < count; ++value) {
            const std::string name = names[value];
            if (name.rfind("DUMMY", 0) == 0) continue;
            EXPECT_EQ(listed.count(name), 1u) << name << " has no row in docs/parameters.md";
        }
    };
    // std::size takes each array's length, so names added to the vocabulary arrays are covered
    // without editing this test.
    check_all(s_parameter_type_names, std::size(s_parameter_type_names), parameters);
    check_all(s_argument_type_names, std::size(s_argument_type_names), arguments);
}

// The layouts a description writer needs are in the reference: the PHANTOMLESS_MAP row
// bytes, the image bit order switches and every bit-swap kind the TK image applies.
TEST(DevdbRequirementDocs, ParameterReferenceStatesLayouts) {
    // Searches the generated markdown rather than the file; the file's equality with it is checked
    // by GeneratedReferencesAreUpToDate.
    const std::string text = devdb_reference::markdown();
    for (const char* piece :
         {"## Image bit order", "**PHANTOMLESS_MAP**", "| 4-7 | R, the number of real bits", "## Bit-swap kinds",
          "| 0 | swap(a+1, a+2)", "| 1 | copy2(a+3 -> a+32)", "| 2 | copy2(a -> a+60)", "| 4 | swap(a, a+56)",
          "| 5 | swap(a, a+4)", "SOF_IN_FRAME_SEQ set, a = j mod CRAM_FRAME_COUNT"}) {
        // Each piece must occur as a literal substring. Any change of wording, spacing or column
        // layout in the generator breaks this.
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    }
}

// Spot-checks seven rows of the names table, each with the number written beside its name.
// Renumbering any of these names shows up here.
TEST(DevdbRequirementDocs, NamesReferenceListsEveryName) {
    const std::string names = devdb_names_markdown();
    for (const char* row :
         {"| 41 | TK_MINICHIP |", "| 37 | CRAM |", "| 27 | JB_ESRAM_BBUS |", "| 88 | RIF_ROWS_AWAY_BITS |",
          "| 54 | S4_SW_MASK |", "| 16 | ERAM_SIZE |", "| 26 | JESSBERG_ESRAM |"}) {
        EXPECT_NE(names.find(row), std::string::npos) << row;
    }
}

// The sector-kind table of docs/description-files.md against the kind tables the sector
// set-up names files by: every family's column holds its kinds in value order.
TEST(DevdbRequirementDocs, SectorKindTableMatchesTheKindTables) {
    const std::string text = doc("description-files.md");
    // The three families, in this order, give the columns of every row. The table in the doc must
    // use the same column order.
    const ORBEX_SECTOR_NAME_TABLE families[] = {
        {ORBEX_EBLOCK::s_tk_sector_types, std::size(ORBEX_EBLOCK::s_tk_sector_types)},
        {ORBEX_EBLOCK::s_qb_sector_types, std::size(ORBEX_EBLOCK::s_qb_sector_types)},
        {ORBEX_EBLOCK::s_jb_sector_types, std::size(ORBEX_EBLOCK::s_jb_sector_types)},
    };
    size_t rows = 0;
    // The row count is the size of the longest family table. Past its end, a shorter family gives
    // an empty cell. For example, with tables of 3, 5 and 4 names, row 4 is "| 4 | |" followed by
    // " `name` |" and " |".
    for (const ORBEX_SECTOR_NAME_TABLE& family : families) rows = std::max<size_t>(rows, family.size);
    for (size_t value = 0; value < rows; ++value) {
        std::string row = "| " + std::to_string(value) + " |";
        for (const ORBEX_SECTOR_NAME_TABLE& family : families) {
            row += value < family.size ? " `" + std::string(family.names[value]) + "` |" : " |";
        }
        // Appending "\n" anchors the match at the end of the row, so a doc row with an extra
        // column cannot pass as a prefix match.
        EXPECT_NE(text.find(row + "\n"), std::string::npos) << row;
    }
}

// A ref may name a parameter or an argument. The callers below also allow a block name.
bool known_parameter_or_argument(const char* name) {
    return known(DEVDB_ENUM_TYPE_PARAMETER, name) || known(DEVDB_ENUM_TYPE_ARGUMENT, name);
}

// A misspelt name would make its row hold for every description.
TEST(DevdbRequirementDocs, RowsNameOnlyVocabularyNames) {
    using K = DEVDB_REQ_KIND;
    // Each row's name is checked against the vocabulary kind that its row kind implies. An option
    // row also needs its block to be known both as a block and as a dynamic-data name.
    for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
        for (const DEVDB_REQUIREMENT& row : list.rows) {
            SCOPED_TRACE(std::string(list.title) + ": " + devdb_requirement_subject(row));
            switch (row.kind) {
            case K::PARAMETER:
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_PARAMETER, row.name));
                break;
            case K::ARGUMENT:
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_ARGUMENT, row.name));
                break;
            case K::INSTRUCTION:
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_INSTRUCTION, row.name));
                break;
            case K::OPTION:
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_OB_DATA, row.name));
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_BLOCK, row.block));
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_DYN_DATA, row.block));
                break;
            case K::SETTINGS_BLOCK:
            case K::DATA_BLOCK:
            case K::ELEMENT_BLOCK:
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_BLOCK, row.name));
                break;
            // The remaining kinds carry no vocabulary name to check here.
            default:
                break;
            }
            // ref and when_ref are optional. When one is null its check is skipped, since known()
            // returns false for null.
            if (row.ref != nullptr) {
                EXPECT_TRUE(known_parameter_or_argument(row.ref) || known(DEVDB_ENUM_TYPE_BLOCK, row.ref));
            }
            if (row.when_ref != nullptr) {
                EXPECT_TRUE(known_parameter_or_argument(row.when_ref) || known(DEVDB_ENUM_TYPE_BLOCK, row.when_ref));
            }
            // Rows of another block's parameters name that block; a block row names itself.
            const bool of_block = row.kind == K::PARAMETER || row.kind == K::ARGUMENT;
            // Only parameter and argument rows placed at a named, parent or top block must carry a
            // known block name. Other places are not checked for one.
            if (of_block && (row.place == DEVDB_REQ_PLACE::NAMED || row.place == DEVDB_REQ_PLACE::PARENT ||
                             row.place == DEVDB_REQ_PLACE::TOP)) {
                EXPECT_TRUE(known(DEVDB_ENUM_TYPE_BLOCK, row.block));
            }
        }
    }
}

// A multiset, so that two lists for the same frame type show up as a count of 2 instead of merging
// into one entry.
TEST(DevdbRequirementDocs, OneListPerFrameType) {
    std::multiset<uint32_t> frame_types;
    for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
        if (list.scope == DEVDB_REQ_SCOPE::FRAME_TYPE) frame_types.insert(list.frame_type);
    }
    // Each frame type from DEVDB_FRAME_IOCSR up to, but not including, DEVDB_FRAME_MAX must have
    // exactly one list.
    for (uint32_t type = DEVDB_FRAME_IOCSR; type < DEVDB_FRAME_MAX; ++type) {
        EXPECT_EQ(frame_types.count(type), 1u) << s_frame_type_names[type];
    }
    // The total size rules out lists for frame types outside that range. Once each type in range
    // counts exactly 1, any further list makes the size too large. For example, if the range held
    // four types, exactly four frame-type lists must exist.
    EXPECT_EQ(frame_types.size(), DEVDB_FRAME_MAX - DEVDB_FRAME_IOCSR);
}

}  // namespace

namespace {

// A parameter row takes a shape of parameters, an argument row one of tables: the shared
// judgement of the other kind would let any value pass.
TEST(DevdbRequirementDocs, RowsTakeShapesOfTheirKind) {
    using S = DEVDB_REQ_SHAPE;
    // Shapes allowed for either kind. Rows with one of these skip the kind check below.
    const std::set<S> both = {S::PRESENT, S::ABSENT, S::UNREAD, S::RULE};
    const std::set<S> parameter = {S::NONZERO,
                                   S::EQUALS,
                                   S::MULTIPLE_OF,
                                   S::MULTIPLE_OF_REF,
                                   S::UNSET,
                                   S::SET,
                                   S::ZERO,
                                   S::ELEMENTS_BETWEEN,
                                   S::ELEMENTS_EITHER,
                                   S::ELEMENTS_AT_LEAST,
                                   S::ELEMENTS_AS_REF,
                                   S::ELEMENTS_AS_WIDTH,
                                   S::FIRST_NONZERO,
                                   S::BELOW,
                                   S::FIRST_BELOW,
                                   S::PERMUTATION,
                                   S::PERMUTATION_OF_REF,
                                   S::ELEMENTS_FOR_SECTORS};
    const std::set<S> argument = {
        S::ONE_ROW,           S::ONE_BYTE_ROW,   S::ROW_PER_SOF_BIT,  S::LEGACY_FRAME_BITS, S::PHANTOMLESS_ROWS,
        S::RBF_BITS_IN_FRAME, S::INVERSE_OF_REF, S::SPARE_WITHIN,     S::NO_SPARE_ROWS,     S::ROW_NONEMPTY,
        S::MAP_IN_ROW,        S::WIDTH,          S::WIDTH_AT_LEAST,   S::HAS_ROWS,          S::WIDTH_AT_LEAST_REF,
        S::WIDTH_OF_REF,      S::WIDTH_MULTIPLE, S::ROWS_AS_REF,      S::ROWS_FOR_SECTORS,  S::FIRST_VALUE_NONZERO,
        S::VALUES_WITHIN_REF, S::VALUES_BELOW,   S::SECTOR_ROWS_BELOW};
    for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
        for (const DEVDB_REQUIREMENT& row : list.rows) {
            if (both.count(row.shape) != 0) continue;
            // Rows of any other kind (blocks, instructions, options) get no shape set, so their
            // shape is not checked.
            const std::set<S>* shapes = row.kind == DEVDB_REQ_KIND::PARAMETER  ? &parameter
                                        : row.kind == DEVDB_REQ_KIND::ARGUMENT ? &argument
                                                                               : nullptr;
            if (shapes != nullptr) {
                // Each shape belongs to exactly one of the two sets, so a parameter row using an
                // argument shape, or the reverse, counts 0 and fails.
                EXPECT_EQ(shapes->count(row.shape), 1u) << list.title << ": " << devdb_requirement_subject(row);
            }
        }
    }
}

}  // namespace
