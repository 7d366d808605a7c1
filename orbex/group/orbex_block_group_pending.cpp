// Sector-group operations whose behaviour arrives with later work: each reports an
// internal error naming itself rather than returning an invented result.
#include "orbex/core/orbex_error.h"
#include "orbex/group/orbex_block_group.h"

#define ORBEX_GROUP_PENDING(name) ORBEX_REPORT("ORBEX_MBLOCK_GROUP::" name " is not available in this build")
#define ORBEX_THREAD_PENDING(name) ORBEX_REPORT("ORBEX_DC_THREAD::" name " is not available in this build")

// Interface operations.
uint32_t ORBEX_MBLOCK_GROUP::get_thread_size(uint32_t) { ORBEX_GROUP_PENDING("get_thread_size"); }
void ORBEX_MBLOCK_GROUP::get_thread_data(uint8_t*, uint32_t, uint32_t) { ORBEX_GROUP_PENDING("get_thread_data"); }
void ORBEX_MBLOCK_GROUP::set_sector_frame_range(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const std::string&,
                                                bool) {
    ORBEX_GROUP_PENDING("set_sector_frame_range");
}
void ORBEX_MBLOCK_GROUP::collect_data(bool) { ORBEX_GROUP_PENDING("collect_data"); }
uint32_t ORBEX_MBLOCK_GROUP::get_2d_setup_size(uint32_t) { ORBEX_GROUP_PENDING("get_2d_setup_size"); }
uint32_t ORBEX_MBLOCK_GROUP::get_2d_setup_data(uint8_t*, uint32_t) { ORBEX_GROUP_PENDING("get_2d_setup_data"); }

// Data collection and the 4-CNOC placement rules.
bool ORBEX_MBLOCK_GROUP::check_is_fw_block(uint32_t, uint32_t) { ORBEX_GROUP_PENDING("check_is_fw_block"); }
uint32_t ORBEX_MBLOCK_GROUP::get_num_sector_threads(uint32_t) { ORBEX_GROUP_PENDING("get_num_sector_threads"); }
void ORBEX_MBLOCK_GROUP::reorder_cnoc_map(const uint8_t*, uint32_t, uint32_t*, std::vector<ORBEX_BLOCK*>&) {
    ORBEX_GROUP_PENDING("reorder_cnoc_map");
}
uint32_t ORBEX_MBLOCK_GROUP::get_cnoc_address_count(uint32_t) { ORBEX_GROUP_PENDING("get_cnoc_address_count"); }
bool ORBEX_MBLOCK_GROUP::check_kmm2_interrupt_wait(ORBEX_DBLOCK*) { ORBEX_GROUP_PENDING("check_kmm2_interrupt_wait"); }
bool ORBEX_MBLOCK_GROUP::has_target_blocks(uint32_t, bool) { ORBEX_GROUP_PENDING("has_target_blocks"); }

// Descriptor and device actions.
void ORBEX_MBLOCK_GROUP::create_descriptor() { ORBEX_GROUP_PENDING("create_descriptor"); }
uint32_t ORBEX_MBLOCK_GROUP::get_pre_descriptor_size() { ORBEX_GROUP_PENDING("get_pre_descriptor_size"); }
uint32_t ORBEX_MBLOCK_GROUP::write_pre_actions(uint8_t*) { ORBEX_GROUP_PENDING("write_pre_actions"); }
uint32_t ORBEX_MBLOCK_GROUP::get_post_descriptor_size() { ORBEX_GROUP_PENDING("get_post_descriptor_size"); }
uint32_t ORBEX_MBLOCK_GROUP::write_post_actions(uint8_t*) { ORBEX_GROUP_PENDING("write_post_actions"); }
uint32_t ORBEX_MBLOCK_GROUP::cnoc_send_no_cmd_packet(uint8_t*, ORBEX_BLOCK*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                     uint32_t) {
    ORBEX_GROUP_PENDING("cnoc_send_no_cmd_packet");
}
uint32_t ORBEX_MBLOCK_GROUP::cnoc_delay(uint8_t*, uint32_t) { ORBEX_GROUP_PENDING("cnoc_delay"); }
uint32_t ORBEX_MBLOCK_GROUP::intr_wait(uint8_t*, uint32_t) { ORBEX_GROUP_PENDING("intr_wait"); }
uint32_t ORBEX_MBLOCK_GROUP::cnoc_send_to_cnts(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                               const uint32_t*) {
    ORBEX_GROUP_PENDING("cnoc_send_to_cnts");
}

