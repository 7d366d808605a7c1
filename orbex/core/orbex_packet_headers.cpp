#include "orbex/core/orbex_packet_headers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/orbex_iblock.h"

namespace {

constexpr ORBEX_HEADER_FIELD CNOC_FIELDS[] = {
    {"CNOC_HDR_SRC", "src", "src_size", false},
    {"CNOC_HDR_LEN", "len", "len_size", false},
    {"CNOC_HDR_MSG_TYPE", "type", "type_size", false},
    {"CNOC_HDR_X", "x", "x_size", false},
    {"CNOC_HDR_Y", "y", "y_size", false},
};
constexpr ORBEX_HEADER_FIELD CNT_FIELDS[] = {
    {"CNT_HDR_WRITE_OP", "op", "op_size", false}, {"CNT_HDR_LEN", "len", "len_size", false},
    {"CNT_HDR_AREG", "areg", "areg_size", false}, {"CNT_HDR_OFFSET", "offset", "offset_size", false},
    {"CNT_HDR_RSVD", "rsvd", "rsvd_size", true},
};
constexpr ORBEX_HEADER_FIELD COMP_FRAME_FIELDS[] = {
    {"COMP_HDR_CH", "ch", "ch_size", false},        {"COMP_HDR_FRTYPE", "f_type", "fr_type_size", false},
    {"COMP_HDR_ULEN", "len", "fr_len_size", false}, {"COMP_HDR_S4", "s4", "s4_size", false},
    {"COMP_HDR_THR", "thr", "thr_size", false},     {"COMP_HDR_CHEXT", "ch_ext", "ch_ext_size", true},
    {"COMP_HDR_BANK", "bank", "bank_size", true},
};
constexpr ORBEX_HEADER_FIELD ERAM_FIELDS[] = {
    {"ERAM_HDR_ADDR", "addr", "addr_size", false},
    {"ERAM_HDR_CMD", "cmd", "cmd_size", false},
    {"ERAM_HDR_SIZE", "size", "sz_size", false},
    {"ERAM_HDR_RESERVED", "rsrvd", "rsrvd_size", false},
};

// The bits of a writer's argument; a wider field gets zeros above them.
constexpr uint64_t VALUE_BITS = 32;

// The failed write of a field, named as the write itself reads.
std::string write_failure_text(const ORBEX_HEADER_KIND& kind, size_t field) {
    const ORBEX_HEADER_FIELD& f = kind.fields[field];
    return orbex_sprintf("block->write_option_bits(\"%s\", \"%s\", (BYTE*)&%s, %s, dest) == ORBEX_NO_ERROR", f.option,
                         kind.dyn_name, f.argument, f.size_name);
}

// The block's width of a field (0 when it lacks it).
uint32_t field_size(ORBEX_IBLOCK& block, const ORBEX_HEADER_KIND& kind, size_t field) {
    return block.get_option_size(kind.fields[field].option, kind.dyn_name);
}

// How many of a field's first `width` bits can land anywhere: the option writer cuts the
// bits past the end of the header's dynamic value, and no value reaches past its block.
// Only these bits need a source bit, and a layout only these probes.
uint64_t placeable_bits(ORBEX_IBLOCK& block, const ORBEX_HEADER_KIND& kind, uint64_t width) {
    const uint64_t block_bits = uint64_t{block.get_block_size()} * 8;
    return std::min({width, uint64_t{block.get_dyn_value_size(kind.dyn_name)}, block_bits});
}

// The source bits of a field write: the value, zero-extended to `bits` bits.
std::vector<uint8_t> field_source(uint32_t value, uint64_t bits) {
    std::vector<uint8_t> bytes(std::max<uint64_t>(VALUE_BITS, bits + 7) / 8);
    write_u32_le(value, bytes.data());
    return bytes;
}

// Writes one field of `width` bits through the block's option writer. The field's bits
// past what can land are left out of the write; the option writer would cut them anyway.
void write_field(ORBEX_IBLOCK& block, const ORBEX_HEADER_KIND& header, size_t field, uint32_t value, uint32_t width,
                 uint8_t* dest) {
    const auto count = static_cast<uint32_t>(placeable_bits(block, header, width));
    const std::vector<uint8_t> bytes = field_source(value, count);
    ORBEX_REQUIRE(block.write_option_bits(header.fields[field].option, header.dyn_name, bytes.data(), count, dest) ==
                      ORBEX_NO_ERROR,
                  write_failure_text(header, field));
}

// Byte `byte` of the source that sets the field bits whose index has bit j.
uint8_t index_bit_pattern(uint32_t j, size_t byte) {
    static constexpr std::array<uint8_t, 3> WITHIN_BYTE{0xAA, 0xCC, 0xF0};
    if (j < WITHIN_BYTE.size()) return WITHIN_BYTE[j];
    return ((byte >> (j - WITHIN_BYTE.size())) & 1) != 0 ? 0xFF : 0x00;
}

// Calls visit(bit) for each set bit of the bytes, lowest first.
template <class VISIT>
void for_each_set_bit(std::span<const uint8_t> bytes, VISIT visit) {
    for (size_t byte = 0; byte < bytes.size(); ++byte) {
        for (uint8_t rest = bytes[byte]; rest != 0; rest = static_cast<uint8_t>(rest & (rest - 1))) {
            visit(uint64_t{byte} * 8 + static_cast<uint64_t>(std::countr_zero(rest)));
        }
    }
}

// Clears a run of destination bits: the bits of a field above its value.
void clear_bits(uint8_t* dest, uint64_t first, uint64_t count) {
    static constexpr std::array<uint8_t, 8> ZEROS{};
    constexpr uint64_t CHUNK_BITS = ZEROS.size() * 8;
    for (uint64_t done = 0; done < count; done += CHUNK_BITS) {
        copy_bits(ZEROS.data(), 0, dest, first + done, std::min(CHUNK_BITS, count - done), true);
    }
}

void check_value_count(const ORBEX_HEADER_KIND& kind, std::span<const uint32_t> values) {
    ORBEX_CHECK(values.size() == kind.fields.size());
}

}  // namespace

