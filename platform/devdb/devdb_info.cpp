/*
 * Implements the three levels of a loaded description. DEVDB_INFO owns an optional family section
 * and an optional device section. Each section takes its records into owned lists and returns
 * plain pointers that stay valid while the section lives. The device section keeps two S4 sources:
 * its own list, which init_s4 creates and set_s4_frame then fills one frame at a time, and a
 * borrowed pointer that set_fake_s4 installs. get_s4_s2_list chooses between them by the source
 * code. Passing a null record to an adder is an internal error.
 */
#include "platform/devdb/devdb_info.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_error.h"
#include "platform/devdb/devdb_limits.h"

DEVDB_FAMILY_INFO::DEVDB_FAMILY_INFO(uint32_t family_type, uint32_t config_data_width)
    : m_family_type(family_type), m_config_data_width(config_data_width) {}

DEVDB_FAMILY_INFO::~DEVDB_FAMILY_INFO() = default;

DEVDB_BLOCK_INFO* DEVDB_FAMILY_INFO::add_block(std::unique_ptr<DEVDB_BLOCK_INFO> block) {
    DEVDB_CHECK(block != nullptr);
    return m_blocks.adopt(std::move(block));
}

DEVDB_DEVICE_INFO::DEVDB_DEVICE_INFO(uint32_t family_type, uint32_t device_type, uint32_t top_device_type)
    : m_family_type(family_type), m_device_type(device_type), m_top_device_type(top_device_type) {}

DEVDB_DEVICE_INFO::~DEVDB_DEVICE_INFO() = default;

DEVDB_PARAMETER* DEVDB_DEVICE_INFO::add_parameter(std::unique_ptr<DEVDB_PARAMETER> parameter) {
    DEVDB_CHECK(parameter != nullptr);
    return m_parameters.adopt(std::move(parameter));
}

DEVDB_ARG* DEVDB_DEVICE_INFO::add_arg(std::unique_ptr<DEVDB_ARG> arg) {
    DEVDB_CHECK(arg != nullptr);
    return m_args.adopt(std::move(arg));
}

DEVDB_OB_DATA* DEVDB_DEVICE_INFO::add_option(std::unique_ptr<DEVDB_OB_DATA> option) {
    DEVDB_CHECK(option != nullptr);
    return m_options.adopt(std::move(option));
}

const S4_SII_LIST* DEVDB_DEVICE_INFO::get_s4_s2_list(uint32_t source) const {
    switch (source) {
    case DEVDB_S4_OWN:
        // init_s4(0) still counts as an own list: the result is an empty list, not null.
        return m_has_own_s4 ? &m_own_s4 : nullptr;
    case DEVDB_S4_ANY:
        // The own list wins even while a borrowed list is installed.
        return m_has_own_s4 ? &m_own_s4 : m_borrowed_s4;
    default:
        // Any other code, such as 2, is reported.
        DEVDB_REPORT(fmt::format("unknown S4 list source {}", source));
    }
}

uint32_t DEVDB_DEVICE_INFO::get_s4_s2_count(uint32_t source) const {
    const S4_SII_LIST* list = get_s4_s2_list(source);
    // Returns 0 both when there is no list and when the list is empty.
    return list == nullptr ? 0 : static_cast<uint32_t>(list->size());
}

void DEVDB_DEVICE_INFO::set_fake_s4(const S4_SII_LIST* list, uint32_t count) {
    // A null list counts as 0 entries, so set_fake_s4(nullptr, 0) removes the borrowed list. A
    // list of 5 entries given with the count 4 is reported.
    const uint64_t entries = list == nullptr ? 0 : list->size();
    DEVDB_REQUIRE(entries == count,
                  fmt::format("borrowed S4 list of {} entries given with the count {}", entries, count));
    m_borrowed_s4 = list;
}

void DEVDB_DEVICE_INFO::init_s4(uint32_t frame_count) {
    DEVDB_REQUIRE(!m_has_own_s4, "the device already has its own S4 list");
    DEVDB_REQUIRE(frame_count <= DEVDB_MAX_COUNT,
                  fmt::format("S4 list of {} frames is past the limit of {}", frame_count, DEVDB_MAX_COUNT));
    // Creates frame_count empty slots, which set_s4_frame fills in any order.
    m_own_s4.assign(frame_count, nullptr);
    m_has_own_s4 = true;
}

S4_SII* DEVDB_DEVICE_INFO::set_s4_frame(uint32_t frame, std::unique_ptr<S4_SII> entry) {
    DEVDB_REQUIRE(m_has_own_s4 && frame < m_own_s4.size(),
                  fmt::format("S4 frame {} past the device's {} S4 frames", frame, m_own_s4.size()));
    DEVDB_CHECK(entry != nullptr);
    DEVDB_REQUIRE(m_own_s4[frame] == nullptr, fmt::format("S4 frame {} already has an entry", frame));
    // The storage list owns the entry, and the slot keeps a plain pointer to it. The slot order
    // therefore follows the frame number, not the order in which entries were adopted.
    m_own_s4[frame] = m_own_s4_storage.adopt(std::move(entry));
    return m_own_s4[frame];
}

void DEVDB_DEVICE_INFO::get_simplified_lutram(std::vector<uint32_t>& columns, std::vector<uint32_t>& rows) const {
    // Copies both lists, replacing whatever the caller's vectors held.
    columns = m_lutram_columns;
    rows = m_lutram_rows;
}

void DEVDB_DEVICE_INFO::set_simplified_lutram(std::vector<uint32_t> columns, std::vector<uint32_t> rows) {
    m_lutram_columns = std::move(columns);
    m_lutram_rows = std::move(rows);
}

DEVDB_INFO::DEVDB_INFO(std::string source) : m_source(std::move(source)) {}

DEVDB_INFO::~DEVDB_INFO() = default;

DEVDB_FAMILY_INFO* DEVDB_INFO::set_family_info(std::unique_ptr<DEVDB_FAMILY_INFO> family) {
    // Replacing a section destroys the earlier one together with every record pointer taken from
    // it.
    m_family = std::move(family);
    return m_family.get();
}

DEVDB_DEVICE_INFO* DEVDB_INFO::set_device_info(std::unique_ptr<DEVDB_DEVICE_INFO> device) {
    m_device = std::move(device);
    return m_device.get();
}
