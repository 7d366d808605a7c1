// The computed parts of an LSM sector record: timer deltas, clock-network codes, the
// record's byte layout and its debug text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_ssm_clk_network.h"
#include "orbex/frame_mgr/orbex_tk_ssm_lsm_record.h"
#include "orbex/frame_mgr/orbex_tk_ssm_timers.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// deltas packs two values, the first from bit 0 and the second from bit 8. For example, 0xCB88
// holds 136 and 203.
struct TIMER_CASE {
    const char* what;
    uint32_t max_distance;
    bool advanced_s4;
    uint32_t distance;
    uint32_t deltas;
};

TEST(TkSsmParamsTimers, DeltasInSinglePrecision) {
    const TIMER_CASE cases[] = {
        // Single precision gives ceil(69.0) and round(61.5); double would give 70 and 61.
        {"single precision", 518797, false, 462406, 0x0F0A},
        {"halves away from zero", 2500, true, 2500, 0x0303},
        {"the nearest sector waits longest", 1000000, false, 100, 0xCB88},
        {"the farthest sector waits the margin", 1000000, false, 1000000, 0x0303},
        // 535 and 803 ticks: the parts overlap rather than being cut to a byte.
        {"deltas past a byte are not masked", 4000000, false, 0, 0x217 | 803u << 8},
    };
    for (const TIMER_CASE& c : cases) {
        // The timer scale depends only on the maximum distance and the advanced_s4 flag; each
        // case's deltas then come from its own distance.
        const ORBEX_TK_LSM_TIMERS timers = tk_lsm_timers(c.max_distance, c.advanced_s4);
        EXPECT_EQ(tk_lsm_timer_deltas(timers, c.distance), c.deltas) << c.what;
    }
}

// A BBUS block of a sector generator with the given clock-network description.
class TkSsmParamsClockNetwork : public ::testing::Test {
protected:
    // segments: rows of (length, unused, kind).
    ORBEX_DBLOCK& bbus(const std::vector<uint32_t>& segments, const std::vector<uint32_t>& variants,
                       uint32_t width = 3) {
        // Each call replaces the block, so every case starts from a fresh BBUS block on the same
        // generator.
        block = std::make_unique<ORBEX_DBLOCK>(DEVDB_BLOCK_BBUS, &gen);
        // The argument is attached when rows exist or the width is not 3. An empty width-4 table
        // therefore reaches the row-count check "arg_size > 0", while an empty width-3 table is
        // left off and fails "arg_width > 0".
        if (!segments.empty() || width != 3) {
            arg = std::make_unique<DEVDB_ARG>(DEVDB_ARGUMENT_CLK_NTW_SEGMENTS, DEVDB_BLOCK_BBUS, width, segments);
            block->block_config()->add_arg(arg.get());
        }
        // With no variants the parameter is left off, which the codes function refuses with
        // "num_variants > 0".
        if (!variants.empty()) {
            const auto count = static_cast<uint32_t>(variants.size());
            param = std::make_unique<DEVDB_PARAMETER>(DEVDB_PARAMETER_CLK_NTW_VARIANTS, DEVDB_BLOCK_BBUS, count);
            // Each variant is stored at its own element index, in the order given.
            for (uint32_t i = 0; i < count; ++i) param->add_element(variants[i], i);
            block->block_config()->add_param(param.get());
        }
        return *block;
    }

    // Declared first, so it is destroyed last and outlives the block that holds its address.
    ORBEX_GEN gen;
    std::unique_ptr<ORBEX_DBLOCK> block;
    std::unique_ptr<DEVDB_ARG> arg;
    std::unique_ptr<DEVDB_PARAMETER> param;
};

struct SEGMENT {
    uint32_t length;
    uint32_t kind;
};

std::vector<uint32_t> rows_of(const std::vector<SEGMENT>& segments) {
    std::vector<uint32_t> rows;
    // The middle column is filled with 0xEE, and the expected codes do not depend on it.
    for (const SEGMENT& s : segments) rows.insert(rows.end(), {s.length, 0xEE, s.kind});
    return rows;
}

struct CODES_CASE {
    const char* what;
    std::vector<SEGMENT> segments;
    std::vector<uint32_t> variants;
    uint32_t chain_bits;
    std::vector<uint8_t> codes;
};

