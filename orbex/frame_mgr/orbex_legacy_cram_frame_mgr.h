// The frame manager of legacy-flow CRAM blocks (frame type LEGACY_CRAM): one frame per
// bitstream frame, its SOF bits mapped to bitstream order or, where the device's S4
// lists cover the frame, coded as S4 pairs; frames get an EDCRC word computed over
// their SOF data with LUTRAM bits masked out, and a check word.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class ORBEX_FRAME;
struct FRAME_INFO;

class ORBEX_LEGACY_CRAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ORBEX_LEGACY_CRAM_FRAME_MGR() = default;
    ~ORBEX_LEGACY_CRAM_FRAME_MGR() override;
    ORBEX_LEGACY_CRAM_FRAME_MGR(const ORBEX_LEGACY_CRAM_FRAME_MGR&) = delete;
    ORBEX_LEGACY_CRAM_FRAME_MGR& operator=(const ORBEX_LEGACY_CRAM_FRAME_MGR&) = delete;

    // Rebuilds the user data and the block's frames over the frame range of the CRAM
    // block type; a block without bitstream frames gets none.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends bitstream frames first to last; prepares the user data first when no
    // process has yet or the block holds another image. Adds no instruction frames.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // Bitstream frames; 0 before the manager is initialised.
    uint32_t get_number_of_potential_frames() override;
    // Reads and checks the block's CRAM geometry, the device's simplified LUTRAM
    // description and the block's frame instruction codes.
    bool init_frame_mgr() override;

private:
    void init_legacy_flow();
    void prepare_user_data(ORBEX_DBLOCK& block);
    std::unique_ptr<ORBEX_FRAME> build_frame(uint32_t sof_frame, bool first, bool last, const S4_SII_BIT_LIST* s4_bits,
                                             const FRAME_INFO& frame_info);
    // The frame's S4 bit list, null when its S4 entry has none.
    const S4_SII_BIT_LIST* s4_bit_list(uint32_t sof_frame) const;

    ORBEX_CRAM_MEMBER m_member;
    // The user data in SOF order: SOF frame a, bit b at bit a x image_frame_bits + b.
    std::vector<uint8_t> m_user_sof_data;
    uint32_t m_rbf_frame_bytes = 0;
    uint32_t m_s4_frame_bytes = 0;
    std::vector<uint32_t> m_lutram_simplified_col;
    std::vector<uint32_t> m_lutram_simplified_row;
    std::vector<uint8_t> m_edcrc_scratch;  // masked copy of a LUTRAM frame
    bool m_plain_map_checked = false;      // sof_to_rbf_map checked against the core size
    bool m_initialised = false;
    bool m_prepared = false;
};
