// The YW-flow CRAM manager: turns a data block's CRAM image (SOF order) into one frame
// per bitstream frame. Each frame is a three-word header (instruction code, a constant
// word, the DRA word), the core in bitstream (RBF) order closed by its EDCRC, and a
// check word; instruction frames go before the first and after the last frame built.
// The manager reports timing values, error-correction option values and the host's
// listed bits back through the generator's talkback record, and can print the
// running column EDCRCs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_frame_mgr_base.h"

class DEVDB_INSTRUCTION;
class DEVDB_OB_DATA;
class ORBEX_FRAME;
class ORBEX_GEN;
struct ORBEX_MGR_PARAM;
struct ORBEX_MGR_TALKBACK;

class ORBEX_CRAM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    ORBEX_CRAM_FRAME_MGR();
    ~ORBEX_CRAM_FRAME_MGR() override;
    ORBEX_CRAM_FRAME_MGR(const ORBEX_CRAM_FRAME_MGR&) = delete;
    ORBEX_CRAM_FRAME_MGR& operator=(const ORBEX_CRAM_FRAME_MGR&) = delete;

    // Prepares the image and builds the generator's CRAM frame range.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends bitstream frames first to last (both included) from the image the last
    // process prepared; prepares again first when the block holds another image.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override;
    // Reads and checks the YW geometry and reports the timing values.
    bool init_frame_mgr() override;

