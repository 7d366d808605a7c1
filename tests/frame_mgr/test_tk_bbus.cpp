// The TK block-bus frame manager on small sectors described in memory: the sector's row
// of chain sizes, the frame layout with and without packet headers, the masked frames of
// chain 0, frame counts and ranges, the header block's last header, the description and
// data faults it refuses, and the expected-data image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "orbex/core/orbex_frame.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/temp_file.h"
#include "tests/fixtures/tk_bbus_reference.h"
#include "tests/fixtures/tk_bbus_sector.h"
#include "tests/fixtures/tk_frame_fields.h"

namespace {

// The block-bus header of the fixture's default layout.
struct BBUS {
    uint32_t ch, op, sdl;
    bool operator==(const BBUS&) const = default;
};
BBUS bbus_at(const BYTES& core, size_t offset) {
    const uint32_t w = u32_at(core, offset);
    return {(w >> 16) & 0xF, (w >> 20) & 0xF, w & 0xFFFF};
}

void set_chains(ORBEX_DBLOCK& block, const BYTES& data, uint32_t bits) {
    block.set_data(ORBEX_DATA_BBUS, data.data(), bits, nullptr);
}

// The chain as a frame carries it: its last bit first, from byte `at` of the core.
TK_BBUS_BITS chain_in_frame(const BYTES& core, uint64_t at, uint32_t bits) {
    const TK_BBUS_BITS sent = tk_bbus_bits_at(core.data(), at * 8, bits);
    return TK_BBUS_BITS(sent.rbegin(), sent.rend());
}

std::vector<ORBEX_TK_BBUS_SEGMENT> default_segments() {
    return {{4, 0}, {3, 2}, {3, 3}};
}

TEST(TkBbusChains, TheSectorsRowOfChainSizes) {
    struct CASE {
        uint32_t x, y, x_count, rows;
        std::vector<uint32_t> chains;
        uint64_t expected_bits;
    };
    const CASE cases[] = {
        {1, 1, 3, 6, {10, 7}, 24},  // row 4; chain 1 starts at byte 2
        {2, 0, 3, 6, {10, 7}, 24},  // row 2
        {0, 2, 2, 6, {10, 8, 1, 0, 33}, 16 + 8 + 8 + 0 + 40},
    };
    for (const CASE& c : cases) {
        TK_BBUS_SPEC spec;
        spec.x = c.x;
        spec.y = c.y;
        spec.x_count = c.x_count;
        spec.row_count = c.rows;
        spec.chains = c.chains;
        TK_BBUS_SECTOR sector(spec);
        ASSERT_NE(sector.mgr, nullptr);
        EXPECT_EQ(sector.mgr->chain_sizes(), c.chains) << spec.chain_row();
        EXPECT_EQ(sector.mgr->expected_size(), c.expected_bits);
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), c.chains.size());
    }
}

// Header-block layouts: the block's bytes go into the frame whole (it starts as all
// ones), with the three fields wherever the description puts them.
struct HEADER_LAYOUT {
    const char* name;
    uint32_t bits;
    bool crc;
    std::string options;
    uint32_t sdl_at, ch_at, ch_bits, op_at, op_bits;  // op_bits 0: no operation field
};

BYTES expected_bbus_header(const HEADER_LAYOUT& l, uint32_t crc_word, const BBUS& fields) {
    BYTES bytes((l.bits + 31) / 32 * 4, 0xFF);
    auto put = [&](uint32_t at, uint32_t count, uint32_t value) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t& b = bytes[(at + i) / 8];
            const uint8_t bit = static_cast<uint8_t>(1u << ((at + i) % 8));
            b = ((value >> i) & 1) != 0 ? (b | bit) : (b & ~bit);
        }
    };
    put(l.sdl_at, 16, fields.sdl);
    put(l.ch_at, l.ch_bits, fields.ch);
    put(l.op_at, l.op_bits, fields.op);
    if (l.crc) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(crc_word >> (8 * i)));
    }
    return bytes;
}

