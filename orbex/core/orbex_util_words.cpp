#include "orbex/core/orbex_util_words.h"

#include "orbex/core/orbex_error.h"

namespace {

// Byte by byte so the result does not depend on the host's byte order; the compiler
// turns each loop into a single load or store.
template <typename WORD>
void store_le(WORD value, uint8_t* dst) {
    ORBEX_REQUIRE(dst != nullptr, "dst != NULL");
    for (unsigned i = 0; i < sizeof(WORD); ++i) dst[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <typename WORD>
WORD load_le(const uint8_t* src) {
    ORBEX_REQUIRE(src != nullptr, "src != NULL");
    WORD value = 0;
    for (unsigned i = 0; i < sizeof(WORD); ++i) value |= static_cast<WORD>(static_cast<WORD>(src[i]) << (8 * i));
    return value;
}

}  // namespace

void write_u16_le(uint16_t value, uint8_t* dst) {
    store_le(value, dst);
}
void write_u32_le(uint32_t value, uint8_t* dst) {
    store_le(value, dst);
}
void write_u64_le(uint64_t value, uint8_t* dst) {
    store_le(value, dst);
}

uint32_t read_u32(const uint8_t* src) {
    return load_le<uint32_t>(src);
}
