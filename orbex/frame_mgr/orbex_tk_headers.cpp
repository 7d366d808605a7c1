/*
 * Looks up a generator's packet-header settings blocks by name, records their sizes, builds the
 * CNOC and CNT field layouts, and writes those two headers into frame segments. It also has small
 * helpers that read a generator's sector position, find its element-block generator and test
 * whether headers are wanted. init must run before write_cnoc or write_cnt, because both check for
 * the layouts that init fills. found lets a caller test for the blocks without the internal error
 * that init raises.
 */
#include "orbex/frame_mgr/orbex_tk_headers.h"

#include <string>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/orbex_mgr_param.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// The dynamic_cast gives null both when no block has the name and when the block is not a settings
// block, so callers treat either case as missing.
ORBEX_SBLOCK* settings_block(ORBEX_GEN& gen, const char* name) {
    return dynamic_cast<ORBEX_SBLOCK*>(gen.get_block(name, false));
}

// The header must lie inside the segment: a layout reaching past it would write
// outside the frame.
void check_header_fits(std::span<uint8_t> segment, uint64_t offset, const ORBEX_HEADER_LAYOUT& layout) {
    // The offset is tested first so that segment.size() - offset cannot wrap: a 32-byte segment
    // with offset 40 fails the first test instead of leaving a huge room.
    ORBEX_REQUIRE(offset <= segment.size() && layout.extent_bytes() <= segment.size() - offset,
                  "header_offset + header_size <= segment_size");
}

// The header blocks a manager with these extras needs, named as the check that failed.
std::string headers_wanted_text(ORBEX_TK_HEADER_EXTRAS extras) {
    std::string text = "m_cnoc_blk != NULL && m_cnt_blk != NULL";
    if (extras.eram) text += " && m_eram_blk != NULL";
    if (extras.bbus) text += " && m_bbus_blk != NULL";
    return text;
}

}  // namespace

ORBEX_TK_SECTOR_XY tk_sector_xy(const ORBEX_GEN& gen) {
    const ORBEX_MBLOCK* sector = gen.mblock();
    // A generator with no sector gives the default value: x 0, y 0, in_sector false.
    if (sector == nullptr) return {};
    return {sector->x(), sector->y(), true};
}

ORBEX_GEN* tk_element_block_generator(const ORBEX_GEN& gen) {
    const ORBEX_MBLOCK* sector = gen.mblock();
    // Both links must exist; a sector without an owner also gives null.
    if (sector == nullptr || sector->owner() == nullptr) return nullptr;
    return sector->owner()->get_parent();
}

void tk_check_packet_header_bytes(const char* block, uint32_t bytes) {
    ORBEX_CHECK_LIMIT(std::string(block) + " packet header bytes", bytes, DEVDB_PACKET_HEADER_MAX_BYTES);
}

bool tk_headers_wanted(ORBEX_GEN& gen) {
    // Any nonzero tk_bypass_lsm turns headers off.
    return gen.get_mgr_param()->tk_bypass_lsm == 0;
}

bool ORBEX_TK_HEADERS::found(ORBEX_GEN& gen, ORBEX_TK_HEADER_EXTRAS extras) {
    // The checks short-circuit, so extras that were not asked for are never looked up.
    return settings_block(gen, "CNOC_HEADER") != nullptr && settings_block(gen, "CNT_HEADER") != nullptr &&
           (!extras.eram || settings_block(gen, "ERAM_HEADER") != nullptr) &&
           (!extras.bbus || settings_block(gen, "BBUS_HEADER") != nullptr);
}

void ORBEX_TK_HEADERS::init(ORBEX_GEN& gen, ORBEX_TK_HEADER_EXTRAS extras) {
    m_cnoc_blk = settings_block(gen, "CNOC_HEADER");
    m_cnt_blk = settings_block(gen, "CNT_HEADER");
    // An extra that was not asked for stays null even when the generator has that block, so its
    // size below comes out 0.
    m_eram_blk = extras.eram ? settings_block(gen, "ERAM_HEADER") : nullptr;
    m_bbus_blk = extras.bbus ? settings_block(gen, "BBUS_HEADER") : nullptr;

    const bool missing = m_cnoc_blk == nullptr || m_cnt_blk == nullptr || (extras.eram && m_eram_blk == nullptr) ||
                         (extras.bbus && m_bbus_blk == nullptr);
    // All lookups finish before this check, so the error can name the full wanted set; the size
    // reads below dereference the blocks and rely on it.
    ORBEX_REQUIRE(!missing, headers_wanted_text(extras));

    m_cnoc_size = m_cnoc_blk->get_block_size();
    m_cnt_size = m_cnt_blk->get_block_size();
    m_eram_size = m_eram_blk != nullptr ? m_eram_blk->get_block_size() : 0;
    m_bbus_size = m_bbus_blk != nullptr ? m_bbus_blk->get_block_size() : 0;
    tk_check_packet_header_bytes("CNOC_HEADER", m_cnoc_size);
    tk_check_packet_header_bytes("CNT_HEADER", m_cnt_size);
    // A size of 0 for an extra that was not asked for passes the limit check.
    tk_check_packet_header_bytes("ERAM_HEADER", m_eram_size);
    tk_check_packet_header_bytes("BBUS_HEADER", m_bbus_size);
    // Only CNOC and CNT get layouts; ERAM and BBUS blocks get a size but no writer.
    m_cnoc_layout.emplace(orbex_cnoc_header_widths(), m_cnoc_blk);
    m_cnt_layout.emplace(orbex_cnt_header_widths(), m_cnt_blk);
}

void ORBEX_TK_HEADERS::write_cnoc(std::span<uint8_t> segment, uint64_t offset, uint32_t len,
                                  const ORBEX_TK_SECTOR_XY& xy) const {
    // A manager whose init has not run fails here rather than writing without a layout.
    ORBEX_CHECK(m_cnoc_layout.has_value());
    check_header_fits(segment, offset, *m_cnoc_layout);
    // The raw-pointer write comes only after the fit check, so the layout's extent from offset
    // lies inside the segment.
    write_cnoc_header(*m_cnoc_layout, 0, len, 0, xy.x, xy.y, segment.data() + offset);
}

void ORBEX_TK_HEADERS::write_cnt(std::span<uint8_t> segment, uint64_t offset, uint32_t op, uint32_t len, uint32_t areg,
                                 uint32_t cnt_offset) const {
    ORBEX_CHECK(m_cnt_layout.has_value());
    check_header_fits(segment, offset, *m_cnt_layout);
    write_cnt_header(*m_cnt_layout, op, len, areg, cnt_offset, 0, segment.data() + offset);
}
