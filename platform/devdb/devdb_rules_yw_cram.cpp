// The YW CRAM flow's rules of its own: the DRA sizes, the bitstream frame they make, the
// error-correction signature bits and the LUTRAM reorder and info tables.
#include "platform/devdb/devdb_rules_yw_cram.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/devdb/devdb_cram_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;
using BYTE_TABLE = DEVDB_REQ_BYTE_TABLE;

// Each DRA's frame words fit the flow's 14-bit field; DRA 0 sets the frame length.
class YW_DRAS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "every element below 0x4000, element 0 non-zero"; }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE&) const override {
        const std::vector<uint32_t> values = devdb_param_values(param);
        for (size_t i = 0; i < values.size(); ++i) {
            if (!devdb_yw_dra_fits(values[i])) return fmt::format("has element {} = {}", i, values[i]);
        }
        if (values.empty() || values[0] != 0) return std::nullopt;
        return devdb_first_text(0);
    }
};

// The error-correction signatures read bit 97 of a bitstream frame (DRAS element 0 x
// config_width x the DRAS count bits) and bit 128 of an EDCRC column (one word per DRA of
// every bitstream frame, and one more).
class YW_EC_BITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "a bitstream frame (DRAS element 0 x config_width x the DRAS element count) of more than {} bits, "
            "and an EDCRC column ((bitstream frames, or FAKE_EDCRC_FRAME_COUNT, x the DRAS element count + 1) "
            "x config_width) of more than {} bits",
            DEVDB_YW_EC_FRAME_BIT, DEVDB_YW_EC_COLUMN_BIT);
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::vector<uint32_t> dras = devdb_param_values(param);
        // Another word width is the word-width row's finding.
        if (dras.empty() || judge.config_width() != 32) return std::nullopt;
        const uint32_t width = judge.config_width();
        const uint32_t dra_count = static_cast<uint32_t>(dras.size());
        const uint64_t frame_bits = devdb_yw_ec_frame_bits(dras[0], width, dra_count);
        if (frame_bits <= DEVDB_YW_EC_FRAME_BIT) {
            return fmt::format("gives a bitstream frame of {} bits; the error-correction signature reads bit {}",
                               frame_bits, DEVDB_YW_EC_FRAME_BIT);
        }
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        const uint32_t spare = devdb_spare_total(judge.refs, DEVDB_ARGUMENT_CRAM_SPARE_ROWS);
        if (!frames || spare > *frames) return std::nullopt;
        uint64_t bs_frames = *frames - spare;
        const uint32_t fake = devdb_first_of(judge.refs, DEVDB_PARAMETER_FAKE_EDCRC_FRAME_COUNT).value_or(0);
        if (devdb_edcrc_stops_early(fake, bs_frames)) bs_frames = fake;
        const uint64_t column_bits = devdb_yw_ec_column_bits(bs_frames, dra_count, width);
        if (column_bits > DEVDB_YW_EC_COLUMN_BIT) return std::nullopt;
        return fmt::format("gives an EDCRC column of {} bits; the error-correction signature reads bit {}", column_bits,
                           DEVDB_YW_EC_COLUMN_BIT);
    }
};

// A byte per bit of DRA 0's frame words.
class YW_DRA_BIT_INFO final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "one byte row of DRAS element 0 x config_width bytes"; }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> dra0 = devdb_first_of(judge.refs, DEVDB_PARAMETER_DRAS);
        return dra0 ? devdb_one_byte_row_of(arg, uint64_t{*dra0} * judge.config_width()) : std::nullopt;
    }
};

// The bitstream frame holds DRA_BIT_INFO's bits for every DRA, in whole words.
class YW_FRAME_BITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "the bitstream frame as wide as DRA_BIT_INFO's width times the DRAS element count, a multiple "
               "of 32";
    }
    PROBLEM argument(const DEVDB_ARG&, const DEVDB_REQ_JUDGE& judge) const override {
        const DEVDB_REQ_BLOCK& refs = judge.refs;
        const std::optional<uint32_t> frame_bits = devdb_bs_frame_bits(refs);
        const std::optional<uint32_t> dras = devdb_count_of(refs, DEVDB_PARAMETER_DRAS);
        const DEVDB_ARG* dra_bits = refs.arg(DEVDB_ARGUMENT_DRA_BIT_INFO);
        if (!frame_bits || !dras || dra_bits == nullptr) return std::nullopt;
        const uint64_t wanted = uint64_t{UINT_TABLE(dra_bits).width} * *dras;
        if (*frame_bits == wanted && *frame_bits % 32 == 0 && *frame_bits % judge.config_width() == 0) {
            return std::nullopt;
        }
        return fmt::format("gives a bitstream frame of {} bits", *frame_bits);
    }
};

