/*
 * Default bodies for ORBEX_BLOCK's operations. Every query returns zero, null, false or
 * ORBEX_NO_ERROR, and every setter does nothing, except set_block_tag and set_random_filler, which
 * store their argument. frame_type reports DEVDB_FRAME_MAX, and config_data_width takes its width
 * from the generator when there is one.
 */
#include "orbex/core/orbex_block.h"

#include "orbex/core/orbex_gen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

ORBEX_IBLOCK::~ORBEX_IBLOCK() = default;

ORBEX_BLOCK::~ORBEX_BLOCK() = default;

uint32_t ORBEX_BLOCK::write_dyn_value(const std::string&, const uint8_t*, uint32_t, uint32_t, uint8_t*) {
    return 0;
}
uint32_t ORBEX_BLOCK::read_dyn_value(const std::string&, uint8_t*, uint32_t, uint32_t) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_dyn_value_size(const std::string&) {
    return 0;
}
ORBEX_ERROR_CODE ORBEX_BLOCK::write_option_bits(const std::string&, const std::string&, const uint8_t*, uint32_t,
                                                uint8_t*) {
    return ORBEX_NO_ERROR;
}
uint32_t ORBEX_BLOCK::read_option_bits(const std::string&, const std::string&, uint8_t*, uint32_t) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_option_size(const std::string&, const std::string&) {
    return 0;
}
void ORBEX_BLOCK::set_option_shadow_mask(const std::string&, const uint8_t*, uint32_t) {}
// The three output references are left exactly as the caller set them.
void ORBEX_BLOCK::get_option_info(const std::string&, const std::string&, uint32_t&, uint32_t&, uint32_t&) {}
void ORBEX_BLOCK::set_data(ORBEX_BLOCK_DATA_TYPE, const uint8_t*, uint32_t, const uint8_t*) {}
void ORBEX_BLOCK::set_programming_seq_vdata(const PB::BLOCKS_PROGRAMMING_SEQUENCE*) {}
void ORBEX_BLOCK::set_data_from_file(ORBEX_BLOCK_DATA_TYPE, const std::string&) {}
void ORBEX_BLOCK::set_custom_frame_sizes(const uint32_t*, uint32_t) {}
void ORBEX_BLOCK::set_custom_interframe_delay(uint32_t) {}
// With zero frames, the 2D engine's frame loops run no iterations.
uint32_t ORBEX_BLOCK::get_number_of_frames() {
    return 0;
}
uint32_t ORBEX_BLOCK::get_number_of_potential_frames() {
    return 0;
}
uint32_t ORBEX_BLOCK::get_frame_size(uint32_t) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_frame_data(uint32_t, uint8_t*) {
    return 0;
}
// The 2D engine's frame_view requires a non-null pointer, so a block with this body fails there.
uint8_t* ORBEX_BLOCK::get_frame_data_ptr(uint32_t) {
    return nullptr;
}
bool ORBEX_BLOCK::get_frame_single_byte(uint32_t, uint32_t, uint8_t&) {
    return false;
}
// Returning false makes every residual write in the 2D predictions fail its check.
bool ORBEX_BLOCK::update_frame_data(uint32_t, uint32_t, uint8_t) {
    return false;
}
void ORBEX_BLOCK::set_block_tag(uint32_t tag) {
    m_block_tag = tag;
}
uint32_t ORBEX_BLOCK::get_block_size() {
    return 0;
}
void ORBEX_BLOCK::read_block_data(uint8_t*) {}
uint32_t ORBEX_BLOCK::frame_type() {
    return DEVDB_FRAME_MAX;
}
uint32_t ORBEX_BLOCK::block_type() {
    return 0;
}
uint32_t ORBEX_BLOCK::get_param_value(const std::string&, std::string) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_param_value(const std::string&, uint32_t) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_param_size(const std::string&) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_arg_value(const std::string&, uint32_t, uint32_t) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_arg_size(const std::string&) {
    return 0;
}
uint32_t ORBEX_BLOCK::get_arg_width(const std::string&) {
    return 0;
}
void ORBEX_BLOCK::clean_up() {}
void ORBEX_BLOCK::crc_update() {}
void ORBEX_BLOCK::set_random_filler(uint16_t filler) {
    m_random_filler = filler;
}
void ORBEX_BLOCK::dump(korlan_ofstream&, ORBEX_OUTPUT_FORMAT) {}
// Reports that nothing was processed.
bool ORBEX_BLOCK::process(bool) {
    return false;
}
uint32_t ORBEX_BLOCK::get_user_data_lfsr(uint32_t, uint32_t, uint64_t, uint32_t) {
    return 0;
}

void ORBEX_BLOCK::reset_process() {}
void ORBEX_BLOCK::register_2d_engine() {}
void ORBEX_BLOCK::reserved_hook() {}
void ORBEX_BLOCK::update_links() {}

uint32_t ORBEX_BLOCK::config_data_width() const {
    // Without a generator the width defaults to 32.
    return m_gen ? m_gen->config_width() : 32;
}