// partial_process(0, 1) over chains of 10 and 7 bits: the three masking passes of chain
// 0, then chains 0 and 1 in full. Each frame: [CNOC][CNT] when headers are wanted, the
// block-bus header, the chain last bit first, zeros up to a 4-byte boundary.
TEST(TkBbusFrames, LayoutOfEveryFrame) {
    const HEADER_LAYOUT layouts[] = {
        {"one word", 32, false, TK_BBUS_HEADER_OPTIONS, 0, 16, 4, 20, 4},
        {"one word and a CRC word", 32, true, TK_BBUS_HEADER_OPTIONS, 0, 16, 4, 20, 4},
        {"two words, length in the second", 64, false,
         R"(option { type: "BBUS_HDR_CH" bit_index: 0 bit_count: 2 }
            option { type: "BBUS_HDR_OP" bit_index: 2 bit_count: 2 }
            option { type: "BBUS_HDR_SDL" bit_index: 37 bit_count: 16 })",
         37, 0, 2, 2, 2},
        // Without an operation field the masked and full writes differ only in data.
        {"no operation field", 32, false,
         R"(option { type: "BBUS_HDR_SDL" bit_index: 0 bit_count: 16 }
            option { type: "BBUS_HDR_CH" bit_index: 16 bit_count: 4 })",
         0, 16, 4, 20, 0},
    };
    const BYTES data = pattern(3, 7);
    for (const HEADER_LAYOUT& layout : layouts) {
        for (const bool headers : {true, false}) {
            SCOPED_TRACE(std::string(layout.name) + (headers ? " with headers" : " without headers"));
            TK_BBUS_SPEC spec;
            spec.bbus_header_bits = layout.bits;
            spec.bbus_header_crc = layout.crc;
            spec.bbus_header_options = layout.options;
            TK_BBUS_SECTOR sector(spec);
            sector.param().tk_bypass_lsm = headers ? 0 : 1;
            set_chains(*sector.block, data, 24);
            ASSERT_TRUE(sector.block->partial_process(0, 1));
            ASSERT_EQ(sector.block->get_number_of_frames(), 5u);

            struct FRAME {
                uint32_t chain, pass;
            };
            const FRAME frames[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}};
            const uint32_t header_bytes = (layout.bits + 31) / 32 * 4 + (layout.crc ? 4 : 0);
            const uint32_t bbus_at = headers ? 12 : 0;
            const uint32_t chain_at = bbus_at + header_bytes;
            for (uint32_t f = 0; f < 5; ++f) {
                SCOPED_TRACE("frame " + std::to_string(f));
                const FRAME& frame = frames[f];
                const uint32_t bits = frame.chain == 0 ? 10 : 7;
                const BYTES core = core_of(*sector.block, f);
                const uint32_t core_size = (chain_at + (bits + 7) / 8 + 3) / 4 * 4;
                ASSERT_EQ(core.size(), core_size);
                if (headers) {
                    EXPECT_EQ(cnoc_at(core, 0), (CNOC{1, 1, 0, core_size, 0}));
                    EXPECT_EQ(cnt_at(core, 4), (CNT{6, 2, 1, 0, 0}));
                }
                const BBUS fields{frame.chain == 0 ? 2u : 3u, frame.pass == 3 ? 0u : 3u, bits};
                EXPECT_EQ(BYTES(core.begin() + bbus_at, core.begin() + chain_at),
                          expected_bbus_header(layout, sector.bbus_header->get_crc_word(), fields));

                TK_BBUS_BITS chain = tk_bbus_bits_at(data.data(), frame.chain == 0 ? 0 : 16, bits);
                if (frame.pass < 3) chain = tk_bbus_reference_mask(chain, default_segments(), frame.pass, {});
                EXPECT_EQ(chain_in_frame(core, chain_at, bits), chain);
                const uint64_t end = uint64_t{chain_at} * 8 + bits;
                EXPECT_EQ(tk_bbus_bits_at(core.data(), end, core.size() * 8 - end),
                          TK_BBUS_BITS(core.size() * 8 - end, false));
            }
        }
    }
}

