// The generator: one family and one device description turned into the list of
// blocks that together are a device's bitstream. Every sector of a sector array owns
// a generator of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_startup.h"
#include "orbex/orbex_igen.h"

class DEVDB_INFO;
class DEVDB_BLOCK_INFO;
class DEVDB_OB_DATA;
class ORBEX_BLOCK;
class ORBEX_EBLOCK;
class ORBEX_MBLOCK;
class ORBEX_SBLOCK;
class ORBEX_TK_2D_ENGINE;
struct ORBEX_SECTOR_ARRAY;
struct ORBEX_SECTOR_LOADING;

// An array-type override for one sector of an element block, kept unpacked so that no
// coordinate can spill into another field.
struct ORBEX_ARRAY_TYPE_OVERRIDE {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t type = 0;
};

class ORBEX_GEN : public ORBEX_IGEN {
public:
    ORBEX_GEN();
    ~ORBEX_GEN() override;
    // A generator owns its blocks, descriptions and buffers; nothing copies one.
    ORBEX_GEN(const ORBEX_GEN&) = delete;
    ORBEX_GEN& operator=(const ORBEX_GEN&) = delete;

    void set_family_pcf(const std::string& file) override;
    void set_device_pcf(const std::string& file) override;
    ORBEX_IMBLOCK* get_meta_block(std::string block_name, uint32_t x, uint32_t y) override;
    ORBEX_IBLOCK* get_block(uint32_t block_type, bool clone) override;
    ORBEX_IBLOCK* get_block(const std::string& block_name, bool clone) override;
    ORBEX_IBLOCK* get_block_by_index(uint32_t index) override;
    ORBEX_ERROR_CODE process_pcfs(bool vestra_db, bool fake_s4, bool db_flag, void* real_rif_device_info,
                                  uint32_t top_device_type) override;
    bool do_all_blocks() override;
    void reset_all_blocks() override;
    void register_all_blocks_2d_engine() override;
    bool do_block(const std::string& block_name) override;
    bool do_partial_block(const std::string& block_name, uint32_t first, uint32_t last) override;
    void adjust_num_frames(const std::string& block_name, uint32_t count) override;
    void skip_block_processing(const std::string& block_name) override;
    void overwrite_block_param_type(const std::string& block_name, uint32_t x, uint32_t y, uint32_t type) override;
    int32_t block_index(const std::string& block_name) override;
    int32_t max_block_index() override;
    uint32_t bt_size() override;
    // Defined with the group layer (orbex/group/orbex_gen_group_factories.cpp), which
    // sits above the generator.
    ORBEX_IMBLOCK_GROUP* create_group() override;
    ORBEX_ITOP_BITSTREAM* create_top_bitstream() override;
    void write_to_file(const std::string& file, ORBEX_OUTPUT_FORMAT format) override;
    ORBEX_MGR_PARAM* get_mgr_param() override { return &m_mgr_param; }
    ORBEX_MGR_TALKBACK* get_mgr_talkback() override { return &m_mgr_talkback; }
    void set_util_debug_level(uint32_t level) override;
    void dump_expected_data(const std::string& directory) override;
    uint32_t get_2d_libs_size() override;
    void copy_2d_libs(uint8_t* buffer, uint32_t bytes) override;
    uint32_t get_2d_ip_libs_count() override;
    uint32_t get_ip_offset(uint32_t library) override;
    void clear_2d_data() override;
    uint32_t get_2d_pred_settings(uint32_t word) override;
    uint32_t get_s4_setup_size() override;
    void copy_s4_setup(uint8_t* buffer, uint32_t bytes) override;
    uint32_t get_decomp_setup_size(bool extended) override;
    uint32_t copy_decomp_setup(uint8_t* buffer, uint32_t bytes, uint32_t thread, ORBEX_IMBLOCK_GROUP* group,
                               uint32_t block_type, bool extended) override;
    uint32_t get_korlan_codebook_size(uint32_t block_type) override;
    uint32_t copy_korlan_codebook(uint8_t* buffer, uint32_t bytes, uint32_t block_type, bool raw) override;
    void get_korlan_codebook_types(std::vector<uint32_t>& types) override;

