// The packet-header writers: where each field goes, the field widths fixed by first use
// (an optional field the first block lacked stays at width 0), and the resolved layouts that
// must place every bit exactly as the option writer does; the stamp that repeats a set
// of header writes on many frames.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_info.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_cap.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace {

using BYTES = std::vector<uint8_t>;

struct FIELD {
    uint32_t option;
    uint32_t bit_index;
    uint32_t bit_count;
};

// A header settings block without generator (4-byte words) holding one dynamic value
// of the header's name over `words` words, with the fields given.
struct PLACEMENT {
    uint32_t words = 1;
    uint32_t mask = 0xFFFFFFFF;
    bool column_first = false;
    uint32_t bit_offset = 0;
};

// The dynamic value named like each header block.
uint32_t dyn_type_of(uint32_t block_type) {
    switch (block_type) {
    case DEVDB_BLOCK_CNOC_HEADER:
        return DEVDB_DYN_DATA_CNOC_HEADER;
    case DEVDB_BLOCK_CNT_HEADER:
        return DEVDB_DYN_DATA_CNT_HEADER;
    case DEVDB_BLOCK_COMP_FRAME_HDR:
        return DEVDB_DYN_DATA_COMP_FRAME_HDR;
    default:
        return DEVDB_DYN_DATA_ERAM_HEADER;
    }
}

class HEADER_BLOCK {
public:
    HEADER_BLOCK(uint32_t type, const std::vector<FIELD>& fields, PLACEMENT placement = {})
        : m_record(type, true, placement.words, false, false) {
        const uint32_t value_bits =
            placement.words * static_cast<uint32_t>(std::popcount(placement.mask)) - placement.bit_offset;
        DEVDB_DYN_DATA* dyn = m_record.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(
            dyn_type_of(type), 0, placement.bit_offset, value_bits, placement.mask, placement.column_first));
        for (const FIELD& f : fields) dyn->add_option(f.option, f.bit_index, 0, f.bit_count, 0, 0);
        m_block = std::make_unique<ORBEX_SBLOCK>(type, false, placement.words, false, nullptr);
        m_block->set_dyn_values(m_record.get_dyn_list());
    }
    ORBEX_SBLOCK* get() { return m_block.get(); }
    BYTES bytes() {
        BYTES image(m_block->get_block_size());
        m_block->read_block_data(image.data());
        return image;
    }

private:
    DEVDB_BLOCK_INFO m_record;
    std::unique_ptr<ORBEX_SBLOCK> m_block;
};

const std::vector<FIELD> CNOC_LAYOUT{{DEVDB_OB_CNOC_HDR_X, 0, 8},
                                     {DEVDB_OB_CNOC_HDR_Y, 8, 8},
                                     {DEVDB_OB_CNOC_HDR_MSG_TYPE, 16, 4},
                                     {DEVDB_OB_CNOC_HDR_LEN, 20, 10},
                                     {DEVDB_OB_CNOC_HDR_SRC, 30, 2}};
const std::vector<FIELD> CNT_LAYOUT{{DEVDB_OB_CNT_HDR_WRITE_OP, 0, 4},
                                    {DEVDB_OB_CNT_HDR_AREG, 4, 4},
                                    {DEVDB_OB_CNT_HDR_LEN, 8, 12},
                                    {DEVDB_OB_CNT_HDR_RSVD, 20, 12},
                                    {DEVDB_OB_CNT_HDR_OFFSET, 32, 32}};
const std::vector<FIELD> COMP_LAYOUT{{DEVDB_OB_COMP_HDR_CH, 0, 4},    {DEVDB_OB_COMP_HDR_FRTYPE, 4, 4},
                                     {DEVDB_OB_COMP_HDR_ULEN, 8, 16}, {DEVDB_OB_COMP_HDR_S4, 24, 1},
                                     {DEVDB_OB_COMP_HDR_THR, 25, 3},  {DEVDB_OB_COMP_HDR_CHEXT, 28, 2},
                                     {DEVDB_OB_COMP_HDR_BANK, 30, 2}};
const std::vector<FIELD> ERAM_LAYOUT{{DEVDB_OB_ERAM_HDR_ADDR, 0, 16},
                                     {DEVDB_OB_ERAM_HDR_CMD, 16, 4},
                                     {DEVDB_OB_ERAM_HDR_SIZE, 20, 8},
                                     {DEVDB_OB_ERAM_HDR_RESERVED, 28, 4}};

std::vector<FIELD> without(std::vector<FIELD> fields, uint32_t option) {
    std::erase_if(fields, [&](const FIELD& f) { return f.option == option; });
    return fields;
}

std::vector<FIELD> resized(std::vector<FIELD> fields, uint32_t option, uint32_t bits) {
    for (FIELD& f : fields) {
        if (f.option == option) f.bit_count = bits;
    }
    return fields;
}

std::string write_text(const char* option, const char* header, const char* argument, const char* size) {
    return std::string("block->write_option_bits(\"") + option + "\", \"" + header + "\", (BYTE*)&" + argument + ", " +
           size + ", dest) == ORBEX_NO_ERROR";
}

