/*
 * Checks the word-wise bit copies, bit swaps, run tests, bit counting, hex digits and
 * little-endian word access against the plain per-bit forms of the reference header and against
 * hand-worked values. The copy tests build random source and destination buffers, run the library
 * copy and the reference copy on separate copies of one destination, and compare the whole
 * buffers, so a stray write outside a run shows. Fixed seeds make every random case repeat from
 * run to run. Each failed precondition is caught as its check text, which the tests compare word
 * for word.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_words.h"
#include "platform/base/msg_internal_error.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// Keeps the low byte of each 64-bit draw; the generator state carries on, so buffers built one
// after another differ.
std::vector<uint8_t> random_bytes(std::mt19937_64& rng, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// A bit run: start bit in the source, start bit in the destination and length in bits; tests on a
// single buffer use only src_bit and count.
struct RUN {
    uint64_t src_bit;
    uint64_t dst_bit;
    uint64_t count;
};

// Copies one run both ways into a random destination and compares the whole
// destination buffer, so bits outside the run must survive too.
void expect_copies_match(const std::vector<uint8_t>& src, const std::vector<uint8_t>& dst_start, const RUN& run) {
    // Four passes: forward and reversed, each kept and inverted; with keep false the reference
    // stores the inverse of every source bit.
    for (bool reversed : {false, true}) {
        for (bool keep : {true, false}) {
            std::vector<uint8_t> expected = dst_start;
            std::vector<uint8_t> actual = dst_start;
            if (reversed) {
                reference::copy_bits_reversed(src.data(), run.src_bit, expected.data(), run.dst_bit, run.count, keep);
                // Only the reversed copy is checked for a return value, which must equal the run
                // length.
                EXPECT_EQ(copy_bits_reversed(src.data(), run.src_bit, actual.data(), run.dst_bit, run.count, keep),
                          run.count);
            } else {
                reference::copy_bits(src.data(), run.src_bit, expected.data(), run.dst_bit, run.count, keep);
                copy_bits(src.data(), run.src_bit, actual.data(), run.dst_bit, run.count, keep);
            }
            // A failed assertion leaves this helper and skips its remaining passes for the run,
            // while the calling test goes on with its next run.
            ASSERT_EQ(actual, expected) << "src_bit " << run.src_bit << " dst_bit " << run.dst_bit << " count "
                                        << run.count << (reversed ? " reversed" : "") << (keep ? "" : " inverted");
        }
    }
}

}  // namespace

TEST(BitsCopy, TableOfRunsMatchesPerBitForm) {
    // Runs cover zero length, single bits, byte and word multiples and odd lengths up to 2049 bits
    // at many start offsets; the longest, {3, 40, 2049}, ends at destination bit 2088, inside the
    // 3200 bits of the 400-byte buffers.
    const RUN runs[] = {
        {0, 0, 0},   {3, 5, 12},     {0, 0, 8},   {0, 0, 64},     {8, 16, 128}, {1, 0, 7}, {7, 1, 1},     {5, 3, 100},
        {0, 7, 200}, {13, 2, 333},   {64, 0, 64}, {63, 65, 1000}, {3, 3, 61},   {2, 2, 6}, {6, 1, 2},     {0, 9, 63},
        {9, 0, 65},  {17, 17, 1500}, {1, 7, 129}, {7, 0, 1},      {0, 4, 4},    {4, 0, 4}, {40, 3, 2047}, {3, 40, 2049},
    };
    std::mt19937_64 rng(1);
    const auto src = random_bytes(rng, 400);
    const auto dst = random_bytes(rng, 400);
    for (const RUN& run : runs) expect_copies_match(src, dst, run);
}

TEST(BitsCopy, RandomRunsMatchPerBitForm) {
    std::mt19937_64 rng(2);
    for (int i = 0; i < 2000; ++i) {
        // Start bits 0 to 129 and lengths 0 to 2999 bits.
        const RUN run{rng() % 130, rng() % 130, rng() % 3000};
        // Each buffer reaches one spare byte past the run's last byte; for src_bit 5 and count 20
        // that is (5 + 20 + 7) / 8 + 1 = 5 bytes.
        const auto src = random_bytes(rng, (run.src_bit + run.count + 7) / 8 + 1);
        const auto dst = random_bytes(rng, (run.dst_bit + run.count + 7) / 8 + 1);
        expect_copies_match(src, dst, run);
    }
}

// Every start bit within two bytes on either side, with counts on each side of the
// one-word and two-word steps of the word-wise paths. The buffers end exactly at the
// run's last byte, so a word read or written past it is caught by the address checks.
TEST(BitsCopy, EveryBitOffsetAroundWordStepsMatchesPerBitForm) {
    const uint64_t counts[] = {0,   1,   2,   5,   7,   8,   9,   15,  16,  63,  64,  65,
                               100, 127, 128, 129, 191, 192, 193, 255, 256, 257, 384, 449};
    std::mt19937_64 rng(4);
    for (uint64_t src_bit = 0; src_bit < 16; ++src_bit) {
        for (uint64_t dst_bit = 0; dst_bit < 16; ++dst_bit) {
            for (const uint64_t count : counts) {
                // For src_bit 3 and count 449 the buffer is (3 + 449 + 7) / 8 = 57 bytes, the
                // fewest that hold bit 451.
                const auto src = random_bytes(rng, (src_bit + count + 7) / 8);
                const auto dst = random_bytes(rng, (dst_bit + count + 7) / 8);
                expect_copies_match(src, dst, {src_bit, dst_bit, count});
            }
        }
    }
}

// Within one buffer the result must be that of reading the whole source run first.
TEST(BitsCopy, OverlappingRunsBehaveAsMove) {
    const RUN runs[] = {
        {0, 1, 200}, {1, 0, 200}, {5, 5, 300}, {3, 70, 500}, {70, 3, 500}, {10, 13, 5}, {13, 10, 5}, {0, 64, 128},
    };
    std::mt19937_64 rng(3);
    for (const RUN& run : runs) {
        for (bool reversed : {false, true}) {
            for (bool keep : {true, false}) {
                // A fresh 1280-bit buffer for each pass; every run, up to {3, 70, 500} ending at
                // bit 569, fits in it.
                const auto start = random_bytes(rng, 160);
                // The reference reads from this untouched copy, so its result is that of a copy
                // whose source is read in full before any destination bit changes.
                const std::vector<uint8_t> source_aside = start;
                std::vector<uint8_t> expected = start;
                std::vector<uint8_t> actual = start;
                if (reversed) {
                    reference::copy_bits_reversed(source_aside.data(), run.src_bit, expected.data(), run.dst_bit,
                                                  run.count, keep);
                    // The library call gets one buffer as both source and destination, so it must
                    // handle the overlapping bits itself.
                    copy_bits_reversed(actual.data(), run.src_bit, actual.data(), run.dst_bit, run.count, keep);
                } else {
                    reference::copy_bits(source_aside.data(), run.src_bit, expected.data(), run.dst_bit, run.count,
                                         keep);
                    copy_bits(actual.data(), run.src_bit, actual.data(), run.dst_bit, run.count, keep);
                }
                EXPECT_EQ(actual, expected) << "src_bit " << run.src_bit << " dst_bit " << run.dst_bit << " count "
                                            << run.count << (reversed ? " reversed" : "") << (keep ? "" : " inverted");
            }
        }
    }
}

TEST(BitsCopy, ReversedThreeBits) {
    const uint8_t src = 0b001;  // bits 0-2: 1, 0, 0
    uint8_t dst = 0xF0;
    // The return value is the number of bits copied.
    EXPECT_EQ(copy_bits_reversed(&src, 0, &dst, 0, 3, true), 3u);
    EXPECT_EQ(dst, 0xF4);  // bits 0-2: 0, 0, 1; bits 3-7 untouched
}

TEST(BitsCopy, NullBuffersAndSpanBounds) {
    uint8_t byte = 0;
    // The pointer forms check both buffers in one condition, with one message whichever is null.
    EXPECT_EQ(internal_error_text([&] { copy_bits(nullptr, 0, &byte, 0, 1, true); }), "src != NULL && dst != NULL");
    EXPECT_EQ(internal_error_text([&] { copy_bits_reversed(&byte, 0, nullptr, 0, 1, true); }),
              "src != NULL && dst != NULL");
    // With count zero neither buffer is checked or touched, so two null pointers pass.
    copy_bits(nullptr, 0, nullptr, 0, 0, true);  // an empty run touches nothing

    // Four-byte spans give 32 bits on each side for the bound checks below.
    std::array<uint8_t, 4> src{}, dst{};
    // {31, 31, 1} ends exactly at bit 32 and is accepted, while {32, 0, 1} starts at the end and
    // is refused. Where both bounds fail, as with {0, 0, 33}, the source message is the one
    // reported, so the source is checked first. A start of ~0 plus 2 would wrap to 1 in 64 bits,
    // yet it is still refused.
    struct CASE {
        RUN run;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {{0, 0, 32}, nullptr},
        {{31, 31, 1}, nullptr},
        {{1, 0, 32}, "src_bit + count <= 8 * src_size"},
        {{0, 1, 32}, "dst_bit + count <= 8 * dst_size"},
        {{32, 0, 1}, "src_bit + count <= 8 * src_size"},
        {{0, 0, 33}, "src_bit + count <= 8 * src_size"},
        {{~uint64_t{0}, 0, 2}, "src_bit + count <= 8 * src_size"},  // a sum that would wrap
        {{0, 0, ~uint64_t{0}}, "src_bit + count <= 8 * src_size"},
    };
    for (const CASE& c : cases) {
        for (bool reversed : {false, true}) {
            const std::string text = internal_error_text([&] {
                if (reversed)
                    copy_bits_reversed(std::span<const uint8_t>(src), c.run.src_bit, std::span<uint8_t>(dst),
                                       c.run.dst_bit, c.run.count, true);
                else
                    copy_bits(std::span<const uint8_t>(src), c.run.src_bit, std::span<uint8_t>(dst), c.run.dst_bit,
                              c.run.count, true);
            });
            // An accepted run must complete with no internal error, which the fixture reports as
            // that fixed text.
            EXPECT_EQ(text, c.error ? c.error : "(no internal error)")
                << c.run.src_bit << " " << c.run.dst_bit << " " << c.run.count;
        }
    }
}

TEST(BitsSwap, ExchangesTwoBits) {
    // Each case swaps bit a of p with bit b of q; with {3, 12}, bit 3 of p is set and bit 12 of q,
    // bit 4 of 0xEF, is clear, so p becomes 0x00 and q's second byte 0xFF.
    struct CASE {
        uint64_t a, b;
        std::array<uint8_t, 2> p_before, q_before, p_after, q_after;
    } cases[] = {
        {0, 0, {0x01, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x01, 0x00}},  // different bits swap
        {3, 12, {0x08, 0x00}, {0xFF, 0xEF}, {0x00, 0x00}, {0xFF, 0xFF}},
        {9, 2, {0x00, 0x02}, {0x04, 0x00}, {0x00, 0x02}, {0x04, 0x00}},  // equal bits: nothing
        {7, 6, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}},
    };
    for (const CASE& c : cases) {
        auto p = c.p_before;
        auto q = c.q_before;
        swap_bits(p.data(), c.a, q.data(), c.b);
        EXPECT_EQ(p, c.p_after) << c.a << " " << c.b;
        EXPECT_EQ(q, c.q_after) << c.a << " " << c.b;
    }
    // Both positions in one byte: bit 0 set and bit 5 clear, so 0x01 becomes 0x20.
    uint8_t byte = 0x01;  // two bits of one byte
    swap_bits(&byte, 0, &byte, 5);
    EXPECT_EQ(byte, 0x20);
    // Swapping a bit with itself leaves the byte as it was.
    swap_bits(&byte, 5, &byte, 5);
    EXPECT_EQ(byte, 0x20);
    EXPECT_EQ(internal_error_text([&] { swap_bits(nullptr, 0, &byte, 0); }), "p != NULL && q != NULL");
}

TEST(BitsTest, AreBitsSetFindsEveryClearBit) {
    // 40 bytes of ones give 320 set bits.
    std::vector<uint8_t> ones(40, 0xFF);
    EXPECT_TRUE(are_bits_set(ones.data(), 0, 320));
    // A zero-length run answers true even with null data, while null data with count 1 is an
    // internal error below.
    EXPECT_TRUE(are_bits_set(nullptr, 5, 0));  // an empty run is all set
    // One clear bit at each position: a run sees it exactly when it covers it.
    const RUN runs[] = {{0, 0, 1},  {0, 0, 8},   {3, 0, 5},    {5, 0, 70},
                        {8, 0, 64}, {1, 0, 200}, {64, 0, 255}, {0, 0, 320}};
    // Clears each of the 320 bits in turn and tries every run against it, so each run's first and
    // last bits and the bits just outside them are all tested.
    for (uint64_t clear = 0; clear < 320; ++clear) {
        std::vector<uint8_t> data = ones;
        reference::set_bit(data.data(), clear, false);
        for (const RUN& run : runs) {
            // For example, clear bit 69 is covered by {5, 0, 70}, whose bits are 5 to 74.
            const bool covered = clear >= run.src_bit && clear < run.src_bit + run.count;
            ASSERT_EQ(are_bits_set(data.data(), run.src_bit, run.count), !covered)
                << "clear " << clear << " first " << run.src_bit << " count " << run.count;
        }
    }
    EXPECT_EQ(internal_error_text([] { are_bits_set(nullptr, 0, 1); }), "data != NULL");
    // Bit 1 plus 320 bits ends at bit 321, one past the 320 bits of the span.
    EXPECT_EQ(internal_error_text([&] { are_bits_set(std::span<const uint8_t>(ones), 1, 320); }),
              "first + count <= 8 * data_size");
}

TEST(BitsTest, CountBitsByteMatchesNibbleTable) {
    // Ones per nibble; the expected count for a byte is the sum over its two nibbles, as 0xF0
    // gives 0 + 4.
    const uint32_t nibble_ones[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    for (unsigned byte = 0; byte < 256; ++byte)
        EXPECT_EQ(count_bits_byte(static_cast<uint8_t>(byte)), nibble_ones[byte & 0xF] + nibble_ones[byte >> 4]);
}

TEST(BitsTest, SetBitPositions) {
    struct CASE {
        uint32_t mask;
        std::vector<uint16_t> positions;
    } cases[] = {
        {0x00000000, {}},
        {0x80000001, {0, 31}},
        {0x00000100, {8}},
        {0x0000F00A, {1, 3, 12, 13, 14, 15}},
    };
    for (const CASE& c : cases) {
        std::array<uint16_t, 32> positions{};
        // Returns how many positions it wrote, lowest first; only that many leading entries are
        // compared, so 0x0000F00A gives 1 and 3 from 0xA and 12 to 15 from 0xF000.
        const uint32_t found = get_set_bit_positions(positions, c.mask);
        EXPECT_EQ(std::vector<uint16_t>(positions.begin(), positions.begin() + found), c.positions) << c.mask;
    }
    std::array<uint16_t, 32> positions{};
    // A full mask fills all 32 entries in ascending order.
    ASSERT_EQ(get_set_bit_positions(positions, 0xFFFFFFFF), 32u);
    for (uint16_t i = 0; i < 32; ++i) EXPECT_EQ(positions[i], i);
}

TEST(BitsTest, HexCharValue) {
    struct CASE {
        char c;
        int value;
    } cases[] = {
        {'0', 0},
        {'7', 7},
        {'9', 9},
        {'A', 10},
        {'F', 15},
        {'a', 10},
        {'c', 12},
        {'f', 15},
        // Not hexadecimal: upper-cased, minus 55, no check.
        {'G', 16},
        {'z', 35},
        {' ', -23},
        {'\xFF', 200},
    };
    // For ' ' the value is 32 - 55 = -23; for '\xFF' it is 255 - 55 = 200, so the char is taken as
    // an unsigned byte.
    for (const CASE& c : cases) EXPECT_EQ(hex_char_value(c.c), c.value) << static_cast<int>(c.c);
}

TEST(BitsWords, LittleEndianStoresAndLoads) {
    uint8_t bytes[9] = {};
    write_u16_le(0xA1B2, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 2), (std::vector<uint8_t>{0xB2, 0xA1}));
    // The 32-bit write overwrites the two bytes of the 16-bit one.
    write_u32_le(0x01020304, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(read_u32(bytes), 0x01020304u);
    // Overwrites bytes 1 to 8 and leaves byte 0 at 0x04 from the 32-bit write.
    write_u64_le(0x1122334455667788ull, bytes + 1);  // unaligned
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 9),
              (std::vector<uint8_t>{0x04, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    // Bytes 5 to 8 hold 0x44, 0x33, 0x22, 0x11, so read_u32 also reads the least significant byte
    // first.
    EXPECT_EQ(read_u32(bytes + 5), 0x11223344u);

    EXPECT_EQ(internal_error_text([] { write_u32_le(1, nullptr); }), "dst != NULL");
    EXPECT_EQ(internal_error_text([] { read_u32(nullptr); }), "src != NULL");
}
