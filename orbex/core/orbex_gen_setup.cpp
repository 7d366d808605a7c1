// Set-up records the host loads into the device's decompressor: the S4 set-up record,
// the literal codebooks and the 2D prediction setting words.
#include <cstring>
#include <memory>
#include <optional>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/orbex_imblock_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// The smallest buffer a literal codebook is copied into.
constexpr uint32_t QB_GZIP_KORLAN_CODEBOOK_SIZE = 2048;
// Each codebook value becomes one 8-byte little-endian entry, so 256 values fill the 2048-byte
// minimum exactly.
constexpr uint32_t CODEBOOK_ENTRY_BYTES = 8;

// The decompression set-up record that announces a payload, and its extended form.
constexpr uint32_t TK_DECOMP_SETUP_SIZE = 24;
// The extended record adds 16 bytes, and copy_decomp_setup zero-fills them.
constexpr uint32_t TK_DECOMP_SETUP_EXTENDED_SIZE = 40;
constexpr uint32_t TK_DECOMP_SETUP_ID = 21;
// Payload sizes are given in 4096-byte pages, rounded up.
constexpr uint32_t TK_DECOMP_PAGE_BYTES = 4096;
constexpr uint32_t TK_MAX_DC_THREADS = DEVDB_TK_DC_THREADS;
// The kind is written as the fifth word of the set-up record.
enum DECOMP_PAYLOAD_KIND : uint32_t { PAYLOAD_CODEBOOK = 2, PAYLOAD_GROUP_2D_SETUP = 4, PAYLOAD_2D_LIBS = 8 };

constexpr uint32_t TK_S4_SETUP_SIZE = 48;
constexpr uint32_t QB_S4_SETUP_SIZE = 136;
// Twelve 32-bit words, 48 bytes, which fill TK_S4_SETUP_SIZE exactly.
constexpr uint32_t TK_S4_SETUP_WORDS[] = {0x1EF01EF0, 0x03DEF00F, 0x03DEF1E0, 0xFFFF0FFF, 0xFFFFFFFF, 0x03DE00FF,
                                          0,          0,          0x30303030, 0x20283030, 0x30302020, 0x20181010};

// Where a block type's literal codebook lives: a parameter of a block's configuration.
struct CODEBOOK_SOURCE {
    // Points into a block's configuration and owns nothing.
    const ORBEX_BLOCK_CONFIG* config = nullptr;
    uint32_t param_type = 0;
};

}  // namespace

// The codebook of a block type: the GZIP_KORLAN_LITERALS parameter of its data block, or
// the parameter named after the type on the sector array. Nothing when the type's name
// has no parameter.
static std::optional<CODEBOOK_SOURCE> codebook_source(ORBEX_GEN& gen, uint32_t block_type) {
    // The literals parameter name must be known to the database. A data block of the type is
    // returned even if it lacks the parameter; callers then see a zero size or no values. With no
    // such data block, SECTOR_ARRAY must exist or the check fails.
    uint32_t literals = 0;
    const bool known =
        DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_PARAMETER, "GZIP_KORLAN_LITERALS", &literals);
    ORBEX_REQUIRE(known, orbex_sprintf("Unrecognized parameter name: %s", "GZIP_KORLAN_LITERALS"));
    if (auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(gen.get_block(block_type, false))) {
        const ORBEX_BLOCK_CONFIG* config = dblock->block_config();
        ORBEX_CHECK(config != nullptr);
        return CODEBOOK_SOURCE{config, literals};
    }
    auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(gen.get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(eblock != nullptr);
    uint32_t named = 0;
    const std::string name = std::string("GZIP_KORLAN_LITERALS_") + orbex_table_name(s_block_type_names, block_type);
    if (!DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_PARAMETER, name, &named)) {
        print_error("block type (%d) not found", block_type);
        return std::nullopt;
    }
    const ORBEX_BLOCK_CONFIG* config = eblock->block_config();
    ORBEX_CHECK(config != nullptr);
    return CODEBOOK_SOURCE{config, named};
}

