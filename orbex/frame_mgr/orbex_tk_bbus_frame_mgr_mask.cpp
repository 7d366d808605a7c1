/*
 * Reads a sector's clock-network segment rows into segments and variants, and builds the per-pass
 * masks of block-bus chain 0. tk_bbus_read_clock_network records every row as a segment, then lets
 * devdb_clk_variants_walk cut the rows into variants by their sizes. The ORBEX_TK_BBUS_CHAIN_MASK
 * constructor walks the segments from bit 0 and clears each segment's bits in the keep masks of
 * the passes its kind names. It also records the segments filtered in threes and builds the pass-0
 * overwrite bits. apply then ANDs a chain copy with the pass's keep mask, and either ORs in the
 * overwrite bits (pass 0) or filters the triples (pass 1).
 */
#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr_mask.h"

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Segment rows: bit size, kind, and a column this manager does not read.
constexpr uint32_t SEGMENT_KIND_COLUMN = 1;

// Bits of a segment filtered in threes stay only as whole groups of three ones.
constexpr uint32_t TRIPLE = 3;

// Bits are numbered from the low bit of each byte: bit 10 is bit 2 of byte 1.
void clear_bit(uint8_t* bytes, uint64_t bit) {
    bytes[bit / 8] = static_cast<uint8_t>(bytes[bit / 8] & ~(1u << (bit % 8)));
}

// Clears bits first to first + count - 1; a count of 0 clears nothing.
void clear_run(std::vector<uint8_t>& bytes, uint64_t first, uint64_t count) {
    for (uint64_t bit = first; bit < first + count; ++bit) clear_bit(bytes.data(), bit);
}

}  // namespace

ORBEX_TK_BBUS_CLOCK_NETWORK tk_bbus_read_clock_network(std::span<const uint32_t> variant_sizes,
                                                       std::span<const uint32_t* const> rows) {
    ORBEX_TK_BBUS_CLOCK_NETWORK network;
    // With no variant sizes the segment rows are not read at all, so the result has neither
    // segments nor variants.
    if (variant_sizes.empty()) return network;
    network.segments.reserve(rows.size());
    for (const uint32_t* row : rows)
        network.segments.push_back({row[DEVDB_CLK_LENGTH_COLUMN], row[SEGMENT_KIND_COLUMN]});
    const DEVDB_CLK_VARIANTS_WALK walk = devdb_clk_variants_walk(
        rows.size(), [&](size_t row) { return rows[row][DEVDB_CLK_LENGTH_COLUMN]; }, variant_sizes,
        [&](size_t variant, size_t first, size_t last) {
            // try_emplace leaves an existing entry alone, which is how a repeated size keeps its
            // first variant.
            network.variants.try_emplace(variant_sizes[variant], ORBEX_TK_BBUS_VARIANT{static_cast<uint32_t>(first),
                                                                                       static_cast<uint32_t>(last)});
        });
    ORBEX_REQUIRE(walk.fault != DEVDB_CLK_VARIANTS_WALK::PASSES_VARIANT, "DEVDB incorrect bbus variant size");
    // The last variant must end with the last segment.
    ORBEX_REQUIRE(walk.fault != DEVDB_CLK_VARIANTS_WALK::ENDS_EARLY, "DEVDB incorrect bbus segment chain size");
    return network;
}

ORBEX_TK_BBUS_CHAIN_MASK::ORBEX_TK_BBUS_CHAIN_MASK(std::span<const ORBEX_TK_BBUS_SEGMENT> segments, uint32_t bits,
                                                   std::span<const uint32_t> set_bits)
    : m_bits(bits) {
    // For example, 13 bits take 2 bytes. Every keep mask starts at all ones, so the 3 padding bits
    // are never cleared.
    const uint64_t bytes = (uint64_t{bits} + 7) / 8;
    for (std::vector<uint8_t>& keep : m_keep) keep.assign(bytes, 0xFF);
    m_set_pass0.assign(bytes, 0);

    uint64_t position = 0;
    for (const ORBEX_TK_BBUS_SEGMENT& segment : segments) {
        // This is checked before any bit is cleared, so a segment running past the chain fails
        // instead of clearing bits past the mask.
        ORBEX_REQUIRE(position + segment.size <= bits, "covered_bits <= chain_bits");
        switch (segment.kind) {
        case ORBEX_TK_BBUS_SEG_NEVER_MASKED:
            break;
        case ORBEX_TK_BBUS_SEG_MASKED_PASS_1:
            clear_run(m_keep[0], position, segment.size);
            clear_run(m_keep[1], position, segment.size);
            break;
        case ORBEX_TK_BBUS_SEG_TRIPLES_PASS_1:
            clear_run(m_keep[0], position, segment.size);
            m_triples.push_back({position, segment.size});
            break;
        case ORBEX_TK_BBUS_SEG_MASKED_PASS_1_2:
            for (std::vector<uint8_t>& keep : m_keep) clear_run(keep, position, segment.size);
            break;
        default:
            clear_run(m_keep[0], position, segment.size);
            break;
        }
        position += segment.size;
    }
    // Segments that stop short of the chain's end fail here as well, so the masks describe every
    // chain bit.
    ORBEX_REQUIRE(position == bits, "covered_bits == chain_bits");

    // A bit listed twice is simply set twice.
    for (const uint32_t bit : set_bits) {
        ORBEX_REQUIRE(bit < bits, orbex_sprintf("Overwrite bit %u is past the chain's %u bits", bit, bits));
        m_set_pass0[bit / 8] = static_cast<uint8_t>(m_set_pass0[bit / 8] | 1u << (bit % 8));
    }
}

void ORBEX_TK_BBUS_CHAIN_MASK::apply(std::span<uint8_t> chain, uint32_t pass) const {
    ORBEX_CHECK(pass < ORBEX_TK_BBUS_MASK_PASSES);
    const std::vector<uint8_t>& keep = m_keep[pass];
    // A chain copy longer than the mask keeps its bytes past the mask as they are.
    ORBEX_REQUIRE(chain.size() >= keep.size(), "chain_bytes >= mask_bytes");
    for (size_t i = 0; i < keep.size(); ++i) chain[i] &= keep[i];
    // The overwrite bits are ORed after the AND, so they end up 1 even inside segments that pass 0
    // clears.
    if (pass == 0) {
        for (size_t i = 0; i < m_set_pass0.size(); ++i) chain[i] |= m_set_pass0[i];
    } else if (pass == 1) {
        // Triples segments are cleared only in keep[0], so pass 1 filters the chain's own bits.
        // For example, a group 1,1,1 stays, while 1,1,0 becomes 0,0,0. Pass 2 is only the AND with
        // its keep mask.
        for (const TRIPLES& segment : m_triples) {
            ORBEX_REQUIRE(segment.size % TRIPLE == 0, "(seg_size % 3) == 0");
            for (uint64_t bit = segment.first_bit; bit < segment.first_bit + segment.size; bit += TRIPLE) {
                if (are_bits_set(chain.data(), bit, TRIPLE)) continue;
                for (uint64_t k = 0; k < TRIPLE; ++k) clear_bit(chain.data(), bit + k);
            }
        }
    }
}
