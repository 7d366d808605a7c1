// The TK CRAM flow's rules of its own: the DR sizes and the frame row they make, the S4
// code maps and the bit swaps.
#include "platform/devdb/devdb_rules_tk_cram.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_rules_header_values.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;

// DR0 and DR1 hold whole 32-bit words once their ERAM phantom bits are left out.
class TK_DR_DATA final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "elements 0 and 1 non-zero; each, less the phantom bits of TK_DR0_ERAM_PHTOM (TK_DR1_ERAM_PHTOM "
               "for element 1), which may not exceed it, a multiple of 32";
    }
    // Reads DRAS elements 0 and 1 and the phantom-bit totals of their ERAM arguments, checking
    // element 0 before element 1 and returning only the first problem; with fewer than two
    // elements there is no finding. For example, element 0 = 1056 with 32 phantom bits leaves
    // 1024, a whole number of words, while 1056 with 40 phantom bits leaves 1016 and is refused.
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::vector<uint32_t> dras = devdb_param_values(param);
        if (dras.size() < 2) return std::nullopt;
        // Index 0 pairs with DR0's argument and index 1 with DR1's, the same indexes the loop uses
        // for the DRAS elements.
        const uint32_t phantoms[2] = {devdb_spare_total(judge.block, DEVDB_ARGUMENT_TK_DR0_ERAM_PHTOM),
                                      devdb_spare_total(judge.block, DEVDB_ARGUMENT_TK_DR1_ERAM_PHTOM)};
        for (uint32_t dr = 0; dr < 2; ++dr) {
            if (dras[dr] == 0) return fmt::format("has element {} = 0", dr);
            // The left side of the || is tested first, so the subtraction runs only when the
            // phantoms fit, and the unsigned difference never wraps below zero.
            if (phantoms[dr] > dras[dr] || !devdb_tk_dr_whole_words(dras[dr] - phantoms[dr])) {
                return fmt::format("has element {} = {} with {} phantom bits", dr, dras[dr], phantoms[dr]);
            }
        }
        return std::nullopt;
    }
};

// The TK frame row holds the bits of DR0 and DR1 and no more.
class TK_ROW_IN_DRS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "at most DRAS element 0 + DRAS element 1 (the bits of a frame row)"; }
    // Compares this parameter's first value with the sum of the referenced DRAS elements 0 and 1.
    // A missing DRAS, or one with fewer than two elements, gives no finding.
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const uint32_t row_bits = devdb_param_first(param);
        const DEVDB_PARAMETER* dras = judge.refs.param(DEVDB_PARAMETER_DRAS);
        if (dras == nullptr) return std::nullopt;
        const std::vector<uint32_t> values = devdb_param_values(*dras);
        if (values.size() < 2) return std::nullopt;
        // The sum is taken in 64 bits so that two large elements cannot wrap. For example,
        // 4000000000 + 1000000000 gives 5000000000 rather than a small wrapped value.
        const uint64_t room = uint64_t{values[0]} + values[1];
        if (row_bits <= room) return std::nullopt;
        return fmt::format("is {}, more than the {} bits of DRAS elements 0 and 1", row_bits, room);
    }
};

// Two-bit S4 codes from the plain map: code k takes image bits e and e + 1, e being
// entry 2k.
class TK_MAP_PAIRS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "entries 0, 2, 4, .. for each of the CRAM_BIT_COUNT / 2 two-bit codes, each the first of two image "
               "bits of the row (at most CRAM_BIT_COUNT - 2), or 0xFFFFFFFF for a code of 0";
    }
    // Checks only a single-row table, and only when CRAM_BIT_COUNT is known. The code count is
    // half the bits, rounded down. For example, 10 bits make 5 codes that read entries 0, 2, 4, 6
    // and 8.
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const UINT_TABLE table(&arg);
        const std::optional<uint32_t> bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        if (!bits || table.rows.size() != 1) return std::nullopt;
        const uint64_t codes = *bits / 2;
        // The row must reach entry 2 * (codes - 1), so it needs a width of at least 2 * codes - 1,
        // which is 9 for 5 codes. The codes > 0 test matters: in unsigned 64-bit arithmetic 2 * 0
        // - 1 wraps to the largest value, and every table would then be reported.
        if (codes > 0 && table.width < 2 * codes - 1) return devdb_table_text(arg);
        for (uint64_t k = 0; k < codes; ++k) {
            const uint32_t entry = table.rows[0][2 * k];
            // Code k uses bits e and e + 1, so e + 1 must be below the bit count. The sum is taken
            // in 64 bits so that a large entry cannot wrap. With 10 bits, entry 8 passes and entry
            // 9 is refused. The skip marker is exempt.
            if (entry != RBF_TO_SOF_SKIP_CONV_DUMMY && uint64_t{entry} + 1 >= *bits) {
                return fmt::format("has value {} = {}", 2 * k, entry);
            }
        }
        return std::nullopt;
    }
};

