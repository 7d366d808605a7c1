// The TK data images' sizes: every chain of a CSR or block-bus block in whole bytes, the
// ERAM image's rows x columns; each image's size entry counts its bits in 32 bits.
#include "platform/devdb/devdb_rules_tk_data.h"

#include <fmt/format.h>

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

const TK_CSR_DATA_BITS tk_csr_data_bits{};
const BBUS_DATA_BITS bbus_data_bits{};
const TK_ERAM_IMAGE_BITS tk_eram_image_bits{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_TK_CSR_DATA_BITS = tk_csr_data_bits;
const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_DATA_BITS = bbus_data_bits;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_IMAGE_BITS = tk_eram_image_bits;
