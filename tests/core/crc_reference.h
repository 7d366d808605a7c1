// The plain per-bit forms of the CRC engines and bit copies: one bit at a time, exactly
// as the register and copy rules read. The fast library forms are checked against these
// in the tests and measured against them in the benchmark.
#pragma once

#include <cstdint>

namespace reference {

// Bit k of a buffer is bit k mod 8 of byte k / 8; a null buffer reads as zeros.
inline bool bit_at(const uint8_t* data, uint64_t k) {
    return data != nullptr && ((data[k / 8] >> (k % 8)) & 1) != 0;
}

inline void set_bit(uint8_t* data, uint64_t k, bool value) {
    const uint8_t mask = static_cast<uint8_t>(1u << (k % 8));
    data[k / 8] = static_cast<uint8_t>(value ? data[k / 8] | mask : data[k / 8] & ~mask);
}

inline uint16_t crc16_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint16_t crc) {
    for (uint64_t k = first; k < first + count; ++k) {
        const bool out = (crc & 1) != 0;
        crc = static_cast<uint16_t>(crc >> 1);
        if (bit_at(data, k) != out) crc ^= 0xA001;
    }
    return crc;
}

inline uint32_t crc32_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly) {
    for (uint64_t k = first; k < first + count; ++k) {
        const bool out = (crc & 1) != 0;
        crc >>= 1;
        if (bit_at(data, k) != out) crc ^= poly;
    }
    return crc;
}

inline uint32_t crc32_msb_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc,
                                      uint32_t poly) {
    for (uint64_t k = first; k < first + count; ++k) {
        const bool out = (crc >> 31) != 0;
        crc <<= 1;
        if (bit_at(data, k) != out) crc ^= poly;
    }
    return crc;
}

// The 32-stage register fed with the message bit by bit: a := message bit, f := stage 31;
// stage n := stage n - 1 xor (taps[n] and a != f) for n = 31 .. 1; stage 0 := a xor f.
inline uint32_t crc32_of_bit_pair(uint64_t total_bit, uint64_t bit0, uint64_t bit1, const uint8_t* taps) {
    bool stage[32] = {};
    for (uint64_t k = 0; k < total_bit; ++k) {
        const bool a = k == bit0 || k == bit1;
        const bool f = stage[31];
        for (int n = 31; n >= 1; --n) stage[n] = stage[n - 1] != (taps[n] != 0 && a != f);
        stage[0] = a != f;
    }
    uint32_t result = 0;
    for (int n = 0; n < 32; ++n) result |= uint32_t{stage[n]} << n;
    return result;
}

// The copies as written: bit i of the run, one at a time (not overlap-safe).
inline void copy_bits(const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count, bool keep) {
    for (uint64_t i = 0; i < count; ++i) set_bit(dst, dst_bit + i, bit_at(src, src_bit + i) == keep);
}

inline void copy_bits_reversed(const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count,
                               bool keep) {
    for (uint64_t i = 0; i < count; ++i) set_bit(dst, dst_bit + i, bit_at(src, src_bit + count - 1 - i) == keep);
}

}  // namespace reference
