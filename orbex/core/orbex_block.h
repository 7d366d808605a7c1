// The common base of settings, data and element blocks: every operation of the block
// interface with its neutral default, and the operations only the generator uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orbex/orbex_iblock.h"

class ORBEX_GEN;

class ORBEX_BLOCK : public ORBEX_IBLOCK {
public:
    ORBEX_BLOCK() = default;
    ~ORBEX_BLOCK() override;
    // Blocks own buffers and objects; the library never copies one.
    ORBEX_BLOCK(const ORBEX_BLOCK&) = delete;
    ORBEX_BLOCK& operator=(const ORBEX_BLOCK&) = delete;

    uint32_t write_dyn_value(const std::string& dyn_name, const uint8_t* src, uint32_t first, uint32_t count,
                             uint8_t* dest) override;
    uint32_t read_dyn_value(const std::string& dyn_name, uint8_t* dst, uint32_t first, uint32_t count) override;
    uint32_t get_dyn_value_size(const std::string& dyn_name) override;
    ORBEX_ERROR_CODE write_option_bits(const std::string& option, const std::string& dyn_name, const uint8_t* src,
                                       uint32_t count, uint8_t* dest) override;
    uint32_t read_option_bits(const std::string& option, const std::string& dyn_name, uint8_t* dst,
                              uint32_t count) override;
    uint32_t get_option_size(const std::string& option, const std::string& dyn_name) override;
    void set_option_shadow_mask(const std::string& dyn_name, const uint8_t* mask, uint32_t bit_size) override;
    void get_option_info(const std::string& option, const std::string& dyn_name, uint32_t& index, uint32_t& word,
                         uint32_t& size) override;
    void set_data(ORBEX_BLOCK_DATA_TYPE type, const uint8_t* data, uint32_t size, const uint8_t* second) override;
    void set_programming_seq_vdata(const PB::BLOCKS_PROGRAMMING_SEQUENCE* sequence) override;
    void set_data_from_file(ORBEX_BLOCK_DATA_TYPE type, const std::string& file) override;
    void set_custom_frame_sizes(const uint32_t* sizes, uint32_t count) override;
    void set_custom_interframe_delay(uint32_t delay) override;
    uint32_t get_number_of_frames() override;
    uint32_t get_number_of_potential_frames() override;
    uint32_t get_frame_size(uint32_t index) override;
    uint32_t get_frame_data(uint32_t index, uint8_t* dest) override;
    uint8_t* get_frame_data_ptr(uint32_t index) override;
    bool get_frame_single_byte(uint32_t index, uint32_t position, uint8_t& value) override;
    bool update_frame_data(uint32_t index, uint32_t position, uint8_t value) override;
    void set_block_tag(uint32_t tag) override;
    uint32_t get_block_size() override;
    void read_block_data(uint8_t* dest) override;
    uint32_t frame_type() override;
    uint32_t block_type() override;
    uint32_t get_param_value(const std::string& name, std::string value_name) override;
    uint32_t get_param_value(const std::string& name, uint32_t index) override;
    uint32_t get_param_size(const std::string& name) override;
    uint32_t get_arg_value(const std::string& name, uint32_t row, uint32_t column) override;
    uint32_t get_arg_size(const std::string& name) override;
    uint32_t get_arg_width(const std::string& name) override;
    void clean_up() override;
    void crc_update() override;
    void set_random_filler(uint16_t filler) override;
    void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) override;
    bool process(bool keep) override;
    uint32_t get_user_data_lfsr(uint32_t a, uint32_t b, uint64_t c, uint32_t d) override;

    // Operations the generator drives on every block.
    virtual void reset_process();
    virtual void register_2d_engine();
    // Does nothing and nothing calls it: the slot keeps the block classes' virtual
    // operations in their established order, update_links after it.
    virtual void reserved_hook();
    virtual void update_links();

    ORBEX_GEN* get_parent() const { return m_gen; }

    // Configuration word width in bits: the owning generator's, 32 without one.
    uint32_t config_data_width() const;
    uint32_t bytes_per_word() const { return (config_data_width() + 7) / 8; }

    // The skip mark set by the generator between loading and processing.
    void set_skip(bool skip) { m_skip = skip; }

protected:
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_block_length = 0;
    uint32_t m_block_type = 0;
    uint32_t m_block_tag = 0;
    ORBEX_GEN* m_gen = nullptr;
    bool m_skip = false;
    uint16_t m_random_filler = 0;
};
