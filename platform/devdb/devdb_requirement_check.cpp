// The check of a description pair: load it as the generator does, hand the device
// parameters and arguments to the blocks, and run every list that applies to the pair,
// its data blocks, its sector arrays (and, through the host's namer, their sectors) and
// the sector groups the host builds.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "orbex/orbex_internal_error.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_requirement_scene.h"
#include "platform/devdb/devdb_requirement_shapes.h"
#include "platform/devdb/devdb_requirement_warnings.h"
#include "platform/devdb/devdb_requirements.h"
#include "platform/devdb/devdb_settings_facts.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

using FINDINGS = std::vector<DEVDB_FINDING>;

constexpr const char* DEVICE_FAMILY = "device family";

// A description as the generator loads it; where it does not load, a finding with the
// loader's reason instead of its line on standard error.
std::unique_ptr<DEVDB_INFO> load(const std::string& file, const char* section, FINDINGS& findings) {
    DEVDB_LOADED loaded = DEVDB_DATA_SERVER::load_quietly(file, false);
    if (loaded.missing) {
        findings.push_back({file, 0, "", section, fmt::format("missing (no description, also tried {}.ddb)", file)});
    } else if (!loaded.info) {
        findings.push_back({loaded.source, 0, "", section, "does not load: " + loaded.error});
    }
    return std::move(loaded.info);
}

DEVDB_REQ_BLOCK* first_block(std::vector<DEVDB_REQ_BLOCK>& blocks, uint32_t type) {
    for (DEVDB_REQ_BLOCK& block : blocks) {
        if (block.record->get_block_type() == type) return &block;
    }
    return nullptr;
}

// The blocks the generator makes, each with the parameters and arguments it receives:
// those of its type when it is the first data or element block of the type.
std::unique_ptr<DEVDB_REQ_DESCRIPTION> describe(std::unique_ptr<DEVDB_INFO> family, std::unique_ptr<DEVDB_INFO> device,
                                                const ORBEX_MGR_PARAM& options) {
    auto description = std::make_unique<DEVDB_REQ_DESCRIPTION>();
    description->family_file = family->get_source();
    description->device_file = device->get_source();
    const std::vector<DEVDB_BLOCK_INFO*>& records = family->get_family_info()->get_block_list();
    for (uint32_t i = 0; i < records.size(); ++i) {
        const uint32_t type = records[i]->get_block_type();
        if (type < ORBEX_BLOCK_TYPE_COUNT && options.skip_block[type] != 0) continue;
        description->blocks.push_back({records[i], i, {}, {}});
    }
    const DEVDB_DEVICE_INFO& section = *device->get_device_info();
    for (const DEVDB_PARAMETER* param : section.get_parameter_list()) {
        DEVDB_REQ_BLOCK* block = first_block(description->blocks, param->get_block_type());
        if (block != nullptr && !block->record->is_settings()) block->params.push_back(param);
    }
    for (const DEVDB_ARG* arg : section.get_arg_list()) {
        DEVDB_REQ_BLOCK* block = first_block(description->blocks, arg->get_block_type());
        if (block != nullptr && !block->record->is_settings()) block->args.push_back(arg);
    }
    description->family_lines.read(description->family_file);
    description->device_lines.read(description->device_file);
    description->family = std::move(family);
    description->device = std::move(device);
    return description;
}

