// A TALVIK sector holding one CSR block, described in memory and loaded through a sector
// generator inside an element block whose generator holds the CNOC and CNT header
// blocks, as the CSR managers find them. Shared by the TK CSR and TK UIB CSR tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/byte_bits.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_frame_fields.h"
#include "tests/fixtures/tk_header_blocks.h"
#include "tests/fixtures/tk_header_fields.h"

namespace tk_csr_test {

struct TK_CSR_SECTOR_SPEC {
    std::string block = "AIB_CSR";
    std::string frame_type = "TK_CSR";
    uint32_t subtype = 0;
    uint32_t core_words = 16;
    std::optional<std::vector<uint32_t>> chains;      // CSR_OFFSETS; none: no parameter
    std::string channel_map;                          // a CHANNEL_MAP argument's body, or none
    std::optional<std::vector<uint32_t>> aux_master;  // the element block's IOSSM_AUX_MASTER
    uint32_t grid_width = 2;                          // the element block's ARRAY_COUNT[0]
    uint32_t grid_x = 0;                              // the sector's grid position while it loads
    uint32_t grid_y = 0;
    uint32_t cnoc_x = 5;  // its CNOC address afterwards
    uint32_t cnoc_y = 2;
    bool header_blocks = true;  // the element block's generator has CNOC_HEADER and CNT_HEADER
    bool in_sector = true;      // false: a lone generator outside any element block

    std::string family_text() const {
        return tk_sector_family_text(tk_sector_block_text(block, frame_type, core_words, subtype));
    }
    std::string device_text() const {
        // A description needs a parameter; this one no CSR manager reads.
        std::string entries = parameter_text("CRAM_ALGO", block, values_text({0}));
        if (chains) entries += parameter_text("CSR_OFFSETS", block, values_text(*chains));
        if (!channel_map.empty()) entries += argument_text("CHANNEL_MAP", block, channel_map);
        return tk_sector_device_text(entries);
    }
};

class TK_CSR_SECTOR {
public:
    explicit TK_CSR_SECTOR(const TK_CSR_SECTOR_SPEC& spec) {
        const std::string stem = unique_memory_path("tk_csr");
        load(m_top, stem + "_top", tk_header_chip_family_text(spec.header_blocks), tk_header_chip_device_text());

        param(DEVDB_PARAMETER_ARRAY_COUNT, {spec.grid_width, 1});
        if (spec.aux_master) param(DEVDB_PARAMETER_IOSSM_AUX_MASTER, *spec.aux_master);
        if (spec.in_sector) {
            m_sector = std::make_unique<ORBEX_MBLOCK>(spec.grid_x, spec.grid_y, &m_eblock);
        } else {
            m_lone = std::make_unique<ORBEX_GEN>();
        }
        load(gen(), stem + "_sector", spec.family_text(), spec.device_text());
        if (m_sector) m_sector->set_cnoc(spec.cnoc_x, spec.cnoc_y, false);
        block = dynamic_cast<ORBEX_DBLOCK*>(gen().get_block(spec.block, false));
    }

    ORBEX_GEN& gen() { return m_sector ? *m_sector->sector_gen() : *m_lone; }
    ORBEX_MGR_PARAM& param() { return *gen().get_mgr_param(); }
    template <typename MGR>
    MGR* mgr() const {
        return block != nullptr ? dynamic_cast<MGR*>(block->frame_mgr()) : nullptr;
    }
    // Hands the CSR data to the block (size in bits).
    void set_data(const std::vector<uint8_t>& data, uint32_t bits) {
        block->set_data(ORBEX_DATA_CSR, data.data(), bits, nullptr);
    }

    ORBEX_DBLOCK* block = nullptr;

private:
    static void load(ORBEX_GEN& gen, const std::string& name, const std::string& family, const std::string& device) {
        load_description_texts(gen, name, family, device, DEVDB_DEVICE_TK_MINICHIP);
    }
    void param(uint32_t type, const std::vector<uint32_t>& values) {
        const auto length = static_cast<uint32_t>(values.size());
        auto& record = m_params.emplace_back(std::make_unique<DEVDB_PARAMETER>(type, DEVDB_BLOCK_SECTOR_ARRAY, length));
        for (uint32_t i = 0; i < length; ++i) record->add_element(values[i], i);
        m_eblock.block_config()->add_param(record.get());
    }

    ORBEX_GEN m_top;
    std::vector<std::unique_ptr<DEVDB_PARAMETER>> m_params;
    ORBEX_EBLOCK m_eblock{DEVDB_BLOCK_SECTOR_ARRAY, &m_top};
    std::unique_ptr<ORBEX_MBLOCK> m_sector;
    std::unique_ptr<ORBEX_GEN> m_lone;
};

// A chain as the expected-data file writes it: the whole bytes of its `bits` bits from
// byte `offset` of the data, one character a bit, bit 0 first.
inline std::string bit_line(const BYTES& data, size_t offset, uint32_t bits) {
    std::string line;
    for (uint32_t b = 0; b < 8 * ((bits + 7) / 8); ++b) line += bit_at(data, 8 * uint64_t{offset} + b) ? '1' : '0';
    return line;
}

// The TALVIK sector header layout: CNOC at byte 0 of a frame, CNT at byte 4.
inline constexpr size_t HEADER_BYTES = 12;  // CNOC (4) + CNT (8)

// The reference for a chain word, bit by bit: chain word k of the chain of `bits` bits at
// byte `offset` of the data is its bits 32k up, the bits past the chain 0.
inline uint32_t chain_word(const BYTES& data, size_t offset, uint32_t bits, uint32_t k) {
    uint32_t word = 0;
    for (uint32_t b = 0; b < 32 && 32 * k + b < bits; ++b) {
        if (bit_at(data, 8 * uint64_t{offset} + 32 * k + b)) word |= 1u << b;
    }
    return word;
}

}  // namespace tk_csr_test
