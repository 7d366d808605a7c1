// Description loading: the family's block records become blocks, the device's
// parameters and arguments go to their blocks, the device's option-bit defaults
// replace the family's, sectors are built and every data block gets its manager.
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/fio.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// One YARROWIN device needs a longer fifth pad block than its family describes.
constexpr uint32_t YARROWIN5_PAD5_LENGTH = 31;

// Path names are matched as substrings, so a directory part of either path can also trigger the
// override. Every other record keeps its own length.
uint32_t settings_block_length(const DEVDB_BLOCK_INFO& record, const std::string& family_file,
                               const std::string& device_file) {
    if (family_file.find("yarrowin") != std::string::npos && device_file.find("yarrowin5") != std::string::npos &&
        record.get_block_type() == DEVDB_BLOCK_PAD5) {
        return YARROWIN5_PAD5_LENGTH;
    }
    return record.get_length();
}

std::unique_ptr<FRAME_INFO> make_frame_info(const DEVDB_FRAME_INFO& frame) {
    auto info = std::make_unique<FRAME_INFO>();
    info->frame_type = frame.get_frame_type();
    info->header_size = frame.get_header_size();
    info->core_size = frame.get_core_size();
    info->check_size = frame.get_check_size();
    info->padding_size = frame.get_padding_size();
    info->reserved_size = frame.get_reserved_size();
    info->frame_subtype = frame.get_frame_subtype();
    info->crc_with_header = frame.get_crc_with_header_byte();
    // The boolean fill flag becomes 0 or 1.
    info->padding_fill = frame.get_padding_fill() ? 1 : 0;
    return info;
}

}  // namespace

// The kind is chosen in this order: a settings record first, then any record with frame
// information as a data block, and everything else as an element block.
std::unique_ptr<ORBEX_BLOCK> ORBEX_GEN::make_block(const DEVDB_BLOCK_INFO& record) {
    const uint32_t type = record.get_block_type();
    if (record.is_settings()) {
        auto block = std::make_unique<ORBEX_SBLOCK>(type, record.get_crc(),
                                                    settings_block_length(record, m_family_pcf, m_device_pcf),
                                                    record.get_init_one(), this);
        // Constant and dynamic lists are set only when they have entries, so empty lists leave the
        // block's defaults untouched.
        if (!record.get_const_list().empty()) block->set_const_values(record.get_const_list());
        if (!record.get_dyn_list().empty()) block->set_dyn_values(record.get_dyn_list());
        return block;
    }
    if (const DEVDB_FRAME_INFO* frame = record.get_frame_info()) {
        auto block = std::make_unique<ORBEX_DBLOCK>(type, this);
        block->set_frame_info(make_frame_info(*frame));
        for (DEVDB_INSTRUCTION* instruction : record.get_instruction_list()) {
            // Instructions are stored under their own instruction type; the record still owns the
            // instruction objects it lists.
            block->set_instruction(instruction->get_instruction_type(), instruction);
        }
        return block;
    }
    // An element block has no instruction table; instructions of its record are not used.
    return std::make_unique<ORBEX_EBLOCK>(type, this);
}

void ORBEX_GEN::add_block(std::unique_ptr<ORBEX_BLOCK> block, uint32_t type) {
    // The raw pointer is taken before the move into m_Blocks. Moving a unique_ptr keeps the
    // address, so both maps stay valid for as long as m_Blocks owns the block.
    m_TypeToBlockMap.emplace(type, block.get());
    m_BlockToNameMap[block.get()] = type;
    m_Blocks.push_back(std::move(block));
}