    uint32_t config_width() const { return m_config_width; }
    std::string& get_family_pcf() { return m_family_pcf; }
    std::string& get_device_pcf() { return m_device_pcf; }
    DEVDB_INFO* get_family_pcf_info() const { return m_family_pcf_info.get(); }
    DEVDB_INFO* get_device_pcf_info() const { return m_device_pcf_info.get(); }
    // The family type of the loaded family description; unknown before loading.
    uint32_t get_family_pcf_type() const;
    const ORBEX_SUFFIX_MAP* get_device_lsm_delays() const { return m_device_lsm_delays; }
    const ORBEX_SUFFIX_MAP* get_family_lsm_delays() const { return m_family_lsm_delays; }
    ORBEX_MBLOCK* mblock() const { return m_parent_mblock; }
    void set_parent_mblock(ORBEX_MBLOCK* sector) { m_parent_mblock = sector; }
    // Lists an engine for the 2D merge; the engine stays its data block's.
    void register_2d_engine(ORBEX_TK_2D_ENGINE* engine) { m_2d_engines.push_back(engine); }
    // What get_block(block_name, true) hands a host, owned: a processed copy of the first
    // settings block of that name; null when the generator has no block of that name.
    std::unique_ptr<ORBEX_SBLOCK> copy_settings_block(const std::string& block_name);
    const std::vector<ORBEX_TK_2D_ENGINE*>& registered_2d_engines() const { return m_2d_engines; }

private:
    friend class ORBEX_GEN_TEST_ACCESS;

    std::unique_ptr<ORBEX_BLOCK> make_block(const DEVDB_BLOCK_INFO& record);
    void add_block(std::unique_ptr<ORBEX_BLOCK> block, uint32_t type);
    bool process_device_parameters(bool vestra_db, bool fake_s4, bool db_flag, void* real_rif_device_info,
                                   uint32_t top_device_type);
    void post_process();
    bool init_frame_mgrs();
    void overwrite_block_type(const std::string& name, uint32_t x, uint32_t y, uint32_t& type) const;
    // Whether this generator or one above it on its chain of sectors, all of them
    // still loading, has `device_file` as its device description.
    bool parent_sector_loads(const std::string& device_file) const;
    ORBEX_ERROR_CODE init_sectors(bool vestra_db, bool fake_s4);
    // The steps of init_sectors for one element block: its grid and sector files, false
    // without ARRAY_COUNT; its sectors loaded x outer and y inner up to the first that
    // fails; one sector's array type, files, descriptions and CNOC address.
    bool describe_sector_array(ORBEX_EBLOCK& eblock, ORBEX_SECTOR_ARRAY& array) const;
    ORBEX_ERROR_CODE load_sector_grid(const ORBEX_SECTOR_ARRAY& array, ORBEX_SECTOR_LOADING& loading);
    ORBEX_ERROR_CODE load_sector(const ORBEX_SECTOR_ARRAY& array, uint32_t x, uint32_t y,
                                 ORBEX_SECTOR_LOADING& loading);
    void do_block_links();
    void merge_and_create_2d_libs();
    ORBEX_BLOCK* find_block(const std::string& block_name);
    // The first block made of a type; null when there is none.
    ORBEX_BLOCK* first_block(uint32_t block_type) const;
    std::unique_ptr<ORBEX_SBLOCK> copy_settings_block(uint32_t block_type);
    std::string block_name_of(ORBEX_BLOCK* block) const;
    void write_quillberg_s4_setup(uint8_t* data);

    uint32_t m_config_width = 0;
    std::vector<std::unique_ptr<ORBEX_BLOCK>> m_Blocks;
    std::map<uint32_t, ORBEX_BLOCK*> m_TypeToBlockMap;
    std::map<ORBEX_BLOCK*, uint32_t> m_BlockToNameMap;
    std::multimap<std::string, ORBEX_ARRAY_TYPE_OVERRIDE> m_ArrayTypeOverrides;
    std::string m_family_pcf;
    std::string m_device_pcf;
    std::unique_ptr<DEVDB_INFO> m_family_pcf_info;
    std::unique_ptr<DEVDB_INFO> m_device_pcf_info;
    const std::vector<DEVDB_OB_DATA*>* m_device_option_bits = nullptr;
    const ORBEX_SUFFIX_MAP* m_device_lsm_delays = nullptr;
    const ORBEX_SUFFIX_MAP* m_family_lsm_delays = nullptr;
    ORBEX_MGR_PARAM m_mgr_param;
    ORBEX_MGR_TALKBACK m_mgr_talkback;
    ORBEX_MBLOCK* m_parent_mblock = nullptr;
    uint32_t m_2d_libs_size = 0;
    uint32_t m_s4_setup_size = 0;
    // The library buffer as allocated by the last merge; the libraries fill its first
    // m_2d_libs_size bytes. Empty when there is none.
    std::vector<uint8_t> m_2d_libs;
    std::unique_ptr<uint8_t[]> m_s4_setup_data;
    // Not owning: each engine belongs to its data block.
    std::vector<ORBEX_TK_2D_ENGINE*> m_2d_engines;
    uint32_t m_ip_offsets[5] = {};
    std::unique_ptr<ORBEX_TK_2D_ENGINE> m_top_eng;
};

class ORBEX_GEN_FACTORY : public ORBEX_IGEN_FACTORY {
public:
    ~ORBEX_GEN_FACTORY() override;
    ORBEX_IGEN* create_gen() override;
};
