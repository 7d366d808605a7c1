// Shared pieces of the descriptor and template tests: a top-level TALVIK generator with
// the group's header blocks (the process-wide CNOC, CNT and ERAM header layouts), sectors
// whose generators each load one data block of the test's choosing, a group over them,
// and access to the group's private descriptor operations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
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
#include "platform/base/cfg.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/le_words.h"
#include "tests/fixtures/memory_names.h"

class ORBEX_GROUP_DESCRIPTOR_TEST_ACCESS {
public:
    static ORBEX_DC_THREAD& thread(ORBEX_MBLOCK_GROUP& g, uint32_t t) { return g.m_DcThreads[t]; }
    static uint8_t& test_mode(ORBEX_MBLOCK_GROUP& g) { return g.m_TestMode; }
    static uint8_t& qb4cnoc(ORBEX_MBLOCK_GROUP& g) { return g.m_Qb4Cnoc; }
    static uint8_t& interleave_req(ORBEX_MBLOCK_GROUP& g) { return g.m_InterleaveReq; }
    static uint8_t& sector52(ORBEX_MBLOCK_GROUP& g) { return g.m_Sector52; }
    static uint32_t (&pages(ORBEX_MBLOCK_GROUP& g))[TK_MAX_DC_THREADS] { return g.m_Pages; }
    static uint32_t (&post_payload(ORBEX_MBLOCK_GROUP& g))[TK_MAX_DC_THREADS * TK_MAX_BLOCKS_PER_THREAD] {
        return g.m_PostPayload;
    }
    // The header sizes create_descriptor takes before the templates use them.
    static void take_header_sizes(ORBEX_MBLOCK_GROUP& g) {
        g.m_action_hdr_blk_size = g.m_action_hdr_blk->get_block_size();
        g.m_cnoc_blk_size = g.m_cnoc_blk->get_block_size();
        g.m_cnt_blk_size = g.m_cnt_blk->get_block_size();
        g.m_eram_hdr_blk_size = g.m_eram_hdr_blk->get_block_size();
    }

    static void create_descriptor(ORBEX_MBLOCK_GROUP& g) { g.create_descriptor(); }
    static std::vector<uint8_t> descriptor(ORBEX_MBLOCK_GROUP& g) {
        return std::vector<uint8_t>(g.m_Descriptor.get(), g.m_Descriptor.get() + g.m_DescriptorSize);
    }
    static uint32_t pre_size(ORBEX_MBLOCK_GROUP& g) { return g.get_pre_descriptor_size(); }
    static uint32_t post_size(ORBEX_MBLOCK_GROUP& g) { return g.get_post_descriptor_size(); }
    // The actions as the writer lays them out, in a buffer of exactly the counted size.
    static std::vector<uint8_t> pre_actions(ORBEX_MBLOCK_GROUP& g) {
        std::vector<uint8_t> out(g.get_pre_descriptor_size());
        EXPECT_EQ(g.write_pre_actions(out.data()), out.size());
        return out;
    }
    static std::vector<uint8_t> post_actions(ORBEX_MBLOCK_GROUP& g) {
        std::vector<uint8_t> out(g.get_post_descriptor_size());
        EXPECT_EQ(g.write_post_actions(out.data()), out.size());
        return out;
    }
    static uint32_t cnoc_send(ORBEX_MBLOCK_GROUP& g, uint8_t* out, ORBEX_BLOCK* block, uint32_t payload, uint32_t t,
                              uint32_t index, uint32_t areg, uint32_t offset) {
        return g.cnoc_send_no_cmd_packet(out, block, payload, t, index, areg, offset);
    }
    static uint32_t cnoc_delay(ORBEX_MBLOCK_GROUP& g, uint8_t* out, uint32_t delay) { return g.cnoc_delay(out, delay); }
    static uint32_t intr_wait(ORBEX_MBLOCK_GROUP& g, uint8_t* out, uint32_t wait) { return g.intr_wait(out, wait); }
    static uint32_t cnoc_send_to_cnts(ORBEX_MBLOCK_GROUP& g, uint8_t* out, uint32_t value, uint32_t delay,
                                      uint32_t areg, uint32_t offset, uint32_t skip_words, const uint32_t* counts) {
        return g.cnoc_send_to_cnts(out, value, delay, areg, offset, skip_words, counts);
    }