uint32_t ORBEX_GEN::get_korlan_codebook_size(uint32_t block_type) {
    std::optional<CODEBOOK_SOURCE> source = codebook_source(*this, block_type);
    if (!source) return 0;
    // The parameter size is counted in entries; zero means there is no codebook and 0 is returned.
    const uint32_t size = source->config->get_param_size(source->param_type);
    if (size == 0) {
        print_error("param size is zero for param type (%s)",
                    orbex_table_name(s_parameter_type_names, source->param_type));
        return 0;
    }
    // The product is formed in 64 bits. For example, 256 entries give 2048 bytes, and 100 entries
    // give 800 bytes, which is warned about and still returned.
    const uint64_t codebook_size = uint64_t{size} * CODEBOOK_ENTRY_BYTES;
    ORBEX_CHECK(codebook_size <= UINT32_MAX);
    // The device wants a full codebook; a short one is reported and still handed back.
    if (codebook_size < QB_GZIP_KORLAN_CODEBOOK_SIZE) ORBEX_WARN("codebook_size >= QB_GZIP_KORLAN_CODEBOOK_SIZE");
    return static_cast<uint32_t>(codebook_size);
}

uint32_t ORBEX_GEN::copy_korlan_codebook(uint8_t* buffer, uint32_t bytes, uint32_t block_type, bool raw) {
    uint8_t* addr = buffer;
    ORBEX_CHECK(addr != nullptr);
    // The buffer must hold at least 2048 bytes even when the codebook itself is smaller.
    ORBEX_CHECK(bytes >= QB_GZIP_KORLAN_CODEBOOK_SIZE);
    std::optional<CODEBOOK_SOURCE> source = codebook_source(*this, block_type);
    if (!source) return 0;
    const char* param_name = orbex_table_name(s_parameter_type_names, source->param_type);
    uint32_t count = 0;
    // The unique_ptr takes ownership of the returned array and frees it on every return path.
    std::unique_ptr<uint32_t[]> values(source->config->get_param_values(source->param_type, count));
    if (values == nullptr || count == 0) {
        print_error("param values not found for param type (%s)", param_name);
        return 0;
    }
    const uint64_t size = uint64_t{count} * CODEBOOK_ENTRY_BYTES;
    // A codebook larger than the buffer stops here, before anything is written.
    ORBEX_REQUIRE(size <= bytes, orbex_sprintf("%s codebook size (%u) can't be greater than buffer size (%u)",
                                               param_name, size, bytes));
    std::memset(buffer, 0, size);
    for (uint32_t i = 0; i < count; ++i) {
        // In raw mode, the value fills the low bits. Otherwise, only its low 8 bits survive the
        // shift to the top byte, so 0x41 becomes 0x4100000000000000, and in little-endian order
        // that byte lands at offset 7 of the entry.
        const uint64_t entry = raw ? uint64_t{values[i]} : uint64_t{values[i]} << 56;
        write_u64_le(entry, buffer + uint64_t{i} * CODEBOOK_ENTRY_BYTES);
    }
    return static_cast<uint32_t>(size);
}

void ORBEX_GEN::get_korlan_codebook_types(std::vector<uint32_t>& types) {
    // With no blocks, types is left as the caller passed it; otherwise it is cleared first.
    if (m_Blocks.empty()) {
        print_error("No blocks found");
        return;
    }
    types.clear();
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) {
        auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(block.get());
        if (dblock == nullptr) continue;
        const ORBEX_BLOCK_CONFIG* config = dblock->block_config();
        ORBEX_CHECK(config != nullptr);
        if (config->get_param(DEVDB_PARAMETER_GZIP_KORLAN_LITERALS) != nullptr) types.push_back(dblock->block_type());
    }
    // Data blocks that carry the literals parameter are listed in m_Blocks order; the sector array
    // is scanned only when none do.
    if (!types.empty()) return;

    auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(eblock != nullptr);
    const ORBEX_BLOCK_CONFIG* config = eblock->block_config();
    ORBEX_CHECK(config != nullptr);
    const std::string prefix = "GZIP_KORLAN_LITERALS_";
    for (uint32_t type = 0; type < DEVDB_PARAMETER_MAX; ++type) {
        const std::string name = s_parameter_type_names[type];
        if (name.compare(0, prefix.size(), prefix) != 0 || config->get_param(type) == nullptr) continue;
        uint32_t block_type = 0;
        // A parameter name whose suffix is not a known block name is skipped.
        if (DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_BLOCK, name.substr(prefix.size()), &block_type))
            types.push_back(block_type);
    }
}