TEST_F(TkSsmParamsClockNetwork, CodesFromTheLastSegmentBack) {
    // 5 + 40 + 31 x 5 = 200 bits, the one variant. Working from the last segment, the 31 trailing
    // 5-bit segments take 31 one-byte codes of the 32-byte area. The 40-bit segment's two-byte
    // code is dropped, and the first 5-bit segment fills the last byte, giving 32 codes of 0x05.
    std::vector<SEGMENT> room_test{{5, 0}, {40, 1}};
    room_test.insert(room_test.end(), 31, SEGMENT{5, 0});
    std::vector<uint8_t> room_codes(32, 0x05);
    const CODES_CASE cases[] = {
        {"bit lengths below 256 take a second byte; multiples of 32 are counted in words",
         {{64, 1}, {37, 2}},
         {101},
         101,
         {0x80, 0x25, 0x62}},
        {"the network is the run of its own variant", {{20, 0}, {30, 1}, {15, 3}, {25, 0}}, {50, 40}, 40, {0x19, 0xCF}},
        {"a network ending inside a variant", {{20, 0}, {30, 1}, {15, 3}}, {50, 40}, 50, {0x5E, 0x14}},
        {"longer lengths: words, then the remaining bits with the kind", {{300, 1}}, {300}, 300, {0x69, 0x4C}},
        {"the largest codable lengths", {{992, 0}, {1023, 3}}, {2015}, 2015, {0xFF, 0xDF, 0x3F}},
        {"no chain: no codes", {{0, 1}, {8, 0}}, {8}, 0, {}},
        // 31 one-byte codes leave one byte, too little for the 40-bit segment's two.
        {"a two-byte code meeting one byte of room is left out", room_test, {200}, 200, room_codes},
    };
    // chain_bits picks the variant run to encode. In the second and third cases, 40 selects the 15
    // + 25 run and 50 the 20 + 30 run.
    for (const CODES_CASE& c : cases) {
        EXPECT_EQ(tk_clk_network_codes(bbus(rows_of(c.segments), c.variants), c.chain_bits), c.codes) << c.what;
    }
}

struct FAULT_CASE {
    const char* what;
    std::vector<uint32_t> rows;
    uint32_t width;
    std::vector<uint32_t> variants;
    uint32_t chain_bits;
    std::string error;
};

TEST_F(TkSsmParamsClockNetwork, DescriptionFaultsAreInternalErrors) {
    // Together with the largest-codable case, these set the limits: 992 bits (31 words) and 1023
    // bits encode while 1024 and 1025 do not, and kind 3 encodes while kind 4 does not. A chain of
    // 0 bits still needs a run of length 0.
    const FAULT_CASE cases[] = {
        {"no segments", {}, 3, {10}, 10, "arg_width > 0"},
        {"a segment table without rows", {}, 4, {10}, 10, "arg_size > 0"},
        {"no variants", rows_of({{10, 0}}), 3, {}, 10, "num_variants > 0"},
        {"no run of the chain's length", rows_of({{10, 0}, {10, 0}}), 3, {20}, 15, "Clock network size 15 not found!"},
        {"an empty chain needs a run of length 0", rows_of({{10, 0}}), 3, {10}, 0, "Clock network size 0 not found!"},
        {"a kind without a column",
         {10, 0},
         2,
         {10},
         10,
         "Invalid PCF argument access (CLK_NTW_SEGMENTS): Index 0 (max size 1), Offset 2 (max size 2)"},
        {"a word count past its field",
         rows_of({{1024, 0}}),
         3,
         {1024},
         1024,
         "Clock network segment 0 (length 1024, kind 0) does not fit its code"},
        {"a bit length past its field",
         rows_of({{1025, 0}}),
         3,
         {1025},
         1025,
         "Clock network segment 0 (length 1025, kind 0) does not fit its code"},
        {"a kind past its field",
         rows_of({{8, 4}}),
         3,
         {8},
         8,
         "Clock network segment 0 (length 8, kind 4) does not fit its code"},
    };
    for (const FAULT_CASE& c : cases) {
        // Each case rebuilds the block with its own width, so the width-2 table fails the bounds
        // check when reading offset 2.
        ORBEX_DBLOCK& block = bbus(c.rows, c.variants, c.width);
        EXPECT_EQ(internal_error_text([&] { tk_clk_network_codes(block, c.chain_bits); }), c.error) << c.what;
    }
}

// The values spill past their 16-bit fields, so the expected bytes show the writer ORs them in
// unmasked.
ORBEX_TK_LSM_RECORD sample_record() {
    ORBEX_TK_LSM_RECORD record;
    record.cnoc_x = 33;
    record.cnoc_y = 2;
    record.ret_path_sel = 0x01020304;
    record.cntr_sel0 = 5;
    record.cntr_sel1 = 6;
    record.global_tmr_delta = 0x4CB88;  // past 16 bits: reaches into the sector type
    record.sector_type = 0x0403;
    record.dr0_width_words = 0x10003;  // past 16 bits: reaches into dr1_width_words
    record.dr1_width_words = 2;
    record.dr0_eram_columns = 10;
    record.dr1_eram_columns = 5;
    record.cram_pwrup_bb_len = 7;
    record.bias_gen_bb_len = 8;
    record.clk_network_bb_len = 101;
    // -2 is stored as its 16-bit two's-complement pattern, 0xFE 0xFF.
    record.mlab_byte_offsets = {20, -2};
    record.clk_network_masks = {0x80, 0x25, 0x62};
    return record;
}

