// The clock-network segments of a sector's block-bus chain 0 and the masks of the
// three masking passes that precede the chain's full write. Each variant of the clock
// network is a run of consecutive segments whose sizes add up to the variant's size;
// the variant whose size equals chain 0's size lays its segments over the chain, from
// bit 0 on.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

// Segment kinds: which masking passes clear a segment's bits.
enum ORBEX_TK_BBUS_SEGMENT_KIND : uint32_t {
    ORBEX_TK_BBUS_SEG_NEVER_MASKED = 0,
    ORBEX_TK_BBUS_SEG_MASKED_PASS_1 = 1,    // and pass 0
    ORBEX_TK_BBUS_SEG_TRIPLES_PASS_1 = 2,   // cleared in pass 0, filtered in threes in pass 1
    ORBEX_TK_BBUS_SEG_MASKED_PASS_1_2 = 3,  // and pass 0
    // Kinds 4 and above are cleared in pass 0 only.
};

// The number of masking passes; pass 3 writes the chain unmasked.
constexpr uint32_t ORBEX_TK_BBUS_MASK_PASSES = 3;

struct ORBEX_TK_BBUS_SEGMENT {
    uint32_t size = 0;  // bits
    uint32_t kind = 0;
    bool operator==(const ORBEX_TK_BBUS_SEGMENT&) const = default;
};

// The segments first..last (both included) of one variant.
struct ORBEX_TK_BBUS_VARIANT {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const ORBEX_TK_BBUS_VARIANT&) const = default;
};

struct ORBEX_TK_BBUS_CLOCK_NETWORK {
    std::vector<ORBEX_TK_BBUS_SEGMENT> segments;         // every segment row, in order
    std::map<uint32_t, ORBEX_TK_BBUS_VARIANT> variants;  // by variant size in bits
};

// Splits the segment rows (size, kind, a third column not read) into the variants whose
// sizes `variant_sizes` gives in order. A variant ends at the row where the running sum
// of sizes reaches its size: a sum past it is the internal error "DEVDB incorrect bbus
// variant size", and rows after the last variant's end are "DEVDB incorrect bbus segment
// chain size". A size met again keeps its first variant. Rows must have three columns.
ORBEX_TK_BBUS_CLOCK_NETWORK tk_bbus_read_clock_network(std::span<const uint32_t> variant_sizes,
                                                       std::span<const uint32_t* const> rows);

// What the three masking passes do to a chain copy, resolved once per block.
class ORBEX_TK_BBUS_CHAIN_MASK {
public:
    // `segments` lay over the chain's `bits` bits from bit 0 and must cover exactly that
    // many; `set_bits` are the chain bits that pass 0 sets to 1 (each below `bits`).
    ORBEX_TK_BBUS_CHAIN_MASK(std::span<const ORBEX_TK_BBUS_SEGMENT> segments, uint32_t bits,
                             std::span<const uint32_t> set_bits);

    uint32_t bits() const { return m_bits; }

    // Masks a copy of the chain (at least ceil(bits / 8) bytes) for pass 0, 1 or 2. In
    // pass 1 a segment filtered in threes keeps each group of three bits that are all 1
    // and clears the others; its size must be a multiple of 3 ("(seg_size % 3) == 0").
    void apply(std::span<uint8_t> chain, uint32_t pass) const;

private:
    struct TRIPLES {
        uint64_t first_bit;
        uint32_t size;
    };

    uint32_t m_bits = 0;
    // Per pass, 1 where the chain bit stays as it is (padding bits past the chain stay).
    std::array<std::vector<uint8_t>, ORBEX_TK_BBUS_MASK_PASSES> m_keep;
    std::vector<uint8_t> m_set_pass0;
    std::vector<TRIPLES> m_triples;
};
