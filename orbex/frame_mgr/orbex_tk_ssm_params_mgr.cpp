/*
 * Builds the sector-parameter frames. init_frame_mgr must run first: it loads the header blocks,
 * picks the LSM record size and stores the block's CNOC x window, all of which the build steps
 * read. process clears the block and calls partial_process. partial_process picks a builder from
 * the generator's firmware type. The IO and UIB placeholder records are built here, while the LSM
 * records come from build_lsm_sector_params. Each builder reads the array's sector grid through
 * array_grid.
 */
#include "orbex/frame_mgr/orbex_tk_ssm_params_mgr.h"

#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_ssm_block_reader.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Record size used in place of fw_lsm_param_size when short_lsm_record holds for the parent chip's
// top device type.
constexpr uint32_t SHORT_LSM_RECORD_SIZE = 92;

// The placeholder records of the IO and UIB array firmware.
constexpr uint32_t IO_RECORD_SIZE = 16;
constexpr uint32_t UIB_RECORD_SIZE = 4;

// Every build path needs the generator that owns the block. A block without a parent stops here
// instead of being dereferenced.
ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

}  // namespace

// The top device type comes from device_section, so the answer depends only on the parent chip.
bool ORBEX_TK_SSM_PARAMS_MGR::short_lsm_record(uint32_t top_device_type) {
    return devdb_small_tk_device(top_device_type);
}

// Two lookups, and either one may give null. Both cases stop at the single REQUIRE, so callers
// always get a reference.
const DEVDB_DEVICE_INFO& ORBEX_TK_SSM_PARAMS_MGR::device_section(const ORBEX_GEN& gen) {
    const DEVDB_INFO* device_info = gen.get_device_pcf_info();
    const DEVDB_DEVICE_INFO* device_pcf = device_info != nullptr ? device_info->get_device_info() : nullptr;
    ORBEX_REQUIRE(device_pcf != nullptr, "device_pcf != NULL");
    return *device_pcf;
}

// The dynamic_cast rejects a block of this type that is not an element block. ARRAY_COUNT value 0
// is the x count and value 1 is the y count. For example, counts (4, 3) give 12 sectors, with x in
// 0..3 and y in 0..2.
ORBEX_TK_SSM_PARAMS_MGR::GRID ORBEX_TK_SSM_PARAMS_MGR::array_grid(ORBEX_GEN& gen, uint32_t array_block) {
    GRID grid;
    grid.block = dynamic_cast<ORBEX_EBLOCK*>(gen.get_block(array_block, false));
    ORBEX_REQUIRE(grid.block != nullptr, "blk != NULL");
    const ORBEX_TK_SSM_BLOCK_READER array(*grid.block);
    grid.x_count = array.param(DEVDB_PARAMETER_ARRAY_COUNT, 0);
    grid.y_count = array.param(DEVDB_PARAMETER_ARRAY_COUNT, 1);
    // A zero side is rejected, so any grid that gets past here yields at least one record.
    ORBEX_REQUIRE(grid.x_count != 0 && grid.y_count != 0, "xSectors > 0 && ySectors > 0");
    // The sectors were made from the same counts, so no larger grid has sectors; the
    // limit also bounds the records made.
    ORBEX_REQUIRE(grid.x_count <= ORBEX_EBLOCK::MAX_GRID_SIDE && grid.y_count <= ORBEX_EBLOCK::MAX_GRID_SIDE,
                  "xSectors <= ORBEX_EBLOCK::MAX_GRID_SIDE && ySectors <= ORBEX_EBLOCK::MAX_GRID_SIDE");
    return grid;
}

