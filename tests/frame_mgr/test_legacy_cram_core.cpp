// Legacy-flow cores: SOF bits at their RBF positions, and S4 pair codes with their
// list look-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_cram_common.h"
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr_core.h"
#include "platform/base/msg_internal_error.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

constexpr uint32_t FRAME_BITS = 10;
constexpr uint64_t CORE_BITS = 32;

// Two SOF frames of ten bits, packed; the SOF bits from 1 on form the S4 pairs
// (1, 2), (3, 4), (5, 6), (7, 8) and (9, past the frame).
class LegacyCramCore : public ::testing::Test {
protected:
    LegacyCramCore() {
        m.image_frame_count = 2;
        m.image_frame_bits = FRAME_BITS;
        m.sof_include_edcrc_bits = 1;
        sof_to_rbf = {SOF_TO_RBF_SKIP_CONV_EDCRC, 5, 0, 31, 7, 8, 9, 10, 11, 12};
        m.sof_to_rbf_map = sof_to_rbf.data();
        for (uint32_t t = 0; t <= 20; ++t) s4_map.push_back(31 - t);
        m.s4_sof_to_rbf_map = s4_map.data();
        m.image_s4_frame_bits = static_cast<uint32_t>(s4_map.size());

        // Bit 6 has two sources in frame 1; bit 7 one.
        S4_SII_BIT* six = entry.add_bit(0, std::make_unique<S4_SII_BIT>(6));
        six->add_source(std::make_unique<S4_SI>(1, 0, false, 3));
        six->add_source(std::make_unique<S4_SI>(1, 1, true, 1));
        entry.add_bit(0, std::make_unique<S4_SII_BIT>(7))->add_source(std::make_unique<S4_SI>(1, 2, true, 0));
    }

    void set(uint32_t frame, uint32_t bit) { reference::set_bit(rows, uint64_t{frame} * FRAME_BITS + bit, true); }
    ORBEX_CRAM_IMAGE_VIEW view() const { return {rows, 2, FRAME_BITS}; }

    std::vector<uint64_t> ones(const uint8_t* core) const {
        std::vector<uint64_t> set_bits;
        for (uint64_t k = 0; k < CORE_BITS; ++k) {
            if (reference::bit_at(core, k)) set_bits.push_back(k);
        }
        return set_bits;
    }

    ORBEX_CRAM_MEMBER m;
    std::vector<uint32_t> sof_to_rbf;
    std::vector<uint32_t> s4_map;
    S4_SII entry{1};
    uint8_t rows[3] = {};
};

TEST_F(LegacyCramCore, PlainBitsGoToTheirRbfPositions) {
    set(1, 0);  // an EDCRC bit: passed over
    set(1, 1);
    set(1, 3);
    set(0, 9);  // the neighbouring frame's last bit
    check_plain_core_map(m, CORE_BITS);
    uint8_t core[4] = {};
    build_plain_core(m, view(), 1, core);
    EXPECT_EQ(ones(core), (std::vector<uint64_t>{5, 31}));

    // Every other marker, and any bit past the core, is refused.
    for (uint32_t bad : {SOF_TO_RBF_SKIP_CONV_PB3, SOF_TO_RBF_INVALID, 32u}) {
        sof_to_rbf[6] = bad;
        EXPECT_EQ(internal_error_text([&] { check_plain_core_map(m, CORE_BITS); }), "dest < core_data_bit_size") << bad;
    }
}

TEST_F(LegacyCramCore, S4PairsAndTheirListedSources) {
    // Pair q's code bit k goes to core bit 31 - (1 + 4q + k).
    struct CASE {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> set_bits;  // (frame, bit)
        std::vector<uint64_t> core_ones;
    };
    const CASE cases[] = {
        {"all zero", {}, {}},
        {"both bits: C", {{0, 1}, {0, 2}}, {27, 28}},
        {"first bit, not listed: 8", {{0, 3}}, {23}},
        {"second bit, listed, first source set: D", {{0, 6}, {1, 0}, {1, 1}}, {19, 20, 22}},
        {"second bit, listed, second source set: 7", {{0, 6}, {1, 1}}, {20, 21, 22}},
        {"second bit, listed, no source set: 4", {{0, 6}}, {20}},
        {"first bit listed: 3", {{0, 7}, {1, 2}}, {17, 18}},
        {"second bit not listed, a neighbour is: 4", {{0, 8}, {1, 2}}, {16}},
        {"the walk goes on past a listed bit", {{0, 6}, {0, 7}, {1, 2}}, {17, 18, 20}},
        {"pair past the frame end: 8", {{0, 9}}, {11}},
    };
    for (const CASE& c : cases) {
        std::fill(std::begin(rows), std::end(rows), 0);
        for (const auto& [frame, bit] : c.set_bits) set(frame, bit);
        uint8_t core[4] = {};
        build_s4_core(m, view(), 0, *entry.get_data_list()[0], core, CORE_BITS);
        EXPECT_EQ(ones(core), c.core_ones) << c.name;
    }
}

TEST_F(LegacyCramCore, S4MapsMustCoverTheFrame) {
    uint8_t core[4] = {};
    const S4_SII_BIT_LIST& list = *entry.get_data_list()[0];
    // The last pair's code needs map entries up to 20.
    m.image_s4_frame_bits = 20;
    EXPECT_EQ(internal_error_text([&] { build_s4_core(m, view(), 0, list, core, CORE_BITS); }),
              "s4_index + 4 <= m_member.image_s4_frame_bits");
    m.image_s4_frame_bits = 21;
    s4_map[12] = 32;
    EXPECT_EQ(internal_error_text([&] { build_s4_core(m, view(), 0, list, core, CORE_BITS); }),
              "dest < core_data_bit_size");
}

}  // namespace
