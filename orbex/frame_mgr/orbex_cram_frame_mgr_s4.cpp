// S4 coding of a YW frame: the DRAs of the frame's mask are re-laid with every pair of
// RBF bits as a 4-bit code, so each such DRA takes twice its words; a mixed pair takes
// its code from the S4 sources of the bit that is set.
#include <cstring>

#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"

namespace {

// A walk over a DRA's bit list (ascending bit indexes) that only moves forward: it
// stops at the first entry not below `bit`, so an index smaller than one sought
// earlier in the slot is not found again.
const S4_SII_BIT* walk_to(const S4_SII_BIT_LIST& list, size_t& position, uint32_t bit) {
    while (position < list.size() && list[position]->get_bit() < bit) ++position;
    return position < list.size() && list[position]->get_bit() == bit ? list[position] : nullptr;
}

bool has_dra(uint32_t mask, uint32_t dra) {
    return ((mask >> dra) & 1) != 0;
}

}  // namespace

void ORBEX_CRAM_FRAME_MGR::check_s4_lists(uint8_t s4_dras, const S4_LISTS* s4_lists, uint32_t dra_mask) const {
    if (s4_dras == 0) {
        ORBEX_REQUIRE(m_dra_fake_s4_segment != 0 && s4_lists == nullptr,
                      "m_dra_fake_s4_segment != 0 && s2_bits_list == NULL");
    } else {
        ORBEX_REQUIRE(s4_lists != nullptr && s4_lists->size() == m_member.dras_count,
                      "s2_bits_list->size() == m_member.dras_count");
    }
    for (uint32_t slot = 0; slot < m_member.dras_count; ++slot) {
        const uint32_t dra = m_member.dras_order[slot];
        if (has_dra(s4_dras, dra)) {
            const S4_SII_BIT_LIST* list = s4_lists->at(dra);
            ORBEX_REQUIRE(list != nullptr && !list->empty(), "s2_bits_list->at(effective_dra)->size() > 0");
        } else if (has_dra(dra_mask, dra)) {
            ORBEX_REQUIRE(s4_lists == nullptr || s4_lists->at(dra) == nullptr,
                          "s2_bits_list == NULL || s2_bits_list->at(effective_dra) == NULL");
        } else if (s4_dras != 0) {
            ORBEX_REQUIRE(s4_lists->at(dra) == nullptr, "s2_bits_list->at(effective_dra) == NULL");
        }
    }
}

ORBEX_CRAM_FRAME_MGR::FRAME_CORE ORBEX_CRAM_FRAME_MGR::code_s4_dras(const uint8_t* core, uint32_t sof_frame,
                                                                    const S4_LISTS* s4_lists, uint32_t dra_mask,
                                                                    const FRAME_OPTIONS& options) const {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const uint8_t s4_dras = m.dra_s4_info[sof_frame];
    check_s4_lists(s4_dras, s4_lists, dra_mask);

    uint64_t words = 0;
    for (uint32_t slot = 0; slot < m.dras_count; ++slot) {
        const uint32_t dra = m.dras_order[slot];
        words += uint64_t{m.dras[dra]} * (has_dra(dra_mask, dra) ? 2 : 1);
    }
    const uint64_t out_bytes = words * m.config_width_bytes;
    FRAME_CORE result{std::make_unique<uint8_t[]>(out_bytes), static_cast<uint32_t>(words * m.config_data_width)};

    const uint64_t core_bytes = m.bs_frame_bits / 8;
    uint64_t out = 0;
    for (uint32_t slot = 0; slot < m.dras_count; ++slot) {
        const uint32_t dra = m.dras_order[slot];
        const uint64_t source = uint64_t{slot} * m.dra_bits / 8;
        const uint64_t length = uint64_t{m.dras[dra]} * m.config_width_bytes;
        // A DRA larger than the slot it sits in would be read past the frame's end.
        ORBEX_REQUIRE(source + length <= core_bytes, "source_offset + length <= core_bytes");
        if (!has_dra(dra_mask, dra)) {
            std::memcpy(result.data.get() + out, core + source, length);
            out += length;
            continue;
        }
        const bool fake = !has_dra(s4_dras, dra);
        code_s4_slot(core, slot, dra, fake ? nullptr : s4_lists->at(dra), fake, result.data.get() + out, options);
        out += 2 * length;
    }
    return result;
}

void ORBEX_CRAM_FRAME_MGR::code_s4_slot(const uint8_t* core, uint32_t slot, uint32_t dra, const S4_SII_BIT_LIST* list,
                                        bool fake, uint8_t* out, const FRAME_OPTIONS& options) const {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const std::span<const uint8_t> core_bits(core, m.bs_frame_bits / 8);
    const ORBEX_CRAM_IMAGE_VIEW image{m.image_data, m.image_frame_count, m.image_frame_bits};
    const uint64_t slot_first = uint64_t{slot} * m.dra_bits;
    const uint64_t slot_bits = uint64_t{m.dras[dra]} * m.config_data_width;
    size_t checked_position = 0;
    size_t partner_position = 0;
    for (uint64_t bit = 0; bit < slot_bits; bit += 2) {
        uint64_t index = slot_first + bit;
        const uint32_t pair = read_bit_run(core_bits, index, 2, true);
        uint32_t code = pair;
        if (remap_s4_value_code(code, fake)) {
            // The pair's set bit is looked up; its partner is the bit that is clear.
            const uint64_t set_rbf = slot_first + bit + (pair == 1 ? 0 : 1);
            const uint64_t clear_rbf = slot_first + bit + (pair == 1 ? 1 : 0);
            ORBEX_REQUIRE(set_rbf < m.rbf_to_sof_map_size && clear_rbf < m.rbf_to_sof_map_size,
                          "rbf_index < rbf_to_sof_map_size");
            const uint32_t checked = m.rbf_to_sof_map[set_rbf];
            const uint32_t partner = m.rbf_to_sof_map[clear_rbf];
            ORBEX_REQUIRE(checked != RBF_TO_SOF_SKIP_CONV_DUMMY, "s2_checked_bit_index != RBF_TO_SOF_SKIP_CONV_DUMMY");
            if (const S4_SII_BIT* entry = walk_to(*list, checked_position, checked)) {
                if (const auto source_code = s4_source_code(*entry, image)) code = *source_code;
            } else if (options.s4_pair_check && partner != UINT32_MAX) {
                if (const S4_SII_BIT* partner_entry = walk_to(*list, partner_position, partner)) {
                    if (!options.s4_pair_bits || s4_source_code(*partner_entry, image).has_value()) code = 0;
                }
            }
        }
        const uint64_t pair_index = bit / 2;
        out[pair_index / 2] |= static_cast<uint8_t>(code << (4 * (pair_index % 2)));
    }
}
