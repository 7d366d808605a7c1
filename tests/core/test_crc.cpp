/*
 * Checks the fast CRC engines and the bit-pair register against the per-bit reference forms, over
 * catalogue strings, random unaligned runs, null data and run bounds. Each engine takes data, a
 * start bit, a count and a start value, and results are compared run by run. Null data stands for
 * zero bits in most paths, but the byte-table path of 0x88010000 refuses it, so the null-data test
 * skips runs that would take that path. The bit-pair function is checked against the
 * stage-by-stage register and against the MSB-first engine over a message holding just those bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "orbex/core/orbex_util_crc.h"
#include "platform/base/msg_internal_error.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// Reads the characters of a C string as bytes.
const uint8_t* text_bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

// Message length in bits, without the terminating zero.
uint64_t text_bits(const char* text) {
    return 8 * std::strlen(text);
}

// The polynomials the generator uses, plus ones with the feedback bits at the edges.
const uint32_t POLYS[] = {0x88010000, 0xEDB88320, 0x00008011, 0xF4ACFB13, 0x04C11DB7,
                          0x82F63B78, 0x80000000, 0x00000001, 0xFFFFFFFF};

// Spreads the polynomial into one entry per bit, entry n holding bit n, the form crc32_of_bit_pair
// takes.
std::array<uint8_t, 32> taps_of(uint32_t poly) {
    std::array<uint8_t, 32> taps{};
    for (unsigned n = 0; n < 32; ++n) taps[n] = static_cast<uint8_t>((poly >> n) & 1);
    return taps;
}

}  // namespace

TEST(CrcEngines, CatalogueValues) {
    // Both 16-bit runs start from 0xFFFF over whole bytes from bit 0.
    EXPECT_EQ(crc16_update_bits(text_bytes("123456789"), 0, text_bits("123456789"), 0xFFFF), 0x4B37);
    EXPECT_EQ(crc16_update_bits(text_bytes("abc"), 0, text_bits("abc"), 0xFFFF), 0x5749);

    struct CASE {
        const char* text;
        uint32_t start, poly, expected;
        bool msb_first;
    } cases[] = {
        {"123456789", 0xFFFFFFFF, 0xEDB88320, 0x340BC6D9, false},
        {"abc", 0, 0x88010000, 0xAB7505D4, false},
        {"abc", 0, 0x8011, 0x2BA0AED5, true},
        {"abc", 1, 0xF4ACFB13, 0x703C1907, true},
    };
    for (const CASE& c : cases) {
        const uint32_t crc = c.msb_first
                                 ? crc32_msb_update_bits(text_bytes(c.text), 0, text_bits(c.text), c.start, c.poly)
                                 : crc32_update_bits(text_bytes(c.text), 0, text_bits(c.text), c.start, c.poly);
        EXPECT_EQ(crc, c.expected) << c.text << " poly " << std::hex << c.poly;
    }

    // A one-bit message with that bit set: each stage n from 1 to 31 takes taps[n] and stage 0
    // takes 1, so the register reads back 0x8011, whose bit 0 is set.
    EXPECT_EQ(crc32_of_bit_pair(1, 0, 0, taps_of(0x8011)), 0x8011u);
}

// Thousands of runs at unaligned starts, lengths 0 to a few thousand bits, any start value.
TEST(CrcEngines, RandomRunsMatchPerBitForms) {
    std::mt19937_64 rng(11);
    std::vector<uint8_t> data(700);
    for (int run = 0; run < 4000; ++run) {
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        // Start bits 0 to 149, mostly unaligned.
        const uint64_t first = rng() % 150;
        // Every tenth run takes a short count under 20 bits; the others reach at most the last bit
        // of the 5600-bit buffer.
        const uint64_t count = run % 10 == 0 ? rng() % 20 : rng() % (8 * data.size() - first + 1);
        const uint32_t start = static_cast<uint32_t>(rng());
        // Every fourth run uses a random polynomial instead of one from the list.
        const uint32_t poly = run % 4 == 0 ? static_cast<uint32_t>(rng()) : POLYS[rng() % std::size(POLYS)];
        // The 16-bit engine gets the low half of the same start value.
        const uint16_t start16 = static_cast<uint16_t>(start);
        ASSERT_EQ(crc16_update_bits(data.data(), first, count, start16),
                  reference::crc16_update_bits(data.data(), first, count, start16))
            << "first " << first << " count " << count;
        ASSERT_EQ(crc32_update_bits(data.data(), first, count, start, poly),
                  reference::crc32_update_bits(data.data(), first, count, start, poly))
            << "first " << first << " count " << count << " poly " << std::hex << poly;
        ASSERT_EQ(crc32_msb_update_bits(data.data(), first, count, start, poly),
                  reference::crc32_msb_update_bits(data.data(), first, count, start, poly))
            << "first " << first << " count " << count << " poly " << std::hex << poly;
    }
}

// The byte-table form of 0x88010000 (aligned start, whole bytes) gives the bitwise value.
TEST(CrcEngines, ByteTableFormMatchesBitwiseForm) {
    std::mt19937_64 rng(12);
    std::vector<uint8_t> data(300);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Whole-byte starts 0, 1, 5 and 8 with 1 to 199 bytes, so every run stays within the 300-byte
    // buffer: 8 + 199 = 207.
    for (uint64_t first_byte : {0, 1, 5, 8}) {
        for (uint64_t nbytes = 1; nbytes < 200; ++nbytes) {
            const uint32_t start = static_cast<uint32_t>(rng());
            ASSERT_EQ(crc32_update_bits(data.data(), 8 * first_byte, 8 * nbytes, start, 0x88010000),
                      reference::crc32_update_bits(data.data(), 8 * first_byte, 8 * nbytes, start, 0x88010000));
        }
    }
}

// Null data feeds zero bits, except in the byte-table form of 0x88010000.
TEST(CrcEngines, NullDataRuns) {
    std::mt19937_64 rng(13);
    for (int run = 0; run < 500; ++run) {
        const uint64_t first = rng() % 40;
        const uint64_t count = rng() % 3000;
        const uint32_t start = static_cast<uint32_t>(rng());
        const uint32_t poly = POLYS[rng() % std::size(POLYS)];
        // These are the runs that would reach the byte-table path, where null data is an internal
        // error, as checked below.
        const bool table_form = poly == 0x88010000 && first % 8 == 0 && count % 8 == 0 && count != 0;
        if (!table_form) {
            ASSERT_EQ(crc32_update_bits(nullptr, first, count, start, poly),
                      reference::crc32_update_bits(nullptr, first, count, start, poly))
                << "first " << first << " count " << count << " poly " << std::hex << poly;
        }
        ASSERT_EQ(crc32_msb_update_bits(nullptr, first, count, start, poly),
                  reference::crc32_msb_update_bits(nullptr, first, count, start, poly))
            << "first " << first << " count " << count << " poly " << std::hex << poly;
    }
    // Long zero runs agree with an explicit buffer of zeros.
    const std::vector<uint8_t> zeros((1u << 20) / 8 + 1);
    for (uint64_t count : {uint64_t{1} << 20, (uint64_t{1} << 20) + 3}) {
        EXPECT_EQ(crc32_update_bits(nullptr, 0, count, 0x12345678, 0xEDB88320),
                  crc32_update_bits(zeros.data(), 0, count, 0x12345678, 0xEDB88320));
        EXPECT_EQ(crc32_msb_update_bits(nullptr, 0, count, 0x12345678, 0x8011),
                  crc32_msb_update_bits(zeros.data(), 0, count, 0x12345678, 0x8011));
    }

    // Start bit 16 and 24 bits are whole bytes, so null data reaches the table path and fails.
    EXPECT_EQ(internal_error_text([] { crc32_update_bits(nullptr, 16, 24, 0, 0x88010000); }),
              "base_address != NULL && num_bytes > 0");
    // Start bit 3 is not byte-aligned, so the same null run takes the bitwise path and reads
    // zeros.
    EXPECT_EQ(crc32_update_bits(nullptr, 3, 24, 0x1234, 0x88010000),
              reference::crc32_update_bits(nullptr, 3, 24, 0x1234, 0x88010000));
    // A zero count returns the start value unchanged even with null data.
    EXPECT_EQ(crc32_update_bits(nullptr, 0, 0, 0x1234, 0x88010000), 0x1234u);
    // The MSB-first engine with 0x8011 runs on the reflected register of 0x88010000 and
    // still takes null data as zeros.
    EXPECT_EQ(crc32_msb_update_bits(nullptr, 0, 64, 0x1234, 0x8011),
              reference::crc32_msb_update_bits(nullptr, 0, 64, 0x1234, 0x8011));

    // The 16-bit engine refuses null data when it has bits to read, but returns the start value
    // for a zero count.
    EXPECT_EQ(internal_error_text([] { crc16_update_bits(nullptr, 0, 8, 0xFFFF); }), "data != NULL");
    EXPECT_EQ(crc16_update_bits(nullptr, 0, 0, 0xBEEF), 0xBEEF);
}

TEST(CrcEngines, SpanFormsCheckTheRun) {
    const std::array<uint8_t, 4> data{1, 2, 3, 4};
    // The span holds 32 bits.
    const std::span<const uint8_t> view(data);
    EXPECT_EQ(crc16_update_bits(view, 1, 31, 0xFFFF), reference::crc16_update_bits(data.data(), 1, 31, 0xFFFF));
    EXPECT_EQ(crc32_update_bits(view, 0, 32, 7, 0xEDB88320),
              reference::crc32_update_bits(data.data(), 0, 32, 7, 0xEDB88320));
    const char* error = "first + count <= 8 * data_size";
    // 1 + 32 = 33 passes the 32 bits of the span by one.
    EXPECT_EQ(internal_error_text([&] { crc16_update_bits(view, 1, 32, 0xFFFF); }), error);
    // Start bit 33 is refused although the run is empty.
    EXPECT_EQ(internal_error_text([&] { crc32_update_bits(view, 33, 0, 0, 0x88010000); }), error);
    // ~0 + 2 would wrap to 1 in 64 bits, yet the run is still refused.
    EXPECT_EQ(internal_error_text([&] { crc32_msb_update_bits(view, ~uint64_t{0}, 2, 0, 0x8011); }), error);
}

TEST(CrcBitPair, MatchesTapRegister) {
    std::mt19937_64 rng(14);
    for (int run = 0; run < 1500; ++run) {
        // Message lengths 1 to 2500 bits, with both bit positions drawn inside.
        const uint64_t total = 1 + rng() % 2500;
        const uint64_t bit0 = rng() % total;
        // Every fifth run puts both bits at the same position.
        const uint64_t bit1 = run % 5 == 0 ? bit0 : rng() % total;
        std::array<uint8_t, 32> taps{};
        // About two thirds of the taps are zero; the rest are random bytes, which may also be
        // zero.
        for (auto& tap : taps) tap = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0);  // any non-zero is a tap
        ASSERT_EQ(crc32_of_bit_pair(total, bit0, bit1, taps),
                  reference::crc32_of_bit_pair(total, bit0, bit1, taps.data()))
            << "total " << total << " bits " << bit0 << ", " << bit1;
    }
}

// A million-bit message: the pair equals the MSB-first engine over the message itself,
// and two equal bits are one bit.
TEST(CrcBitPair, LongMessageAndEqualBits) {
    const uint64_t total = 1000003;
    const auto taps = taps_of(0x8011);
    // One entry per eight message bits, rounded up.
    std::vector<uint8_t> message((total + 7) / 8);
    const uint64_t pairs[][2] = {{0, total - 1}, {12345, 999000}, {500000, 500000}, {total - 1, total - 1}};
    for (const auto& pair : pairs) {
        // Cleared on each pass so only the pair's bits are set; with equal positions the message
        // holds a single set bit.
        std::fill(message.begin(), message.end(), 0);
        reference::set_bit(message.data(), pair[0], true);
        reference::set_bit(message.data(), pair[1], true);
        // The engine starts from 0 with polynomial 0x8011 and must agree with the pair form for
        // every pair.
        EXPECT_EQ(crc32_of_bit_pair(total, pair[0], pair[1], taps),
                  crc32_msb_update_bits(message.data(), 0, total, 0, 0x8011))
            << pair[0] << ", " << pair[1];
    }
    // taps[0] is not read: bit 0 of the polynomial is always set.
    auto no_tap0 = taps;
    // Only taps[0] changes, so equal results show that entry is ignored.
    no_tap0[0] = 0;
    EXPECT_EQ(crc32_of_bit_pair(77, 3, 40, no_tap0), crc32_of_bit_pair(77, 3, 40, taps));
}

TEST(CrcBitPair, BitsOutsideTheMessage) {
    const auto taps = taps_of(0x8011);
    // Each case is {total, bit0, bit1}: an empty message, bit0 equal to the length, bit1 equal to
    // the length, and both bits past it; all must fail with the same check.
    const uint64_t cases[][3] = {{0, 0, 0}, {5, 5, 0}, {5, 0, 5}, {5, 9, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(internal_error_text([&] { crc32_of_bit_pair(c[0], c[1], c[2], taps); }),
                  "bit0 < total_bit && bit1 < total_bit")
            << c[0] << " " << c[1] << " " << c[2];
}
