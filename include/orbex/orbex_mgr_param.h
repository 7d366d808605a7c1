// The generator's option record and its report-back record.
#pragma once

#include <cstdint>
#include <vector>

// One entry per block type in the per-type options.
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

// Options of one generator, reached through `ORBEX_IGEN::get_mgr_param`. Each is read
// when the operation that uses it runs, so set it before that operation: `skip_block`
// before `process_pcfs`; `group_compress`, `tk_test_mode` and `qb_4cnoc` before
// `create_group` (a group copies them when it is made); the rest before processing, or
// before the group operation that reads them (`collect_data`, the thread and data
// getters). The library never writes the record and never copies it between generators:
// every sector generator starts with these defaults and is set through
// `get_meta_block(...)->generator()->get_mgr_param()`. A flag is on when non-zero.
struct ORBEX_MGR_PARAM {
    // YW CRAM: ASSERT_ARIN (and SKIP_DOWN unless at frame 0) before the first frame
    // built; both this and `cram_lead_instructions` must be on.
    uint8_t lead_instructions = 1;
    // YW CRAM (with `cram_trail_instructions`): WRITE_LAST_FRAME, CLEAR_AR and
    // CONFIG_DONE after the last frame; ERAM (with `eram_trail_instructions`): the
    // closing frames.
    uint8_t trail_instructions = 1;
    // Per block type: `process_pcfs` makes no block of a flagged type.
    uint8_t skip_block[ORBEX_BLOCK_TYPE_COUNT] = {};
    // Per block type (read for CRAM and ERAM): the first and last bitstream frame to
    // build, both included; -1 is from frame 0, or to the end.
    int32_t first_frame[ORBEX_BLOCK_TYPE_COUNT];
    int32_t last_frame[ORBEX_BLOCK_TYPE_COUNT];
    // TK frames: non-zero writes them without CNOC and CNT packet headers; 0 (LSM mode)
    // writes the headers, and S4 coding of TK CRAM frames is then an internal error.
    int32_t tk_bypass_lsm = 0;
    // Firmware type (`ORBEX_TK_FW_TYPE`), read by the firmware-file and sector-parameter
    // managers and by sector groups; any value but none turns on the streams' firmware
    // channel rules.
    int32_t fw_type = ORBEX_TK_FW_NONE;
    // YW CRAM: non-zero puts its low 16 bits into the frames' check words as filler.
    uint32_t cram_random_filler = 0;
    // Read by `create_group`: the group compresses its DC-thread streams. A group made
    // while it is off keeps it off: its `get_group_data` copies nothing (the buffer is
    // left as it was) while `get_group_full_size` still counts the pages of the
    // uncompressed thread sizes. A host then reads each thread itself: a buffer of
    // `get_thread_size(t)` bytes filled by `get_thread_data`, which gives the thread's
    // bare frames in stream order, without records or padding.
    uint8_t group_compress = 0;
    // 2D compression bits: bit 0 (`ORBEX_CRAM_2D_COMP_CHECK_BIT`) TK CRAM blocks build 2D
    // engines, bit 1 TK ERAM blocks do, bit 3 a further 2D switch of the streams,
    // templates and merge. Non-zero: `do_all_blocks` merges the 2D libraries of the
    // engines registered with this generator. Sector groups read it too.
    uint32_t tk_2d_compression = 0;
    // DC-thread streams are deflated at level 0 (stored) instead of 9.
    uint8_t deflate_stored = 0;
    // TK CRAM expected-data image: the CRAM_BIT_SWAP_IDX swaps applied forward (1) or
    // reversed (0).
    uint8_t tk_img_swap_forward = 1;
    // Firmware-file frames: payload bytes per frame; 0 means 2052.
    uint32_t fw_frame_size = 0;
    // Firmware image size in bytes, one per firmware file in the order the files were
    // named (`set_data_from_file`); a file without an entry is an internal error.
    std::vector<uint32_t> fw_sizes;
    // 1 leaves one command template out of FW_PARAMS, FW_PARAMS_WEST and FW_PARAMS_EAST
    // groups.
    int32_t fw_params_mode = 2;
    // Sector groups: split-CNOC test mode.
    uint8_t tk_test_mode = 0;
    // Sector groups: sets descriptor flag 4 outside test mode.
    uint8_t group_desc_flag4 = 0;
    // REGSCAN: the data (11808 bytes) goes in one frame with marker words; the group's
    // REGSCAN templates and actions follow.
    uint8_t regscan_marker_mode = 0;
    // Stream bytes of block types that have a literal codebook are remapped through it.
    uint8_t codebook_remap = 0;
    // Partial-reconfiguration mode of sector groups and streams; 0 is none.
    ORBEX_TK_PR_MODE pr_mode = 0;
    // 1: QUILLBERG 4-CNOC mode (group CNOC rules and templates, 2D prediction words and
    // several managers' record forms).
    int32_t qb_4cnoc = 0;
    // TK CRAM: S4 frames are built without the description's S4 bit lists.
    uint8_t tk_cram_s4_no_bitlist = 0;
    // Advanced S4, as the 2D engine, sector groups and sector-parameter records read it;
    // TK CRAM takes its choice from `s4_mode` instead.
    uint8_t advanced_s4 = 0;
    // 0: no S4 coding. YW CRAM: non-zero codes S4 from the description's bit lists. TK
    // CRAM, 2D engine and groups: 1 advanced S4 by device default, 2 plain S2, 3 advanced S4.
    uint8_t s4_mode = 1;
    // YW CRAM with S4: DRAs added to the DRA mask of frames with S4 bits, until the mask
    // counts `s4_extra_dra_limit` DRAs (0: the whole extra mask).
    uint32_t s4_extra_dra_mask = 0;
    uint32_t s4_extra_dra_limit = 0;
    // See `lead_instructions` and `trail_instructions`.
    uint8_t cram_lead_instructions = 1;
    uint8_t cram_trail_instructions = 1;
    // YW CRAM: LUTRAM column bits are rearranged across the frames of an address-line row.
    uint8_t cram_lutram_reorder = 1;
    // YW CRAM: per-row LUTRAM information is built from the user image.
    uint8_t cram_lutram_info = 1;
    // YW CRAM: user image bits are not placed into the frames.
    uint8_t cram_blank_image = 0;
    // YW CRAM: CLEAR_AR after WRITE_LAST_FRAME when ERAM is in `skip_block`.
    uint8_t cram_clear_ar = 0;
    // YW CRAM without S4: frame bits at dummy positions are 1.
    uint8_t cram_dummy_bits_one = 0;
    // YW CRAM: user bits on EDCRC or PB3 skip markers are dropped instead of being an
    // internal error.
    uint8_t cram_allow_skip_bits = 0;
    // YW CRAM S4: a 4-bit S4 code is cleared when its pair's partner bit has S4 bits;
    // with `cram_s4_pair_bits`, only when a partner S4 SI bit is set in the image.
    uint8_t cram_s4_pair_check = 0;
    uint8_t cram_s4_pair_bits = 0;
    // WX CRAM: memory (ERAM) frames are left out of the frame count and not built.
    uint8_t cram_skip_eram_frame = 0;
    // YW CRAM: how `cram_lutram_bits` is read: 1 (frame, bit) pairs through the SOF map,
    // 2 as given, others through the signed map.
    uint8_t cram_lutram_bits_mode = 0;
    // YW CRAM: family type, device type, then (frame, bit) pairs of bits to invert and
    // report in the talkback; empty for none.
    std::vector<uint32_t> cram_lutram_bits;
    // YW CRAM: each column EDCRC is printed to standard output.
    uint8_t cram_print_column_edcrc = 0;
    // YW CRAM talkback: 0 or 1 report HORIZONTAL_EC and VERTICAL_EC, 2 and above
    // EN_EC_GEN = 1.
    uint8_t cram_ec_mode = 0;
    // Sector-group CRAM: templates use the delay 1024 instead of the device's LSM delays,
    // and the pre-action its fixed-delay write command.
    uint8_t cram_fixed_delays = 0;
    // See `trail_instructions`.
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
    uint32_t ob_type = 0;  // the option bit's type; `orbex_option_bit_name` names it
    uint32_t value = 0;
    uint8_t flag = 0;
};

// Values that the YW and WX CRAM managers report back to the host while a block is
// processed (`ORBEX_IGEN::get_mgr_talkback`); the library never reads them.
struct ORBEX_MGR_TALKBACK {
    std::vector<TALKBACK_OB_VALUE> option_values;
    uint32_t usr_cycle_total = 0;
    uint32_t usr_read_total = 0;
    uint32_t words_per_frame = 0;
    uint32_t image_crc = 0xFFFFFFFFu;  // WX CRAM: CRC-32 over the user frames
    uint8_t edcrc_columns_fit = 0;
    std::vector<std::vector<uint32_t>> listed_sof_bits;
    std::vector<std::vector<uint32_t>> listed_rbf_bits;
    std::vector<std::vector<uint32_t>> listed_edcrc_bits;
};
