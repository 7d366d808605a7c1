/*
 * Implements the element block, a block that owns a grid of sector blocks (ORBEX_MBLOCK). The
 * sectors are stored row-major, with x varying fastest, so sector (x, y) sits at x + y *
 * m_XSectorCount. Parameter and argument queries are answered from the block's own config.
 * Processing, reset, 2D-engine registration and the expected-data dump are passed on to each
 * sector's generator. The call order matters: set_grid_sizes must run, then create_sectors, before
 * any of the per-sector calls, because sector_generator requires a sector with a generator at
 * every index.
 */
#include "orbex/core/orbex_eblock.h"

#include "orbex/core/orbex_block_params.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_manager.h"

ORBEX_EBLOCK::ORBEX_EBLOCK() = default;

// The config is created empty here. The default constructor leaves m_block_config null.
ORBEX_EBLOCK::ORBEX_EBLOCK(uint32_t block_type, ORBEX_GEN* gen)
    : m_block_config(std::make_unique<ORBEX_BLOCK_CONFIG>()) {
    m_block_type = block_type;
    m_gen = gen;
}

// The config is released before the sectors. The sectors are then popped from the back, so the one
// created last is destroyed first.
ORBEX_EBLOCK::~ORBEX_EBLOCK() {
    m_block_config.reset();
    // Sectors go last made first, each with its generator.
    while (!m_sectors.empty()) m_sectors.pop_back();
}

uint32_t ORBEX_EBLOCK::get_param_size(const std::string& name) {
    return block_param_size(config_of_block(m_block_config.get()), name);
}

uint32_t ORBEX_EBLOCK::get_param_value(const std::string& name, uint32_t index) {
    return block_param_value(config_of_block(m_block_config.get()), name, index);
}

uint32_t ORBEX_EBLOCK::get_param_value(const std::string& name, std::string value_name) {
    return block_param_value(config_of_block(m_block_config.get()), name, std::move(value_name));
}

bool ORBEX_EBLOCK::arg_exists(const std::string& name) {
    return block_arg(config_of_block(m_block_config.get()), name) != nullptr;
}

uint32_t ORBEX_EBLOCK::get_arg_size(const std::string& name) {
    return block_arg_size(config_of_block(m_block_config.get()), name);
}

uint32_t ORBEX_EBLOCK::get_arg_width(const std::string& name) {
    return block_arg_width(config_of_block(m_block_config.get()), name);
}

uint32_t ORBEX_EBLOCK::get_arg_value(const std::string& name, uint32_t row, uint32_t column) {
    uint32_t arg_width = 0;
    const std::vector<const uint32_t*>& uint_arg_list =
        DEVDB_MANAGER::get_uint_arg_list(block_arg(config_of_block(m_block_config.get()), name), arg_width);
    const uint32_t index = row;
    const uint32_t offset = column;
    // An argument the block lacks, or a row or column outside the table, fails this check instead
    // of reading out of bounds.
    ORBEX_CHECK(index < uint_arg_list.size() && offset < arg_width);
    return uint_arg_list[index][offset];
}

// Returns the argument's row count. A missing argument returns 0 and leaves `width` unchanged.
uint32_t ORBEX_EBLOCK::get_arg_depth(const std::string& name, uint32_t& width) {
    const DEVDB_ARG* arg = block_arg(config_of_block(m_block_config.get()), name);
    if (arg == nullptr) return 0;
    uint32_t arg_width = 0;
    const uint32_t rows = static_cast<uint32_t>(DEVDB_MANAGER::get_uint_arg_list(arg, arg_width).size());
    width = arg_width;
    return rows;
}

void ORBEX_EBLOCK::dump(korlan_ofstream&, ORBEX_OUTPUT_FORMAT) {}

// This only records the grid. No sectors exist until create_sectors is called.
void ORBEX_EBLOCK::set_grid_sizes(uint32_t x_count, uint32_t y_count) {
    // Side limits keep every sector index and the packed sector position in range.
    ORBEX_CHECK(x_count <= MAX_GRID_SIDE && y_count <= MAX_GRID_SIDE);
    ORBEX_REQUIRE(
        uint64_t{x_count} * y_count <= MAX_SECTORS,
        orbex_sprintf("Sector grid of %u x %u sectors is past the limit of %u sectors", x_count, y_count, MAX_SECTORS));
    m_XSectorCount = x_count;
    m_YSectorCount = y_count;
}

