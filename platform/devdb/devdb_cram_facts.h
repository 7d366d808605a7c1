// Facts of CRAM descriptions that the CRAM frame managers (of every flow) and the
// description check both rely on, kept once so the check can never judge a description
// by other rules.
#pragma once

#include <cstdint>
#include <optional>

// Markers of SOF_TO_RBF_MAP; every other value is an RBF bit index.
inline constexpr uint32_t SOF_TO_RBF_SKIP_CONV_PB3 = 0xFFFFFFFFu;
inline constexpr uint32_t SOF_TO_RBF_SKIP_CONV_EDCRC = 0xFFFFFFFEu;
inline constexpr uint32_t SOF_TO_RBF_INVALID = 0xFFFFFFFDu;
// Marker of RBF_TO_SOF_MAP: an RBF bit without an image bit behind it.
inline constexpr uint32_t RBF_TO_SOF_SKIP_CONV_DUMMY = 0xFFFFFFFFu;
// A SOF_TO_EDCRC_MAP entry of an image bit that no EDCRC covers.
inline constexpr uint32_t DEVDB_NO_EDCRC_COLUMN = 0xFFFFFFFFu;

inline bool devdb_sof_to_rbf_marker(uint32_t rbf) {
    return rbf == SOF_TO_RBF_SKIP_CONV_PB3 || rbf == SOF_TO_RBF_SKIP_CONV_EDCRC || rbf == SOF_TO_RBF_INVALID;
}

// The header words of a YW, WX or legacy CRAM frame, and the EDCRC words of a legacy
// frame, are repeated in every frame of the block. A flow writes at most three header
// words (the YW instruction words; WX and legacy write one) and one EDCRC word, so
// sixteen words hold them with room to spare; more would multiply the block's memory by
// its frame count for words no flow fills.
inline constexpr uint32_t DEVDB_CRAM_FRAME_FIELD_MAX_WORDS = 16;

// The words of one CRAM frame, which the IOCSR frames and the option-bit pad take their
// length from: CRAM_PARALLEL_FRAME_SIZE and CRAM_RBF_PADDING of the CRAM block plus the
// header, check and padding words of its frame record.
inline uint64_t devdb_cram_frame_length(uint32_t parallel_words, uint32_t padding_words, uint32_t header_words,
                                        uint32_t check_words, uint32_t frame_padding_words) {
    return uint64_t{parallel_words} + padding_words + header_words + check_words + frame_padding_words;
}

// The option-bit pad makes the option-bit block, a word and the pad one CRAM frame long:
// its bytes, or nothing when the block and the word pass the frame.
inline std::optional<uint64_t> devdb_option_bit_pad_bytes(uint64_t cram_frame_words, uint64_t word_bytes,
                                                          uint64_t option_bit_bytes) {
    const uint64_t frame_bytes = cram_frame_words * word_bytes;
    const uint64_t taken = option_bit_bytes + word_bytes;
    if (frame_bytes < taken) return std::nullopt;
    return frame_bytes - taken;
}

// Flows (CRAM_ALGO) whose DRA_S4_INFO row carries a byte per SOF frame; the others pack a
// bit per frame.
inline bool devdb_dra_s4_info_has_byte_per_frame(uint32_t algo) {
    return algo == 0 || (algo >= 3 && algo <= 6);
}

