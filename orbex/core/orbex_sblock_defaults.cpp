// Laying the option defaults into a settings block: which options a caller's shadow
// masks protect, the defaults of all others, and the link each value takes from its
// first linked option.
#include <string>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_manager.h"

void ORBEX_SBLOCK::set_option_shadow_mask(const std::string& dyn_name, const uint8_t* mask, uint32_t bit_size) {
    DEVDB_DYN_DATA* dyn = get_dyn_data_by_name(dyn_name);
    if (dyn == nullptr) return;
    ORBEX_REQUIRE(bit_size != 0, "bit_size > 0");
    ORBEX_CHECK(mask != nullptr);
    // The first mask of a value stays; the block-wide bit count is the last one given.
    m_shadow_masks.try_emplace(dyn, mask);
    m_shadow_bit_size = bit_size;
}

void ORBEX_SBLOCK::process_shadow_masks() {
    for (const auto& [dyn, mask] : m_shadow_masks) {
        for (DEVDB_OB_DATA* option : dyn->get_ob_list()) {
            // An option's first evaluation stays for the block's life, so a borrowed mask
            // is read only until each of its options has been seen once.
            if (m_shadowed_options.count(option) != 0) continue;
            const uint64_t first = option->get_bit_index();
            const uint64_t bits = option->get_bit_count();
            // Every mask is read with the block's one bit count, the last one given: the
            // caller's mask covers every bit of each option that starts below it.
            const bool shadowed = first < m_shadow_bit_size && are_bits_set(mask, first, bits);
            m_shadowed_options.emplace(option, shadowed);
        }
    }
}

bool ORBEX_SBLOCK::process_dyn() {
    for (DEVDB_DYN_DATA* dyn : m_dyn_values) {
        ORBEX_REQUIRE(dyn != nullptr, "dyn_data != nullptr");
        std::string dyn_name;
        for (DEVDB_OB_DATA* option : dyn->get_ob_list()) {
            const auto shadowed = m_shadowed_options.find(option);
            if (shadowed != m_shadowed_options.end() && shadowed->second) continue;
            if (dyn_name.empty()) {
                const bool named = DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA,
                                                                            dyn->get_dyn_data_type(), &dyn_name);
                ORBEX_REQUIRE(named,
                              "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA, "
                              "dyn_data->get_dyn_data_type(), &dyn_name)");
            }
            uint32_t default_bits = 0;
            const uint8_t* defaults = option->get_data(default_bits);
            write_dyn_value(dyn_name, defaults, option->get_bit_index(), default_bits, nullptr);
            // One link per value: the first linked option's.
            if (option->get_link() != 0) {
                m_links.try_emplace(dyn,
                                    LINK_ENTRY{option->get_link(), option->get_bit_index(), default_bits, dyn_name});
            }
        }
    }
    return true;
}
