// The TK sector-parameter manager's rules of its own: the top device, and for the LSM
// records an ARRAY_TYPE element for every record, the MLAB offsets and the clock-network
// chains the records code.
#include "platform/devdb/devdb_rules_lsm.h"

#include <fmt/format.h>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;

// The small TK devices' sector-parameter records are refused.
class FW_PARAMS_NOT_SMALL_DEVICE final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "none of TK_MINICHIP, TK_MINIMINICHIP and TK5 (their 92-byte records are "
               "refused)";
    }
    PROBLEM pair(const DEVDB_REQ_SCENE& scene, uint32_t&) const override {
        if (!devdb_small_tk_device(scene.top_device)) return std::nullopt;
        return fmt::format("is {}", orbex_table_name(s_device_type_names, scene.top_device));
    }
};

// The LSM records a TK_FW_PARAMS block builds read the ARRAY_TYPE element of their sector;
// a sector without a record reads none.
class LSM_ELEMENTS_FOR_RECORDS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return fmt::format(
            "an element for every sector whose LSM record the block builds (its CNOC address not {0}, {0} and "
            "its CNOC x in the block's window)",
            DEVDB_NO_SECTOR_CNOC);
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        const uint32_t count = param.get_length();
        const std::optional<uint64_t> sectors = devdb_sector_count(judge.block);
        const DEVDB_FRAME_INFO* frame =
            judge.scene.block != nullptr ? judge.scene.block->record->get_frame_info() : nullptr;
        if (!sectors || frame == nullptr) return std::nullopt;
        const UINT_TABLE cnoc(judge.block.arg(DEVDB_ARGUMENT_CNOC_ADDRESSES));
        // A grid without a CNOC row or column for each sector is the CNOC_ADDRESSES rows' finding.
        if (cnoc.width < 2 || cnoc.rows.size() < *sectors) return std::nullopt;
        for (uint64_t k = count; k < *sectors; ++k) {
            if (devdb_lsm_record_built(frame->get_header_size(), cnoc.rows[k][0], cnoc.rows[k][1])) {
                return fmt::format("{}, and the record of sector {} reads element {}", devdb_count_text(count), k, k);
            }
        }
        return std::nullopt;
    }
};

// The MLAB offsets of an LSM record: the IPs of the row in IP_INFO order, each as many
// bytes as IP_SIZES row 0 gives its kind, up to the last MLAB entry.
class LSM_MLAB_OFFSETS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "up to the 20th MLAB (IP kind 0 in column 0), every row's IP kind a column of IP_SIZES row 0 when "
               "IP_SIZES is given, and every MLAB's byte offset in the IP row (the IP_SIZES of the rows before it) "
               "at most 65535; not read when qb_4cnoc is 1";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        if (judge.scene.options->qb_4cnoc == 1) return std::nullopt;
        const UINT_TABLE info(&arg);
        if (info.width == 0) return std::nullopt;
        const UINT_TABLE sizes(judge.refs.arg(DEVDB_ARGUMENT_IP_SIZES));
        const bool sized = !sizes.rows.empty() && sizes.width > 0;
        uint64_t offset = 0;
        uint32_t mlabs = 0;
        for (size_t k = 0; k < info.rows.size() && mlabs < DEVDB_LSM_MLAB_ENTRIES; ++k) {
            const uint32_t kind = info.rows[k][0];
            if (kind == DEVDB_MLAB_IP_KIND) {
                if (offset > DEVDB_MLAB_OFFSET_MAX) {
                    return fmt::format("puts the MLAB of row {} at byte {} of the IP row, past a 16-bit offset", k,
                                       offset);
                }
                ++mlabs;
            }
            if (!sized) continue;
            if (kind >= sizes.width) {
                return fmt::format("has IP kind {} in row {}, which IP_SIZES (width {}) gives no size", kind, k,
                                   sizes.width);
            }
            offset += sizes.rows[0][kind];
        }
        return std::nullopt;
    }
};

