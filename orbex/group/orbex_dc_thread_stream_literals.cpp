// The literal remap of a DC thread's stream: the byte table that the device's literal
// list gives, through which the laid-out bytes go before they are deflated.
#include <cstring>
#include <set>
#include <string>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_manager.h"

namespace {

constexpr uint32_t MAXBYTE = 0xFF;
// The parameter type of a literal-list name; an unknown name ends the run.
uint32_t literal_parameter_type(const std::string& name) {
    uint32_t type = 0;
    const bool known = DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_PARAMETER, name, &type);
    ORBEX_REQUIRE(known, orbex_sprintf("Unrecognized parameter name: %s", name.c_str()));
    return type;
}

}  // namespace

uint32_t ORBEX_DC_THREAD::copy_gzip_literals(uint8_t* addr, uint32_t bytes, ORBEX_BLOCK_CONFIG* config,
                                             uint32_t block_type) {
    ORBEX_CHECK(config != nullptr);
    ORBEX_CHECK(addr != nullptr);
    ORBEX_CHECK(bytes > 0);

    // One list for the whole sector array, else the list of the block type.
    uint32_t param_type = literal_parameter_type("GZIP_KORLAN_LITERALS");
    DEVDB_PARAMETER* param = config->get_param(param_type);
    if (param == nullptr) {
        param_type = literal_parameter_type(std::string("GZIP_KORLAN_LITERALS_") +
                                            orbex_table_name(s_block_type_names, block_type));
        param = config->get_param(param_type);
        ORBEX_CHECK(param != nullptr);
    }

    const uint32_t size = config->get_param_size(param_type);
    ORBEX_REQUIRE(bytes >= size, orbex_sprintf("%s param size (%u) can't be greater than buffer size (%u)",
                                               orbex_table_name(s_parameter_type_names, param_type), size, bytes));
    std::memset(addr, 0, size);

    // Entry v of the table is the position of byte value v in the list.
    const std::vector<DEVDB_CONST_DATA*>& literals_data = param->get_data_list();
    std::set<uint32_t> tmp_map;
    uint8_t position = 0;
    for (const DEVDB_CONST_DATA* literal : literals_data) {
        const uint32_t byte_val = literal->get_value();
        ORBEX_CHECK(tmp_map.count(byte_val) == 0);
        ORBEX_CHECK(byte_val <= MAXBYTE);
        // A table shorter than the byte range cannot take every value.
        ORBEX_CHECK(byte_val < bytes);
        tmp_map.insert(byte_val);
        addr[byte_val] = position++;
    }
    return static_cast<uint32_t>(literals_data.size());
}

bool ORBEX_DC_THREAD::setup_literal_remap(uint8_t* table, uint32_t block_type) {
    ORBEX_CHECK(m_Gen != nullptr);
    if (!m_Gen->get_mgr_param()->codebook_remap || m_Gen->get_korlan_codebook_size(block_type) == 0) return false;
    auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(m_Gen->get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(eblock != nullptr);
    const uint32_t count =
        copy_gzip_literals(table, DC_DEFLATE::LITERAL_TABLE_SIZE, eblock->block_config(), block_type);
    ORBEX_REQUIRE(count == DC_DEFLATE::LITERAL_TABLE_SIZE,
                  orbex_sprintf("Unsupported literals size (%u) != %u", count, DC_DEFLATE::LITERAL_TABLE_SIZE));
    return true;
}
