// Sector set-up: every element block with ARRAY_COUNT gets its grid of sectors, each
// loaded by a generator of its own from the sector files beside the family file.
#include <map>
#include <string>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_sector_files.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/fio.h"
#include "platform/base/mem.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// The two name forms of a family in sector file names: the long one of family files,
// the short one of device files.
struct SECTOR_FILE_FORMS {
    std::string long_form;
    std::string short_form;
};

SECTOR_FILE_FORMS sector_file_forms(uint32_t family, uint32_t device, const std::string& prefix) {
    switch (family) {
    case DEVDB_FAMILY_TALVIK:
        return {"talvik_", "tk_"};
    case DEVDB_FAMILY_QUILLBERG:
        if (prefix == "aib_") return {"quillberg_", "qb_"};
        return {"quillberg_", device == DEVDB_DEVICE_QB6 ? "qb_reva_" : "qb_"};
    case DEVDB_FAMILY_JESSBERG:
        return {"jessberg_", "jb_"};
    default:
        return {"", ""};
    }
}

// An AIB array type that names no sector: the position stays empty.
constexpr const char* UNPOPULATED_AIB = "10";

// The kind prefix of an element block's type name ("SECTOR_ARRAY" -> "sector_").
std::string sector_kind_prefix(const std::string& block_name) {
    size_t i = block_name.find('_');
    ORBEX_REQUIRE(i != std::string::npos, "i != STL_STRING::npos");
    std::string prefix = block_name.substr(0, i + 1);
    stl_tolower(prefix);
    return prefix;
}

// The family file of an element block's sectors, beside the top family file.
std::string sector_family_file(const std::string& family_pcf, const SECTOR_FILE_FORMS& forms,
                               const std::string& prefix) {
    return FIO_PATH(family_pcf).full_directory() + forms.long_form + prefix + "family_devdb";
}

// The device file of a sector of the given array type; empty for an AIB position that
// names no sector.
std::string sector_device_file(const std::string& family_pcf, const SECTOR_FILE_FORMS& forms, const std::string& prefix,
                               uint32_t type) {
    // The sector kind's name, which ends the device file name.
    const std::string dev_type = ORBEX_EBLOCK::get_devdb_mapped_name(prefix, type);
    std::string device_name;
    if (prefix == "aib_") {
        if (dev_type == UNPOPULATED_AIB) return "";
        device_name = "aib_" + dev_type;
    } else {
        ORBEX_CHECK(dev_type.size() > 0);
        device_name = forms.short_form + prefix + dev_type;
    }
    return FIO_PATH(family_pcf).full_directory() + device_name;
}

}  // namespace

bool orbex_sector_description_files(const std::string& family_file, uint32_t family_type, uint32_t device_type,
                                    const std::string& element_block, uint32_t array_type, std::string& sector_family,
                                    std::string& sector_device) {
    // The kind tables follow the family, as when the family description loads.
    ORBEX_EBLOCK::init_static_data(family_type);
    const std::string prefix = sector_kind_prefix(element_block);
    const SECTOR_FILE_FORMS forms = sector_file_forms(family_type, device_type, prefix);
    sector_device = sector_device_file(family_file, forms, prefix, array_type);
    if (sector_device.empty()) return false;
    sector_family = sector_family_file(family_file, forms, prefix);
    return true;
}

ORBEX_IMBLOCK* ORBEX_GEN::get_meta_block(std::string block_name, uint32_t x, uint32_t y) {
    auto* meta_block = dynamic_cast<ORBEX_EBLOCK*>(get_block(block_name, false));
    ORBEX_CHECK(meta_block != nullptr);
    return meta_block->get_sector(x, y);
}

void ORBEX_GEN::overwrite_block_param_type(const std::string& block_name, uint32_t x, uint32_t y, uint32_t type) {
    // Inserted after equal keys: the host's first override of a position wins.
    m_ArrayTypeOverrides.emplace(block_name, ORBEX_ARRAY_TYPE_OVERRIDE{x, y, type & 0xFF});
}

void ORBEX_GEN::overwrite_block_type(const std::string& name, uint32_t x, uint32_t y, uint32_t& type) const {
    auto [first, last] = m_ArrayTypeOverrides.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second.x == x && it->second.y == y) {
            type = it->second.type;
            return;
        }
    }
}