// The family and device types, both known, of a loaded generator.
static void check_loaded(const DEVDB_INFO* family_pcf, const DEVDB_INFO* device_pcf, uint32_t& f_type,
                         uint32_t& d_type) {
    // Both descriptions must be loaded, with known types, or the checks fail.
    const DEVDB_FAMILY_INFO* family_info = family_pcf ? family_pcf->get_family_info() : nullptr;
    ORBEX_CHECK(family_info != nullptr);
    f_type = family_info->get_family_type();
    ORBEX_CHECK(f_type != DEVDB_FAMILY_UNKNOWN);
    const DEVDB_DEVICE_INFO* device_info = device_pcf ? device_pcf->get_device_info() : nullptr;
    ORBEX_CHECK(device_info != nullptr);
    d_type = device_info->get_device_type();
    ORBEX_CHECK(d_type != DEVDB_DEVICE_UNKNOWN);
}

uint32_t ORBEX_GEN::get_s4_setup_size() {
    uint32_t f_type = 0;
    uint32_t d_type = 0;
    check_loaded(m_family_pcf_info.get(), m_device_pcf_info.get(), f_type, d_type);
    // For families other than these two, the stored size is left as it was.
    if (f_type == DEVDB_FAMILY_TALVIK) m_s4_setup_size = TK_S4_SETUP_SIZE;
    if (f_type == DEVDB_FAMILY_QUILLBERG) m_s4_setup_size = QB_S4_SETUP_SIZE;
    return m_s4_setup_size;
}

void ORBEX_GEN::copy_s4_setup(uint8_t* buffer, uint32_t bytes) {
    uint8_t* addr = buffer;
    ORBEX_CHECK(addr != nullptr && bytes > 0);
    // The size is computed lazily on first use.
    if (m_s4_setup_size == 0) m_s4_setup_size = get_s4_setup_size();
    ORBEX_CHECK(m_s4_setup_size > 0);
    // A caller may copy a prefix of the record but never more than its full size.
    ORBEX_CHECK(bytes <= m_s4_setup_size);
    // The record is built once and cached. make_unique value-initializes the array, so bytes no
    // family writes remain zero, and other families get an all-zero record.
    if (m_s4_setup_data == nullptr) {
        auto data = std::make_unique<uint8_t[]>(m_s4_setup_size);
        uint32_t f_type = 0;
        uint32_t d_type = 0;
        check_loaded(m_family_pcf_info.get(), m_device_pcf_info.get(), f_type, d_type);
        if (f_type == DEVDB_FAMILY_TALVIK) {
            uint32_t bytes_written = sizeof(TK_S4_SETUP_WORDS);
            ORBEX_CHECK(bytes_written <= m_s4_setup_size);
            for (size_t i = 0; i < std::size(TK_S4_SETUP_WORDS); ++i) write_u32_le(TK_S4_SETUP_WORDS[i], &data[i * 4]);
        } else if (f_type == DEVDB_FAMILY_QUILLBERG) {
            write_quillberg_s4_setup(data.get());
        }
        m_s4_setup_data = std::move(data);
    }
    std::memcpy(buffer, m_s4_setup_data.get(), bytes);
}

