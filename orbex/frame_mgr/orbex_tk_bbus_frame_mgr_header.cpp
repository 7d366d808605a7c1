#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr_header.h"

#include <array>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"

namespace {

constexpr const char* BBUS_HEADER_NAME = "BBUS_HEADER";

// One header kind per field: the block may lack the operation field, and each field
// is resolved and written on its own.
constexpr ORBEX_HEADER_FIELD CH_FIELD[] = {{"BBUS_HDR_CH", "ch", "ch_opt_size", false}};
constexpr ORBEX_HEADER_FIELD OP_FIELD[] = {{"BBUS_HDR_OP", "op", "op_size", false}};
constexpr ORBEX_HEADER_FIELD SDL_FIELD[] = {{"BBUS_HDR_SDL", "sdl", "sdl_size", false}};
const ORBEX_HEADER_KIND CH_KIND{BBUS_HEADER_NAME, CH_FIELD};
const ORBEX_HEADER_KIND OP_KIND{BBUS_HEADER_NAME, OP_FIELD};
const ORBEX_HEADER_KIND SDL_KIND{BBUS_HEADER_NAME, SDL_FIELD};

// The widest field a 32-bit value fills.
constexpr uint32_t MAX_FIELD_BITS = 32;

}  // namespace

ORBEX_TK_BBUS_HEADER::ORBEX_TK_BBUS_HEADER() : m_ch(CH_KIND), m_op(OP_KIND), m_sdl(SDL_KIND) {}

void ORBEX_TK_BBUS_HEADER::init(ORBEX_SBLOCK& block) {
    m_block = &block;
    m_block_size = block.get_block_size();
    for (FIELD* field : {&m_ch, &m_op, &m_sdl}) {
        const ORBEX_HEADER_FIELD& f = field->widths.kind().fields[0];
        field->size = block.get_option_size(f.option, BBUS_HEADER_NAME);
        if (field->size > 0) {
            field->layout.emplace(field->widths, &block);
        } else {
            field->layout.reset();
        }
    }
}

void ORBEX_TK_BBUS_HEADER::write(std::span<uint8_t> dest, const ORBEX_TK_BBUS_HEADER_VALUES& values) const {
    ORBEX_CHECK(m_block != nullptr);
    // The block's size cannot change, but the frame was laid out for the size seen at
    // init: a different one would write past the header's room.
    ORBEX_REQUIRE(dest.size() == m_block_size && m_block->get_block_size() == m_block_size,
                  "bbus_header_room == bbus_header_size");
    m_block->read_block_data(dest.data());
    write_field(m_ch, values.ch, dest.data());
    write_field(m_op, values.op, dest.data());
    write_field(m_sdl, values.sdl, dest.data());
}

void ORBEX_TK_BBUS_HEADER::store(const ORBEX_TK_BBUS_HEADER_VALUES& values) const {
    ORBEX_CHECK(m_block != nullptr);
    store_field(m_ch, values.ch);
    store_field(m_op, values.op);
    store_field(m_sdl, values.sdl);
}

// A value is written with the field's whole width; one wider than the field would
// silently lose its high bits (a wrong channel or chain length in the header).
void ORBEX_TK_BBUS_HEADER::write_field(const FIELD& field, uint32_t value, uint8_t* dest) const {
    if (!field.layout) return;
    ORBEX_REQUIRE(
        field.size >= MAX_FIELD_BITS || (value >> field.size) == 0,
        orbex_sprintf("%s (%u bits) cannot hold %u", field.widths.kind().fields[0].option, field.size, value));
    const uint32_t one_value[] = {value};
    field.layout->write(one_value, dest);
}

void ORBEX_TK_BBUS_HEADER::store_field(const FIELD& field, uint32_t value) const {
    if (!field.layout) return;
    std::array<uint8_t, 4> bytes{};
    write_u32_le(value, bytes.data());
    const ORBEX_HEADER_FIELD& f = field.widths.kind().fields[0];
    ORBEX_REQUIRE(
        m_block->write_option_bits(f.option, BBUS_HEADER_NAME, bytes.data(), field.size, nullptr) == ORBEX_NO_ERROR,
        orbex_sprintf("m_bbus_hdr_blk->write_option_bits(\"%s\") == ORBEX_NO_ERROR", f.option));
}