// An S4 frame is coded from the device's S4 list.
class YW_S4_LISTED final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "an entry in the device's S4 list (s4 section) for every SOF frame whose byte is not 0";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const BYTE_TABLE info(&arg);
        if (info.rows.size() != 1) return std::nullopt;
        const S4_SII_LIST* list = judge.description.device_info().get_s4_s2_list(DEVDB_S4_ANY);
        for (uint32_t f = 0; f < info.width; ++f) {
            if (info.rows[0][f] == 0) continue;
            if (list == nullptr || f >= list->size() || (*list)[f] == nullptr) {
                return fmt::format("marks SOF frame {} S4, which the S4 list does not give", f);
            }
        }
        return std::nullopt;
    }
};

// The LUTRAM address lines repeat over the frames: the reorder takes every value as a
// line of the row, the info walk needs more lines than its frame index.
class YW_ADDRLINES final : public DEVDB_REQ_RULE {
public:
    constexpr explicit YW_ADDRLINES(bool info) : m_info(info) {}
    std::string text() const override {
        return m_info ? "a width above 50 that divides CRAM_FRAME_COUNT"
                      : "a width that divides CRAM_FRAME_COUNT, every value below the width";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        const UINT_TABLE table(&arg);
        if (!frames || table.rows.size() != 1 || table.width == 0) return std::nullopt;
        if (*frames % table.width != 0) return devdb_table_text(arg);
        if (m_info) {
            if (table.width > DEVDB_LUTRAM_INFO_FRAME) return std::nullopt;
            return devdb_table_text(arg);
        }
        for (uint32_t i = 0; i < table.width; ++i) {
            if (table.rows[0][i] >= table.width) return fmt::format("has value {} = {}", i, table.rows[0][i]);
        }
        return std::nullopt;
    }

private:
    bool m_info;
};

// Each LUTRAM data line takes 16 bits from its value on: the reorder up to the frame's
// end, the info walk short of it.
class YW_DATALINES final : public DEVDB_REQ_RULE {
public:
    constexpr explicit YW_DATALINES(bool info) : m_info(info) {}
    std::string text() const override {
        return m_info ? "every value + 16 below CRAM_BIT_COUNT" : "every value + 16 at most CRAM_BIT_COUNT";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        const UINT_TABLE table(&arg);
        if (!bits || table.rows.size() != 1) return std::nullopt;
        for (uint32_t i = 0; i < table.width; ++i) {
            const uint64_t end = uint64_t{table.rows[0][i]} + DEVDB_LUTRAM_DATALINE_BITS;
            const bool holds = m_info ? end < *bits : end <= *bits;
            if (!holds) return fmt::format("has value {} = {}", i, table.rows[0][i]);
        }
        return std::nullopt;
    }

private:
    bool m_info;
};

// The EDCRC column of each image bit that lands in the frame is a bit of that frame, or
// 0xFFFFFFFF for a bit no EDCRC covers: which bits the EDCRC reads (the LUTRAM data lines
// in use, the bits the host lists, every bit for the column EDCRCs) the data decides.
class YW_EDCRC_IN_FRAME final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "each entry whose SOF_TO_RBF_MAP entry is an RBF bit below the bitstream frame's bits, or "
               "0xFFFFFFFF";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frame_bits = devdb_bs_frame_bits(judge.block);
        const UINT_TABLE columns(&arg);
        const UINT_TABLE rbf(judge.block.arg(DEVDB_ARGUMENT_SOF_TO_RBF_MAP));
        if (!frame_bits || columns.rows.size() != 1 || rbf.rows.size() != 1) return std::nullopt;
        const uint32_t entries = std::min(columns.width, rbf.width);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t column = columns.rows[0][i];
            if (devdb_sof_to_rbf_marker(rbf.rows[0][i]) || column < *frame_bits || column == DEVDB_NO_EDCRC_COLUMN)
                continue;
            return fmt::format("has entry {} = {}, past the frame's {} bits", i, column, *frame_bits);
        }
        return std::nullopt;
    }
};

const YW_DRAS yw_dras{};
const YW_EDCRC_IN_FRAME yw_edcrc_in_frame{};
const YW_EC_BITS yw_ec_bits{};
const YW_DRA_BIT_INFO yw_dra_bit_info{};
const YW_FRAME_BITS yw_frame_bits{};
const YW_S4_LISTED yw_s4_listed{};
const YW_ADDRLINES yw_addrlines_reorder{false};
const YW_ADDRLINES yw_addrlines_info{true};
const YW_DATALINES yw_datalines_reorder{false};
const YW_DATALINES yw_datalines_info{true};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_YW_DRAS = yw_dras;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_EC_BITS = yw_ec_bits;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_DRA_BIT_INFO = yw_dra_bit_info;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_FRAME_BITS = yw_frame_bits;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_S4_LISTED = yw_s4_listed;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_ADDRLINES_REORDER = yw_addrlines_reorder;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_ADDRLINES_INFO = yw_addrlines_info;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_DATALINES_REORDER = yw_datalines_reorder;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_DATALINES_INFO = yw_datalines_info;
const DEVDB_REQ_RULE& DEVDB_RULE_YW_EDCRC_IN_FRAME = yw_edcrc_in_frame;
