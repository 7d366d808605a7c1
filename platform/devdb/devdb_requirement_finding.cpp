// One requirement row at one scene: does it apply, where does its thing live, is the
// thing there, and does it have its shape.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_requirement_rule.h"
#include "platform/devdb/devdb_requirement_scene.h"
#include "platform/devdb/devdb_requirement_shapes.h"
#include "platform/devdb/devdb_rules_pair.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

using K = DEVDB_REQ_KIND;
using S = DEVDB_REQ_SHAPE;
using W = DEVDB_REQ_WHEN;
using P = DEVDB_REQ_PLACE;

// Asks the manager whether the name is a supported parameter type name; the resolved type is
// discarded. Callers treat any name this rejects as an argument name.
bool is_parameter_name(const char* name) {
    uint32_t type = 0;
    return DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_PARAMETER, name, &type);
}

// A parameter or argument of a block, by name.
bool block_has(const DEVDB_REQ_BLOCK& block, const char* name) {
    // Parameter names are tried first, so a name the manager knows as a parameter is never looked
    // up among the arguments.
    if (is_parameter_name(name)) return block.param(devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, name)) != nullptr;
    return block.arg(devdb_type_of(DEVDB_ENUM_TYPE_ARGUMENT, name)) != nullptr;
}

// Null when there is no block, and also when the block's record carries no frame info.
const DEVDB_FRAME_INFO* frame_of(const DEVDB_REQ_BLOCK* block) {
    return block != nullptr ? block->record->get_frame_info() : nullptr;
}

// Falls back to 0 when the scene has no block or the block has no frame, so subtype tests then
// compare against 0.
uint32_t subtype_of(const DEVDB_REQ_SCENE& scene) {
    const DEVDB_FRAME_INFO* frame = frame_of(scene.block);
    return frame != nullptr ? frame->get_frame_subtype() : 0;
}

// Returns the first instruction of the given type in the record's list order. Returns null for a
// null block or when no instruction matches.
const DEVDB_INSTRUCTION* instruction_of(const DEVDB_REQ_BLOCK* block, uint32_t type) {
    if (block == nullptr) return nullptr;
    for (const DEVDB_INSTRUCTION* instruction : block->record->get_instruction_list()) {
        if (instruction->get_instruction_type() == type) return instruction;
    }
    return nullptr;
}

// Lead instructions count only when both the general switch and the CRAM-specific switch are
// nonzero.
bool yw_lead(const ORBEX_MGR_PARAM& options) {
    return options.lead_instructions != 0 && options.cram_lead_instructions != 0;
}

bool yw_trail(const ORBEX_MGR_PARAM& options) {
    return options.trail_instructions != 0 && options.cram_trail_instructions != 0;
}

// The YW range starts past frame 0 when first_frame picks a frame before the last one.
bool yw_starts_late(const DEVDB_REQ_SCENE& scene) {
    // A first_frame of -1 or 0 never starts late. For example, 10 frames with 2 spare rows leave 7
    // as the last index: first_frame 5 is late (5 < 7), but 7 is not.
    const int32_t first = scene.options->first_frame[DEVDB_BLOCK_CRAM];
    if (scene.block == nullptr || first == -1 || first == 0) return false;
    const DEVDB_PARAMETER* frames = scene.block->param(DEVDB_PARAMETER_CRAM_FRAME_COUNT);
    if (frames == nullptr) return false;
    const uint64_t total = devdb_param_first(*frames);
    const uint64_t spare = DEVDB_MANAGER::get_total_spare_rows(scene.block->arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS));
    // Guards the unsigned subtraction below: when the spare rows cover every frame, total - spare
    // - 1 would wrap around, so the range is treated as not late.
    if (spare >= total) return false;
    return static_cast<uint32_t>(first) < total - spare - 1;
}

bool s4_codes(const DEVDB_REQ_SCENE& scene) {
    // A scene without a block or frame gets subtype 0, which is then compared with the plain
    // subtype like any other value.
    return scene.options->s4_mode != 0 && subtype_of(scene) != DEVDB_TK_CRAM_PLAIN_SUBTYPE;
}

// A parameter with an element, or an argument with a row, by name.
bool block_has_elements(const DEVDB_REQ_BLOCK& block, const char* name) {
    // A parameter or argument that is present but has zero length or zero rows counts as having no
    // elements.
    if (is_parameter_name(name)) {
        const DEVDB_PARAMETER* param = block.param(devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, name));
        return param != nullptr && param->get_length() > 0;
    }
    const DEVDB_ARG* arg = block.arg(devdb_type_of(DEVDB_ENUM_TYPE_ARGUMENT, name));
    return arg != nullptr && arg->get_row_count() > 0;
}

