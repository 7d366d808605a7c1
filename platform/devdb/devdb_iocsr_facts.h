// Facts of IOCSR blocks that the IOCSR frame manager, the description check and a host
// sizing the IOCSR images all rely on, kept once so that none of them counts otherwise.
// The sizes come in as the description states them and are added in 64 bits.
#pragma once

#include <cstdint>
#include <span>

// The IOCSR segments share every configuration word, the same number of bits each: a
// whole number of bytes' worth of segments that divides the word.
inline bool devdb_iocsr_segment_count_fits(uint64_t segments) {
    return segments > 0 && segments % 8 == 0;
}
inline bool devdb_iocsr_segments_share_word(uint64_t segments, uint64_t config_width) {
    return segments <= config_width && config_width % segments == 0;
}
inline bool devdb_iocsr_segments_fit(uint64_t segments, uint64_t config_width) {
    return devdb_iocsr_segment_count_fits(segments) && devdb_iocsr_segments_share_word(segments, config_width);
}

// MCU segments are optional; when given, one per bit of a 32-bit control word, which is
// the configuration word and holds one bit of every IOCSR segment.
inline constexpr uint32_t DEVDB_IOCSR_MCU_SEGMENTS = 32;
inline bool devdb_iocsr_mcu_segments_fit(uint64_t mcu_segments, uint64_t segments, uint64_t config_width) {
    return mcu_segments == 0 ||
           (mcu_segments == DEVDB_IOCSR_MCU_SEGMENTS && mcu_segments == segments && mcu_segments == config_width);
}

// The bits of the image a host hands an IOCSR block in one slot: the sum of the segment
// lengths, IOCSR_CFF for the CSR slot and MCU_CFF (none when absent) for the MCU slot.
// The block takes an image of exactly that size, and sizes above 32 bits not at all.
inline uint64_t devdb_iocsr_image_bits(std::span<const uint32_t> segment_lengths) {
    uint64_t bits = 0;
    for (const uint32_t length : segment_lengths) bits += length;
    return bits;
}

// The pad bits in front of every IOCSR segment: enough to end the MCU rows and the longest
// IOCSR segment on a word, and `padding_rows` words more (IOCSR_LEADING_PADDING_COUNT, 0
// when absent). `segment_bits` (the word's bits per segment) is not 0.
inline uint64_t devdb_iocsr_lead_padding(uint64_t longest_mcu, uint64_t longest_iocsr, uint64_t segment_bits,
                                         uint64_t padding_rows) {
    const uint64_t rows = longest_mcu + longest_iocsr;
    const uint64_t to_word = rows % segment_bits == 0 ? 0 : segment_bits - rows % segment_bits;
    return to_word + padding_rows * segment_bits;
}

// The core words of an IOCSR frame: the frame record's core_size, or, for 0, a CRAM frame's
// words less this frame's header, check and padding words, which may come to 0 or less.
inline int64_t devdb_iocsr_core_words(uint32_t core_size, uint64_t cram_frame_words, uint32_t header_words,
                                      uint32_t check_words, uint32_t padding_words) {
    if (core_size != 0) return core_size;
    return static_cast<int64_t>(cram_frame_words) -
           (int64_t{header_words} + int64_t{check_words} + int64_t{padding_words});
}

// The frames of an IOCSR block: the subtype's rows, the MCU rows, the longest IOCSR segment
// (`longest_iocsr` without its lead) with the lead padding in front of every segment, in
// cores of `core_bits` rows (core words x segment bits; not 0). `segments` is not 0.
inline uint64_t devdb_iocsr_frame_count(uint64_t subtype, uint64_t segments, uint64_t longest_mcu,
                                        uint64_t longest_iocsr, uint64_t lead, uint64_t core_bits) {
    return (subtype / segments + longest_mcu + longest_iocsr + 2 * lead + core_bits - 1) / core_bits;
}
