#include "orbex/core/orbex_util_crc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_bits.h"

// The slicing loop loads message bytes as little-endian words.
static_assert(std::endian::native == std::endian::little, "CRC slices are loaded as little-endian words");

namespace {

// Sixteen tables of a reflected register: slice 0 is the byte table (entry i = eight
// steps of register i over zero bits), slice k advances a byte's effect by k more bytes,
// so sixteen message bytes are folded in with sixteen independent look-ups.
constexpr unsigned SLICE_COUNT = 16;

template <typename REG>
using SLICES = std::array<std::array<REG, 256>, SLICE_COUNT>;

template <typename REG>
constexpr void fill_slices(SLICES<REG>& t, REG poly) {
    for (unsigned i = 0; i < 256; ++i) {
        REG r = static_cast<REG>(i);
        for (int step = 0; step < 8; ++step) r = static_cast<REG>((r >> 1) ^ ((r & 1) != 0 ? poly : 0));
        t[0][i] = r;
    }
    for (unsigned k = 1; k < SLICE_COUNT; ++k)
        for (unsigned i = 0; i < 256; ++i) t[k][i] = static_cast<REG>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
}

constexpr SLICES<uint16_t> make_crc16_slices() {
    SLICES<uint16_t> t{};
    fill_slices<uint16_t>(t, 0xA001);
    return t;
}

constexpr SLICES<uint16_t> CRC16_SLICES = make_crc16_slices();

// The CRC-32 polynomial comes from the caller; the few a thread uses are kept.
const SLICES<uint32_t>& crc32_slices(uint32_t poly) {
    struct ENTRY {
        uint32_t poly;
        SLICES<uint32_t> slices;
    };
    constexpr unsigned ways = 4;
    thread_local std::array<std::unique_ptr<ENTRY>, ways> cache;
    thread_local unsigned next = 0;
    for (const auto& entry : cache)
        if (entry && entry->poly == poly) return entry->slices;
    std::unique_ptr<ENTRY>& slot = cache[next];
    next = (next + 1) % ways;
    slot = std::make_unique<ENTRY>();
    slot->poly = poly;
    fill_slices<uint32_t>(slot->slices, poly);
    return slot->slices;
}

uint32_t load32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// n (1-8) message bits, the first in bit 0: the byte table entry of the n bits placed at
// the top of a byte is exactly n steps, because the 8 - n zero bits below them shift
// through without feedback.
template <typename REG>
REG reflected_bits(const SLICES<REG>& t, REG crc, unsigned bits, unsigned n) {
    const unsigned fed = (crc ^ bits) & ((1u << n) - 1);
    return static_cast<REG>((crc >> n) ^ t[0][fed << (8 - n)]);
}

template <typename REG>
REG reflected_bytes(const SLICES<REG>& t, const uint8_t* p, uint64_t nbytes, REG crc) {
    for (; nbytes >= 16; nbytes -= 16, p += 16) {
        const uint32_t w0 = load32(p) ^ crc;
        const uint32_t w1 = load32(p + 4), w2 = load32(p + 8), w3 = load32(p + 12);
        crc = static_cast<REG>(t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
                               t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
                               t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
                               t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24]);
    }
    for (; nbytes != 0; --nbytes, ++p) crc = static_cast<REG>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
    return crc;
}

// The run's first bits up to a byte boundary, then whole bytes, then the last bits.
template <typename REG>
REG reflected_run(const SLICES<REG>& t, const uint8_t* data, uint64_t first, uint64_t count, REG crc) {
    const uint8_t* p = data + first / 8;
    const unsigned shift = first % 8;
    if (shift != 0) {
        const unsigned n = static_cast<unsigned>(std::min<uint64_t>(count, 8 - shift));
        crc = reflected_bits(t, crc, *p >> shift, n);
        count -= n;
        ++p;
    }
    crc = reflected_bytes(t, p, count / 8, crc);
    if (count % 8 != 0) crc = reflected_bits(t, crc, p[count / 8], static_cast<unsigned>(count % 8));
    return crc;
}