// The hard IP of a TK_HIP_KMM block takes KMM2 frames.
bool kmm2_section(const DEVDB_REQ_BLOCK* block) {
    if (block == nullptr) return false;
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows =
        DEVDB_MANAGER::get_uint_arg_list(block->arg(DEVDB_ARGUMENT_SOF_OFFSETS), width);
    // Only the first row's section column is read. The width check makes sure that column exists
    // before it is indexed.
    if (rows.empty() || width <= DEVDB_SOF_OFFSETS_SECTION_COLUMN) return false;
    return devdb_kmm2_section(rows[0][DEVDB_SOF_OFFSETS_SECTION_COLUMN]);
}

// A REGSCAN group in marker mode sends each sector a pre-action with its counter mask.
bool regscan_markers(const DEVDB_REQ_SCENE& scene, const ORBEX_MGR_PARAM& options) {
    // Needs both the group named exactly REGSCAN and the marker option. Any other group, or a
    // block scene with no group, gives false.
    return scene.group != nullptr && std::strcmp(scene.group, "REGSCAN") == 0 && options.regscan_marker_mode != 0;
}

// A firmware block: a DC thread ending in one takes the IO firmware layout.
bool firmware_block(const DEVDB_REQ_BLOCK& block) {
    const DEVDB_BLOCK_INFO& record = *block.record;
    // A block with no frame info is never a firmware block, whatever its type says.
    if (record.get_frame_info() == nullptr) return false;
    return devdb_firmware_block(record.get_block_type());
}

// A data block that builds frames: the external-file and ESRAM block-bus managers build
// none, so a DC thread of only such blocks is empty.
bool builds_frames(const DEVDB_REQ_BLOCK& block) {
    const DEVDB_FRAME_INFO* frame = frame_of(&block);
    if (frame == nullptr) return false;
    // Only these three frame types are excluded; every other frame type counts as building frames,
    // and a block without a frame never does.
    switch (frame->get_frame_type()) {
    case DEVDB_FRAME_TK_EXT_FILE:
    case DEVDB_FRAME_QB_ESRAM_BBUS:
    case DEVDB_FRAME_JB_ESRAM_BBUS:
        return false;
    default:
        return true;
    }
}

bool top_holds(const DEVDB_REQ_SCENE& scene, bool (*test)(const DEVDB_REQ_BLOCK&)) {
    // With no top, the scene's own description stands in for it. If both are null, the test is
    // false.
    const DEVDB_REQ_DESCRIPTION* top = scene.top != nullptr ? scene.top : scene.here;
    return top != nullptr && std::any_of(top->blocks.begin(), top->blocks.end(), test);
}

// Every DC thread's templates start with a NOP CNOC header where the top's SECTOR_ARRAY
// gives NOP_CNOC_ADDRESSES, whatever the thread holds.
bool nop_cnoc_headers(const DEVDB_REQ_SCENE& scene) {
    const DEVDB_REQ_DESCRIPTION* top = scene.top != nullptr ? scene.top : scene.here;
    const DEVDB_REQ_BLOCK* array = top != nullptr ? top->first(DEVDB_BLOCK_SECTOR_ARRAY) : nullptr;
    // Only the argument's presence is checked, not how many rows it has.
    return array != nullptr && array->arg(DEVDB_ARGUMENT_NOP_CNOC_ADDRESSES) != nullptr;
}

