// The frame manager of WX-flow CRAM blocks (frame type WX_CRAM): one frame per
// bitstream frame carrying only the frame's real bits, packed into DR-segment lanes
// behind a one-word header that states the frame's length, closed by a check word and,
// for some frames, a 64-byte trailer. Frames of memory (ERAM) columns can be left out,
// and a CRC-32 of all user frames is reported in the generator's talkback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_FRAME;
class ORBEX_GEN;
struct FRAME_INFO;

class ORBEX_WX_CRAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ORBEX_WX_CRAM_FRAME_MGR() = default;
    ~ORBEX_WX_CRAM_FRAME_MGR() override;
    ORBEX_WX_CRAM_FRAME_MGR(const ORBEX_WX_CRAM_FRAME_MGR&) = delete;
    ORBEX_WX_CRAM_FRAME_MGR& operator=(const ORBEX_WX_CRAM_FRAME_MGR&) = delete;

    // Rebuilds the user data and the block's frames over the frame range of the CRAM
    // block type; a block without frames to build (every frame a skipped memory frame)
    // gets none, and its image CRC is still reported.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends bitstream frames first to last (of the frames without memory frames when
    // the generator skips them), then reports the image CRC of the whole block. Prepares
    // the user data first when no process has yet or the block holds another image.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // Bitstream frames, less the memory frames when the generator skips them; 0 before
    // the manager is initialised.
    uint32_t get_number_of_potential_frames() override;
    // Reads and checks the block's CRAM geometry.
    bool init_frame_mgr() override;

private:
    void init_wx_flow();
    void prepare_user_data(ORBEX_DBLOCK& block);
    std::unique_ptr<ORBEX_FRAME> build_frame(uint32_t sof_frame, const FRAME_INFO& frame_info, bool skip_memory) const;
    void report_image_crc(ORBEX_GEN& gen) const;
    uint32_t phantomless_info(uint32_t sof_frame) const;
    // SOF frames whose info word marks a memory (ERAM) frame.
    uint32_t count_memory_frames() const;
    bool skip_memory_frames() const;

    ORBEX_CRAM_MEMBER m_member;
    // Per SOF frame, its user bits at their RBF positions: image_frame_count rows of
    // m_frame_bytes bytes.
    std::vector<uint8_t> m_user_sof_data;
    uint32_t m_frame_bytes = 0;
    uint32_t m_flash_dr_segment = 0;
    uint32_t m_non_flash_dr_segment = 0;
    bool m_first_frame_flash = false;  // flash bit of the first bitstream frame's SOF frame
    uint32_t m_memory_frame_count = 0;
    std::vector<uint32_t> m_bs_frame_to_sof_frame_map_without_memory;
    bool m_initialised = false;
    bool m_prepared = false;
};