const ORBEX_HEADER_KIND ORBEX_CNOC_HEADER_KIND{"CNOC_HEADER", CNOC_FIELDS};
const ORBEX_HEADER_KIND ORBEX_CNT_HEADER_KIND{"CNT_HEADER", CNT_FIELDS};
const ORBEX_HEADER_KIND ORBEX_COMP_FRAME_HEADER_KIND{"COMP_FRAME_HDR", COMP_FRAME_FIELDS};
const ORBEX_HEADER_KIND ORBEX_ERAM_HEADER_KIND{"ERAM_HEADER", ERAM_FIELDS};

void ORBEX_HEADER_WIDTHS::widths_for_call(std::span<const uint32_t> block_sizes, std::span<const uint32_t> values,
                                          std::span<uint32_t> widths) {
    const size_t field_count = m_kind.fields.size();
    ORBEX_CHECK(block_sizes.size() == field_count && widths.size() >= field_count);
    check_value_count(m_kind, values);

    // The first block fixes every width it has.
    std::call_once(m_first_use, [&] {
        for (size_t i = 0; i < field_count; ++i) {
            if (block_sizes[i] != 0) m_widths[i].store(block_sizes[i], std::memory_order_release);
        }
    });

    for (size_t i = 0; i < field_count; ++i) {
        widths[i] = 0;
        if (m_kind.fields[i].optional && values[i] == 0) continue;
        uint32_t fixed = width(i);
        if (fixed == 0 && block_sizes[i] != 0 && !m_kind.fields[i].optional) {
            // A required field the first block lacked failed that block's write; the
            // first block that has it fixes it, so the header never loses the field.
            uint32_t unfixed = 0;
            m_widths[i].compare_exchange_strong(unfixed, block_sizes[i], std::memory_order_acq_rel);
            fixed = width(i);
        }
        // A field missing from the block, or narrower there than fixed.
        ORBEX_REQUIRE(block_sizes[i] != 0 && block_sizes[i] >= fixed, write_failure_text(m_kind, i));
        // An optional field the first block lacked keeps width 0: later values of it
        // write nothing.
        widths[i] = fixed;
    }
}

