// The TK ERAM frame manager on sectors described in memory: tile frames with and without
// packet headers, spare rows in both modes, the frame range, the description and image
// faults it refuses, the ERAM header block it leaves behind, the 2D engine rule and the
// expected-data image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/frame_mgr/orbex_tk_eram_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/fixtures/byte_bits.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/temp_file.h"
#include "tests/fixtures/tk_2d_tables.h"
#include "tests/fixtures/tk_eram_sector.h"
#include "tests/fixtures/tk_frame_fields.h"

namespace {

// CNOC 4 bytes, CNT 8, ERAM 8.
constexpr uint32_t HEADER_TOTAL = 20;

std::vector<BYTES> cores_of(ORBEX_DBLOCK& block) {
    std::vector<BYTES> cores;
    for (uint32_t i = 0; i < block.get_number_of_frames(); ++i) cores.push_back(core_of(block, i));
    return cores;
}

// Header fields in the layouts of tests/fixtures/tk_header_blocks.h and ERAM_FIELDS_TEXT.
struct HEADERS {
    uint32_t cnoc_x, cnoc_y, cnoc_type, cnoc_len, cnoc_src;
    uint32_t cnt_op, cnt_areg, cnt_len, cnt_rsvd, cnt_offset;
    uint32_t eram_addr, eram_cmd, eram_size, eram_reserved, eram_constant;
    bool operator==(const HEADERS&) const = default;
};
HEADERS headers_of(const BYTES& core) {
    const uint32_t cnoc = u32_at(core, 0);
    const uint32_t cnt = u32_at(core, 4);
    const uint32_t eram = u32_at(core, 12);
    return {cnoc & 0xFF,         (cnoc >> 8) & 0xFF, (cnoc >> 16) & 0xF, (cnoc >> 20) & 0x3FF,
            cnoc >> 30,          cnt & 0xF,          (cnt >> 4) & 0xF,   (cnt >> 8) & 0xFFF,
            cnt >> 20,           u32_at(core, 8),    eram & 0xFFFF,      (eram >> 16) & 0xF,
            (eram >> 20) & 0xFF, eram >> 28,         u32_at(core, 16)};
}

// The reference tile, bit by bit: its rows from the last to the first, each
// cols_per_block bits from column col_block x cols_per_block.
BYTES reference_tile(const BYTES& image, uint32_t cols, uint32_t rows_per_block, uint32_t cols_per_block,
                     uint32_t first_row, uint32_t col_block) {
    BYTES tile(rows_per_block * cols_per_block / 8);
    for (uint32_t i = 0; i < rows_per_block; ++i) {
        const uint64_t row = first_row + rows_per_block - 1 - i;
        for (uint32_t b = 0; b < cols_per_block; ++b) {
            if (bit_at(image, row * cols + uint64_t{col_block} * cols_per_block + b)) {
                const uint32_t at = i * cols_per_block + b;
                tile[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
            }
        }
    }
    return tile;
}

// 512 rows of 256 bits, tiles of 16 x 128: frame a is column block a mod 2 of row block
// a / 2; the odd frames end a row of tiles (CNT operation 6, then 2 x 40 zero bytes).
TEST(TkEramLayout, TilesWithAndWithoutHeaders) {
    for (const bool headers : {true, false}) {
        SCOPED_TRACE(headers ? "with headers" : "without headers");
        TK_ERAM_SECTOR sector(TK_ERAM_SPEC{}, true, 5, 2);
        sector.param().tk_bypass_lsm = headers ? 0 : 1;
        sector.eram_header().process(false);  // its defaults and constant
        const BYTES image = pattern(512 * 256 / 8, 1);
        sector.set_image(image, 512 * 256);

        ASSERT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), 64u);
        ASSERT_EQ(sector.block->get_number_of_frames(), 64u);
        for (uint32_t frame = 0; frame < 64; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const BYTES core = core_of(*sector.block, frame);
            const uint32_t col_block = frame % 2;
            const bool last_of_row = col_block == 1;
            const uint32_t data_at = headers ? HEADER_TOTAL : 0;
            const uint32_t size = data_at + 256 + (headers && last_of_row ? 80 : 0);
            ASSERT_EQ(core.size(), size);
            EXPECT_EQ(BYTES(core.begin() + data_at, core.begin() + data_at + 256),
                      reference_tile(image, 256, 16, 128, frame / 2 * 16, col_block));
            EXPECT_EQ(BYTES(core.begin() + data_at + 256, core.end()), BYTES(size - data_at - 256, 0));
            if (headers) {
                EXPECT_EQ(headers_of(core), (HEADERS{5, 2, 0, size / 4, 0, last_of_row ? 6u : 4u, 0, 0, 0, 0x26000,
                                                     col_block, 1, 16, 0xA, ERAM_HEADER_CONSTANT}));
            }
        }
        // Frame 2 is the left tile of rows 16..31, row 31 first.
        const BYTES frame2 = core_of(*sector.block, 2);
        const uint32_t data_at = headers ? HEADER_TOTAL : 0;
        EXPECT_EQ(BYTES(frame2.begin() + data_at, frame2.begin() + data_at + 16),
                  BYTES(image.begin() + 31 * 32, image.begin() + 31 * 32 + 16));
    }
}

