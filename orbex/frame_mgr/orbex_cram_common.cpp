#include "orbex/frame_mgr/orbex_cram_common.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// One argument as a table of 32-bit or byte rows, with its width.
struct UINT_TABLE {
    const std::vector<const uint32_t*>& rows;
    uint32_t width;
};
struct BYTE_TABLE {
    const std::vector<const uint8_t*>& rows;
    uint32_t width;
};

UINT_TABLE uint_table(const DEVDB_ARG* arg) {
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, width);
    return {rows, width};
}

BYTE_TABLE byte_table(const DEVDB_ARG* arg) {
    uint32_t width = 0;
    const std::vector<const uint8_t*>& rows = DEVDB_MANAGER::get_byte_arg_list(arg, width);
    return {rows, width};
}

// A frame map between SOF and bitstream frames: it must exist, be one row of `entries`
// values and have a row. A map of no frames (every image row spare) is a table of width
// 0, which has no row: it stays null, and nothing ever indexes it.
const uint32_t* frame_map(const ORBEX_BLOCK_CONFIG& config, uint32_t type, uint32_t entries, const char* shape_text,
                          const char* row_text) {
    const DEVDB_ARG* arg = config.get_arg(type);
    ORBEX_REQUIRE(arg != nullptr, "arg != NULL");
    const UINT_TABLE table = uint_table(arg);
    if (entries == 0 && table.width == 0 && table.rows.empty()) return nullptr;
    ORBEX_REQUIRE(table.width == entries && table.rows.size() == 1, shape_text);
    ORBEX_REQUIRE(table.rows[0] != nullptr, row_text);
    return table.rows[0];
}

// A pair of bit maps: the SOF-to-RBF map (one row per SOF bit) and, required with it,
// the RBF-to-SOF map (one row). Without the first, absent_text tells whether the second
// must be absent too (null: not checked).
struct BIT_MAP_PAIR {
    const uint32_t* sof_to_rbf = nullptr;
    const uint32_t* rbf_to_sof = nullptr;
    uint32_t rbf_entries = 0;
};

BIT_MAP_PAIR bit_map_pair(const ORBEX_BLOCK_CONFIG& config, uint32_t sof_type, uint32_t rbf_type, uint32_t sof_entries,
                          const char* absent_text) {
    BIT_MAP_PAIR pair;
    const DEVDB_ARG* sof_arg = config.get_arg(sof_type);
    if (sof_arg == nullptr) {
        if (absent_text != nullptr) ORBEX_REQUIRE(config.get_arg(rbf_type) == nullptr, absent_text);
        return pair;
    }
    const UINT_TABLE sof = uint_table(sof_arg);
    ORBEX_REQUIRE(sof.width == sof_entries && sof.rows.size() == 1,
                  "arg_width == m.image_frame_bits && uint_arg_list.size() == 1");
    pair.sof_to_rbf = sof.rows[0];

    const DEVDB_ARG* rbf_arg = config.get_arg(rbf_type);
    ORBEX_REQUIRE(rbf_arg != nullptr, "arg != NULL");
    const UINT_TABLE rbf = uint_table(rbf_arg);
    ORBEX_REQUIRE(rbf.rows.size() == 1, "uint_arg_list.size() == 1");
    pair.rbf_to_sof = rbf.rows[0];
    pair.rbf_entries = rbf.width;
    return pair;
}

// Row 0 of an optional single-row 32-bit argument and its width; nothing when absent.
const uint32_t* single_uint_row(const ORBEX_BLOCK_CONFIG& config, uint32_t type, uint32_t& width) {
    const DEVDB_ARG* arg = config.get_arg(type);
    if (arg == nullptr) return nullptr;
    const UINT_TABLE table = uint_table(arg);
    ORBEX_REQUIRE(table.rows.size() == 1, "uint_arg_list.size() == 1");
    width = table.width;
    return table.rows[0];
}

// Row 0 of an optional single-row byte argument and its width; nothing when absent.
const uint8_t* single_byte_row(const ORBEX_BLOCK_CONFIG& config, uint32_t type, uint32_t& width) {
    const DEVDB_ARG* arg = config.get_arg(type);
    if (arg == nullptr) return nullptr;
    const BYTE_TABLE table = byte_table(arg);
    ORBEX_REQUIRE(table.rows.size() == 1, "byte_arg_list.size() == 1");
    width = table.width;
    return table.rows[0];
}

