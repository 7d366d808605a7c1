// The exported generator interface, its factory and the sector interface.
//
// A host obtains the process-wide factory with `orbex_get_factory`, creates a
// generator with `create_gen` (the host owns it and deletes it), names the family and
// device description files, sets options through `get_mgr_param`, loads with
// `process_pcfs`, hands configuration data to the data blocks, runs `do_all_blocks`
// and reads or writes the results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbex/orbex_export.h"
#include "orbex/orbex_iblock.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/orbex_types.h"

class ORBEX_IGEN;
class ORBEX_IMBLOCK_GROUP;
class ORBEX_ITOP_BITSTREAM;

// One sector of an element block's sector array.
class ORBEX_EXPORT ORBEX_IMBLOCK {
public:
    virtual ~ORBEX_IMBLOCK();
    virtual ORBEX_IGEN* generator() = 0;
    virtual ORBEX_IBLOCK* owner_block() = 0;
};

class ORBEX_EXPORT ORBEX_IGEN {
public:
    virtual ~ORBEX_IGEN();
    virtual void set_family_pcf(const std::string& file) = 0;
    virtual void set_device_pcf(const std::string& file) = 0;
    virtual ORBEX_IMBLOCK* get_meta_block(std::string block_name, uint32_t x, uint32_t y) = 0;
    virtual ORBEX_IBLOCK* get_block(uint32_t block_type, bool clone) = 0;
    virtual ORBEX_IBLOCK* get_block(const std::string& block_name, bool clone) = 0;
    virtual ORBEX_IBLOCK* get_block_by_index(uint32_t index) = 0;
    virtual ORBEX_ERROR_CODE process_pcfs(bool vestra_db, bool fake_s4, bool db_flag, void* real_rif_device_info,
                                          uint32_t top_device_type) = 0;
    virtual bool do_all_blocks() = 0;
    virtual void reset_all_blocks() = 0;
    virtual void register_all_blocks_2d_engine() = 0;
    virtual bool do_block(const std::string& block_name) = 0;
    virtual bool do_partial_block(const std::string& block_name, uint32_t first, uint32_t last) = 0;
    virtual void adjust_num_frames(const std::string& block_name, uint32_t count) = 0;
    virtual void skip_block_processing(const std::string& block_name) = 0;
    virtual void overwrite_block_param_type(const std::string& block_name, uint32_t x, uint32_t y,
                                            uint32_t type) = 0;
    virtual int32_t block_index(const std::string& block_name) = 0;
    virtual int32_t max_block_index() = 0;
    virtual uint32_t bt_size() = 0;
    virtual ORBEX_IMBLOCK_GROUP* create_group() = 0;
    virtual ORBEX_ITOP_BITSTREAM* create_top_bitstream() = 0;
    virtual void write_to_file(const std::string& file, ORBEX_OUTPUT_FORMAT format) = 0;
    virtual ORBEX_MGR_PARAM* get_mgr_param() = 0;
    virtual ORBEX_MGR_TALKBACK* get_mgr_talkback() = 0;
    virtual void set_util_debug_level(uint32_t level) = 0;
    virtual void dump_expected_data(const std::string& directory) = 0;
    virtual uint32_t get_2d_libs_size() = 0;
    virtual void copy_2d_libs(uint8_t* buffer, uint32_t bytes) = 0;
    virtual uint32_t get_2d_ip_libs_count() = 0;
    virtual uint32_t get_ip_offset(uint32_t library) = 0;
    virtual void clear_2d_data() = 0;
    virtual uint32_t get_2d_pred_settings(uint32_t word) = 0;
    virtual uint32_t get_s4_setup_size() = 0;
    virtual void copy_s4_setup(uint8_t* buffer, uint32_t bytes) = 0;
    virtual uint32_t get_decomp_setup_size(bool extended) = 0;
    virtual uint32_t copy_decomp_setup(uint8_t* buffer, uint32_t bytes, uint32_t thread, ORBEX_IMBLOCK_GROUP* group,
                                       uint32_t block_type, bool extended) = 0;
    virtual uint32_t get_korlan_codebook_size(uint32_t block_type) = 0;
    virtual uint32_t copy_korlan_codebook(uint8_t* buffer, uint32_t bytes, uint32_t block_type, bool raw) = 0;
    virtual void get_korlan_codebook_types(std::vector<uint32_t>& types) = 0;
};

class ORBEX_EXPORT ORBEX_IGEN_FACTORY {
public:
    virtual ~ORBEX_IGEN_FACTORY();
    virtual ORBEX_IGEN* create_gen() = 0;
};

// The process-wide generator factory, made on first use.
ORBEX_EXPORT ORBEX_IGEN_FACTORY* orbex_get_factory();