bool holds(W when, const char* when_ref, uint32_t when_n, const DEVDB_REQ_SCENE& scene, const DEVDB_REQ_BLOCK* target) {
    const ORBEX_MGR_PARAM& options = *scene.options;
    // The scene's block is preferred. The target is used only for scenes without a block, such as
    // group scenes reading a named block.
    const DEVDB_REQ_BLOCK* own = scene.block != nullptr ? scene.block : target;
    // Advanced S4 is worked out once from the options and the top device, then combined below with
    // the plain/S4-codes split.
    const bool advanced = devdb_advanced_s4(options, scene.top_device);
    const bool headers = options.tk_bypass_lsm == 0;
    switch (when) {
    case W::ALWAYS:
        return true;
    case W::WITH:
        // With no block at all, WITH and WITHOUT are both false, so a WITHOUT row does not apply
        // to a blockless scene.
        return own != nullptr && block_has(*own, when_ref);
    case W::WITHOUT:
        return own != nullptr && !block_has(*own, when_ref);
    case W::WITH_ELEMENTS:
        return own != nullptr && block_has_elements(*own, when_ref);
    case W::ADVANCED_S4:
        return advanced;
    case W::BASIC_S4:
        return !advanced;
    case W::PLAIN_ADVANCED:
        return !s4_codes(scene) && advanced;
    case W::PLAIN_BASIC:
        return !s4_codes(scene) && !advanced;
    case W::S4_CODES_ADVANCED:
        return s4_codes(scene) && advanced;
    case W::S4_CODES_BASIC:
        return s4_codes(scene) && !advanced;
    case W::HEADERS:
        return headers;
    case W::HEADERS_WITH_S4:
        return headers && options.s4_mode != 0;
    case W::SUBTYPE:
        return subtype_of(scene) == when_n;
    case W::SUBTYPE_NOT:
        // Ignores when_n. It holds for every subtype whose CSR chains the TK facts do not mark as
        // optional.
        return !devdb_tk_csr_chains_optional(subtype_of(scene));
    case W::CORE_DERIVED:
        // A core size of 0 in the frame record means the core size is derived elsewhere, so rows
        // about deriving it apply.
        return frame_of(scene.block) != nullptr && frame_of(scene.block)->get_core_size() == 0;
    case W::PADDING_GIVEN:
        return frame_of(scene.block) != nullptr && frame_of(scene.block)->get_padding_size() != 0;
    case W::LEAD:
        return yw_lead(options);
    case W::SKIP_DOWN:
        return yw_lead(options) && yw_starts_late(scene);
    case W::TRAIL:
        return yw_trail(options);
    case W::TRAIL_NEGATIVE: {
        const DEVDB_INSTRUCTION* write_last = instruction_of(scene.block, DEVDB_INSTRUCTION_WRITE_LAST_FRAME);
        return yw_trail(options) && write_last != nullptr && write_last->get_padding_words() < 0;
    }
    case W::CLEAR_AR:
        return yw_trail(options) && options.skip_block[DEVDB_BLOCK_ERAM] != 0 && options.cram_clear_ar != 0;
    case W::ERAM_TRAIL:
        return options.trail_instructions != 0 && options.eram_trail_instructions != 0;
    case W::LUTRAM_REORDER:
        return options.cram_lutram_reorder != 0;
    case W::LUTRAM_INFO:
        return options.cram_lutram_info != 0;
    case W::MEMORY_FRAMES:
        return options.cram_skip_eram_frame == 0;
    case W::S4_ON:
        return options.s4_mode != 0;
    case W::EC_SIGNATURES:
        // EC modes 0 and 1 carry signatures; any higher mode does not.
        return options.cram_ec_mode <= 1;
    case W::FW_LSM:
        return options.fw_type == ORBEX_TK_LSM_FW;
    case W::FW_IO:
        return options.fw_type == ORBEX_TK_IO_FW;
    case W::FW_UIB:
        return options.fw_type == ORBEX_TK_UIB_FW;
    case W::GROUP_S4_MODE:
        return options.s4_mode != 0 && scene.group != nullptr && std::strcmp(scene.group, "CRAM") == 0;
    case W::GROUP_S4:
        return options.s4_mode != 0 && scene.group != nullptr && std::strcmp(scene.group, "CRAM") == 0 &&
               scene.sector_options != nullptr && devdb_advanced_s4(*scene.sector_options, scene.top_device);
    case W::GROUP_COMPRESS:
        return options.group_compress != 0;
    case W::GROUP_ERAM_TYPE:
        return scene.group != nullptr && std::strcmp(scene.group, "ERAM") == 0;
    case W::GROUP_PRE_POST:
        if (scene.group == nullptr) return false;
        if (std::strcmp(scene.group, "CRAM") == 0) return true;
        // ERAM groups take pre/post actions only outside PR mode. Other groups depend on REGSCAN
        // marker mode.
        if (std::strcmp(scene.group, "ERAM") == 0) return options.pr_mode == 0;
        return regscan_markers(scene, options);
    case W::GROUP_REGSCAN_MARKER:
        return regscan_markers(scene, options);
    case W::KMM2_SECTION:
        return kmm2_section(own);
    case W::NO_FOUR_BIT_CODES:
        return !(s4_codes(scene) && advanced);
    case W::DESCRIBED_SIZES:
        // Holds unless the block's type name appears in the custom frame size list. It also holds
        // when there is no block or no such list.
        return own == nullptr || scene.custom_frame_sizes == nullptr ||
               std::find(scene.custom_frame_sizes->begin(), scene.custom_frame_sizes->end(), own->type_name()) ==
                   scene.custom_frame_sizes->end();
    case W::FIRMWARE_BLOCK:
        return top_holds(scene, firmware_block);
    case W::NO_FIRMWARE_BLOCK:
        return !top_holds(scene, firmware_block);
    case W::BLOCK_GIVEN:
        // Looks up the named block in the scene's own description, which must be non-null here.
        return scene.here->first(when_ref) != nullptr;
    case W::NO_BLOCK_GIVEN:
        return scene.here->first(when_ref) == nullptr;
    case W::CONFIG_BLOCK_GIVEN: {
        const DEVDB_REQ_BLOCK* given = scene.here->first(when_ref);
        // A settings block that has the name does not count as a config block.
        return given != nullptr && !given->record->is_settings();
    }
    case W::EDCRC_WORD:
        return frame_of(scene.block) != nullptr && frame_of(scene.block)->get_check_size() != 0;
    case W::TOP_FRAMES:
        return top_holds(scene, builds_frames);
    case W::NO_TOP_FRAMES:
        return !top_holds(scene, builds_frames);
    case W::NOP_OR_TOP_FRAMES:
        return nop_cnoc_headers(scene) || top_holds(scene, builds_frames);
    case W::NO_NOP_OR_TOP_FRAMES:
        return !nop_cnoc_headers(scene) && !top_holds(scene, builds_frames);
    }
    // Reached only for a value outside the enum's named cases.
    return false;
}