// Element 0 of a parameter, only when the block has it.
void read_optional_param(const ORBEX_BLOCK_CONFIG& config, uint32_t type, uint32_t& field) {
    if (config.get_param(type) != nullptr) field = config.get_param_value(type, 0);
}

void read_optional_flag(const ORBEX_BLOCK_CONFIG& config, uint32_t type, bool& field) {
    if (config.get_param(type) != nullptr) field = config.get_param_value(type, 0) != 0;
}

// The elements of a DRA list (DRAS or DRAS_ORDER), at most CRAM_MAX_DRAS of them: a
// longer list is no device's, and its stated length, which the caller keeps as the DRA
// count, is what the flows refuse. A copy as long as that length is never made.
std::vector<uint32_t> dra_elements(const DEVDB_PARAMETER& param) {
    const uint32_t length = param.get_length();
    std::vector<uint32_t> values(std::min(length, CRAM_MAX_DRAS), 0);
    for (const DEVDB_CONST_DATA* element : param.get_data_list()) {
        const uint32_t offset = element->get_offset();
        ORBEX_REQUIRE(offset < length,
                      orbex_sprintf("DRA list element at index %u is past the list's length %u", offset, length));
        if (offset < values.size()) values[offset] = element->get_value();
    }
    return values;
}

uint64_t bytes_for_bits(uint64_t bits) {
    return (bits + 7) / 8;
}

// The steps of init_cram_member.

// Image frames and their bits, and the frames the bitstream carries: all but the spare
// rows.
void read_frame_counts(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    m.algo = config.get_param_value(DEVDB_PARAMETER_CRAM_ALGO, 0);
    m.image_frame_count = config.get_param_value(DEVDB_PARAMETER_CRAM_FRAME_COUNT, 0);
    ORBEX_CHECK(m.image_frame_count > 0);
    m.image_frame_bits = config.get_param_value(DEVDB_PARAMETER_CRAM_BIT_COUNT, 0);
    ORBEX_CHECK(m.image_frame_bits > 0);

    // Spare rows are image frames that the bitstream does not carry; more spare rows
    // than frames is a broken description, not a huge frame count.
    const uint32_t spare_rows = DEVDB_MANAGER::get_total_spare_rows(config.get_arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS));
    ORBEX_CHECK(spare_rows <= m.image_frame_count);
    m.bs_frame_count = m.image_frame_count - spare_rows;
}

// The two frame maps between SOF and bitstream frames.
void read_frame_maps(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    m.sof_frame_to_bs_frame_map = frame_map(config, DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, m.image_frame_count,
                                            "arg_width == m.image_frame_count && uint_arg_list.size() == 1",
                                            "m.sof_frame_to_bs_frame_map != NULL");
    m.bs_frame_to_sof_frame_map =
        frame_map(config, DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP, m.bs_frame_count,
                  "arg_width == m.bs_frame_count && uint_arg_list.size() == 1", "m.bs_frame_to_sof_frame_map != NULL");
}

