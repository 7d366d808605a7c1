// The settings block: a fixed number of configuration words into which constants,
// option bits and dynamic values are laid, optionally closed by a CRC word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "orbex/core/orbex_block.h"

class DEVDB_CONST_DATA;
class DEVDB_DYN_DATA;
class DEVDB_OB_DATA;

class ORBEX_SBLOCK : public ORBEX_BLOCK {
public:
    ORBEX_SBLOCK();
    ORBEX_SBLOCK(uint32_t block_type, bool crc, uint32_t length, bool init_one, ORBEX_GEN* gen);
    ~ORBEX_SBLOCK() override;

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
    uint32_t get_block_size() override;
    void read_block_data(uint8_t* dest) override;
    uint32_t block_type() override { return m_block_type; }
    void clean_up() override;
    void crc_update() override;
    void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) override;
    bool process(bool keep) override;
    void reset_process() override {}
    void register_2d_engine() override {}
    void update_links() override;

    uint32_t get_length() const { return m_length; }
    bool get_crc() const { return m_crc; }
    void set_crc(bool crc) { m_crc = crc; }
    bool get_init_one() const { return m_init_one; }
    std::vector<DEVDB_CONST_DATA*> get_const_values() const { return m_const_values; }
    void set_const_values(std::vector<DEVDB_CONST_DATA*> values);
    std::vector<DEVDB_DYN_DATA*> get_dyn_values() const { return m_dyn_values; }
    void set_dyn_values(std::vector<DEVDB_DYN_DATA*> values);
    // The little-endian 32-bit value at byte 4 x offset of the buffer.
    uint32_t get_dword_data(uint32_t offset);
    // CRC-16 in the upper half, the random filler in the lower; 0 until computed.
    uint32_t get_crc_word() const { return m_crc_word; }

    DEVDB_DYN_DATA* get_dyn_data_by_name(const std::string& name);
    DEVDB_OB_DATA* get_ob_data_by_name(const std::string& option, const std::string& dyn_name);

    // A new, unprocessed block of this block's type, CRC flag, length, init-one flag and
    // generator, holding this block's constants and dynamic values: records a
    // description owns are shared, records a caller made are copied and the copies
    // belong to the new block, so that neither block's clean_up frees the other's.
    std::unique_ptr<ORBEX_SBLOCK> clone() const;

private:
    // The link of a dynamic value, from its first linked option: the link descriptor and
    // where the summed size goes (first bit and bit count inside the named value).
    struct LINK_ENTRY {
        uint32_t descriptor;
        uint32_t first_bit;
        uint32_t bit_count;
        std::string dyn_name;
    };
    // First-match name look-up over one list of records: where each name first occurs,
    // where the first record whose type has no name sits (the list's size when none), and
    // the list's size when the index was built.
    struct NAME_INDEX {
        std::unordered_map<std::string, std::size_t> first;
        std::size_t first_unnamed = 0;
        std::size_t list_size = 0;
    };

    bool process_constants();
    void process_shadow_masks();
    bool process_dyn();
    void calculate_and_write_crc();
    uint32_t get_option_index(const std::string& option, const std::string& dyn_name);
    const NAME_INDEX& dyn_name_index();
    const NAME_INDEX& option_name_index(const DEVDB_DYN_DATA* dyn);
    void forget_names();
    void forget_deleted_dyn_value(DEVDB_DYN_DATA* dyn);
    template <class RECORD>
    void release_record(RECORD* record, std::vector<std::unique_ptr<RECORD>>& own_copies);

    bool m_crc = false;
    bool m_init_one = false;
    std::vector<DEVDB_CONST_DATA*> m_const_values;
    std::vector<DEVDB_DYN_DATA*> m_dyn_values;
    // The first mask of each value, borrowed: the caller's bytes, read when the block is
    // processed, with the last bit count given.
    std::map<DEVDB_DYN_DATA*, const uint8_t*> m_shadow_masks;
    std::map<DEVDB_OB_DATA*, bool> m_shadowed_options;
    std::map<DEVDB_DYN_DATA*, LINK_ENTRY> m_links;
    uint32_t m_crc_word = 0;
    uint32_t m_shadow_bit_size = 0;
    uint32_t m_length = 0;

    // Built on the first look-up by name and dropped whenever the lists change, so the
    // per-frame writers never turn record types into names.
    std::optional<NAME_INDEX> m_dyn_names;
    std::unordered_map<const DEVDB_DYN_DATA*, NAME_INDEX> m_option_names;

    // The copies a clone made of caller-made records; the lists point into them.
    std::vector<std::unique_ptr<DEVDB_CONST_DATA>> m_own_const_values;
    std::vector<std::unique_ptr<DEVDB_DYN_DATA>> m_own_dyn_values;
};

// The value of one option type gathered from a device's option-bit list: records of
// the type concatenated, the first in the lowest bits.
uint32_t get_ob_list_value(const std::vector<DEVDB_OB_DATA*>* ob_list, uint32_t type, bool* found);
