// The CRAM geometry's rules: the frame maps and the per-frame tables every CRAM flow
// reads, sized by the block's frames and the bitstream frame, and the words every frame
// repeats.
#include "platform/devdb/devdb_rules_cram.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_cram_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;

// The SOF-to-bitstream frame map: an entry per SOF frame.
class CRAM_ROW_PER_SOF_FRAME final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "one row of CRAM_FRAME_COUNT values"; }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        return frames ? devdb_one_row_of(arg, *frames) : std::nullopt;
    }
};

// The bitstream-to-SOF frame map: an entry per frame that is not spare.
class CRAM_ROW_PER_BS_FRAME final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "one row of CRAM_FRAME_COUNT less the CRAM_SPARE_ROWS total values (no row when every frame is "
               "spare)";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const UINT_TABLE table(&arg);
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        const uint32_t spare = devdb_spare_total(judge.refs, DEVDB_ARGUMENT_CRAM_SPARE_ROWS);
        if (!frames || spare > *frames) return std::nullopt;
        // A map of no frames is a table without rows.
        if (*frames == spare && table.width == 0 && table.rows.empty()) return std::nullopt;
        return devdb_one_row_of(arg, *frames - spare);
    }
};

// The EDCRC map: an entry per bit of the bitstream frame.
class CRAM_ROW_PER_RBF_BIT final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "one row as wide as the bitstream frame (RBF_TO_SOF_MAP, or RBF_TO_SOF_MAP_REV32 when "
               "SOF_TO_RBF_MAP_REV32 is given)";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frame_bits = devdb_bs_frame_bits(judge.refs);
        return frame_bits ? devdb_one_row_of(arg, *frame_bits) : std::nullopt;
    }
};

// LUTRAM_INFO: a byte per SOF frame.
class CRAM_BYTE_ROW_PER_FRAME final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "one byte row of CRAM_FRAME_COUNT bytes"; }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        return frames ? devdb_one_byte_row_of(arg, *frames) : std::nullopt;
    }
};

// MRAM_INFO: a bit per SOF frame.
class CRAM_BIT_ROW_PER_FRAME final : public DEVDB_REQ_RULE {
public:
    std::string text() const override { return "one byte row of (CRAM_FRAME_COUNT + 7) / 8 bytes"; }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        return frames ? devdb_one_byte_row_of(arg, (uint64_t{*frames} + 7) / 8) : std::nullopt;
    }
};

// DRA_S4_INFO: a byte or a bit per SOF frame, as the flow reads it.
class CRAM_DRA_S4_INFO final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "one byte row of CRAM_FRAME_COUNT bytes for CRAM_ALGO 0 and 3 to 6, of (CRAM_FRAME_COUNT + 7) / 8 "
               "bytes for the others";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        const std::optional<uint32_t> algo = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_ALGO);
        if (!frames || !algo) return std::nullopt;
        return devdb_one_byte_row_of(
            arg, devdb_dra_s4_info_has_byte_per_frame(*algo) ? uint64_t{*frames} : (uint64_t{*frames} + 7) / 8);
    }
};

// Header and EDCRC words that every frame of the block repeats.
class CRAM_FRAME_FIELD_WORDS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "at most {} words (every frame repeats them; a flow fills at most three header words and "
            "one EDCRC word)",
            DEVDB_CRAM_FRAME_FIELD_MAX_WORDS);
    }
    PROBLEM frame(uint32_t words, const DEVDB_REQ_JUDGE&) const override {
        if (words <= DEVDB_CRAM_FRAME_FIELD_MAX_WORDS) return std::nullopt;
        return fmt::format("is {}", words);
    }
};

const CRAM_ROW_PER_SOF_FRAME row_per_sof_frame{};
const CRAM_ROW_PER_BS_FRAME row_per_bs_frame{};
const CRAM_ROW_PER_RBF_BIT row_per_rbf_bit{};
const CRAM_BYTE_ROW_PER_FRAME byte_row_per_frame{};
const CRAM_BIT_ROW_PER_FRAME bit_row_per_frame{};
const CRAM_DRA_S4_INFO dra_s4_info{};
const CRAM_FRAME_FIELD_WORDS frame_field_words{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_ROW_PER_SOF_FRAME = row_per_sof_frame;
const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_ROW_PER_BS_FRAME = row_per_bs_frame;
const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_ROW_PER_RBF_BIT = row_per_rbf_bit;
const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_BYTE_ROW_PER_FRAME = byte_row_per_frame;
const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_BIT_ROW_PER_FRAME = bit_row_per_frame;
const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_DRA_S4_INFO = dra_s4_info;
const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_FRAME_FIELD_WORDS = frame_field_words;
