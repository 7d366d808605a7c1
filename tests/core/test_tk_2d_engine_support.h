// Shared pieces of the 2D engine tests: a TK sector block described in memory with the
// arguments an engine reads (optionally inside an element block's sector), frames of the
// test's choosing, and the text of an internal error.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_2d_tables.h"

namespace tk_2d_engine_test {

// The message of the standard out-of-range error an action raises, or "(no out-of-range error)".
template <typename FN>
std::string out_of_range_text(FN&& fn) {
    try {
        fn();
    } catch (const std::out_of_range& error) {
        return error.what();
    }
    return "(no out-of-range error)";
}

using BYTES = std::vector<uint8_t>;

using tk_2d_tables::in_bits;

// The block's description and its generator's options. The defaults: a CRAM block of 2
// rows of 2 frames whose frames hold IPs of types 0, 2 and 7, on a parent chip whose
// sectors use 4-bit S4 codes, with S4 coding off.
struct GRID_SPEC {
    bool cram = true;
    uint32_t top_device = DEVDB_DEVICE_TK4;
    uint8_t s4_mode = 0;
    uint8_t advanced_s4 = 0;
    int32_t qb_4cnoc = 0;
    std::optional<uint32_t> brow_size = 2;
    std::optional<uint32_t> brow_frame_size = 2;
    std::vector<uint32_t> dc_ip_length = in_bits(tk_2d_tables::IP_WIDTHS);
    std::vector<uint32_t> dc_s4_ip_length = in_bits(tk_2d_tables::IP_S4_WIDTHS);
    uint32_t dc_width = TK_IP_TYPE_TOTAL_CNT;
    std::optional<std::vector<uint32_t>> ip_info = std::vector<uint32_t>{0, 2, 7};
    std::vector<uint32_t> s4_to_dc;  // rows of (IP type, DC types, unused, DC type count)
    uint32_t dras0 = 64;
    uint32_t eram_col_count = 40;
    uint32_t eram_cols_per_block = 20;
    bool in_sector = false;
    uint32_t x = 0;
    uint32_t y = 0;

    const char* block_name() const { return cram ? "CRAM" : "ERAM"; }

    DEVDB_BUILDER describe() const {
        DEVDB_BUILDER b;
        b.family("TALVIK_SECTOR", 32);
        // A frame type whose manager builds nothing: the tests lay the frames down.
        b.data_block(block_name(), {.type = "TK_EXT_FILE"});
        b.device("TALVIK_SECTOR", "TK_SECTOR_F1");
        const char* block = block_name();
        if (brow_size) b.argument("BROW_SIZE", block, 1, {*brow_size});
        if (brow_frame_size) b.argument("BROW_FRAME_SIZE", block, 1, {*brow_frame_size});
        if (!dc_ip_length.empty()) b.argument("DC_IP_LENGTH", block, dc_width, dc_ip_length);
        if (!dc_s4_ip_length.empty()) b.argument("DC_S4_IP_LENGTH", block, dc_width, dc_s4_ip_length);
        if (ip_info) b.argument("IP_INFO", block, 1, *ip_info);
        if (!s4_to_dc.empty()) b.argument("S4_TO_DC_IP_TYPE", block, 4, s4_to_dc);
        if (cram) {
            b.parameter("DRAS", block, {dras0, 64});
        } else {
            b.parameter("ERAM_COL_COUNT", block, {eram_col_count});
            b.parameter("ERAM_COLS_PER_BLOCK", block, {eram_cols_per_block});
        }
        return b;
    }
};

// The spec's block, loaded by a generator whose options the spec sets.
class GRID_BLOCK {
public:
    explicit GRID_BLOCK(const GRID_SPEC& spec)
        : m_sector(spec.in_sector ? std::make_unique<ORBEX_MBLOCK>(0, 0, &m_eblock) : nullptr),
          m_lone(spec.in_sector ? nullptr : std::make_unique<ORBEX_GEN>()) {
        const std::string name = unique_memory_path("2d_engine");
        const DEVDB_REGISTRATION registered = spec.describe().register_as(name);
        gen().set_family_pcf(name);
        gen().set_device_pcf(name);
        if (m_sector) m_sector->set_cnoc(spec.x, spec.y, false);
        gen().process_pcfs(true, false, false, nullptr, spec.top_device);
        block = dynamic_cast<ORBEX_DBLOCK*>(gen().get_block(spec.block_name(), false));
        ORBEX_MGR_PARAM& param = *gen().get_mgr_param();
        param.s4_mode = spec.s4_mode;
        param.advanced_s4 = spec.advanced_s4;
        param.qb_4cnoc = spec.qb_4cnoc;
    }

    ORBEX_GEN& gen() { return m_sector ? *m_sector->sector_gen() : *m_lone; }

    // Replaces the block's frames by one core segment per entry.
    void set_frames(const std::vector<BYTES>& frames) {
        block->clear_frames();
        for (const BYTES& bytes : frames) {
            auto frame = std::make_unique<ORBEX_FRAME>();
            const uint32_t size = static_cast<uint32_t>(bytes.size());
            auto core = std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, size, true);
            if (!bytes.empty()) std::memcpy(core->m_data.get(), bytes.data(), bytes.size());
            frame->add_segment(std::move(core));
            block->add_frame(frame.release());
        }
    }

    ORBEX_DBLOCK* block = nullptr;

private:
    ORBEX_GEN m_top;
    ORBEX_EBLOCK m_eblock{DEVDB_BLOCK_SECTOR_ARRAY, &m_top};
    std::unique_ptr<ORBEX_MBLOCK> m_sector;
    std::unique_ptr<ORBEX_GEN> m_lone;
};

// A block with the given frames and its hashed engine (owned here, not by the block).
struct HASHED {
    HASHED(const GRID_SPEC& spec, const std::vector<BYTES>& frames) : grid(spec) {
        grid.set_frames(frames);
        engine = std::make_unique<ORBEX_TK_2D_ENGINE>(grid.block, spec.cram);
        engine->hash_sector();
    }
    uint64_t word(uint32_t row, uint32_t ip) const {
        return engine->full_hash_info().at(uint64_t{row} * engine->num_blocks() + ip);
    }
    uint32_t crc(uint32_t row, uint32_t ip) const { return tk_2d_hash_crc(word(row, ip)); }
    uint32_t code(uint32_t row, uint32_t ip) const { return tk_2d_hash_code(word(row, ip)); }
    std::vector<BYTES> frames() const {
        std::vector<BYTES> out;
        for (uint32_t i = 0; i < grid.block->get_number_of_frames(); ++i) {
            const ORBEX_FRAME_SEGMENT* core = grid.block->get_frame_at(i)->get_segment(ORBEX_SEG_CORE);
            out.emplace_back(core->m_data.get(), core->m_data.get() + core->m_size);
        }
        return out;
    }

    GRID_BLOCK grid;
    std::unique_ptr<ORBEX_TK_2D_ENGINE> engine;
};

}  // namespace tk_2d_engine_test
