// The WX CRAM flow's rules of its own: the DR segments each phantomless row selects and
// the real bits the rows state.
#include "platform/devdb/devdb_rules_wx_cram.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_cram_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using BYTE_TABLE = DEVDB_REQ_BYTE_TABLE;

// The DR segment count each phantomless row selects must be one the WX flow packs.
class WX_DR_SEGMENTS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "elements 0 (flash frames) and 1 (the others) non-zero; the one each PHANTOMLESS_MAP row selects "
               "4, 8, 16 or 32";
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const std::vector<uint32_t> dras = devdb_param_values(param);
        if (dras.size() < 2) return std::nullopt;
        if (dras[0] == 0 || dras[1] == 0) return fmt::format("has elements 0 and 1 = {} and {}", dras[0], dras[1]);
        const BYTE_TABLE rows(judge.block.arg(DEVDB_ARGUMENT_PHANTOMLESS_MAP));
        if (rows.width < PGM_PHANTOMLESS_INFO_REVERSED_BYTE) return std::nullopt;
        const bool skip_memory = judge.scene.options->cram_skip_eram_frame != 0;
        for (size_t i = 0; i < rows.rows.size(); ++i) {
            const uint8_t* row = rows.rows[i];
            const uint32_t info = devdb_phantomless_info(row);
            if (skip_memory && (info & WX_INFO_MEMORY_FRAME) != 0) continue;
            const uint32_t segments = (info & WX_INFO_FLASH_FRAME) != 0 ? dras[0] : dras[1];
            if (!devdb_wx_minimum_core_words(segments)) {
                return fmt::format("has {} segments for PHANTOMLESS_MAP row {}", segments, i);
            }
        }
        return std::nullopt;
    }
};

// A phantomless row's real bits are bits of the SOF frame.
class WX_REAL_BITS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "every row's real-bit count (bytes 4 to 7) at most CRAM_BIT_COUNT, and as many of the row's "
               "CRAM_BIT_COUNT real-bit flags (from byte 16, bit k of the frame at bit k % 8 of byte 16 + k / 8) set";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const std::optional<uint32_t> bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        const BYTE_TABLE rows(&arg);
        // A row too narrow for its flags is the width row's finding; it is not read here.
        if (!bits || rows.width < devdb_phantomless_row_bytes(*bits)) return std::nullopt;
        for (size_t i = 0; i < rows.rows.size(); ++i) {
            const uint32_t real = devdb_phantomless_real_bits(rows.rows[i]);
            if (real > *bits) return fmt::format("has {} real bits in row {}", real, i);
            // The flags of the frame's bits mark exactly that many real bits.
            uint64_t flagged = 0;
            for (uint32_t bit = 0; bit < *bits; ++bit) {
                flagged += (rows.rows[i][PGM_PHANTOMLESS_INFO_REVERSED_BYTE + bit / 8] >> (bit % 8)) & 1u;
            }
            if (flagged != real) return fmt::format("flags {} real bits in row {}, which states {}", flagged, i, real);
        }
        return std::nullopt;
    }
};

const WX_DR_SEGMENTS wx_dr_segments{};
const WX_REAL_BITS wx_real_bits{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_WX_DR_SEGMENTS = wx_dr_segments;
const DEVDB_REQ_RULE& DEVDB_RULE_WX_REAL_BITS = wx_real_bits;
