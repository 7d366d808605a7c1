// An ERAM block of a configuration-RAM family described in memory: its rows, columns,
// spare rows, frame maps and closing instruction.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/devdb/devdb_builder.h"

namespace eram_test {

// A frame map entry for a row that no bitstream frame carries.
inline constexpr uint32_t NOWHERE = 0xFFFFFFFF;

// An ERAM block of a configuration-RAM family; the maps default to the identity over
// the rows that are not spare.
struct ERAM_DEVICE {
    uint32_t width = 32;
    uint32_t rows = 4;
    uint32_t cols = 120;
    std::vector<uint32_t> spare_rows;  // [first, last] pairs
    std::optional<std::vector<uint32_t>> bs_to_sof;
    uint32_t bs_map_width = 0;  // 0: one row
    std::optional<std::vector<uint32_t>> sof_to_bs;
    uint32_t header_size = 2;
    std::optional<DEVDB_INSTRUCTION_SPEC> config_done =
        DEVDB_INSTRUCTION_SPEC{.type = "CONFIG_DONE", .code = 0xC0DE5, .core_words = 1, .padding_words = 2};
    bool with_rows = true;
    bool with_bs_map = true;
    bool with_sof_map = true;

    uint32_t frame_count() const {
        uint32_t spare = 0;
        for (size_t i = 0; i + 1 < spare_rows.size(); i += 2) spare += spare_rows[i + 1] - spare_rows[i] + 1;
        return rows - spare;
    }
    std::vector<uint32_t> bs_map() const {
        if (bs_to_sof) return *bs_to_sof;
        std::vector<uint32_t> map(frame_count());
        for (uint32_t i = 0; i < map.size(); ++i) map[i] = i;
        return map;
    }
    std::vector<uint32_t> sof_map() const {
        if (sof_to_bs) return *sof_to_bs;
        std::vector<uint32_t> map(rows, NOWHERE);
        for (uint32_t i = 0; i < rows && i < frame_count(); ++i) map[i] = i;
        return map;
    }
};

inline DEVDB_BUILDER describe(const ERAM_DEVICE& d) {
    DEVDB_BUILDER b;
    b.family("YARROWIN", d.width);
    DEVDB_BLOCK_BUILDER block = b.data_block("ERAM", {.type = "ERAM", .header_size = d.header_size, .check_size = 1});
    if (d.config_done) block.instruction(*d.config_done);
    b.device("YARROWIN", "YARROWIN4");
    b.parameter("ERAM_COL_COUNT", "ERAM", {d.cols});
    if (d.with_rows) b.parameter("ERAM_ROW_COUNT", "ERAM", {d.rows});
    if (!d.spare_rows.empty()) b.argument("ERAM_SPARE_ROWS", "ERAM", 2, d.spare_rows);
    const std::vector<uint32_t> bs = d.bs_map();
    const std::vector<uint32_t> sof = d.sof_map();
    const uint32_t bs_width = d.bs_map_width != 0 ? d.bs_map_width : static_cast<uint32_t>(bs.size());
    if (d.with_bs_map) b.argument("ERAM_BS_FRAME_TO_SOF_FRAME_MAP", "ERAM", bs_width, bs);
    if (d.with_sof_map) b.argument("ERAM_SOF_FRAME_TO_BS_FRAME_MAP", "ERAM", static_cast<uint32_t>(sof.size()), sof);
    return b;
}

}  // namespace eram_test
