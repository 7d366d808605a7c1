// Records of a family description's blocks: the block record itself, its constants,
// dynamic values with their options, its frame record and its instructions.
//
// Contract the library relies on:
// - Every getter returns what the description (or the constructor) gave; lists keep
//   file order and are never null (an absent list is empty).
// - Constant values (`DEVDB_CONST_DATA::set_value`) and option default bits (the buffer
//   `DEVDB_OB_DATA::get_data` returns) are writable; the change is seen by every holder
//   of the record.
// - Records made with `new` belong to the caller (see devdb_record.h); records reached
//   through a description or through a containing record never are to be deleted.
// - Constructors check only what keeps the record itself sound (an option's default
//   fits its bit count); the limits of a description file are the loader's, so tests
//   can build records the loader would reject and watch the library's own checks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/devdb/devdb_record.h"

// A 32-bit constant of a settings block (value, word offset, name) or an element of a
// device parameter (value, element index, name).
class DEVDB_CONST_DATA : public DEVDB_RECORD {
public:
    DEVDB_CONST_DATA(uint32_t value, uint32_t offset, std::string name = {});
    ~DEVDB_CONST_DATA();

    uint32_t get_value() const { return m_value; }
    void set_value(uint32_t value) { m_value = value; }
    uint32_t get_offset() const { return m_offset; }
    const std::string& get_name() const { return m_name; }

private:
    uint32_t m_value;
    uint32_t m_offset;
    std::string m_name;
};

// An option: a field of a dynamic value, or a device override of a family option.
class DEVDB_OB_DATA : public DEVDB_RECORD {
public:
    // `link`: 0 for an ordinary option, else first block (bits 0-7, 1-based) and further
    // blocks (bits 16-31). `default_bits`: bit k is default bit k. A bit count above
    // DEVDB_MAX_OPTION_BITS, or a default with a bit at or above the bit count, is an
    // internal error.
    DEVDB_OB_DATA(uint32_t type, uint32_t bit_index, uint32_t word, uint32_t bit_count, uint32_t link,
                  uint32_t default_bits);
    // The same with a default of any width: bit k is bit k mod 8 of byte k / 8.
    DEVDB_OB_DATA(uint32_t type, uint32_t bit_index, uint32_t word, uint32_t bit_count, uint32_t link,
                  std::span<const uint8_t> default_bytes);
    ~DEVDB_OB_DATA();

    uint32_t get_ob_data_type() const { return m_type; }
    uint32_t get_bit_index() const { return m_bit_index; }
    uint32_t get_word() const { return m_word; }
    uint32_t get_bit_count() const { return m_bit_count; }
    uint32_t get_link() const { return m_link; }

    // The default bits, least significant first (bit k in bit k mod 8 of byte k / 8), and
    // their count in `bits`. The buffer is never null, holds at least (bits + 7) / 8
    // bytes, lives as long as the record and may be written (device defaults are copied
    // over family defaults through it).
    uint8_t* get_data(uint32_t& bits);
    const uint8_t* get_data(uint32_t& bits) const;

    // The default's (bits + 7) / 8 bytes, without any bit at or above the bit count.
    std::vector<uint8_t> get_default_bytes() const;
    // The low 32 bits of the default as a number (bit k = default bit k).
    uint32_t get_default_value() const;

private:
    uint32_t m_type;
    uint32_t m_bit_index;
    uint32_t m_word;
    uint32_t m_bit_count;
    uint32_t m_link;
    std::vector<uint8_t> m_default;  // at least four bytes
};

// A dynamic value of a settings block: bit count N spread from base word B, bit offset
// O, over the mask positions M of each word, row-first or column-first; it owns its
// options.
class DEVDB_DYN_DATA : public DEVDB_RECORD {
public:
    DEVDB_DYN_DATA(uint32_t type, uint32_t base_word, uint32_t bit_offset, uint32_t bit_count, uint32_t mask,
                   bool column_first);
    ~DEVDB_DYN_DATA();  // frees its options

    uint32_t get_dyn_data_type() const { return m_type; }
    uint32_t get_base_word() const { return m_base_word; }
    uint32_t get_bit_offset() const { return m_bit_offset; }
    uint32_t get_bit_count() const { return m_bit_count; }
    uint32_t get_mask() const { return m_mask; }
    bool get_column_first() const { return m_column_first; }

    // The options in description order (empty when the value has none).
    const std::vector<DEVDB_OB_DATA*>& get_ob_list() const { return m_options.view(); }

    // Adopts an option (it becomes owned by this value) and returns it.
    DEVDB_OB_DATA* add_option(std::unique_ptr<DEVDB_OB_DATA> option);
    DEVDB_OB_DATA* add_option(uint32_t type, uint32_t bit_index, uint32_t word, uint32_t bit_count, uint32_t link,
                              uint32_t default_bits);

private:
    uint32_t m_type;
    uint32_t m_base_word;
    uint32_t m_bit_offset;
    uint32_t m_bit_count;
    uint32_t m_mask;
    bool m_column_first;
    DEVDB_OWNED_LIST<DEVDB_OB_DATA> m_options;
};