uint32_t reflect32(uint32_t v) {
    v = __builtin_bswap32(v);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    return v;
}

// Arithmetic modulo x^32 + poly, bit k the coefficient of x^k: an MSB-first register fed
// n zero bits is multiplied by x^n, and feeding a single 1 bit to a zero register gives
// x^32 = poly. This turns long zero runs into a few multiplications.
uint32_t mul_mod(uint32_t a, uint32_t b, uint32_t poly) {
    uint32_t product = 0;
    for (int i = 31; i >= 0; --i) {
        product = (product << 1) ^ ((product >> 31) != 0 ? poly : 0);
        if (((b >> i) & 1) != 0) product ^= a;
    }
    return product;
}

uint32_t x_pow_mod(uint64_t exponent, uint32_t poly) {
    uint32_t result = 1;
    uint32_t square = 2;  // x
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) result = mul_mod(result, square, poly);
        square = mul_mod(square, square, poly);
    }
    return result;
}

uint32_t msb_zero_run(uint32_t crc, uint64_t count, uint32_t poly) {
    return mul_mod(crc, x_pow_mod(count, poly), poly);
}

// The reflected engine without the byte-table null check; data null feeds zero bits.
uint32_t crc32_reflected(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly) {
    if (count == 0) return crc;
    // A reflected register is an MSB-first register read backwards, with the polynomial
    // read backwards too.
    if (data == nullptr) return reflect32(msb_zero_run(reflect32(crc), count, reflect32(poly)));
    return reflected_run<uint32_t>(crc32_slices(poly), data, first, count, crc);
}

}  // namespace

uint16_t crc16_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint16_t crc) {
    if (count == 0) return crc;
    ORBEX_REQUIRE(data != nullptr, "data != NULL");
    return reflected_run<uint16_t>(CRC16_SLICES, data, first, count, crc);
}

uint16_t crc16_update_bits(std::span<const uint8_t> data, uint64_t first, uint64_t count, uint16_t crc) {
    check_bit_run(data.size(), first, count, "first + count <= 8 * data_size");
    return crc16_update_bits(data.data(), first, count, crc);
}

uint32_t crc32_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly) {
    ORBEX_REQUIRE(data != nullptr || poly != 0x88010000u || first % 8 != 0 || count % 8 != 0 || count == 0,
                  "base_address != NULL && num_bytes > 0");
    return crc32_reflected(data, first, count, crc, poly);
}

uint32_t crc32_update_bits(std::span<const uint8_t> data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly) {
    check_bit_run(data.size(), first, count, "first + count <= 8 * data_size");
    return crc32_update_bits(data.data(), first, count, crc, poly);
}

uint32_t crc32_msb_update_bits(const uint8_t* data, uint64_t first, uint64_t count, uint32_t crc, uint32_t poly) {
    return reflect32(crc32_reflected(data, first, count, reflect32(crc), reflect32(poly)));
}

uint32_t crc32_msb_update_bits(std::span<const uint8_t> data, uint64_t first, uint64_t count, uint32_t crc,
                               uint32_t poly) {
    check_bit_run(data.size(), first, count, "first + count <= 8 * data_size");
    return crc32_msb_update_bits(data.data(), first, count, crc, poly);
}

uint32_t crc32_of_bit_pair(uint64_t total_bit, uint64_t bit0, uint64_t bit1, std::span<const uint8_t, 32> taps) {
    ORBEX_CHECK(bit0 < total_bit && bit1 < total_bit);
    uint32_t poly = 1;
    for (unsigned n = 1; n < 32; ++n)
        if (taps[n] != 0) poly |= uint32_t{1} << n;
    // A lone 1 bit at position j turns the zero register into poly, and the
    // total_bit - 1 - j zero bits after it multiply that by x^(total_bit - 1 - j).
    const auto lone_bit = [&](uint64_t bit) { return mul_mod(x_pow_mod(total_bit - 1 - bit, poly), poly, poly); };
    return bit0 == bit1 ? lone_bit(bit0) : lone_bit(bit0) ^ lone_bit(bit1);
}
