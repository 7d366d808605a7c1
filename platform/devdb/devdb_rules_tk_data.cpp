// The TK data images' sizes: every chain of a CSR or block-bus block in whole bytes, the
// ERAM image's rows x columns; each image's size entry counts its bits in 32 bits. And the
// CSR chain array built from the chains, whose headers count its bytes in 32 bits.
#include "platform/devdb/devdb_rules_tk_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "platform/devdb/devdb_tk_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;

PROBLEM data_bits_within(uint64_t bits, const char* image) {
    if (bits <= DEVDB_TK_MAX_DATA_BITS) return std::nullopt;
    return fmt::format("makes {} of {} bits, past {}", image, bits, DEVDB_TK_MAX_DATA_BITS);
}

// The CSR data holds every chain the elements give.
class TK_CSR_DATA_BITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format("the chains, each in whole bytes, {} bits at most together (the CSR data's size entry)",
                           DEVDB_TK_MAX_DATA_BITS);
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE&) const override {
        return data_bits_within(devdb_tk_chains_data_bits(devdb_param_values(param)), "CSR data");
    }
};

// The block-bus data of a sector holds every chain of its grid position's row.
class BBUS_DATA_BITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "each row its sectors read (row y x X + x for the sector at x, y): the chains, each in whole bytes, {} "
            "bits at most together (the block-bus data's size entry)",
            DEVDB_TK_MAX_DATA_BITS);
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const UINT_TABLE table(&arg);
        for (const uint64_t r : devdb_sector_rows_read(judge, table.rows.size())) {
            const std::span<const uint32_t> chains(table.rows[r], table.width);
            if (PROBLEM problem = data_bits_within(devdb_tk_chains_data_bits(chains), "block-bus data")) {
                return fmt::format("has row {} that {}", r, *problem);
            }
        }
        return std::nullopt;
    }
};

// The ERAM image holds element 0 of ERAM_ROW_COUNT rows of element 0 of ERAM_COL_COUNT bits.
class TK_ERAM_IMAGE_BITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format("element 0 times element 0 of ERAM_COL_COUNT at most {} (the ERAM image's size entry)",
                           DEVDB_TK_MAX_DATA_BITS);
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> cols = devdb_first_of(judge.block, DEVDB_PARAMETER_ERAM_COL_COUNT);
        if (!cols) return std::nullopt;
        return data_bits_within(uint64_t{devdb_param_first(param)} * *cols, "an ERAM image");
    }
};

// The CSR chain arrays a TK CSR block builds: the IO-aux chain (the last) leaves the
// regular chains wherever the element block has IOSSM_AUX_MASTER, and only the array of a
// sector flagged 1 there carries its section.
class TK_CSR_ARRAY_BYTES final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "a CSR chain array of at most {} bytes (its headers count its bytes in 32 bits): {} + for each regular "
            "chain {} + the longest chain's bytes in whole words; with IOSSM_AUX_MASTER in the element block the last "
            "chain is the IO-aux chain, not a regular one, and a sector flagged 1 adds {} + that chain's words; for "
            "subtype {}, each slice of core_size x 4 bytes of every regular chain, with its headers, too",
            DEVDB_TK_CSR_MAX_ARRAY_BYTES, DEVDB_TK_CSR_ARRAY_HEADER_BYTES, DEVDB_TK_CSR_CHAIN_HEADER_BYTES,
            DEVDB_TK_CSR_IO_AUX_HEADER_BYTES, DEVDB_TK_CSR_FULL_CHAIN);
    }
    PROBLEM frame(uint32_t core_words, const DEVDB_REQ_JUDGE& judge) const override {
        const DEVDB_PARAMETER* offsets = judge.block.param(DEVDB_PARAMETER_CSR_OFFSETS);
        if (offsets == nullptr) return std::nullopt;
        const std::vector<uint32_t> chains = devdb_param_values(*offsets);
        if (chains.empty()) return std::nullopt;
        uint64_t area = 0;
        for (const uint32_t bits : chains) area = std::max(area, devdb_tk_csr_chain_word_bytes(bits));
        const bool full_chain = judge.block.record->get_frame_info()->get_frame_subtype() == DEVDB_TK_CSR_FULL_CHAIN;
        const uint64_t core = uint64_t{core_words} * 4;
        for (const AUX_MODE mode : aux_modes(judge)) {
            const uint64_t regular = mode == AUX_MODE::NONE ? chains.size() : chains.size() - 1;
            if (full_chain) {
                // A core of no bytes is the core_size row's finding.
                if (core == 0) return std::nullopt;
                if (!devdb_tk_csr_slice_fits(core, regular)) {
                    return fmt::format("is {}, a slice of {} chains of {} bytes", core_words, regular, core);
                }
                const uint64_t slices = (area + core - 1) / core;
                if (PROBLEM problem = array_fits(devdb_tk_csr_slices_array_bytes(area, regular, slices)))
                    return problem;
                continue;
            }
            const uint64_t aux = mode == AUX_MODE::MASTER ? devdb_tk_csr_chain_word_bytes(chains.back()) : 0;
            if (PROBLEM problem = array_fits(devdb_tk_csr_array_bytes(area, regular, aux))) return problem;
        }
        return std::nullopt;
    }

private:
    enum class AUX_MODE { NONE, MASTER, ELSEWHERE };

    static PROBLEM array_fits(uint64_t bytes) {
        if (bytes <= DEVDB_TK_CSR_MAX_ARRAY_BYTES) return std::nullopt;
        return fmt::format("makes a CSR chain array of {} bytes", bytes);
    }

    // The modes of the sectors that load the description; without the element block's
    // flags, none has an IO-aux chain.
    static std::vector<AUX_MODE> aux_modes(const DEVDB_REQ_JUDGE& judge) {
        const DEVDB_REQ_BLOCK* element = judge.scene.element;
        const DEVDB_PARAMETER* flags = element != nullptr ? element->param(DEVDB_PARAMETER_IOSSM_AUX_MASTER) : nullptr;
        if (flags == nullptr || judge.scene.sector_positions == nullptr) return {AUX_MODE::NONE};
        const std::vector<uint32_t> values = devdb_param_values(*flags);
        std::vector<AUX_MODE> modes;
        // A position past the flags is the IOSSM_AUX_MASTER row's finding.
        for (const uint64_t position : *judge.scene.sector_positions) {
            if (position < values.size())
                modes.push_back(values[position] == 1 ? AUX_MODE::MASTER : AUX_MODE::ELSEWHERE);
        }
        return modes;
    }
};

const TK_CSR_DATA_BITS tk_csr_data_bits{};
const TK_CSR_ARRAY_BYTES tk_csr_array_bytes{};
const BBUS_DATA_BITS bbus_data_bits{};
const TK_ERAM_IMAGE_BITS tk_eram_image_bits{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_TK_CSR_DATA_BITS = tk_csr_data_bits;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_CSR_ARRAY_BYTES = tk_csr_array_bytes;
const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_DATA_BITS = bbus_data_bits;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_IMAGE_BITS = tk_eram_image_bits;
