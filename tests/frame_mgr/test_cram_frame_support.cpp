// The check word that closes every configuration-RAM data frame: the u16 filler, then
// the u16 CRC-16 carried on over the filler, in a segment with room for both.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "orbex/core/orbex_frame.h"
#include "orbex/frame_mgr/orbex_cram_frame_support.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

TEST(CramCheckWord, FillerThenCrcOverTheFiller) {
    constexpr uint16_t CRC_SO_FAR = 0x1D0F;
    const uint8_t filler[2] = {0xCD, 0xAB};
    const uint16_t crc = reference::crc16_update_bits(filler, 0, 16, CRC_SO_FAR);

    // A check segment wider than the word keeps its further bytes.
    ORBEX_FRAME frame;
    frame.add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CHECK, 6, false));
    write_check_word(frame, CRC_SO_FAR, 0xABCD);
    const ORBEX_FRAME_SEGMENT& check = *frame.get_segment(ORBEX_SEG_CHECK);
    EXPECT_EQ(
        std::vector<uint8_t>(check.m_data.get(), check.m_data.get() + 6),
        (std::vector<uint8_t>{0xCD, 0xAB, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), 0xFF, 0xFF}));
}

TEST(CramCheckWord, ASegmentTooShortForTheWordIsRefused) {
    // 0: no check segment at all; 1: the segment of an 8-bit configuration word.
    for (const uint32_t size : {0u, 1u, 2u, 3u}) {
        ORBEX_FRAME frame;
        if (size > 0) frame.add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CHECK, size, true));
        EXPECT_EQ(internal_error_text([&] { write_check_word(frame, 0xFFFF, 0x1234); }), "crc_segm_size >= 4") << size;
    }
}

}  // namespace