// The bit maps between SOF and bitstream bits: the plain pair, the REV32 pair and the
// pair of S4 frames. The REV32 pair, when present, sets the bitstream frame bits over the
// plain one.
void read_bit_maps(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    const BIT_MAP_PAIR plain =
        bit_map_pair(config, DEVDB_ARGUMENT_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_RBF_TO_SOF_MAP, m.image_frame_bits,
                     "config->get_arg(DEVDB_ARGUMENT_RBF_TO_SOF_MAP) == NULL");
    if (plain.sof_to_rbf != nullptr) {
        m.sof_to_rbf_map = plain.sof_to_rbf;
        m.rbf_to_sof_map = plain.rbf_to_sof;
        m.rbf_to_sof_map_size = plain.rbf_entries;
        m.bs_frame_bits = plain.rbf_entries;
    }
    const BIT_MAP_PAIR rev32 = bit_map_pair(config, DEVDB_ARGUMENT_SOF_TO_RBF_MAP_REV32,
                                            DEVDB_ARGUMENT_RBF_TO_SOF_MAP_REV32, m.image_frame_bits, nullptr);
    if (rev32.sof_to_rbf != nullptr) {
        m.sof_to_rbf_map_rev32 = rev32.sof_to_rbf;
        m.rbf_to_sof_map_rev32 = rev32.rbf_to_sof;
        m.rbf_to_sof_map_rev32_size = rev32.rbf_entries;
        m.bs_frame_bits = rev32.rbf_entries;
    }

    if (const DEVDB_ARG* s4_sof = config.get_arg(DEVDB_ARGUMENT_S4_SOF_TO_RBF_MAP)) {
        const UINT_TABLE sof = uint_table(s4_sof);
        ORBEX_REQUIRE(sof.rows.size() == 1, "uint_arg_list.size() == 1");
        m.image_s4_frame_bits = sof.width;
        m.s4_sof_to_rbf_map = sof.rows[0];
        const DEVDB_ARG* s4_rbf = config.get_arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP);
        ORBEX_REQUIRE(s4_rbf != nullptr, "arg != NULL");
        const UINT_TABLE rbf = uint_table(s4_rbf);
        ORBEX_REQUIRE(rbf.rows.size() == 1, "uint_arg_list.size() == 1");
        m.s4_rbf_to_sof_map = rbf.rows[0];
        m.bs_s4_frame_bits = rbf.width;
    } else {
        ORBEX_REQUIRE(config.get_arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP) == nullptr,
                      "config->get_arg(DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP) == NULL");
    }
}

// The S4 masks and frame sizes of the block and the device's S4/S2 bit list.
void read_s4_tables(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config, const DEVDB_DEVICE_INFO* device_section) {
    m.s4_4bit_mask = single_uint_row(config, DEVDB_ARGUMENT_S4_4BIT_MASK, m.s4_4bit_mask_count);
    m.sector_s4_fs = single_uint_row(config, DEVDB_ARGUMENT_SECTOR_S4_FS, m.sector_s4_fs_width);

    if (device_section != nullptr) {
        m.s4_sii_list = device_section->get_s4_s2_list(DEVDB_S4_ANY);
        m.s4_sii_count = m.s4_sii_list != nullptr ? static_cast<uint32_t>(m.s4_sii_list->size()) : 0;
    }
}

// The DRA lists, the DRA bit information and the S4 information of the SOF frames.
void read_dra_tables(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    if (const DEVDB_PARAMETER* dras = config.get_param(DEVDB_PARAMETER_DRAS)) {
        m.dras_count = dras->get_length();
        m.dras = dra_elements(*dras);
        if (const DEVDB_PARAMETER* order = config.get_param(DEVDB_PARAMETER_DRAS_ORDER)) {
            ORBEX_REQUIRE(order->get_length() == m.dras_count, "param_length == m.dras_count");
            m.dras_order = dra_elements(*order);
        }
    } else {
        ORBEX_REQUIRE(config.get_param(DEVDB_PARAMETER_DRAS_ORDER) == nullptr,
                      "config->get_param(DEVDB_PARAMETER_DRAS_ORDER) == NULL");
    }

    m.dra_bit_info = single_byte_row(config, DEVDB_ARGUMENT_DRA_BIT_INFO, m.dra_bits);

    uint32_t s4_info_width = 0;
    if (const uint8_t* s4_info = single_byte_row(config, DEVDB_ARGUMENT_DRA_S4_INFO, s4_info_width)) {
        if (devdb_dra_s4_info_has_byte_per_frame(m.algo)) {
            ORBEX_REQUIRE(m.image_frame_count == s4_info_width, "m.image_frame_count == arg_width");
        } else {
            ORBEX_REQUIRE(bytes_for_bits(m.image_frame_count) == s4_info_width,
                          "(m.image_frame_count + 7)/8 == arg_width");
        }
        m.dra_s4_info = s4_info;
        m.dra_s4_info_width = s4_info_width;
    }
}

// The LUTRAM data lines and the address lines of a row.
void read_lutram_lines(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    m.lutram_datalines = single_uint_row(config, DEVDB_ARGUMENT_LUTRAM_DATALINES, m.lutram_datalines_count);
    m.lutram_remap_addrlines = single_uint_row(config, DEVDB_ARGUMENT_LUTRAM_REMAP_ADDRLINES, m.addrlines_per_row);
}

