/*
 * Checks the byte layout of frames made by create_instruction_frame. A frame is laid out as header
 * words, core words filled with 0x00 or 0xFF, a 16-bit check value, a CRC-16 and padding words.
 * bytes_of copies a frame into a vector of get_size bytes, and each case is checked against that
 * copy. The CRC is recomputed with the reference routine over everything before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_instruction.h"
#include "platform/base/msg_internal_error.h"
#include "tests/core/crc_reference.h"

namespace {

std::vector<uint8_t> bytes_of(const ORBEX_FRAME& frame) {
    std::vector<uint8_t> bytes(frame.get_size());
    frame.get_data(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

TEST(InstructionFrame, LayoutAndCrcCoverage) {
    struct CASE {
        bool double_header;
        uint32_t core_words;
        bool core_zero;
        uint32_t padding_words;
        bool padding_zero;
        uint32_t header_bytes;
    } cases[] = {
        {false, 0, false, 0, false, 4},
        {true, 3, false, 2, true, 8},
        {false, 1, true, 1, false, 4},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.core_words);
        std::unique_ptr<ORBEX_FRAME> frame(create_instruction_frame(
            0xA1B2C3D4, 4, c.double_header, c.core_words, c.core_zero, c.padding_words, c.padding_zero, 0x1234));
        std::vector<uint8_t> bytes = bytes_of(*frame);
        const uint32_t core_bytes = c.core_words * 4;
        // Size is the header plus core, plus 4 bytes for the check value and CRC, plus padding.
        // For the second case that is 8 + 12 + 4 + 8 = 32 bytes.
        ASSERT_EQ(bytes.size(), c.header_bytes + core_bytes + 4 + c.padding_words * 4);
        EXPECT_EQ((std::vector<uint8_t>{bytes[0], bytes[1], bytes[2], bytes[3]}),
                  (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
        if (c.double_header) {
            // The second header word counts core plus padding words; in the second case that is 3
            // + 2 = 5, held in its low byte.
            EXPECT_EQ(bytes[4], c.core_words + c.padding_words);
        }
        EXPECT_EQ(frame->get_segment_size(ORBEX_SEG_CORE), core_bytes);
        for (uint32_t i = 0; i < core_bytes; ++i) EXPECT_EQ(bytes[c.header_bytes + i], c.core_zero ? 0x00 : 0xFF);

        // The CRC covers header, core and the check value, not the padding.
        const uint32_t check = c.header_bytes + core_bytes;
        EXPECT_EQ(bytes[check], 0x34);
        EXPECT_EQ(bytes[check + 1], 0x12);
        // The CRC covers all bits before it, starts from 0xFFFF, and is stored low byte first.
        uint16_t expected = reference::crc16_update_bits(bytes.data(), 0, uint64_t{check + 2} * 8, 0xFFFF);
        EXPECT_EQ(bytes[check + 2] | bytes[check + 3] << 8, expected);
        for (uint32_t i = check + 4; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], c.padding_zero ? 0x00 : 0xFF);
    }
}

TEST(InstructionFrame, NarrowWords) {
    // With 2-byte words, the header 0x0102 takes two bytes, the one core word is 0xFFFF, and the
    // frame ends right after the check value 0xBEEF, with no CRC bytes.
    std::unique_ptr<ORBEX_FRAME> frame(create_instruction_frame(0x0102, 2, false, 1, false, 0, false, 0xBEEF));
    EXPECT_EQ(bytes_of(*frame), (std::vector<uint8_t>{0x02, 0x01, 0xFF, 0xFF, 0xEF, 0xBE}));
    // One-byte words are rejected by an internal-error exception, so reaching FAIL means the call
    // returned normally.
    try {
        create_instruction_frame(1, 1, false, 0, false, 0, false, 0);
        FAIL();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "word_bytes >= 2");
    }
}

}  // namespace
