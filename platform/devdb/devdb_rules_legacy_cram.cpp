// The legacy CRAM flow's rules of its own: the SOF frame's bits, the LUTRAM masking of
// the EDCRC and the S4 coding.
#include "platform/devdb/devdb_rules_legacy_cram.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_s4_records.h"

namespace {

using PROBLEM = DEVDB_REQ_PROBLEM;
using UINT_TABLE = DEVDB_REQ_UINT_TABLE;
using BYTE_TABLE = DEVDB_REQ_BYTE_TABLE;

// Whether a frame the block builds computes its EDCRC word: one that is neither an S4
// frame (its SOF frame listed in the device's S4 list) nor a memory frame (its MRAM_INFO
// bit set). True when the frame maps cannot tell, which their own rows report.
bool computes_edcrc(const DEVDB_REQ_JUDGE& judge) {
    const UINT_TABLE frames(judge.refs.arg(DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP));
    if (frames.rows.size() != 1) return true;
    const ORBEX_MGR_PARAM& options = *judge.scene.options;
    const std::optional<DEVDB_FRAME_RANGE> built =
        devdb_frame_range(frames.width, 0, options.first_frame[DEVDB_BLOCK_CRAM], options.last_frame[DEVDB_BLOCK_CRAM]);
    if (!built) return false;
    const S4_SII_LIST* s4 = judge.description.device_info().get_s4_s2_list(DEVDB_S4_ANY);
    const BYTE_TABLE memory(judge.refs.arg(DEVDB_ARGUMENT_MRAM_INFO));
    for (uint32_t frame = built->first; frame <= built->last; ++frame) {
        const uint32_t sof = frames.rows[0][frame];
        const bool s4_frame = s4 != nullptr && sof < s4->size() && (*s4)[sof] != nullptr;
        const bool memory_frame = memory.rows.size() == 1 && uint64_t{sof} / 8 < memory.width &&
                                  ((memory.rows[0][sof / 8] >> (sof % 8)) & 1) != 0;
        if (!s4_frame && !memory_frame) return true;
    }
    return false;
}

// A legacy SOF frame: the bits the EDCRC word replaces, then the frame bits of the
// config_width DRAs side by side, less each DRA's dummy bits.
class LEGACY_BIT_COUNT final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "SOF_CRAM_INCLUDE_EDCRC_BITS + config_width x CRAM_PARALLEL_FRAME_SIZE - the sum of DRAS, every "
               "DRAS element at most CRAM_PARALLEL_FRAME_SIZE, where a frame built (within first_frame and "
               "last_frame) is neither an S4 frame (listed in the S4 list) nor a memory frame (MRAM_INFO)";
    }
    PROBLEM parameter(const DEVDB_PARAMETER& param, const DEVDB_REQ_JUDGE& judge) const override {
        if (!computes_edcrc(judge)) return std::nullopt;
        const uint32_t row_bits = devdb_param_first(param);
        const std::optional<uint32_t> edcrc = devdb_first_of(judge.refs, DEVDB_PARAMETER_SOF_CRAM_INCLUDE_EDCRC_BITS);
        const std::optional<uint32_t> parallel = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_PARALLEL_FRAME_SIZE);
        const DEVDB_PARAMETER* dras = judge.refs.param(DEVDB_PARAMETER_DRAS);
        if (!edcrc || !parallel || dras == nullptr || *edcrc == DEVDB_REQ_UNSET_VALUE ||
            *parallel == DEVDB_REQ_UNSET_VALUE) {
            return std::nullopt;
        }
        int64_t expected = int64_t{*edcrc} + int64_t{judge.config_width()} * *parallel;
        for (const uint32_t dummy : devdb_param_values(*dras)) {
            if (dummy > *parallel)
                return fmt::format("is {}, with a DRAS element {} above CRAM_PARALLEL_FRAME_SIZE", row_bits, dummy);
            expected -= dummy;
        }
        if (expected == int64_t{row_bits}) return std::nullopt;
        return fmt::format("is {}; SOF_CRAM_INCLUDE_EDCRC_BITS + {} x CRAM_PARALLEL_FRAME_SIZE - sum of DRAS is {}",
                           row_bits, judge.config_width(), expected);
    }
};