TEST(TkSsmParamsRecord, LittleEndianWordsUnmasked) {
    // A room of exactly the record size is enough; RoomAndEntryLimits refuses one byte less.
    std::vector<uint8_t> room(ORBEX_TK_LSM_RECORD_SIZE, 0);
    tk_write_lsm_record(sample_record(), room);
    std::vector<uint8_t> expected = {
        0x04, 0x03, 0x02, 0x01, 5, 0, 0, 0, 6,   0, 0, 0,  // ret_path_sel, cntr_sel0, cntr_sel1
        0x88, 0xCB, 0x07, 0x04,                            // deltas | sector type << 16, overlapping
        3,    0,    3,    0,                               // DR widths, DR0's bit 16 on DR1's bit 0
        10,   0,    5,    0,    7, 0, 8, 0, 101, 0, 2, 0,  // ERAM columns, chains, MLAB count
        20,   0,    0xFE, 0xFF,                            // MLAB offsets
    };
    // The record stays zero after the MLAB entries up to byte 72, where the clock-network codes
    // start.
    expected.resize(ORBEX_TK_LSM_RECORD_SIZE, 0);
    expected[72] = 0x80;
    expected[73] = 0x25;
    expected[74] = 0x62;
    EXPECT_EQ(room, expected);
}

TEST(TkSsmParamsRecord, RoomAndEntryLimits) {
    std::vector<uint8_t> small(ORBEX_TK_LSM_RECORD_SIZE - 1, 0);
    EXPECT_EQ(internal_error_text([&] { tk_write_lsm_record(sample_record(), small); }),
              "room.size() >= ORBEX_TK_LSM_RECORD_SIZE");
    std::vector<uint8_t> room(ORBEX_TK_LSM_RECORD_SIZE, 0);
    ORBEX_TK_LSM_RECORD record = sample_record();
    // 21 entries exceed the limit, because the MLAB area from byte 32 to byte 72 holds 20 two-byte
    // entries.
    record.mlab_byte_offsets.assign(21, 1);
    EXPECT_EQ(internal_error_text([&] { tk_write_lsm_record(record, room); }),
              "record.mlab_byte_offsets.size() <= ORBEX_TK_LSM_MLAB_ENTRIES");
}

// The debug text cuts global_tmr_delta to its low 16 bits (0x4CB88 prints as 52104, which is
// 0xCB88) and prints sector_type in hex. The other words print in full. The code bytes are paired
// into little-endian 16-bit values, so 0x80, 0x25 become 0x2580 and the odd 0x62 stands alone.
TEST(TkSsmParamsRecord, DebugText) {
    EXPECT_EQ(tk_lsm_record_debug_text(sample_record()),
              "\n"
              "x: 33, y: 2\n"
              "ret_path_sel = 16909060\n"
              "cntr_sel0 = 5\n"
              "cntr_sel1 = 6\n"
              "global_tmr_delta = 52104\n"
              "sector_type = 0x403\n"
              "dr0_width_words = 65539\n"
              "dr1_width_words = 2\n"
              "dr0_eram_columns = 10\n"
              "dr1_eram_columns = 5\n"
              "cram_pwrup_bb_len = 7\n"
              "bias_gen_bb_len = 8\n"
              "mlab_byte_offsets[] = \n"
              "20,\n"
              "-2,\n"
              "clk_network_bb_len = 101\n"
              "mlab_byte_offsets_len = 2\n"
              "clk_network_masks[] = \n"
              "0x2580,\n"
              "0x62,");

    ORBEX_TK_LSM_RECORD qb = sample_record();
    // With MLAB unsupported, the entry list gives way to a fixed notice and the printed length is
    // 0.
    qb.mlab_supported = false;
    qb.mlab_byte_offsets.clear();
    const std::string text = tk_lsm_record_debug_text(qb);
    EXPECT_NE(text.find("mlab_byte_offsets[] = \nnot supported in QB, thus all zeros\nclk_network_bb_len = 101\n"
                        "mlab_byte_offsets_len = 0\n"),
              std::string::npos);
}

}  // namespace