// The ERAM_HEADER block keeps the header of the last frame built, and only when headers
// are written; the header of the next call starts from what the block then holds.
TEST(TkEramLayout, HeaderBlockHoldsTheLastFrameBuilt) {
    struct CASE {
        bool headers;
        uint32_t first, last;
        uint32_t word;  // the block's field word afterwards
    };
    const CASE cases[] = {
        {true, 0, 63, 0xA1010001},  // ADDR 1, CMD 1, SIZE 16, RESERVED 0xA
        {true, 4, 4, 0xA1010000},
        {false, 0, 63, 0xA0010000},  // the defaults alone
    };
    const BYTES image = pattern(512 * 256 / 8, 2);
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        TK_ERAM_SECTOR sector(TK_ERAM_SPEC{});
        sector.param().tk_bypass_lsm = c.headers ? 0 : 1;
        sector.eram_header().process(false);
        sector.set_image(image, 512 * 256);
        ASSERT_TRUE(sector.block->partial_process(c.first, c.last));
        BYTES word(8);
        sector.eram_header().read_block_data(word.data());
        EXPECT_EQ(u32_at(word, 0), c.word);
        EXPECT_EQ(u32_at(word, 4), ERAM_HEADER_CONSTANT);
    }
}

// Only ERAM_HDR_ADDR and ERAM_HDR_SIZE are written: a header block without the command
// and reserved fields builds its frames, whose ERAM header keeps the block's bits there
// (here from a constant under the fields of word 0).
TEST(TkEramLayout, OnlyAddressAndSizeAreWritten) {
    TK_ERAM_SPEC spec;
    spec.eram_fields = R"(
      option { type: "ERAM_HDR_ADDR" bit_index: 0 bit_count: 16 }
      option { type: "ERAM_HDR_SIZE" bit_index: 20 bit_count: 8 }
)";
    spec.eram_constants += "constant { value: 0xF0FFFFFF offset: 0 }\n";
    TK_ERAM_SECTOR sector(spec, true, 5, 2);
    ASSERT_TRUE(sector.eram_header().process(false));  // ADDR and SIZE defaults clear their bits
    const BYTES image = pattern(512 * 256 / 8, 3);
    sector.set_image(image, 512 * 256);
    ASSERT_TRUE(sector.block->process(false));
    ASSERT_EQ(sector.block->get_number_of_frames(), 64u);
    for (const uint32_t frame : {0u, 1u, 63u}) {
        const BYTES core = core_of(*sector.block, frame);
        EXPECT_EQ(u32_at(core, 12), 0xF10F0000u | frame % 2) << "frame " << frame;
        EXPECT_EQ(u32_at(core, 16), ERAM_HEADER_CONSTANT) << "frame " << frame;
    }
}

