#include "orbex/core/orbex_util_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "orbex/core/orbex_error.h"

// The word-wise paths load eight buffer bytes as one little-endian word.
static_assert(std::endian::native == std::endian::little, "bit runs are moved as little-endian words");

namespace {

constexpr uint64_t low_mask(unsigned n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

uint64_t load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

void store64(uint8_t* p, uint64_t value) {
    std::memcpy(p, &value, 8);
}

// Two 64-bit words in one 16-byte vector: loads, shifts and masks act on both words at
// once, so long runs move two words per step.
using WORD_PAIR = uint64_t __attribute__((vector_size(16)));

// Reverses the bit order within each 64-bit word by exchanging ever larger halves.
template <typename WORDS>
WORDS reverse_bits(WORDS v) {
    v = (v >> 1 & 0x5555555555555555ull) | (v & 0x5555555555555555ull) << 1;
    v = (v >> 2 & 0x3333333333333333ull) | (v & 0x3333333333333333ull) << 2;
    v = (v >> 4 & 0x0F0F0F0F0F0F0F0Full) | (v & 0x0F0F0F0F0F0F0F0Full) << 4;
    v = (v >> 8 & 0x00FF00FF00FF00FFull) | (v & 0x00FF00FF00FF00FFull) << 8;
    v = (v >> 16 & 0x0000FFFF0000FFFFull) | (v & 0x0000FFFF0000FFFFull) << 16;
    return v >> 32 | v << 32;
}

// The 64 bits from bit shift (0-7) of p on, bit shift as bit 0; the ninth byte is read
// only when the bits reach into it.
uint64_t load_window(const uint8_t* p, unsigned shift) {
    const uint64_t low = load64(p);
    return shift == 0 ? low : low >> shift | uint64_t{p[8]} << (64 - shift);
}

// The 128 bits from bit shift (0-7) of p on, the lower 64 in element 0; the seventeenth
// byte is read only when the bits reach into it.
WORD_PAIR load_window_pair(const uint8_t* p, unsigned shift) {
    WORD_PAIR low;
    std::memcpy(&low, p, 16);
    if (shift == 0) return low;
    // Each word's top bits come from the byte after it: the words one byte on, moved
    // back into place.
    WORD_PAIR next;
    std::memcpy(&next, p + 1, 16);
    return low >> shift | next << (8 - shift);
}

// n (1-64) bits from bit pos of src, bit pos as bit 0; reads only the bytes holding them.
uint64_t fetch_bits(const uint8_t* src, uint64_t pos, unsigned n) {
    const uint8_t* p = src + pos / 8;
    const unsigned shift = pos % 8;
    const unsigned nbytes = (shift + n + 7) / 8;
    uint64_t value;
    if (nbytes >= 8) {
        value = nbytes == 9 ? load_window(p, shift) : load64(p) >> shift;
    } else {
        value = 0;
        for (unsigned i = 0; i < nbytes; ++i) value |= uint64_t{p[i]} << (8 * i);
        value >>= shift;
    }
    return value & low_mask(n);
}

// Writes the low n (1-64) bits of value from bit pos of dst; the other bits of the
// touched bytes stay.
void store_bits(uint8_t* dst, uint64_t pos, unsigned n, uint64_t value) {
    uint8_t* p = dst + pos / 8;
    const unsigned shift = pos % 8;
    if (shift == 0 && n == 64) {
        store64(p, value);
        return;
    }
    const uint64_t mask = low_mask(n);
    value &= mask;
    const unsigned nbytes = (shift + n + 7) / 8;
    for (unsigned i = 0; i < nbytes; ++i) {
        const unsigned byte_mask = i == 0 ? (mask << shift) & 0xFF : (mask >> (8 * i - shift)) & 0xFF;
        const unsigned byte_value = i == 0 ? (value << shift) & 0xFF : (value >> (8 * i - shift)) & 0xFF;
        p[i] = static_cast<uint8_t>((p[i] & ~byte_mask) | byte_value);
    }
}

// flip is all ones for an inverting copy, else zero.
void copy_forward(const uint8_t* src, uint64_t s, uint8_t* dst, uint64_t d, uint64_t count, uint64_t flip) {
    if (d % 8 != 0) {
        const unsigned n = static_cast<unsigned>(std::min<uint64_t>(count, 8 - d % 8));
        store_bits(dst, d, n, fetch_bits(src, s, n) ^ flip);
        s += n;
        d += n;
        count -= n;
    }
    if (s % 8 == 0) {
        // Source and destination now share the byte grid: whole bytes move as a block.
        const uint64_t nbytes = count / 8;
        const uint8_t* from = src + s / 8;
        uint8_t* to = dst + d / 8;
        if (flip == 0) {
            std::memcpy(to, from, nbytes);
        } else {
            uint64_t i = 0;
            for (; i + 8 <= nbytes; i += 8) store64(to + i, ~load64(from + i));
            for (; i < nbytes; ++i) to[i] = static_cast<uint8_t>(~from[i]);
        }
        s += 8 * nbytes;
        d += 8 * nbytes;
        count %= 8;
    } else {
        const unsigned shift = s % 8;
        for (; count >= 128; count -= 128, s += 128, d += 128) {
            const WORD_PAIR words = load_window_pair(src + s / 8, shift) ^ flip;
            std::memcpy(dst + d / 8, &words, 16);
        }
        for (; count >= 64; count -= 64, s += 64, d += 64) store64(dst + d / 8, load_window(src + s / 8, shift) ^ flip);
    }
    if (count != 0)
        store_bits(dst, d, static_cast<unsigned>(count), fetch_bits(src, s, static_cast<unsigned>(count)) ^ flip);
}

// A piece of n (1-64) bits of a reversed copy: dst bits d .. d + n - 1 take src bits
// s + n - 1 down to s.
void store_reversed(const uint8_t* src, uint64_t s, uint8_t* dst, uint64_t d, unsigned n, uint64_t flip) {
    store_bits(dst, d, n, (reverse_bits(fetch_bits(src, s, n)) >> (64 - n)) ^ flip);
}

void copy_reversed(const uint8_t* src, uint64_t s, uint8_t* dst, uint64_t d, uint64_t count, uint64_t flip) {
    // The source run is read upwards, as memory is best streamed, while the destination
    // fills from its end down: source bit s + i lands on destination bit d + count - 1 - i.
    if ((d + count) % 8 != 0) {
        const unsigned n = static_cast<unsigned>(std::min<uint64_t>(count, (d + count) % 8));
        store_reversed(src, s, dst, d + count - n, n, flip);
        s += n;
        count -= n;
    }
    // The destination now ends on a byte boundary. Each 64 source bits, reversed, make
    // the destination word that ends where the previous one began; two go at a time.
    const unsigned shift = s % 8;
    for (; count >= 128; count -= 128, s += 128) {
        const WORD_PAIR words = reverse_bits(load_window_pair(src + s / 8, shift)) ^ flip;
        store64(dst + (d + count - 64) / 8, words[0]);
        store64(dst + (d + count - 128) / 8, words[1]);
    }
    if (count >= 64) {
        store64(dst + (d + count - 64) / 8, reverse_bits(load_window(src + s / 8, shift)) ^ flip);
        s += 64;
        count -= 64;
    }
    if (count != 0) store_reversed(src, s, dst, d, static_cast<unsigned>(count), flip);
}

using COPY_FN = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, uint64_t, uint64_t);

// Runs the copy; when the touched source and destination bytes overlap, the source
// bytes are first taken aside so that every bit is read before any is written.
void copy_run(COPY_FN copy, const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count,
              bool keep) {
    if (count == 0) return;
    ORBEX_REQUIRE(src != nullptr && dst != nullptr, "src != NULL && dst != NULL");
    const uint64_t flip = keep ? 0 : ~uint64_t{0};
    const uint64_t src_first = src_bit / 8, src_last = (src_bit + count - 1) / 8;
    const uint64_t dst_first = dst_bit / 8, dst_last = (dst_bit + count - 1) / 8;
    const uintptr_t src_lo = reinterpret_cast<uintptr_t>(src) + src_first;
    const uintptr_t src_hi = reinterpret_cast<uintptr_t>(src) + src_last;
    const uintptr_t dst_lo = reinterpret_cast<uintptr_t>(dst) + dst_first;
    const uintptr_t dst_hi = reinterpret_cast<uintptr_t>(dst) + dst_last;
    if (src_lo <= dst_hi && dst_lo <= src_hi) {
        const std::vector<uint8_t> aside(src + src_first, src + src_last + 1);
        copy(aside.data(), src_bit % 8, dst, dst_bit, count, flip);
    } else {
        copy(src, src_bit, dst, dst_bit, count, flip);
    }
}

}  // namespace