    static uint32_t num_templates(ORBEX_MBLOCK_GROUP& g, uint32_t t, bool second) {
        return g.get_num_templates(t, second);
    }
    // The thread's templates in a buffer of exactly the counted size.
    static std::vector<uint8_t> templates(ORBEX_MBLOCK_GROUP& g, uint32_t t) {
        std::vector<uint8_t> out(24 * (uint64_t{g.get_num_templates(t, false)} + g.get_num_templates(t, true)));
        EXPECT_EQ(g.fill_templates(out, t), out.size());
        return out;
    }
    static uint32_t fill_templates(ORBEX_MBLOCK_GROUP& g, std::span<uint8_t> out, uint32_t t) {
        return g.fill_templates(out, t);
    }
    static uint32_t qb_eram_templates(ORBEX_MBLOCK_GROUP& g, uint8_t* out, uint32_t t, bool first, uint32_t nop,
                                      uint32_t len, uint32_t e, uint32_t x, uint32_t y, uint32_t w, uint32_t pr_mode) {
        return g.fill_qb_eram_templates(out, t, first, nop, 15, len, e, x, y, w, pr_mode);
    }
    static uint32_t nop_cnoc(ORBEX_MBLOCK_GROUP& g, uint32_t t) {
        uint32_t word = 0x12345678;
        g.fill_nop_cnoc_header(word, t);
        return word;
    }
    // The thread's DC parameter records in a buffer of the counted records.
    static std::vector<uint8_t> dc_params(ORBEX_MBLOCK_GROUP& g, uint32_t t) {
        std::vector<uint8_t> out(uint64_t{g.get_num_sector_threads(t)} * g.m_sector_grp_dc_params->get_block_size());
        g.fill_dc_params(out.data(), t);
        return out;
    }
    static uint32_t bbm_offset(ORBEX_MBLOCK_GROUP& g, uint32_t t, uint32_t k) {
        return g.get_start_end_bbm_offset(t, k);
    }
    static void write_sector_s4_fs(ORBEX_MBLOCK_GROUP& g, ORBEX_DBLOCK* block, uint8_t* out) {
        g.write_sector_s4_fs(block, out);
    }
};

namespace group_desc_test {

using ACCESS = ORBEX_GROUP_DESCRIPTOR_TEST_ACCESS;
using BYTES = std::vector<uint8_t>;

// Word w of template i.
inline uint32_t tword(const BYTES& templates, uint32_t i, uint32_t w) {
    return u32_at(templates, 24 * i + 4 * w);
}
inline std::vector<uint32_t> first_words(const BYTES& templates) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < templates.size() / 24; ++i) words.push_back(tword(templates, i, 0));
    return words;
}

// The one layout of each header kind in the test process (see tk_header_blocks.h and
// the ERAM manager tests): CNOC X 0-7, Y 8-15, LEN 20-29; CNT WRITE_OP 0-3, AREG 4-7,
// OFFSET in word 1; ERAM ADDR 0-15, CMD 16-19, SIZE 20-27 (512 keeps no bits).
inline uint32_t cnoc_word(uint32_t x, uint32_t y, uint32_t len = 0) {
    return x | y << 8 | (len & 0x3FF) << 20;
}
inline uint32_t cnt_word(uint32_t op, uint32_t areg) {
    return op | areg << 4;
}
inline uint32_t eram_word(uint32_t addr) {
    return addr | 1u << 16;
}
constexpr uint32_t NOP_WORD = 0xFBF00000u;

// The top generator's description.
struct TOP_SPEC {
    std::string family = "TALVIK";
    std::string device = "TK_MINICHIP";
    // Last component of the description's registered name (the device file name).
    std::string file = "top";
    // Words of the group's settings blocks; a block named here with 0 is left out. The
    // wide CNOC_HEADER has two words at least.
    std::map<std::string, uint32_t> words{
        {"ACTION_HDR", 2},  {"SECTOR_GROUP_ACTION", 4}, {"SECTOR_GROUP_HALF", 3}, {"DC_THREAD_PARAMS", 10},
        {"ERAM_HEADER", 2}, {"CNOC_HEADER", 1},         {"CNT_HEADER", 2}};
    // CNOC_HEADER of two words whose X field lies in the second word.
    bool wide_cnoc = false;
    uint32_t brow_size = 6;
    uint32_t brow_frame_size = 8;
    std::vector<uint32_t> nop_cnoc;  // NOP_CNOC_ADDRESSES rows of (x, y); none when empty
    bool cram_codebook = false;      // SECTOR_ARRAY has a CRAM literal codebook
    // A constant in word 1 of ERAM_HEADER, outside its fields (none when 0).
    uint32_t eram_constant = 0;