// Small tiles (rows of 16 bits, tiles of 4 rows by 8 columns) over four rows of tiles
// of two tiles each; image row r holds r in its first byte and 0x80 | r in its second,
// so each data byte names the row it came from. In four-CNOC mode each frame looks up
// the one spare range that starts at its row of tiles' first row shifted by the rows
// skipped so far, so two tiles of one row of tiles can start at different rows.
TEST(TkEramSpareRows, RowsOfEachTile) {
    struct CASE {
        const char* name;
        int32_t four_cnoc;
        std::string spare;  // ERAM_SPARE_ROWS values (two a row), "" for no argument
        uint32_t rows;
        std::vector<uint32_t> first_rows;  // of each frame
    };
    const CASE cases[] = {
        {"no spare rows", 0, "", 16, {0, 0, 4, 4, 8, 8, 12, 12}},
        {"spare rows taken as the first rows", 0, "0, 1, 9, 10", 20, {4, 4, 8, 8, 12, 12, 16, 16}},
        {"four-CNOC: range at a tile start", 1, "8, 11", 20, {0, 0, 4, 4, 12, 12, 16, 16}},
        {"four-CNOC: range at row 0", 1, "0, 3", 20, {4, 4, 8, 8, 12, 12, 16, 16}},
        {"four-CNOC: ranges after earlier skips", 1, "4, 5, 10, 11", 20, {0, 0, 6, 6, 12, 12, 16, 16}},
        // Frame 4 skips 8-9 and starts at row 10; frame 5 then finds 10-11 and starts at 12.
        {"four-CNOC: adjacent ranges, one per frame", 1, "8, 9, 10, 11", 20, {0, 0, 4, 4, 10, 12, 16, 16}},
        {"four-CNOC: adjacent ranges at row 0", 1, "0, 1, 2, 3", 20, {2, 4, 8, 8, 12, 12, 16, 16}},
        {"four-CNOC: a later range of the same first row wins", 1, "8, 9, 8, 11", 22, {0, 0, 4, 4, 12, 12, 16, 16}},
        {"four-CNOC: range inside a tile is data", 1, "6, 9", 20, {0, 0, 4, 4, 8, 8, 12, 12}},
        {"four-CNOC off: qb_4cnoc 2", 2, "8, 11", 20, {4, 4, 8, 8, 12, 12, 16, 16}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_ERAM_SPEC spec;
        spec.params["ERAM_ROW_COUNT"] = "values: [" + std::to_string(c.rows) + "]";
        spec.params["ERAM_COL_COUNT"] = "values: [16]";
        spec.params["ERAM_ROWS_PER_BLOCK"] = "values: [4]";
        spec.params["ERAM_COLS_PER_BLOCK"] = "values: [8]";
        if (!c.spare.empty()) spec.args["ERAM_SPARE_ROWS"] = "width: 2 values: [" + c.spare + "]";
        BYTES image(2 * c.rows);
        for (uint32_t r = 0; r < c.rows; ++r) {
            image[2 * r] = static_cast<uint8_t>(r);
            image[2 * r + 1] = static_cast<uint8_t>(0x80 | r);
        }
        TK_ERAM_SECTOR sector(spec);
        sector.param().qb_4cnoc = c.four_cnoc;
        sector.set_image(image, 16 * c.rows);
        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), 8u);
        for (uint32_t frame = 0; frame < 8; ++frame) {
            const BYTES core = core_of(*sector.block, frame);
            const uint32_t col_block = frame % 2;
            const uint32_t first = c.first_rows[frame];
            const uint8_t tag = col_block == 0 ? 0 : 0x80;
            EXPECT_EQ(BYTES(core.begin() + HEADER_TOTAL, core.begin() + HEADER_TOTAL + 4),
                      (BYTES{static_cast<uint8_t>(tag | (first + 3)), static_cast<uint8_t>(tag | (first + 2)),
                             static_cast<uint8_t>(tag | (first + 1)), static_cast<uint8_t>(tag | first)}))
                << "frame " << frame;
            // In four-CNOC mode the column blocks are addressed from 2.
            EXPECT_EQ(headers_of(core).eram_addr, col_block + (c.four_cnoc == 1 ? 2 : 0)) << "frame " << frame;
        }
    }
}

