// The words of the requirement rows: the reference prints them, the findings quote them.
#include <fmt/format.h>

#include <string>

#include "platform/devdb/devdb_requirement_rule.h"

namespace {

using K = DEVDB_REQ_KIND;
using S = DEVDB_REQ_SHAPE;
using W = DEVDB_REQ_WHEN;
using P = DEVDB_REQ_PLACE;

// Turns a possibly null ref into a string, so that the shape texts that name a reference print
// nothing where none is set rather than formatting a null pointer.
std::string ref_of(const DEVDB_REQUIREMENT& row) {
    return row.ref != nullptr ? row.ref : "";
}

// Chooses the singular for one, so 1 reads "1 element" and 3 reads "3 elements". The
// ELEMENTS_BETWEEN and ELEMENTS_AT_LEAST texts use it so their wording matches the count.
std::string element_count(uint32_t n) {
    return n == 1 ? "1 element" : fmt::format("{} elements", n);
}

}  // namespace

// Names what a row checks, by its kind, so the reference and the findings can say which item the
// requirement is about. An option is named together with its settings block, because an option
// name alone does not say where it lives. DESCRIPTION and TOP_DEVICE rows print their name bare.
std::string devdb_requirement_subject(const DEVDB_REQUIREMENT& row) {
    switch (row.kind) {
    case K::PARAMETER:
        return fmt::format("parameter {}", row.name);
    case K::ARGUMENT:
        return fmt::format("argument {}", row.name);
    case K::INSTRUCTION:
        return fmt::format("instruction {}", row.name);
    case K::OPTION:
        return fmt::format("option {} of settings block {}", row.name, row.block);
    case K::SETTINGS_BLOCK:
        return fmt::format("settings block {}", row.name);
    case K::DATA_BLOCK:
        return fmt::format("data block {}", row.name);
    case K::ELEMENT_BLOCK:
        return fmt::format("element block {}", row.name);
    case K::CONFIG_BLOCK:
        return fmt::format("data or element block {}", row.name);
    case K::FRAME:
        // The name is wrapped in std::string so == compares the text; comparing the char pointer
        // directly would compare addresses. The frame named config_width is worded as a family
        // setting, and every other frame as "frame <name>".
        return std::string(row.name) == "config_width" ? "family config_width" : fmt::format("frame {}", row.name);
    case K::DESCRIPTION:
    case K::TOP_DEVICE:
        return row.name;
    }
    // Reached only for a kind value that none of the cases match; the name is then printed bare.
    return row.name;
}