ORBEX_ERROR_CODE ORBEX_GEN::process_pcfs(bool vestra_db, bool fake_s4, bool db_flag, void* real_rif_device_info,
                                         uint32_t top_device_type) {
    // A generator loads its descriptions only once; a second call fails this check.
    ORBEX_CHECK(m_family_pcf_info == nullptr);
    // Either the plain path or the path with ".ddb" is accepted. The database route skips this
    // file check.
    if (!vestra_db && !FIO_FILE_SYSTEM::exists(m_family_pcf) && !FIO_FILE_SYSTEM::exists(m_family_pcf + ".ddb")) {
        return ORBEX_ERR_FAMILY_FILE_MISSING;
    }
    m_family_pcf_info.reset(vestra_db ? DEVDB_DATA_SERVER::vestra_get_devdb_info(m_family_pcf, false, true, db_flag)
                                      : DEVDB_DATA_SERVER::get_devdb_info(m_family_pcf, false));
    ORBEX_REQUIRE(m_family_pcf_info != nullptr, "Invalid family pcf file");
    const DEVDB_FAMILY_INFO* family = m_family_pcf_info->get_family_info();
    ORBEX_REQUIRE(family != nullptr, "Invalid family info section");

    m_config_width = family->get_config_data_width();
    // A configuration width of zero stops the load.
    ORBEX_REQUIRE(m_config_width != 0, "Invalid configuration data width");
    const uint32_t f_type = family->get_family_type();
    ORBEX_CHECK(f_type != DEVDB_FAMILY_UNKNOWN);

    // The element block tables follow the family, so they are set before any element block is made
    // below.
    ORBEX_EBLOCK::init_static_data(f_type);

    for (const DEVDB_BLOCK_INFO* record : family->get_block_list()) {
        ORBEX_CHECK((record) != nullptr);
        const uint32_t block_type_val = record->get_block_type();
        ORBEX_CHECK(block_type_val < DEVDB_BLOCK_MAX);
        // A skipped type gets no block. Device parameters and arguments for it then find no block
        // and are dropped.
        if (m_mgr_param.skip_block[block_type_val]) continue;
        add_block(make_block(*record), block_type_val);
    }

    // The order matters. Device parameters need the blocks, post_process needs
    // m_device_option_bits set there, sectors need the ARRAY_COUNT parameters, and frame managers
    // come last.
    process_device_parameters(vestra_db, fake_s4, db_flag, real_rif_device_info, top_device_type);
    post_process();
    ORBEX_ERROR_CODE code = init_sectors(vestra_db, fake_s4);
    // A frame manager failure is returned in place of any sector error code.
    if (!init_frame_mgrs()) return ORBEX_ERR_FRAME_MGR_INIT;
    return code;
}

// Always returns true; bad input stops through REQUIRE or CHECK instead. fake_s4 reaches the plain
// loader directly, while the database loader receives it in its third argument.
bool ORBEX_GEN::process_device_parameters(bool vestra_db, bool fake_s4, bool db_flag, void* real_rif_device_info,
                                          uint32_t top_device_type) {
    ORBEX_CHECK(m_device_pcf_info == nullptr);
    m_device_pcf_info.reset(vestra_db ? DEVDB_DATA_SERVER::vestra_get_devdb_info(m_device_pcf, false, fake_s4, db_flag)
                                      : DEVDB_DATA_SERVER::get_devdb_info(m_device_pcf, fake_s4));
    ORBEX_REQUIRE(m_device_pcf_info != nullptr, "Invalid device pcf file");
    DEVDB_DEVICE_INFO* device = m_device_pcf_info->get_device_info();
    ORBEX_REQUIRE(device != nullptr, "Invalid device info section");

    device->set_top_device_type(top_device_type);
    // In fake S4 mode, the device borrows the S4 list owned by the lending device section rather
    // than using its own.
    if (fake_s4 && real_rif_device_info != nullptr) {
        const auto* lender = static_cast<const DEVDB_DEVICE_INFO*>(real_rif_device_info);
        device->set_fake_s4(lender->get_s4_s2_list(DEVDB_S4_OWN), lender->get_s4_s2_count(DEVDB_S4_OWN));
    }

    const std::vector<DEVDB_PARAMETER*>* parameter_list = &device->get_parameter_list();
    // A device with no parameters fails this check.
    ORBEX_CHECK(parameter_list != nullptr && parameter_list->size() > 0);
    for (DEVDB_PARAMETER* p : *parameter_list) {
        ORBEX_CHECK(p != nullptr);
        const uint32_t btype = p->get_block_type();
        ORBEX_CHECK(btype < DEVDB_BLOCK_MAX);
        std::string block_name;
        const bool named = DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, btype, &block_name);
        ORBEX_REQUIRE(named, "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, btype, &block_name)");
        ORBEX_IBLOCK* block = get_block(block_name, false);
        // Parameters are routed by block name, arguments below by type. Settings blocks receive
        // neither, because neither cast matches them.
        if (auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(block)) {
            dblock->block_config()->add_param(p);
        } else if (auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(block)) {
            ORBEX_BLOCK_CONFIG* econfig = eblock->block_config();
            ORBEX_CHECK(econfig != nullptr);
            econfig->add_param(p);
        }
    }

    const std::vector<DEVDB_ARG*>* arg_list = &device->get_arg_list();
    ORBEX_CHECK(arg_list != nullptr);
    for (DEVDB_ARG* a : *arg_list) {
        ORBEX_CHECK(a != nullptr);
        const uint32_t btype = a->get_block_type();
        ORBEX_CHECK(btype < static_cast<DEVDB_BLOCK_TYPE>(DEVDB_BLOCK_MAX));
        ORBEX_IBLOCK* block = get_block(btype, false);
        if (auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(block)) {
            dblock->block_config()->add_arg(a);
        } else if (auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(block)) {
            // An element block without a configuration skips arguments silently, though for
            // parameters the check above requires one.
            if (eblock->block_config() != nullptr) eblock->block_config()->add_arg(a);
        }
    }

    // The list is owned by m_device_pcf_info and stays valid only while that object holds the
    // device section.
    m_device_option_bits = &device->get_ob_list();
    return true;
}

