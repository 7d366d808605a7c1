// The description warnings: frame-code instructions left out, links whose run reaches
// past the last block, ARRAY_COUNT elements past the grid's two, parameters and arguments
// given twice.
#include "platform/devdb/devdb_requirement_warnings.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// The frame code words the YW and legacy CRAM flows read from instructions; absent, a
// frame's code word is FFFFFFFF. The S4 forms matter only with S4 frames.
struct FRAME_CODE {
    // The instruction type whose absence is checked; it is compared with each instruction's type
    // and also names the finding through s_instruction_type_names.
    uint32_t instruction;
    // Completes the message "absent: {} code word is FFFFFFFF", so it is written as a possessive
    // phrase.
    const char* frames;
    // When true, the entry is checked only if S4 mode is on and the block marks some frame as S4.
    bool s4;
};
// Each entry yields at most one finding per CRAM block, so a block with no frame-code instructions
// and S4 frames active gets six findings.
constexpr FRAME_CODE FRAME_CODES[] = {
    {DEVDB_INSTRUCTION_FIRST_FRAME, "the first frame's", false},
    {DEVDB_INSTRUCTION_DEFAULT_FRAME, "every middle frame's", false},
    {DEVDB_INSTRUCTION_LAST_FRAME, "the last frame's", false},
    {DEVDB_INSTRUCTION_FIRST_S4_FRAME, "the first S4 frame's", true},
    {DEVDB_INSTRUCTION_DEFAULT_S4_FRAME, "every middle S4 frame's", true},
    {DEVDB_INSTRUCTION_LAST_S4_FRAME, "the last S4 frame's", true},
};

// Scans the whole instruction list linearly and stops at the first match, so a repeated
// instruction counts the same as one.
bool has_instruction(const DEVDB_BLOCK_INFO& block, uint32_t type) {
    for (const DEVDB_INSTRUCTION* instruction : block.get_instruction_list()) {
        if (instruction->get_instruction_type() == type) return true;
    }
    return false;
}

// Some SOF frame is marked S4 in DRA_S4_INFO.
bool has_s4_frames(const DEVDB_REQ_BLOCK& block) {
    // With no DRA_S4_INFO argument, no frame is S4.
    const DEVDB_ARG* info = block.arg(DEVDB_ARGUMENT_DRA_S4_INFO);
    if (info == nullptr) return false;
    uint32_t width = 0;
    // get_byte_arg_list sets width through its reference argument; every returned row is read up
    // to that width.
    for (const uint8_t* row : DEVDB_MANAGER::get_byte_arg_list(info, width)) {
        for (uint32_t i = 0; i < width; ++i) {
            // Any nonzero byte, in any row and at any position, is enough; an empty list or an
            // all-zero table means no S4 frames.
            if (row[i] != 0) return true;
        }
    }
    return false;
}

void frame_code_warnings(const DEVDB_REQ_DESCRIPTION& description, const ORBEX_MGR_PARAM& options,
                         std::vector<DEVDB_FINDING>& findings) {
    for (const DEVDB_REQ_BLOCK& block : description.blocks) {
        // Only blocks whose frame type is CRAM or LEGACY_CRAM are checked; blocks without frame
        // info are skipped.
        const DEVDB_FRAME_INFO* frame = block.record->get_frame_info();
        if (frame == nullptr ||
            (frame->get_frame_type() != DEVDB_FRAME_CRAM && frame->get_frame_type() != DEVDB_FRAME_LEGACY_CRAM))
            continue;
        // Both the host option and the block's own DRA_S4_INFO must agree before the three S4
        // instructions are required.
        const bool s4 = options.s4_mode != 0 && has_s4_frames(block);
        for (const FRAME_CODE& code : FRAME_CODES) {
            if ((code.s4 && !s4) || has_instruction(*block.record, code.instruction)) continue;
            findings.push_back(
                {description.family_file, description.family_lines.block(block.index), block.type_name(),
                 std::string("instruction ") + orbex_table_name(s_instruction_type_names, code.instruction),
                 fmt::format("absent: {} code word is FFFFFFFF", code.frames), true});
        }
    }
}

// Checks only settings blocks, and reports each option whose link run falls outside the
// description's block count.
void link_warnings(const DEVDB_REQ_DESCRIPTION& description, std::vector<DEVDB_FINDING>& findings) {
    const uint64_t blocks = description.blocks.size();
    for (const DEVDB_REQ_BLOCK& block : description.blocks) {
        if (!block.record->is_settings()) continue;
        for (const DEVDB_DYN_DATA* value : block.record->get_dyn_list()) {
            for (const DEVDB_OB_DATA* option : value->get_ob_list()) {
                const uint32_t link = option->get_link();
                // A zero link means the option has no link, so nothing is checked.
                if (link == 0) continue;
                const uint64_t first = devdb_link_first_block(link);
                // The run spans first through first plus the further count. For example, with
                // first 3 and 2 further blocks, last is 5; with 4 blocks this reports "blocks 3 to
                // 5 of 4", while with 5 blocks it passes.
                const uint64_t last = first + devdb_link_further_blocks(link);
                // A link without a first block ends the run; one past the blocks is skipped.
                if (first != 0 && last <= blocks) continue;
                // The final field is false only when first is 0, the case the reference text calls
                // an error; every other finding in this file passes true.
                findings.push_back(
                    {description.family_file, description.family_lines.block(block.index), block.type_name(),
                     std::string("link ") + orbex_table_name(s_option_bit_type_names, option->get_ob_data_type()),
                     first == 0 ? std::string("names no first block (bits 0-7 are 0)")
                                : fmt::format("runs over blocks {} to {} of {}: the option keeps its default", first,
                                              last, blocks),
                     first != 0});
            }
        }
    }
}