bool applies(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene, const DEVDB_REQ_BLOCK* target) {
    // Both conditions must hold. The second one is always passed 0 as its number, so a SUBTYPE
    // test in also compares the subtype with 0.
    return holds(row.when, row.when_ref, row.when_n, scene, target) && holds(row.also, row.also_ref, 0, scene, target);
}

// The condition as the finding gives it, with the device that decides advanced S4.
std::string when_reason(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene) {
    // Only s4_mode 1 lets the device decide advanced S4, as devdb_advanced_s4 does. Other modes
    // are reported by their number.
    if (row.when == W::ADVANCED_S4 || row.when == W::BASIC_S4) {
        const char* state = row.when == W::ADVANCED_S4 ? "on" : "off";
        const ORBEX_MGR_PARAM& options = *scene.options;
        if (options.s4_mode != 1) return fmt::format("advanced S4 is {} (s4_mode {})", state, options.s4_mode);
        const std::string device = orbex_table_name(s_device_type_names, scene.top_device);
        // A device type with no name in the table is reported by its numeric value instead.
        if (device.empty()) return fmt::format("advanced S4 is {} for top device type {}", state, scene.top_device);
        return fmt::format("advanced S4 is {} for device {}", state, device);
    }
    // The reference's wording, without its "when" and with its aside as a clause, so that
    // the finding's parentheses do not nest.
    std::string text = devdb_requirement_when_text(row);
    // rfind at position 0 is a prefix test: only a leading "when " is removed.
    if (text.rfind("when ", 0) == 0) text.erase(0, 5);
    const size_t aside = text.find(" (");
    // For example, "when X (only Y)" becomes "X, only Y". If there is no " (" or no closing
    // parenthesis at the end, the text is left as it is.
    if (aside != std::string::npos && text.back() == ')') {
        text.replace(aside, 2, ", ");
        text.pop_back();
    }
    return text;
}

const DEVDB_REQ_DESCRIPTION* description_at(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene) {
    // Null for a PARENT, ELEMENT or TOP row when the scene has no parent or top; the caller then
    // skips the row.
    switch (row.place) {
    case P::BLOCK:
    case P::NAMED:
        return scene.here;
    case P::ELEMENT:
    case P::PARENT:
        return scene.parent;
    case P::TOP:
        return scene.top;
    }
    return nullptr;
}

// The block whose parameters, arguments, instructions or frame record the row reads.
const DEVDB_REQ_BLOCK* block_at(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene,
                                const DEVDB_REQ_DESCRIPTION& description) {
    // BLOCK and ELEMENT rows read the scene's own blocks. The other places take the first block
    // named by row.block in the chosen description, or null if there is none.
    switch (row.place) {
    case P::BLOCK:
        return scene.block;
    case P::ELEMENT:
        return scene.element;
    case P::NAMED:
    case P::PARENT:
    case P::TOP:
        return description.first(row.block);
    }
    return nullptr;
}