// The maps between SOF bits and EDCRC bits.
void read_edcrc_maps(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    if (const DEVDB_ARG* arg = config.get_arg(DEVDB_ARGUMENT_SOF_TO_EDCRC_MAP)) {
        const UINT_TABLE table = uint_table(arg);
        ORBEX_REQUIRE(table.width == m.image_frame_bits && table.rows.size() == 1,
                      "arg_width == m.image_frame_bits && uint_arg_list.size() == 1");
        m.sof_to_edcrc_map = table.rows[0];
    }
    if (const DEVDB_ARG* arg = config.get_arg(DEVDB_ARGUMENT_EDCRC_TO_SOF_MAP)) {
        const UINT_TABLE table = uint_table(arg);
        ORBEX_REQUIRE(table.width == m.bs_frame_bits && table.rows.size() == 1,
                      "arg_width == m.bs_frame_bits && uint_arg_list.size() == 1");
        m.edcrc_to_sof_map = table.rows[0];
    }
}

// The phantomless map: per SOF frame a row of 16 leading bytes and a bit per frame bit.
void read_phantomless_map(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    if (const DEVDB_ARG* arg = config.get_arg(DEVDB_ARGUMENT_PHANTOMLESS_MAP)) {
        const BYTE_TABLE table = byte_table(arg);
        ORBEX_REQUIRE(devdb_phantomless_row_bytes(m.image_frame_bits) == table.width,
                      "(PGM_PHANTOMLESS_INFO_REVERSED_BYTE + (m.image_frame_bits + 7)/8) == arg_width");
        m.phantomless_map.assign(table.rows.begin(), table.rows.end());
    }
}

// How the SOF image is laid out and filled.
void read_sof_options(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    read_optional_flag(config, DEVDB_PARAMETER_SOF_IN_FRAME_SEQ, m.sof_in_frame_seq);
    read_optional_flag(config, DEVDB_PARAMETER_SOF_FILLED_WITH_LOWEST_FRAME, m.sof_filled_with_lowest_frame);
    read_optional_flag(config, DEVDB_PARAMETER_SOF_FILLED_WITH_LOWEST_BIT, m.sof_filled_with_lowest_bit);
    read_optional_param(config, DEVDB_PARAMETER_SOF_CRAM_INCLUDE_EDCRC_BITS, m.sof_include_edcrc_bits);
    read_optional_param(config, DEVDB_PARAMETER_CRAM_PARALLEL_FRAME_SIZE, m.parallel_frame_size);
}

// Which SOF frames are memory (MRAM) frames and which carry LUTRAM.
void read_frame_kinds(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    if (const DEVDB_ARG* arg = config.get_arg(DEVDB_ARGUMENT_MRAM_INFO)) {
        const BYTE_TABLE table = byte_table(arg);
        ORBEX_REQUIRE(table.width == bytes_for_bits(m.image_frame_count) && table.rows.size() == 1,
                      "(arg_width == (m.image_frame_count + 7)/8) && byte_arg_list.size() == 1");
        m.mram_info = table.rows[0];
    }
    if (const DEVDB_ARG* arg = config.get_arg(DEVDB_ARGUMENT_LUTRAM_INFO)) {
        const BYTE_TABLE table = byte_table(arg);
        ORBEX_REQUIRE(table.width == m.image_frame_count && table.rows.size() == 1,
                      "arg_width == m.image_frame_count && byte_arg_list.size() == 1");
        m.lutram_info = table.rows[0];
    }
}

