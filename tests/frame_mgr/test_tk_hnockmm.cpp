// The TK HNOC KMM and AXI4-Lite frame manager on a TALVIK sector described in memory: the
// side that the sector's row picks, the packing of the side's ranges into KMM frames of
// (bus address, byte count, bytes) records, and the faults it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_hnockmm_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "platform/base/cfg.h"
#include "tests/frame_mgr/test_tk_kmm_sector.h"

namespace {

using namespace tk_kmm_test;

// One record of a frame: the bus address, and the image bytes it carries.
struct REC {
    uint32_t address;
    uint32_t offset;
    uint32_t count;
};
using FRAME_RECS = std::vector<REC>;

// Every frame of the block, field by field: one core segment holding 1, its own length,
// then exactly the expected records, each with the image bytes it names.
void expect_frames(ORBEX_DBLOCK& block, const BYTES& image, const std::vector<FRAME_RECS>& expected) {
    ASSERT_EQ(block.get_number_of_frames(), expected.size());
    for (uint32_t f = 0; f < expected.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const ORBEX_FRAME& frame = *block.get_frame_at(f);
        ASSERT_EQ(frame.m_segments.size(), 1u);
        EXPECT_FALSE(frame.m_alt_channel || frame.m_nop_after);
        const BYTES core = segment_bytes(frame, ORBEX_SEG_CORE);
        ASSERT_GE(core.size(), 8u);
        EXPECT_EQ(u32_at(&core[0]), 1u);
        EXPECT_EQ(u32_at(&core[4]), core.size());
        size_t at = 8;
        for (const REC& rec : expected[f]) {
            ASSERT_LE(at + 8 + rec.count, core.size());
            EXPECT_EQ(u32_at(&core[at]), rec.address);
            EXPECT_EQ(u32_at(&core[at + 4]), rec.count);
            at += 8;
            EXPECT_EQ(BYTES(core.begin() + at, core.begin() + at + rec.count),
                      BYTES(image.begin() + rec.offset, image.begin() + rec.offset + rec.count))
                << "record at bus address " << rec.address;
            at += rec.count;
        }
        EXPECT_EQ(at, core.size());
    }
}

// A SOF_OFFSETS row: first and last register, word offset, (unused), bus address, side.
std::vector<uint32_t> rows(const std::vector<std::vector<uint32_t>>& list) {
    std::vector<uint32_t> values;
    for (const auto& r : list) values.insert(values.end(), {r[0], r[1], r[2], 0, r[3], r[4]});
    return values;
}

TK_KMM_SECTOR_SPEC hnoc_spec(uint32_t cnoc_y, std::vector<uint32_t> sof, uint32_t core_words = 16) {
    TK_KMM_SECTOR_SPEC spec;
    spec.block = "HNOC_KMM";
    spec.frame_type = "TK_HNOC_KMM";
    spec.cnoc_y = cnoc_y;
    spec.sof = std::move(sof);
    spec.core_words = core_words;
    return spec;
}

class TkHnocKmm : public ::testing::Test {
protected:
    void TearDown() override { cfg_clear_overrides(); }
};

TEST_F(TkHnocKmm, BothFrameTypesGetTheManagerAndBuildTheSameFrames) {
    const BYTES image = pattern(128);
    std::vector<BYTES> built;
    for (const auto& [block, frame_type] :
         {std::pair{"HNOC_KMM", "TK_HNOC_KMM"}, std::pair{"HNOC_AXI4LITE", "TK_HNOC_AXI4LITE"}}) {
        SCOPED_TRACE(frame_type);
        TK_KMM_SECTOR_SPEC spec = hnoc_spec(4, rows({{0, 25, 0, 0x8000, 1}}), 20);
        spec.block = block;
        spec.frame_type = frame_type;
        TK_KMM_SECTOR sector(spec);
        auto* mgr = sector.mgr<ORBEX_TK_HNOCKMM_FRAME_MGR>();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->frame_size(), 80u);
        EXPECT_EQ(mgr->header_total(), 12u);
        EXPECT_EQ(mgr->get_parent(), sector.block);
        sector.set_image(ORBEX_DATA_HNOC, image);
        ASSERT_TRUE(sector.block->process(false));
        EXPECT_EQ(mgr->get_number_of_potential_frames(), 0u);
        BYTES bytes(sector.block->get_block_size());
        sector.block->read_block_data(bytes.data());
        built.push_back(bytes);
    }
    EXPECT_EQ(built[0], built[1]);
    // 100 bytes in two frames, 64 and 36 bytes behind 16 bytes of words and record head.
    EXPECT_EQ(built[0].size(), 100u + 2 * 16u);
}