bool ORBEX_GEN::parent_sector_loads(const std::string& device_file) const {
    // Up the chain of sectors that own this generator; the top generator is no sector.
    const ORBEX_GEN* gen = this;
    while (gen != nullptr && gen->m_parent_mblock != nullptr) {
        if (gen->m_device_pcf == device_file) return true;
        const ORBEX_EBLOCK* owner = gen->m_parent_mblock->owner();
        gen = owner != nullptr ? owner->get_parent() : nullptr;
    }
    return false;
}

// One element block's sector grid: what every sector of it shares.
struct ORBEX_SECTOR_ARRAY {
    ORBEX_EBLOCK* eblock = nullptr;
    ORBEX_BLOCK_CONFIG* config = nullptr;
    std::string block_name;  // the element block's type name, e.g. "SECTOR_ARRAY"
    std::string prefix;      // its kind prefix, e.g. "sector_"
    SECTOR_FILE_FORMS forms;
    std::string family_file;   // every sector's family file
    uint32_t device_type = 0;  // this generator's device, each sector's top device
    uint32_t x_count = 0;
    uint32_t y_count = 0;
};

// What one init_sectors call carries from sector to sector.
struct ORBEX_SECTOR_LOADING {
    bool vestra_db = false;
    bool fake_s4 = false;
    // Each device file loaded so far whose device section has an S4 list of its own, with
    // that section: later sectors of the file borrow its list instead of loading one.
    std::map<std::string, DEVDB_DEVICE_INFO*> real_rif_cache;
};

namespace {

// A sector's CNOC X and Y address and its CNOC flag: its row of the element block's
// CNOC_ADDRESSES, read as the sector's turn comes, so a table short of rows or columns
// stops the set-up there, after the sectors before it loaded.
struct SECTOR_CNOC {
    uint32_t x;
    uint32_t y;
    bool flag;
};

SECTOR_CNOC read_cnoc_row(ORBEX_EBLOCK& eblock, uint32_t index) {
    const uint32_t x = eblock.get_arg_value("CNOC_ADDRESSES", index, 0);
    const uint32_t y = eblock.get_arg_value("CNOC_ADDRESSES", index, 1);
    const bool flag = eblock.get_arg_value("CNOC_ADDRESSES", index, 2) == 1;
    return {x, y, flag};
}

void make_sector_grid(const ORBEX_SECTOR_ARRAY& array) {
    array.eblock->set_grid_sizes(array.x_count, array.y_count);
    array.eblock->create_sectors();
}

// Loads a sector's descriptions; a device file already loaded with an S4 list of its own
// lends that list instead of having it loaded again.
ORBEX_ERROR_CODE load_sector_descriptions(ORBEX_GEN& sector_gen, const std::string& device_file,
                                          uint32_t top_device_type, ORBEX_SECTOR_LOADING& loading) {
    auto cached = loading.real_rif_cache.find(device_file);
    const bool real_rif_exist = cached != loading.real_rif_cache.end();
    const ORBEX_ERROR_CODE result =
        real_rif_exist ? sector_gen.process_pcfs(loading.vestra_db, true, false, cached->second, top_device_type)
                       : sector_gen.process_pcfs(loading.vestra_db, loading.fake_s4, false, nullptr, top_device_type);
    DEVDB_DEVICE_INFO* sector_device =
        sector_gen.get_device_pcf_info() ? sector_gen.get_device_pcf_info()->get_device_info() : nullptr;
    if (result == ORBEX_NO_ERROR && sector_device != nullptr &&
        sector_device->get_s4_s2_list(DEVDB_S4_OWN) != nullptr) {
        ORBEX_CHECK(!real_rif_exist);
        loading.real_rif_cache.emplace(device_file, sector_device);
    }
    return result;
}

}  // namespace