// The LUTRAM block layout, the RSCNT26 bit position and the fake EDCRC frames.
void read_lutram_options(ORBEX_CRAM_MEMBER& m, const ORBEX_BLOCK_CONFIG& config) {
    read_optional_flag(config, DEVDB_PARAMETER_LUTRAM_ODD_BIT_FLIP, m.lutram_odd_bit_flip);
    read_optional_param(config, DEVDB_PARAMETER_LUTRAM_BLOCK_COUNT, m.lutram_block_count);
    read_optional_param(config, DEVDB_PARAMETER_LUTRAM_BLOCK_BITS, m.lutram_block_bits);
    read_optional_param(config, DEVDB_PARAMETER_LUTRAM_BLOCK_BITS_OFFSET, m.lutram_block_bits_offset);
    read_optional_param(config, DEVDB_PARAMETER_LUTRAM_ROW_SIZE, m.lutram_row_size);
    read_optional_param(config, DEVDB_PARAMETER_RSCNT26_BIT_COL_OFFSET, m.rscnt26_bit_col_offset);
    read_optional_param(config, DEVDB_PARAMETER_RSCNT26_BIT_ROW_OFFSET, m.rscnt26_bit_row_offset);
    if (config.get_param(DEVDB_PARAMETER_FAKE_EDCRC_FRAME_COUNT) != nullptr) {
        m.fake_edcrc_frame_count = config.get_param_value(DEVDB_PARAMETER_FAKE_EDCRC_FRAME_COUNT, 0);
        ORBEX_CHECK(m.fake_edcrc_frame_count != 0);
    }
}

}  // namespace

void init_cram_member(ORBEX_CRAM_MEMBER& m, const DEVDB_DEVICE_INFO* device_section,
                      const ORBEX_BLOCK_CONFIG* config_pointer) {
    ORBEX_REQUIRE(config_pointer != nullptr, "config != NULL");
    const ORBEX_BLOCK_CONFIG& config = *config_pointer;
    // Each step checks what it reads against what the steps before it read.
    read_frame_counts(m, config);
    read_frame_maps(m, config);
    read_bit_maps(m, config);
    read_s4_tables(m, config, device_section);
    read_dra_tables(m, config);
    read_lutram_lines(m, config);
    read_edcrc_maps(m, config);
    read_phantomless_map(m, config);
    read_sof_options(m, config);
    read_frame_kinds(m, config);
    read_lutram_options(m, config);
}

void init_cram_image(ORBEX_CRAM_MEMBER& m, const ORBEX_DBLOCK& block) {
    m.config_data_width = block.config_data_width();
    ORBEX_CHECK(m.config_data_width == 8 || m.config_data_width == 32);
    m.config_width_bytes = m.config_data_width / 8;
    m.image_bits = block.get_user_data_size(ORBEX_DATA_CRAM);
    m.image_data = block.get_user_data(ORBEX_DATA_CRAM);
    ORBEX_REQUIRE(m.image_data != nullptr, "m.image_data != NULL");
    ORBEX_REQUIRE(m.image_bits == uint64_t{m.image_frame_count} * m.image_frame_bits,
                  "m.image_bits == (m.image_frame_count * m.image_frame_bits)");
    // Only an image that passed counts as taken: after a refused one, a partial build
    // prepares again (and refuses again) instead of building from the image before it.
    m.image_generation = block.get_user_data_generation(ORBEX_DATA_CRAM);
}

void read_frame_instructions(ORBEX_CRAM_MEMBER& m, const ORBEX_DBLOCK& block) {
    const std::pair<uint32_t, uint32_t ORBEX_CRAM_MEMBER::*> codes[] = {
        {DEVDB_INSTRUCTION_FIRST_FRAME, &ORBEX_CRAM_MEMBER::first_frame_code},
        {DEVDB_INSTRUCTION_LAST_FRAME, &ORBEX_CRAM_MEMBER::last_frame_code},
        {DEVDB_INSTRUCTION_DEFAULT_FRAME, &ORBEX_CRAM_MEMBER::default_frame_code},
        {DEVDB_INSTRUCTION_FIRST_S4_FRAME, &ORBEX_CRAM_MEMBER::first_s4_frame_code},
        {DEVDB_INSTRUCTION_LAST_S4_FRAME, &ORBEX_CRAM_MEMBER::last_s4_frame_code},
        {DEVDB_INSTRUCTION_DEFAULT_S4_FRAME, &ORBEX_CRAM_MEMBER::default_s4_frame_code},
    };
    for (const auto& [type, field] : codes) {
        if (const DEVDB_INSTRUCTION* instruction = block.get_instruction(type)) m.*field = instruction->get_code();
    }
}

uint32_t get_frame_instruction_code(const ORBEX_CRAM_MEMBER& m, bool first, bool last, bool s4) {
    if (s4) return first ? m.first_s4_frame_code : last ? m.last_s4_frame_code : m.default_s4_frame_code;
    return first ? m.first_frame_code : last ? m.last_frame_code : m.default_frame_code;
}