TEST_F(TkHnocKmm, InitFaults) {
    TK_KMM_SECTOR_SPEC no_headers = hnoc_spec(4, rows({{0, 1, 0, 0, 1}}));
    no_headers.header_blocks = false;
    EXPECT_EQ(internal_error_text([&] { TK_KMM_SECTOR sector(no_headers); }),
              "m_cnt_blk != nullptr && m_cnoc_blk != nullptr");
    // A generator outside any sector has no top level to take the headers from.
    TK_KMM_SECTOR_SPEC lone = hnoc_spec(4, rows({{0, 1, 0, 0, 1}}));
    lone.in_sector = false;
    EXPECT_EQ(internal_error_text([&] { TK_KMM_SECTOR sector(lone); }), "egen != nullptr");

    ORBEX_TK_HNOCKMM_FRAME_MGR mgr;

    // The side needs the sector's row: a block with an image outside any sector is refused.
    ORBEX_GEN gen;
    ORBEX_DBLOCK block(DEVDB_BLOCK_HNOC_KMM, &gen);
    const BYTES image = pattern(16);
    block.set_data(ORBEX_DATA_HNOC, image.data(), 128, nullptr);
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(&block, nullptr, 0, 0); }), "mblock != nullptr");
}

TEST_F(TkHnocKmm, ProcessRebuildsAndPartialProcessAppends) {
    TK_KMM_SECTOR sector(hnoc_spec(4, rows({{0, 2, 0, 0x40, 1}})));
    ORBEX_DBLOCK& block = *sector.block;
    block.add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block.process(false));  // no image: the list is emptied, nothing built
    EXPECT_EQ(block.get_number_of_frames(), 0u);

    const BYTES image = pattern(16);
    sector.set_image(ORBEX_DATA_HNOC, image);
    const std::vector<FRAME_RECS> once = {{{0x40, 0, 8}}};
    ASSERT_TRUE(block.process(false));
    expect_frames(block, image, once);
    ASSERT_TRUE(block.process(false));
    expect_frames(block, image, once);
    ASSERT_TRUE(block.partial_process(7, 3));  // the range is not read
    expect_frames(block, image, {once[0], once[0]});
}

// Side 0 in rows 0 and 2, side 1 in row 1 between them: words 0-1, 4-6 and 9-10.
const std::vector<std::vector<uint32_t>> MIXED_ROWS = {
    {0, 2, 0, 0x1000, 0}, {0, 3, 4, 0x2000, 1}, {1, 3, 8, 0x3000, 0}};

TEST_F(TkHnocKmm, FramesFromTheRowsOfTheSectorsSide) {
    struct CASE {
        const char* name;
        uint32_t cnoc_y;
        std::vector<std::vector<uint32_t>> rows;
        uint32_t core_words;
        std::vector<std::pair<std::string, std::string>> keys;
        bool bypass_lsm;
        std::vector<FRAME_RECS> frames;
    };
    // Side 0 has two rows from row 0 on: the stretch is rows 0 and 1, the side-1 row
    // between the side's rows included, and row 2 is left out.
    const std::vector<FRAME_RECS> side0 = {{{0x1000, 0, 8}, {0x2000, 16, 12}}};
    const std::vector<FRAME_RECS> side1 = {{{0x2000, 16, 12}}};
    const CASE cases[] = {
        // The stretch from the side's first row, as long as the side's rows from there.
        {"row 1 writes side 0", 1, MIXED_ROWS, 16, {}, false, side0},
        {"row 0 writes side 1", 0, MIXED_ROWS, 16, {}, false, side1},
        {"row 2 writes side 1", 2, MIXED_ROWS, 16, {}, false, side1},
        {"row 4 writes side 1", 4, MIXED_ROWS, 16, {}, false, side1},
        {"no row of the side", 1, {{0, 3, 4, 0x2000, 1}}, 16, {}, false, {}},
        // Side 1 in rows 1 and 3: the stretch is rows 1 and 2; rows 0 and 3 are not written.
        {"stretch starting after a row of the other side",
         4,
         {{0, 1, 0, 0x100, 0}, {0, 1, 4, 0x200, 1}, {0, 1, 8, 0x300, 0}, {0, 1, 12, 0x400, 1}},
         16,
         {},
         false,
         {{{0x200, 16, 4}, {0x300, 32, 4}}}},
        {"consecutive rows of the side",
         1,
         {{0, 1, 0, 0x100, 1}, {0, 1, 4, 0x200, 0}, {0, 1, 8, 0x300, 0}, {0, 1, 12, 0x400, 1}},
         16,
         {},
         false,
         {{{0x200, 16, 4}, {0x300, 32, 4}}}},
        {"headers bypassed", 1, MIXED_ROWS, 16, {}, true, side0},
        {"single segment",
         1,
         MIXED_ROWS,
         16,
         {{"orbex_kmm_single_segment", "on"}},
         false,
         {{{0x1000, 0, 8}}, {{0x2000, 16, 12}}}},
        // The rest of a split range goes on at the next image byte and bus address.
        {"a range longer than a frame",
         4,
         {{0, 25, 0, 0x8000, 1}},
         16,
         {},
         false,
         {{{0x8000, 0, 48}}, {{0x8030, 48, 48}}, {{0x8060, 96, 4}}}},
        // Below F - 8 bytes used a further record follows, split to the room left.
        {"a frame filled by a second record",
         4,
         {{0, 8, 0, 0x100, 1}, {8, 12, 0, 0x200, 1}},
         16,
         {},
         false,
         {{{0x100, 0, 32}, {0x200, 32, 8}}, {{0x208, 40, 8}}}},
        {"a frame used up to F - 8",
         4,
         {{0, 10, 0, 0x100, 1}, {10, 12, 0, 0x200, 1}},
         16,
         {},
         false,
         {{{0x100, 0, 40}}, {{0x200, 40, 8}}}},
        {"an empty row", 4, {{3, 3, 0, 0x500, 1}}, 16, {}, false, {{{0x500, 12, 0}}}},
        // The smallest frame of whole words that still moves data: one word per record.
        {"frame size 20", 4, {{0, 3, 0, 0x10, 1}}, 5, {}, false, {{{0x10, 0, 4}}, {{0x14, 4, 4}}, {{0x18, 8, 4}}}},
    };
    const BYTES image = pattern(128);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        cfg_clear_overrides();
        for (const auto& [key, value] : c.keys) cfg_set_override(key, value);
        TK_KMM_SECTOR sector(hnoc_spec(c.cnoc_y, rows(c.rows), c.core_words));
        sector.gen().get_mgr_param()->tk_bypass_lsm = c.bypass_lsm ? 1 : 0;
        sector.set_image(ORBEX_DATA_HNOC, image);
        ASSERT_TRUE(sector.block->process(false));
        expect_frames(*sector.block, image, c.frames);
    }
}

