// Plain TK CRAM frames from RBF-to-SOF maps whose neighbouring RBF bits take image bits
// in rising order, in falling order (DR0 shifted out highest bit first) or in neither,
// checked against a bit-by-bit walk of the map: data-area bit i takes image bit map[i]
// of the frame's row, DR1 bits landing after the gap or the second header pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/byte_bits.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_frame_fields.h"

namespace {

constexpr uint32_t ROW_BITS = 192;
constexpr uint32_t ROWS = 4;  // the fixture's row 3 is spare: three frames
constexpr uint32_t NO_IMAGE_BIT = 0xFFFFFFFF;
constexpr uint32_t HEADER_PAIR_BYTES = 12;  // CNOC and CNT of the fixture's header blocks

using MAP = std::vector<uint32_t>;

// count entries from first, each one above (step 1) or below (step -1) the one before.
MAP walk(uint32_t first, int32_t step, uint32_t count) {
    MAP map;
    for (uint32_t i = 0; i < count; ++i) map.push_back(first + static_cast<uint32_t>(step * static_cast<int32_t>(i)));
    return map;
}

MAP joined(std::initializer_list<MAP> parts) {
    MAP map;
    for (const MAP& part : parts) map.insert(map.end(), part.begin(), part.end());
    return map;
}

std::string values_text(const MAP& map) {
    std::string text = "width: " + std::to_string(map.size()) + " values: [";
    for (size_t i = 0; i < map.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(map[i]);
    return text + "]";
}

struct LAYOUT {
    bool headers;
    uint32_t dr0;  // DRAS[0]; DRAS[1] takes the rest of the row
};

// The core of one frame by the rule itself, headers left zero.
BYTES per_bit_core(const BYTES& image, uint32_t row, const MAP& map, const LAYOUT& layout) {
    const uint64_t header_bits = layout.headers ? 8 * HEADER_PAIR_BYTES : 0;
    const uint64_t gap_bits = layout.headers ? 8 * HEADER_PAIR_BYTES : ((layout.dr0 & 0x20) != 0 ? 32 : 0);
    BYTES core((header_bits + gap_bits + ROW_BITS) / 8);
    for (uint64_t i = 0; i < map.size(); ++i) {
        if (map[i] == NO_IMAGE_BIT || !bit_at(image, uint64_t{row} * ROW_BITS + map[i])) continue;
        const uint64_t bit = header_bits + i + (i < layout.dr0 ? 0 : gap_bits);
        core[bit / 8] = static_cast<uint8_t>(core[bit / 8] | 1u << (bit % 8));
    }
    return core;
}

// A frame's core with its packet headers cleared; the header words are checked in
// test_tk_cram.cpp.
BYTES core_without_headers(const ORBEX_DBLOCK& block, uint32_t frame, const LAYOUT& layout) {
    BYTES core = core_of(block, frame);
    if (!layout.headers) return core;
    const size_t second = HEADER_PAIR_BYTES + layout.dr0 / 8;
    std::fill_n(core.begin(), HEADER_PAIR_BYTES, 0);
    std::fill_n(core.begin() + second, HEADER_PAIR_BYTES, 0);
    return core;
}

MAP shuffled_with_holes() {
    MAP map(ROW_BITS);
    std::iota(map.begin(), map.end(), 0u);
    std::mt19937 rng(7);
    std::shuffle(map.begin(), map.end(), rng);
    for (size_t i = 0; i < map.size(); i += 11) map[i] = NO_IMAGE_BIT;
    return map;
}

TEST(TkCramRuns, FramesMatchTheBitByBitWalkOfTheMap) {
    struct CASE {
        const char* name;
        MAP map;
    };
    const CASE cases[] = {
        {"DR0 falling, DR1 rising", joined({walk(95, -1, 96), walk(96, 1, 96)})},
        {"falling through the whole row", walk(ROW_BITS - 1, -1, ROW_BITS)},
        {"rising through the whole row", walk(0, 1, ROW_BITS)},
        // Turns, repeats, single bits, holes inside runs, the row's first and last bits,
        // and runs crossing into DR1 both ways.
        {"short runs both ways",
         joined({{5, 4, 3, 4, 5, 6, 6, 6, 1, 0, 1, NO_IMAGE_BIT, 9, 8, NO_IMAGE_BIT, 7, 191, 190, 0, 191, 11, 12, 10},
                 walk(100, -1, 64),
                 walk(150, 1, 40),
                 walk(191, -1, 65)})},
        {"falling runs of two",
         [] {
             MAP map;
             for (uint32_t i = 0; i < ROW_BITS; i += 2) map.insert(map.end(), {i + 1, i});
             return map;
         }()},
        {"shuffled with holes", shuffled_with_holes()},
    };
    const LAYOUT layouts[] = {{false, 96}, {false, 128}, {true, 96}, {true, 128}};
    std::mt19937 rng(11);
    for (const CASE& c : cases) {
        ASSERT_EQ(c.map.size(), ROW_BITS) << c.name;
        for (const LAYOUT& layout : layouts) {
            SCOPED_TRACE(std::string(c.name) + ", DRAS[0] " + std::to_string(layout.dr0) +
                         (layout.headers ? " with headers" : " without headers"));
            TK_CRAM_SPEC spec;
            spec.params["CRAM_BIT_COUNT"] = "values: [" + std::to_string(ROW_BITS) + "]";
            spec.params["DRAS"] =
                "values: [" + std::to_string(layout.dr0) + ", " + std::to_string(ROW_BITS - layout.dr0) + "]";
            spec.args["SOF_TO_RBF_MAP"] = "width: 192 run { start: 0 count: 192 }";
            spec.args["RBF_TO_SOF_MAP"] = values_text(c.map);
            TK_CRAM_SECTOR sector(spec);
            sector.param().tk_bypass_lsm = layout.headers ? 0 : 1;
            BYTES image(ROWS * ROW_BITS / 8);
            for (uint8_t& b : image) b = static_cast<uint8_t>(rng());
            sector.block->set_data(ORBEX_DATA_CRAM, image.data(), ROWS * ROW_BITS, nullptr);

            ASSERT_TRUE(sector.block->process(false));
            ASSERT_EQ(sector.block->get_number_of_frames(), ROWS - 1);
            for (uint32_t frame = 0; frame < ROWS - 1; ++frame)
                EXPECT_EQ(core_without_headers(*sector.block, frame, layout), per_bit_core(image, frame, c.map, layout))
                    << "frame " << frame;
        }
    }
}

}  // namespace