void release_frame_tables(ORBEX_CRAM_MEMBER& m) {
    m.dras.clear();
    m.dras.shrink_to_fit();
    m.dras_order.clear();
    m.dras_order.shrink_to_fit();
}

bool dra_s4_info_marked(const ORBEX_CRAM_MEMBER& m, uint32_t frame) {
    if (m.dra_s4_info == nullptr) return false;
    if (devdb_dra_s4_info_has_byte_per_frame(m.algo)) {
        ORBEX_REQUIRE(frame < m.dra_s4_info_width, "frame < dra_s4_info_width");
        return m.dra_s4_info[frame] != 0;
    }
    ORBEX_REQUIRE(frame / 8 < m.dra_s4_info_width, "frame / 8 < dra_s4_info_width");
    return ((m.dra_s4_info[frame / 8] >> (frame % 8)) & 1) != 0;
}

// S4 helpers.

uint32_t read_bit_run(std::span<const uint8_t> data, uint64_t& index, uint32_t count, bool up) {
    ORBEX_CHECK(count > 0 && count <= 8);
    const uint64_t data_bits = uint64_t{data.size()} * 8;
    uint32_t result = 0;
    for (uint32_t k = 0; k < count; ++k) {
        if (k > 0) {
            if (up) {
                ++index;
            } else {
                ORBEX_CHECK(index > 0);
                --index;
            }
        }
        ORBEX_REQUIRE(index < data_bits, "index < 8 * data_size");
        result |= static_cast<uint32_t>((data[index / 8] >> (index % 8)) & 1) << k;
    }
    return result;
}

uint32_t read_dword_bits(uint32_t value, uint32_t index, uint32_t count) {
    ORBEX_REQUIRE(count > 0 && count <= 8 && index < 32 && (uint64_t{index} + count) <= 32,
                  "count > 0 && count <= 8 && index < 32 && (index + count) <= 32");
    return (value >> index) & ((1u << count) - 1);
}

bool remap_s4_value_code(uint32_t& code, bool fake) {
    ORBEX_REQUIRE(code < 4, "two_bits < 4");
    // Indexed by the pair: 00, 01 (first bit only), 10 (second bit only), 11.
    static constexpr uint32_t CODES[4] = {0x0, 0x8, 0x4, 0xC};
    const bool mixed = code == 1 || code == 2;
    code = CODES[code];
    return mixed && !fake;
}

bool ORBEX_CRAM_IMAGE_VIEW::bit(uint32_t frame, uint32_t bit_index) const {
    ORBEX_REQUIRE(frame < frame_count, "frame < image_frame_count");
    ORBEX_REQUIRE(bit_index < frame_bits, "bit < image_frame_bits");
    ORBEX_REQUIRE(data != nullptr, "image_data != NULL");
    const uint64_t k = uint64_t{frame} * frame_bits + bit_index;
    return ((data[k / 8] >> (k % 8)) & 1) != 0;
}

const S4_SII_BIT* find_s4_bit(const S4_SII_BIT_LIST& list, uint32_t bit) {
    // The lists are sorted by strictly ascending bit index, so the first entry at or
    // past `bit` is the one a walk from the front would stop at.
    const auto it = std::lower_bound(list.begin(), list.end(), bit, [](const S4_SII_BIT* entry, uint32_t wanted) {
        return entry->get_bit() < wanted;
    });
    return it != list.end() && (*it)->get_bit() == bit ? *it : nullptr;
}

std::optional<uint32_t> s4_source_code(const S4_SII_BIT& entry, const ORBEX_CRAM_IMAGE_VIEW& image) {
    uint32_t bit = 0;
    for (const S4_SI* source : entry.get_data(bit)) {
        uint32_t source_frame = 0;
        uint32_t source_bit = 0;
        bool flag = false;
        const uint32_t value = source->get_data(source_frame, source_bit, flag);
        if (image.bit(source_frame, source_bit)) return 1u | (flag ? 2u : 1u) | ((value & 3u) << 2);
    }
    return std::nullopt;
}

// Listed-bit pipeline.