// The frame record of a data block: eight 32-bit words and one byte.
//   word 0 frame type, word 1 carried and never read, words 2-6 header, core, check,
//   padding and reserved sizes (in configuration words), word 7 the 31-bit subtype with
//   the padding fill flag in bit 31; the byte: the frame CRC covers the header.
class DEVDB_FRAME_INFO {
public:
    static constexpr uint32_t WORD_COUNT = 8;

    DEVDB_FRAME_INFO() = default;
    DEVDB_FRAME_INFO(const std::array<uint32_t, WORD_COUNT>& words, uint8_t crc_with_header);

    // Word i (0 to 7); a larger index is an internal error.
    uint32_t get_word(uint32_t index) const;
    uint8_t get_crc_with_header_byte() const { return m_crc_with_header; }

    uint32_t get_frame_type() const { return m_words[0]; }
    uint32_t get_header_size() const { return m_words[2]; }
    uint32_t get_core_size() const { return m_words[3]; }
    uint32_t get_check_size() const { return m_words[4]; }
    uint32_t get_padding_size() const { return m_words[5]; }
    uint32_t get_reserved_size() const { return m_words[6]; }
    uint32_t get_frame_subtype() const;  // word 7 without bit 31
    bool get_padding_fill() const;       // bit 31 of word 7: padding bytes are 0xFF
    bool get_crc_with_header() const { return m_crc_with_header != 0; }

private:
    std::array<uint32_t, WORD_COUNT> m_words{};
    uint8_t m_crc_with_header = 0;
};

// A device instruction of a data block.
class DEVDB_INSTRUCTION : public DEVDB_RECORD {
public:
    DEVDB_INSTRUCTION(uint32_t type, uint32_t code, bool double_header, uint32_t core_words, bool core_zero,
                      int32_t padding_words, bool padding_zero);
    ~DEVDB_INSTRUCTION();

    uint32_t get_instruction_type() const { return m_type; }
    uint32_t get_code() const { return m_code; }  // the header word
    bool get_double_header() const { return m_double_header; }
    uint32_t get_core_words() const { return m_core_words; }
    bool get_core_zero() const { return m_core_zero; }
    // Negative: the frame manager computes the count.
    int32_t get_padding_words() const { return m_padding_words; }
    bool get_padding_zero() const { return m_padding_zero; }

private:
    uint32_t m_type;
    uint32_t m_code;
    bool m_double_header;
    uint32_t m_core_words;
    bool m_core_zero;
    int32_t m_padding_words;
    bool m_padding_zero;
};

// One block record of a family: a settings block (constants and dynamic values), a data
// block (frame record and instructions) or an element block (neither).
class DEVDB_BLOCK_INFO : public DEVDB_RECORD {
public:
    DEVDB_BLOCK_INFO(uint32_t type, bool settings, uint32_t length, bool crc, bool init_one);
    ~DEVDB_BLOCK_INFO();

    uint32_t get_block_type() const { return m_type; }
    bool is_settings() const { return m_settings; }
    uint32_t get_length() const { return m_length; }  // in configuration words
    bool get_crc() const { return m_crc; }
    bool get_init_one() const { return m_init_one; }

    const std::vector<DEVDB_CONST_DATA*>& get_const_list() const { return m_constants.view(); }
    const std::vector<DEVDB_DYN_DATA*>& get_dyn_list() const { return m_dyn_values.view(); }
    // The frame record, or null for a block without one.
    const DEVDB_FRAME_INFO* get_frame_info() const { return m_frame ? &*m_frame : nullptr; }
    const std::vector<DEVDB_INSTRUCTION*>& get_instruction_list() const { return m_instructions.view(); }

    DEVDB_CONST_DATA* add_constant(std::unique_ptr<DEVDB_CONST_DATA> constant);
    DEVDB_DYN_DATA* add_dyn_value(std::unique_ptr<DEVDB_DYN_DATA> value);
    void set_frame_info(const DEVDB_FRAME_INFO& frame) { m_frame = frame; }
    DEVDB_INSTRUCTION* add_instruction(std::unique_ptr<DEVDB_INSTRUCTION> instruction);

private:
    uint32_t m_type;
    bool m_settings;
    uint32_t m_length;
    bool m_crc;
    bool m_init_one;
    DEVDB_OWNED_LIST<DEVDB_CONST_DATA> m_constants;
    DEVDB_OWNED_LIST<DEVDB_DYN_DATA> m_dyn_values;
    std::optional<DEVDB_FRAME_INFO> m_frame;
    DEVDB_OWNED_LIST<DEVDB_INSTRUCTION> m_instructions;
};