TEST_F(TkHnocKmm, RowImageAndFrameSizeFaults) {
    struct CASE {
        const char* name;
        std::vector<uint32_t> sof;
        uint32_t sof_width;
        uint32_t core_words;
        uint32_t bits;
        std::string error;
    };
    const std::string range_error = "(seg_size + start_offset) <= user_data_size";
    const CASE cases[] = {
        {"a row ending at the image end", rows({{0, 16, 0, 0, 1}}), 6, 16, 512, "(no internal error)"},
        {"a row one word past the image", rows({{0, 17, 0, 0, 1}}), 6, 16, 512, range_error},
        {"a row offset past the image", rows({{0, 1, 16, 0, 1}}), 6, 16, 512, range_error},
        // Wrapped round in 32 bits these rows would pass for ranges inside the image.
        {"a row running backwards", rows({{5, 3, 0, 0, 1}}), 6, 16, 512, range_error},
        {"a row starting past 32 bits", rows({{0, 1, 0x40000000, 0, 1}}), 6, 16, 512, range_error},
        // Rows of the other side outside the side's stretch are not read; inside it they are.
        {"a bad row of the other side", rows({{0, 99, 0, 0, 0}, {0, 1, 0, 0, 1}}), 6, 16, 512, "(no internal error)"},
        {"a bad row of the other side inside the stretch", rows({{0, 1, 0, 0, 1}, {0, 99, 0, 0, 0}, {0, 1, 0, 0, 1}}),
         6, 16, 512, range_error},
        {"no SOF_OFFSETS", {}, 6, 16, 512, "seg_arg_width > 0"},
        {"no side column",
         {0, 1, 0, 0, 0},
         5,
         16,
         512,
         "Invalid PCF argument access (SOF_OFFSETS): Index 0 (max size 1), Offset 5 (max size 5)"},
        // No room for a byte would repeat the same empty record for ever.
        {"frame size 16", rows({{0, 1, 0, 0, 1}}), 6, 4, 512, "frame_size > 16"},
        {"frame size 0", rows({{0, 1, 0, 0, 1}}), 6, 0, 512, "frame_size > 16"},
        {"frame size 16 without ranges", rows({{0, 1, 0, 0, 0}}), 6, 4, 512, "(no internal error)"},
        {"an image of 33 bits", rows({{0, 1, 0, 0, 1}}), 6, 16, 33, "Mismatch in user data size"},
    };
    const BYTES image = pattern(64);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_KMM_SECTOR_SPEC spec = hnoc_spec(4, c.sof, c.core_words);
        spec.sof_width = c.sof_width;
        TK_KMM_SECTOR sector(spec);
        sector.set_image(ORBEX_DATA_HNOC, image, c.bits);
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.error);
    }
}

}  // namespace
