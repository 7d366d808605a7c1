// The frame-manager contract: every data block owns one manager, chosen by its frame
// type, that turns the block's configuration data into the block's frames.
#pragma once

#include <cstdint>
#include <string>

class ORBEX_DBLOCK;
class ORBEX_BLOCK_CONFIG;

class ORBEX_FRAME_MGR {
public:
    virtual ~ORBEX_FRAME_MGR() = default;
    // Clears and rebuilds the block's frames.
    virtual bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) = 0;
    // Appends bitstream frames first to last (both included, as each manager reads them).
    virtual bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) = 0;
    virtual void set_parent(ORBEX_DBLOCK* block) = 0;
    virtual ORBEX_DBLOCK* get_parent() = 0;
    virtual uint32_t get_number_of_potential_frames() = 0;
    // Reads the block's device parameters and arguments; shape faults are internal errors.
    virtual bool init_frame_mgr() = 0;
    virtual void set_random_filler(uint16_t filler) = 0;
    virtual void overwrite_frame_count(uint32_t count) = 0;
    virtual void dump_expected_data(std::string& path) = 0;
    virtual void register_2d_engine(ORBEX_DBLOCK* /*block*/) {}
    virtual uint32_t get_user_data_lfsr(ORBEX_DBLOCK* /*block*/, uint32_t /*first*/, uint32_t /*last*/, uint64_t /*c*/,
                                        uint32_t /*d*/) {
        return 0;
    }
};
