// A description pair's rules of its own: loading needs device parameters and device
// options that the family's option bits hold; a sector's header layouts match the top's.
#include "platform/devdb/devdb_rules_pair.h"

#include <fmt/format.h>

#include <algorithm>

#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;

class HAS_PARAMETERS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "at least one"; }
    PROBLEM pair(const DEVDB_REQ_SCENE& scene, uint32_t&) const override {
        if (!scene.here->device_info().get_parameter_list().empty()) return std::nullopt;
        return "are none";
    }
};

// Device options must each match a family option of OPTION_BITS, or loading ends.
class DEVICE_OPTIONS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "each the same as an option of the family's OPTION_BITS dynamic value (type, bit_index, word, "
               "bit_count)";
    }
    PROBLEM pair(const DEVDB_REQ_SCENE& scene, uint32_t& line) const override {
        const DEVDB_REQ_DESCRIPTION& description = *scene.here;
        const DEVDB_REQ_BLOCK* block = description.first(DEVDB_BLOCK_OPTION_BITS);
        const DEVDB_DYN_DATA* value = block != nullptr && block->record->is_settings()
                                          ? devdb_dyn_value_of(*block->record, DEVDB_DYN_DATA_OPTION_BITS)
                                          : nullptr;
        if (value == nullptr) return std::nullopt;
        const std::vector<DEVDB_OB_DATA*>& device_options = description.device_info().get_ob_list();
        for (uint32_t i = 0; i < device_options.size(); ++i) {
            const DEVDB_OB_DATA& wanted = *device_options[i];
            const auto same = [&](const DEVDB_OB_DATA* option) {
                return option->get_ob_data_type() == wanted.get_ob_data_type() &&
                       option->get_bit_index() == wanted.get_bit_index() && option->get_word() == wanted.get_word() &&
                       option->get_bit_count() == wanted.get_bit_count();
            };
            if (std::none_of(value->get_ob_list().begin(), value->get_ob_list().end(), same)) {
                line = description.device_lines.device_option(i);
                return fmt::format("include {} (bit {}, word {}, {} bits), which matches none",
                                   orbex_table_name(s_option_bit_type_names, wanted.get_ob_data_type()),
                                   wanted.get_bit_index(), wanted.get_word(), wanted.get_bit_count());
            }
        }
        return std::nullopt;
    }
};

// The packet-header writers fix each field's width on first use in the process: a layout
// that differs from the top's is a warning where the library's order writes the narrower
// first and an error where it writes the wider first (the finding judges the order).
class SAME_WIDTH_AS_TOP final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "as many bits as the same option of the top family description (the header writers fix each "
               "field's width on first use: a layout narrower than the first one written fails, a wider one "
               "writes only that many bits); an error where the library's order (the top's blocks in file order, "
               "each element block's sectors at its place, then the groups) writes the wider layout first, "
               "else a warning";
    }
    PROBLEM option(const DEVDB_REQUIREMENT& row, const DEVDB_OB_DATA& option, const DEVDB_REQ_DESCRIPTION& description,
                   const DEVDB_REQ_SCENE& scene) const override {
        if (scene.top == nullptr || scene.top == &description) return std::nullopt;
        const DEVDB_OB_DATA* top_option = devdb_settings_option(row, *scene.top);
        if (top_option == nullptr || top_option->get_bit_count() == option.get_bit_count()) return std::nullopt;
        return fmt::format("is {} bits wide, {} bits in {}", option.get_bit_count(), top_option->get_bit_count(),
                           scene.top->family_file);
    }
};

const HAS_PARAMETERS has_parameters{};
const DEVICE_OPTIONS device_options{};
const SAME_WIDTH_AS_TOP same_width_as_top{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_PAIR_HAS_PARAMETERS = has_parameters;
const DEVDB_REQ_RULE& DEVDB_RULE_PAIR_DEVICE_OPTIONS = device_options;
const DEVDB_REQ_RULE& DEVDB_RULE_PAIR_SAME_WIDTH_AS_TOP = same_width_as_top;