// The legacy EDCRC masks the LUTRAM blocks of every LUTRAM frame: the simplified LUTRAM
// columns and rows it reads, with the RSCNT26 flag bit of each row, lie in the image.
class LEGACY_LUTRAM final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "fewer than 255 simplified LUTRAM columns; with a LUTRAM frame (a value other than 255), each value a "
               "column; each column's base frame + RSCNT26_BIT_COL_OFFSET below CRAM_FRAME_COUNT; each row's first "
               "bit + RSCNT26_BIT_ROW_OFFSET below CRAM_BIT_COUNT, and + LUTRAM_ROW_SIZE at most CRAM_BIT_COUNT; "
               "LUTRAM_ROW_SIZE the bits of LUTRAM_BLOCK_COUNT blocks of LUTRAM_BLOCK_BITS with "
               "LUTRAM_BLOCK_BITS_OFFSET between them";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const DEVDB_REQ_BLOCK& refs = judge.refs;
        const std::optional<uint32_t> frames = devdb_first_of(refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        const std::optional<uint32_t> bits = devdb_first_of(refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        const BYTE_TABLE info(&arg);
        if (!frames || !bits || info.rows.size() != 1) return std::nullopt;
        std::vector<uint32_t> columns;
        std::vector<uint32_t> rows;
        judge.description.device_info().get_simplified_lutram(columns, rows);
        // The flow refuses as many columns as LUTRAM_INFO's "no column" value when it starts.
        if (columns.size() >= DEVDB_NOT_A_LUTRAM_FRAME)
            return fmt::format("comes with {} simplified LUTRAM columns", columns.size());
        // The rest is read by the EDCRC word alone: frames without one never reach it.
        const DEVDB_FRAME_INFO* frame = judge.block.record->get_frame_info();
        if (frame == nullptr || frame->get_check_size() == 0) return std::nullopt;
        std::vector<bool> used(columns.size(), false);
        bool any = false;
        for (uint32_t f = 0; f < info.width; ++f) {
            const uint8_t column = info.rows[0][f];
            if (column == DEVDB_NOT_A_LUTRAM_FRAME) continue;
            any = true;
            if (column >= columns.size() || rows.empty()) {
                return fmt::format("has value {} = {} with {} simplified LUTRAM columns and {} rows", f, column,
                                   columns.size(), rows.size());
            }
            used[column] = true;
        }
        if (!any) return std::nullopt;
        const auto value = [&](uint32_t type) { return uint64_t{devdb_first_of(refs, type).value_or(0)}; };
        const uint64_t col_offset = value(DEVDB_PARAMETER_RSCNT26_BIT_COL_OFFSET);
        for (size_t c = 0; c < columns.size(); ++c) {
            if (used[c] && columns[c] + col_offset >= *frames) {
                return fmt::format(
                    "names simplified LUTRAM column {} (frame {}), whose flag frame {} is past the image", c,
                    columns[c], columns[c] + col_offset);
            }
        }
        const uint64_t block_count = value(DEVDB_PARAMETER_LUTRAM_BLOCK_COUNT);
        const uint64_t walked = devdb_lutram_walked_bits(block_count, value(DEVDB_PARAMETER_LUTRAM_BLOCK_BITS),
                                                         value(DEVDB_PARAMETER_LUTRAM_BLOCK_BITS_OFFSET));
        if (walked != value(DEVDB_PARAMETER_LUTRAM_ROW_SIZE)) {
            return fmt::format("needs LUTRAM rows of {} bits, LUTRAM_ROW_SIZE gives {}", walked,
                               value(DEVDB_PARAMETER_LUTRAM_ROW_SIZE));
        }
        const uint64_t row_offset = value(DEVDB_PARAMETER_RSCNT26_BIT_ROW_OFFSET);
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r] + row_offset >= *bits || rows[r] + walked > *bits) {
                return fmt::format("needs simplified LUTRAM row {} (bit {}), which reaches past the frame's {} bits", r,
                                   rows[r], *bits);
            }
        }
        return std::nullopt;
    }
};

