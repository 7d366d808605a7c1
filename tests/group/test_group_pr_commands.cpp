// Partial-reconfiguration command records in a DC thread's stream: the ERAM range
// command and the CRAM sparse command with the delay and dummy records around them.
//
// Record headers use the process-wide COMP_FRAME_HDR layout of the test fixtures: one
// word CH bits 0-4, FRTYPE 5-7, ULEN 8-23, S4 24, THR 25-27, CHEXT 28-31, then a word
// with BANK in bits 0-1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/cfg.h"
#include "tests/group/test_group_pr_support.h"

namespace {

using pr_test::RANGES;
using BYTES = std::vector<uint8_t>;

constexpr uint32_t CMD = PR_SPARSE_CMD_FLAG;
constexpr uint32_t MERGED = PR_RANGE_MERGED_FLAG;

// Bytes ahead of the records in the stream, which the writers must leave alone.
constexpr uint32_t LEAD = 5;
constexpr uint8_t UNTOUCHED = 0xEE;

void append_word(BYTES& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

BYTES operator+(BYTES a, const BYTES& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record header written field by field: the fields' bits and nothing else. `tail`
// is what follows the first word: a zero word, or the header block's own words.
BYTES header(uint32_t channel, uint32_t frame_type, uint32_t code, uint32_t length, const BYTES& tail = BYTES(4)) {
    BYTES bytes;
    append_word(bytes, channel | frame_type << 5 | length << 8 | code << 25);
    return bytes + tail;
}
BYTES delay(uint32_t channel, uint32_t code, uint32_t count, const BYTES& tail = BYTES(4)) {
    return header(channel, 3, code, count, tail);
}
BYTES payload(uint32_t w0, uint32_t w1, uint32_t w2) {
    BYTES bytes;
    for (uint32_t w : {w0, w1, w2, 0u}) append_word(bytes, w);
    return bytes;
}

// A DC thread around one sector's blocks with a stream buffer of `stream_bytes` bytes,
// filled with UNTOUCHED.
struct THREAD {
    explicit THREAD(pr_test::SECTOR& sector, uint32_t stream_bytes = 256) {
        dc.set_gen(&sector.gen());
        dc.set_frames_per_row(8);
        dc.set_num_rows(6);
        dc.set_frame_header_block(sector.comp_frame_hdr());
        stream(stream_bytes);
    }
    void stream(uint32_t bytes) {
        dc.stream().allocate(bytes);
        std::fill_n(dc.stream().data(), bytes, UNTOUCHED);
    }
    uint8_t* dest() { return dc.stream().data() + LEAD; }
    // The stream from the write position: `bytes` bytes, then a check that the rest is
    // untouched.
    BYTES written(uint32_t bytes) {
        for (uint64_t i = 0; i < dc.stream().size(); ++i) {
            if (i < LEAD || i >= LEAD + bytes) {
                EXPECT_EQ(dc.stream().data()[i], UNTOUCHED) << "byte " << i;
            }
        }
        return BYTES(dest(), dest() + bytes);
    }

    ORBEX_DC_THREAD dc;
};

// ERAM range commands, 4 column blocks per IP row: a command for the first frame of a
// range that no earlier range took in, with its delays; the result names the frame's
// column block and whether it is the last its row's ranges cover.
TEST(GroupPrCommands, RangeCommandAtTheStartOfEachRange) {
    struct CASE {
        const char* name;
        uint32_t block;
        bool qb4;
        RANGES ranges;
        uint32_t frame;
        uint32_t code;
        BYTES expected;
        uint32_t result;
    };
    const CASE cases[] = {
        {"first range of block 0",
         0,
         true,
         {{4, 11}},
         4,
         2,
         header(3, 0, 2, 3) + payload(0x1014, 2 | 2 << 16, 0) + delay(1, 2, 256),
         0},
        // A later block's first range waits for the earlier block; without the 4-CNOC
        // form the command goes out with code 1.
        {"first range of block 1",
         1,
         false,
         {{4, 11}},
         4,
         3,
         delay(1, 0, 256) + delay(0, 1, 100) + header(3, 0, 1, 3) + payload(0x1014, 2 | 2 << 16, 0) + delay(1, 2, 256),
         0},
        {"later range",
         0,
         true,
         {{0, 1}, {12, 13 | 3 << 16}},
         12,
         1,
         delay(1, 0, 256) + header(3, 0, 1, 3) + payload(0x1014, 4 | 1 << 16, 0) + delay(1, 0, 256),
         0},
        {"range folded into the one before", 0, true, {{0, 6}, {5, 6 | MERGED}}, 5, 1, {}, 1},
        {"frame inside a range", 0, true, {{0, 6}}, 6, 1, {}, 2 | 0x100},
        {"frame of the row's last column block", 0, true, {{0, 6}}, 2, 1, {}, 2 | 0x100},
        {"frame before the row's last column block", 0, true, {{0, 6}}, 1, 1, {}, 1},
    };
    pr_test::SECTOR sector;
    for (const CASE& c : cases) {
        THREAD t(sector);
        t.dc.set_qb4_cnoc(c.qb4);
        t.dc.pr_maps().set_block_frames_per_row(c.block, 4);
        t.dc.pr_maps().frame_ranges(c.block) = c.ranges;
        t.dc.pr_maps().sparse_map(c.block) = {{0, 2}, {1, 2}, {2, 3}};
        uint32_t result = 0xDEAD;
        const uint32_t bytes = t.dc.write_frame_cmd_header(t.dest(), c.block, c.code, c.frame, result);
        EXPECT_EQ(bytes, c.expected.size()) << c.name;
        EXPECT_EQ(t.written(bytes), c.expected) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Range-command records are composed in the header block and copied out whole, with
// the block's other words and its CRC word; sparse-command records carry only the
// fields written.
TEST(GroupPrCommands, RangeCommandsCarryTheHeaderBlocksOwnWords) {
    pr_test::SECTOR_SPEC spec;
    spec.comp_frame_hdr = std::string(TK_COMP_FRAME_HDR_BLOCK_TEXT);
    const std::string length = "length: 2";
    spec.comp_frame_hdr.replace(spec.comp_frame_hdr.find(length), length.size(),
                                "length: 2 crc: true constant { value: 0xC0000000 offset: 1 }");
    pr_test::SECTOR sector(spec);

    THREAD t(sector);
    ASSERT_EQ(t.dc.frame_header_block()->get_block_size(), 12u);
    BYTES own(12);
    t.dc.frame_header_block()->read_block_data(own.data());
    const BYTES tail(own.begin() + 4, own.end());
    EXPECT_EQ(BYTES(tail.begin(), tail.begin() + 4), (BYTES{0, 0, 0, 0xC0}));

    t.dc.set_qb4_cnoc(1);
    t.dc.pr_maps().set_block_frames_per_row(1, 4);
    t.dc.pr_maps().frame_ranges(1) = {{4, 11}};
    uint32_t result = 0;
    uint32_t bytes = t.dc.write_frame_cmd_header(t.dest(), 1, 2, 4, result);
    EXPECT_EQ(t.written(bytes), delay(1, 0, 256, tail) + delay(0, 1, 100, tail) + header(3, 0, 2, 3, tail) +
                                    payload(0x1014, 2 | 2 << 16, 0) + delay(1, 2, 256, tail));

    THREAD sparse(sector);
    sparse.dc.members().set_blocks({sector.block("CRAM")});
    sparse.dc.pr_maps().frame_ranges(0) = {{2, 5}};
    bytes = sparse.dc.write_pr_sparse_cmd(sparse.dest(), 0, 1, 2);
    EXPECT_EQ(sparse.written(bytes),
              header(2, 0, 1, 3, BYTES(8)) + payload(0x1013, 1 | 2 << 8 | 4 << 16, 0) + delay(0, 1, 1280, BYTES(8)));
}

// CRAM sparse commands, 8 frames per IP row. A command after the block's first one
// follows a dummy data record as wide as the second DRA.
TEST(GroupPrCommands, SparseCommandForEachRange) {
    struct CASE {
        const char* name;
        bool four_cnoc;
        const char* dras;
        const char* nop;  // orbex_pr_sparse_cmd_nop, or null when absent
        RANGES ranges;
        std::vector<uint32_t> slots;
        uint32_t value;
        uint32_t code;
        BYTES expected;
    };
    const CASE cases[] = {
        {"first range",
         false,
         "values: [32, 100]",
         nullptr,
         {{2, 5 | 7 << 16}, {17, 18}},
         {},
         2,
         1,
         header(2, 0, 1, 3) + payload(0x1013, 1 | 2 << 8 | 4 << 16, 7) + delay(0, 1, 1280)},
        // 100 DR1 bits: 13 bytes in 4 words, padded to 16 bytes.
        {"later range",
         false,
         "values: [32, 100]",
         nullptr,
         {{2, 5}, {17, 18 | 1 << 16}},
         {},
         17,
         0,
         header(1, 0, 0, 4) + BYTES(16) + delay(0, 0, 1280) + header(2, 0, 0, 3) +
             payload(0x1013, 3 | 1 << 8 | 2 << 16, 1) + delay(0, 0, 1280)},
        // The INI key sets the delay of the 4-CNOC form only.
        {"later range, INI delay without 4-CNOC",
         false,
         "values: [32, 64]",
         "77",
         {{2, 5}, {17, 18}},
         {},
         17,
         0,
         header(1, 0, 0, 2) + BYTES(8) + delay(0, 0, 1280) + header(2, 0, 0, 3) +
             payload(0x1013, 3 | 1 << 8 | 2 << 16, 0) + delay(0, 0, 1280)},
        // 4-CNOC form: a run of 3 rows of 2 frames; the block's first frame slot is the
        // run's start, so this command opens the block.
        {"4-CNOC first run",
         true,
         "values: [32, 100]",
         nullptr,
         {{10, 11 | 5 << 16}, {18, 19}, {26, 27}},
         {CMD | 3 << 16 | 10, 10, 11, 18, 19, 26, 27},
         3 << 16 | 10,
         2,
         header(2, 0, 2, 3) + payload(0x1013, 2 | 2 << 8 | 6 << 16, 5 | 3 << 8 | (2 | 0x4000) << 16) +
             delay(0, 2, 500)},
        {"4-CNOC later run",
         true,
         "values: [32, 64]",
         "77",
         {{2, 3}, {10, 11 | 5 << 16}},
         {CMD | 1 << 16 | 2, 2, 3, CMD | 1 << 16 | 10, 10, 11},
         1 << 16 | 10,
         2,
         header(1, 0, 2, 2) + BYTES(8) + delay(0, 2, 77) + header(2, 0, 2, 3) +
             payload(0x1013, 2 | 2 << 8 | 2 << 16, 5 | 1 << 8 | (2 | 0x4000) << 16) + delay(0, 2, 77)},
        {"no range at the start", false, "values: [32, 100]", nullptr, {{2, 5}}, {}, 3, 0, {}},
    };
    for (const CASE& c : cases) {
        pr_test::SECTOR_SPEC spec;
        spec.params["CRAM"]["DRAS"] = c.dras;
        pr_test::SECTOR sector(spec);
        if (c.nop != nullptr) cfg_set_override("orbex_pr_sparse_cmd_nop", c.nop);
        THREAD t(sector);
        t.dc.set_partial_request(c.four_cnoc);
        t.dc.set_qb4_cnoc(c.four_cnoc);
        t.dc.members().set_blocks({sector.block("CRAM"), sector.block("CRAM")});
        t.dc.pr_maps().frame_ranges(1) = c.ranges;
        for (uint32_t slot = 0; slot < c.slots.size(); ++slot) t.dc.pr_maps().interleave_map(1)[slot] = c.slots[slot];
        const uint32_t bytes = t.dc.write_pr_sparse_cmd(t.dest(), 1, c.code, c.value);
        cfg_clear_overrides();
        EXPECT_EQ(bytes, c.expected.size()) << c.name;
        EXPECT_EQ(t.written(bytes), c.expected) << c.name;
    }
}

TEST(GroupPrCommands, RefusesCommandsThatCannotBeWritten) {
    struct CASE {
        const char* name;
        std::function<void(THREAD&)> set_up;
        std::function<uint32_t(THREAD&)> write;
        std::string error;
    };
    auto range_command = [](THREAD& t) {
        uint32_t result = 0;
        return t.dc.write_frame_cmd_header(t.dest(), 0, 0, 4, result);
    };
    auto sparse_command = [](THREAD& t) { return t.dc.write_pr_sparse_cmd(t.dest(), 0, 0, 4); };
    const CASE cases[] = {
        {"range command without header block", [](THREAD& t) { t.dc.set_frame_header_block(nullptr); }, range_command,
         "m_CompFrmHdrBlk != nullptr"},
        {"sparse command without header block", [](THREAD& t) { t.dc.set_frame_header_block(nullptr); }, sparse_command,
         "m_CompFrmHdrBlk != nullptr"},
        // 2 headers of 8 bytes and a 16-byte payload from offset 5: 37 bytes.
        {"range command past the stream", [](THREAD& t) { t.stream(36); }, range_command,
         "Memory Corruption: data_to_compress_size (36) < offset (37)"},
        {"sparse command past the stream", [](THREAD& t) { t.stream(36); }, sparse_command,
         "Memory Corruption: data_to_compress_size (36) < offset (37)"},
        {"range command without column blocks", [](THREAD& t) { t.dc.pr_maps().set_block_frames_per_row(0, 0); },
         range_command, "row_frames > 0"},
        {"range command of a fifth block", [](THREAD&) {},
         [](THREAD& t) {
             uint32_t result = 0;
             return t.dc.write_frame_cmd_header(t.dest(), 4, 0, 4, result);
         },
         "block_index < TK_MAX_BLOCKS_PER_THREAD"},
        {"sparse command of a missing block", [](THREAD& t) { t.dc.members().set_blocks({}); }, sparse_command,
         "bl != nullptr"},
        {"sparse command after the first without DR1",
         [](THREAD& t) {
             t.dc.pr_maps().frame_ranges(0) = {{0, 1}, {4, 9}};
         },
         sparse_command, "dr1 > 0"},
        // 16384 frames in each of 4 rows.
        {"4-CNOC run too long",
         [](THREAD& t) {
             t.dc.set_partial_request(1);
             t.dc.pr_maps().frame_ranges(0) = {{0, 16383}};
             t.dc.pr_maps().interleave_map(0) = {{0, CMD | 4 << 16}, {1, 0}};
         },
         [](THREAD& t) { return t.dc.write_pr_sparse_cmd(t.dest(), 0, 0, 4 << 16); }, "frame_count <= 0xFFFF"},
    };
    pr_test::SECTOR_SPEC spec;
    spec.params["CRAM"]["DRAS"] = "values: [32, 0]";
    pr_test::SECTOR sector(spec);
    for (const CASE& c : cases) {
        THREAD t(sector, 64);
        t.dc.members().set_blocks({sector.block("CRAM")});
        t.dc.pr_maps().set_block_frames_per_row(0, 4);
        t.dc.pr_maps().frame_ranges(0) = {{4, 9}};
        c.set_up(t);
        EXPECT_EQ(internal_error_text([&] { c.write(t); }), c.error) << c.name;
        t.written(0);  // nothing was written
    }
}

}  // namespace
