// Prediction by the 2D engine: target prediction against a library with its mismatch
// limits, row prediction in its frame windows with its percentage rule, the ERAM chain
// of references, and the combined choice of the form with the most zero bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/cfg.h"
#include "tests/core/test_tk_2d_engine_support.h"

namespace {

using namespace tk_2d_engine_test;

class Tk2dMergePredict : public ::testing::Test {
protected:
    void TearDown() override { cfg_clear_overrides(); }
};

// Deterministic bytes that are never zero.
BYTES nonzero(size_t bytes, uint32_t seed) {
    BYTES data = pattern(bytes, seed);
    for (uint8_t& b : data) b |= 1;
    return data;
}

// The reference of row prediction, byte by byte: in every predicted frame k of a chosen
// IP row, each byte of the chosen class becomes its XOR with frame k - lag as it was.
std::vector<BYTES> row_predicted(const std::vector<BYTES>& frames, uint32_t height, uint32_t lag,
                                 const std::set<uint32_t>& window, uint32_t row, uint32_t offset,
                                 const std::set<uint32_t>& bytes) {
    std::vector<BYTES> out = frames;
    for (uint32_t k : window) {
        const uint32_t f = row * height + k;
        for (uint32_t b : bytes) out[f][offset + b] = frames[f][offset + b] ^ frames[f - lag][offset + b];
    }
    return out;
}

std::set<uint32_t> range_set(uint32_t first, uint32_t end) {
    std::set<uint32_t> out;
    for (uint32_t k = first; k < end; ++k) out.insert(k);
    return out;
}

// IPs of types 0, 2 and 3 (6, 12 and 12 bytes at 0, 6 and 18) over 20 frames per row.
// Row 0 is the library of each type; row 1 differs from it in `mismatches` bytes of the
// IP under test and everywhere in the others.
TEST_F(Tk2dMergePredict, TargetMismatchLimits) {
    struct CASE {
        std::optional<std::string> limit;
        uint32_t ip;  // position of the IP under test
        uint32_t mismatches;
        uint32_t lib_index;
        bool qualifies;
    };
    const CASE cases[] = {
        {{}, 0, 79, 0, true},   {{}, 0, 80, 0, false},   {{}, 1, 199, 0, true},  {{}, 1, 200, 1, false},
        {{}, 2, 119, 1, true},  {{}, 2, 120, 0, false},  {"10", 1, 24, 0, true}, {"10", 1, 25, 0, false},
        {"11", 2, 15, 0, true}, {"11", 2, 16, 0, false}, {"11", 0, 10, 1, true}, {"11", 0, 11, 0, false},
    };
    const std::vector<uint32_t> types{0, 2, 3}, widths{6, 12, 12}, offsets{0, 6, 18};
    constexpr uint32_t HEIGHT = 20;
    GRID_SPEC spec;
    spec.ip_info = types;
    spec.brow_size = 2;
    spec.brow_frame_size = HEIGHT;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit.value_or("default") << ", IP " << c.ip << ", "
                                        << c.mismatches << " mismatches");
        cfg_clear_overrides();
        if (c.limit) cfg_set_override("orbex_target_mismatch_limit", *c.limit);
        std::vector<BYTES> frames;
        for (uint32_t f = 0; f < 2 * HEIGHT; ++f) frames.push_back(nonzero(30, f + 1));
        const uint32_t offset = offsets[c.ip], width = widths[c.ip];
        for (uint32_t k = 0; k < HEIGHT; ++k) std::copy_n(&frames[k][offset], width, &frames[HEIGHT + k][offset]);
        for (uint32_t m = 0; m < c.mismatches; ++m) frames[HEIGHT + m % HEIGHT][offset + m / HEIGHT] ^= 0x5A;
        HASHED hashed(spec, frames);
        // Each slice of the library is the IP's bytes of one frame of row 0 (no padding).
        BYTES library;
        for (uint32_t k = 0; k < HEIGHT; ++k) {
            library.insert(library.end(), &frames[k][offset], &frames[k][offset] + width);
        }
        hashed.engine->mark_lib_instances(types[c.ip], tk_2d_hash_crc(hashed.word(0, c.ip)), 0, library);

        const uint32_t found = hashed.engine->run_target_prediction(types[c.ip], library, c.lib_index);
        EXPECT_EQ(found, c.qualifies ? 1u : 0u);
        EXPECT_EQ(hashed.code(0, c.ip), uint32_t{TK_2D_CODE_LIB0});
        const uint32_t code = c.lib_index == 0 ? TK_2D_CODE_TARGET_LIB0 : TK_2D_CODE_TARGET_LIB1;
        EXPECT_EQ(hashed.code(1, c.ip), c.qualifies ? code : 0u);
        std::vector<BYTES> expected = frames;
        if (c.qualifies) {
            for (uint32_t k = 0; k < HEIGHT; ++k) {
                for (uint32_t b = 0; b < width; ++b) expected[HEIGHT + k][offset + b] ^= library[k * width + b];
            }
        }
        EXPECT_EQ(hashed.frames(), expected);
    }
}

