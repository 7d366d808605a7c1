// The frame manager of TK CSR blocks: the control and status register chains of a sector
// (AIB, IO and similar tiles). The chains of the block's CSR data are packed into one
// chain array: a 32-byte array header, then per chain a 16-byte chain header and an area
// the size of the longest chain holding the chain's 32-bit words last word first; in the
// IO aux master sector an IO-aux section with the IO subsystem manager chain follows.
// The frame subtype picks how the array becomes frames: cut into core-sized pieces,
// cut with an inner record per piece and a closing count frame, or one slice of every
// chain's area per frame. The packet headers come from the sector's element block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"
#include "platform/devdb/devdb_tk_facts.h"

class ORBEX_EBLOCK;
class ORBEX_FRAME;

// The frame forms that the block's frame subtype selects; any other subtype builds
// plain pieces.
enum ORBEX_TK_CSR_FORM : uint32_t {
    ORBEX_TK_CSR_PLAIN = 0,                             // the array cut into core-sized pieces
    ORBEX_TK_CSR_RECORDS = DEVDB_TK_CSR_RECORDS,        // pieces with an inner record, then a closing count frame
    ORBEX_TK_CSR_FULL_CHAIN = DEVDB_TK_CSR_FULL_CHAIN,  // one slice of every chain's area per frame
};

// Where the sector's IO-aux chain (the last CSR_OFFSETS chain) stands.
enum ORBEX_TK_CSR_AUX_MODE : uint8_t {
    ORBEX_TK_CSR_NO_AUX = 0,         // the element block names no IO aux master
    ORBEX_TK_CSR_AUX_ELSEWHERE = 1,  // another sector is the master: the chain is left out
    ORBEX_TK_CSR_AUX_MASTER = 2,     // this sector is the master: the chain follows the array
};

class ORBEX_TK_CSR_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_CSR_FRAME_MGR() override;

    // Checks the CSR data's size against the chains, then rebuilds the block's frames in
    // the block's form.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the frames of the whole chain array (plain or record pieces); the range is
    // not used. True when the block has no CSR data.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // The number of chains.
    uint32_t get_number_of_potential_frames() override { return m_total_frames; }
    // Reads the chains, the header blocks of the element block's generator, the core
    // size and the IO-aux role of the sector.
    bool init_frame_mgr() override;
    // One line of '0'/'1' per regular chain, bit 0 first; no file without CSR data.
    void dump_expected_data(std::string& path) override;

    // S: the longest chain's bytes, raised to whole words; every chain area has this size.
    uint32_t max_frame_size() const { return m_max_frame_size; }
    // A: the IO-aux area's bytes (aux master only).
    uint32_t io_aux_size() const { return m_io_aux_size; }
    ORBEX_TK_CSR_AUX_MODE aux_mode() const { return m_aux_mode; }
    // N: the chains packed into the array's chain areas.
    uint32_t regular_chains() const { return m_regular_chains; }
    // Bytes of CSR data the chains need: the regular chains, then the IO-aux chain.
    uint64_t expected_data_bytes() const;

private:
    void read_chain_sizes(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config);
    void read_aux_mode(const ORBEX_GEN& gen, const ORBEX_EBLOCK& eblock);
    // The block's CSR data after the size check: empty when the block has none.
    std::span<const uint8_t> csr_data(const ORBEX_DBLOCK& block) const;
    uint32_t chain_bits(uint32_t chain) const { return m_chain_sizes[chain]; }
    std::span<const uint8_t> chain_of(std::span<const uint8_t> data, uint32_t chain) const;
    std::span<const uint8_t> io_aux_chain(std::span<const uint8_t> data) const;
    uint32_t checked_core_frame_size() const;

    // The chain array of the plain and record forms.
    std::vector<uint8_t> build_chain_array(std::span<const uint8_t> data) const;
    // The full-chain form's array: one slice per core size of every chain area.
    std::vector<uint8_t> build_slice_array(std::span<const uint8_t> data, uint32_t slices) const;
    // The IO-aux header and area, A + 48 bytes.
    void write_io_aux_section(std::span<const uint8_t> data, std::span<uint8_t> section) const;
    bool full_chain_pass(ORBEX_DBLOCK& block);
    // Appends one frame per `piece` bytes of the array, the last taking what is left;
    // returns the number of frames.
    uint32_t append_pieces(ORBEX_DBLOCK& block, std::span<const uint8_t> array, uint64_t piece, bool headers,
                           bool records, const ORBEX_TK_SECTOR_XY& xy) const;
    std::unique_ptr<ORBEX_FRAME> build_csr_frame(uint32_t index, std::span<const uint8_t> payload, bool headers,
                                                 bool records, const ORBEX_TK_SECTOR_XY& xy) const;

    uint32_t m_total_frames = 0;
    uint32_t m_form = ORBEX_TK_CSR_PLAIN;
    uint32_t m_max_frame_size = 0;
    uint64_t m_core_frame_size = 0;
    ORBEX_TK_HEADERS m_headers;
    std::vector<uint32_t> m_chain_sizes;
    // Byte offset of each regular chain in the CSR data, then the end of the last one.
    std::vector<uint64_t> m_chain_data_addresses;
    uint32_t m_regular_chains = 0;
    ORBEX_TK_CSR_AUX_MODE m_aux_mode = ORBEX_TK_CSR_NO_AUX;
    uint32_t m_io_aux_size = 0;
};