void check_bit_run(uint64_t size, uint64_t first, uint64_t count, const char* text) {
    const uint64_t bits = 8 * size;  // buffers are far below 2^61 bytes
    ORBEX_REQUIRE(count <= bits && first <= bits - count, text);
}

void copy_bits(const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count, bool keep) {
    copy_run(copy_forward, src, src_bit, dst, dst_bit, count, keep);
}

void copy_bits(std::span<const uint8_t> src, uint64_t src_bit, std::span<uint8_t> dst, uint64_t dst_bit, uint64_t count,
               bool keep) {
    check_bit_run(src.size(), src_bit, count, "src_bit + count <= 8 * src_size");
    check_bit_run(dst.size(), dst_bit, count, "dst_bit + count <= 8 * dst_size");
    copy_bits(src.data(), src_bit, dst.data(), dst_bit, count, keep);
}

uint64_t copy_bits_reversed(const uint8_t* src, uint64_t src_bit, uint8_t* dst, uint64_t dst_bit, uint64_t count,
                            bool keep) {
    copy_run(copy_reversed, src, src_bit, dst, dst_bit, count, keep);
    return count;
}

uint64_t copy_bits_reversed(std::span<const uint8_t> src, uint64_t src_bit, std::span<uint8_t> dst, uint64_t dst_bit,
                            uint64_t count, bool keep) {
    check_bit_run(src.size(), src_bit, count, "src_bit + count <= 8 * src_size");
    check_bit_run(dst.size(), dst_bit, count, "dst_bit + count <= 8 * dst_size");
    return copy_bits_reversed(src.data(), src_bit, dst.data(), dst_bit, count, keep);
}

