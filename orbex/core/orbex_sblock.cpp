#include "orbex/core/orbex_sblock.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_settings_facts.h"

namespace {

// The image appends a 4-byte CRC word to the buffer, and its size must still be a u32.
constexpr uint64_t MAX_BUFFER_BYTES = UINT32_MAX - 4;

// The start value of the settings-block CRC-16.
constexpr uint16_t CRC_START = 0xFFFF;

std::unique_ptr<DEVDB_DYN_DATA> copy_dyn_value(const DEVDB_DYN_DATA& source) {
    auto copy =
        std::make_unique<DEVDB_DYN_DATA>(source.get_dyn_data_type(), source.get_base_word(), source.get_bit_offset(),
                                         source.get_bit_count(), source.get_mask(), source.get_column_first());
    for (const DEVDB_OB_DATA* option : source.get_ob_list()) {
        copy->add_option(std::make_unique<DEVDB_OB_DATA>(option->get_ob_data_type(), option->get_bit_index(),
                                                         option->get_word(), option->get_bit_count(),
                                                         option->get_link(), option->get_default_bytes()));
    }
    return copy;
}

}  // namespace

ORBEX_SBLOCK::ORBEX_SBLOCK() = default;

ORBEX_SBLOCK::ORBEX_SBLOCK(uint32_t block_type, bool crc, uint32_t length, bool init_one, ORBEX_GEN* gen)
    : m_crc(crc), m_init_one(init_one), m_length(length) {
    m_gen = gen;
    m_block_type = block_type;
    const uint32_t width = config_data_width();
    ORBEX_REQUIRE(width != 0, "config_width > 0");
    const uint64_t buffer_bytes = uint64_t{length} * bytes_per_word();
    ORBEX_REQUIRE(buffer_bytes <= MAX_BUFFER_BYTES, "length * config_bytes + 4 <= 0xFFFFFFFF");
    m_block_length = static_cast<uint32_t>(buffer_bytes);
    m_data = std::make_unique<uint8_t[]>(m_block_length);
    std::memset(m_data.get(), init_one ? 0xFF : 0x00, m_block_length);
}

// Description records are shared and not freed here; a clone's own copies go with it.
ORBEX_SBLOCK::~ORBEX_SBLOCK() = default;

void ORBEX_SBLOCK::set_const_values(std::vector<DEVDB_CONST_DATA*> values) {
    m_const_values = std::move(values);
}

void ORBEX_SBLOCK::set_dyn_values(std::vector<DEVDB_DYN_DATA*> values) {
    m_dyn_values = std::move(values);
    forget_names();
}

std::unique_ptr<ORBEX_SBLOCK> ORBEX_SBLOCK::clone() const {
    auto copy = std::make_unique<ORBEX_SBLOCK>(m_block_type, m_crc, m_length, m_init_one, m_gen);
    for (DEVDB_CONST_DATA* constant : m_const_values) {
        if (constant != nullptr && !constant->owned_by_description()) {
            copy->m_own_const_values.push_back(std::make_unique<DEVDB_CONST_DATA>(
                constant->get_value(), constant->get_offset(), constant->get_name()));
            constant = copy->m_own_const_values.back().get();
        }
        copy->m_const_values.push_back(constant);
    }
    for (DEVDB_DYN_DATA* dyn : m_dyn_values) {
        if (dyn != nullptr && !dyn->owned_by_description()) {
            copy->m_own_dyn_values.push_back(copy_dyn_value(*dyn));
            dyn = copy->m_own_dyn_values.back().get();
        }
        copy->m_dyn_values.push_back(dyn);
    }
    return copy;
}

uint32_t ORBEX_SBLOCK::get_dword_data(uint32_t offset) {
    // All four bytes of the word must lie in the buffer, not only its first.
    ORBEX_REQUIRE(uint64_t{offset} * 4 + 4 <= m_block_length, "offset * sizeof(DWORD) < m_block_length");
    return read_u32(m_data.get() + uint64_t{offset} * 4);
}

uint32_t ORBEX_SBLOCK::get_block_size() {
    return m_block_length + (m_crc ? 4 : 0);
}