ORBEX_HEADER_WIDTHS& orbex_cnoc_header_widths() {
    static ORBEX_HEADER_WIDTHS widths(ORBEX_CNOC_HEADER_KIND);
    return widths;
}

ORBEX_HEADER_WIDTHS& orbex_cnt_header_widths() {
    static ORBEX_HEADER_WIDTHS widths(ORBEX_CNT_HEADER_KIND);
    return widths;
}

ORBEX_HEADER_WIDTHS& orbex_comp_frame_header_widths() {
    static ORBEX_HEADER_WIDTHS widths(ORBEX_COMP_FRAME_HEADER_KIND);
    return widths;
}

ORBEX_HEADER_WIDTHS& orbex_eram_header_widths() {
    static ORBEX_HEADER_WIDTHS widths(ORBEX_ERAM_HEADER_KIND);
    return widths;
}

ORBEX_HEADER_LAYOUT::ORBEX_HEADER_LAYOUT(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block)
    : m_widths(&widths), m_block(block) {
    if (block == nullptr) return;
    const ORBEX_HEADER_KIND& header = widths.kind();
    // Never empty: a null buffer would send the probes into the block's own buffer.
    std::vector<uint8_t> scratch(std::max<uint32_t>(block->get_block_size(), 1));
    for (size_t i = 0; i < header.fields.size(); ++i) m_fields[i].block_size = field_size(*block, header, i);
    for (size_t i = 0; i < header.fields.size(); ++i) {
        m_fields[i].probed_bits = static_cast<uint32_t>(placeable_bits(*block, header, m_fields[i].block_size));
        resolve_field(i, scratch);
    }
}

void ORBEX_HEADER_LAYOUT::probe(size_t field, std::span<const uint8_t> source, std::span<uint8_t> scratch) const {
    const ORBEX_HEADER_KIND& header = kind();
    std::fill(scratch.begin(), scratch.end(), uint8_t{0});
    ORBEX_REQUIRE(m_block->write_option_bits(header.fields[field].option, header.dyn_name, source.data(),
                                             m_fields[field].probed_bits, scratch.data()) == ORBEX_NO_ERROR,
                  write_failure_text(header, field));
}

void ORBEX_HEADER_LAYOUT::resolve_field(size_t i, std::span<uint8_t> scratch) {
    FIELD& field = m_fields[i];
    const uint32_t bits = field.probed_bits;
    if (bits == 0) return;
    // One write of all ones marks every buffer bit the field reaches. Then write j sets
    // the field bits whose index has bit j, so each reached buffer bit collects, bit by
    // bit, the index of the field bit that lands there - the last one written there when
    // several do, as that is the one whose value the option writer leaves.
    std::vector<uint8_t> source((uint64_t{bits} + 7) / 8, 0xFF);
    probe(i, source, scratch);
    const std::vector<uint8_t> reached(scratch.begin(), scratch.end());
    std::vector<uint32_t> field_bits;
    for_each_set_bit(reached, [&](uint64_t) { field_bits.push_back(0); });
    for (uint32_t j = 0; (uint64_t{bits} - 1) >> j != 0; ++j) {
        for (size_t byte = 0; byte < source.size(); ++byte) source[byte] = index_bit_pattern(j, byte);
        probe(i, source, scratch);
        size_t n = 0;
        for_each_set_bit(reached, [&](uint64_t dest_bit) {
            if (((scratch[dest_bit / 8] >> (dest_bit % 8)) & 1) != 0) field_bits[n] |= uint32_t{1} << j;
            ++n;
        });
    }

    size_t n = 0;
    for_each_set_bit(reached, [&](uint64_t dest_bit) {
        const uint32_t field_bit = field_bits[n++];
        RUN* last = field.runs.empty() ? nullptr : &field.runs.back();
        if (last != nullptr && last->field_bit + last->length == field_bit &&
            last->dest_bit + last->length == dest_bit) {
            ++last->length;
        } else {
            field.runs.push_back({field_bit, 1, dest_bit});
        }
        m_extent_bytes = std::max(m_extent_bytes, dest_bit / 8 + 1);
    });
}

