// The exported block interface: every block of a bitstream (settings, data and
// element blocks) answers these operations; one that does not apply to a block's
// kind answers with a neutral default (0, null, false or ORBEX_NO_ERROR).
#pragma once

#include <cstdint>
#include <string>

#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_export.h"
#include "orbex/orbex_types.h"

namespace PB {
class BLOCKS_PROGRAMMING_SEQUENCE;
}

class ORBEX_EXPORT ORBEX_IBLOCK {
public:
    ORBEX_IBLOCK() = default;
    ORBEX_IBLOCK(const ORBEX_IBLOCK&) = default;
    ORBEX_IBLOCK& operator=(const ORBEX_IBLOCK&) = default;
    virtual ~ORBEX_IBLOCK();

    // Settings blocks: dynamic values and option bits, addressed bit-wise (bit k is
    // bit k mod 8 of byte k / 8). A null destination writes the block's own buffer.
    virtual uint32_t write_dyn_value(const std::string& dyn_name, const uint8_t* src, uint32_t first,
                                     uint32_t count, uint8_t* dest) = 0;
    virtual uint32_t read_dyn_value(const std::string& dyn_name, uint8_t* dst, uint32_t first,
                                    uint32_t count) = 0;
    virtual uint32_t get_dyn_value_size(const std::string& dyn_name) = 0;
    virtual ORBEX_ERROR_CODE write_option_bits(const std::string& option, const std::string& dyn_name,
                                               const uint8_t* src, uint32_t count, uint8_t* dest) = 0;
    virtual uint32_t read_option_bits(const std::string& option, const std::string& dyn_name, uint8_t* dst,
                                      uint32_t count) = 0;
    virtual uint32_t get_option_size(const std::string& option, const std::string& dyn_name) = 0;
    virtual void set_option_shadow_mask(const std::string& dyn_name, const uint8_t* mask, uint32_t bit_size) = 0;
    virtual void get_option_info(const std::string& option, const std::string& dyn_name, uint32_t& index,
                                 uint32_t& word, uint32_t& size) = 0;

    // Data blocks: configuration data (borrowed, never copied) and frames.
    virtual void set_data(ORBEX_BLOCK_DATA_TYPE type, const uint8_t* data, uint32_t size,
                          const uint8_t* second) = 0;
    virtual void set_programming_seq_vdata(const PB::BLOCKS_PROGRAMMING_SEQUENCE* sequence) = 0;
    virtual void set_data_from_file(ORBEX_BLOCK_DATA_TYPE type, const std::string& file) = 0;
    virtual void set_custom_frame_sizes(const uint32_t* sizes, uint32_t count) = 0;
    virtual void set_custom_interframe_delay(uint32_t delay) = 0;
    virtual uint32_t get_number_of_frames() = 0;
    virtual uint32_t get_number_of_potential_frames() = 0;
    virtual uint32_t get_frame_size(uint32_t index) = 0;
    virtual uint32_t get_frame_data(uint32_t index, uint8_t* dest) = 0;
    virtual uint8_t* get_frame_data_ptr(uint32_t index) = 0;
    virtual bool get_frame_single_byte(uint32_t index, uint32_t position, uint8_t& value) = 0;
    virtual bool update_frame_data(uint32_t index, uint32_t position, uint8_t value) = 0;

    virtual void set_block_tag(uint32_t tag) = 0;
    virtual uint32_t get_block_size() = 0;
    virtual void read_block_data(uint8_t* dest) = 0;
    virtual uint32_t frame_type() = 0;
    virtual uint32_t block_type() = 0;

    // Device parameters and arguments by name.
    virtual uint32_t get_param_value(const std::string& name, std::string value_name) = 0;
    virtual uint32_t get_param_value(const std::string& name, uint32_t index) = 0;
    virtual uint32_t get_param_size(const std::string& name) = 0;
    virtual uint32_t get_arg_value(const std::string& name, uint32_t row, uint32_t column) = 0;
    virtual uint32_t get_arg_size(const std::string& name) = 0;
    virtual uint32_t get_arg_width(const std::string& name) = 0;

    virtual void clean_up() = 0;
    virtual void crc_update() = 0;
    virtual void set_random_filler(uint16_t filler) = 0;
    virtual void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) = 0;
    virtual bool process(bool keep) = 0;
    virtual uint32_t get_user_data_lfsr(uint32_t a, uint32_t b, uint64_t c, uint32_t d) = 0;
};