void ORBEX_SBLOCK::read_block_data(uint8_t* dest) {
    // Nothing is copied out of an empty block, so it needs no destination.
    ORBEX_REQUIRE(dest != nullptr || get_block_size() == 0, "dest != nullptr");
    if (m_block_length > 0) std::memcpy(dest, m_data.get(), m_block_length);
    if (m_crc) write_u32_le(m_crc_word, dest + m_block_length);
}

bool ORBEX_SBLOCK::process(bool) {
    if (m_skip) return true;
    process_shadow_masks();
    bool ok = process_constants();
    if (ok) ok = process_dyn();
    // The CRC word closes the block also when a constant did not fit.
    calculate_and_write_crc();
    return ok;
}

bool ORBEX_SBLOCK::process_constants() {
    ORBEX_REQUIRE(config_data_width() != 0, "data_width > 0");
    const uint64_t word_bytes = bytes_per_word();
    for (const DEVDB_CONST_DATA* constant : m_const_values) {
        ORBEX_REQUIRE(constant != nullptr, "const_data != nullptr");
        // Constants are 32-bit values in 4-byte steps, whatever the word width.
        const uint64_t offset = constant->get_offset();
        if (!devdb_constant_fits(offset, word_bytes, m_block_length)) return false;
        write_u32_le(constant->get_value(), m_data.get() + offset * 4);
    }
    return true;
}

void ORBEX_SBLOCK::crc_update() {
    calculate_and_write_crc();
}

void ORBEX_SBLOCK::calculate_and_write_crc() {
    if (!m_crc) return;
    std::array<uint8_t, 2> filler{};
    write_u16_le(m_random_filler, filler.data());
    uint16_t crc = crc16_update_bits(m_data.get(), 0, uint64_t{m_block_length} * 8, CRC_START);
    crc = crc16_update_bits(filler.data(), 0, 16, crc);
    m_crc_word = uint32_t{crc} << 16 | m_random_filler;
}

void ORBEX_SBLOCK::dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) {
    std::string name;
    DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, m_block_type, &name);
    const std::string comment = orbex_sprintf("%s  - %u Bytes", name.c_str(), get_block_size());
    dump_data(stream, format, m_data.get(), m_block_length, comment);
    if (m_crc) {
        std::array<uint8_t, 4> crc_word{};
        write_u32_le(m_crc_word, crc_word.data());
        dump_data(stream, format, crc_word.data(), static_cast<uint32_t>(crc_word.size()), "");
    }
}

void ORBEX_SBLOCK::clean_up() {
    // A record listed twice is freed once.
    std::set<const void*> released;
    for (auto it = m_const_values.rbegin(); it != m_const_values.rend(); ++it) {
        if (released.insert(*it).second) release_record(*it, m_own_const_values);
    }
    for (auto it = m_dyn_values.rbegin(); it != m_dyn_values.rend(); ++it) {
        if (!released.insert(*it).second || *it == nullptr) continue;
        if (!(*it)->owned_by_description()) forget_deleted_dyn_value(*it);
        release_record(*it, m_own_dyn_values);
    }
    m_const_values.clear();
    m_dyn_values.clear();
    forget_names();
}

// Frees a record this block may free: its own copy, or a caller's record; a record a
// description owns stays.
template <class RECORD>
void ORBEX_SBLOCK::release_record(RECORD* record, std::vector<std::unique_ptr<RECORD>>& own_copies) {
    const auto own = std::find_if(own_copies.begin(), own_copies.end(),
                                  [record](const std::unique_ptr<RECORD>& copy) { return copy.get() == record; });
    if (own != own_copies.end()) {
        own_copies.erase(own);
    } else {
        devdb_release(record);
    }
}

// The maps keyed by a freed value or its options must not outlive it: a later record at
// the same address would inherit its link or shadowed state.
void ORBEX_SBLOCK::forget_deleted_dyn_value(DEVDB_DYN_DATA* dyn) {
    for (DEVDB_OB_DATA* option : dyn->get_ob_list()) m_shadowed_options.erase(option);
    m_shadow_masks.erase(dyn);
    m_links.erase(dyn);
}