void ORBEX_HEADER_LAYOUT::write(std::span<const uint32_t> values, uint8_t* dest) const {
    if (m_block == nullptr) return;
    const ORBEX_HEADER_KIND& header = kind();
    check_value_count(header, values);
    ORBEX_REQUIRE(dest != nullptr, "dest != NULL");
    std::array<uint32_t, ORBEX_HEADER_KIND::MAX_FIELDS> block_sizes{};
    for (size_t i = 0; i < header.fields.size(); ++i) block_sizes[i] = m_fields[i].block_size;
    std::array<uint32_t, ORBEX_HEADER_KIND::MAX_FIELDS> widths{};
    m_widths->widths_for_call(std::span(block_sizes).first(header.fields.size()), values, widths);

    for (size_t i = 0; i < header.fields.size(); ++i) {
        if (widths[i] == 0) continue;
        if (widths[i] < m_fields[i].probed_bits) {
            // A narrower block fixed the width after this one was resolved: the runs show
            // only the last field bit landing on each buffer bit, which may lie past the
            // width, so the option writer places the field.
            write_field(*m_block, header, i, values[i], widths[i], dest);
            continue;
        }
        std::array<uint8_t, VALUE_BITS / 8> bytes{};
        write_u32_le(values[i], bytes.data());
        for (const RUN& run : m_fields[i].runs) {
            const uint64_t from_value =
                run.field_bit < VALUE_BITS ? std::min<uint64_t>(run.length, VALUE_BITS - run.field_bit) : 0;
            copy_bits(bytes.data(), run.field_bit, dest, run.dest_bit, from_value, true);
            clear_bits(dest, run.dest_bit + from_value, run.length - from_value);
        }
    }
}

ORBEX_HEADER_STAMP ORBEX_HEADER_STAMP::take(size_t size, const std::function<void(std::span<uint8_t>)>& write) {
    // A bit the writes set has its value in both buffers; a bit they leave keeps the
    // buffers' differing fill.
    std::vector<uint8_t> cleared(size, 0x00);
    std::vector<uint8_t> filled(size, 0xFF);
    write(cleared);
    write(filled);
    ORBEX_HEADER_STAMP stamp;
    stamp.m_size = size;
    for (size_t i = 0; i < size; ++i) {
        const auto mask = static_cast<uint8_t>(~(cleared[i] ^ filled[i]));
        if (mask == 0) continue;
        STAMPED_RUN* last = stamp.m_runs.empty() ? nullptr : &stamp.m_runs.back();
        if (last != nullptr && last->offset + last->length == i) {
            ++last->length;
            last->whole = last->whole && mask == 0xFF;
        } else {
            stamp.m_runs.push_back({i, 1, mask == 0xFF});
        }
        stamp.m_masks.push_back(mask);
        stamp.m_values.push_back(static_cast<uint8_t>(cleared[i] & mask));
    }
    return stamp;
}

void ORBEX_HEADER_STAMP::apply(std::span<uint8_t> dest) const {
    ORBEX_REQUIRE(dest.size() == m_size, "dest.size() == stamp size");
    size_t first = 0;
    for (const STAMPED_RUN& run : m_runs) {
        uint8_t* to = dest.data() + run.offset;
        if (run.whole) {
            std::memcpy(to, m_values.data() + first, run.length);
        } else {
            for (size_t i = 0; i < run.length; ++i) {
                to[i] = static_cast<uint8_t>((to[i] & ~m_masks[first + i]) | m_values[first + i]);
            }
        }
        first += run.length;
    }
}

void write_packet_header(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block, std::span<const uint32_t> values,
                         uint8_t* dest) {
    if (block == nullptr) return;
    const ORBEX_HEADER_KIND& header = widths.kind();
    check_value_count(header, values);
    std::array<uint32_t, ORBEX_HEADER_KIND::MAX_FIELDS> block_sizes{};
    for (size_t i = 0; i < header.fields.size(); ++i) block_sizes[i] = field_size(*block, header, i);
    std::array<uint32_t, ORBEX_HEADER_KIND::MAX_FIELDS> call_widths{};
    widths.widths_for_call(std::span(block_sizes).first(header.fields.size()), values, call_widths);

    for (size_t i = 0; i < header.fields.size(); ++i) {
        if (call_widths[i] != 0) write_field(*block, header, i, values[i], call_widths[i], dest);
    }
}