// Loads a pair; nothing, with findings, when a file does not load or lacks its section.
std::unique_ptr<DEVDB_REQ_DESCRIPTION> load_pair(const std::string& family_file, const std::string& device_file,
                                                 const ORBEX_MGR_PARAM& options, FINDINGS& findings) {
    std::unique_ptr<DEVDB_INFO> family = load(family_file, "family description", findings);
    std::unique_ptr<DEVDB_INFO> device = load(device_file, "device description", findings);
    if (family && family->get_family_info() == nullptr) {
        findings.push_back({family->get_source(), 0, "", "family description", "has no info section"});
        family.reset();
    }
    if (device && device->get_device_info() == nullptr) {
        findings.push_back({device->get_source(), 0, "", "device description", "has no device section"});
        device.reset();
    }
    if (!family || !device) return nullptr;
    // A device of another family loads: the generator hands its parameters and
    // arguments to the family's blocks by block type. Most likely a mistake, it is said
    // as a warning here; `settle_device_family` makes it an error when the pair then
    // fails.
    const uint32_t family_type = family->get_family_info()->get_family_type();
    const uint32_t device_family = device->get_device_info()->get_family_type();
    if (device_family != family_type) {
        findings.push_back({device->get_source(), 0, "", DEVICE_FAMILY,
                            fmt::format("is {}, but family description {} describes family {}",
                                        orbex_table_name(s_family_type_names, device_family), family->get_source(),
                                        orbex_table_name(s_family_type_names, family_type)),
                            true});
    }
    return describe(std::move(family), std::move(device), options);
}

// The device-family finding of a pair among `findings` (those from the pair's load on):
// an error when any other error follows it, as the pair then fails, else a warning.
void settle_device_family(FINDINGS& findings, size_t from) {
    const auto family = std::find_if(findings.begin() + static_cast<std::ptrdiff_t>(from), findings.end(),
                                     [](const DEVDB_FINDING& f) { return f.name == DEVICE_FAMILY; });
    if (family == findings.end()) return;
    family->warning = std::none_of(family + 1, findings.end(), [](const DEVDB_FINDING& f) { return !f.warning; });
}

// A block type given to more than one block. The generator finds a block by its type,
// so only the first receives the device's parameters and arguments and can be reached
// by name: a later data or element block of the type is an error (its frames would run
// without their parameters, its sectors could not be reached); a later settings block
// is a warning (it is written as it stands, and option writes go to the first).
// A later block of a type receives no parameters or arguments and cannot be reached by
// name; the generator still makes it, and processes it when it is a data block.
// `processing_fails` gives the first error of a data block processed that way, if any.
void block_twice_findings(const DEVDB_REQ_DESCRIPTION& description,
                          const std::function<std::optional<DEVDB_FINDING>(const DEVDB_REQ_BLOCK&)>& processing_fails,
                          FINDINGS& findings) {
    std::map<uint32_t, uint32_t> first_of;
    for (const DEVDB_REQ_BLOCK& block : description.blocks) {
        const auto [at, inserted] = first_of.emplace(block.record->get_block_type(), block.index);
        if (inserted) continue;
        const bool settings = block.record->is_settings();
        std::string reason = fmt::format(
            "given twice: the generator finds a block by its type, so only the first "
            "(line {}) {}",
            description.family_lines.block(at->second),
            settings ? "receives option writes" : "receives parameters and arguments and can be reached by name");
        std::optional<DEVDB_FINDING> failure;
        if (!settings && block.record->get_frame_info() != nullptr) failure = processing_fails(block);
        if (failure)
            reason += fmt::format("; this one is processed without them: {} {}", failure->name, failure->reason);
        findings.push_back({description.family_file, description.family_lines.block(block.index), block.type_name(),
                            "block " + block.type_name(), reason, !failure});
    }
}

// A constant past its settings block loads, and processing the block then fails at it:
// the first such constant of each block is an error.
void constant_findings(const DEVDB_REQ_DESCRIPTION& description, FINDINGS& findings) {
    const uint64_t word_bytes = (uint64_t{description.family_info().get_config_data_width()} + 7) / 8;
    for (const DEVDB_REQ_BLOCK& block : description.blocks) {
        if (!block.record->is_settings()) continue;
        const uint64_t block_bytes = uint64_t{block.record->get_length()} * word_bytes;
        for (const DEVDB_CONST_DATA* constant : block.record->get_const_list()) {
            if (devdb_constant_fits(constant->get_offset(), word_bytes, block_bytes)) continue;
            findings.push_back({description.family_file, description.family_lines.block(block.index), block.type_name(),
                                fmt::format("constant at word offset {}", constant->get_offset()),
                                fmt::format("is past the block's {} bytes: processing the block fails", block_bytes)});
            break;
        }
    }
}

