// The frame manager of TK embedded-RAM blocks: the block's ERAM image is cut into tiles
// of ERAM_ROWS_PER_BLOCK rows by ERAM_COLS_PER_BLOCK columns, one frame per tile, column
// blocks fastest. A frame is a single core segment: [CNOC][CNT][ERAM][tile rows], the
// last tile of a row of tiles followed by 40 zero bytes per column block; without
// packet headers it is the tile rows alone. The tile's rows run from its last to its
// first, each a whole number of bytes. Spare rows are skipped: taken as the first rows
// of the image, or, in four-CNOC mode, where a spare range starts at a tile's first row
// (one range looked up per tile).
// The manager also writes the block's expected-data image.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_FRAME;
class ORBEX_GEN;
class ORBEX_TK_2D_ENGINE;

class ORBEX_TK_ERAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_ERAM_FRAME_MGR() override;

    // Rebuilds the block's frames over the frame range (the ERAM settings of the
    // generator); true when the block has no image.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the frames of tiles first..last; false when last is not below the frame
    // count (unless the block has no image: then nothing is built and the result is
    // true). A tile's rows never depend on which tiles were built before.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Reads the block's ERAM geometry, spare rows and header blocks.
    bool init_frame_mgr() override;
    // One line of '0'/'1' per image row (spare rows included), highest bit first.
    void dump_expected_data(std::string& path) override;
    // Gives the block's engine to the generator of the sector's element block.
    void register_2d_engine(ORBEX_DBLOCK* block) override;

private:
    // What every frame of one partial_process call shares, read once per call.
    struct FRAME_PLAN {
        bool headers = false;
        bool four_cnoc = false;  // the generator's qb_4cnoc is 1
        ORBEX_TK_SECTOR_XY xy;
    };

    void init_tk_eram(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config);
    void init_spare_rows(ORBEX_DBLOCK& block, const ORBEX_BLOCK_CONFIG& config);
    void init_headers(ORBEX_DBLOCK& block);
    FRAME_PLAN plan_frames(ORBEX_GEN& gen) const;
    std::unique_ptr<ORBEX_FRAME> build_frame(const FRAME_PLAN& plan, uint32_t frame,
                                             std::span<const uint8_t> image) const;
    uint32_t eram_address(const FRAME_PLAN& plan, uint32_t col_block) const;
    void write_eram_header_bytes(uint32_t address, std::span<uint8_t> dest) const;
    uint32_t skipped_rows(uint32_t frame) const;
    void check_image_size(const ORBEX_DBLOCK& block) const;
    std::span<const uint8_t> image_of(const ORBEX_DBLOCK& block) const;
    // The ERAM 2D engine made for a block; where the engine plugs in.
    static std::unique_ptr<ORBEX_TK_2D_ENGINE> make_2d_engine(ORBEX_DBLOCK& block);

    uint32_t m_rows = 0;
    uint32_t m_cols = 0;
    uint32_t m_cols_per_block = 0;
    uint32_t m_rows_per_block = 0;
    uint32_t m_col_blocks = 0;  // tiles across a row of tiles
    uint32_t m_data_bytes = 0;  // tile data of one frame
    uint32_t m_frame_count = 0;
    uint32_t m_spare_total = 0;
    ORBEX_TK_HEADERS m_headers;  // CNOC, CNT and ERAM header blocks
    uint32_t m_header_total = 0;
    uint32_t m_eram_addr_size = 0;
    uint32_t m_eram_blk_size = 0;
    // Four-CNOC mode: where the skipped spare rows grow, as (frame, rows skipped for it
    // and every later frame), frames ascending; none: nothing skipped. One entry per
    // spare range at most.
    std::vector<std::pair<uint32_t, uint32_t>> m_skip_steps;
};
