// The frame manager of TK UIB CSR blocks: the CSR chains of a UIB sector. The block's
// CHANNEL_MAP argument spreads the chains over frames (without it each chain has a frame
// of its own); each frame carries one record: a 32-byte record header, then per chain a
// 16-byte chain header and the chain's 32-bit words, last word first. The data may lack
// the last two chains; their areas then stay zero. The packet headers come from the
// sector's element block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class DEVDB_ARG;
class ORBEX_FRAME;

class ORBEX_TK_UIB_CSR_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_UIB_CSR_FRAME_MGR() override;

    // Checks the data's size against the chains (all of them, or all but the last two),
    // then rebuilds every frame.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends frames first up to, not including, last; false when last is past the
    // frames. True when the block has no data.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return m_num_frames; }
    // Reads the chains, the channel map and the header blocks of the element block's
    // generator.
    bool init_frame_mgr() override;
    // One line of '0'/'1' per chain in index order, bit 0 first; a chain the data lacks is
    // a line of zeros, as its frame area is. No file without data.
    void dump_expected_data(std::string& path) override;

    // Per frame, the chains it carries in order.
    const std::vector<std::vector<uint32_t>>& channel_lists() const { return m_channel_lists; }

private:
    void setup_uib_chains(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config);
    void read_channel_map(const DEVDB_ARG& map);
    // True when the data holds the whole chain.
    bool in_data(uint32_t chain, uint64_t data_bits) const;
    std::unique_ptr<ORBEX_FRAME> fill_uib_frame(uint32_t frame, bool headers, std::span<const uint8_t> data,
                                                uint64_t data_bits, const ORBEX_TK_SECTOR_XY& xy) const;

    ORBEX_TK_HEADERS m_headers;
    uint32_t m_num_chains = 0;
    // Byte offset of each chain in the data, then the end of the last one.
    std::vector<uint64_t> m_chain_offsets;
    std::vector<uint32_t> m_chain_sizes;
    std::vector<uint32_t> m_chain_areas;  // bytes of whole words per chain
    uint32_t m_num_frames = 0;
    std::vector<std::vector<uint32_t>> m_channel_lists;
};