// The codes of an LSM record's clock network, from its last segment back: each segment
// coded must fit its code.
PROBLEM clock_network_codes(const UINT_TABLE& segments, size_t last, uint32_t chain) {
    PROBLEM problem;
    const auto length_of = [&](size_t o) { return segments.rows[o][DEVDB_CLK_LENGTH_COLUMN]; };
    devdb_clk_network_walk(last, chain, length_of, [&](size_t o, uint32_t) {
        if (segments.width <= DEVDB_CLK_KIND_COLUMN) {
            problem = fmt::format("has width {}; the records read each segment's kind from column {}", segments.width,
                                  DEVDB_CLK_KIND_COLUMN);
        } else if (!devdb_clk_codable(length_of(o), segments.rows[o][DEVDB_CLK_KIND_COLUMN])) {
            problem = fmt::format("has segment {} of {} bits and kind {}, which its code cannot hold", o, length_of(o),
                                  segments.rows[o][DEVDB_CLK_KIND_COLUMN]);
        }
        return !problem;
    });
    return problem;
}

// Every LSM record that reads the sector finds its clock-network chain among the
// segments and codes it.
class LSM_CLOCK_NETWORK final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "for each record's clock-network chain (BBUS_CHAIN_SIZES column 0 of the sector's row in "
               "SECTOR_ARRAY): segments from the start of a CLK_NTW_VARIANTS variant whose sizes (column 0) add up "
               "to it; each segment the record codes (from the last back, 32 code bytes) of kind (column 2) at most "
               "3 and, from 32 bits on, below 1024 bits";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const DEVDB_PARAMETER* variants_param = judge.refs.param(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
        const DEVDB_REQ_BLOCK* array = judge.scene.element;
        const UINT_TABLE segments(&arg);
        if (variants_param == nullptr || array == nullptr || judge.scene.lsm_sectors == nullptr ||
            segments.rows.empty() || segments.width == 0)
            return std::nullopt;
        const std::vector<uint32_t> variants = devdb_param_values(*variants_param);
        const UINT_TABLE chains(array->arg(DEVDB_ARGUMENT_BBUS_CHAIN_SIZES));
        if (variants.empty() || chains.width <= DEVDB_CLK_NETWORK_CHAIN_COLUMN) return std::nullopt;
        for (const uint64_t k : *judge.scene.lsm_sectors) {
            if (k >= chains.rows.size()) continue;
            const uint32_t chain = chains.rows[k][DEVDB_CLK_NETWORK_CHAIN_COLUMN];
            const std::optional<size_t> last = devdb_clk_network_end(
                segments.rows.size(), [&](size_t o) { return segments.rows[o][DEVDB_CLK_LENGTH_COLUMN]; }, variants,
                chain);
            if (!last) {
                return fmt::format("has no clock network of {} bits (BBUS_CHAIN_SIZES of sector {} of {})", chain, k,
                                   array->type_name());
            }
            if (chain == 0) continue;
            if (PROBLEM problem = clock_network_codes(segments, *last, chain)) return problem;
        }
        return std::nullopt;
    }
};

const FW_PARAMS_NOT_SMALL_DEVICE fw_params_not_small_device{};
const LSM_ELEMENTS_FOR_RECORDS lsm_elements_for_records{};
const LSM_MLAB_OFFSETS lsm_mlab_offsets{};
const LSM_CLOCK_NETWORK lsm_clock_network{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_FW_PARAMS_NOT_SMALL_DEVICE = fw_params_not_small_device;
const DEVDB_REQ_RULE& DEVDB_RULE_LSM_ELEMENTS_FOR_RECORDS = lsm_elements_for_records;
const DEVDB_REQ_RULE& DEVDB_RULE_LSM_MLAB_OFFSETS = lsm_mlab_offsets;
const DEVDB_REQ_RULE& DEVDB_RULE_LSM_CLOCK_NETWORK = lsm_clock_network;