// The layout is word 0 the first core IP length, word 1 the first core IP start, then one word per
// hardware-mask row. Row {0x1234, 0x5} becomes 0x00051234: column 1 is shifted into the high half,
// and column 0 is masked to the low half. The 136-byte record holds at most 32 rows, which the
// check enforces.
void ORBEX_GEN::write_quillberg_s4_setup(uint8_t* data) {
    auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(eblock != nullptr);
    const ORBEX_BLOCK_CONFIG* config = eblock->block_config();
    ORBEX_CHECK(config != nullptr);
    auto table = [&](uint32_t type, uint32_t expected_width) -> const std::vector<const uint32_t*>& {
        const DEVDB_ARG* arg = config->get_arg(type);
        ORBEX_CHECK(arg != nullptr);
        uint32_t width = 0;
        const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, width);
        if (expected_width == 1) {
            ORBEX_CHECK(width == 1);
        } else {
            ORBEX_CHECK(width == 2);
        }
        return rows;
    };
    const std::vector<const uint32_t*>& ip_length = table(DEVDB_ARGUMENT_CORE_IP_LENGTH, 1);
    const std::vector<const uint32_t*>& ip_start = table(DEVDB_ARGUMENT_CORE_IP_START, 1);
    const std::vector<const uint32_t*>& hw_mask = table(DEVDB_ARGUMENT_S4_HW_MASK, 2);
    const uint64_t bytes_written = 8 + uint64_t{hw_mask.size()} * 4;
    ORBEX_CHECK(bytes_written <= m_s4_setup_size);
    write_u32_le(ip_length.at(0)[0], data);
    write_u32_le(ip_start.at(0)[0], data + 4);
    for (size_t row = 0; row < hw_mask.size(); ++row)
        write_u32_le(hw_mask[row][1] << 16 | (hw_mask[row][0] & 0xFFFF), data + 8 + row * 4);
}

uint32_t ORBEX_GEN::get_decomp_setup_size(bool extended) {
    return extended ? TK_DECOMP_SETUP_EXTENDED_SIZE : TK_DECOMP_SETUP_SIZE;
}

uint32_t ORBEX_GEN::copy_decomp_setup(uint8_t* buffer, uint32_t bytes, uint32_t thread, ORBEX_IMBLOCK_GROUP* group,
                                      uint32_t block_type, bool extended) {
    uint8_t* addr = buffer;
    ORBEX_CHECK(addr != nullptr);
    // A group and a block type are exclusive; block type 0 means "no codebook".
    ORBEX_CHECK(group == nullptr || block_type == 0);
    ORBEX_REQUIRE(thread < TK_MAX_DC_THREADS,
                  orbex_sprintf("DC thread index (%u) must be < %u", thread, TK_MAX_DC_THREADS));
    const uint32_t record_size = get_decomp_setup_size(extended);
    ORBEX_REQUIRE(bytes >= record_size, "bytes >= data_size");

    // The payload it announces: a group's 2D set-up data, a codebook, or the 2D libraries.
    uint32_t payload = 0;
    uint32_t kind = 0;
    if (group != nullptr) {
        payload = group->get_2d_setup_size(thread);
        kind = PAYLOAD_GROUP_2D_SETUP;
    } else if (block_type != 0) {
        payload = get_korlan_codebook_size(block_type);
        kind = PAYLOAD_CODEBOOK;
    } else {
        payload = get_2d_libs_size();
        kind = PAYLOAD_2D_LIBS;
    }
    ORBEX_REQUIRE(payload != 0, "data_size > 0");
    std::memset(buffer, 0, record_size);
    // The page count is rounded up: 5000 bytes give 2 pages and 4096 give 1. The 64-bit sum keeps
    // a payload near UINT32_MAX from wrapping.
    const uint32_t pages = static_cast<uint32_t>((uint64_t{payload} + TK_DECOMP_PAGE_BYTES - 1) / TK_DECOMP_PAGE_BYTES);
    // These are six words, 24 bytes; the last is 1 only in extended mode.
    const uint32_t words[] = {TK_DECOMP_SETUP_ID, record_size, pages, thread, kind, extended ? 1u : 0u};
    for (size_t i = 0; i < std::size(words); ++i) write_u32_le(words[i], buffer + i * 4);
    return TK_DECOMP_SETUP_SIZE;
}

// Only words 0 and 1 exist. Both depend only on whether qb_4cnoc is 1, and word 1 is 0 otherwise.
uint32_t ORBEX_GEN::get_2d_pred_settings(uint32_t word) {
    const uint32_t wrd_idx = word;
    ORBEX_CHECK(wrd_idx == 0 || wrd_idx == 1);
    const bool four_cnoc = m_mgr_param.qb_4cnoc == 1;
    if (wrd_idx == 0) return four_cnoc ? 0x80012u : 0x38284u;
    return four_cnoc ? 0x32651034u : 0u;
}