namespace {

bool list_applies(const ORBEX_LISTED_BITS_HEADER& header, const std::vector<uint32_t>& list) {
    return list.size() >= 4 && list.size() % 2 == 0 && list[0] == header.family_type && list[1] == header.device_type;
}

template <class DROP>
std::vector<uint32_t> map_index_pairs(const ORBEX_LISTED_BITS_HEADER& header, std::span<const uint32_t> frame_map,
                                      std::span<const uint32_t> bit_map, uint32_t frame_count, uint32_t bit_count,
                                      std::vector<uint32_t>& list, DROP drop) {
    ORBEX_CHECK(frame_count <= frame_map.size() && bit_count <= bit_map.size());
    const std::vector<uint32_t> input = std::move(list);
    list.clear();
    std::vector<uint32_t> output;
    if (!list_applies(header, input)) return output;
    for (size_t i = 2; i < input.size(); i += 2) {
        const uint32_t frame = input[i];
        const uint32_t bit = input[i + 1];
        if (frame >= frame_count || bit >= bit_count) return {};
        const uint32_t mapped_bit = bit_map[bit];
        if (drop(mapped_bit)) continue;
        if (output.empty()) output = {header.family_type, header.device_type};
        output.push_back(frame_map[frame]);
        output.push_back(mapped_bit);
    }
    return output;
}

}  // namespace

std::vector<uint32_t> map_index_pairs_unsigned(const ORBEX_LISTED_BITS_HEADER& header,
                                               std::span<const uint32_t> frame_map, std::span<const uint32_t> bit_map,
                                               uint32_t frame_count, uint32_t bit_count, std::vector<uint32_t>& list) {
    return map_index_pairs(header, frame_map, bit_map, frame_count, bit_count, list, [](uint32_t mapped) {
        return mapped == SOF_TO_RBF_SKIP_CONV_EDCRC || mapped == SOF_TO_RBF_SKIP_CONV_PB3;
    });
}

std::vector<uint32_t> map_index_pairs_signed(const ORBEX_LISTED_BITS_HEADER& header,
                                             std::span<const uint32_t> frame_map, std::span<const uint32_t> bit_map,
                                             uint32_t frame_count, uint32_t bit_count, std::vector<uint32_t>& list) {
    return map_index_pairs(header, frame_map, bit_map, frame_count, bit_count, list,
                           [](uint32_t mapped) { return static_cast<int32_t>(mapped) == -1; });
}

std::vector<std::vector<uint32_t>> build_bit_locations(const ORBEX_LISTED_BITS_HEADER& header, uint32_t frame_count,
                                                       uint32_t bit_count, const std::vector<uint32_t>& list) {
    if (!list_applies(header, list)) return {};
    std::map<uint32_t, std::set<uint32_t>> bits_by_frame;
    for (size_t i = 2; i < list.size(); i += 2) {
        const uint32_t frame = list[i];
        const uint32_t bit = list[i + 1];
        if (frame >= frame_count || bit >= bit_count) return {};
        if (!bits_by_frame[frame].insert(bit).second) return {};
    }
    std::vector<std::vector<uint32_t>> locations;
    locations.reserve(bits_by_frame.size());
    for (const auto& [frame, bits] : bits_by_frame) {
        std::vector<uint32_t>& entry = locations.emplace_back();
        entry.reserve(bits.size() + 1);
        entry.push_back(frame);
        entry.insert(entry.end(), bits.begin(), bits.end());
    }
    return locations;
}

std::vector<uint32_t> get_lutram_dataline_bits(const std::vector<std::vector<uint32_t>>& locations, uint32_t frame,
                                               uint32_t& cursor, bool ascending) {
    ORBEX_REQUIRE(cursor <= locations.size(), "index <= DWORD(locations.size())");
    while (cursor < locations.size()) {
        const std::vector<uint32_t>& entry = ascending ? locations[cursor] : locations[locations.size() - 1 - cursor];
        ORBEX_REQUIRE(entry.size() > 1, "(*iter).size() > 1");
        const uint32_t entry_frame = entry[0];
        if (entry_frame == frame) {
            ++cursor;
            return std::vector<uint32_t>(entry.begin() + 1, entry.end());
        }
        const bool beyond = ascending ? entry_frame > frame : entry_frame < frame;
        if (beyond) break;
        ++cursor;
    }
    return {};
}
