// The frame manager of TK register-scan blocks: the block's register-scan data cut into
// frames of the block's core frame size (or of its custom frame sizes), each a single
// core segment that starts with a CNOC and a CNT packet header unless the generator asks
// for frames without headers. In marker mode the data makes one frame in which every
// 32-bit data word carries a marker in its top bit, closed by an end word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_FRAME;

class ORBEX_TK_REGSCAN_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // The only data size, in bytes, that marker mode accepts.
    static constexpr uint32_t MARKER_USER_SIZE = 11808;

    // Checks the data against the frame size (and, in marker mode, the marker data size,
    // making the data one custom frame), then rebuilds every frame.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends frames first..last; false, with nothing built, when last is not below the
    // frame count. True without data.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return 0; }
    // Finds the header blocks in the block's own generator and reads the core frame size.
    bool init_frame_mgr() override;

    // The block's core frame size in bytes, as init read it.
    uint32_t core_frame_size() const { return m_core_frame_size; }

private:
    // Everything the frames of one partial_process call share.
    struct FRAME_PLAN {
        const uint8_t* data = nullptr;
        uint64_t bits = 0;
        uint64_t bytes = 0;
        uint64_t frame_count = 0;
        const uint32_t* custom_sizes = nullptr;  // null: frames of the core frame size
        std::vector<uint64_t> custom_offsets;    // data byte where each custom frame starts
        bool headers = false;
        bool marker = false;
        ORBEX_TK_SECTOR_XY xy;
    };

    uint64_t frame_count(const ORBEX_DBLOCK& block, uint64_t bytes) const;
    std::unique_ptr<ORBEX_FRAME> build_regscan_frame(const FRAME_PLAN& plan, uint64_t index) const;

    ORBEX_TK_HEADERS m_headers;
    uint32_t m_core_frame_size = 0;
};
