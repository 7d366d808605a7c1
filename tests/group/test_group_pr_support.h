// Partial-reconfiguration tests: a TALVIK sector described in memory whose CRAM, ERAM
// and REGSCAN data blocks carry the parameters and arguments a test chooses and as many
// (empty) frames as it asks for, plus the sector's COMP_FRAME_HDR block; and a DC
// thread set up around such blocks.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace pr_test {

using RANGES = std::map<uint32_t, uint32_t>;

// Parameters and arguments per data block ("CRAM", "ERAM", "REGSCAN"): type -> the
// text after the block name.
struct SECTOR_SPEC {
    std::map<std::string, std::map<std::string, std::string>> params{
        {"CRAM", {{"CRAM_ALGO", "values: [7]"}, {"DRAS", "values: [32, 100]"}}},
        {"ERAM",
         {{"ERAM_COL_COUNT", "values: [16]"},
          {"ERAM_COLS_PER_BLOCK", "values: [4]"},
          {"ERAM_ROWS_PER_BLOCK", "values: [16]"}}},
        {"REGSCAN", {}},
    };
    std::map<std::string, std::map<std::string, std::string>> args{
        {"CRAM", {{"CRAM_SPARE_ROWS", "width: 2 values: [2, 2]"}}},
        {"ERAM", {{"ERAM_SPARE_ROWS", "width: 2 values: [32, 63]"}}},
        {"REGSCAN", {}},
    };
    // The COMP_FRAME_HDR block's description (the process-wide layout by default).
    std::string comp_frame_hdr = TK_COMP_FRAME_HDR_BLOCK_TEXT;

    std::string family_text() const {
        // The data blocks get a manager that builds nothing; the tests add frames.
        std::string blocks = comp_frame_hdr;
        for (const char* name : {"CRAM", "ERAM", "REGSCAN"})
            blocks += std::string("block { type: \"") + name + "\" frame { type: \"QB_ESRAM_BBUS\" } }\n";
        return tk_sector_family_text(blocks);
    }
    std::string device_text() const {
        std::string text =
            "device { family: \"TALVIK_SECTOR\" device: \"TK_SECTOR_F1\"\n"
            "parameter { type: \"ENABLE_ORBEX\" block: \"COMP_FRAME_HDR\" values: [1] }\n";
        for (const auto& [block, entries] : params)
            for (const auto& [type, body] : entries)
                text += "parameter { type: \"" + type + "\" block: \"" + block + "\" " + body + " }\n";
        for (const auto& [block, entries] : args)
            for (const auto& [type, body] : entries)
                text += "argument { type: \"" + type + "\" block: \"" + block + "\" " + body + " }\n";
        return text + "}";
    }
};

// A sector of an element block, its generator loaded from a SECTOR_SPEC.
class SECTOR {
public:
    explicit SECTOR(const SECTOR_SPEC& spec = {}) {
        const std::string stem = unique_memory_path("group_pr");
        EXPECT_TRUE(DEVDB_DATA_SERVER::register_text(stem + "_family", spec.family_text()));
        EXPECT_TRUE(DEVDB_DATA_SERVER::register_text(stem + "_device", spec.device_text()));
        gen().set_family_pcf(stem + "_family");
        gen().set_device_pcf(stem + "_device");
        const ORBEX_ERROR_CODE code = gen().process_pcfs(true, false, false, nullptr, DEVDB_DEVICE_TK_MINICHIP);
        DEVDB_DATA_SERVER::unregister(stem + "_family");
        DEVDB_DATA_SERVER::unregister(stem + "_device");
        EXPECT_EQ(code, ORBEX_NO_ERROR);
    }

    ORBEX_GEN& gen() { return *m_sector.sector_gen(); }
    ORBEX_MBLOCK* sector() { return &m_sector; }
    ORBEX_DBLOCK* block(const std::string& name, uint32_t frames = 0) {
        auto* blk = dynamic_cast<ORBEX_DBLOCK*>(gen().get_block(name, false));
        EXPECT_NE(blk, nullptr) << name;
        if (blk != nullptr) {
            blk->clear_frames();
            for (uint32_t i = 0; i < frames; ++i) blk->add_frame(new ORBEX_FRAME());
        }
        return blk;
    }
    // A processed copy of the sector's COMP_FRAME_HDR block, as a group keeps it.
    std::unique_ptr<ORBEX_SBLOCK> comp_frame_hdr() {
        return std::unique_ptr<ORBEX_SBLOCK>(dynamic_cast<ORBEX_SBLOCK*>(gen().get_block("COMP_FRAME_HDR", true)));
    }

private:
    ORBEX_GEN m_top;
    ORBEX_EBLOCK m_eblock{DEVDB_BLOCK_SECTOR_ARRAY, &m_top};
    ORBEX_MBLOCK m_sector{0, 0, &m_eblock};
};

// A DC thread of data blocks with the given ranges, reading its options from `gen`.
inline void set_up_thread(ORBEX_DC_THREAD& dc, ORBEX_GEN& gen, const std::vector<ORBEX_DBLOCK*>& blocks,
                          const std::vector<RANGES>& ranges, uint32_t rows = 6, uint32_t frames_per_row = 8) {
    dc.set_gen(&gen);
    dc.set_num_rows(rows);
    dc.set_frames_per_row(frames_per_row);
    dc.members().set_blocks({blocks.begin(), blocks.end()});
    for (size_t b = 0; b < ranges.size(); ++b) dc.pr_maps().frame_ranges(b) = ranges[b];
}

}  // namespace pr_test