// Four-bit S4 codes: each takes the four image bits up to its value, or a pair ending at
// it, or stays 0.
class TK_S4_MASK final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "every value -1 (a code of 0), the highest of four image bits (3 up to CRAM_BIT_COUNT - 1), or "
               "0x80000000 plus the second bit of a pair, odd and below CRAM_BIT_COUNT";
    }
    // Accepts three forms of value. The first is the zero code. The second is a value without the
    // pair flag, which must be at least 3 and below the bit count. The third has the flag set and
    // is checked on the bits that remain once the flag is cleared: they must be odd and below the
    // bit count. With 16 bits, 15 passes and 2 fails; the flag plus 7 passes and the flag plus 6
    // fails.
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const UINT_TABLE table(&arg);
        const std::optional<uint32_t> bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        if (!bits || table.rows.size() != 1) return std::nullopt;
        for (uint32_t k = 0; k < table.width; ++k) {
            const uint32_t value = table.rows[0][k];
            const uint32_t pair_end = value & ~DEVDB_S4_PAIR_FLAG;
            const bool holds = value == DEVDB_S4_ZERO_CODE ||
                               ((value & DEVDB_S4_PAIR_FLAG) == 0 ? value >= 3 && value < *bits
                                                                  : pair_end % 2 == 1 && pair_end < *bits);
            // The value is printed as signed, so a value with its top bit set shows as negative,
            // the way the text writes -1.
            if (!holds) return fmt::format("has value {} = {}", k, static_cast<int32_t>(value));
        }
        return std::nullopt;
    }
};

// Each bit swap stays inside the frame row.
class TK_BIT_SWAPS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "rows of (row bit, swap kind), both below 0x10000, each swap inside CRAM_BIT_COUNT bits";
    }
    // An empty table passes. A table narrower than two columns is reported with its own text.
    // Otherwise each row is tested in order, and the first row whose swap does not fit, or whose
    // known reach is not below the bit count, is returned.
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const UINT_TABLE table(&arg);
        if (table.rows.empty()) return std::nullopt;
        if (table.width < 2) return devdb_table_text(arg);
        // Without CRAM_BIT_COUNT, bits is 0. Any row whose reach is known then fails, since a
        // reach is never below 0.
        const uint32_t bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT).value_or(0);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const uint32_t bit = table.rows[i][0];
            const uint32_t kind = table.rows[i][1];
            const std::optional<uint64_t> reach = devdb_bit_swap_reach(kind, bit);
            if (!devdb_bit_swap_fits(bit, kind) || (reach && *reach >= bits)) {
                return fmt::format("has row {} swap bit {} with kind {}", i, bit, kind);
            }
        }
        return std::nullopt;
    }
};

// A data run carries part of one frame row.
class TK_DRS_IN_ROW final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "elements 0 and 1 each at most CRAM_BIT_COUNT (a frame row's bits)"; }
    // Bounds each DR from above by the row's bits, while TK_ROW_IN_DRS bounds the row by the sum
    // of the DRs. There is no finding without CRAM_BIT_COUNT or with fewer than two DRAS elements.
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::vector<uint32_t> dras = devdb_param_values(param);
        const std::optional<uint32_t> row_bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        if (!row_bits || dras.size() < 2) return std::nullopt;
        for (uint32_t dr = 0; dr < 2; ++dr) {
            if (dras[dr] > *row_bits)
                return fmt::format("has element {} = {}, longer than the row's {} bits", dr, dras[dr], *row_bits);
        }
        return std::nullopt;
    }
};

