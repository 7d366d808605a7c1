// The exported generator interface, its factory and the sector interface.
//
// A host obtains the process-wide factory with `orbex_get_factory`, creates a
// generator with `create_gen` (the host owns it and deletes it), names the family and
// device description files, sets options through `get_mgr_param`, loads with
// `process_pcfs`, hands configuration data to the data blocks, runs `do_all_blocks`
// (which also updates the links), writes any option values of its own into the
// settings blocks, then calls `crc_update` on every block, and only then reads or writes
// the results: link and option writes leave a settings block's CRC word as processing
// made it, so a host that skips `crc_update` writes a stale CRC (OPTION_BITS, for
// one). Any call may end the run with an internal error
// (`MSG_INTERNAL_ERROR_EXCEPTION`, orbex/orbex_internal_error.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/orbex_export.h"
#include "orbex/orbex_iblock.h"
#include "orbex/orbex_internal_error.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/orbex_types.h"

class ORBEX_IGEN;
class ORBEX_IMBLOCK_GROUP;
class ORBEX_ITOP_BITSTREAM;

// One sector of an element block's sector array, owned by its element block.
class ORBEX_EXPORT ORBEX_IMBLOCK {
public:
    virtual ~ORBEX_IMBLOCK();
    // The sector's own generator: its own options (defaults until the host sets them)
    // and blocks, loaded from the sector's description files.
    virtual ORBEX_IGEN* generator() = 0;
    virtual ORBEX_IBLOCK* owner_block() = 0;
};

// Sizes are in bytes unless said otherwise; buffers the host passes stay the host's.
// Blocks, sectors and records the generator hands out live as long as the generator;
// what the host owns and deletes is said at each call.
class ORBEX_EXPORT ORBEX_IGEN {
public:
    virtual ~ORBEX_IGEN();
    // The description files, read by `process_pcfs` (as given, else with ".ddb").
    virtual void set_family_pcf(const std::string& file) = 0;
    virtual void set_device_pcf(const std::string& file) = 0;
    // Sector (x, y) of the named element block, null outside its grid; a name that is
    // not an element block of this generator is an internal error.
    virtual ORBEX_IMBLOCK* get_meta_block(std::string block_name, uint32_t x, uint32_t y) = 0;
    // The first block of a type (or of a block-type name), null when there is none. With
    // `clone`, a new processed copy of that settings block (constants and option
    // defaults) that the host owns and deletes; cloning any other kind is an internal error.
    virtual ORBEX_IBLOCK* get_block(uint32_t block_type, bool clone) = 0;
    virtual ORBEX_IBLOCK* get_block(const std::string& block_name, bool clone) = 0;
    // The block at a creation index, null from `max_block_index()` on.
    virtual ORBEX_IBLOCK* get_block_by_index(uint32_t index) = 0;
    // Loads both descriptions and builds the blocks, the sectors of the element blocks
    // (each loading its own files through its own generator) and the frame managers.
    // Once per generator: a second call is an internal error.
    // - vestra_db: load through the design software's loader (here the same files); the
    //   family file is then not looked for first, so a missing one is an internal error.
    // - fake_s4: the device description keeps no S4 list of its own (it borrows that of
    //   `real_rif_device_info` when given); also the setting the sectors load with.
    // - db_flag: passed to the design software's loader; no effect here.
    // - real_rif_device_info: an already loaded device description (DEVDB_DEVICE_INFO)
    //   whose S4 list is borrowed when `fake_s4` is set; null from a host.
    // - top_device_type: the device type (DEVDB_DEVICE_TYPE) recorded as this device's top
    //   device; TK CRAM and sector-parameter managers and the 2D engines choose
    //   device-specific forms by it (the small TK devices TK_MINICHIP, TK_MINIMINICHIP and
    //   TK5 take theirs). A generator passes its own device's type to its sectors, so a
    //   top-level generator's value reaches only its own top-level blocks: a host passes
    //   0 (none, as the sample host does), which gives those blocks the forms of a device
    //   that is not a small TK device; the sectors still get the loaded device's type.
    // Returns ORBEX_ERR_FAMILY_FILE_MISSING (nothing loaded), the code of the first sector
    // that failed to load, or ORBEX_ERR_FRAME_MGR_INIT; any other failure is an internal
    // error. Sector generators are made in this call, so they load with default options.
    virtual ORBEX_ERROR_CODE process_pcfs(bool vestra_db, bool fake_s4, bool db_flag, void* real_rif_device_info,
                                          uint32_t top_device_type) = 0;
    // Processes every block in creation order (element blocks run their sectors' loops)
    // and stops at the first that fails; then the links of every block, and the 2D merge
    // when `tk_2d_compression` is set, also after a failure. May run again.
    virtual bool do_all_blocks() = 0;
    // Clears every block's processed mark (see `ORBEX_IBLOCK::process`).
    virtual void reset_all_blocks() = 0;
    // Registers the 2D engines of blocks processed with `process(true)`; a block with an
    // engine that was not is an internal error.
    virtual void register_all_blocks_2d_engine() = 0;
    // Processes one block, without the link pass; false when there is no such block or
    // it fails.
    virtual bool do_block(const std::string& block_name) = 0;
    // Builds bitstream frames `first` to `last` (both included) of a data block, even one
    // marked to skip; false for any other block.
    virtual bool do_partial_block(const std::string& block_name, uint32_t first, uint32_t last) = 0;
    // Overrides the frame count of a data block's frame manager; other blocks ignore it.
    virtual void adjust_num_frames(const std::string& block_name, uint32_t count) = 0;
    // After `process_pcfs`: the settings or data block then processes as done without
    // building; element blocks and unknown names ignore it.
    virtual void skip_block_processing(const std::string& block_name) = 0;
    // Before `process_pcfs`: sector (x, y) of the named element block loads as array type
    // `type` (its low 8 bits); the first override of a position wins.
    virtual void overwrite_block_param_type(const std::string& block_name, uint32_t x, uint32_t y, uint32_t type) = 0;
    // The block's creation index, -1 when there is none; the number of blocks.
    virtual int32_t block_index(const std::string& block_name) = 0;
    virtual int32_t max_block_index() = 0;
    // The bitstream's size: the sum of `get_block_size` over all blocks.
    virtual uint32_t bt_size() = 0;
    // A new sector group that the host owns and deletes. It reads this generator's group
    // options and header blocks now and keeps using the generator, which must outlive
    // it; a generator without the SECTOR_ARRAY block of a TK family is an internal error.
    virtual ORBEX_IMBLOCK_GROUP* create_group() = 0;
    // A new, empty top bitstream that the host owns and deletes; it needs no generator.
    virtual ORBEX_ITOP_BITSTREAM* create_top_bitstream() = 0;
    // Text dump of every block; only ORBEX_OUTPUT_HEX, any other format is an internal
    // error. A file that cannot be opened is not written (no internal error).
    virtual void write_to_file(const std::string& file, ORBEX_OUTPUT_FORMAT format) = 0;
    // This generator's own option and report-back records.
    virtual ORBEX_MGR_PARAM* get_mgr_param() = 0;
    virtual ORBEX_MGR_TALKBACK* get_mgr_talkback() = 0;
    // The process-wide console debug level, 0 (silent) to 5; larger values are taken as 5.
    virtual void set_util_debug_level(uint32_t level) = 0;
    // Expected-data images: directory/NAME.img per data block, and the sectors' images in
    // directory/NAMEXxYy/. Makes the directory; a data block without a frame manager,
    // or a directory that cannot be made, is an internal error.
    virtual void dump_expected_data(const std::string& directory) = 0;