// Some SOF frame of the image has an entry in the device's S4 list: the legacy flow codes
// it as an S4 frame.
bool legacy_s4_frames(const DEVDB_REQ_DESCRIPTION& description, uint32_t frames) {
    const S4_SII_LIST* list = description.device_info().get_s4_s2_list(DEVDB_S4_ANY);
    if (list == nullptr) return false;
    for (size_t f = 0; f < list->size() && f < frames; ++f) {
        if ((*list)[f] != nullptr) return true;
    }
    return false;
}

// Each two SOF bits past the EDCRC bits make a code of four bitstream bits, in the frames
// the S4 list names; without such a frame the map is not read.
class LEGACY_S4_MAP final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "four entries per two-bit code from entry SOF_CRAM_INCLUDE_EDCRC_BITS on (one code per two SOF bits "
               "after SOF_CRAM_INCLUDE_EDCRC_BITS, the last pair may be one bit), each a bit of the S4 bitstream "
               "frame (below the whole bytes of S4_RBF_TO_SOF_MAP's width), when the device's S4 list names a "
               "SOF frame below CRAM_FRAME_COUNT";
    }
    PROBLEM argument(const DEVDB_ARG& arg, const DEVDB_REQ_JUDGE& judge) const override {
        const DEVDB_REQ_BLOCK& refs = judge.refs;
        const UINT_TABLE table(&arg);
        const std::optional<uint32_t> frames = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_FRAME_COUNT);
        const std::optional<uint32_t> bits = devdb_first_of(judge.refs, DEVDB_PARAMETER_CRAM_BIT_COUNT);
        const DEVDB_ARG* rbf = refs.arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP);
        if (!bits || !frames || rbf == nullptr || table.rows.size() != 1) return std::nullopt;
        if (!legacy_s4_frames(judge.description, *frames)) return std::nullopt;
        const uint64_t edcrc = devdb_first_of(refs, DEVDB_PARAMETER_SOF_CRAM_INCLUDE_EDCRC_BITS).value_or(0);
        const uint64_t codes = *bits > edcrc ? (*bits - edcrc + 1) / 2 : 0;
        const uint64_t end = edcrc + 4 * codes;
        if (codes > 0 && table.width < end) return devdb_table_text(arg);
        const uint64_t core_bits = uint64_t{UINT_TABLE(rbf).width} / 8 * 8;
        for (uint64_t i = edcrc; i < end; ++i) {
            if (table.rows[0][i] >= core_bits) return fmt::format("has value {} = {}", i, table.rows[0][i]);
        }
        return std::nullopt;
    }
};

// A frame the S4 list names is coded from the bit list of its first DRA.
class LEGACY_S4_LISTS final : public DEVDB_REQ_RULE {
public:
    std::string text() const override {
        return "every frame of the device's S4 list gives the list of its DRA 0 (the legacy S4 coding reads it)";
    }
    PROBLEM argument(const DEVDB_ARG&, const DEVDB_REQ_JUDGE& judge) const override {
        const S4_SII_LIST* list = judge.description.device_info().get_s4_s2_list(DEVDB_S4_ANY);
        if (list == nullptr) return std::nullopt;
        for (size_t f = 0; f < list->size(); ++f) {
            const S4_SII* entry = (*list)[f];
            if (entry == nullptr) continue;
            const std::vector<const S4_SII_BIT_LIST*>& dras = entry->get_data_list();
            if (dras.empty() || dras[0] == nullptr) {
                return fmt::format("goes with an S4 list whose SOF frame {} gives no list for DRA 0", f);
            }
        }
        return std::nullopt;
    }
};

const LEGACY_BIT_COUNT legacy_bit_count{};
const LEGACY_LUTRAM legacy_lutram{};
const LEGACY_S4_MAP legacy_s4_map{};
const LEGACY_S4_LISTS legacy_s4_lists{};

}  // namespace

const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_BIT_COUNT = legacy_bit_count;
const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_LUTRAM = legacy_lutram;
const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_S4_MAP = legacy_s4_map;
const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_S4_LISTS = legacy_s4_lists;
