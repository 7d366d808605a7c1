/*
 * Builds the S4 record tree. Each S4_SI holds one source, each S4_SII_BIT owns its sources in the
 * order they were added, and S4_SII owns one bit list per DRA, opened on first use. m_view keeps
 * one pointer per DRA for readers. Every add takes a unique_ptr and returns the raw pointer that
 * the list now owns.
 */
#include "platform/devdb/devdb_s4_records.h"

#include <fmt/format.h>

#include "platform/devdb/devdb_error.h"
#include "platform/devdb/devdb_limits.h"

S4_SI::S4_SI(uint32_t frame, uint32_t bit, bool flag, uint32_t code)
    : m_frame(frame), m_bit(bit), m_flag(flag), m_code(code) {
    // This is the same bound the description check puts on each source code, so a description that
    // passed the check never trips it.
    DEVDB_REQUIRE(code <= DEVDB_S4_MAX_CODE, fmt::format("S4 source code {} has more than two bits", code));
}

S4_SI::~S4_SI() = default;

uint32_t S4_SI::get_data(uint32_t& frame, uint32_t& bit, bool& flag) const {
    frame = m_frame;
    bit = m_bit;
    flag = m_flag;
    return m_code;
}

S4_SII_BIT::S4_SII_BIT(uint32_t bit) : m_bit(bit) {}

S4_SII_BIT::~S4_SII_BIT() = default;

const std::vector<S4_SI*>& S4_SII_BIT::get_data(uint32_t& bit) const {
    bit = m_bit;
    return m_sources.view();
}

S4_SI* S4_SII_BIT::add_source(std::unique_ptr<S4_SI> source) {
    DEVDB_CHECK(source != nullptr);
    return m_sources.adopt(std::move(source));
}

namespace {

// A frame's DRA count, refused past the description limit before its lists are made.
uint32_t limited_dra_count(uint32_t dra_count) {
    DEVDB_REQUIRE(dra_count <= DEVDB_MAX_COUNT,
                  fmt::format("S4 frame of {} DRAs is past the limit of {}", dra_count, DEVDB_MAX_COUNT));
    return dra_count;
}

}  // namespace

// m_dras is declared before m_view, so the count is refused before either vector is sized.
S4_SII::S4_SII(uint32_t dra_count) : m_dras(limited_dra_count(dra_count)), m_view(dra_count, nullptr) {}

S4_SII::~S4_SII() = default;

void S4_SII::open_dra(uint32_t dra) {
    DEVDB_REQUIRE(dra < m_dras.size(), fmt::format("DRA {} past the frame's {} DRAs", dra, m_dras.size()));
    if (!m_dras[dra]) {
        m_dras[dra] = std::make_unique<DEVDB_OWNED_LIST<S4_SII_BIT>>();
        // The list lives on the heap behind a unique_ptr, so this pointer stays valid for as long
        // as the entry exists.
        m_view[dra] = &m_dras[dra]->view();
    }
}

S4_SII_BIT* S4_SII::add_bit(uint32_t dra, std::unique_ptr<S4_SII_BIT> bit) {
    DEVDB_CHECK(bit != nullptr);
    open_dra(dra);
    const S4_SII_BIT_LIST& list = m_dras[dra]->view();
    // Strictly ascending order only needs a comparison with the last bit: after bit 5, bit 6 is
    // taken and bit 5 is refused.
    DEVDB_REQUIRE(
        list.empty() || list.back()->get_bit() < bit->get_bit(),
        fmt::format("S4 bit {} of DRA {} does not follow bit {}", bit->get_bit(), dra, list.back()->get_bit()));
    return m_dras[dra]->adopt(std::move(bit));
}
