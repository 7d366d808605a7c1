// The manager of IOCSR blocks of the configuration-RAM families: the I/O control
// register chains are shifted in parallel. The description splits them into segments
// (IOCSR_CFF, and optionally the MCU segments MCU_CFF); each configuration word of a
// frame carries a few bits of every segment, shorter segments aligned to the end of the
// longest. Frames are as long as the CRAM frames and end with a check word; the final
// frame carries the WRITE_LAST_FRAME code in its header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_FRAME;

class ORBEX_IOCSR_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_IOCSR_FRAME_MGR() override;
    // Merges the user's IOCSR data with the lead padding and rebuilds every frame (or
    // the first overwrite-count frames); user data of the wrong size is an internal error.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends frames first to last from the data merged by the last process; false when
    // last is not a frame of the block. Nothing merged yet: no frames, true.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Reads the segment lengths and orders, the frame length and the lead padding.
    bool init_frame_mgr() override;

private:
    struct FRAME_LAYOUT;

    void init_segments();
    uint32_t core_words_of(const ORBEX_DBLOCK& block) const;
    void merge_user_data(const ORBEX_DBLOCK& block);
    void build_core(const FRAME_LAYOUT& layout, uint32_t frame, uint8_t* core) const;
    std::unique_ptr<ORBEX_FRAME> build_frame(const FRAME_LAYOUT& layout, uint32_t frame) const;

    uint32_t m_longest_mcu = 0;    // M: the longest MCU segment
    uint32_t m_longest_iocsr = 0;  // I: the longest IOCSR segment, lead padding included
    std::vector<uint32_t> m_mcu_segments;
    std::vector<uint32_t> m_iocsr_segments;  // each with the lead padding
    std::vector<uint32_t> m_mcu_offsets;     // bit offset of each MCU segment in the MCU data
    std::vector<uint32_t> m_iocsr_offsets;   // bit offset of each IOCSR segment in the merged data
    uint32_t m_pcf_iocsr_size = 0;           // IOCSR bits the user gives
    uint32_t m_pcf_mcu_size = 0;             // MCU bits the user gives
    uint32_t m_core_words = 0;
    uint32_t m_frame_count = 0;
    uint32_t m_segment_bits = 0;              // bits of each IOCSR segment per configuration word
    uint32_t m_lead_padding = 0;              // pad bits in front of every IOCSR segment
    std::vector<uint8_t> m_merged_iocsr;      // the user's IOCSR data with the lead padding
    uint64_t m_merged_generation = 0;         // the IOCSR slot's set_data count it was merged from
    std::vector<uint32_t> m_iocsr_seg_order;  // the IOCSR segment at each position
    bool m_segments_ready = false;
};