// Called once before any process call. The three values it sets stay fixed for the manager's
// lifetime.
bool ORBEX_TK_SSM_PARAMS_MGR::init_frame_mgr() {
    ORBEX_GEN& gen = ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULL);
    // m_headers.init reads the CNT and CNOC header blocks, so their presence is checked first.
    ORBEX_REQUIRE(ORBEX_TK_HEADERS::found(gen), "m_cnt_blk != NULL && m_cnoc_blk != NULL");
    m_headers.init(gen);

    // Defaults to the firmware's record size. Small TK devices instead get the 92-byte short
    // record.
    m_lsm_blk_param_size = fw_lsm_param_size;
    if (short_lsm_record(device_section(gen).get_top_device_type())) m_lsm_blk_param_size = SHORT_LSM_RECORD_SIZE;

    // m_parent is the block this manager serves. Its frame description's header_size chooses the
    // CNOC x window.
    const FRAME_INFO* info = m_parent->frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");
    // Sectors whose cnoc_x lies outside [lowest, limit) get no LSM record in
    // build_lsm_sector_params.
    const DEVDB_CNOC_X_WINDOW window = devdb_lsm_cnoc_x_window(info->header_size);
    m_lowest_cnoc_x = window.lowest;
    m_cnoc_x_limit = window.limit;
    return true;
}

bool ORBEX_TK_SSM_PARAMS_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    // Accepts either 0, the value before init_frame_mgr runs, or exactly the firmware's record
    // size.
    ORBEX_REQUIRE(
        m_lsm_blk_param_size == 0 || m_lsm_blk_param_size == fw_lsm_param_size,
        orbex_sprintf("Mismatch in lsm param size: m_lsm_blk_param_size (%u bytes) != fw_lsm_param_size (%u bytes)",
                      m_lsm_blk_param_size, fw_lsm_param_size));
    // partial_process only appends, so old frames are dropped first. The 0, 0 range passed on is
    // never read.
    block->clear_frames();
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_SSM_PARAMS_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_GEN& gen = generator_of(*block);
    const int32_t fw_type = gen.get_mgr_param()->fw_type;
    // A generator without TK firmware gets no frames, and this still counts as success.
    if (fw_type == ORBEX_TK_FW_NONE) return true;
    // Decided once per call. When true, every frame starts with m_headers.total() bytes of room
    // ahead of its record.
    const bool headers = tk_headers_wanted(gen);
    switch (fw_type) {
    case ORBEX_TK_LSM_FW:
        return build_lsm_sector_params(*block, gen, headers);
    case ORBEX_TK_IO_FW:
        // Without headers the IO firmware finds a 1 at the head of its first record.
        return build_array_params(*block, gen, headers, DEVDB_BLOCK_IO_ARRAY, IO_RECORD_SIZE, true);
    case ORBEX_TK_UIB_FW:
        return build_array_params(*block, gen, headers, DEVDB_BLOCK_UIB_ARRAY, UIB_RECORD_SIZE, false);
    default:
        // Only checks that the type lies in range. Any valid type other than the three above
        // produces no frames.
        ORBEX_CHECK(fw_type >= 0 && fw_type < ORBEX_TK_FW_TYPE_MAX);
        return true;  // firmware without sector records
    }
}

// One frame per grid cell, y outer and x inner, so the frame for cell (x, y) ends up at index y *
// x_count + x.
bool ORBEX_TK_SSM_PARAMS_MGR::build_array_params(ORBEX_DBLOCK& block, ORBEX_GEN& gen, bool headers,
                                                 uint32_t array_block, uint32_t record_size,
                                                 bool first_starts_with_one) const {
    const GRID grid = array_grid(gen, array_block);
    const uint32_t room = header_room(headers);
    // Computed in 64 bits and then checked, so the 32-bit size handed to make cannot wrap. Without
    // headers, IO frames are 16 bytes and UIB frames are 4.
    const uint64_t frame_size = uint64_t{record_size} + room;
    ORBEX_CHECK(frame_size <= UINT32_MAX);
    for (uint32_t y = 0; y < grid.y_count; ++y) {
        for (uint32_t x = 0; x < grid.x_count; ++x) {
            auto frame = std::make_unique<ORBEX_FRAME>();
            auto core = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(frame_size), true);
            // Only the first frame, and only when no header room comes before its record. The
            // value 1 is written little-endian into the record's first four bytes.
            if (first_starts_with_one && !headers && x == 0 && y == 0) write_u32_le(1, core->m_data.get());
            frame->add_segment(std::move(core));
            block.add_frame(std::move(frame));
        }
    }
    return true;
}