// A tile's rows are the same whichever tiles were built before it: a second process and
// builds of single frames give the frames of the first whole build.
TEST(TkEramSpareRows, TilesDoNotDependOnEarlierBuilds) {
    TK_ERAM_SPEC spec;
    spec.params["ERAM_ROW_COUNT"] = "values: [24]";
    spec.params["ERAM_COL_COUNT"] = "values: [16]";
    spec.params["ERAM_ROWS_PER_BLOCK"] = "values: [4]";
    spec.params["ERAM_COLS_PER_BLOCK"] = "values: [8]";
    spec.args["ERAM_SPARE_ROWS"] = "width: 2 values: [4, 7, 16, 19]";
    const BYTES image = pattern(48, 3);
    TK_ERAM_SECTOR sector(spec);
    sector.param().qb_4cnoc = 1;
    sector.set_image(image, 384);
    ASSERT_TRUE(sector.block->process(false));
    const std::vector<BYTES> first_build = cores_of(*sector.block);
    ASSERT_EQ(first_build.size(), 8u);
    // Rows of tiles start at 0, 8, 12 and 20.
    EXPECT_EQ(BYTES(first_build[7].begin() + HEADER_TOTAL, first_build[7].begin() + HEADER_TOTAL + 4),
              reference_tile(image, 16, 4, 8, 20, 1));

    ASSERT_TRUE(sector.block->process(false));
    EXPECT_EQ(cores_of(*sector.block), first_build);

    TK_ERAM_SECTOR single(spec);
    single.param().qb_4cnoc = 1;
    single.set_image(image, 384);
    for (uint32_t frame = 8; frame-- > 0;) ASSERT_TRUE(single.block->partial_process(frame, frame));
    std::vector<BYTES> reversed = cores_of(*single.block);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, first_build);
}

// Eight rows of tiles of one tile each, each tile's last row naming its row of tiles.
TEST(TkEramRange, FrameRangeOverridesAndOverwriteCount) {
    TK_ERAM_SPEC spec;
    spec.params["ERAM_ROW_COUNT"] = "values: [16]";
    spec.params["ERAM_COL_COUNT"] = "values: [8]";
    spec.params["ERAM_ROWS_PER_BLOCK"] = "values: [2]";
    spec.params["ERAM_COLS_PER_BLOCK"] = "values: [8]";
    BYTES image(16);
    for (uint32_t row_block = 0; row_block < 8; ++row_block) image[2 * row_block + 1] = static_cast<uint8_t>(row_block);

    struct CASE {
        int32_t first_frame, last_frame;
        uint32_t overwrite;
        std::vector<uint32_t> frames;
    };
    const CASE cases[] = {
        {-1, -1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {2, 4, 0, {2, 3, 4}},
        {-1, 7, 0, {0, 1, 2, 3, 4, 5, 6, 7}},  // the last frame itself changes nothing
        {7, -1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},  // a first frame at the last is ignored
        {3, 2, 0, {3, 4, 5, 6, 7}},            // a last frame before the first is ignored
        {-1, -1, 3, {0, 1, 2}},
        {-1, -1, 8, {0, 1, 2, 3, 4, 5, 6, 7}},  // an overwrite count at the frame count is ignored
        {1, -1, 3, {1, 2}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.first_frame) + ".." + std::to_string(c.last_frame) + " / " +
                     std::to_string(c.overwrite));
        TK_ERAM_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = 1;
        // The CRAM settings do not apply.
        sector.param().first_frame[DEVDB_BLOCK_CRAM] = 1;
        sector.param().first_frame[DEVDB_BLOCK_ERAM] = c.first_frame;
        sector.param().last_frame[DEVDB_BLOCK_ERAM] = c.last_frame;
        sector.block->overwrite_frame_count(c.overwrite);
        sector.set_image(image, 128);
        ASSERT_TRUE(sector.block->process(false));
        std::vector<uint32_t> frames;
        for (const BYTES& core : cores_of(*sector.block)) frames.push_back(core[0]);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(TkEramRange, PartialBuildsAndFramelessBlocks) {
    TK_ERAM_SECTOR sector(TK_ERAM_SPEC{});
    sector.param().tk_bypass_lsm = 1;
    EXPECT_TRUE(sector.block->partial_process(0, 99));  // no image: nothing to build
    EXPECT_TRUE(sector.block->process(false));
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);

    const BYTES image = pattern(512 * 256 / 8, 4);
    sector.set_image(image, 512 * 256);
    EXPECT_FALSE(sector.block->partial_process(1, 64));  // frame 64 is past the 64 frames
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
    EXPECT_TRUE(sector.block->partial_process(62, 63));
    EXPECT_TRUE(sector.block->partial_process(2, 1));  // an empty range
    EXPECT_EQ(sector.block->get_number_of_frames(), 2u);

    // An image declared 0 bits long is refused, as is one of another size than the rows'.
    sector.set_image(image, 0);
    EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
              "ERAM block: slot 1 holds a buffer with a declared size of 0, where the block's data takes 131072 bits");
    sector.set_image(image, 512 * 256 - 1);
    EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
              "Mismatch in user data size:user_eram_size 131071 != 131072: eram_pcf_size");
    EXPECT_EQ(internal_error_text([&] { sector.block->partial_process(0, 0); }),
              "Mismatch in user data size:user_eram_size 131071 != 131072: eram_pcf_size");
    sector.set_image(image, UINT32_MAX);  // printed unsigned
    EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
              "Mismatch in user data size:user_eram_size 4294967295 != 131072: eram_pcf_size");

    // Every row spare: no frames, and with an image the block fails.
    TK_ERAM_SPEC spare;
    spare.params["ERAM_ROW_COUNT"] = "values: [4]";
    spare.params["ERAM_COL_COUNT"] = "values: [8]";
    spare.params["ERAM_ROWS_PER_BLOCK"] = "values: [2]";
    spare.params["ERAM_COLS_PER_BLOCK"] = "values: [8]";
    spare.args["ERAM_SPARE_ROWS"] = "width: 2 values: [0, 3]";
    TK_ERAM_SECTOR all_spare(spare);
    EXPECT_EQ(all_spare.block->get_number_of_potential_frames(), 0u);
    EXPECT_TRUE(all_spare.block->process(false));
    all_spare.set_image(image, 32);
    EXPECT_FALSE(all_spare.block->process(false));
    EXPECT_EQ(all_spare.block->get_number_of_frames(), 0u);
}

