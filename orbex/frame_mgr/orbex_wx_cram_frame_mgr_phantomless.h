// The core of a WX-flow CRAM frame: only the frame's real bits travel (its phantom bits
// are left out), spread over the frame's DR segments as lanes of nearly equal length and
// put behind pad words so that short frames still reach the segment count's minimum.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/devdb/devdb_cram_facts.h"

struct ORBEX_CRAM_MEMBER;

// One PHANTOMLESS_MAP row: the info word, the number of real bits and one flag bit per
// SOF bit (set for a real bit).
struct ORBEX_WX_PHANTOMLESS_ROW {
    uint32_t info = 0;
    uint32_t real_bits = 0;
    const uint8_t* real_bit_flags = nullptr;
};

ORBEX_WX_PHANTOMLESS_ROW read_phantomless_row(const uint8_t* row);

// The word counts of a frame's core: the data words the real bits need, the pad words
// in front of them, and their sum.
struct ORBEX_WX_CORE_SHAPE {
    uint32_t data_words = 0;
    uint32_t pad_words = 0;
    uint32_t words = 0;
};

// The fewest core words of any frame: the minimum of the smallest DR segment count.
inline constexpr uint32_t WX_MIN_CORE_WORDS = 5;

// Data words ceil(real_bits / config_data_width), raised to the minimum of the DR
// segment count (4: 5, 8: 6, 16: 11, 32: 31 words; any other count is an internal error)
// by pad words.
ORBEX_WX_CORE_SHAPE wx_core_shape(uint32_t real_bits, uint32_t config_data_width, uint32_t dr_segment);

// The core bytes (shape.words x config_width_bytes) of SOF frame `sof_frame`: pad words
// of 0, then the real bits in dr_segment lanes, each lane filled from its last row
// upwards. A set phantom bit, or a real-bit count other than the row's, is an internal
// error; so is a lane layout that does not fit the core.
std::unique_ptr<uint8_t[]> build_phantomless_core(const ORBEX_CRAM_MEMBER& m, uint32_t sof_frame,
                                                  const ORBEX_WX_PHANTOMLESS_ROW& row, const ORBEX_WX_CORE_SHAPE& shape,
                                                  uint32_t dr_segment);