// Gives the record's position in the list, or the list's size when the record is not in it.
template <class T>
uint32_t index_in(const std::vector<T*>& list, const T* record) {
    return static_cast<uint32_t>(std::find(list.begin(), list.end(), record) - list.begin());
}

// What the row found: whether the thing is there, where, and what is wrong with it.
struct LOOK {
    // Starts as false, so a look that returns early without finding the thing reports it as
    // missing.
    bool present = false;
    std::string file;
    // Stays 0 when the thing could not be located at a line.
    uint32_t line = 0;
    std::string block;
    // Empty means nothing is wrong; a present thing with an empty problem yields no finding.
    std::optional<std::string> problem;
    bool fails = false;  // a warning row's problem that the library fails on here
};

// A null block is not a settings block.
bool is_settings(const DEVDB_REQ_BLOCK* block) {
    return block != nullptr && block->record->is_settings();
}

void look_parameter(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_JUDGE& judge, LOOK& look) {
    const DEVDB_PARAMETER* param = judge.block.param(devdb_type_of(DEVDB_ENUM_TYPE_PARAMETER, row.name));
    // The file is set before the lookup, so a missing parameter is still reported against the
    // device file.
    look.file = judge.description.device_file;
    if (param == nullptr) return;
    look.present = true;
    // The line comes from the parameter's position in the device info's parameter list.
    look.line =
        judge.description.device_lines.parameter(index_in(judge.description.device_info().get_parameter_list(), param));
    look.problem = devdb_param_problem(row, *param, judge);
}

void look_argument(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_JUDGE& judge, LOOK& look) {
    const DEVDB_ARG* arg = judge.block.arg(devdb_type_of(DEVDB_ENUM_TYPE_ARGUMENT, row.name));
    // As with parameters, the device file is known even when the argument is missing, and the line
    // follows the argument list's order.
    look.file = judge.description.device_file;
    if (arg == nullptr) return;
    look.present = true;
    look.line = judge.description.device_lines.argument(index_in(judge.description.device_info().get_arg_list(), arg));
    look.problem = devdb_arg_problem(row, *arg, judge);
}

void look_instruction(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_JUDGE& judge, LOOK& look) {
    const DEVDB_BLOCK_INFO& record = *judge.block.record;
    const DEVDB_INSTRUCTION* instruction =
        instruction_of(&judge.block, devdb_type_of(DEVDB_ENUM_TYPE_INSTRUCTION, row.name));
    look.file = judge.description.family_file;
    // The block's own line is set first, so a missing instruction is reported at its block; a
    // found one moves to the instruction's line.
    look.line = judge.description.family_lines.block(judge.block.index);
    if (instruction == nullptr) return;
    look.present = true;
    look.line = judge.description.family_lines.instruction(judge.block.index,
                                                           index_in(record.get_instruction_list(), instruction));
    // This is the only shape judged here: any other shape on an instruction row only checks that
    // it is present.
    if (row.shape == S::PADDING_NOT_NEGATIVE && instruction->get_padding_words() < 0) {
        look.problem = fmt::format("padding_words is {}", instruction->get_padding_words());
    }
}

void look_frame(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_JUDGE& judge, LOOK& look) {
    look.file = judge.description.family_file;
    // Frame rows are never reported missing; only their values can be wrong.
    look.present = true;
    const std::string field = row.name;
    // config_width comes from the judge rather than the frame record, is compared for exact
    // equality whatever the shape, and gets no line.
    if (field == "config_width") {
        const uint32_t width = judge.config_width();
        if (width != row.n) look.problem = fmt::format("is {}", width);
        return;
    }
    const DEVDB_FRAME_INFO* frame = judge.block.record->get_frame_info();
    // A block without a frame record has nothing to judge, so there is no problem.
    if (frame == nullptr) return;
    look.line = judge.description.family_lines.frame(judge.block.index);
    // A field name not listed below leaves the value at 0.
    uint32_t value = 0;
    if (field == "header_size") value = frame->get_header_size();
    if (field == "core_size") value = frame->get_core_size();
    if (field == "check_size") value = frame->get_check_size();
    if (field == "subtype") value = frame->get_frame_subtype();
    if (row.shape == S::EQUALS && value != row.n) look.problem = fmt::format("is {}", value);
    // For example, AT_LEAST with n 4 and header_size 2 gives the problem "is 2".
    if (row.shape == S::AT_LEAST && value < row.n) look.problem = fmt::format("is {}", value);
    if (row.shape == S::AT_MOST && value > row.n) look.problem = fmt::format("is {}", value);
    // A rule decides on its own, and may return no problem.
    if (row.shape == S::RULE) look.problem = row.rule->frame(value, judge);
}