bool ORBEX_GEN::describe_sector_array(ORBEX_EBLOCK& eblock, ORBEX_SECTOR_ARRAY& array) const {
    auto it = m_BlockToNameMap.find(&eblock);
    ORBEX_CHECK(it != m_BlockToNameMap.end());
    const bool named = DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, it->second, &array.block_name);
    ORBEX_REQUIRE(named, "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, it->second, &block_name)");
    array.eblock = &eblock;
    array.config = eblock.block_config();
    ORBEX_CHECK(array.config != nullptr);
    if (array.config->get_param(DEVDB_PARAMETER_ARRAY_COUNT) == nullptr) return false;

    const DEVDB_FAMILY_INFO* family_info = m_family_pcf_info ? m_family_pcf_info->get_family_info() : nullptr;
    ORBEX_CHECK(family_info != nullptr);
    const uint32_t f_type = family_info->get_family_type();
    ORBEX_CHECK(f_type != DEVDB_FAMILY_UNKNOWN);
    const DEVDB_DEVICE_INFO* device_info = m_device_pcf_info ? m_device_pcf_info->get_device_info() : nullptr;
    ORBEX_CHECK(device_info != nullptr);
    array.device_type = device_info->get_device_type();
    ORBEX_CHECK(array.device_type != DEVDB_DEVICE_UNKNOWN);

    array.prefix = sector_kind_prefix(array.block_name);
    array.forms = sector_file_forms(f_type, array.device_type, array.prefix);
    array.family_file = sector_family_file(m_family_pcf, array.forms, array.prefix);
    array.x_count = array.config->get_param_value(DEVDB_PARAMETER_ARRAY_COUNT, 0u);
    array.y_count = array.config->get_param_value(DEVDB_PARAMETER_ARRAY_COUNT, 1u);
    return true;
}

ORBEX_ERROR_CODE ORBEX_GEN::load_sector_grid(const ORBEX_SECTOR_ARRAY& array, ORBEX_SECTOR_LOADING& loading) {
    // x outer, y inner; the first sector that fails ends the grid.
    for (uint32_t x = 0; x < array.x_count; ++x) {
        for (uint32_t y = 0; y < array.y_count; ++y) {
            const ORBEX_ERROR_CODE result = load_sector(array, x, y, loading);
            if (result != ORBEX_NO_ERROR) return result;
        }
    }
    return ORBEX_NO_ERROR;
}

ORBEX_ERROR_CODE ORBEX_GEN::load_sector(const ORBEX_SECTOR_ARRAY& array, uint32_t x, uint32_t y,
                                        ORBEX_SECTOR_LOADING& loading) {
    const uint32_t index = x + y * array.x_count;
    const SECTOR_CNOC cnoc = read_cnoc_row(*array.eblock, index);
    uint32_t type = array.config->get_param_value(DEVDB_PARAMETER_ARRAY_TYPE, index);
    overwrite_block_type(array.block_name, x, y, type);
    array.config->set_param_value(DEVDB_PARAMETER_ARRAY_TYPE, index, type);
    const std::string device_file = sector_device_file(m_family_pcf, array.forms, array.prefix, type);
    if (device_file.empty()) return ORBEX_NO_ERROR;
    // A sector description may hold sector arrays of its own; one that leads back to a
    // file still loading further up would nest without end.
    ORBEX_REQUIRE(!parent_sector_loads(device_file),
                  orbex_sprintf("Sector device file (%s) is already being loaded by a parent sector", device_file));

    ORBEX_MBLOCK* sector = array.eblock->get_sector(x, y);
    ORBEX_CHECK(sector != nullptr);
    ORBEX_GEN* sector_gen = sector->sector_gen();
    ORBEX_CHECK(sector_gen != nullptr);
    sector_gen->set_family_pcf(array.family_file);
    sector_gen->set_device_pcf(device_file);
    const ORBEX_ERROR_CODE result = load_sector_descriptions(*sector_gen, device_file, array.device_type, loading);
    sector->set_cnoc(cnoc.x, cnoc.y, cnoc.flag);
    return result;
}

ORBEX_ERROR_CODE ORBEX_GEN::init_sectors(bool vestra_db, bool fake_s4) {
    ORBEX_ERROR_CODE result = ORBEX_NO_ERROR;
    ORBEX_SECTOR_LOADING loading{vestra_db, fake_s4, {}};
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) {
        auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(block.get());
        if (eblock == nullptr) continue;
        ORBEX_SECTOR_ARRAY array;
        if (!describe_sector_array(*eblock, array)) continue;
        make_sector_grid(array);
        // After a sector has failed, later element blocks get their grids but load none.
        if (result == ORBEX_NO_ERROR) result = load_sector_grid(array, loading);
    }
    return result;
}
