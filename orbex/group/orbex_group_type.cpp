/*
 * Maps the group's type and subtype strings to fixed enum values through exact table lookups,
 * falling back to OTHER and SUBTYPE_OTHER. The type string is also looked up among the block-type
 * names. The derived queries (kind, comp_frame_type and the I/O tests) read only these stored
 * values.
 */
#include "orbex/group/orbex_group_type.h"

#include <array>
#include <string_view>
#include <utility>

#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

// The array size must grow with each new entry. Order does not matter, because a lookup needs an
// exact match.
constexpr std::array<std::pair<std::string_view, ORBEX_GROUP_TYPE::NAME>, 10> TYPE_NAMES{{
    {"CRAM", ORBEX_GROUP_TYPE::CRAM},
    {"CRAM_HIPI", ORBEX_GROUP_TYPE::CRAM_HIPI},
    {"ERAM", ORBEX_GROUP_TYPE::ERAM},
    {"FW", ORBEX_GROUP_TYPE::FW},
    {"REGSCAN", ORBEX_GROUP_TYPE::REGSCAN},
    {"BRAM", ORBEX_GROUP_TYPE::BRAM},
    {"XCVR", ORBEX_GROUP_TYPE::XCVR},
    {"IO_CSR", ORBEX_GROUP_TYPE::IO_CSR},
    {"IO_SERIAL", ORBEX_GROUP_TYPE::IO_SERIAL},
    {"IO_BBUS", ORBEX_GROUP_TYPE::IO_BBUS},
}};

constexpr std::array<std::pair<std::string_view, ORBEX_GROUP_TYPE::SUBTYPE>, 2> SUBTYPE_NAMES{{
    {"IO", ORBEX_GROUP_TYPE::SUBTYPE_IO},
    {"IO_CONF", ORBEX_GROUP_TYPE::SUBTYPE_IO_CONF},
}};

// Linear scan that returns the value of the first name equal to the text. An unknown or empty text
// gives other.
template <typename VALUE, size_t N>
VALUE parse(const std::array<std::pair<std::string_view, VALUE>, N>& names, const std::string& text, VALUE other) {
    for (const auto& [name, value] : names) {
        if (text == name) return value;
    }
    return other;
}

// Returns the index of the matching entry in s_block_type_names, searched from 0 up to
// DEVDB_BLOCK_MAX - 1.
uint32_t block_type_named(const std::string& text) {
    for (uint32_t type = 0; type < DEVDB_BLOCK_MAX; ++type) {
        if (text == s_block_type_names[type]) return type;
    }
    return ORBEX_GROUP_TYPE::NO_BLOCK_TYPE;
}

}  // namespace

// The type string is read twice, as a group name and as a block-type name, so one string can set
// both.
ORBEX_GROUP_TYPE::ORBEX_GROUP_TYPE(const std::string& type, const std::string& subtype)
    : m_name(parse(TYPE_NAMES, type, OTHER)), m_subtype(parse(SUBTYPE_NAMES, subtype, SUBTYPE_OTHER)),
      m_block_type(block_type_named(type)) {}

// CRAM and CRAM_HIPI share one kind, as do BRAM and XCVR. The I/O names and unknown types fall to
// ORBEX_GROUP_KIND_OTHER.
ORBEX_GROUP_KIND ORBEX_GROUP_TYPE::kind() const {
    switch (m_name) {
    case CRAM:
    case CRAM_HIPI:
        return ORBEX_GROUP_KIND_CRAM;
    case ERAM:
        return ORBEX_GROUP_KIND_ERAM;
    case FW:
        return ORBEX_GROUP_KIND_FW;
    case REGSCAN:
        return ORBEX_GROUP_KIND_REGSCAN;
    case BRAM:
    case XCVR:
        return ORBEX_GROUP_KIND_BRAM_XCVR;
    default:
        return ORBEX_GROUP_KIND_OTHER;
    }
}

// CRAM_HIPI also gives 1, because is_cram_group covers both CRAM names.
uint32_t ORBEX_GROUP_TYPE::comp_frame_type() const {
    if (is_cram_group()) return 1;
    if (m_name == ERAM) return 2;
    return 0;
}

bool ORBEX_GROUP_TYPE::is_io_group() const {
    return m_name == IO_CSR || m_name == IO_SERIAL || m_name == IO_BBUS ||
           (m_name == FW && (m_subtype == SUBTYPE_IO || m_subtype == SUBTYPE_IO_CONF));
}

bool ORBEX_GROUP_TYPE::uses_first_nop_row() const {
    return m_name == IO_CSR || m_name == IO_SERIAL || (m_name == FW && m_subtype == SUBTYPE_IO);
}
