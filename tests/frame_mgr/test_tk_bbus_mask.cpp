// The clock-network segments of a block-bus sector: how the segment rows split into
// variants, and the masks of the three passes over chain 0, checked against a bit-by-bit
// walk of the segments.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr_mask.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_bbus_reference.h"

namespace {

using SEGMENTS = std::vector<ORBEX_TK_BBUS_SEGMENT>;
using VARIANTS = std::map<uint32_t, ORBEX_TK_BBUS_VARIANT>;

ORBEX_TK_BBUS_CLOCK_NETWORK read(const std::vector<uint32_t>& variant_sizes, const std::vector<uint32_t>& sizes) {
    std::vector<std::vector<uint32_t>> rows;
    for (size_t i = 0; i < sizes.size(); ++i) rows.push_back({sizes[i], static_cast<uint32_t>(i % 4), 77});
    std::vector<const uint32_t*> pointers;
    for (const auto& row : rows) pointers.push_back(row.data());
    return tk_bbus_read_clock_network(variant_sizes, pointers);
}

TEST(TkBbusClockNetwork, SegmentRowsSplitIntoVariants) {
    struct CASE {
        const char* name;
        std::vector<uint32_t> variants;
        std::vector<uint32_t> sizes;
        VARIANTS expected;
        std::string error;
    };
    const CASE cases[] = {
        {"two variants", {5, 3}, {2, 3, 1, 2}, {{5, {0, 1}}, {3, {2, 3}}}, ""},
        {"a size met again keeps its first variant", {4, 4}, {4, 1, 3}, {{4, {0, 0}}}, ""},
        {"segments of no bits", {0, 2}, {0, 2}, {{0, {0, 0}}, {2, {1, 1}}}, ""},
        {"rows running out before the variants", {4, 6}, {4, 2}, {{4, {0, 0}}}, ""},
        {"no variants read no rows", {}, {4, 2}, {}, ""},
        {"a sum past the variant", {4}, {3, 2}, {}, "DEVDB incorrect bbus variant size"},
        {"rows after the last variant", {4}, {4, 1}, {}, "DEVDB incorrect bbus segment chain size"},
        // 32-bit sizes whose sum wraps round to the variant's size are still too many.
        {"a sum past 32 bits",
         {0xFFFFFFF0u},
         {0xFFFFFFE0u, 0x20u, 0xFFFFFFF0u},
         {},
         "DEVDB incorrect bbus variant size"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.error.empty()) {
            EXPECT_EQ(internal_error_text([&] { read(c.variants, c.sizes); }), c.error);
            continue;
        }
        const ORBEX_TK_BBUS_CLOCK_NETWORK network = read(c.variants, c.sizes);
        EXPECT_EQ(network.variants, c.expected);
        // Every row is a segment (kind from the second column) while variants are read.
        SEGMENTS expected_segments;
        if (!c.variants.empty()) {
            for (size_t i = 0; i < c.sizes.size(); ++i)
                expected_segments.push_back({c.sizes[i], static_cast<uint32_t>(i % 4)});
        }
        EXPECT_EQ(network.segments, expected_segments);
    }
}

// Sizes of 64 Ki bits and more keep their kind, and indexes past 64 Ki stay exact.
TEST(TkBbusClockNetwork, LargeSizesAndManySegments) {
    std::vector<uint32_t> sizes(70000, 1);
    sizes[0] = 0x12345;
    const ORBEX_TK_BBUS_CLOCK_NETWORK network = read({0x12345, 69999}, sizes);
    EXPECT_EQ(network.segments[0], (ORBEX_TK_BBUS_SEGMENT{0x12345, 0}));
    EXPECT_EQ(network.variants, (VARIANTS{{0x12345, {0, 0}}, {69999, {1, 69999}}}));
}

using BITS = TK_BBUS_BITS;

BITS masked(const ORBEX_TK_BBUS_CHAIN_MASK& mask, const BITS& chain, uint32_t pass) {
    std::vector<uint8_t> bytes = tk_bbus_bytes(chain);
    mask.apply(bytes, pass);
    return tk_bbus_bits_at(bytes.data(), 0, chain.size());
}

// Chain bits are written bit 0 first. Segments: 2 never masked, 2 of kind 1, 6 of kind 2,
// 2 of kind 3, 2 of kind 4.
TEST(TkBbusChainMask, PassesByKind) {
    const SEGMENTS segments{{2, 0}, {2, 1}, {6, 2}, {2, 3}, {2, 4}};
    const ORBEX_TK_BBUS_CHAIN_MASK mask(segments, 14, std::vector<uint32_t>{1, 5});
    struct CASE {
        std::string chain;
        std::string pass0, pass1, pass2;
    };
    const CASE cases[] = {
        {"11111111111111", "11000100000000", "11001111110011", "11111111110011"},
        // 111011 in the segment filtered in threes keeps 111 and clears the second group.
        {"10011110111011", "11000100000000", "10001110000011", "10011110110011"},
        {"00000000000000", "01000100000000", "00000000000000", "00000000000000"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.chain);
        EXPECT_EQ(masked(mask, tk_bbus_bits(c.chain), 0), tk_bbus_bits(c.pass0));
        EXPECT_EQ(masked(mask, tk_bbus_bits(c.chain), 1), tk_bbus_bits(c.pass1));
        EXPECT_EQ(masked(mask, tk_bbus_bits(c.chain), 2), tk_bbus_bits(c.pass2));
    }
}

// Byte-wise masks against the bit-by-bit walk over many layouts, sizes not multiples of 8.
TEST(TkBbusChainMask, MatchesTheBitByBitWalk) {
    uint32_t state = 12345;
    auto next = [&](uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (int layout = 0; layout < 40; ++layout) {
        SEGMENTS segments;
        uint32_t bits = 0;
        for (uint32_t count = 1 + next(12); count > 0; --count) {
            const uint32_t kind = next(6);
            const uint32_t size = kind == 2 ? 3 * next(7) : next(20);
            segments.push_back({size, kind});
            bits += size;
        }
        std::vector<uint32_t> set_bits;
        for (uint32_t n = bits == 0 ? 0 : next(4); n > 0; --n) set_bits.push_back(next(bits));
        const ORBEX_TK_BBUS_CHAIN_MASK mask(segments, bits, set_bits);
        BITS chain(bits);
        for (size_t i = 0; i < bits; ++i) chain[i] = next(4) != 0;  // mostly ones: whole threes occur
        for (uint32_t pass = 0; pass < ORBEX_TK_BBUS_MASK_PASSES; ++pass) {
            EXPECT_EQ(masked(mask, chain, pass), tk_bbus_reference_mask(chain, segments, pass, set_bits))
                << "layout " << layout << " pass " << pass;
        }
    }
}

TEST(TkBbusChainMask, Faults) {
    // A segment filtered in threes whose size is no multiple of 3 fails in pass 1 only.
    const ORBEX_TK_BBUS_CHAIN_MASK uneven(SEGMENTS{{4, 2}}, 4, {});
    std::vector<uint8_t> chain{0x0F};
    EXPECT_EQ(internal_error_text([&] { uneven.apply(chain, 1); }), "(seg_size % 3) == 0");
    uneven.apply(chain, 0);
    uneven.apply(chain, 2);

    EXPECT_EQ(internal_error_text([&] {
                  ORBEX_TK_BBUS_CHAIN_MASK(SEGMENTS{{4, 0}}, 5, {});
              }),
              "covered_bits == chain_bits");
    EXPECT_EQ(internal_error_text([&] {
                  ORBEX_TK_BBUS_CHAIN_MASK(SEGMENTS{{4, 0}, {4, 1}}, 5, {});
              }),
              "covered_bits <= chain_bits");
    EXPECT_EQ(internal_error_text([&] {
                  ORBEX_TK_BBUS_CHAIN_MASK(SEGMENTS{{9, 0}}, 9, std::vector<uint32_t>{9});
              }),
              "Overwrite bit 9 is past the chain's 9 bits");

    const ORBEX_TK_BBUS_CHAIN_MASK nine(SEGMENTS{{9, 1}}, 9, {});
    std::vector<uint8_t> short_copy{0xFF};
    EXPECT_EQ(internal_error_text([&] { nine.apply(short_copy, 0); }), "chain_bytes >= mask_bytes");
    std::vector<uint8_t> copy{0xFF, 0xFF};
    EXPECT_EQ(internal_error_text([&] { nine.apply(copy, 3); }), "pass < ORBEX_TK_BBUS_MASK_PASSES");
}

}  // namespace