private:
    // One DRA's S4 bit list per entry (null: none), as the device's S4 list gives them.
    using S4_LISTS = std::vector<const S4_SII_BIT_LIST*>;

    // The generator options that shape a frame, read once per build.
    struct FRAME_OPTIONS {
        bool lead = false;
        bool trail = false;
        bool s4 = false;
        bool blank_image = false;
        bool allow_skip_bits = false;
        bool s4_pair_check = false;
        bool s4_pair_bits = false;
        bool dummy_bits_one = false;
        bool column_edcrc = false;
        bool clear_ar = false;
    };

    // A frame core: the bytes the core segment adopts and its length in bits.
    struct FRAME_CORE {
        std::unique_ptr<uint8_t[]> data;
        uint32_t bits = 0;
    };

    // Set-up (orbex_cram_frame_mgr.cpp).
    void init_yw_flow();
    void check_yw_geometry() const;
    void report_timing_values();
    ORBEX_GEN& generator() const;
    const std::vector<DEVDB_OB_DATA*>& option_bits() const;

    // Image preparation (orbex_cram_frame_mgr_prepare.cpp).
    void prepare_user_data(ORBEX_DBLOCK& block);
    void check_frame_shape(const ORBEX_DBLOCK& block);
    void check_dras() const;
    void free_user_memory();
    void split_image();
    void reorder_lutram();
    void read_lutram_info();
    void choose_fake_s4_segment(const ORBEX_MGR_PARAM& param);
    void build_listed_bit_locations(const ORBEX_MGR_PARAM& param);
    void prepare_working_images();
    bool user_data_ready() const { return !m_memory_remap_user_cram_data.empty(); }
    const uint8_t* sof_bitmap(uint32_t sof_frame) const {
        return m_memory_remap_user_cram_data.data() + uint64_t{sof_frame} * m_sof_frame_bytes;
    }
    uint8_t* sof_bitmap(uint32_t sof_frame) {
        return m_memory_remap_user_cram_data.data() + uint64_t{sof_frame} * m_sof_frame_bytes;
    }

    // Error-correction option values (orbex_cram_frame_mgr_ec_values.cpp).
    void add_error_correction_values(const ORBEX_MGR_PARAM& param, ORBEX_MGR_TALKBACK& talkback) const;

    // Frames and instructions (orbex_cram_frame_mgr_frames.cpp).
    FRAME_OPTIONS read_frame_options(const ORBEX_MGR_PARAM& param) const;
    const S4_LISTS* s4_lists_of(uint32_t sof_frame) const;
    std::unique_ptr<ORBEX_FRAME> build_frame(uint32_t bs_frame, uint32_t sof_frame, bool first, bool last,
                                             const S4_LISTS* s4_lists, const std::vector<uint32_t>& listed_bits,
                                             const FRAME_OPTIONS& options, ORBEX_MGR_TALKBACK& talkback);
    uint32_t dra_mask_of(uint32_t sof_frame, bool has_s4_lists) const;
    void add_lead_instructions(const ORBEX_DBLOCK& block, ORBEX_FRAME& frame, uint32_t bs_frame) const;
    void add_trail_instructions(const ORBEX_DBLOCK& block, ORBEX_FRAME& frame, const FRAME_OPTIONS& options) const;
    uint32_t write_last_frame_padding() const;
    std::unique_ptr<ORBEX_FRAME> instruction_frame(const DEVDB_INSTRUCTION& instruction, uint32_t padding_words,
                                                   const char* frame_text) const;
    void print_column_edcrc() const;

    // Frame core (orbex_cram_frame_mgr_core.cpp).
    FRAME_CORE convert_sof_to_rbf_frame(uint32_t bs_frame, uint32_t sof_frame, const S4_LISTS* s4_lists,
                                        uint32_t dra_mask, const std::vector<uint32_t>& listed_bits,
                                        const FRAME_OPTIONS& options, ORBEX_MGR_TALKBACK& talkback);
    void map_user_bits(const uint8_t* user, uint8_t* core, bool column_image);
    bool mark_lutram_bits(const uint8_t* user, uint32_t sof_frame, bool allow_skip_bits);
    bool invert_listed_bits(const uint8_t* user, uint8_t* core, uint32_t bs_frame, uint32_t sof_frame,
                            uint32_t dra_mask, const std::vector<uint32_t>& listed_bits, ORBEX_MGR_TALKBACK& talkback);
    void update_column_edcrc();
    void set_dummy_bits(FRAME_CORE& core) const;

    // S4 coding (orbex_cram_frame_mgr_s4.cpp).
    FRAME_CORE code_s4_dras(const uint8_t* core, uint32_t sof_frame, const S4_LISTS* s4_lists, uint32_t dra_mask,
                            const FRAME_OPTIONS& options) const;
    void check_s4_lists(uint8_t s4_dras, const S4_LISTS* s4_lists, uint32_t dra_mask) const;
    void code_s4_slot(const uint8_t* core, uint32_t slot, uint32_t dra, const S4_SII_BIT_LIST* list, bool fake,
                      uint8_t* out, const FRAME_OPTIONS& options) const;

    ORBEX_CRAM_MEMBER m_member;
    // Header bytes of a frame, from the frame description of the block last prepared.
    uint32_t m_header_bytes = 0;
    // One bitmap per SOF frame, m_sof_frame_bytes apart: bit k of bitmap f is SOF bit k
    // of frame f, after the LUTRAM reorder.
    uint32_t m_sof_frame_bytes = 0;
    std::vector<uint8_t> m_memory_remap_user_cram_data;
    uint32_t m_s4_dra_word = 0;
    uint32_t m_plain_dra_word = 0;
    // Per LUTRAM row one byte per data line: 1 when the data line is in use.
    bool m_has_lutram_info = false;
    std::vector<uint8_t> m_yw_lutram_info;
    uint8_t m_dra_fake_s4_segment = 0;
    uint32_t m_extra_dra_limit = 0;
    ORBEX_LISTED_BITS_HEADER m_device_header;
    std::vector<std::vector<uint32_t>> m_listed_bit_locations;
    std::vector<uint32_t> m_column_edcrc;
    // Working images of one frame, reused from frame to frame: EDCRC positions, column
    // positions, and the RBF positions that carry no image bit.
    std::vector<uint8_t> m_edcrc_image;
    std::vector<uint8_t> m_column_image;
    std::vector<uint8_t> m_dummy_mask;
};