// Type 0 without S4 has class-1 bytes 0 and 1; with 4-CNOC class-2 bytes 4 and 5.
// Frames that repeat within a row are predicted in the row's window only.
TEST_F(Tk2dMergePredict, RowWindows) {
    struct CASE {
        const char* name;
        int32_t qb_4cnoc;
        uint32_t height;
        uint32_t lag;
        std::set<uint32_t> window;
        std::set<uint32_t> bytes;
        uint32_t code;
    };
    std::set<uint32_t> plain_window = range_set(4, 40);
    plain_window.merge(range_set(60, 64));
    const CASE cases[] = {
        {"frames 4 to 39 and from 60 on", 0, 64, 4, plain_window, {0, 1}, TK_2D_CODE_ROW_CLASS1},
        {"4-CNOC: from frame 26 on, 18 back", 1, 30, 18, range_set(26, 30), {4, 5}, TK_2D_CODE_ROW_CLASS2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        GRID_SPEC spec;
        spec.qb_4cnoc = c.qb_4cnoc;
        spec.ip_info = std::vector<uint32_t>{2, 0};
        spec.brow_size = 2;
        spec.brow_frame_size = c.height;
        // Row 0 repeats one frame; row 1 never repeats.
        std::vector<BYTES> frames(c.height, nonzero(18, 1));
        for (uint32_t k = 0; k < c.height; ++k) frames.push_back(nonzero(18, 100 + k));
        HASHED hashed(spec, frames);
        EXPECT_EQ(hashed.engine->run_row_prediction(0, true), 1u);
        EXPECT_EQ(hashed.code(0, 1), c.code);
        EXPECT_EQ(hashed.code(1, 1), 0u);
        EXPECT_EQ(hashed.code(0, 0), 0u);
        EXPECT_EQ(hashed.frames(), row_predicted(frames, c.height, c.lag, c.window, 0, 12, c.bytes));
    }
}

// A 12-byte ERAM IP (4-CNOC widths) in rows of one frame: frame 1 against frame 0. With
// no zero bytes the equal bytes are weighed against the IP's 96 bits.
TEST_F(Tk2dMergePredict, RowPercentage) {
    struct CASE {
        std::optional<std::string> percentage;
        uint32_t equal;
        uint32_t zero;
        bool chosen;
    };
    const CASE cases[] = {
        {{}, 10, 0, false},  // (10 + 96) x 100 / 96 = 110, not above 110
        {{}, 11, 0, true},   // 111
        {{}, 2, 1, true},    // 2 x 100 / 1 = 200
        {{}, 1, 1, false},   // 100
        {"150", 2, 1, true}, {"150", 11, 0, false}, {"-1", 12, 0, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.equal << " equal, " << c.zero << " zero, percentage "
                                        << c.percentage.value_or("default"));
        cfg_clear_overrides();
        if (c.percentage) cfg_set_override("orbex_row_prediction_zero_percentage", *c.percentage);
        GRID_SPEC spec;
        spec.cram = false;
        spec.qb_4cnoc = 1;
        spec.dc_ip_length[TK_IP_TYPE_ERAM] = 96;
        spec.ip_info = std::vector<uint32_t>{16};
        spec.brow_size = 1;
        spec.brow_frame_size = 1;
        const BYTES first = nonzero(12, 3);
        BYTES second = first;
        for (uint32_t b = c.equal; b < 12; ++b) second[b] = b < c.equal + c.zero ? 0 : first[b] ^ 0x02;
        HASHED hashed(spec, {first, second});
        ASSERT_EQ(hashed.engine->num_rows(), 2u);
        EXPECT_EQ(hashed.engine->run_row_prediction(TK_IP_TYPE_ERAM, false), c.chosen ? 1u : 0u);
        EXPECT_EQ(hashed.code(0, 0), 0u);
        EXPECT_EQ(hashed.code(1, 0), c.chosen ? uint32_t{TK_2D_CODE_ROW_CLASS1} : 0u);
    }
}

// ERAM rows: each frame refers to the frame before it as it was, even when that frame is
// itself replaced by a row or target residual; the target residuals wait.
TEST_F(Tk2dMergePredict, EramReferencesAreNeverResiduals) {
    GRID_SPEC spec;
    spec.cram = false;
    spec.ip_info = std::vector<uint32_t>{16};
    spec.brow_size = 2;
    spec.brow_frame_size = 1;
    const BYTES library = nonzero(2560, 4);
    std::vector<BYTES> frames{library, library, library, nonzero(2560, 6)};
    for (uint32_t b : {5u, 900u, 2000u}) frames[0][b] ^= 0x10;     // within the target limit
    for (uint32_t b = 0; b < 100; ++b) frames[1][b * 25] ^= 0x20;  // 103 away from the library
    for (uint32_t b = 0; b < 90; ++b) frames[2][b * 27 + 1] ^= 0x40;
    HASHED hashed(spec, frames);
    ORBEX_TK_2D_ENGINE& engine = *hashed.engine;

    EXPECT_EQ(engine.run_target_prediction(TK_IP_TYPE_ERAM, library, 0), 1u);
    EXPECT_EQ(hashed.frames(), frames);
    EXPECT_EQ(engine.run_row_prediction(TK_IP_TYPE_ERAM, false), 2u);
    engine.apply_target_residuals(TK_IP_TYPE_ERAM, library);

    EXPECT_EQ(hashed.code(0, 0), uint32_t{TK_2D_CODE_TARGET_LIB0});
    EXPECT_EQ(hashed.code(1, 0), uint32_t{TK_2D_CODE_ROW_CLASS1});
    EXPECT_EQ(hashed.code(2, 0), uint32_t{TK_2D_CODE_ROW_CLASS1});
    EXPECT_EQ(hashed.code(3, 0), 0u);
    std::vector<BYTES> expected = frames;
    for (uint32_t b = 0; b < 2560; ++b) {
        expected[0][b] = frames[0][b] ^ library[b];
        expected[1][b] = frames[1][b] ^ frames[0][b];
        expected[2][b] = frames[2][b] ^ frames[1][b];
    }
    EXPECT_EQ(hashed.frames(), expected);
}

// One type-0 IP in frames of 6 bytes, 2 frames per row: libraries A and B differ in every
// byte and no byte of them is zero.
TEST_F(Tk2dMergePredict, CombinedKeepsTheFormWithMostZeros) {
    const BYTES lib0 = nonzero(12, 7);
    BYTES lib1 = lib0;
    for (uint8_t& b : lib1) b ^= 0x80;
    BYTES near0 = lib0, near1 = lib1, tie(12);
    near0[4] ^= 0x02;
    near0[9] ^= 0x02;
    near1[7] ^= 0x04;
    // As many zero bytes as it shares with library 0 (bytes 3 to 5).
    for (uint32_t b = 0; b < 12; ++b) tie[b] = b < 3 ? 0 : b < 6 ? lib0[b] : lib0[b] ^ 0x10;
    auto split = [](const BYTES& row) { return std::vector<BYTES>{BYTES(&row[0], &row[6]), BYTES(&row[6], &row[12])}; };
    std::vector<BYTES> frames;
    for (const BYTES* row : {&near0, &near1, &tie}) {
        for (const BYTES& frame : split(*row)) frames.push_back(frame);
    }
    GRID_SPEC spec;
    spec.ip_info = std::vector<uint32_t>{0};
    spec.brow_size = 3;
    spec.brow_frame_size = 2;
    HASHED hashed(spec, frames);

    EXPECT_EQ(hashed.engine->run_targeted_row_history_prediction(0, lib0, lib1), 2u);
    EXPECT_EQ(hashed.code(0, 0), uint32_t{TK_2D_CODE_TARGET_LIB0});
    EXPECT_EQ(hashed.code(1, 0), uint32_t{TK_2D_CODE_TARGET_LIB1});
    EXPECT_EQ(hashed.code(2, 0), 0u);
    std::vector<BYTES> expected = frames;
    for (uint32_t b = 0; b < 12; ++b) {
        expected[b / 6][b % 6] = near0[b] ^ lib0[b];
        expected[2 + b / 6][b % 6] = near1[b] ^ lib1[b];
    }
    EXPECT_EQ(hashed.frames(), expected);
}

// With 4-CNOC the row-history residual of a byte class competes too: frames 26 and 27
// repeat the class-2 bytes (4 and 5) of frames 8 and 9.
TEST_F(Tk2dMergePredict, CombinedRowHistory) {
    GRID_SPEC spec;
    spec.qb_4cnoc = 1;
    spec.ip_info = std::vector<uint32_t>{0};
    spec.brow_size = 1;
    spec.brow_frame_size = 28;
    std::vector<BYTES> frames;
    for (uint32_t k = 0; k < 28; ++k) frames.push_back(nonzero(6, 20 + k));
    for (uint32_t k : {26u, 27u}) std::copy_n(&frames[k - 18][4], 2, &frames[k][4]);
    HASHED hashed(spec, frames);
    const BYTES zero_lib(6 * 28, 0);

    EXPECT_EQ(hashed.engine->run_targeted_row_history_prediction(0, zero_lib, zero_lib), 1u);
    EXPECT_EQ(hashed.code(0, 0), uint32_t{TK_2D_CODE_ROW_CLASS2});
    EXPECT_EQ(hashed.frames(), row_predicted(frames, 28, 18, {26, 27}, 0, 0, {4, 5}));
}

}  // namespace