// With 3 columns, sector (1, 2) is at index 1 + 2 * 3 = 7. The result is also null before
// create_sectors has run.
ORBEX_MBLOCK* ORBEX_EBLOCK::get_sector(uint32_t x, uint32_t y) const {
    if (x >= m_XSectorCount || y >= m_YSectorCount) return nullptr;
    uint64_t index = uint64_t{x} + uint64_t{y} * m_XSectorCount;
    return index < m_sectors.size() ? m_sectors[index].get() : nullptr;
}

// Sector i receives x = i % X and y = i / X, which mirrors the indexing in get_sector. With X = 3,
// i = 7 becomes (1, 2).
void ORBEX_EBLOCK::create_sectors() {
    ORBEX_CHECK(m_XSectorCount > 0 && m_YSectorCount > 0);
    uint64_t count = uint64_t{m_XSectorCount} * m_YSectorCount;
    m_sectors.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        auto sector = std::make_unique<ORBEX_MBLOCK>(static_cast<uint32_t>(i % m_XSectorCount),
                                                     static_cast<uint32_t>(i / m_XSectorCount), this);
        m_sectors.push_back(std::move(sector));
    }
}

// Every index that is asked for must have a sector, and that sector must have a generator.
// Otherwise the check fails.
ORBEX_GEN* ORBEX_EBLOCK::sector_generator(size_t index) const {
    ORBEX_MBLOCK* sector = index < m_sectors.size() ? m_sectors[index].get() : nullptr;
    ORBEX_CHECK(sector != nullptr);
    ORBEX_GEN* gen = sector->sector_gen();
    ORBEX_CHECK(gen != nullptr);
    return gen;
}

// Sectors run in index order. The loop stops at the first generator that returns false, so later
// sectors are not processed and the result is false.
bool ORBEX_EBLOCK::process(bool) {
    uint64_t count = uint64_t{m_XSectorCount} * m_YSectorCount;
    bool ok = true;
    for (uint64_t i = 0; i < count && ok; ++i) {
        ORBEX_GEN* gen = sector_generator(i);
        orbex_debug_print(2, "Processing sector %d %d", static_cast<int>(i % m_XSectorCount),
                          static_cast<int>(i / m_XSectorCount));
        ok = gen->do_all_blocks();
    }
    return ok;
}

// Unlike process, the reset never stops early and every sector is reset.
void ORBEX_EBLOCK::reset_process() {
    uint64_t count = uint64_t{m_XSectorCount} * m_YSectorCount;
    for (uint64_t i = 0; i < count; ++i) sector_generator(i)->reset_all_blocks();
}

void ORBEX_EBLOCK::register_2d_engine() {
    uint64_t count = uint64_t{m_XSectorCount} * m_YSectorCount;
    for (uint64_t i = 0; i < count; ++i) sector_generator(i)->register_all_blocks_2d_engine();
}

// Here x is the outer loop, so the sectors are dumped column by column, not in the index order
// that process uses.
void ORBEX_EBLOCK::dump_expected_data(const std::string& prefix) {
    for (uint32_t x = 0; x < m_XSectorCount; ++x) {
        for (uint32_t y = 0; y < m_YSectorCount; ++y) {
            ORBEX_MBLOCK* mblock = get_sector(x, y);
            ORBEX_CHECK(mblock != nullptr);
            ORBEX_GEN* gen = mblock->sector_gen();
            ORBEX_CHECK(gen != nullptr);
            gen->dump_expected_data(sector_name(prefix, x, y));
        }
    }
}

// The result is plain concatenation. For example, "BLK" with x = 2 and y = 3 gives "BLKX2Y3".
std::string ORBEX_EBLOCK::sector_name(const std::string& block_name, uint32_t x, uint32_t y) {
    return block_name + orbex_sprintf("X%uY%u", x, y);
}
