// The frame manager of TK block-bus blocks: one frame per block-bus chain of the
// sector, each a single core segment [CNOC][CNT][BBUS header][chain bits, last bit
// first], without the CNOC and CNT headers when the generator bypasses them. Three frames
// of chain 0 with its clock-network segments masked go first, one per masking pass. It
// also writes the block's expected-data image: the chains as given, one line each.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr_header.h"
#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr_mask.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_FRAME;
class ORBEX_GEN;

class ORBEX_TK_BBUS_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_BBUS_FRAME_MGR() override;

    // Rebuilds the block's frames: the three masked frames of chain 0 and chain 0 in
    // full. True when the block has no chain data.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the masked frames of chain 0, then chains first..last in full; false when
    // last is not below the chain count (unless the block has no chain data: then
    // nothing is built and the result is true).
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return m_total_frames; }
    // Reads the chain sizes of the block's sector, the clock-network segments, the
    // sector's overwrite bits and the header blocks.
    bool init_frame_mgr() override;
    // One line of '0'/'1' per chain, bit 0 first, as the caller gave it.
    void dump_expected_data(std::string& path) override;

    // Bits of each chain of the sector.
    const std::vector<uint32_t>& chain_sizes() const { return m_chain_sizes; }
    // Bits the chain data must hold: each chain rounded up to whole bytes.
    uint64_t expected_size() const { return m_expected_size; }
    // Bits of chain 0 that the first masking pass sets.
    const std::vector<uint32_t>& overwrite_bits() const { return m_overwrite_bits; }

private:
    // What every frame of one partial_process call shares.
    struct FRAME_CONTEXT {
        const uint8_t* data;
        bool headers;
        bool masking_passes_1_2;
        ORBEX_TK_SECTOR_XY xy;
    };

    void read_chain_args(ORBEX_DBLOCK& block, const ORBEX_BLOCK_CONFIG& config);
    void read_chain_sizes(const ORBEX_BLOCK_CONFIG& econfig, uint32_t x_count, const ORBEX_TK_SECTOR_XY& xy);
    void read_clock_network(const ORBEX_BLOCK_CONFIG& config);
    void read_overwrite_bits(const ORBEX_BLOCK_CONFIG& econfig, const ORBEX_TK_SECTOR_XY& xy);
    void find_header_blocks(ORBEX_GEN& gen);
    void resolve_chain0_mask();
    void check_data_size(const ORBEX_DBLOCK& block) const;
    // Null when the pass makes no frame.
    std::unique_ptr<ORBEX_FRAME> build_chain_frame(const FRAME_CONTEXT& context, uint32_t chain, uint32_t pass,
                                                   ORBEX_TK_BBUS_HEADER_VALUES& header);
    std::span<const uint8_t> masked_chain0(const uint8_t* data, uint32_t pass);

    uint64_t m_expected_size = 0;
    uint32_t m_total_frames = 0;
    ORBEX_TK_HEADERS m_headers;
    ORBEX_TK_BBUS_HEADER m_bbus_header;
    std::vector<uint32_t> m_chain_sizes;
    std::vector<uint64_t> m_chain_offsets;  // first byte of each chain in the chain data
    // Every clock-network segment, in description order, and the variants over them.
    std::map<uint32_t, ORBEX_TK_BBUS_VARIANT> m_variants;
    std::vector<ORBEX_TK_BBUS_SEGMENT> m_VariantsSegs;
    std::vector<uint32_t> m_overwrite_bits;
    // The masks of chain 0's variant; none when no variant has chain 0's size.
    std::optional<ORBEX_TK_BBUS_CHAIN_MASK> m_chain0_mask;
    std::vector<uint8_t> m_chain_copy;
};