// Each writer's fields, in its argument order, land where its layout puts them; the
// option writer and a resolved layout give the same bytes.
TEST(PacketHeaderWriters, EachKindPlacesItsArguments) {
    struct CASE {
        const ORBEX_HEADER_KIND& kind;
        uint32_t block_type;
        const std::vector<FIELD>& layout;
        uint32_t words;
        std::function<void(const ORBEX_HEADER_LAYOUT&, uint8_t*)> write;
        std::vector<uint32_t> values;  // in field order, for the option writer
        BYTES expected;
    };
    const CASE cases[] = {
        {ORBEX_CNOC_HEADER_KIND,
         DEVDB_BLOCK_CNOC_HEADER,
         CNOC_LAYOUT,
         1,
         [](auto& l, uint8_t* d) { write_cnoc_header(l, 2, 0x2AB, 5, 0x12, 0x34, d); },
         {2, 0x2AB, 5, 0x12, 0x34},
         {0x12, 0x34, 0xB5, 0xAA}},
        // rsvd 0: its bits stay as they were.
        {ORBEX_CNT_HEADER_KIND,
         DEVDB_BLOCK_CNT_HEADER,
         CNT_LAYOUT,
         2,
         [](auto& l, uint8_t* d) { write_cnt_header(l, 3, 0x123, 0xA, 0x24000, 0, d); },
         {3, 0x123, 0xA, 0x24000, 0},
         {0xA3, 0x23, 0x01, 0x00, 0x00, 0x40, 0x02, 0x00}},
        {ORBEX_CNT_HEADER_KIND,
         DEVDB_BLOCK_CNT_HEADER,
         CNT_LAYOUT,
         2,
         [](auto& l, uint8_t* d) { write_cnt_header(l, 5, 1, 0, 0x25000, 0xABC, d); },
         {5, 1, 0, 0x25000, 0xABC},
         {0x05, 0x01, 0xC0, 0xAB, 0x00, 0x50, 0x02, 0x00}},
        // The arguments come as ch, f_type, s4, thr, len; the fields as CH, FRTYPE, ULEN, S4, THR.
        {ORBEX_COMP_FRAME_HEADER_KIND,
         DEVDB_BLOCK_COMP_FRAME_HDR,
         COMP_LAYOUT,
         1,
         [](auto& l, uint8_t* d) { write_comp_frame_header(l, 2, 7, 1, 5, 0x1234, 1, 3, d); },
         {2, 7, 0x1234, 1, 5, 1, 3},
         {0x72, 0x34, 0x12, 0xDB}},
        {ORBEX_COMP_FRAME_HEADER_KIND,
         DEVDB_BLOCK_COMP_FRAME_HDR,
         COMP_LAYOUT,
         1,
         [](auto& l, uint8_t* d) { write_comp_frame_header(l, 1, 0, 0, 0, 0xFFFF, 0, 0, d); },
         {1, 0, 0xFFFF, 0, 0, 0, 0},
         {0x01, 0xFF, 0xFF, 0x00}},
        {ORBEX_ERAM_HEADER_KIND,
         DEVDB_BLOCK_ERAM_HEADER,
         ERAM_LAYOUT,
         1,
         [](auto& l, uint8_t* d) { write_eram_header(l, 0xBEEF, 9, 0x5A, 3, d); },
         {0xBEEF, 9, 0x5A, 3},
         {0xEF, 0xBE, 0xA9, 0x35}},
    };
    for (const CASE& c : cases) {
        HEADER_BLOCK block(c.block_type, c.layout, {.words = c.words});
        ORBEX_HEADER_WIDTHS layout_widths(c.kind);
        const ORBEX_HEADER_LAYOUT layout(layout_widths, block.get());
        BYTES by_layout(4 * c.words);
        c.write(layout, by_layout.data());
        EXPECT_EQ(by_layout, c.expected) << c.kind.dyn_name;

        ORBEX_HEADER_WIDTHS option_widths(c.kind);
        BYTES by_options(4 * c.words);
        write_packet_header(option_widths, block.get(), c.values, by_options.data());
        EXPECT_EQ(by_options, c.expected) << c.kind.dyn_name;
    }
}

// The process-wide writers with the TALVIK sector family's header blocks, the one
// layout of the test process.
TEST(PacketHeaderWriters, ProcessWideWritersWithTheSectorLayout) {
    ASSERT_TRUE(
        DEVDB_DATA_SERVER::register_text("/mem/packet_headers/family", tk_sector_family_text(TK_HEADER_BLOCKS_TEXT)));
    std::unique_ptr<DEVDB_INFO> info(DEVDB_DATA_SERVER::get_devdb_info("/mem/packet_headers/family", false));
    DEVDB_DATA_SERVER::unregister("/mem/packet_headers/family");
    ASSERT_NE(info, nullptr);
    std::vector<std::unique_ptr<ORBEX_SBLOCK>> blocks;
    for (const DEVDB_BLOCK_INFO* record : info->get_family_info()->get_block_list()) {
        auto block =
            std::make_unique<ORBEX_SBLOCK>(record->get_block_type(), false, record->get_length(), false, nullptr);
        block->set_dyn_values(record->get_dyn_list());
        blocks.push_back(std::move(block));
    }
    ASSERT_EQ(blocks.size(), 2u);

    BYTES cnoc(4);
    write_cnoc_header(blocks[0].get(), 2, 0x2AB, 5, 0x12, 0x34, cnoc.data());
    EXPECT_EQ(cnoc, (BYTES{0x12, 0x34, 0xB5, 0xAA}));
    BYTES cnt(8, 0xFF);
    write_cnt_header(blocks[1].get(), 3, 0x123, 0xA, 0x24000, 0, cnt.data());
    EXPECT_EQ(cnt, (BYTES{0xA3, 0x23, 0xF1, 0xFF, 0x00, 0x40, 0x02, 0x00}));

    // Through layouts of the same blocks, the process-wide widths give the same bytes.
    const ORBEX_HEADER_LAYOUT cnoc_layout(orbex_cnoc_header_widths(), blocks[0].get());
    BYTES again(4);
    write_cnoc_header(cnoc_layout, 2, 0x2AB, 5, 0x12, 0x34, again.data());
    EXPECT_EQ(again, cnoc);

    // A null destination writes the block's own buffer; a null block writes nothing.
    write_cnoc_header(blocks[0].get(), 1, 0, 0, 0xFF, 0, nullptr);
    BYTES own(4);
    blocks[0]->read_block_data(own.data());
    EXPECT_EQ(own, (BYTES{0xFF, 0x00, 0x00, 0x40}));
    write_cnoc_header(nullptr, 1, 1, 1, 1, 1, cnoc.data());
    EXPECT_EQ(cnoc, (BYTES{0x12, 0x34, 0xB5, 0xAA}));
}