class CHECKER {
public:
    explicit CHECKER(const DEVDB_CHECK_SETTINGS& settings) : m_settings(settings) {}

    FINDINGS run(const std::string& family_file, const std::string& device_file) {
        FINDINGS load_findings;
        std::unique_ptr<DEVDB_REQ_DESCRIPTION> top =
            load_pair(family_file, device_file, m_settings.options, load_findings);
        const size_t pair_from = m_findings.size();
        for (DEVDB_FINDING& finding : load_findings) add(std::move(finding));
        if (!top) return std::move(m_findings);
        m_checked.insert({top->family_file, top->device_file});
        DEVDB_REQ_SCENE scene;
        scene.here = top.get();
        scene.top = top.get();
        scene.lone_sector = m_settings.sector;
        scene.options = &m_settings.options;
        scene.sector_options = &m_settings.sector_options;
        scene.top_device = m_settings.top_device_type;
        if (m_settings.sector_files) scene.sector_files = &m_settings.sector_files;
        scene.custom_frame_sizes = &m_settings.custom_frame_sizes;
        if (!m_settings.sector) scene.group_types = &m_settings.group_types;
        check_description(scene);
        if (!m_settings.sector) {
            for (const std::string& group : m_settings.group_types) run_lists(DEVDB_REQ_SCOPE::GROUP, group, scene);
        }
        settle_device_family(m_findings, pair_from);
        return std::move(m_findings);
    }

private:
    void add(DEVDB_FINDING finding) {
        // A warning never hides a break of the same name.
        if (m_seen.insert({finding.file, finding.block, finding.name, finding.warning}).second)
            m_findings.push_back(std::move(finding));
    }

