// Sector set-up: every element block with ARRAY_COUNT gets its grid of sectors, each
// loaded by a generator of its own from the sector files beside the family file.
#include <map>
#include <string>
#include <vector>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_sector_files.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/fio.h"
#include "platform/base/mem.h"
#include "platform/devdb/devdb_data_server.h"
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
    ORBEX_CHECK(i != std::string::npos);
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

ORBEX_ERROR_CODE ORBEX_GEN::init_sectors(bool vestra_db, bool fake_s4) {
    ORBEX_ERROR_CODE result = ORBEX_NO_ERROR;
    std::map<std::string, DEVDB_DEVICE_INFO*> real_rif_cache;
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) {
        auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(block.get());
        if (eblock == nullptr) continue;

        auto it = m_BlockToNameMap.find(block.get());
        ORBEX_CHECK(it != m_BlockToNameMap.end());
        std::string block_name;
        const bool named = DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, it->second, &block_name);
        ORBEX_REQUIRE(named,
                      "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, it->second, &block_name)");
        ORBEX_BLOCK_CONFIG* config = eblock->block_config();
        ORBEX_CHECK(config != nullptr);
        if (config->get_param(DEVDB_PARAMETER_ARRAY_COUNT) == nullptr) continue;

        const DEVDB_FAMILY_INFO* family_info = m_family_pcf_info ? m_family_pcf_info->get_family_info() : nullptr;
        ORBEX_CHECK(family_info != nullptr);
        const uint32_t f_type = family_info->get_family_type();
        ORBEX_CHECK(f_type != DEVDB_FAMILY_UNKNOWN);
        const DEVDB_DEVICE_INFO* device_info = m_device_pcf_info ? m_device_pcf_info->get_device_info() : nullptr;
        ORBEX_CHECK(device_info != nullptr);
        const uint32_t d_type = device_info->get_device_type();
        ORBEX_CHECK(d_type != DEVDB_DEVICE_UNKNOWN);

        const std::string prefix = sector_kind_prefix(block_name);
        const SECTOR_FILE_FORMS forms = sector_file_forms(f_type, d_type, prefix);
        const std::string family_file = sector_family_file(m_family_pcf, forms, prefix);

        const uint32_t x_count = config->get_param_value(DEVDB_PARAMETER_ARRAY_COUNT, 0u);
        const uint32_t y_count = config->get_param_value(DEVDB_PARAMETER_ARRAY_COUNT, 1u);
        eblock->set_grid_sizes(x_count, y_count);
        const uint64_t sector_count = uint64_t{x_count} * y_count;
        // Every place's array type and device file, and that each file is there, before
        // any sector or generator is made: a grid of places that name no description is
        // refused at the cost of its names, not of a generator for every place.
        std::vector<uint32_t> types(sector_count);
        std::vector<std::string> device_files(sector_count);
        // As a sector's process_pcfs finds its family file; without one, no sector loads
        // and the first one reports it, as it would with every place made.
        const bool family_present = vestra_db ? DEVDB_DATA_SERVER::exists(family_file)
                                              : FIO_FILE_SYSTEM::exists(family_file) ||
                                                    FIO_FILE_SYSTEM::exists(family_file + ".ddb");
        for (uint32_t x = 0; x < x_count; ++x) {
            for (uint32_t y = 0; y < y_count; ++y) {
                const uint32_t index = x + y * x_count;
                uint32_t type = config->get_param_value(DEVDB_PARAMETER_ARRAY_TYPE, index);
                overwrite_block_type(block_name, x, y, type);
                types[index] = type;
                device_files[index] = sector_device_file(m_family_pcf, forms, prefix, type);
                ORBEX_REQUIRE(
                    !family_present || device_files[index].empty() || DEVDB_DATA_SERVER::exists(device_files[index]),
                    orbex_sprintf("Sector device file (%s) of sector %u %u does not exist", device_files[index], x, y));
            }
        }
        eblock->create_sectors();

        for (uint32_t x = 0; x < x_count && result == ORBEX_NO_ERROR; ++x) {
            for (uint32_t y = 0; y < y_count && result == ORBEX_NO_ERROR; ++y) {
                const uint32_t index = x + y * x_count;
                // Each sector's CNOC row is read as its turn comes: a table short of rows
                // or columns stops the loop there, after the sectors before it loaded.
                const uint32_t cnoc_x = eblock->get_arg_value("CNOC_ADDRESSES", index, 0);
                const uint32_t cnoc_y = eblock->get_arg_value("CNOC_ADDRESSES", index, 1);
                const bool cnoc_flag = eblock->get_arg_value("CNOC_ADDRESSES", index, 2) == 1;

                config->set_param_value(DEVDB_PARAMETER_ARRAY_TYPE, index, types[index]);
                const std::string& device_file = device_files[index];
                if (device_file.empty()) continue;
                // A sector description may hold sector arrays of its own; one that leads
                // back to a file still loading further up would nest without end.
                ORBEX_REQUIRE(
                    !parent_sector_loads(device_file),
                    orbex_sprintf("Sector device file (%s) is already being loaded by a parent sector", device_file));

                ORBEX_MBLOCK* sector = eblock->get_sector(x, y);
                ORBEX_CHECK(sector != nullptr);
                ORBEX_GEN* sector_gen = sector->sector_gen();
                ORBEX_CHECK(sector_gen != nullptr);
                sector_gen->set_family_pcf(family_file);
                sector_gen->set_device_pcf(device_file);

                auto cached = real_rif_cache.find(device_file);
                const bool real_rif_exist = cached != real_rif_cache.end();
                result = real_rif_exist ? sector_gen->process_pcfs(vestra_db, true, false, cached->second, d_type)
                                        : sector_gen->process_pcfs(vestra_db, fake_s4, false, nullptr, d_type);
                DEVDB_DEVICE_INFO* sector_device =
                    sector_gen->get_device_pcf_info() ? sector_gen->get_device_pcf_info()->get_device_info() : nullptr;
                if (result == ORBEX_NO_ERROR && sector_device != nullptr &&
                    sector_device->get_s4_s2_list(DEVDB_S4_OWN) != nullptr) {
                    ORBEX_CHECK(!real_rif_exist);
                    real_rif_cache.emplace(device_file, sector_device);
                }
                sector->set_cnoc(cnoc_x, cnoc_y, cnoc_flag);
            }
        }
    }
    return result;
}