// Command templates and DC-thread parameters.
uint32_t ORBEX_MBLOCK_GROUP::fill_templates(uint8_t*, uint32_t) { ORBEX_GROUP_PENDING("fill_templates"); }
uint32_t ORBEX_MBLOCK_GROUP::get_num_templates(uint32_t, bool) { ORBEX_GROUP_PENDING("get_num_templates"); }
uint32_t ORBEX_MBLOCK_GROUP::fill_dc_params(uint8_t*, uint32_t) { ORBEX_GROUP_PENDING("fill_dc_params"); }
uint32_t ORBEX_MBLOCK_GROUP::fill_qb_eram_templates(uint8_t*, uint32_t, bool, uint32_t, uint32_t, uint32_t, uint32_t,
                                                    uint32_t, uint32_t, uint32_t, uint32_t) {
    ORBEX_GROUP_PENDING("fill_qb_eram_templates");
}
void ORBEX_MBLOCK_GROUP::fill_nop_cnoc_header(uint32_t&, uint32_t) { ORBEX_GROUP_PENDING("fill_nop_cnoc_header"); }
uint32_t ORBEX_MBLOCK_GROUP::get_start_end_bbm_offset(uint32_t, uint32_t) {
    ORBEX_GROUP_PENDING("get_start_end_bbm_offset");
}
void ORBEX_MBLOCK_GROUP::write_sector_s4_fs(ORBEX_DBLOCK*, uint8_t*) { ORBEX_GROUP_PENDING("write_sector_s4_fs"); }

// DC-thread stream.
bool ORBEX_DC_THREAD::compress_thread() { ORBEX_THREAD_PENDING("compress_thread"); }
uint32_t ORBEX_DC_THREAD::write_bram_xcvr_preamble(uint32_t, uint8_t*, uint32_t, ORBEX_DBLOCK*) {
    ORBEX_THREAD_PENDING("write_bram_xcvr_preamble");
}
uint32_t ORBEX_DC_THREAD::write_bram_xcvr_chunks(uint32_t, uint8_t*, uint32_t, ORBEX_DBLOCK*) {
    ORBEX_THREAD_PENDING("write_bram_xcvr_chunks");
}

// Partial reconfiguration.
void ORBEX_DC_THREAD::merge_frame_ranges() { ORBEX_THREAD_PENDING("merge_frame_ranges"); }
void ORBEX_DC_THREAD::create_pr_frame_maps(bool) { ORBEX_THREAD_PENDING("create_pr_frame_maps"); }
void ORBEX_DC_THREAD::fill_pr_sparse_map() { ORBEX_THREAD_PENDING("fill_pr_sparse_map"); }
void ORBEX_DC_THREAD::build_partial_request_frames() { ORBEX_THREAD_PENDING("build_partial_request_frames"); }
void ORBEX_DC_THREAD::get_spare_row_range(uint32_t, uint32_t&) { ORBEX_THREAD_PENDING("get_spare_row_range"); }
uint32_t ORBEX_DC_THREAD::write_frame_cmd_header(uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t&) {
    ORBEX_THREAD_PENDING("write_frame_cmd_header");
}
uint32_t ORBEX_DC_THREAD::write_pr_sparse_cmd(uint8_t*, uint32_t, uint32_t, uint32_t) {
    ORBEX_THREAD_PENDING("write_pr_sparse_cmd");
}