// Description faults found when the generator loads the sector.
TEST(TkEramFaults, InitRefusesBrokenDescriptions) {
    using EDIT = std::function<void(TK_ERAM_SPEC&)>;
    struct CASE {
        const char* name;
        EDIT edit;
        std::string text;
    };
    const auto set = [](const char* type, const char* body) { return [=](TK_ERAM_SPEC& s) { s.params[type] = body; }; };
    const std::string headers_text = "m_eram_hdr_blk != NULL && m_cnt_blk != NULL && m_cnoc_blk != NULL";
    const CASE cases[] = {
        {"no rows", set("ERAM_ROW_COUNT", "values: [0]"), "m_rows > 0"},
        {"no columns", set("ERAM_COL_COUNT", "values: [0]"), "m_cols > 0"},
        {"no rows per tile", set("ERAM_ROWS_PER_BLOCK", "values: [0]"), "m_rows_per_block > 0"},
        {"no columns per tile", set("ERAM_COLS_PER_BLOCK", "values: [0]"), "m_cols_per_block > 0"},
        {"tile width missing", [](auto& s) { s.params.erase("ERAM_COLS_PER_BLOCK"); }, "p != nullptr"},
        {"tile rows of part bytes", set("ERAM_COLS_PER_BLOCK", "values: [12]"), "m_cols_per_block % 8 == 0"},
        {"columns past the last tile", set("ERAM_COL_COUNT", "values: [264]"), "m_cols % m_cols_per_block == 0"},
        {"data rows past the last tile", [](auto& s) { s.args["ERAM_SPARE_ROWS"] = "width: 2 values: [0, 2]"; },
         "(m_rows - spare_total) % m_rows_per_block == 0"},
        {"more spare rows than rows", [](auto& s) { s.args["ERAM_SPARE_ROWS"] = "width: 2 values: [0, 527]"; },
         "spare_total <= m_rows"},
        {"no ERAM header block", [](auto& s) { s.eram_header_block = false; }, headers_text},
        {"no CNT header block", [](auto& s) { s.cnt_header_block = false; }, headers_text},
    };
    for (const CASE& c : cases) {
        TK_ERAM_SPEC spec;
        c.edit(spec);
        EXPECT_EQ(internal_error_text([&] { TK_ERAM_SECTOR sector(spec); }), c.text) << c.name;
    }
}