    // The first error the rows of the block's frame type find in it.
    static std::optional<DEVDB_FINDING> first_frame_error(DEVDB_REQ_SCENE scene, const DEVDB_REQ_BLOCK& block) {
        scene.block = &block;
        const uint32_t frame_type = block.record->get_frame_info()->get_frame_type();
        for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
            if (list.scope != DEVDB_REQ_SCOPE::FRAME_TYPE || list.frame_type != frame_type) continue;
            for (const DEVDB_REQUIREMENT& row : list.rows) {
                std::optional<DEVDB_FINDING> finding = devdb_requirement_finding(row, scene);
                if (finding && !finding->warning) return finding;
            }
        }
        return std::nullopt;
    }

    // Runs the lists of a scope (of one group type, for the group scopes) at a scene.
    void run_lists(DEVDB_REQ_SCOPE scope, const std::string& group, DEVDB_REQ_SCENE scene) {
        for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
            if (list.scope != scope || (list.group != nullptr && group != list.group)) continue;
            scene.group = list.group;
            for (const DEVDB_REQUIREMENT& row : list.rows) {
                if (std::optional<DEVDB_FINDING> finding = devdb_requirement_finding(row, scene)) add(*finding);
            }
        }
    }

    void check_description(DEVDB_REQ_SCENE scene) {
        scene.block = nullptr;
        run_lists(DEVDB_REQ_SCOPE::DESCRIPTION, "", scene);
        FINDINGS twice;
        block_twice_findings(
            *scene.here, [&](const DEVDB_REQ_BLOCK& block) { return first_frame_error(scene, block); }, twice);
        for (DEVDB_FINDING& finding : twice) add(std::move(finding));
        FINDINGS constants;
        constant_findings(*scene.here, constants);
        for (DEVDB_FINDING& finding : constants) add(std::move(finding));
        FINDINGS warnings;
        devdb_requirement_warnings(*scene.here, *scene.options, warnings);
        for (DEVDB_FINDING& warning : warnings) add(std::move(warning));
        std::set<uint32_t> seen_types;
        for (const DEVDB_REQ_BLOCK& block : scene.here->blocks) {
            // A later block of a type is reported as given twice, and nothing else is
            // said of it: it would be checked without the parameters it cannot receive.
            if (!seen_types.insert(block.record->get_block_type()).second) continue;
            scene.block = &block;
            if (const DEVDB_FRAME_INFO* frame = block.record->get_frame_info()) {
                for (const DEVDB_REQUIREMENT_LIST& list : devdb_requirement_lists()) {
                    if (list.scope != DEVDB_REQ_SCOPE::FRAME_TYPE || list.frame_type != frame->get_frame_type())
                        continue;
                    for (const DEVDB_REQUIREMENT& row : list.rows) {
                        if (std::optional<DEVDB_FINDING> finding = devdb_requirement_finding(row, scene)) add(*finding);
                    }
                }
            } else if (!block.record->is_settings() && block.param(DEVDB_PARAMETER_ARRAY_COUNT) != nullptr) {
                run_lists(DEVDB_REQ_SCOPE::SECTOR_ARRAY, "", scene);
                check_sectors(scene, block);
            }
        }
    }

    // The grid positions (y x X + x) that load one sector pair, and those of them whose
    // LSM records read it.
    struct SECTOR_POSITIONS {
        std::vector<uint64_t> all;
        std::vector<uint64_t> lsm;
    };

    // Every sector of an element block, x outer and y inner as the sector set-up loads
    // them; each distinct pair of files once.
    void check_sectors(const DEVDB_REQ_SCENE& scene, const DEVDB_REQ_BLOCK& element) {
        if (!m_settings.sector_files) return;
        const std::vector<uint32_t> count = devdb_param_values(*element.param(DEVDB_PARAMETER_ARRAY_COUNT));
        if (count.size() < 2) return;
        // The sector set-up refuses a grid without a CNOC address for every sector, which
        // the sector-array rows report; only a grid it takes is walked.
        uint32_t cnoc_width = 0;
        const uint64_t cnoc_rows =
            DEVDB_MANAGER::get_uint_arg_list(element.arg(DEVDB_ARGUMENT_CNOC_ADDRESSES), cnoc_width).size();
        if (uint64_t{count[0]} * count[1] > cnoc_rows || cnoc_width < 3) return;
        // Nor a grid past the set-up's limit, which the ARRAY_COUNT rows report.
        if (uint64_t{count[0]} * count[1] > DEVDB_MAX_SECTORS) return;
        const DEVDB_PARAMETER* types_param = element.param(DEVDB_PARAMETER_ARRAY_TYPE);
        const std::vector<uint32_t> types =
            types_param != nullptr ? devdb_param_values(*types_param) : std::vector<uint32_t>{};
        const DEVDB_REQ_DESCRIPTION& here = *scene.here;
        const std::vector<bool> records = lsm_records(scene, element, uint64_t{count[0]} * count[1]);
        // Each distinct pair once, in the order the set-up first loads it, with the
        // positions that load it.
        std::vector<std::pair<DEVDB_SECTOR_FILES, SECTOR_POSITIONS>> pairs;
        for (uint32_t x = 0; x < count[0]; ++x) {
            for (uint32_t y = 0; y < count[1]; ++y) {
                const uint64_t index = x + uint64_t{y} * count[0];
                // A refused array type is the ARRAY_TYPE row's finding.
                bool refused = false;
                const std::optional<DEVDB_SECTOR_FILES> files = devdb_name_sector(
                    m_settings.sector_files, here, element, x, y, index < types.size() ? types[index] : 0, refused);
                if (!files) continue;
                auto known = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) {
                    return pair.first.family == files->family && pair.first.device == files->device;
                });
                if (known == pairs.end()) {
                    if (m_checked.count({files->family, files->device}) != 0) continue;
                    known = pairs.insert(pairs.end(), {*files, {}});
                }
                known->second.all.push_back(index);
                if (records[index]) known->second.lsm.push_back(index);
            }
        }
        for (const auto& [files, positions] : pairs) {
            if (!m_checked.insert({files.family, files.device}).second) continue;
            check_sector(scene, element, files, positions);
        }
    }

    // The grid positions of a sector array whose LSM records the description's
    // TK_FW_PARAMS blocks build (fw_type 0): a sector there, its CNOC x in a block's window.
    static std::vector<bool> lsm_records(const DEVDB_REQ_SCENE& scene, const DEVDB_REQ_BLOCK& element,
                                         uint64_t sectors) {
        std::vector<bool> records(sectors, false);
        if (element.record->get_block_type() != DEVDB_BLOCK_SECTOR_ARRAY || scene.options->fw_type != ORBEX_TK_LSM_FW)
            return records;
        std::vector<uint32_t> header_sizes;
        for (const DEVDB_REQ_BLOCK& block : scene.here->blocks) {
            const DEVDB_FRAME_INFO* frame = block.record->get_frame_info();
            if (frame != nullptr && frame->get_frame_type() == DEVDB_FRAME_TK_FW_PARAMS)
                header_sizes.push_back(frame->get_header_size());
        }
        uint32_t width = 0;
        const std::vector<const uint32_t*>& cnoc =
            DEVDB_MANAGER::get_uint_arg_list(element.arg(DEVDB_ARGUMENT_CNOC_ADDRESSES), width);
        for (uint64_t k = 0; k < sectors && k < cnoc.size() && width >= 2; ++k) {
            records[k] = std::any_of(header_sizes.begin(), header_sizes.end(), [&](uint32_t header_size) {
                return devdb_lsm_record_built(header_size, cnoc[k][0], cnoc[k][1]);
            });
        }
        return records;
    }

    void check_sector(const DEVDB_REQ_SCENE& above, const DEVDB_REQ_BLOCK& element, const DEVDB_SECTOR_FILES& files,
                      const SECTOR_POSITIONS& positions) {
        FINDINGS load_findings;
        std::unique_ptr<DEVDB_REQ_DESCRIPTION> sector =
            load_pair(files.family, files.device, m_settings.sector_options, load_findings);
        const size_t pair_from = m_findings.size();
        for (DEVDB_FINDING& finding : load_findings) add(std::move(finding));
        if (!sector) return;
        check_sector_pair(above, element, *sector, files, positions);
        settle_device_family(m_findings, pair_from);
    }

    void check_sector_pair(const DEVDB_REQ_SCENE& above, const DEVDB_REQ_BLOCK& element,
                           const DEVDB_REQ_DESCRIPTION& sector, const DEVDB_SECTOR_FILES& files,
                           const SECTOR_POSITIONS& positions) {
        m_checked.insert({sector.family_file, sector.device_file});
        DEVDB_REQ_SCENE scene = above;
        scene.here = &sector;
        scene.parent = above.here;
        scene.element = &element;
        scene.lone_sector = false;
        scene.options = &m_settings.sector_options;
        scene.top_device = above.here->device_info().get_device_type();
        scene.loading.push_back(files.device);
        scene.sector_positions = &positions.all;
        check_description(scene);

        // The LSM records are built by the generator above, with its options.
        if (!positions.lsm.empty()) {
            DEVDB_REQ_SCENE records = scene;
            records.block = nullptr;
            records.options = above.options;
            records.lsm_sectors = &positions.lsm;
            run_lists(DEVDB_REQ_SCOPE::LSM_SECTOR, "", records);
        }

        // The groups are made from the top generator and read its options.
        if (above.parent != nullptr) return;
        scene.options = &m_settings.options;
        for (const std::string& group : m_settings.group_types) {
            uint32_t type = 0;
            if (!DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_BLOCK, group, &type)) continue;
            // A sector without a data block of the group's type is the member row's
            // finding; the rows of the block itself then have nothing to read.
            const DEVDB_REQ_BLOCK* member = sector.first(type);
            const bool data = member != nullptr && member->record->get_frame_info() != nullptr;
            scene.block = data ? member : nullptr;
            run_lists(DEVDB_REQ_SCOPE::GROUP_BLOCK, group, scene);
        }
    }

    const DEVDB_CHECK_SETTINGS& m_settings;
    FINDINGS m_findings;
    std::set<std::tuple<std::string, std::string, std::string, bool>> m_seen;
    std::set<std::pair<std::string, std::string>> m_checked;
};

}  // namespace