// Five chains; the header fields tell each frame's chain (channel 2 for chain 0, else
// 3), pass (operation 3 masked, 0 full) and length.
TEST(TkBbusFrames, CountsAndRanges) {
    struct CASE {
        const char* name;
        int32_t qb_4cnoc;
        bool whole;  // process; else partial_process(first, last)
        uint32_t first, last;
        bool result;
        std::vector<BBUS> frames;
    };
    const BBUS m0{2, 3, 10};
    const BBUS c0{2, 0, 10};
    const CASE cases[] = {
        {"process", 0, true, 0, 0, true, {m0, m0, m0, c0}},
        {"all chains", 0, false, 0, 4, true, {m0, m0, m0, c0, {3, 0, 8}, {3, 0, 9}, {3, 0, 16}, {3, 0, 3}}},
        {"a range", 0, false, 2, 3, true, {m0, m0, m0, {3, 0, 9}, {3, 0, 16}}},
        {"an empty range", 0, false, 3, 1, true, {m0, m0, m0}},
        {"past the chains", 0, false, 0, 5, false, {}},
        {"one masking pass for QB", 1, true, 0, 0, true, {m0, c0}},
        {"one masking pass for QB, a range", 1, false, 4, 4, true, {m0, {3, 0, 3}}},
        {"only qb_4cnoc 1 drops passes", 2, true, 0, 0, true, {m0, m0, m0, c0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_BBUS_SPEC spec;
        spec.chains = {10, 8, 9, 16, 3};
        TK_BBUS_SECTOR sector(spec);
        sector.param().qb_4cnoc = c.qb_4cnoc;
        const BYTES data = pattern(2 + 1 + 2 + 2 + 1, 3);
        set_chains(*sector.block, data, 64);
        const bool result = c.whole ? sector.block->process(false) : sector.block->partial_process(c.first, c.last);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(sector.block->get_number_of_frames(), c.frames.size());
        for (uint32_t f = 0; f < c.frames.size(); ++f)
            EXPECT_EQ(bbus_at(core_of(*sector.block, f), 12), c.frames[f]) << "frame " << f;
    }
}

TEST(TkBbusFrames, WithoutDataAndRebuilding) {
    TK_BBUS_SECTOR sector(TK_BBUS_SPEC{});
    sector.block->add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(sector.block->process(false));  // no data: the old frames go, none come
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
    EXPECT_TRUE(sector.block->partial_process(0, 9));
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);

    const BYTES data = pattern(3, 1);
    set_chains(*sector.block, data, 24);
    EXPECT_TRUE(sector.block->process(false));
    EXPECT_TRUE(sector.block->process(false));
    EXPECT_EQ(sector.block->get_number_of_frames(), 4u);
    sector.block->overwrite_frame_count(1);
    EXPECT_EQ(sector.block->get_number_of_potential_frames(), 2u);
    EXPECT_TRUE(sector.block->process(false));
    EXPECT_EQ(sector.block->get_number_of_frames(), 4u);
}

// The header block is left holding the header of the last frame built.
TEST(TkBbusFrames, HeaderBlockHoldsTheLastHeader) {
    TK_BBUS_SECTOR sector(TK_BBUS_SPEC{});
    const BYTES data = pattern(3, 2);
    set_chains(*sector.block, data, 24);
    auto read = [&](const char* option) {
        uint32_t value = 0;
        sector.bbus_header->read_option_bits(option, "BBUS_HEADER", reinterpret_cast<uint8_t*>(&value),
                                             sector.bbus_header->get_option_size(option, "BBUS_HEADER"));
        return value;
    };
    ASSERT_TRUE(sector.block->partial_process(0, 1));
    EXPECT_EQ((BBUS{read("BBUS_HDR_CH"), read("BBUS_HDR_OP"), read("BBUS_HDR_SDL")}), (BBUS{3, 0, 7}));
    ASSERT_TRUE(sector.block->partial_process(0, 0));
    EXPECT_EQ((BBUS{read("BBUS_HDR_CH"), read("BBUS_HDR_OP"), read("BBUS_HDR_SDL")}), (BBUS{2, 0, 10}));
    // The block's other bits are untouched.
    EXPECT_EQ(sector.bbus_header->get_dword_data(0) >> 24, 0xFFu);
}

// Overwrite values name a sector (x in bits 28-31, y in bits 24-27) and a bit of chain
// 0; the first masking pass sets this sector's bits, the others leave them.
TEST(TkBbusFrames, OverwriteBitsOfThisSectorOnly) {
    TK_BBUS_SPEC spec;
    spec.overwrite = std::vector<uint32_t>{
        0x11000000u | 9, 0x21000000u | 3, 0x10000000u | 4, 0x11000000u | 0, 0x01000000u | 0xFFFFF,
    };
    TK_BBUS_SECTOR sector(spec);
    EXPECT_EQ(sector.mgr->overwrite_bits(), (std::vector<uint32_t>{9, 0}));
    const BYTES data(3, 0);
    set_chains(*sector.block, data, 24);
    ASSERT_TRUE(sector.block->process(false));
    const TK_BBUS_BITS expected[] = {tk_bbus_bits("1000000001"), tk_bbus_bits("0000000000"), tk_bbus_bits("0000000000"),
                                     tk_bbus_bits("0000000000")};
    for (uint32_t f = 0; f < 4; ++f) EXPECT_EQ(chain_in_frame(core_of(*sector.block, f), 16, 10), expected[f]) << f;
}

// Description faults found when the generator loads the sector.
TEST(TkBbusFaults, InitRefusesBrokenDescriptions) {
    using EDIT = std::function<void(TK_BBUS_SPEC&)>;
    struct CASE {
        const char* name;
        EDIT edit;
        std::string text;
    };
    const CASE cases[] = {
        {"no chain sizes", [](auto& s) { s.chain_sizes_arg = false; }, "arg != NULL"},
        {"chain count and table width differ", [](auto& s) { s.bit_count = 3; }, "arg_width == m_total_frames"},
        {"no row for the sector", [](auto& s) { s.row_count = 4; },
         "BBUS_CHAIN_SIZES has no row 4 for the sector at 1, 1 (4 rows)"},
        {"no chains", [](auto& s) { s.chains.clear(); },
         "BBUS_CHAIN_SIZES has no row 4 for the sector at 1, 1 (0 rows)"},
        {"variants without segments", [](auto& s) { s.segments.reset(); }, "arg != NULL"},
        {"segments of two columns", [](auto& s) { s.segments = "width: 2 values: [10, 0]"; }, "arg_width == 3"},
        {"segments past a variant", [](auto& s) { s.segments = "width: 3 values: [4, 0, 0, 7, 1, 0]"; },
         "DEVDB incorrect bbus variant size"},
        {"segments after the last variant", [](auto& s) { s.segments = "width: 3 values: [10, 0, 0, 1, 0, 0]"; },
         "DEVDB incorrect bbus segment chain size"},
        {"overwrite table of two columns",
         [](auto& s) {
             s.overwrite = std::vector<uint32_t>{1, 2};
             s.overwrite_width = 2;
         },
         "arg_width == 1"},
        {"overwrite bit past chain 0", [](auto& s) { s.overwrite = std::vector<uint32_t>{0x11000000u | 10}; },
         "(val & 0xFFFFF) < m_chain_sizes[0]"},
        {"no block-bus header block", [](auto& s) { s.bbus_header_block = false; },
         "m_bbus_hdr_blk != NULL && m_cnt_blk != NULL && m_cnoc_blk != NULL"},
    };
    for (const CASE& c : cases) {
        TK_BBUS_SPEC spec;
        c.edit(spec);
        EXPECT_EQ(internal_error_text([&] { TK_BBUS_SECTOR sector(spec); }), c.text) << c.name;
    }
}

// Faults found while frames are built, from data of the fixture's two chains.
TEST(TkBbusFaults, BuildingRefusesWrongHeadersAndData) {
    using EDIT = std::function<void(TK_BBUS_SPEC&)>;
    struct CASE {
        const char* name;
        EDIT edit;
        uint32_t data_bits;
        int32_t qb_4cnoc;
        std::string text;
    };
    const std::string size_text = "Mismatch in user data size: bbus_user_size (16 bytes) != bbus_pcf_size (24 bytes)";
    const CASE cases[] = {
        {"no channel field",
         [](auto& s) { s.bbus_header_options = R"(option { type: "BBUS_HDR_SDL" bit_index: 0 bit_count: 16 })"; }, 24,
         0, "ch_opt_size > 0"},
        {"no length field",
         [](auto& s) { s.bbus_header_options = R"(option { type: "BBUS_HDR_CH" bit_index: 0 bit_count: 4 })"; }, 24, 0,
         "sdl_size > 0"},
        {"a length field too narrow for the chain",
         [](auto& s) {
             s.bbus_header_options = R"(option { type: "BBUS_HDR_SDL" bit_index: 0 bit_count: 3 }
                                        option { type: "BBUS_HDR_CH" bit_index: 4 bit_count: 4 })";
         },
         24, 0, "BBUS_HDR_SDL (3 bits) cannot hold 10"},
        {"a channel field too narrow",
         [](auto& s) {
             s.bbus_header_options = R"(option { type: "BBUS_HDR_SDL" bit_index: 0 bit_count: 16 }
                                        option { type: "BBUS_HDR_CH" bit_index: 16 bit_count: 1 })";
         },
         24, 0, "BBUS_HDR_CH (1 bits) cannot hold 2"},
        {"no variant of chain 0's size",
         [](auto& s) {
             s.variants = {7};
             s.segments = "width: 3 values: [7, 1, 0]";
         },
         24, 0, "Variant size not found"},
        {"no clock network at all",
         [](auto& s) {
             s.variants.clear();
             s.segments.reset();
         },
         24, 0, "Variant size not found"},
        {"threes of a size not a multiple of 3", [](auto& s) { s.segments = "width: 3 values: [4, 2, 0, 6, 0, 0]"; },
         24, 0, "(seg_size % 3) == 0"},
        // Pass 1 is the one that filters in threes; QB frames skip it.
        {"threes of a size not a multiple of 3, QB",
         [](auto& s) { s.segments = "width: 3 values: [4, 2, 0, 6, 0, 0]"; }, 24, 1, "(no internal error)"},
        {"data of another size", [](auto&) {}, 16, 0, size_text},
        // Sizes are unsigned in the message too.
        {"data of the largest size", [](auto&) {}, UINT32_MAX, 0,
         "Mismatch in user data size: bbus_user_size (4294967295 bytes) != bbus_pcf_size (24 bytes)"},
    };
    const BYTES data = pattern(3, 4);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_BBUS_SPEC spec;
        c.edit(spec);
        TK_BBUS_SECTOR sector(spec);
        sector.param().qb_4cnoc = c.qb_4cnoc;
        set_chains(*sector.block, data, c.data_bits);
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.text);
    }
    // A data size that does not fit is also refused by a partial build and by the image.
    TK_BBUS_SECTOR sector(TK_BBUS_SPEC{});
    set_chains(*sector.block, data, 16);
    EXPECT_EQ(internal_error_text([&] { sector.block->partial_process(0, 1); }), size_text);
    std::string path = temp_path("tk_bbus_wrong_size");
    EXPECT_EQ(internal_error_text([&] { sector.block->dump_expected_data(path); }), size_text);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TkBbusFaults, ManagerWithoutItsBlockOrSector) {
    ORBEX_TK_BBUS_FRAME_MGR mgr;
    std::string path = "chains.img";
    EXPECT_EQ(internal_error_text([&] { mgr.dump_expected_data(path); }), "parent_block != NULL");

    // A sector that no element block holds.
    ORBEX_MBLOCK orphan(0, 0, nullptr);
    ORBEX_DBLOCK in_orphan(DEVDB_BLOCK_BBUS, orphan.sector_gen());
    mgr.set_parent(&in_orphan);
    EXPECT_EQ(internal_error_text([&] { mgr.init_frame_mgr(); }), "eblock != NULL");

    // Never initialised: no chains, so every build asks for chains past the last.
    const BYTES data(3, 0xFF);
    in_orphan.set_data(ORBEX_DATA_BBUS, data.data(), 0, nullptr);
    EXPECT_FALSE(mgr.partial_process(&in_orphan, nullptr, 0, 0));
    EXPECT_EQ(in_orphan.get_number_of_frames(), 0u);
}

