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
    // The host deletes only the blocks it owns (from the block factory, settings-block
    // copies); a generator deletes its own.
    virtual ~ORBEX_IBLOCK();

    // Settings blocks: dynamic values and option bits, addressed bit-wise (bit k is
    // bit k mod 8 of byte k / 8); every count, size and index here is in bits. A null
    // destination writes the block's own buffer; a given one is laid out like the block.
    // Unknown names read and write nothing; their sizes and counts are 0. Processing
    // writes every option's default again, so write options after it (or shadow them),
    // then call `crc_update`: writes leave the CRC word as it was.
    // Returns the bits written or read, cut at the end of the dynamic value.
    virtual uint32_t write_dyn_value(const std::string& dyn_name, const uint8_t* src, uint32_t first, uint32_t count,
                                     uint8_t* dest) = 0;
    virtual uint32_t read_dyn_value(const std::string& dyn_name, uint8_t* dst, uint32_t first, uint32_t count) = 0;
    virtual uint32_t get_dyn_value_size(const std::string& dyn_name) = 0;
    // Writes the first `count` bits of `src` into the option: ORBEX_ERR_OPTION_NOT_FOUND,
    // or ORBEX_ERR_OPTION_TOO_WIDE when `count` exceeds the option, and nothing written.
    virtual ORBEX_ERROR_CODE write_option_bits(const std::string& option, const std::string& dyn_name,
                                               const uint8_t* src, uint32_t count, uint8_t* dest) = 0;
    // Reads `count` bits from the option's first bit; a count past the option reads on
    // into the following bits of the dynamic value.
    virtual uint32_t read_option_bits(const std::string& option, const std::string& dyn_name, uint8_t* dst,
                                      uint32_t count) = 0;
    virtual uint32_t get_option_size(const std::string& option, const std::string& dyn_name) = 0;
    // Before processing: options whose bits are all set in `mask` keep their values when
    // processing writes the defaults. The first mask of a dynamic value stays; the last
    // `bit_size` given holds for every mask of the block. The mask is borrowed, not
    // copied: the block reads it when it is processed, so it must stay valid until then
    // and cover every bit of every option of its value whose first bit lies below that
    // last `bit_size` (an option starting at or past it is never shadowed). Each option
    // is judged once, at the first processing. `bit_size` 0 is an internal error.
    virtual void set_option_shadow_mask(const std::string& dyn_name, const uint8_t* mask, uint32_t bit_size) = 0;
    // The option's first bit, further word and bit count; all 0 when there is no such option.
    virtual void get_option_info(const std::string& option, const std::string& dyn_name, uint32_t& index,
                                 uint32_t& word, uint32_t& size) = 0;

    // Data blocks: configuration data and frames. `set_data` keeps the pointers, never
    // the bytes: the buffers must stay valid until the block is processed and its frames
    // read. `size` counts bits. A null `data` leaves the slot without an image, with the
    // size as given: most frame managers then build no frames and succeed (IO AHB still
    // counts its frames from the size); a CRAM manager of the configuration-RAM flows, and
    // the IOCSR manager without its IOCSR or its MCU data, end processing with an internal
    // error. A TK CRAM, TK ERAM, TK block-bus or TK CSR buffer must hold the size its
    // block's description gives; one handed with `size` 0 is an internal error.
    // `second` is a second CRAM image, read by TK CRAM only, as it reads `data`: it must
    // hold as many bytes as `data`, (size + 7) / 8, where size is the rows times the bits
    // of a row of the block's description. The library cannot check it.
    // Every call is a new image for the slot, even at the address and with the size of
    // the one before: `process` and `partial_process` then build from the bytes as they
    // are. A host that changes an image's bytes (refills its buffer, or reuses the memory
    // of a freed image) calls `set_data` again before processing; without that call a
    // `partial_process` may build from what the last processing prepared of the old bytes.
    virtual void set_data(ORBEX_BLOCK_DATA_TYPE type, const uint8_t* data, uint32_t size, const uint8_t* second) = 0;
    // The hard-IP programming sequence, borrowed like the data. The host builds it with
    // the classes that liborbex.so exports (`#include "orbex/programming_sequence.pb.h"`,
    // installed with the library; link protobuf as well) and keeps it alive while the
    // block is processed. A host must not compile the schema itself: protobuf would find
    // "programming_sequence.proto" registered twice and end the program.
    virtual void set_programming_seq_vdata(const PB::BLOCKS_PROGRAMMING_SEQUENCE* sequence) = 0;
    // Adds a firmware file to read when the block is processed; `type` is not used.
    virtual void set_data_from_file(ORBEX_BLOCK_DATA_TYPE type, const std::string& file) = 0;
    // Copied. REGSCAN frame sizes in bytes; BRAM and XCVR chunk sizes in 32-bit words.
    // A null array or a count of 0 removes them.
    virtual void set_custom_frame_sizes(const uint32_t* sizes, uint32_t count) = 0;
    // Kept with the block; no frame manager reads it.
    virtual void set_custom_interframe_delay(uint32_t delay) = 0;
    // The frames built so far, and the count the frame manager would build.
    virtual uint32_t get_number_of_frames() = 0;
    virtual uint32_t get_number_of_potential_frames() = 0;
    // Frame reads in bytes; past the last frame: 0, null or false. `get_frame_data`
    // writes `get_frame_size(index)` bytes to `dest`. `get_frame_data_ptr` gives the
    // frame's first segment only, valid until the block is processed again. The single
    // byte operations address the frame's core segment.
    virtual uint32_t get_frame_size(uint32_t index) = 0;
    virtual uint32_t get_frame_data(uint32_t index, uint8_t* dest) = 0;
    virtual uint8_t* get_frame_data_ptr(uint32_t index) = 0;
    virtual bool get_frame_single_byte(uint32_t index, uint32_t position, uint8_t& value) = 0;
    virtual bool update_frame_data(uint32_t index, uint32_t position, uint8_t value) = 0;

    // Stored; nothing reads it.
    virtual void set_block_tag(uint32_t tag) = 0;
    // The block's bitstream image in bytes (a settings block's CRC word included), and a
    // copy of it into `dest`, which holds `get_block_size()` bytes.
    virtual uint32_t get_block_size() = 0;
    virtual void read_block_data(uint8_t* dest) = 0;
    // Frame type (`orbex_frame_type_name`); blocks without frames report one past the last.
    virtual uint32_t frame_type() = 0;
    // Block type (`orbex_block_type_name`); element blocks report 0.
    virtual uint32_t block_type() = 0;

    // Device parameters and arguments of data and element blocks by name. An unknown
    // name, a value of a parameter the block lacks, an index past the parameter and a
    // row or column outside the argument are internal errors; sizes are 0 when absent.
    virtual uint32_t get_param_value(const std::string& name, std::string value_name) = 0;
    virtual uint32_t get_param_value(const std::string& name, uint32_t index) = 0;
    virtual uint32_t get_param_size(const std::string& name) = 0;
    virtual uint32_t get_arg_value(const std::string& name, uint32_t row, uint32_t column) = 0;
    // Rows times width, and the width, of an argument's table.
    virtual uint32_t get_arg_size(const std::string& name) = 0;
    virtual uint32_t get_arg_width(const std::string& name) = 0;

    // Settings blocks: drops the constant and dynamic-value lists (the words stay).
    virtual void clean_up() = 0;
    // Settings blocks: recomputes the CRC word over the words as they are now.
    virtual void crc_update() = 0;
    // The filler of the check words: a data block's frame manager writes it into its
    // frames, a settings block into its CRC word at the next CRC computation.
    virtual void set_random_filler(uint16_t filler) = 0;
    // ORBEX_OUTPUT_HEX or ORBEX_OUTPUT_BITS text; other formats and element blocks
    // write nothing.
    virtual void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) = 0;
    // Builds the block: a settings block lays out its constants, option defaults and CRC
    // word (false when a constant lies past the block); a data block has its frame
    // manager rebuild its frames (false when the manager refuses the data); an element
    // block runs every sector's `do_all_blocks`. A settings or data block marked to skip
    // returns true without work. `keep` (data blocks): later calls do nothing until
    // `ORBEX_IGEN::reset_all_blocks`, and the 2D engine waits for
    // `register_all_blocks_2d_engine`.
    virtual bool process(bool keep) = 0;
    // Always 0.
    virtual uint32_t get_user_data_lfsr(uint32_t a, uint32_t b, uint64_t c, uint32_t d) = 0;
};