void look_block(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_DESCRIPTION& description, LOOK& look) {
    const DEVDB_REQ_BLOCK* block = description.first(row.name);
    look.file = description.family_file;
    // A missing block leaves present false, so a required row reports it missing.
    if (block == nullptr) return;
    look.line = description.family_lines.block(block->index);
    const DEVDB_BLOCK_INFO& record = *block->record;
    const bool data = record.get_frame_info() != nullptr;
    // The kind picks which sort of block satisfies the row: settings; data (not settings, with a
    // frame); config (any non-settings); or otherwise a non-settings block without a frame.
    switch (row.kind) {
    case K::SETTINGS_BLOCK:
        look.present = record.is_settings();
        break;
    case K::DATA_BLOCK:
        look.present = !record.is_settings() && data;
        break;
    case K::CONFIG_BLOCK:
        look.present = !record.is_settings();
        break;
    default:
        look.present = !record.is_settings() && !data;
        break;
    }
    // Sizes are judged only for settings blocks that were found.
    if (!look.present || row.kind != K::SETTINGS_BLOCK) return;
    uint32_t bytes = devdb_settings_bytes(description, record);
    std::string what = fmt::format("has {} bytes", bytes);
    // With a ref, the two settings blocks are judged by their combined size. If the ref is not a
    // settings block, nothing is judged.
    if (row.ref != nullptr) {
        const DEVDB_REQ_BLOCK* other = description.first(row.ref);
        if (!is_settings(other)) return;
        const uint32_t other_bytes = devdb_settings_bytes(description, *other->record);
        what = fmt::format("has {} bytes and {} has {}", bytes, row.ref, other_bytes);
        bytes += other_bytes;
    }
    if (row.shape == S::RULE) {
        look.problem = row.rule->settings(bytes, description);
        return;
    }
    // For example, SIZE_AT_LEAST 64 with 40 bytes reports "has 40 bytes".
    if ((row.shape == S::SIZE_AT_LEAST && bytes < row.n) || (row.shape == S::SIZE_IS && bytes != row.n)) {
        look.problem = what;
    }
}

// Whether the manager of the scene's block, or the scene's group, writes the header field
// `field` with the layout of `layout`: its list has a row for the option there that holds.
bool writes_field(const DEVDB_REQUIREMENT& field, const DEVDB_REQ_SCENE& scene, const DEVDB_REQ_DESCRIPTION& layout) {
    const DEVDB_FRAME_INFO* frame = frame_of(scene.block);
    for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
        // A group scene matches only the group-scoped list with its group's name. A block scene
        // matches only the list for its frame type.
        const bool group_list = scene.group != nullptr && list.scope == DEVDB_REQ_SCOPE::GROUP &&
                                list.group != nullptr && std::strcmp(list.group, scene.group) == 0;
        const bool block_list = scene.group == nullptr && frame != nullptr &&
                                list.scope == DEVDB_REQ_SCOPE::FRAME_TYPE && list.frame_type == frame->get_frame_type();
        if (!group_list && !block_list) continue;
        for (const DEVDB_REQUIREMENT& row : list.rows) {
            // The option row must name the same field and block, sit at the very description given
            // as the layout, and apply with no target.
            if (row.kind == K::OPTION && std::strcmp(row.name, field.name) == 0 &&
                std::strcmp(row.block, field.block) == 0 && description_at(row, scene) == &layout &&
                applies(row, scene, nullptr))
                return true;
        }
    }
    return false;
}

// When the library writes a sector's layout of a header field and the top's, in its
// order: the top's blocks in family order, each element block's sectors in its turn,
// then the host's groups.
struct HEADER_WRITES {
    bool sector = false;      // the sector's blocks write the sector's layout
    bool top_before = false;  // the top's layout is written before the sectors'
    bool top_after = false;   // ... or after them
};