// The lengths the TK CRAM frames write into their packet headers: each DR's CNOC header
// counts the CNOC and CNT header words and the DR's words, its CNT header the DR's words.
// A field narrower than its value is cut without error, so the frames run but carry a
// wrong length.
class TK_LENGTH_FITS final : public DEVDB_REQ_RULE {
public:
    // The flag is true for the CNOC header's length field and false for the CNT header's, as the
    // two objects below are built.
    explicit constexpr TK_LENGTH_FITS(bool with_headers) : m_with_headers(with_headers) {}
    std::string text() const override {
        return m_with_headers ? "wide enough for the CNOC and CNT header words + the words of DRAS element 0 or 1"
                              : "wide enough for the words of DRAS element 0 or 1";
    }
    // Needs DRAS on the scene's block, and both CNOC_HEADER and CNT_HEADER as settings blocks. If
    // any of these is missing, there is no finding.
    PROBLEM option(const DEVDB_REQUIREMENT&, const DEVDB_OB_DATA& option, const DEVDB_REQ_DESCRIPTION& description,
                   const DEVDB_REQ_SCENE& scene) const override {
        const DEVDB_PARAMETER* dras = scene.block != nullptr ? scene.block->param(DEVDB_PARAMETER_DRAS) : nullptr;
        const DEVDB_REQ_BLOCK* cnoc = description.first("CNOC_HEADER");
        const DEVDB_REQ_BLOCK* cnt = description.first("CNT_HEADER");
        if (dras == nullptr || cnoc == nullptr || cnt == nullptr || !cnoc->record->is_settings() ||
            !cnt->record->is_settings())
            return std::nullopt;
        const std::vector<uint32_t> values = devdb_param_values(*dras);
        if (values.size() < 2) return std::nullopt;
        // The two header blocks' byte sizes are added and the total is divided by 4. For example,
        // 8 + 8 bytes make 4 words.
        const uint64_t header_words = m_with_headers ? (uint64_t{devdb_settings_bytes(description, *cnoc->record)} +
                                                        devdb_settings_bytes(description, *cnt->record)) /
                                                           4
                                                     : 0;
        // One field must serve both DRs, so the longer one is used, rounded up to whole words. For
        // example, 1000 bits gives (1000 + 31) / 32 = 32 words, or 36 words with 4 header words.
        const uint64_t longest = header_words + (uint64_t{std::max(values[0], values[1])} + 31) / 32;
        // The longest length and the frames' label are passed to devdb_field_holds, and its result
        // is the finding.
        return devdb_field_holds(option, longest, "the CRAM frames");
    }

private:
    bool m_with_headers;
};

// Each object is a constant with no state beyond the header flag, so one instance can serve every
// row that names it.
const TK_DR_DATA tk_dr_data{};
const TK_LENGTH_FITS tk_cnoc_length_fits{true};
const TK_LENGTH_FITS tk_cnt_length_fits{false};
const TK_DRS_IN_ROW tk_drs_in_row{};
const TK_ROW_IN_DRS tk_row_in_drs{};
const TK_MAP_PAIRS tk_map_pairs{};
const TK_S4_MASK tk_s4_mask{};
const TK_BIT_SWAPS tk_bit_swaps{};

}  // namespace

// The exported references give each rule object a name under which code outside this file can
// refer to it.
const DEVDB_REQ_RULE& DEVDB_RULE_TK_DR_DATA = tk_dr_data;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_ROW_IN_DRS = tk_row_in_drs;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_MAP_PAIRS = tk_map_pairs;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_S4_MASK = tk_s4_mask;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_BIT_SWAPS = tk_bit_swaps;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_DRS_IN_ROW = tk_drs_in_row;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_CNOC_LENGTH_FITS = tk_cnoc_length_fits;
const DEVDB_REQ_RULE& DEVDB_RULE_TK_CNT_LENGTH_FITS = tk_cnt_length_fits;