// Device option-bit data is copied over the matching family entries in the OPTION_BITS settings
// block. It returns early when there is no such block, no option-bit data or list, or no device
// list.
void ORBEX_GEN::post_process() {
    auto* sblock = dynamic_cast<ORBEX_SBLOCK*>(get_block("OPTION_BITS", false));
    if (sblock == nullptr) return;
    std::string ob_name;
    const bool named =
        DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA, DEVDB_DYN_DATA_OPTION_BITS, &ob_name);
    ORBEX_REQUIRE(named,
                  "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_DYN_DATA, DEVDB_DYN_DATA_OPTION_BITS, "
                  "&ob_name)");
    DEVDB_DYN_DATA* dyn = sblock->get_dyn_data_by_name(ob_name);
    if (dyn == nullptr || dyn->get_ob_list().empty() || m_device_option_bits == nullptr) return;

    for (DEVDB_OB_DATA* device_ob : *m_device_option_bits) {
        DEVDB_OB_DATA* family_ob = nullptr;
        for (DEVDB_OB_DATA* candidate : dyn->get_ob_list()) {
            // An entry matches on data type, bit index, word and bit count; the first match is
            // used.
            if (candidate->get_ob_data_type() == device_ob->get_ob_data_type() &&
                candidate->get_bit_index() == device_ob->get_bit_index() &&
                candidate->get_word() == device_ob->get_word() &&
                candidate->get_bit_count() == device_ob->get_bit_count()) {
                family_ob = candidate;
                break;
            }
        }
        // Every device entry must find a family entry, and both must report the same length before
        // their bits are copied.
        ORBEX_REQUIRE(family_ob != nullptr, "Cannot match device option bits with family option bits");
        uint32_t dev_length = 0;
        uint32_t family_length = 0;
        const uint8_t* device_data = device_ob->get_data(dev_length);
        uint8_t* family_data = family_ob->get_data(family_length);
        ORBEX_CHECK(dev_length == family_length);
        copy_bits(device_data, 0, family_data, 0, dev_length, true);
    }
}

bool ORBEX_GEN::init_frame_mgrs() {
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) {
        auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(block.get());
        // Setup stops at the first data block whose frame manager fails; blocks before it keep
        // their managers.
        if (dblock != nullptr && !dblock->init_frame_mgr()) return false;
    }
    return true;
}