std::string bit_text(const BYTES& data, size_t first_byte, size_t bytes) {
    std::string text;
    for (const bool bit : tk_bbus_bits_at(data.data(), first_byte * 8, bytes * 8)) text += bit ? '1' : '0';
    return text;
}

// One line per chain, whole bytes, bit 0 first, as the caller gave it (not masked, not
// reversed).
TEST(TkBbusExpectedData, OneLinePerChain) {
    TK_BBUS_SPEC spec;
    spec.chains = {10, 7, 0, 8};
    TK_BBUS_SECTOR sector(spec);
    std::string path = temp_path("tk_bbus_chains");

    sector.block->dump_expected_data(path);
    EXPECT_FALSE(std::filesystem::exists(path));  // no data: no file
    std::string empty;
    EXPECT_EQ(internal_error_text([&] { sector.mgr->dump_expected_data(empty); }), "!path.empty()");

    const BYTES data = pattern(4, 5);
    set_chains(*sector.block, data, 32);
    std::string nowhere = temp_path("tk_bbus_missing_dir") + "/chains.img";
    sector.block->dump_expected_data(nowhere);
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    sector.block->dump_expected_data(path);
    const std::vector<std::string> lines = lines_of(path);
    std::filesystem::remove(path);
    EXPECT_EQ(lines, (std::vector<std::string>{bit_text(data, 0, 2), bit_text(data, 2, 1), "", bit_text(data, 3, 1)}));
}

}  // namespace