void write_header_field(ORBEX_IBLOCK& block, const ORBEX_HEADER_KIND& kind, const char* option, uint32_t value,
                        uint8_t* dest) {
    size_t field = 0;
    while (field < kind.fields.size() && std::strcmp(kind.fields[field].option, option) != 0) ++field;
    ORBEX_CHECK(field < kind.fields.size());
    const uint32_t size = field_size(block, kind, field);
    ORBEX_REQUIRE(size != 0, write_failure_text(kind, field));
    write_field(block, kind, field, value, size, dest);
}

void write_cnoc_header(ORBEX_IBLOCK* block, uint32_t src, uint32_t len, uint32_t type, uint32_t x, uint32_t y,
                       uint8_t* dest) {
    const uint32_t values[] = {src, len, type, x, y};
    write_packet_header(orbex_cnoc_header_widths(), block, values, dest);
}

void write_cnt_header(ORBEX_IBLOCK* block, uint32_t op, uint32_t len, uint32_t areg, uint32_t offset, uint32_t rsvd,
                      uint8_t* dest) {
    const uint32_t values[] = {op, len, areg, offset, rsvd};
    write_packet_header(orbex_cnt_header_widths(), block, values, dest);
}

void write_comp_frame_header(ORBEX_IBLOCK* block, uint32_t ch, uint32_t f_type, uint32_t s4, uint32_t thr, uint32_t len,
                             uint32_t ch_ext, uint32_t bank, uint8_t* dest) {
    const uint32_t values[] = {ch, f_type, len, s4, thr, ch_ext, bank};
    write_packet_header(orbex_comp_frame_header_widths(), block, values, dest);
}

void write_eram_header(ORBEX_IBLOCK* block, uint32_t addr, uint32_t cmd, uint32_t size, uint32_t rsrvd, uint8_t* dest) {
    const uint32_t values[] = {addr, cmd, size, rsrvd};
    write_packet_header(orbex_eram_header_widths(), block, values, dest);
}

namespace {

void write_layout(const ORBEX_HEADER_LAYOUT& layout, const ORBEX_HEADER_KIND& expected,
                  std::span<const uint32_t> values, uint8_t* dest) {
    ORBEX_REQUIRE(&layout.kind() == &expected, "layout.kind() == header kind");
    layout.write(values, dest);
}

}  // namespace

void write_cnoc_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t src, uint32_t len, uint32_t type, uint32_t x,
                       uint32_t y, uint8_t* dest) {
    const uint32_t values[] = {src, len, type, x, y};
    write_layout(layout, ORBEX_CNOC_HEADER_KIND, values, dest);
}

void write_cnt_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t op, uint32_t len, uint32_t areg, uint32_t offset,
                      uint32_t rsvd, uint8_t* dest) {
    const uint32_t values[] = {op, len, areg, offset, rsvd};
    write_layout(layout, ORBEX_CNT_HEADER_KIND, values, dest);
}

void write_comp_frame_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t ch, uint32_t f_type, uint32_t s4, uint32_t thr,
                             uint32_t len, uint32_t ch_ext, uint32_t bank, uint8_t* dest) {
    const uint32_t values[] = {ch, f_type, len, s4, thr, ch_ext, bank};
    write_layout(layout, ORBEX_COMP_FRAME_HEADER_KIND, values, dest);
}

void write_eram_header(const ORBEX_HEADER_LAYOUT& layout, uint32_t addr, uint32_t cmd, uint32_t size, uint32_t rsrvd,
                       uint8_t* dest) {
    const uint32_t values[] = {addr, cmd, size, rsrvd};
    write_layout(layout, ORBEX_ERAM_HEADER_KIND, values, dest);
}