TEST(TkEramFaults, ManagerWithoutItsBlock) {
    ORBEX_TK_ERAM_FRAME_MGR mgr;
    ORBEX_DBLOCK bare;  // no configuration, no generator
    mgr.set_parent(&bare);
    EXPECT_EQ(internal_error_text([&] { mgr.process(&bare, nullptr); }), "gen != NULL");
}

// An ERAM header block without the address or size field fails once headers are
// written, not before.
TEST(TkEramFaults, HeaderFieldsNeededOnlyWithHeaders) {
    struct CASE {
        const char* missing;
        std::string text;
    };
    const CASE cases[] = {
        {"ERAM_HDR_ADDR", "eram_addr_size > 0"},
        {"ERAM_HDR_SIZE", "eram_blk_size > 0"},
    };
    const BYTES image = pattern(512 * 256 / 8, 5);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.missing);
        TK_ERAM_SPEC spec;
        const size_t at = spec.eram_fields.find(std::string("option { type: \"") + c.missing);
        spec.eram_fields.erase(at, spec.eram_fields.find('\n', at) - at);
        TK_ERAM_SECTOR sector(spec);
        sector.set_image(image, 512 * 256);
        sector.param().tk_bypass_lsm = 1;
        EXPECT_TRUE(sector.block->process(false));
        sector.param().tk_bypass_lsm = 0;
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.text);
    }
}

// The default ERAM described with the arguments of its 2D engine: 8 block rows of 2
// column blocks, one frame per 2D row, one ERAM IP per frame.
TK_ERAM_SPEC eram_2d_spec() {
    TK_ERAM_SPEC spec;
    spec.args["BROW_SIZE"] = "width: 1 values: [8]";
    spec.args["BROW_FRAME_SIZE"] = "width: 1 values: [1]";
    spec.args["IP_INFO"] = "width: 1 values: [16]";
    spec.args["DC_IP_LENGTH"] = tk_2d_tables::length_argument_text(tk_2d_tables::IP_WIDTHS);
    spec.args["DC_S4_IP_LENGTH"] = tk_2d_tables::length_argument_text(tk_2d_tables::IP_S4_WIDTHS);
    return spec;
}

// Bit 1 of tk_2d_compression gives a block with frames an engine of ERAM kind.
TEST(TkEram2dEngine, AskedForOnlyWithFrames) {
    struct CASE {
        const char* name;
        uint32_t compression;
        bool image;
        bool has_engine;
        bool wants_engine;
    };
    const CASE cases[] = {
        {"bit 1 with frames", 0x2, true, false, true},    {"bits 0 and 1", 0x3, true, false, true},
        {"bit 0 only", 0x1, true, false, false},          {"no frames", 0x2, false, false, false},
        {"engine already there", 0x2, true, true, false},
    };
    const BYTES image = pattern(512 * 256 / 8, 6);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_ERAM_SECTOR sector(eram_2d_spec(), true, 1, 1);
        sector.param().tk_2d_compression = c.compression;
        if (c.image) sector.set_image(image, 512 * 256);
        ORBEX_TK_2D_ENGINE* engine = c.has_engine ? new ORBEX_TK_2D_ENGINE() : nullptr;
        if (engine != nullptr) sector.block->set_2d_engine(engine);
        EXPECT_TRUE(sector.mgr->process(sector.block, sector.block->block_config()));
        ORBEX_TK_2D_ENGINE* made = sector.block->get_2d_engine();
        if (!c.wants_engine) {
            EXPECT_EQ(made, engine);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->block(), sector.block);
        EXPECT_FALSE(made->is_cram());
        // A 2D row per block row and column block of 128 of the 256 columns.
        EXPECT_EQ(made->num_rows(), 16u);
        EXPECT_EQ(made->ip_height(), 1u);
        EXPECT_EQ(made->ip_list(), std::vector<uint32_t>{2560u | TK_IP_TYPE_ERAM << 16});
        EXPECT_EQ(made->sector_x(), 1u);
    }
}