// Masked words, column-first values and bit offsets: the layout's runs put every bit
// where the option writer does, and leave every other bit of the destination alone.
TEST(PacketHeaderLayout, MatchesTheOptionWriterOnEveryPlacement) {
    const PLACEMENT placements[] = {
        {.words = 1},
        {.words = 2, .mask = 0x00FF00FF},
        {.words = 3, .mask = 0x0000FFFF, .bit_offset = 5},
        {.words = 4, .mask = 0xF0F0F0F0, .column_first = true},
        {.words = 17, .mask = 0x00000003, .column_first = true, .bit_offset = 1},
    };
    std::mt19937 random(7);  // 32-bit results
    for (const PLACEMENT& p : placements) {
        HEADER_BLOCK block(DEVDB_BLOCK_CNOC_HEADER, CNOC_LAYOUT, p);
        for (int round = 0; round < 8; ++round) {
            std::vector<uint32_t> values(5);
            for (uint32_t& v : values) v = static_cast<uint32_t>(random());
            BYTES by_layout(4 * p.words);
            for (uint8_t& b : by_layout) b = static_cast<uint8_t>(random());
            BYTES by_options = by_layout;

            ORBEX_HEADER_WIDTHS layout_widths(ORBEX_CNOC_HEADER_KIND);
            const ORBEX_HEADER_LAYOUT layout(layout_widths, block.get());
            layout.write(values, by_layout.data());
            ORBEX_HEADER_WIDTHS option_widths(ORBEX_CNOC_HEADER_KIND);
            write_packet_header(option_widths, block.get(), values, by_options.data());
            EXPECT_EQ(by_layout, by_options) << p.words << " words, mask " << p.mask;
            EXPECT_LE(layout.extent_bytes(), 4u * p.words);
        }
    }
}

// Both ways of writing share the width rules; each case runs on fresh widths.
class PacketHeaderWidths : public ::testing::TestWithParam<bool> {
protected:
    // Writes through a layout (parameter true) or through the option writer.
    void write(ORBEX_HEADER_WIDTHS& widths, HEADER_BLOCK& block, const std::vector<uint32_t>& values, BYTES& dest) {
        if (GetParam()) {
            ORBEX_HEADER_LAYOUT(widths, block.get()).write(values, dest.data());
        } else {
            write_packet_header(widths, block.get(), values, dest.data());
        }
    }
};

