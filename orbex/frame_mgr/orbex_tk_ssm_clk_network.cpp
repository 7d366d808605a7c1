#include "orbex/frame_mgr/orbex_tk_ssm_clk_network.h"

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_tk_ssm_block_reader.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

constexpr uint32_t LENGTH_COLUMN = 0;
constexpr uint32_t KIND_COLUMN = 2;

constexpr uint32_t KIND_SHIFT = 6;
constexpr uint32_t MAX_KIND = 3;
constexpr uint8_t WORDS_FLAG = 0x20;  // the length field counts 32-bit units
constexpr uint32_t WORD_BITS = 32;
constexpr uint32_t LENGTH_FIELD_MAX = 0x1F;
constexpr uint32_t BYTE_LENGTH_LIMIT = 256;

// Walks the segments of all variants in order, restarting the running length at each
// variant's end, up to the segment where it equals the chain's length: the network's
// last segment.
uint32_t find_network_end(const ORBEX_TK_SSM_ARG& segments, const std::vector<uint32_t>& variants,
                          uint32_t chain_bits) {
    size_t variant = 0;
    uint64_t variant_bits = variants[0];
    uint64_t running = 0;
    for (uint32_t o = 0;; ++o) {
        running += segments.value(o, LENGTH_COLUMN);
        if (running == chain_bits) return o;
        if (running >= variant_bits) {
            ++variant;
            if (variant < variants.size()) variant_bits = variants[variant];
            running = 0;
        }
        ORBEX_REQUIRE(o + 1 < segments.rows(), orbex_sprintf("Clock network size %d not found!", chain_bits));
    }
}

// A length or kind outside its field would turn into another segment's code.
void check_codable(uint32_t segment, uint32_t length, uint32_t kind) {
    const bool in_units = length >= WORD_BITS;
    ORBEX_REQUIRE(
        kind <= MAX_KIND && (!in_units || (length / WORD_BITS) <= LENGTH_FIELD_MAX),
        orbex_sprintf("Clock network segment %d (length %d, kind %d) does not fit its code", segment, length, kind));
}

}  // namespace

std::vector<uint8_t> tk_clk_network_codes(ORBEX_IBLOCK& bbus_block, uint32_t chain_bits) {
    const ORBEX_TK_SSM_BLOCK_READER bbus(bbus_block);
    const ORBEX_TK_SSM_ARG segments = bbus.arg(DEVDB_ARGUMENT_CLK_NTW_SEGMENTS);
    ORBEX_REQUIRE(segments.width() != 0, "arg_width > 0");
    ORBEX_REQUIRE(segments.rows() != 0, "arg_size > 0");
    const std::vector<uint32_t> variants = bbus.params(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
    ORBEX_REQUIRE(!variants.empty(), "num_variants > 0");

    const uint32_t last = find_network_end(segments, variants, chain_bits);
    std::vector<uint8_t> codes;
    if (chain_bits == 0) return codes;

    // The network's lengths add up to the chain, so the walk back ends at its first
    // segment at the latest.
    uint64_t coded_bits = 0;
    for (uint32_t o = last; codes.size() < ORBEX_TK_CLK_NETWORK_CODE_BYTES; --o) {
        const uint32_t length = segments.value(o, LENGTH_COLUMN);
        const uint32_t kind = segments.value(o, KIND_COLUMN);
        const auto kind_bits = static_cast<uint8_t>(kind << KIND_SHIFT);
        const auto units = static_cast<uint8_t>(kind_bits | WORDS_FLAG | length / WORD_BITS);
        if (length % WORD_BITS == 0 || length < WORD_BITS) {
            check_codable(o, length, kind);
            codes.push_back(length < WORD_BITS ? static_cast<uint8_t>(kind_bits | length) : units);
        } else if (codes.size() + 1 < ORBEX_TK_CLK_NETWORK_CODE_BYTES) {
            check_codable(o, length, kind);
            if (length < BYTE_LENGTH_LIMIT) {
                codes.push_back(kind_bits);
                codes.push_back(static_cast<uint8_t>(length));
            } else {
                codes.push_back(units);
                codes.push_back(static_cast<uint8_t>((length % WORD_BITS) | kind_bits));
            }
        }
        // Otherwise a two-byte code meets one byte of room: the segment is left out.
        coded_bits += length;
        if (coded_bits >= chain_bits) break;
    }
    return codes;
}