    // The merged 2D libraries of the last `do_all_blocks`: their size, a copy of the first
    // `bytes` (more than the size is an internal error), their count (5: four CRAM IP
    // types, then ERAM) and a library's offset in 8-byte units (every index from 4 on
    // names the ERAM library). `clear_2d_data` drops them with the registered engines.
    virtual uint32_t get_2d_libs_size() = 0;
    virtual void copy_2d_libs(uint8_t* buffer, uint32_t bytes) = 0;
    virtual uint32_t get_2d_ip_libs_count() = 0;
    virtual uint32_t get_ip_offset(uint32_t library) = 0;
    virtual void clear_2d_data() = 0;
    // 2D prediction setting word 0 or 1; any other index is an internal error.
    virtual uint32_t get_2d_pred_settings(uint32_t word) = 0;
    // The S4 set-up record (TALVIK 48, QUILLBERG 136 bytes, else 0) and a copy of its
    // first `bytes` (0, or more than the size, is an internal error).
    virtual uint32_t get_s4_setup_size() = 0;
    virtual void copy_s4_setup(uint8_t* buffer, uint32_t bytes) = 0;
    // The decompression set-up record: 24 bytes, 40 extended. The copy announces, for DC
    // thread 0 or 1, a group's 2D set-up data (`group` given), a codebook (`block_type`
    // non-zero, no group) or the 2D libraries; a smaller `bytes`, another thread, both a
    // group and a block type, or an empty payload is an internal error. Returns 24, also
    // for the extended record.
    virtual uint32_t get_decomp_setup_size(bool extended) = 0;
    virtual uint32_t copy_decomp_setup(uint8_t* buffer, uint32_t bytes, uint32_t thread, ORBEX_IMBLOCK_GROUP* group,
                                       uint32_t block_type, bool extended) = 0;
    // A block type's literal codebook: its size (8 bytes per entry; 0 when there is none,
    // a warning when under 2048 bytes) and a copy into a buffer of at least 2048 bytes,
    // returning the bytes written (`raw` false puts each value in the entry's top byte).
    virtual uint32_t get_korlan_codebook_size(uint32_t block_type) = 0;
    virtual uint32_t copy_korlan_codebook(uint8_t* buffer, uint32_t bytes, uint32_t block_type, bool raw) = 0;
    // Replaces `types` with the block types that have a codebook; unchanged without blocks.
    virtual void get_korlan_codebook_types(std::vector<uint32_t>& types) = 0;
};

class ORBEX_EXPORT ORBEX_IGEN_FACTORY {
public:
    // Deleting the factory lets the next `orbex_get_factory` make a new one.
    virtual ~ORBEX_IGEN_FACTORY();
    // A new generator with default options; the host owns and deletes it.
    virtual ORBEX_IGEN* create_gen() = 0;
};

// The process-wide generator factory, made on first use.
ORBEX_EXPORT ORBEX_IGEN_FACTORY* orbex_get_factory();