// Words the condition a row demands of its subject, such as a value, an element count or a width.
// The ref is converted once up front so the cases that name a reference can share it. Several
// shapes read n, and some also read m, as their bound or count.
std::string devdb_requirement_shape_text(const DEVDB_REQUIREMENT& row) {
    const std::string ref = ref_of(row);
    switch (row.shape) {
    case S::PRESENT:
        return "present";
    case S::ABSENT:
        return "absent";
    case S::NONZERO:
        return "element 0 non-zero";
    case S::EQUALS:
        // For a parameter the value is placed in element 0, so n = 5 gives "element 0 = 5". For
        // any other kind only the number is printed, giving "5".
        return row.kind == K::PARAMETER ? fmt::format("element 0 = {}", row.n) : std::to_string(row.n);
    case S::MULTIPLE_OF:
        return fmt::format("element 0 a non-zero multiple of {}", row.n);
    case S::MULTIPLE_OF_REF:
        return fmt::format("element 0 a multiple of element 0 of {}", ref);
    case S::UNSET:
        return "absent, or element 0 = 0xFFFFFFFF";
    case S::SET:
        return "present with element 0 other than 0xFFFFFFFF";
    case S::ZERO:
        return "absent, or element 0 = 0";
    case S::ELEMENTS_BETWEEN:
        // When both bounds are equal a range collapses to a single count. For example, n = m = 4
        // gives "4 elements", while n = 2 and m = 4 gives "2 to 4 elements".
        return row.n == row.m ? element_count(row.n) : fmt::format("{} to {} elements", row.n, row.m);
    case S::ELEMENTS_EITHER:
        return fmt::format("{} or {} elements", row.n, row.m);
    case S::ELEMENTS_AT_LEAST:
        return "at least " + element_count(row.n);
    case S::ELEMENTS_AS_REF:
        return fmt::format("as many elements as {}", ref);
    case S::ELEMENTS_AS_WIDTH:
        return "as many elements as config_width has bits";
    case S::FIRST_NONZERO:
        // Small counts are written out in words. For n = 3 the text reads "elements 0 to 2 present
        // and non-zero", with the last index being n - 1.
        if (row.n == 1) return "element 0 present and non-zero";
        if (row.n == 2) return "elements 0 and 1 present and non-zero";
        return fmt::format("elements 0 to {} present and non-zero", row.n - 1);
    case S::BELOW:
        return fmt::format("every element below {}", row.n);
    case S::FIRST_BELOW:
        return fmt::format("element 0 below {}", row.n);
    case S::PERMUTATION:
        return "its elements a permutation of 0 to their count - 1";
    case S::PERMUTATION_OF_REF:
        return fmt::format("its first k elements a permutation of 0 to k - 1, k the element count of {}", ref);
    case S::INVERSE_OF_REF:
        // Unlike the other reference cases, this one passes row.ref itself to fmt rather than the
        // converted ref string.
        return fmt::format(
            "every entry of a frame built (within first_frame and last_frame) a position of {} that maps back to it",
            row.ref);
    case S::ELEMENTS_FOR_SECTORS:
        return "an element for every sector (ARRAY_COUNT x times y)";
    case S::ONE_ROW:
        return "exactly one row";
    case S::ONE_BYTE_ROW:
        return "exactly one row of bytes (byte_row)";
    case S::ROW_PER_SOF_BIT:
        return "one row of CRAM_BIT_COUNT values";
    case S::LEGACY_FRAME_BITS:
        return "a frame width of whole configuration words";
    case S::PHANTOMLESS_ROWS:
        // n selects the wording. With 0 the row just requires byte rows of the given size. With
        // any other value it requires one such row per SOF frame.
        return row.n == 0 ? "byte rows of 16 + (CRAM_BIT_COUNT + 7) / 8 bytes"
                          : "one byte row of 16 + (CRAM_BIT_COUNT + 7) / 8 bytes per SOF frame (CRAM_FRAME_COUNT "
                            "rows)";
    case S::RBF_BITS_IN_FRAME:
        // n selects which marker values are accepted alongside frame bits. With 0, all three
        // values from 0xFFFFFFFD to 0xFFFFFFFF are allowed. Otherwise only 0xFFFFFFFE is allowed.
        return row.n == 0 ? "every entry a bit of the bitstream frame, or a marker (0xFFFFFFFD to 0xFFFFFFFF)"
                          : "every entry a bit of the bitstream frame, or 0xFFFFFFFE";
    case S::SPARE_WITHIN:
        return fmt::format("spare rows totalling at most element 0 of {}", ref);
    case S::NO_SPARE_ROWS:
        return "no spare rows";
    case S::ROW_NONEMPTY:
        return "exactly one row of at least one value";
    case S::MAP_IN_ROW:
        return "each of the first CRAM_BIT_COUNT entries (one per bit of the DR0 + DR1 row) an image bit below "
               "CRAM_BIT_COUNT, or 0xFFFFFFFF for a bit that stays 0";
    case S::WIDTH:
        return fmt::format("width {}", row.n);
    case S::WIDTH_AT_LEAST:
        return fmt::format("width at least {}", row.n);
    case S::HAS_ROWS:
        return "at least one row";
    case S::WIDTH_AT_LEAST_REF:
        return fmt::format("width at least element 0 of {}", ref);
    case S::WIDTH_OF_REF:
        return fmt::format("width element 0 of {}", ref);
    case S::WIDTH_MULTIPLE:
        return fmt::format("exactly one row, its width a non-zero multiple of {}", row.n);
    case S::ROWS_AS_REF:
        return fmt::format("width 2, one row per element of {}, every value below that count", ref);
    case S::ROWS_FOR_SECTORS:
        return "a row for every sector (ARRAY_COUNT x times y)";
    case S::FIRST_VALUE_NONZERO:
        return "a row whose first value is non-zero";
    case S::AT_LEAST:
        return fmt::format("at least {}", row.n);
    case S::AT_MOST:
        return fmt::format("at most {}", row.n);
    case S::SIZE_AT_LEAST:
        // The singular is used for one byte, so n = 1 reads "at least one byte" and n = 8 reads
        // "at least 8 bytes".
        return row.n == 1 ? "at least one byte" : fmt::format("at least {} bytes", row.n);
    case S::SIZE_IS:
        // When a ref is set, the size counts the bytes of this block and the named settings block
        // together. Without a ref the size is exact for this block alone.
        return row.ref != nullptr ? fmt::format("{} bytes together with settings block {}", row.n, ref)
                                  : fmt::format("exactly {} bytes", row.n);
    case S::PADDING_NOT_NEGATIVE:
        return "present with padding_words of 0 or more";
    case S::IN_SECTOR:
        return "inside a sector's description (the manager reads the sector's element block)";
    case S::VALUES_WITHIN_REF:
        return fmt::format("at most as many values (rows x width) as the first value of argument {}", ref);
    case S::VALUES_BELOW:
        return fmt::format("every value below {}", row.n);
    case S::SECTOR_ROWS_BELOW:
        return fmt::format("every value of the rows its sectors read (row y x X + x for the sector at x, y) below {}",
                           row.n);
    case S::UNREAD:
        return "absent: the flow does not read it, so a change to it has no effect";
    case S::RULE:
        // A RULE row carries its own rule object and takes its wording from it, so rule must be
        // set on every row of this shape.
        return row.rule->text();
    }
    // An unmatched shape yields an empty text.
    return "";
}

