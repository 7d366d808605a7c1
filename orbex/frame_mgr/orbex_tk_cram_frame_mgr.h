// The frame manager of TK configuration-RAM blocks: one frame per bitstream frame, each
// a single core segment holding the frame's DR0 and DR1 data runs. With packet headers
// the core reads [CNOC][CNT][DR0][CNOC][CNT][DR1]; without them it is the raw runs (DR1
// starting on a 64-bit boundary) or, in S4 mode, one 4-bit code per advanced-S4 mask
// entry or per RBF bit pair (S2). It also writes the block's expected-data image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

class ORBEX_FRAME;
class ORBEX_GEN;
struct ORBEX_MGR_PARAM;

// Kinds of the entries of the S4 decode table: how each code of a frame was formed.
enum ORBEX_TK_S4_DECODE : int32_t {
    ORBEX_TK_S4_DECODE_S2 = 0,    // a two-bit pair, possibly replaced by its S4 source code
    ORBEX_TK_S4_DECODE_4BIT = 1,  // four image bits
    ORBEX_TK_S4_DECODE_ZERO = 2,  // always 0
};

class ORBEX_TK_CRAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ~ORBEX_TK_CRAM_FRAME_MGR() override;

    // Rebuilds the block's frames over the frame range, then checks the 2D engine's row
    // size; true when the block has no image.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends bitstream frames first..last; false when last is not below the frame
    // count (unless the block has no image: then nothing is built and the result is true).
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Reads the block's CRAM geometry, phantom rows, spare rows, header blocks, DRAs and
    // bit-swap table.
    bool init_frame_mgr() override;
    // One line of '0'/'1' per image row (spare rows included), highest bit first, after
    // the row's bit swaps.
    void dump_expected_data(std::string& path) override;
    // Gives the block's engine to the generator of the sector's element block.
    void register_2d_engine(ORBEX_DBLOCK* block) override;
    // Reads frames first..last back; returns 0.
    uint32_t get_user_data_lfsr(ORBEX_DBLOCK* block, uint32_t first, uint32_t last, uint64_t c, uint32_t d) override;

    // Byte size of each frame's core segment, as set by the last partial_process.
    uint32_t core_size() const { return m_core_size; }
    // The decode kind of each code of the first frame the manager built (none when that
    // frame was plain); never recorded again.
    const std::vector<int32_t>& s4_decode() const { return m_s4_decode; }
    // Bit-swap entries: row bit in the low 16 bits, swap kind in the high 16.
    const std::vector<uint32_t>& bit_swaps() const { return m_bit_swaps; }

private:
    // How every frame of one partial_process call is laid out; positions are worked out
    // once per call from the maps, then each frame only moves image bits. A run's core
    // bits take its image bits in rising order, or when reversed from the highest down.
    struct RUN {
        uint32_t image_bit;  // the lowest, within the frame's image row
        uint32_t length;
        uint64_t core_bit;  // absolute bit of the core segment
        bool reversed;
    };
    enum class CODE_KIND : uint8_t { ZERO, FOUR_BITS, PAIR, DUMMY_PAIR };
    struct CODE {
        CODE_KIND kind;
        uint32_t image_bit;  // FOUR_BITS: the highest of its four bits; PAIR: the first bit
        uint64_t core_bit;
    };
    struct FRAME_PLAN {
        bool headers = false;
        bool s4 = false;
        std::vector<RUN> runs;    // plain frames
        std::vector<CODE> codes;  // S4 and S2 frames
        std::vector<int32_t> decode;
        ORBEX_TK_SECTOR_XY xy;
        // The headers of every frame, taken when the first frame is built.
        std::optional<ORBEX_HEADER_STAMP> header_stamp;
    };

    void init_tk_cram(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config);
    static uint32_t phantom_total(const ORBEX_BLOCK_CONFIG& config, uint32_t type);
    void read_bit_swaps(ORBEX_DBLOCK& block);
    FRAME_PLAN plan_frames(bool headers, bool s4, bool advanced) const;
    void plan_plain(FRAME_PLAN& plan, uint64_t data_base_bit, uint64_t shift_bits) const;
    static bool extend_run(RUN& run, uint32_t source, uint64_t core_bit);
    void plan_codes(FRAME_PLAN& plan, bool advanced) const;
    void check_core_bit(uint64_t bit) const;
    uint32_t rbf_map_entry(uint32_t index) const;
    const S4_SII_BIT_LIST* frame_bit_list(const ORBEX_MGR_PARAM& param, uint32_t sof_frame, bool s4) const;
    std::unique_ptr<ORBEX_FRAME> build_frame(const FRAME_PLAN& plan, uint32_t sof_frame,
                                             const S4_SII_BIT_LIST* bit_list, const uint8_t* image);
    void fill_core_bits(const FRAME_PLAN& plan, std::span<uint8_t> core, uint32_t sof_frame,
                        const S4_SII_BIT_LIST* bit_list, const uint8_t* image) const;
    void write_headers(std::span<uint8_t> core, const ORBEX_TK_SECTOR_XY& xy) const;
    void check_2d_engine(ORBEX_DBLOCK& block, ORBEX_GEN& gen);
    void apply_cram_bit_swap(std::span<uint8_t> row, bool forward) const;

    uint32_t m_rows = 0;
    uint32_t m_cols = 0;
    uint32_t m_core_size = 0;
    uint32_t m_frame_count = 0;
    ORBEX_TK_HEADERS m_headers;
    uint32_t m_dr0_phantom_total = 0;
    uint32_t m_dr1_phantom_total = 0;
    uint32_t m_dr0_data = 0;
    uint32_t m_dr1_data = 0;
    bool m_bit_swaps_read = false;
    std::vector<uint32_t> m_bit_swaps;
    const uint32_t* m_rbf_to_sof_map = nullptr;
    uint32_t m_rbf_to_sof_map_size = 0;
    std::vector<int32_t> m_s4_decode;
    bool m_decode_recorded = false;
    ORBEX_CRAM_MEMBER m_member;
    // Cleared for the parent chips whose sectors default to the two-bit codes.
    bool m_advanced_s4_default = true;
};