HEADER_WRITES header_writes(const DEVDB_REQUIREMENT& field, const DEVDB_REQ_DESCRIPTION& sector,
                            const DEVDB_REQ_SCENE& scene) {
    const DEVDB_REQ_DESCRIPTION& top = *scene.top;
    HEADER_WRITES writes;
    // The copy drops the group and the LSM sectors, so the loops below ask the block lists first.
    DEVDB_REQ_SCENE at = scene;
    at.group = nullptr;
    at.lsm_sectors = nullptr;
    for (const DEVDB_REQ_BLOCK& block : sector.blocks) {
        at.block = &block;
        // Set once any sector block writes the field with the sector's own layout.
        writes.sector = writes.sector || writes_field(field, at, sector);
        // A sector block that writes with the layout above it writes the top's between
        // the sectors' own.
        if (scene.parent == &top && writes_field(field, at, top)) writes.top_before = writes.top_after = true;
    }
    // Below a sector of a sector, where the top's element block stands is not known here:
    // every top block counts as before and after.
    const bool placed = scene.parent == &top && scene.element != nullptr;
    // Clearing parent and element makes PARENT and ELEMENT rows resolve to null, so only the top's
    // own rows can match.
    at.here = &top;
    at.parent = nullptr;
    at.element = nullptr;
    for (const DEVDB_REQ_BLOCK& block : top.blocks) {
        at.block = &block;
        if (!writes_field(field, at, top)) continue;
        // For example, with the element at index 3, a writer at index 1 counts as before and one
        // at index 5 counts as after.
        writes.top_before = writes.top_before || !placed || block.index < scene.element->index;
        writes.top_after = writes.top_after || !placed || block.index > scene.element->index;
    }
    at.block = nullptr;
    // Without group types, only block writes are known.
    if (scene.group_types == nullptr) return writes;
    for (const std::string& group : *scene.group_types) {
        at.group = group.c_str();
        // The host's groups run after every sector, so their writes of the top's layout count only
        // as after.
        writes.top_after = writes.top_after || writes_field(field, at, top);
    }
    return writes;
}

// A sector's header layout that differs from the top's: the packet-header writers fix
// each field's width for the process at its first write, and a later layout narrower than
// that fails; a wider one writes only that many bits. Layouts that differ run, then,
// exactly when the library's order writes them narrower first.
void judge_header_order(const DEVDB_REQUIREMENT& row, const DEVDB_OB_DATA& option,
                        const DEVDB_REQ_DESCRIPTION& description, const DEVDB_REQ_SCENE& scene, LOOK& look) {
    // Without the same option in the top, there is no width to compare.
    const DEVDB_OB_DATA* top_option = devdb_settings_option(row, *scene.top);
    if (top_option == nullptr) return;
    const uint32_t width = option.get_bit_count();
    const uint32_t top_width = top_option->get_bit_count();
    const HEADER_WRITES writes = header_writes(row, description, scene);
    // If the sector's blocks never write the field with their own layout, order cannot cause a
    // failure.
    if (!writes.sector) return;
    // For example, a sector width of 8 against a top width of 12 fails when the top writes first.
    // This appends to a problem the caller has already set.
    if (width < top_width && writes.top_before) {
        look.fails = true;
        *look.problem += ", and the top's layout is written before the sector's";
    } else if (width > top_width && writes.top_after) {
        look.fails = true;
        *look.problem += ", and the top's layout is written after the sector's";
    }
}

void look_option(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_DESCRIPTION& description, const DEVDB_REQ_SCENE& scene,
                 LOOK& look) {
    const DEVDB_REQ_BLOCK* block = description.first(row.block);
    look.file = description.family_file;
    // A missing settings block is counted as present, so this option row adds no second missing
    // report.
    if (!is_settings(block)) {
        // The settings block's own row reports it missing.
        look.present = true;
        return;
    }
    look.line = description.family_lines.block(block->index);
    const DEVDB_OB_DATA* option = devdb_settings_option(row, description);
    look.present = option != nullptr;
    // Only RULE shapes are judged. Other shapes just check that the option is there.
    if (option == nullptr || row.shape != S::RULE) return;
    look.problem = row.rule->option(row, *option, description, scene);
    // The order check runs only when the same-width rule found a difference.
    if (look.problem.has_value() && row.rule == &DEVDB_RULE_PAIR_SAME_WIDTH_AS_TOP)
        judge_header_order(row, *option, description, scene, look);
}

void look_description(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene, LOOK& look) {
    const DEVDB_REQ_DESCRIPTION& here = *scene.here;
    look.present = true;
    if (row.shape == S::RULE) {
        look.file = here.device_file;
        // The pair rule writes the line through the reference it is given.
        look.problem = row.rule->pair(scene, look.line);
        return;
    }
    // The block lies in a sector's description.
    look.file = here.family_file;
    if (scene.block != nullptr) look.line = here.family_lines.block(scene.block->index);
    // A block in the top description is a problem unless the scene is a sector, or a lone sector.
    if (scene.parent == nullptr && !scene.lone_sector) look.problem = "is in the top description";
}

}  // namespace