bool devdb_lsm_record_built(uint32_t header_size, uint32_t cnoc_x, uint32_t cnoc_y) {
    if (cnoc_x == DEVDB_NO_SECTOR_CNOC && cnoc_y == DEVDB_NO_SECTOR_CNOC) return false;
    const DEVDB_CNOC_X_WINDOW window = devdb_lsm_cnoc_x_window(header_size);
    return cnoc_x >= window.lowest && cnoc_x < window.limit;
}

std::optional<DEVDB_SECTOR_FILES> devdb_name_sector(const DEVDB_SECTOR_NAMER& namer, const DEVDB_REQ_DESCRIPTION& here,
                                                    const DEVDB_REQ_BLOCK& element, uint32_t x, uint32_t y,
                                                    uint32_t array_type, bool& refused) {
    const DEVDB_SECTOR_PLACE place{here.family_file,
                                   here.family_info().get_family_type(),
                                   here.device_info().get_device_type(),
                                   element.type_name(),
                                   x,
                                   y,
                                   array_type};
    refused = false;
    try {
        return namer(place);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION&) {
        refused = true;
        return std::nullopt;
    }
}

const DEVDB_PARAMETER* DEVDB_REQ_BLOCK::param(uint32_t type) const {
    for (const DEVDB_PARAMETER* p : params) {
        if (p->get_parameter_type() == type) return p;
    }
    return nullptr;
}

