// The frame manager of the sector-parameter blocks: the records that the device's
// firmware reads about each sector of an array, one frame per sector. The generator's
// firmware type chooses the records: the LSM firmware gets a 104-byte record per sector
// of the sector array, the IO and UIB array firmware fixed-size placeholder records per
// sector of their arrays, any other firmware none. Nothing comes from user data: the
// records are made from the device parameters and arguments of the arrays and of each
// sector's own blocks. With packet headers on, each record is preceded by room for a
// CNOC and a CNT header, left zero.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"
#include "orbex/frame_mgr/orbex_tk_ssm_lsm_record.h"

class DEVDB_DEVICE_INFO;
class ORBEX_EBLOCK;
class ORBEX_GEN;

class ORBEX_TK_SSM_PARAMS_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // The LSM record size the firmware expects.
    static constexpr uint32_t fw_lsm_param_size = ORBEX_TK_LSM_RECORD_SIZE;

    // Rebuilds the block's records; the LSM record size must be the firmware's, whatever
    // the firmware type.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the records of the generator's firmware type; the range is not read.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return 0; }
    // Finds the header blocks in the block's own generator, the LSM record size of the
    // parent chip and the CNOC x window of the block's frame description.
    bool init_frame_mgr() override;

    uint32_t lsm_blk_param_size() const { return m_lsm_blk_param_size; }
    uint32_t header_total() const { return m_headers.total(); }

private:
    // The sector grid of an array element block, from its ARRAY_COUNT.
    struct GRID {
        ORBEX_EBLOCK* block = nullptr;
        uint32_t x_count = 0;
        uint32_t y_count = 0;
    };
    // What every LSM record of one call shares.
    struct LSM_CONTEXT;

    static GRID array_grid(ORBEX_GEN& gen, uint32_t array_block);
    static const DEVDB_DEVICE_INFO& device_section(const ORBEX_GEN& gen);
    // The parent chips whose sectors have no scan selects get the short LSM record.
    static bool short_lsm_record(uint32_t top_device_type);

    bool build_lsm_sector_params(ORBEX_DBLOCK& block, ORBEX_GEN& gen, bool headers);
    ORBEX_TK_LSM_RECORD lsm_record(const LSM_CONTEXT& context, uint32_t x, uint32_t y, uint32_t index) const;
    bool build_array_params(ORBEX_DBLOCK& block, ORBEX_GEN& gen, bool headers, uint32_t array_block,
                            uint32_t record_size, bool first_starts_with_one) const;
    uint32_t header_room(bool headers) const { return headers ? m_headers.total() : 0; }

    ORBEX_TK_HEADERS m_headers;
    uint32_t m_lsm_blk_param_size = 0;
    // Sectors of the sector array get records only for CNOC x in [lowest, limit).
    uint32_t m_lowest_cnoc_x = 0;
    uint32_t m_cnoc_x_limit = 0xFFFF;
};