// A block's configuration finds the first parameter or argument of a type.
template <class RECORD, size_t N, class TYPE_OF, class LINE_OF>
void twice_warnings(const DEVDB_REQ_DESCRIPTION& description, const std::vector<RECORD*>& records, const char* kind,
                    const char* const (&names)[N], TYPE_OF type_of, LINE_OF line_of,
                    std::vector<DEVDB_FINDING>& findings) {
    // The key pairs the block type with the parameter or argument type, so the same type under two
    // block types is not a repeat.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> first_of;
    for (uint32_t i = 0; i < records.size(); ++i) {
        const auto key = std::make_pair(records[i]->get_block_type(), type_of(*records[i]));
        // emplace never overwrites, so at->second always holds the first index; a third copy is
        // also reported against the first copy's line.
        const auto [at, inserted] = first_of.emplace(key, i);
        if (inserted) continue;
        findings.push_back({description.device_file, line_of(i), orbex_table_name(s_block_type_names, key.first),
                            std::string(kind) + " " + orbex_table_name(names, key.second),
                            fmt::format("given twice: the first (line {}) is used", line_of(at->second)), true});
    }
}

// The sector set-up reads a grid's width and height, the first two elements of
// ARRAY_COUNT; a third would be read by nothing.
void array_count_warnings(const DEVDB_REQ_DESCRIPTION& description, std::vector<DEVDB_FINDING>& findings) {
    // The index i is passed to device_lines.parameter, so it must follow the parameter list's
    // order.
    const std::vector<DEVDB_PARAMETER*>& parameters = description.device_info().get_parameter_list();
    for (uint32_t i = 0; i < parameters.size(); ++i) {
        const DEVDB_PARAMETER& parameter = *parameters[i];
        // Lengths 0 to 2 pass; a length of 3 gives "3 elements: ...".
        if (parameter.get_parameter_type() != DEVDB_PARAMETER_ARRAY_COUNT || parameter.get_length() <= 2) continue;
        findings.push_back({description.device_file, description.device_lines.parameter(i),
                            orbex_table_name(s_block_type_names, parameter.get_block_type()), "parameter ARRAY_COUNT",
                            fmt::format("{} elements: only the first two, the grid's width and height, are read",
                                        parameter.get_length()),
                            true});
    }
}

}  // namespace

// Appends to findings without clearing it. The order is frame codes, links, ARRAY_COUNT, then
// repeated parameters, then repeated arguments.
void devdb_requirement_warnings(const DEVDB_REQ_DESCRIPTION& description, const ORBEX_MGR_PARAM& options,
                                std::vector<DEVDB_FINDING>& findings) {
    frame_code_warnings(description, options, findings);
    link_warnings(description, findings);
    array_count_warnings(description, findings);
    const DEVDB_DEVICE_INFO& device = description.device_info();
    // Parameters and arguments are deduplicated separately, so a parameter and an argument of the
    // same number never collide.
    twice_warnings(
        description, device.get_parameter_list(), "parameter", s_parameter_type_names,
        [](const DEVDB_PARAMETER& p) { return p.get_parameter_type(); },
        [&](uint32_t i) { return description.device_lines.parameter(i); }, findings);
    twice_warnings(
        description, device.get_arg_list(), "argument", s_argument_type_names,
        [](const DEVDB_ARG& a) { return a.get_arg_type(); },
        [&](uint32_t i) { return description.device_lines.argument(i); }, findings);
}

// Returns a string literal, so the pointer stays valid for the whole program and the caller must
// not free it.
const char* devdb_requirement_warnings_text() {
    return "The check also warns, and a host goes on, about what loads and runs but is almost certainly not "
           "meant:\n\n"
           "- a CRAM (YW flow) or LEGACY_CRAM data block without the instructions FIRST_FRAME, DEFAULT_FRAME and "
           "LAST_FRAME (and, with S4 frames in DRA_S4_INFO while s4_mode is not 0, FIRST_S4_FRAME, "
           "DEFAULT_S4_FRAME and LAST_S4_FRAME): every such frame's code word is FFFFFFFF;\n"
           "- a link option whose run of blocks reaches past the last block: the link is skipped and the option "
           "keeps its default (a link whose first block is 0 ends the run, and is an error);\n"
           "- a device parameter or argument given twice for one block: the first one is used;\n"
           "- ARRAY_COUNT with more than two elements: only the grid's width and height are read;\n"
           "- a settings block whose type an earlier block has: option writes go to the first (a data or element "
           "block given twice is an error: only the first of a type receives parameters and arguments and can be "
           "reached by name).\n";
}