uint32_t devdb_settings_bytes(const DEVDB_REQ_DESCRIPTION& description, const DEVDB_BLOCK_INFO& block) {
    // Rounds the config width up to whole bytes: a width of 33 gives 5 bytes per word.
    const uint64_t word_bytes = (uint64_t{description.family_info().get_config_data_width()} + 7) / 8;
    // A CRC adds 4 bytes. For example, 10 words at 32 bits with a CRC gives 44. The 64-bit product
    // is narrowed to 32 bits.
    return static_cast<uint32_t>(block.get_length() * word_bytes + (block.get_crc() ? 4 : 0));
}

bool devdb_advanced_s4(const ORBEX_MGR_PARAM& options, uint32_t top_device) {
    // Mode 1 follows the device, mode 2 forces off and mode 3 forces on; any other mode uses the
    // advanced_s4 option.
    switch (options.s4_mode) {
    case 1:
        return !devdb_small_tk_device(top_device);
    case 2:
        return false;
    case 3:
        return true;
    default:
        return options.advanced_s4 != 0;
    }
}

std::optional<DEVDB_FINDING> devdb_requirement_finding(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene) {
    const DEVDB_REQ_DESCRIPTION* description = description_at(row, scene);
    // Rows about the description above a sector wait for the check that comes from it.
    if (description == nullptr) return std::nullopt;
    // These kinds read a block's own records and need a target block; the rest work on the
    // description as a whole.
    const bool of_block =
        row.kind == K::PARAMETER || row.kind == K::ARGUMENT || row.kind == K::INSTRUCTION || row.kind == K::FRAME;
    const DEVDB_REQ_BLOCK* target = of_block ? block_at(row, scene, *description) : nullptr;
    // A block the row reads that is not there is reported by the row that wants it.
    if (of_block && target == nullptr) return std::nullopt;
    // Conditions are tested after the target is found, so WITH tests can read the target when the
    // scene has no block.
    if (!applies(row, scene, target)) return std::nullopt;

    LOOK look;
    if (of_block) {
        // The judge's last block is the scene's block when there is one, otherwise the target
        // itself.
        const DEVDB_REQ_JUDGE judge{scene, *description, *target, scene.block != nullptr ? *scene.block : *target};
        look.block = target->type_name();
        switch (row.kind) {
        case K::PARAMETER:
            look_parameter(row, judge, look);
            break;
        case K::ARGUMENT:
            look_argument(row, judge, look);
            break;
        case K::INSTRUCTION:
            look_instruction(row, judge, look);
            break;
        default:
            look_frame(row, judge, look);
            break;
        }
    } else {
        // Rows not about a block are attributed to the scene's block, or failing that to its
        // group, or left unattributed.
        if (scene.block != nullptr) {
            look.block = scene.block->type_name();
        } else if (scene.group != nullptr) {
            look.block = fmt::format("group {}", scene.group);
        }
        switch (row.kind) {
        case K::OPTION:
            look_option(row, *description, scene, look);
            break;
        case K::DESCRIPTION:
        case K::TOP_DEVICE:
            look_description(row, scene, look);
            break;
        default:
            look_block(row, *description, look);
            break;
        }
    }

    // Optional rows, and shapes that absence already satisfies, give no finding when the thing is
    // missing.
    const bool absent_is_fine = !row.required || row.shape == S::ABSENT || row.shape == S::UNREAD ||
                                row.shape == S::ZERO || row.shape == S::UNSET;
    std::string reason;
    if (!look.present) {
        if (absent_is_fine) return std::nullopt;
        reason = "missing";
    } else if (look.problem) {
        reason = fmt::format("{}; expected {}", *look.problem, devdb_requirement_shape_text(row));
    } else {
        return std::nullopt;
    }
    std::vector<std::string> notes;
    // Notes are added in a fixed order: the condition, the LSM records, then the block whose scene
    // read another description. All of them share one parenthesis.
    if (row.when != W::ALWAYS) notes.push_back(when_reason(row, scene));
    if (scene.lsm_sectors != nullptr) notes.push_back("the sector-parameter records read it");
    if (description != scene.here && scene.block != nullptr) {
        notes.push_back(fmt::format("for block {} of {}", scene.block->type_name(), scene.here->family_file));
    }
    if (!notes.empty()) reason += fmt::format(" ({})", fmt::join(notes, "; "));
    return DEVDB_FINDING{
        look.file, look.line, look.block, devdb_requirement_subject(row), reason, row.warning && !look.fails};
}
