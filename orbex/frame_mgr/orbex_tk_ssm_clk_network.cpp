/*
 * Turns a BBUS block's clock-network segment table into the code bytes of one sector's network. It
 * requires a non-empty segment table and variant list. devdb_clk_network_end then finds the
 * variant whose bit length matches the chain, and devdb_clk_network_walk visits that variant's
 * segments, telling each one whether it takes one code byte or two. Each segment is checked as
 * codable before its kind and length are packed.
 */
#include "orbex/frame_mgr/orbex_tk_ssm_clk_network.h"

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_tk_ssm_block_reader.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

constexpr uint32_t KIND_SHIFT = 6;
constexpr uint8_t WORDS_FLAG = 0x20;  // the length field counts 32-bit units
constexpr uint32_t BYTE_LENGTH_LIMIT = 256;

void check_codable(uint32_t segment, uint32_t length, uint32_t kind) {
    ORBEX_REQUIRE(
        devdb_clk_codable(length, kind),
        orbex_sprintf("Clock network segment %u (length %u, kind %u) does not fit its code", segment, length, kind));
}

}  // namespace

std::vector<uint8_t> tk_clk_network_codes(ORBEX_IBLOCK& bbus_block, uint32_t chain_bits) {
    const ORBEX_TK_SSM_BLOCK_READER bbus(bbus_block);
    const ORBEX_TK_SSM_ARG segments = bbus.arg(DEVDB_ARGUMENT_CLK_NTW_SEGMENTS);
    ORBEX_REQUIRE(segments.width() != 0, "arg_width > 0");
    ORBEX_REQUIRE(segments.rows() != 0, "arg_size > 0");
    const std::vector<uint32_t> variants = bbus.params(DEVDB_PARAMETER_CLK_NTW_VARIANTS);
    ORBEX_REQUIRE(!variants.empty(), "num_variants > 0");

    const auto length_of = [&](size_t o) { return segments.value(o, DEVDB_CLK_LENGTH_COLUMN); };
    const std::optional<size_t> last = devdb_clk_network_end(segments.rows(), length_of, variants, chain_bits);
    ORBEX_REQUIRE(last.has_value(), orbex_sprintf("Clock network size %u not found!", chain_bits));
    std::vector<uint8_t> codes;
    // A 0-bit chain must still match a variant above; only then does it return no codes.
    if (chain_bits == 0) return codes;

    devdb_clk_network_walk(*last, chain_bits, length_of, [&](size_t o, uint32_t bytes) {
        const uint32_t length = length_of(o);
        const uint32_t kind = segments.value(o, DEVDB_CLK_KIND_COLUMN);
        // Checked before packing, because the uint8_t casts below would drop high bits without
        // notice.
        check_codable(static_cast<uint32_t>(o), length, kind);
        const auto kind_bits = static_cast<uint8_t>(kind << KIND_SHIFT);
        const auto units = static_cast<uint8_t>(kind_bits | WORDS_FLAG | length / DEVDB_CLK_UNIT_BITS);
        if (bytes == 1) {
            // One byte: kind 1 with length 20 gives 0x40 | 20 = 0x54, and length 64 gives 0x40 |
            // 0x20 | 2 = 0x62.
            codes.push_back(length < DEVDB_CLK_UNIT_BITS ? static_cast<uint8_t>(kind_bits | length) : units);
        } else if (length < BYTE_LENGTH_LIMIT) {
            // Two bytes holding the plain length: the kind, then the length, for example 0x40
            // followed by 100.
            codes.push_back(kind_bits);
            codes.push_back(static_cast<uint8_t>(length));
        } else {
            // A longer length: kind 2 with length 300 gives 0x80 | 0x20 | 9 = 0xA9, then 300 % 32
            // = 12 joined with the kind, which is 0x8C.
            codes.push_back(units);
            codes.push_back(static_cast<uint8_t>((length % DEVDB_CLK_UNIT_BITS) | kind_bits));
        }
        return true;
    });
    return codes;
}