const DEVDB_ARG* DEVDB_REQ_BLOCK::arg(uint32_t type) const {
    for (const DEVDB_ARG* a : args) {
        if (a->get_arg_type() == type) return a;
    }
    return nullptr;
}

std::string DEVDB_REQ_BLOCK::type_name() const {
    return orbex_table_name(s_block_type_names, record->get_block_type());
}

const DEVDB_REQ_BLOCK* DEVDB_REQ_DESCRIPTION::first(uint32_t type) const {
    for (const DEVDB_REQ_BLOCK& block : blocks) {
        if (block.record->get_block_type() == type) return &block;
    }
    return nullptr;
}

const DEVDB_REQ_BLOCK* DEVDB_REQ_DESCRIPTION::first(const char* type_name) const {
    uint32_t type = 0;
    if (type_name == nullptr || !DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_BLOCK, type_name, &type))
        return nullptr;
    return first(type);
}

std::vector<DEVDB_FINDING> DEVDB_REQUIREMENTS::check(const std::string& family_file, const std::string& device_file,
                                                     const DEVDB_CHECK_SETTINGS& settings) {
    return CHECKER(settings).run(family_file, device_file);
}

namespace {

std::string finding_line(const DEVDB_FINDING& finding) {
    std::string where = finding.file;
    if (finding.line != 0) where += fmt::format(":{}", finding.line);
    const std::string block = finding.block.empty() ? "" : "block " + finding.block + ": ";
    return fmt::format("{}: {}{} {}\n", where, block, finding.name, finding.reason);
}

}  // namespace

size_t DEVDB_REQUIREMENTS::errors(const std::vector<DEVDB_FINDING>& findings) {
    return static_cast<size_t>(
        std::count_if(findings.begin(), findings.end(), [](const DEVDB_FINDING& f) { return !f.warning; }));
}

std::string DEVDB_REQUIREMENTS::format(const std::vector<DEVDB_FINDING>& findings) {
    const size_t count = errors(findings);
    if (count == 0) return "";
    std::string message = fmt::format("The descriptions do not give what the library needs ({} problem{}):\n", count,
                                      count == 1 ? "" : "s");
    for (const DEVDB_FINDING& finding : findings) {
        if (!finding.warning) message += "  " + finding_line(finding);
    }
    return message;
}

std::string DEVDB_REQUIREMENTS::format_warnings(const std::vector<DEVDB_FINDING>& findings) {
    std::string message;
    for (const DEVDB_FINDING& finding : findings) {
        if (finding.warning) message += "warning: " + finding_line(finding);
    }
    return message;
}
