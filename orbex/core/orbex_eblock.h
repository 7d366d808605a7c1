// The element block: the block of a sector-array device that owns a grid of sectors,
// each a small device with a generator of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_block.h"
#include "orbex/orbex_block_config.h"
#include "platform/devdb/devdb_limits.h"

class ORBEX_MBLOCK;

// A table of sector-kind names indexed by a sector's array type.
struct ORBEX_SECTOR_NAME_TABLE {
    const char* const* names = nullptr;
    size_t size = 0;
};

class ORBEX_EBLOCK : public ORBEX_BLOCK {
public:
    // The largest sector grid side a description may ask for.
    static constexpr uint32_t MAX_GRID_SIDE = 4096;
    // The most sectors one element block may hold. Every sector owns a generator, all made
    // before the first sector loads, and a loaded description of its own; sector-array
    // devices have grids of tens of sectors, so a 64 x 64 grid leaves ample room while a
    // stated grid of millions is refused before any of it is made.
    static constexpr uint32_t MAX_SECTORS = DEVDB_MAX_SECTORS;

    ORBEX_EBLOCK();
    ORBEX_EBLOCK(uint32_t block_type, ORBEX_GEN* gen);
    ~ORBEX_EBLOCK() override;

    uint32_t get_param_value(const std::string& name, std::string value_name) override;
    uint32_t get_param_value(const std::string& name, uint32_t index) override;
    uint32_t get_param_size(const std::string& name) override;
    uint32_t get_arg_value(const std::string& name, uint32_t row, uint32_t column) override;
    uint32_t get_arg_size(const std::string& name) override;
    uint32_t get_arg_width(const std::string& name) override;
    void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) override;
    bool process(bool keep) override;
    void reset_process() override;
    void register_2d_engine() override;

    bool arg_exists(const std::string& name);
    // Rows of the argument; its width goes to `width` only when the argument exists.
    uint32_t get_arg_depth(const std::string& name, uint32_t& width);

    ORBEX_BLOCK_CONFIG* block_config() const { return m_block_config.get(); }
    // The type the block was made with (the interface reports 0 for element blocks).
    uint32_t stored_block_type() const { return m_block_type; }

    void set_grid_sizes(uint32_t x_count, uint32_t y_count);
    // The sector at (x, y), null outside the grid.
    ORBEX_MBLOCK* get_sector(uint32_t x, uint32_t y) const;
    void create_sectors();

    void dump_expected_data(const std::string& prefix);
    // A sector's name in every output: its element block's type name (`block_name`, or a
    // path ending in it) followed by X<x>Y<y>, the sector's grid column and row
    // ("SECTOR_ARRAYX1Y0").
    static std::string sector_name(const std::string& block_name, uint32_t x, uint32_t y);

    static void init_static_data(uint32_t family_type);
    static std::string get_devdb_mapped_name(std::string prefix, uint32_t index);

    static const char* const s_tk_sector_types[37];
    static const char* const s_qb_sector_types[50];
    static const char* const s_jb_sector_types[2];
    static const char* const s_aib_types[10];
    static const char* const s_io_types[4];
    static const char* const s_uib_types[3];
    static const char* const s_dib_types[1];
    static const char* const s_esram_types[1];
    static const char* const s_crypto_types[1];
    static const char* const s_hnoc_types[1];
    static std::map<std::string, ORBEX_SECTOR_NAME_TABLE> s_devdb_map;

private:
    ORBEX_GEN* sector_generator(size_t index) const;

    std::vector<std::unique_ptr<ORBEX_MBLOCK>> m_sectors;
    uint32_t m_XSectorCount = 0;
    uint32_t m_YSectorCount = 0;
    std::unique_ptr<ORBEX_BLOCK_CONFIG> m_block_config;
};
