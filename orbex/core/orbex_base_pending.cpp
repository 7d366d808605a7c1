// Generator operations whose behaviour arrives with later work: each reports an
// internal error naming itself rather than returning an invented result.
#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_error.h"

#define ORBEX_PENDING(name) ORBEX_REPORT("ORBEX_GEN::" name " is not available in this build")

ORBEX_IMBLOCK* ORBEX_GEN::get_meta_block(std::string, uint32_t, uint32_t) { ORBEX_PENDING("get_meta_block"); }
ORBEX_IBLOCK* ORBEX_GEN::get_block(uint32_t, bool) { ORBEX_PENDING("get_block"); }
ORBEX_IBLOCK* ORBEX_GEN::get_block(const std::string&, bool) { ORBEX_PENDING("get_block"); }
ORBEX_ERROR_CODE ORBEX_GEN::process_pcfs(bool, bool, bool, void*, uint32_t) { ORBEX_PENDING("process_pcfs"); }
bool ORBEX_GEN::do_all_blocks() { ORBEX_PENDING("do_all_blocks"); }
void ORBEX_GEN::reset_all_blocks() { ORBEX_PENDING("reset_all_blocks"); }
void ORBEX_GEN::register_all_blocks_2d_engine() { ORBEX_PENDING("register_all_blocks_2d_engine"); }
bool ORBEX_GEN::do_block(const std::string&) { ORBEX_PENDING("do_block"); }
bool ORBEX_GEN::do_partial_block(const std::string&, uint32_t, uint32_t) { ORBEX_PENDING("do_partial_block"); }
void ORBEX_GEN::adjust_num_frames(const std::string&, uint32_t) { ORBEX_PENDING("adjust_num_frames"); }
void ORBEX_GEN::skip_block_processing(const std::string&) { ORBEX_PENDING("skip_block_processing"); }
void ORBEX_GEN::overwrite_block_param_type(const std::string&, uint32_t, uint32_t, uint32_t) {
    ORBEX_PENDING("overwrite_block_param_type");
}
int32_t ORBEX_GEN::block_index(const std::string&) { ORBEX_PENDING("block_index"); }
uint32_t ORBEX_GEN::bt_size() { ORBEX_PENDING("bt_size"); }
ORBEX_IMBLOCK_GROUP* ORBEX_GEN::create_group() { ORBEX_PENDING("create_group"); }
ORBEX_ITOP_BITSTREAM* ORBEX_GEN::create_top_bitstream() { ORBEX_PENDING("create_top_bitstream"); }
void ORBEX_GEN::write_to_file(const std::string&, ORBEX_OUTPUT_FORMAT) { ORBEX_PENDING("write_to_file"); }
void ORBEX_GEN::dump_expected_data(const std::string&) { ORBEX_PENDING("dump_expected_data"); }
uint32_t ORBEX_GEN::get_2d_libs_size() { ORBEX_PENDING("get_2d_libs_size"); }
void ORBEX_GEN::copy_2d_libs(uint8_t*, uint32_t) { ORBEX_PENDING("copy_2d_libs"); }
uint32_t ORBEX_GEN::get_2d_ip_libs_count() { ORBEX_PENDING("get_2d_ip_libs_count"); }
uint32_t ORBEX_GEN::get_ip_offset(uint32_t) { ORBEX_PENDING("get_ip_offset"); }
void ORBEX_GEN::clear_2d_data() { ORBEX_PENDING("clear_2d_data"); }
uint32_t ORBEX_GEN::get_2d_pred_settings(uint32_t) { ORBEX_PENDING("get_2d_pred_settings"); }
uint32_t ORBEX_GEN::get_s4_setup_size() { ORBEX_PENDING("get_s4_setup_size"); }
void ORBEX_GEN::copy_s4_setup(uint8_t*, uint32_t) { ORBEX_PENDING("copy_s4_setup"); }
uint32_t ORBEX_GEN::get_decomp_setup_size(bool) { ORBEX_PENDING("get_decomp_setup_size"); }
uint32_t ORBEX_GEN::copy_decomp_setup(uint8_t*, uint32_t, uint32_t, ORBEX_IMBLOCK_GROUP*, uint32_t, bool) {
    ORBEX_PENDING("copy_decomp_setup");
}
uint32_t ORBEX_GEN::get_korlan_codebook_size(uint32_t) { ORBEX_PENDING("get_korlan_codebook_size"); }
uint32_t ORBEX_GEN::copy_korlan_codebook(uint8_t*, uint32_t, uint32_t, bool) {
    ORBEX_PENDING("copy_korlan_codebook");
}
void ORBEX_GEN::get_korlan_codebook_types(std::vector<uint32_t>&) { ORBEX_PENDING("get_korlan_codebook_types"); }