void swap_bits(uint8_t* p, uint64_t a, uint8_t* q, uint64_t b) {
    ORBEX_REQUIRE(p != nullptr && q != nullptr, "p != NULL && q != NULL");
    uint8_t& byte_a = p[a / 8];
    uint8_t& byte_b = q[b / 8];
    const uint8_t mask_a = static_cast<uint8_t>(1u << (a % 8));
    const uint8_t mask_b = static_cast<uint8_t>(1u << (b % 8));
    // Exchanging two equal bits changes nothing; two different bits both flip.
    if (((byte_a & mask_a) != 0) != ((byte_b & mask_b) != 0)) {
        byte_a ^= mask_a;
        byte_b ^= mask_b;
    }
}

bool are_bits_set(const uint8_t* data, uint64_t first, uint64_t count) {
    if (count == 0) return true;
    ORBEX_REQUIRE(data != nullptr, "data != NULL");
    if (first % 8 != 0) {
        const unsigned n = static_cast<unsigned>(std::min<uint64_t>(count, 8 - first % 8));
        if (fetch_bits(data, first, n) != low_mask(n)) return false;
        first += n;
        count -= n;
    }
    const uint8_t* p = data + first / 8;
    for (; count >= 64; count -= 64, p += 8)
        if (load64(p) != ~uint64_t{0}) return false;
    for (; count >= 8; count -= 8, ++p)
        if (*p != 0xFF) return false;
    return count == 0 || (*p & low_mask(static_cast<unsigned>(count))) == low_mask(static_cast<unsigned>(count));
}

bool are_bits_set(std::span<const uint8_t> data, uint64_t first, uint64_t count) {
    check_bit_run(data.size(), first, count, "first + count <= 8 * data_size");
    return are_bits_set(data.data(), first, count);
}

uint32_t count_bits_byte(uint8_t byte) {
    return static_cast<uint32_t>(std::popcount(byte));
}

uint32_t get_set_bit_positions(std::array<uint16_t, 32>& positions, uint32_t mask) {
    uint32_t found = 0;
    for (; mask != 0; mask &= mask - 1) positions[found++] = static_cast<uint16_t>(std::countr_zero(mask));
    return found;
}

int hex_char_value(char c) {
    // Upper-casing by hand keeps characters above 0x7F (negative chars) away from
    // toupper, for which they are undefined; in the C locale only 'a'-'z' change.
    int code = static_cast<unsigned char>(c);
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    return code - 55;
}