// A PHANTOMLESS_MAP row: 16 bytes (the info word, the real-bit count and reserved words),
// then one flag bit per SOF bit, set for a real bit.
inline constexpr uint32_t PGM_PHANTOMLESS_INFO_REVERSED_BYTE = 16;
inline uint64_t devdb_phantomless_row_bytes(uint64_t sof_frame_bits) {
    return PGM_PHANTOMLESS_INFO_REVERSED_BYTE + (sof_frame_bits + 7) / 8;
}
// The row's info word and real-bit count: little-endian words 0 and 1.
inline uint32_t devdb_phantomless_word(const uint8_t* row, uint32_t word) {
    const uint8_t* at = row + 4 * word;
    return at[0] | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
inline uint32_t devdb_phantomless_info(const uint8_t* row) {
    return devdb_phantomless_word(row, 0);
}
inline uint32_t devdb_phantomless_real_bits(const uint8_t* row) {
    return devdb_phantomless_word(row, 1);
}
// Info-word flags of a PHANTOMLESS_MAP row.
inline constexpr uint32_t WX_INFO_HEADER_VALUE_MASK = 0x7F;   // copied into the frame header
inline constexpr uint32_t WX_INFO_MEMORY_FRAME = 0x20000000;  // an ERAM column's frame
inline constexpr uint32_t WX_INFO_TRAILER = 0x40000000;       // may take the 64-byte trailer
inline constexpr uint32_t WX_INFO_FLASH_FRAME = 0x80000000;   // uses the flash DR segment count

// The words a WX frame's core takes at the least for a DR segment count (PHANTOMLESS_MAP
// flash bit: DRAS element 0, else element 1); nothing for a count the flow does not pack.
inline std::optional<uint32_t> devdb_wx_minimum_core_words(uint32_t dr_segments) {
    switch (dr_segments) {
    case 4:
        return 5;
    case 8:
        return 6;
    case 16:
        return 11;
    case 32:
        return 31;
    default:
        return std::nullopt;
    }
}

// A LUTRAM data line is a window of 16 SOF bits from its LUTRAM_DATALINES entry; the YW
// in-use flags of a row follow the window, in the row's address line 50 (LUTRAM_INFO
// frame).
inline constexpr uint32_t DEVDB_LUTRAM_DATALINE_BITS = 16;
inline constexpr uint32_t DEVDB_LUTRAM_INFO_FRAME = 50;
// Bits that a legacy LUTRAM row's walk covers (LUTRAM_BLOCK_COUNT blocks of
// LUTRAM_BLOCK_BITS, LUTRAM_BLOCK_BITS_OFFSET between them and none after the last), which
// LUTRAM_ROW_SIZE must equal. The counts are 32-bit values, so each product fits 64 bits;
// a sum past them saturates, which no row size equals.
inline uint64_t devdb_lutram_walked_bits(uint64_t block_count, uint64_t block_bits, uint64_t gap) {
    if (block_count == 0) return 0;
    const uint64_t blocks = block_count * block_bits;
    const uint64_t gaps = (block_count - 1) * gap;
    return blocks > UINT64_MAX - gaps ? UINT64_MAX : blocks + gaps;
}

// LUTRAM_INFO's value of a legacy SOF frame without LUTRAM, and so the most simplified
// LUTRAM columns a device may have.
inline constexpr uint8_t DEVDB_NOT_A_LUTRAM_FRAME = 255;

// The YW error-correction signatures read bit 97 of a bitstream frame (DRAS element 0 x
// config_width x the DRAS count bits) and bit 128 of an EDCRC column (one word per DRA of
// every frame the EDCRC covers, and one more).
inline constexpr uint64_t DEVDB_YW_EC_FRAME_BIT = 97;
inline constexpr uint64_t DEVDB_YW_EC_COLUMN_BIT = 128;
inline uint64_t devdb_yw_ec_frame_bits(uint32_t dra0_words, uint32_t config_width, uint32_t dra_count) {
    return uint64_t{dra0_words} * config_width * dra_count;
}
// The frames the EDCRC covers: FAKE_EDCRC_FRAME_COUNT (0 when absent) when it stops before
// the last bitstream frame.
inline bool devdb_edcrc_stops_early(uint64_t fake_edcrc_frames, uint64_t bs_frames) {
    return fake_edcrc_frames != 0 && fake_edcrc_frames != bs_frames;
}
inline uint64_t devdb_yw_ec_column_bits(uint64_t edcrc_frames, uint32_t dra_count, uint32_t config_width) {
    return (edcrc_frames * dra_count + 1) * config_width;
}

// YW DRA sizes are 14-bit fields of the DRA word.
inline bool devdb_yw_dra_fits(uint32_t dra_words) {
    return (dra_words & ~uint32_t{0x3FFF}) == 0;
}

// The CRAM flow (CRAM_ALGO) whose spare rows are the two S4 boundary IP rows.
inline constexpr uint32_t DEVDB_CRAM_ALGO_TWO_SPARE_ROWS = 5;

// The bitstream frames the CRAM and ERAM managers build when a block is processed whole:
// the manager's `frame_count`, cut by the block's overwrite count (0: none) and by the
// generator's first/last frame settings for the block type (-1: none), compared as
// unsigned numbers.
//   last  = overwrite_count - 1 when 0 < overwrite_count < frame_count, else frame_count - 1;
//   first = first_frame when it is set and below last, else 0;
//   last  = last_frame when it is set, below last and not below first.
// The result always satisfies first <= last < frame_count; without frames there is none.
struct DEVDB_FRAME_RANGE {
    uint32_t first = 0;  // first bitstream frame to build
    uint32_t last = 0;   // last bitstream frame to build (included)
};
inline std::optional<DEVDB_FRAME_RANGE> devdb_frame_range(uint32_t frame_count, uint32_t overwrite_count,
                                                          int32_t first_frame, int32_t last_frame) {
    // With no frames, "frame_count - 1" would wrap to the largest frame number.
    if (frame_count == 0) return std::nullopt;
    // -1 (no setting) becomes the largest unsigned number, so it never passes a "below" test.
    const uint32_t first_setting = static_cast<uint32_t>(first_frame);
    const uint32_t last_setting = static_cast<uint32_t>(last_frame);
    constexpr uint32_t unset = static_cast<uint32_t>(-1);
    DEVDB_FRAME_RANGE range;
    range.last = (overwrite_count != 0 && overwrite_count < frame_count) ? overwrite_count - 1 : frame_count - 1;
    range.first = (first_setting != unset && first_setting < range.last) ? first_setting : 0;
    if (last_setting != unset && last_setting < range.last && last_setting >= range.first) range.last = last_setting;
    return range;
}