    DEVDB_BUILDER describe() const {
        DEVDB_BUILDER b;
        b.family(family, 32);
        if (words.at("CNOC_HEADER") != 0) {
            const uint32_t x_at = wide_cnoc ? 32 : 0;
            b.settings_block("CNOC_HEADER", std::max(words.at("CNOC_HEADER"), wide_cnoc ? 2u : 1u))
                .dyn_value("CNOC_HEADER", 0, 0, wide_cnoc ? 64 : 32, 0xFFFFFFFF)
                .option("CNOC_HDR_X", x_at, 8)
                .option("CNOC_HDR_Y", 8, 8)
                .option("CNOC_HDR_MSG_TYPE", 16, 4)
                .option("CNOC_HDR_LEN", 20, 10)
                .option("CNOC_HDR_SRC", 30, 2);
        }
        if (words.at("CNT_HEADER") != 0) {
            b.settings_block("CNT_HEADER", words.at("CNT_HEADER"))
                .dyn_value("CNT_HEADER", 0, 0, 64, 0xFFFFFFFF)
                .option("CNT_HDR_WRITE_OP", 0, 4)
                .option("CNT_HDR_AREG", 4, 4)
                .option("CNT_HDR_LEN", 8, 12)
                .option("CNT_HDR_RSVD", 20, 12)
                .option("CNT_HDR_OFFSET", 32, 32);
        }
        if (words.at("ERAM_HEADER") != 0) {
            DEVDB_BLOCK_BUILDER eram = b.settings_block("ERAM_HEADER", words.at("ERAM_HEADER"));
            if (eram_constant != 0) eram.constant(eram_constant, 1);
            eram.dyn_value("ERAM_HEADER", 0, 0, 32, 0xFFFFFFFF)
                .option("ERAM_HDR_ADDR", 0, 16)
                .option("ERAM_HDR_CMD", 16, 4)
                .option("ERAM_HDR_SIZE", 20, 8)
                .option("ERAM_HDR_RESERVED", 28, 4);
        }
        for (const char* name : {"ACTION_HDR", "SECTOR_GROUP_ACTION", "SECTOR_GROUP_HALF", "DC_THREAD_PARAMS"}) {
            if (words.at(name) != 0) b.settings_block(name, words.at(name));
        }
        b.element_block("SECTOR_ARRAY");
        b.device(family, device);
        // A device lists at least one parameter.
        b.parameter("ENABLE_ORBEX", "SECTOR_ARRAY", {1});
        b.argument("BROW_SIZE", "SECTOR_ARRAY", 1, {brow_size});
        b.argument("BROW_FRAME_SIZE", "SECTOR_ARRAY", 1, {brow_frame_size});
        if (!nop_cnoc.empty()) b.argument("NOP_CNOC_ADDRESSES", "SECTOR_ARRAY", 2, nop_cnoc);
        if (cram_codebook) b.parameter("GZIP_KORLAN_LITERALS_CRAM", "SECTOR_ARRAY", {1, 2});
        return b;
    }
};

// The description of one sector's data block (loaded by the sector's own generator).
struct SECTOR_SPEC {
    uint32_t x = 0;
    uint32_t y = 0;
    bool cnoc_flag = false;
    std::string block = "CRAM";
    uint32_t frame_bytes = 0;  // bytes of each frame; frames only when above 0
    uint32_t frames = 1;
    bool advanced_s4 = false;
    // CRAM defaults: DR0 64 and DR1 96 bits (128 and 160 in advanced S4), one spare row
    // (frames 16-23: row 2 with 8 frames per row), CRAM_ALGO 7 and the "_tk" delays.
    std::map<std::string, std::vector<uint32_t>> params{{"DRAS", {64, 96, 128, 160}}, {"CRAM_ALGO", {7}}};
    std::map<std::string, std::vector<DEVDB_ELEMENT_SPEC>> named_params{
        {"LSM_DELAY_WRITE",
         {{30, 0, "CRAM_INTER_FRAME_DELAY_CONFIG_tk"},
          {40, 1, "CRAM_INTER_ROW_DELAY_CONFIG_tk"},
          {50, 2, "CRAM_INTER_FRAME_DELAY_PR_tk"},
          {60, 3, "CRAM_INTER_FRAME_DELAY_SINGLE_tk"},
          {70, 4, "CRAM_INTER_ROW_DELAY_SINGLE_tk"},
          {80, 5, "CRAM_INTER_FRAME_DELAY_PR_SINGLE_tk"}}}};
    struct ARG {
        uint32_t width;
        std::vector<uint32_t> values;
    };
    std::map<std::string, ARG> args{{"CRAM_SPARE_ROWS", {2, {16, 23}}}};
};