TEST_P(PacketHeaderWidths, FirstBlockFixesTheWidths) {
    ORBEX_HEADER_WIDTHS widths(ORBEX_CNOC_HEADER_KIND);
    HEADER_BLOCK first(DEVDB_BLOCK_CNOC_HEADER, CNOC_LAYOUT);
    BYTES dest(4);
    write(widths, first, {0, 0, 0, 0x1FF, 0}, dest);  // a value wider than its field is cut
    EXPECT_EQ(dest, (BYTES{0xFF, 0x00, 0x00, 0x00}));
    EXPECT_EQ(widths.width(3), 8u);

    // A later block with a wider X still gets 8 bits; one with a narrower X fails.
    HEADER_BLOCK wider(DEVDB_BLOCK_CNOC_HEADER,
                       {{DEVDB_OB_CNOC_HDR_X, 0, 10},
                        {DEVDB_OB_CNOC_HDR_Y, 10, 8},
                        {DEVDB_OB_CNOC_HDR_MSG_TYPE, 18, 4},
                        {DEVDB_OB_CNOC_HDR_LEN, 22, 10},
                        {DEVDB_OB_CNOC_HDR_SRC, 32, 2}},
                       {.words = 2});
    BYTES wide_dest(8);
    write(widths, wider, {0, 0, 0, 0x3FF, 0}, wide_dest);
    EXPECT_EQ(wide_dest, (BYTES{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    HEADER_BLOCK narrower(DEVDB_BLOCK_CNOC_HEADER, resized(CNOC_LAYOUT, DEVDB_OB_CNOC_HDR_X, 6));
    EXPECT_EQ(internal_error_text([&] {
                  write(widths, narrower, {0, 0, 0, 1, 0}, dest);
              }),
              write_text("CNOC_HDR_X", "CNOC_HEADER", "x", "x_size"));
}

TEST_P(PacketHeaderWidths, MissingFieldsNameTheirWrite) {
    ORBEX_HEADER_WIDTHS widths(ORBEX_CNOC_HEADER_KIND);
    HEADER_BLOCK no_y(DEVDB_BLOCK_CNOC_HEADER, without(CNOC_LAYOUT, DEVDB_OB_CNOC_HDR_Y));
    BYTES dest(4);
    EXPECT_EQ(internal_error_text([&] {
                  write(widths, no_y, {0, 0, 0, 0, 0}, dest);
              }),
              write_text("CNOC_HDR_Y", "CNOC_HEADER", "y", "y_size"));
    // A required field the first block lacked failed its write; a later complete block
    // fixes its width rather than leave the header without it.
    HEADER_BLOCK complete(DEVDB_BLOCK_CNOC_HEADER, CNOC_LAYOUT);
    write(widths, complete, {0, 0, 0, 0, 0xAB}, dest);
    EXPECT_EQ(dest, (BYTES{0x00, 0xAB, 0x00, 0x00}));

    ORBEX_HEADER_WIDTHS eram(ORBEX_ERAM_HEADER_KIND);
    HEADER_BLOCK no_reserved(DEVDB_BLOCK_ERAM_HEADER, without(ERAM_LAYOUT, DEVDB_OB_ERAM_HDR_RESERVED));
    EXPECT_EQ(internal_error_text([&] {
                  write(eram, no_reserved, {1, 1, 1, 0}, dest);
              }),
              write_text("ERAM_HDR_RESERVED", "ERAM_HEADER", "rsrvd", "rsrvd_size"));
}

TEST_P(PacketHeaderWidths, OptionalFieldTheFirstBlockLacksKeepsWidthZero) {
    ORBEX_HEADER_WIDTHS widths(ORBEX_CNT_HEADER_KIND);
    HEADER_BLOCK no_rsvd(DEVDB_BLOCK_CNT_HEADER, without(CNT_LAYOUT, DEVDB_OB_CNT_HDR_RSVD), {.words = 2});
    // Only the written fields' bits change; RSVD's (bits 20-31) keep the buffer's ones.
    const BYTES rsvd_untouched{0x00, 0x00, 0xF0, 0xFF, 0x00, 0x00, 0x00, 0x00};
    BYTES dest(8, 0xFF);
    write(widths, no_rsvd, {0, 0, 0, 0, 0}, dest);  // rsvd 0: nothing asked of the missing field
    EXPECT_EQ(dest, rsvd_untouched);
    EXPECT_EQ(widths.width(4), 0u);
    // A non-zero value still needs the field in the block.
    EXPECT_EQ(internal_error_text([&] {
                  write(widths, no_rsvd, {0, 0, 0, 0, 5}, dest);
              }),
              write_text("CNT_HDR_RSVD", "CNT_HEADER", "rsvd", "rsvd_size"));

    // Later blocks that have the field, at any width, write no bit of a non-zero value:
    // its cached width is 0.
    struct CASE {
        const char* name;
        std::vector<FIELD> layout;
        uint32_t rsvd;
    } cases[] = {
        {"full field", CNT_LAYOUT, 0xABC},
        {"narrower field", resized(CNT_LAYOUT, DEVDB_OB_CNT_HDR_RSVD, 4), 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        HEADER_BLOCK with_rsvd(DEVDB_BLOCK_CNT_HEADER, c.layout, {.words = 2});
        dest.assign(8, 0xFF);
        EXPECT_EQ(internal_error_text([&] {
                      write(widths, with_rsvd, {0, 0, 0, 0, c.rsvd}, dest);
                  }),
                  "(no internal error)");
        EXPECT_EQ(dest, rsvd_untouched);
        EXPECT_EQ(widths.width(4), 0u);
    }
}

// The compressed-frame header's two optional fields, lacking from its first block, keep
// width 0 alike: a later complete block writes the required fields only.
TEST_P(PacketHeaderWidths, CompressedFrameOptionalFieldsKeepWidthZero) {
    ORBEX_HEADER_WIDTHS widths(ORBEX_COMP_FRAME_HEADER_KIND);
    HEADER_BLOCK first(DEVDB_BLOCK_COMP_FRAME_HDR,
                       without(without(COMP_LAYOUT, DEVDB_OB_COMP_HDR_CHEXT), DEVDB_OB_COMP_HDR_BANK));
    BYTES dest(4, 0xFF);
    write(widths, first, {0, 0, 0, 0, 0, 0, 0}, dest);
    EXPECT_EQ(dest, (BYTES{0x00, 0x00, 0x00, 0xF0}));

    HEADER_BLOCK complete(DEVDB_BLOCK_COMP_FRAME_HDR, COMP_LAYOUT);
    dest.assign(4, 0xFF);
    // ch 1, f_type 2, len 3, s4 1, thr 5; ch_ext 3 and bank 2 leave bits 28-31 as they were.
    write(widths, complete, {1, 2, 3, 1, 5, 3, 2}, dest);
    EXPECT_EQ(dest, (BYTES{0x21, 0x03, 0x00, 0xFB}));
    EXPECT_EQ(widths.width(5), 0u);
    EXPECT_EQ(widths.width(6), 0u);
}

// An optional field the first block has is fixed there: a later block whose field is
// narrower fails a non-zero write and is left alone by a zero one.
TEST_P(PacketHeaderWidths, OptionalFieldTheFirstBlockHasIsFixedThere) {
    ORBEX_HEADER_WIDTHS widths(ORBEX_CNT_HEADER_KIND);
    HEADER_BLOCK with_rsvd(DEVDB_BLOCK_CNT_HEADER, CNT_LAYOUT, {.words = 2});
    BYTES dest(8, 0);
    write(widths, with_rsvd, {0, 0, 0, 0, 0xABC}, dest);
    EXPECT_EQ(dest, (BYTES{0x00, 0x00, 0xC0, 0xAB, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(widths.width(4), 12u);

    HEADER_BLOCK narrow_rsvd(DEVDB_BLOCK_CNT_HEADER, resized(CNT_LAYOUT, DEVDB_OB_CNT_HDR_RSVD, 4), {.words = 2});
    EXPECT_EQ(internal_error_text([&] {
                  write(widths, narrow_rsvd, {0, 0, 0, 0, 1}, dest);
              }),
              write_text("CNT_HDR_RSVD", "CNT_HEADER", "rsvd", "rsvd_size"));
    EXPECT_EQ(internal_error_text([&] { write(widths, narrow_rsvd, {0, 0, 0, 0, 0}, dest); }), "(no internal error)");
}

// A header block that reports some fields wider than their records (which hold at most
// 32 bits); its option writer then writes that many bits from the field's first bit.
class WIDENED_BLOCK : public ORBEX_SBLOCK {
public:
    WIDENED_BLOCK(uint32_t type, uint32_t words, std::map<std::string, uint32_t> widths)
        : ORBEX_SBLOCK(type, false, words, false, nullptr), m_widths(std::move(widths)) {}
    uint32_t get_option_size(const std::string& option, const std::string& dyn_name) override {
        const auto wide = m_widths.find(option);
        return wide != m_widths.end() ? wide->second : ORBEX_SBLOCK::get_option_size(option, dyn_name);
    }

private:
    std::map<std::string, uint32_t> m_widths;
};

// One CNOC field of an edge case: where it starts in the dynamic value, its record's
// bits, and the bits its block reports (0: the record's).
struct EDGE_FIELD {
    uint32_t option;
    uint32_t bit_index;
    uint32_t bit_count;
    uint32_t reported = 0;
    uint32_t width() const { return reported != 0 ? reported : bit_count; }
};

// The per-field write written out bit by bit: each field in order gets `width` bits, its
// value's 32 bits and zeros above them; bit n of the dynamic value sits on the n-th
// mask position of its words, row-first or column-first; field bits past the value's
// end are cut.
BYTES reference_write(const PLACEMENT& p, const std::vector<EDGE_FIELD>& fields, const std::vector<uint32_t>& values,
                      BYTES dest) {
    std::vector<uint32_t> positions;
    for (uint32_t b = 0; b < 32; ++b) {
        if ((p.mask >> b & 1) != 0) positions.push_back(b);
    }
    const uint64_t value_bits = uint64_t{p.words} * positions.size() - p.bit_offset;
    for (size_t f = 0; f < fields.size(); ++f) {
        for (uint64_t i = 0; i < fields[f].width(); ++i) {
            const uint64_t n = fields[f].bit_index + i;
            if (n >= value_bits) break;
            const uint64_t k = p.bit_offset + n;
            const uint64_t address = p.column_first ? 32 * (k % p.words) + positions[k / p.words]
                                                    : 32 * (k / positions.size()) + positions[k % positions.size()];
            const bool bit = i < 32 && (values[f] >> i & 1) != 0;
            dest[address / 8] = static_cast<uint8_t>((dest[address / 8] & ~(1u << address % 8)) | bit << address % 8);
        }
    }
    return dest;
}

// Fields wider than their 32-bit value, fields that run past the end of their dynamic
// value (or lie wholly past it), values wider than their fields: the resolved layout and
// the option writer both give what the per-field write gives, and no error.
TEST(PacketHeaderLayout, EdgeFieldsMatchThePerFieldWrite) {
    struct CASE {
        const char* what;
        PLACEMENT placement;
        std::vector<EDGE_FIELD> fields;  // in the writer's order: src, len, type, x, y
        BYTES expected;                  // from a destination of 0xA5 bytes; empty: not spelt out
    };
    // The CNOC fields in the first 22 bits of a 96-bit value, then LEN of `len_bits`.
    const auto len_last = [](uint32_t len_bits) {
        return std::vector<EDGE_FIELD>{{DEVDB_OB_CNOC_HDR_SRC, 20, 2},
                                       {DEVDB_OB_CNOC_HDR_LEN, 22, 10, len_bits},
                                       {DEVDB_OB_CNOC_HDR_MSG_TYPE, 16, 4},
                                       {DEVDB_OB_CNOC_HDR_X, 0, 8},
                                       {DEVDB_OB_CNOC_HDR_Y, 8, 8}};
    };
    const CASE cases[] = {
        {"LEN of 64 bits: the value, then 32 zeros",
         {.words = 3},
         len_last(64),
         {0x78, 0x56, 0x35, 0x9E, 0x15, 0x8D, 0x04, 0x00, 0x00, 0x00, 0x80, 0xA5}},
        {"LEN of 200 bits, cut at the value's 96 bits",
         {.words = 3},
         len_last(200),
         {0x78, 0x56, 0x35, 0x9E, 0x15, 0x8D, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"a 16-bit value: LEN runs past its end, SRC lies wholly past it",
         {.words = 1, .mask = 0x0000FFFF},
         {{DEVDB_OB_CNOC_HDR_SRC, 30, 2},
          {DEVDB_OB_CNOC_HDR_LEN, 14, 10},
          {DEVDB_OB_CNOC_HDR_MSG_TYPE, 12, 2},
          {DEVDB_OB_CNOC_HDR_X, 0, 8},
          {DEVDB_OB_CNOC_HDR_Y, 8, 4}},
         {0x78, 0x16, 0xA5, 0xA5}},
        {"masked words with a wide field running past the value",
         {.words = 2, .mask = 0x00FF00FF, .bit_offset = 3},
         {{DEVDB_OB_CNOC_HDR_SRC, 0, 2},
          {DEVDB_OB_CNOC_HDR_LEN, 20, 10, 40},
          {DEVDB_OB_CNOC_HDR_MSG_TYPE, 2, 4},
          {DEVDB_OB_CNOC_HDR_X, 6, 8},
          {DEVDB_OB_CNOC_HDR_Y, 14, 6}},
         {}},
        {"column-first with a wide field",
         {.words = 4, .mask = 0xF0F0F0F0, .column_first = true},
         {{DEVDB_OB_CNOC_HDR_SRC, 0, 2},
          {DEVDB_OB_CNOC_HDR_LEN, 2, 10, 36},
          {DEVDB_OB_CNOC_HDR_MSG_TYPE, 38, 4},
          {DEVDB_OB_CNOC_HDR_X, 42, 8},
          {DEVDB_OB_CNOC_HDR_Y, 50, 8}},
         {}},
    };
    // Every value is wider than its field but LEN's.
    const std::vector<uint32_t> values{0xFFFFFFFF, 0x12345678, 0xFFFFFFF5, 0xABCDEF78, 0xFFFFFF56};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const PLACEMENT& p = c.placement;
        DEVDB_BLOCK_INFO record(DEVDB_BLOCK_CNOC_HEADER, true, p.words, false, false);
        DEVDB_DYN_DATA* dyn = record.add_dyn_value(std::make_unique<DEVDB_DYN_DATA>(
            DEVDB_DYN_DATA_CNOC_HEADER, 0, p.bit_offset,
            p.words * static_cast<uint32_t>(std::popcount(p.mask)) - p.bit_offset, p.mask, p.column_first));
        std::map<std::string, uint32_t> reported;
        for (const EDGE_FIELD& f : c.fields) {
            dyn->add_option(f.option, f.bit_index, 0, f.bit_count, 0, 0);
            if (f.reported != 0) reported[s_option_bit_type_names[f.option]] = f.reported;
        }
        WIDENED_BLOCK block(DEVDB_BLOCK_CNOC_HEADER, p.words, reported);
        block.set_dyn_values(record.get_dyn_list());

        const BYTES start(4 * p.words, 0xA5);
        const BYTES expected = reference_write(p, c.fields, values, start);
        if (!c.expected.empty()) {
            EXPECT_EQ(expected, c.expected);
        }

        ORBEX_HEADER_WIDTHS layout_widths(ORBEX_CNOC_HEADER_KIND);
        BYTES by_layout = start;
        EXPECT_EQ(internal_error_text([&] {
                      const ORBEX_HEADER_LAYOUT layout(layout_widths, &block);
                      layout.write(values, by_layout.data());
                      EXPECT_LE(layout.extent_bytes(), 4u * p.words);
                  }),
                  "(no internal error)");
        EXPECT_EQ(by_layout, expected);

        ORBEX_HEADER_WIDTHS option_widths(ORBEX_CNOC_HEADER_KIND);
        BYTES by_options = start;
        EXPECT_EQ(internal_error_text([&] { write_packet_header(option_widths, &block, values, by_options.data()); }),
                  "(no internal error)");
        EXPECT_EQ(by_options, expected);
    }
}

// A CNOC header block whose option writer puts bit i of an option on the buffer bits
// listed for it - none, one or several, shared between bits and options at will - in
// bit order, the last bit written on a buffer bit staying, as the block's own writer
// does along a dynamic value.
class MAPPED_BLOCK : public ORBEX_SBLOCK {
public:
    using LANDINGS = std::map<std::string, std::vector<std::vector<uint32_t>>>;
    MAPPED_BLOCK(uint32_t words, LANDINGS landings)
        : ORBEX_SBLOCK(DEVDB_BLOCK_CNOC_HEADER, false, words, false, nullptr), m_landings(std::move(landings)) {}
    uint32_t get_option_size(const std::string& option, const std::string&) override {
        const auto found = m_landings.find(option);
        return found != m_landings.end() ? static_cast<uint32_t>(found->second.size()) : 0;
    }
    uint32_t get_dyn_value_size(const std::string&) override { return UINT32_MAX; }
    ORBEX_ERROR_CODE write_option_bits(const std::string& option, const std::string&, const uint8_t* src,
                                       uint32_t count, uint8_t* dest) override {
        const std::vector<std::vector<uint32_t>>& bits = m_landings.at(option);
        if (count > bits.size()) return ORBEX_ERR_OPTION_TOO_WIDE;
        for (uint32_t i = 0; i < count; ++i) {
            const bool bit = (src[i / 8] >> i % 8 & 1) != 0;
            for (const uint32_t d : bits[i]) {
                dest[d / 8] = static_cast<uint8_t>((dest[d / 8] & ~(1u << d % 8)) | bit << d % 8);
            }
        }
        return ORBEX_NO_ERROR;
    }

private:
    LANDINGS m_landings;
};

// The per-bit form of a layout: each field bit is written alone (the bits below it as
// zeros) into a cleared buffer, and where it shows is where it lands; each field then
// puts its value's bits, zeros past bit 31, on their landings in bit order.
BYTES per_bit_layout_write(ORBEX_IBLOCK& block, const ORBEX_HEADER_KIND& kind, const ORBEX_HEADER_WIDTHS& widths,
                           const std::vector<uint32_t>& values, BYTES dest) {
    for (size_t f = 0; f < kind.fields.size(); ++f) {
        const uint64_t bits = std::min<uint64_t>(
            {widths.width(f), block.get_dyn_value_size(kind.dyn_name), uint64_t{block.get_block_size()} * 8});
        for (uint32_t b = 0; b < bits; ++b) {
            BYTES probe((b + 8) / 8);
            probe[b / 8] = static_cast<uint8_t>(1u << b % 8);
            BYTES scratch(block.get_block_size());
            EXPECT_EQ(
                block.write_option_bits(kind.fields[f].option, kind.dyn_name, probe.data(), b + 1, scratch.data()),
                ORBEX_NO_ERROR);
            const bool bit = b < 32 && (values[f] >> b & 1) != 0;
            for (uint32_t d = 0; d < 8 * scratch.size(); ++d) {
                if ((scratch[d / 8] >> d % 8 & 1) == 0) continue;
                dest[d / 8] = static_cast<uint8_t>((dest[d / 8] & ~(1u << d % 8)) | bit << d % 8);
            }
        }
    }
    return dest;
}

// Random landings over a three-word block, so that field bits share buffer bits, land
// twice or nowhere, and fields overlap; fields up to 40 bits wide. A layout resolved
// with the block's widths, and one whose widths a narrower block fixed (fixed before or
// after the layout was resolved), write what the per-bit form writes.
TEST(PacketHeaderLayout, MatchesThePerBitFormOnSharedAndScatteredLandings) {
    constexpr uint32_t WORDS = 3;
    std::mt19937 random(11);  // 32-bit results
    const auto pick = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        MAPPED_BLOCK::LANDINGS wide;
        MAPPED_BLOCK::LANDINGS narrow;
        for (const ORBEX_HEADER_FIELD& field : ORBEX_CNOC_HEADER_KIND.fields) {
            std::vector<std::vector<uint32_t>>& bits = wide[field.option];
            bits.resize(1 + pick(40));
            for (std::vector<uint32_t>& landings : bits) {
                const uint32_t count = std::array<uint32_t, 8>{0, 1, 1, 1, 1, 1, 2, 2}[pick(8)];
                for (uint32_t n = 0; n < count; ++n) landings.push_back(pick(32 * WORDS));
            }
            narrow[field.option].resize(1 + pick(static_cast<uint32_t>(bits.size())));
        }
        std::vector<uint32_t> values(ORBEX_CNOC_HEADER_KIND.fields.size());
        for (uint32_t& v : values) v = static_cast<uint32_t>(random());
        BYTES start(4 * WORDS);
        for (uint8_t& b : start) b = static_cast<uint8_t>(random());
        MAPPED_BLOCK block(WORDS, wide);
        MAPPED_BLOCK narrower(WORDS, narrow);

        ORBEX_HEADER_WIDTHS own_widths(ORBEX_CNOC_HEADER_KIND);
        const ORBEX_HEADER_LAYOUT own(own_widths, &block);
        BYTES by_layout = start;
        own.write(values, by_layout.data());
        EXPECT_EQ(by_layout, per_bit_layout_write(block, ORBEX_CNOC_HEADER_KIND, own_widths, values, start));

        ORBEX_HEADER_WIDTHS narrow_widths(ORBEX_CNOC_HEADER_KIND);
        const ORBEX_HEADER_LAYOUT resolved_before(narrow_widths, &block);
        BYTES scrap = start;
        write_packet_header(narrow_widths, &narrower, values, scrap.data());
        const ORBEX_HEADER_LAYOUT resolved_after(narrow_widths, &block);
        const BYTES expected = per_bit_layout_write(block, ORBEX_CNOC_HEADER_KIND, narrow_widths, values, start);
        for (const ORBEX_HEADER_LAYOUT* layout : {&resolved_before, &resolved_after}) {
            BYTES by_narrowed = start;
            layout->write(values, by_narrowed.data());
            EXPECT_EQ(by_narrowed, expected);
        }
    }
}

// A LEN field of 2^20 bits over the whole of a 256 KB CNOC header block, column-first
// so that each of its bits is placed on its own: the layout resolves within the memory
// cap (and in a normal test run's time) and writes what the option writer writes.
TEST(PacketHeaderLayoutAllocBounds, FieldAsWideAsALargeBlock) {
    if (const char* reason = memory_cap_not_set_reason()) GTEST_SKIP() << reason;
    constexpr uint32_t LEN_BITS = uint32_t{1} << 20;
    const std::string outcome = memory_cap_detail::run_capped([&]() -> std::string {
        HEADER_BLOCK block(DEVDB_BLOCK_CNOC_HEADER,
                           {{DEVDB_OB_CNOC_HDR_X, 0, 8},
                            {DEVDB_OB_CNOC_HDR_Y, 8, 8},
                            {DEVDB_OB_CNOC_HDR_MSG_TYPE, 16, 4},
                            {DEVDB_OB_CNOC_HDR_LEN, 0, LEN_BITS},
                            {DEVDB_OB_CNOC_HDR_SRC, 20, 2}},
                           {.words = LEN_BITS / 16, .mask = 0x0F0F0F0F, .column_first = true});
        const std::vector<uint32_t> values{1, 0x89ABCDEF, 5, 0x12, 0x34};
        const BYTES start(block.get()->get_block_size(), 0xA5);
        BYTES by_layout = start;
        BYTES by_options = start;
        uint64_t extent = 0;
        const std::string failure = internal_error_text([&] {
            ORBEX_HEADER_WIDTHS layout_widths(ORBEX_CNOC_HEADER_KIND);
            const ORBEX_HEADER_LAYOUT layout(layout_widths, block.get());
            layout.write(values, by_layout.data());
            extent = layout.extent_bytes();
            ORBEX_HEADER_WIDTHS option_widths(ORBEX_CNOC_HEADER_KIND);
            write_packet_header(option_widths, block.get(), values, by_options.data());
        });
        return failure + ", extent " + std::to_string(extent) + (by_layout == by_options ? ", same" : ", different");
    });
    EXPECT_EQ(outcome, "(no internal error), extent 262144, same");
}

TEST(PacketHeaderLayout, NullBlockAndWrongKind) {
    ORBEX_HEADER_WIDTHS widths(ORBEX_CNOC_HEADER_KIND);
    const ORBEX_HEADER_LAYOUT none(widths, nullptr);
    BYTES dest(4, 0x5A);
    write_cnoc_header(none, 1, 1, 1, 1, 1, dest.data());
    EXPECT_EQ(dest, BYTES(4, 0x5A));
    EXPECT_EQ(widths.width(0), 0u);  // nothing was written, nothing fixed

    HEADER_BLOCK block(DEVDB_BLOCK_CNOC_HEADER, CNOC_LAYOUT);
    const ORBEX_HEADER_LAYOUT cnoc(widths, block.get());
    EXPECT_EQ(internal_error_text([&] { write_cnt_header(cnoc, 1, 1, 1, 1, 1, dest.data()); }),
              "layout.kind() == header kind");
    EXPECT_EQ(internal_error_text([&] { write_cnoc_header(cnoc, 1, 1, 1, 1, 1, nullptr); }), "dest != NULL");
}

// A CNOC header at byte 0 and a CNT header at byte 4 of a 12-byte frame, written once
// per frame or stamped from one take: the same bits, the same failure and the same fixed
// widths, on frames filled beforehand with anything. An earlier write (when its blocks
// are given) fixes widths first.
struct STAMP_CASE {
    const char* name;
    std::vector<FIELD> earlier_cnoc;  // empty: the stamped writes are the first ones
    std::vector<FIELD> earlier_cnt;
    std::vector<FIELD> cnoc;
    std::vector<FIELD> cnt;
    std::vector<uint32_t> cnt_values;
};

struct STAMP_RESULT {
    std::vector<BYTES> frames;
    std::string failure;
    std::vector<uint32_t> widths;

    bool operator==(const STAMP_RESULT&) const = default;
};

constexpr size_t STAMP_FRAME_BYTES = 12;
const std::vector<uint8_t> FRAME_FILLS{0x00, 0xFF, 0xA5, 0x3C};

STAMP_RESULT write_frames(const STAMP_CASE& c, bool stamped) {
    ORBEX_HEADER_WIDTHS cnoc_widths(ORBEX_CNOC_HEADER_KIND);
    ORBEX_HEADER_WIDTHS cnt_widths(ORBEX_CNT_HEADER_KIND);
    if (!c.earlier_cnoc.empty()) {
        HEADER_BLOCK cnoc(DEVDB_BLOCK_CNOC_HEADER, c.earlier_cnoc);
        HEADER_BLOCK cnt(DEVDB_BLOCK_CNT_HEADER, c.earlier_cnt, {.words = 2});
        BYTES scratch(8);
        ORBEX_HEADER_LAYOUT(cnoc_widths, cnoc.get()).write(std::vector<uint32_t>{1, 2, 3, 4, 5}, scratch.data());
        ORBEX_HEADER_LAYOUT(cnt_widths, cnt.get()).write(std::vector<uint32_t>{1, 2, 3, 4, 0}, scratch.data());
    }
    HEADER_BLOCK cnoc(DEVDB_BLOCK_CNOC_HEADER, c.cnoc);
    HEADER_BLOCK cnt(DEVDB_BLOCK_CNT_HEADER, c.cnt, {.words = 2});
    const ORBEX_HEADER_LAYOUT cnoc_layout(cnoc_widths, cnoc.get());
    const ORBEX_HEADER_LAYOUT cnt_layout(cnt_widths, cnt.get());
    auto write_headers = [&](std::span<uint8_t> frame) {
        cnoc_layout.write(std::vector<uint32_t>{0, 0x2AB, 0, 0xFF, 0x34}, frame.data());
        cnt_layout.write(c.cnt_values, frame.data() + 4);
    };

    STAMP_RESULT result;
    std::optional<ORBEX_HEADER_STAMP> stamp;
    if (stamped) {
        result.failure =
            internal_error_text([&] { stamp = ORBEX_HEADER_STAMP::take(STAMP_FRAME_BYTES, write_headers); });
    }
    for (const uint8_t fill : FRAME_FILLS) {
        BYTES frame(STAMP_FRAME_BYTES, fill);
        if (!stamped) {
            result.failure = internal_error_text([&] { write_headers(frame); });
        } else if (stamp) {
            stamp->apply(frame);
        }
        result.frames.push_back(frame);
    }
    for (size_t i = 0; i < ORBEX_CNOC_HEADER_KIND.fields.size(); ++i) result.widths.push_back(cnoc_widths.width(i));
    for (size_t i = 0; i < ORBEX_CNT_HEADER_KIND.fields.size(); ++i) result.widths.push_back(cnt_widths.width(i));
    return result;
}

TEST(PacketHeaderStamp, EqualsWritingEveryFrame) {
    const std::vector<FIELD> cnt_without_rsvd = without(CNT_LAYOUT, DEVDB_OB_CNT_HDR_RSVD);
    const std::vector<STAMP_CASE> cases{
        {"first writes fix the widths", {}, {}, CNOC_LAYOUT, CNT_LAYOUT, {3, 0x123, 0xA, 0x24000, 0}},
        // X fixed at 6 bits: the stamped 8-bit X gets 6 bits and its top two stay as filled.
        {"narrower widths fixed earlier",
         resized(CNOC_LAYOUT, DEVDB_OB_CNOC_HDR_X, 6),
         CNT_LAYOUT,
         CNOC_LAYOUT,
         CNT_LAYOUT,
         {3, 0x123, 0xA, 0x24000, 0}},
        {"field narrower than fixed",
         CNOC_LAYOUT,
         CNT_LAYOUT,
         resized(CNOC_LAYOUT, DEVDB_OB_CNOC_HDR_X, 6),
         CNT_LAYOUT,
         {3, 0x123, 0xA, 0x24000, 0}},
        {"optional field the first block lacked",
         CNOC_LAYOUT,
         cnt_without_rsvd,
         CNOC_LAYOUT,
         CNT_LAYOUT,
         {3, 0x123, 0xA, 0x24000, 0xABC}},
        {"optional field left alone",
         CNOC_LAYOUT,
         cnt_without_rsvd,
         CNOC_LAYOUT,
         cnt_without_rsvd,
         {3, 0x123, 0xA, 0x24000, 0}},
        {"optional field missing",
         CNOC_LAYOUT,
         cnt_without_rsvd,
         CNOC_LAYOUT,
         cnt_without_rsvd,
         {3, 0x123, 0xA, 0x24000, 5}},
    };
    for (const STAMP_CASE& c : cases) {
        const STAMP_RESULT direct = write_frames(c, false);
        const STAMP_RESULT stamped = write_frames(c, true);
        EXPECT_EQ(stamped.failure, direct.failure) << c.name;
        // A failed write leaves no frame to compare: the frame being built is dropped.
        if (direct.failure == "(no internal error)") {
            EXPECT_EQ(stamped.frames, direct.frames) << c.name;
        }
        EXPECT_EQ(stamped.widths, direct.widths) << c.name;
    }
    // The failing cases name the write of the failing field.
    EXPECT_EQ(write_frames(cases[2], true).failure, write_text("CNOC_HDR_X", "CNOC_HEADER", "x", "x_size"));
    EXPECT_EQ(write_frames(cases[5], true).failure, write_text("CNT_HDR_RSVD", "CNT_HEADER", "rsvd", "rsvd_size"));
}

TEST(PacketHeaderStamp, FrameOfAnotherSize) {
    const ORBEX_HEADER_STAMP stamp = ORBEX_HEADER_STAMP::take(4, [](std::span<uint8_t> frame) { frame[1] = 0x5A; });
    BYTES frame(4, 0xFF);
    stamp.apply(frame);
    EXPECT_EQ(frame, (BYTES{0xFF, 0x5A, 0xFF, 0xFF}));
    BYTES longer(5);
    EXPECT_EQ(internal_error_text([&] { stamp.apply(longer); }), "dest.size() == stamp size");
}

INSTANTIATE_TEST_SUITE_P(PacketHeaderWidthsBy, PacketHeaderWidths, ::testing::Bool());

}  // namespace
