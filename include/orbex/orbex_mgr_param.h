// The generator's option record and its report-back record.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t ORBEX_BLOCK_TYPE_COUNT = 102;

// Bit 0 of `tk_2d_compression`: TK CRAM blocks build 2D engines.
constexpr uint32_t ORBEX_CRAM_2D_COMP_CHECK_BIT = 0x1;

// Firmware type of a generator (`fw_type`).
enum ORBEX_TK_FW_TYPE : int32_t {
    ORBEX_TK_LSM_FW = 0,
    ORBEX_TK_IO_FW = 2,
    ORBEX_TK_UIB_FW = 5,
    ORBEX_TK_FW_NONE = 13,
    ORBEX_TK_FW_TYPE_MAX = 14,
};

// Partial-reconfiguration mode (`pr_mode`); 0 is none.
using ORBEX_TK_PR_MODE = int32_t;

// Options of one generator. The host writes them before the operation that reads
// each; the library never writes them and never copies them between generators.
struct ORBEX_MGR_PARAM {
    uint8_t lead_instructions = 1;
    uint8_t trail_instructions = 1;
    uint8_t skip_block[ORBEX_BLOCK_TYPE_COUNT] = {};
    int32_t first_frame[ORBEX_BLOCK_TYPE_COUNT];
    int32_t last_frame[ORBEX_BLOCK_TYPE_COUNT];
    int32_t tk_bypass_lsm = 0;
    int32_t fw_type = ORBEX_TK_FW_NONE;
    uint32_t cram_random_filler = 0;
    uint8_t group_compress = 0;
    uint32_t tk_2d_compression = 0;
    uint8_t deflate_stored = 0;
    uint8_t tk_img_swap_forward = 1;
    uint32_t fw_frame_size = 0;
    std::vector<uint32_t> fw_sizes;
    int32_t fw_params_mode = 2;
    uint8_t tk_test_mode = 0;
    uint8_t group_desc_flag4 = 0;
    uint8_t regscan_marker_mode = 0;
    uint8_t codebook_remap = 0;
    ORBEX_TK_PR_MODE pr_mode = 0;
    int32_t qb_4cnoc = 0;
    uint8_t tk_cram_s4_no_bitlist = 0;
    uint8_t advanced_s4 = 0;
    uint8_t s4_mode = 1;
    uint32_t s4_extra_dra_mask = 0;
    uint32_t s4_extra_dra_limit = 0;
    uint8_t cram_lead_instructions = 1;
    uint8_t cram_trail_instructions = 1;
    uint8_t cram_lutram_reorder = 1;
    uint8_t cram_lutram_info = 1;
    uint8_t cram_blank_image = 0;
    uint8_t cram_clear_ar = 0;
    uint8_t cram_dummy_bits_one = 0;
    uint8_t cram_allow_skip_bits = 0;
    uint8_t cram_s4_pair_check = 0;
    uint8_t cram_s4_pair_bits = 0;
    uint8_t cram_skip_eram_frame = 0;
    uint8_t cram_lutram_bits_mode = 0;
    std::vector<uint32_t> cram_lutram_bits;
    uint8_t cram_print_column_edcrc = 0;
    uint8_t cram_ec_mode = 0;
    uint8_t cram_fixed_delays = 0;
    uint8_t eram_trail_instructions = 1;

    ORBEX_MGR_PARAM() {
        for (uint32_t i = 0; i < ORBEX_BLOCK_TYPE_COUNT; ++i) {
            first_frame[i] = -1;
            last_frame[i] = -1;
        }
    }
};

// One option-bit value reported to the host.
struct TALKBACK_OB_VALUE {
    uint32_t ob_type = 0;
    uint32_t value = 0;
    uint8_t flag = 0;
};

// Values that frame managers report back to the host; the library never reads them.
struct ORBEX_MGR_TALKBACK {
    std::vector<TALKBACK_OB_VALUE> option_values;
    uint32_t usr_cycle_total = 0;
    uint32_t usr_read_total = 0;
    uint32_t words_per_frame = 0;
    uint32_t image_crc = 0xFFFFFFFFu;
    uint8_t edcrc_columns_fit = 0;
    std::vector<std::vector<uint32_t>> listed_sof_bits;
    std::vector<std::vector<uint32_t>> listed_rbf_bits;
    std::vector<std::vector<uint32_t>> listed_edcrc_bits;
};