// An ERAM sector: 8 columns in blocks of 4, so 2 column blocks per IP row.
inline SECTOR_SPEC eram_sector(uint32_t x, uint32_t y) {
    SECTOR_SPEC s;
    s.x = x;
    s.y = y;
    s.block = "ERAM";
    s.params = {{"ERAM_COL_COUNT", {8}}, {"ERAM_COLS_PER_BLOCK", {4}}};
    s.named_params.clear();
    s.args.clear();
    return s;
}
// A sector whose block of `type` has nothing but the parameter every device lists.
inline SECTOR_SPEC plain_sector(const std::string& type, uint32_t x, uint32_t y = 1) {
    SECTOR_SPEC s;
    s.x = x;
    s.y = y;
    s.block = type;
    s.params = {{"ENABLE_ORBEX", {1}}};
    s.named_params.clear();
    s.args.clear();
    return s;
}

// A top generator, sectors of it and a group made from it.
class BENCH {
public:
    explicit BENCH(const TOP_SPEC& top = {}) {
        const std::string name = unique_name() + "/" + top.file;
        {
            const DEVDB_REGISTRATION registered = top.describe().register_as(name);
            gen.set_family_pcf(name);
            gen.set_device_pcf(name);
            gen.process_pcfs(true, false, false, nullptr, 0);
        }
        cfg_clear_overrides();
    }
    ~BENCH() { cfg_clear_overrides(); }

    ORBEX_MGR_PARAM& param() { return *gen.get_mgr_param(); }
    ORBEX_EBLOCK* sector_array() { return dynamic_cast<ORBEX_EBLOCK*>(gen.get_block("SECTOR_ARRAY", false)); }

    // A sector at (x, y) whose generator loads the spec's block, processed (its target
    // builds no frames) and then given the spec's frames; returns the block.
    ORBEX_DBLOCK* sector(const SECTOR_SPEC& spec) {
        auto& sector = sectors.emplace_back(std::make_unique<ORBEX_MBLOCK>(spec.x, spec.y, sector_array()));
        DEVDB_BUILDER b;
        b.family("TALVIK_SECTOR", 32);
        b.data_block(spec.block, {.type = "TK_EXT_FILE"});
        b.device("TALVIK_SECTOR", "TK_SECTOR_F1");
        for (const auto& [type, values] : spec.params) b.parameter(type, spec.block, values);
        for (const auto& [type, elements] : spec.named_params)
            b.parameter(type, spec.block, static_cast<uint32_t>(elements.size()), elements);
        for (const auto& [type, arg] : spec.args) b.argument(type, spec.block, arg.width, arg.values);
        const std::string name = unique_name();
        {
            const DEVDB_REGISTRATION registered = b.register_as(name);
            ORBEX_GEN& sector_gen = *sector->sector_gen();
            sector_gen.set_family_pcf(name);
            sector_gen.set_device_pcf(name);
            sector_gen.process_pcfs(true, false, false, nullptr, DEVDB_DEVICE_TK_MINICHIP);
        }
        sector->set_cnoc(spec.x, spec.y, spec.cnoc_flag);
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(sector->sector_gen()->get_block(spec.block, false));
        EXPECT_NE(block, nullptr);
        block->set_advanced_s4(spec.advanced_s4);
        EXPECT_TRUE(block->process(false));
        for (uint32_t i = 0; i < spec.frames && spec.frame_bytes > 0; ++i) {
            auto frame = std::make_unique<ORBEX_FRAME>();
            frame->add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, spec.frame_bytes, true));
            block->add_frame(frame.release());
        }
        return block;
    }

    ORBEX_MBLOCK_GROUP& make_group(const std::string& type, const std::string& subtype = "") {
        group.reset(dynamic_cast<ORBEX_MBLOCK_GROUP*>(gen.create_group()));
        EXPECT_NE(group, nullptr);
        group->set_group_type(type, subtype);
        return *group;
    }

    // Adds the sector and its block to thread t, as collect_data would have resolved it.
    ORBEX_DBLOCK* place(const SECTOR_SPEC& spec, uint32_t t) {
        ORBEX_DBLOCK* block = sector(spec);
        group->add_mblock(sectors.back().get(), t);
        group->add_dblock(block, t);
        return block;
    }
    // Adds the sector only; collect_data resolves its block.
    void add_sector(const SECTOR_SPEC& spec, uint32_t t) {
        sector(spec);
        group->add_mblock(sectors.back().get(), t);
    }

    ORBEX_GEN gen;
    std::vector<std::unique_ptr<ORBEX_MBLOCK>> sectors;
    std::unique_ptr<ORBEX_MBLOCK_GROUP> group;

private:
    static std::string unique_name() { return unique_memory_path("group_descriptor"); }
};

}  // namespace group_desc_test