// The engine's description faults end the run when the manager makes it.
TEST(TkEram2dEngine, EngineArgumentsMissing) {
    TK_ERAM_SPEC spec = eram_2d_spec();
    spec.args.erase("BROW_SIZE");
    TK_ERAM_SECTOR sector(spec);
    sector.param().tk_2d_compression = 0x2;
    const BYTES image = pattern(512 * 256 / 8, 6);
    sector.set_image(image, 512 * 256);
    EXPECT_EQ(internal_error_text([&] { sector.mgr->process(sector.block, sector.block->block_config()); }),
              "arg_size > 0");
}

TEST(TkEram2dEngine, RegistersWithTheElementBlocksGenerator) {
    TK_ERAM_SECTOR in_sector(TK_ERAM_SPEC{}, true, 3, 4);
    auto* engine = new ORBEX_TK_2D_ENGINE();
    in_sector.block->set_2d_engine(engine);
    in_sector.mgr->register_2d_engine(in_sector.block);
    EXPECT_EQ(in_sector.top().registered_2d_engines(), std::vector<ORBEX_TK_2D_ENGINE*>{engine});
    EXPECT_TRUE(in_sector.gen().registered_2d_engines().empty());

    // Outside a sector there is no element block: nothing is registered anywhere.
    TK_ERAM_SECTOR lone(TK_ERAM_SPEC{});
    lone.block->set_2d_engine(new ORBEX_TK_2D_ENGINE());
    lone.mgr->register_2d_engine(lone.block);
    EXPECT_TRUE(lone.gen().registered_2d_engines().empty());
    EXPECT_TRUE(lone.top().registered_2d_engines().empty());
}

// Every image row, spare rows included, as one line from its highest bit to bit 0.
TEST(TkEramExpectedData, OneLinePerImageRow) {
    TK_ERAM_SPEC spec;
    spec.params["ERAM_ROW_COUNT"] = "values: [6]";
    spec.params["ERAM_COL_COUNT"] = "values: [24]";
    spec.params["ERAM_ROWS_PER_BLOCK"] = "values: [2]";
    spec.params["ERAM_COLS_PER_BLOCK"] = "values: [8]";
    spec.args["ERAM_SPARE_ROWS"] = "width: 2 values: [2, 3]";
    TK_ERAM_SECTOR sector(spec);
    const BYTES image = pattern(18, 7);
    sector.set_image(image, 144);

    std::string path = temp_path("tk_eram_expected");
    sector.block->dump_expected_data(path);
    const std::vector<std::string> lines = lines_of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 6u);
    for (uint32_t row = 0; row < 6; ++row) {
        std::string expected;
        for (int bit = 23; bit >= 0; --bit) expected += bit_at(image, row * 24 + bit) ? '1' : '0';
        EXPECT_EQ(lines[row], expected) << "row " << row;
    }
}

TEST(TkEramExpectedData, ChecksAndEmptyImages) {
    TK_ERAM_SECTOR sector(TK_ERAM_SPEC{});
    std::string empty;
    EXPECT_EQ(internal_error_text([&] { sector.mgr->dump_expected_data(empty); }), "!path.empty()");
    std::string path = temp_path("tk_eram_no_image");
    sector.block->dump_expected_data(path);
    EXPECT_FALSE(std::filesystem::exists(path));  // no image: no file

    ORBEX_TK_ERAM_FRAME_MGR orphan;
    EXPECT_EQ(internal_error_text([&] { orphan.dump_expected_data(path); }), "parent_block != NULL");

    const BYTES image = pattern(512 * 256 / 8, 8);
    // An image whose size is not the block's is not read.
    sector.set_image(image, 100);
    EXPECT_EQ(internal_error_text([&] { sector.block->dump_expected_data(path); }),
              "Mismatch in user data size:user_eram_size 100 != 131072: eram_pcf_size");
    EXPECT_FALSE(std::filesystem::exists(path));

    // A folder that does not exist: the stream fails and nothing is written.
    sector.set_image(image, 512 * 256);
    std::string nowhere = temp_path("tk_eram_missing_dir") + "/rows.txt";
    sector.block->dump_expected_data(nowhere);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

}  // namespace