// Adds where the subject sits. Only parameters, arguments, instructions and frames are named
// inside a block, so only for these does NAMED add "in block X". An option already names its
// settings block in the subject, and block kinds are themselves the block. BLOCK adds nothing.
std::string devdb_requirement_place_text(const DEVDB_REQUIREMENT& row) {
    const bool of_block =
        row.kind == K::PARAMETER || row.kind == K::ARGUMENT || row.kind == K::INSTRUCTION || row.kind == K::FRAME;
    switch (row.place) {
    case P::BLOCK:
        return "";
    case P::NAMED:
        return of_block ? fmt::format("in block {}", row.block) : "";
    case P::ELEMENT:
        return "in the element block that holds the sector";
    case P::PARENT:
        return "in the description above the sector";
    case P::TOP:
        return "in the top description";
    }
    return "";
}

namespace {

// Words one condition from its kind, reference and number. It takes these three separately so that
// the same function serves both a row's main condition and its additional one. ALWAYS gives an
// empty string, which callers read as "no condition".
std::string condition_text(DEVDB_REQ_WHEN when, const char* when_ref, uint32_t when_n) {
    // A null reference becomes an empty string, so the WITH and WITHOUT texts then end in a bare
    // "with " or "without ".
    const std::string ref = when_ref != nullptr ? when_ref : "";
    switch (when) {
    case W::ALWAYS:
        return "";
    case W::WITH:
        return "with " + ref;
    case W::WITHOUT:
        return "without " + ref;
    case W::WITH_ELEMENTS:
        return fmt::format("when {} has an element", ref);
    case W::ADVANCED_S4:
        return "when advanced S4 is on";
    case W::BASIC_S4:
        return "when advanced S4 is off";
    case W::PLAIN_ADVANCED:
        return "when frames carry no S4 codes and advanced S4 is on";
    case W::PLAIN_BASIC:
        return "when frames carry no S4 codes and advanced S4 is off";
    case W::S4_CODES_ADVANCED:
        return "when frames carry four-bit S4 codes (s4_mode non-zero, frame subtype not 1, advanced S4 on)";
    case W::S4_CODES_BASIC:
        return "when frames carry two-bit S4 codes (s4_mode non-zero, frame subtype not 1, advanced S4 off)";
    case W::HEADERS:
        return "when packet headers are written (tk_bypass_lsm 0, the default)";
    case W::HEADERS_WITH_S4:
        return "when packet headers are written and s4_mode is non-zero (the defaults)";
    case W::SUBTYPE:
        // This is the only case that prints when_n. For example, when_n = 2 gives "when the frame
        // subtype is 2".
        return fmt::format("when the frame subtype is {}", when_n);
    case W::SUBTYPE_NOT:
        return "unless the frame subtype is 1 or 2";
    case W::CORE_DERIVED:
        return "when the frame's core_size is 0";
    case W::PADDING_GIVEN:
        return "when the frame's padding_size is non-zero";
    case W::LEAD:
        return "when lead instructions are on (lead_instructions and cram_lead_instructions)";
    case W::SKIP_DOWN:
        return "when the frames built start past bitstream frame 0 (first_frame)";
    case W::TRAIL:
        return "when trail instructions are on (trail_instructions and cram_trail_instructions)";
    case W::TRAIL_NEGATIVE:
        return "when trail instructions are on and WRITE_LAST_FRAME's padding_words is negative";
    case W::CLEAR_AR:
        return "when trail instructions are on, the ERAM block is skipped and cram_clear_ar is on";
    case W::ERAM_TRAIL:
        return "when trail_instructions and eram_trail_instructions are on";
    case W::LUTRAM_REORDER:
        return "when cram_lutram_reorder is on (the default)";
    case W::LUTRAM_INFO:
        return "when cram_lutram_info is on (the default)";
    case W::MEMORY_FRAMES:
        return "when cram_skip_eram_frame is off (the default)";
    case W::S4_ON:
        return "when s4_mode is not 0 (the default 1)";
    case W::EC_SIGNATURES:
        return "when cram_ec_mode is 0 or 1 (the default 0: the error-correction signatures are reported)";
    case W::FW_LSM:
        return "when fw_type is 0";
    case W::FW_IO:
        return "when fw_type is 2";
    case W::FW_UIB:
        return "when fw_type is 5";
    case W::GROUP_S4_MODE:
        return "when the group's s4_mode is non-zero";
    case W::GROUP_S4:
        return "when the group's s4_mode is non-zero and the sector's CRAM takes advanced S4";
    case W::GROUP_COMPRESS:
        return "when the group compresses its streams (group_compress)";
    case W::GROUP_ERAM_TYPE:
        return "for ERAM groups";
    case W::GROUP_PRE_POST:
        return "when the group writes CNOC send actions (CRAM groups, ERAM groups with pr_mode 0, REGSCAN groups with "
               "regscan_marker_mode)";
    case W::GROUP_REGSCAN_MARKER:
        return "for REGSCAN groups with regscan_marker_mode";
    case W::KMM2_SECTION:
        return "when SOF_OFFSETS row 0, column 3 is a section type written with KMM2 frames (5 to 9)";
    case W::NO_FOUR_BIT_CODES:
        return "when frames carry no four-bit S4 codes (s4_mode 0, frame subtype 1 or advanced S4 off)";
    case W::DESCRIBED_SIZES:
        return "unless the host gives the block frame sizes of its own (the check's custom_frame_sizes)";
    case W::FIRMWARE_BLOCK:
        return "when the top description holds a firmware block (CNT_FW, FW_PARAMS, FW_PARAMS_WEST or FW_PARAMS_EAST)";
    case W::NO_FIRMWARE_BLOCK:
        return "when the top description holds no firmware block (only a sector's could end the first DC thread)";
    case W::NOP_OR_TOP_FRAMES:
        return "when a data block of the top description builds frames or SECTOR_ARRAY gives NOP_CNOC_ADDRESSES "
               "(each DC thread's NOP CNOC header)";
    case W::NO_NOP_OR_TOP_FRAMES:
        return "when no data block of the top description builds frames (each of frame type TK_EXT_FILE, "
               "QB_ESRAM_BBUS or JB_ESRAM_BBUS) and SECTOR_ARRAY gives no NOP_CNOC_ADDRESSES: only a sector's block "
               "given to the group would write them";
    case W::BLOCK_GIVEN:
        // The parenthesis records why the block's presence matters: a settings block reads every
        // parameter as 0, so a value only counts when the block is actually given.
        return fmt::format("when a block {} is given (a settings block reads every parameter as 0)", ref);
    case W::NO_BLOCK_GIVEN:
        return fmt::format("when no block {} is given", ref);
    case W::CONFIG_BLOCK_GIVEN:
        return fmt::format("when the first block {} is a data or element block", ref);
    case W::EDCRC_WORD:
        return "when the frame's check_size is non-zero (the EDCRC word is computed)";
    case W::TOP_FRAMES:
        return "when a data block of the top description builds frames";
    case W::NO_TOP_FRAMES:
        return "when no data block of the top description builds frames (each of frame type TK_EXT_FILE, "
               "QB_ESRAM_BBUS or JB_ESRAM_BBUS): only a sector's block given to the group would write them";
    }
    return "";
}

}  // namespace

// Joins a row's main condition and its additional one into a single clause. For example, WITH X
// followed by WITH_ELEMENTS Y gives "with X and Y has an element".
std::string devdb_requirement_when_text(const DEVDB_REQUIREMENT& row) {
    const std::string first = condition_text(row.when, row.when_ref, row.when_n);
    // With no additional condition the main text is returned as it is. It is empty for an ALWAYS
    // row.
    if (row.also == W::ALWAYS) return first;
    // The additional condition carries no number of its own, so 0 is passed in its place.
    std::string second = condition_text(row.also, row.also_ref, 0);
    // When the main condition is ALWAYS, the additional text stands alone and keeps its leading
    // "when ".
    if (first.empty()) return second;
    // rfind starting at position 0 only matches at the start, so this is a prefix test. A leading
    // "when " is dropped so that "and" does not repeat it. Texts starting with "unless", "for",
    // "with" or "without" keep their first word.
    if (second.rfind("when ", 0) == 0) second.erase(0, 5);
    return first + " and " + second;
}
