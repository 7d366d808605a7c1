/*
 * Writes the bits of one SOF frame into a frame core in bitstream order. check_plain_core_map
 * checks every sof_to_rbf_map entry once, so build_plain_core can then scatter a frame's set bits
 * without bounds checks. build_s4_core codes the frame's bit pairs and checks each destination as
 * it writes. Both builders only ever set bits, so anything the core already held stays in it.
 */
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr_core.h"

#include <bit>

#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_cram_common.h"

namespace {

// A pair's code has four bits.
constexpr uint32_t S4_CODE_BITS = 4;

// Bit k is bit k%8 of byte k/8, counting from the low bit: k = 11 sets bit 3 of byte 1.
void set_bit(uint8_t* data, uint64_t k) {
    data[k / 8] = static_cast<uint8_t>(data[k / 8] | (1u << (k % 8)));
}

}  // namespace

void check_plain_core_map(const ORBEX_CRAM_MEMBER& m, uint64_t core_bits) {
    for (uint32_t sof_bit = 0; sof_bit < m.image_frame_bits; ++sof_bit) {
        const uint32_t dest = m.sof_to_rbf_map[sof_bit];
        ORBEX_REQUIRE(dest == SOF_TO_RBF_SKIP_CONV_EDCRC || dest < core_bits, "dest < core_data_bit_size");
    }
}

void build_plain_core(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t sof_frame,
                      uint8_t* core) {
    ORBEX_CHECK(sof_frame < sof_rows.frame_count);
    // Only the frame's set bits move; they are found a byte at a time.
    const uint64_t first = uint64_t{sof_frame} * sof_rows.frame_bits;
    const uint64_t end = first + sof_rows.frame_bits;
    // The bytes that cover [first, end) are walked. With frame_bits 20 and sof_frame 1, first is
    // 20 and end is 40: bytes 2 to 4 are read, and the loop stops at byte 5 because 40 < 40 is
    // false.
    for (uint64_t byte_index = first / 8; byte_index * 8 < end; ++byte_index) {
        const uint64_t base = byte_index * 8;
        unsigned byte = sof_rows.data[byte_index];
        // This drops the bits of the previous frame that share the first byte. With base 16 and
        // first 20, the low four bits are cleared.
        if (base < first) byte &= ~((1u << (first - base)) - 1);
        // This drops the bits of the next frame that share the last byte.
        if (end - base < 8) byte &= (1u << (end - base)) - 1;
        while (byte != 0) {
            // countr_zero gives the lowest set bit. Subtracting first makes the index relative to
            // the frame. The next line then clears that bit, so each set bit is visited once.
            const uint64_t sof_bit = base + static_cast<unsigned>(std::countr_zero(byte)) - first;
            byte &= byte - 1;
            const uint32_t dest = m.sof_to_rbf_map[sof_bit];
            if (dest != SOF_TO_RBF_SKIP_CONV_EDCRC) set_bit(core, dest);
        }
    }
}

void build_s4_core(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t sof_frame,
                   const S4_SII_BIT_LIST& s4_bits, uint8_t* core, uint64_t core_bits) {
    const uint64_t frame_bits = m.image_frame_bits;
    size_t listed = 0;  // the lists are sorted, and pairs come in rising order
    uint64_t map_index = m.sof_include_edcrc_bits;
    // Pair q starts at SOF bit sof_include_edcrc_bits + 2q, and its map entries start at
    // sof_include_edcrc_bits + 4q, so the two indices advance by 2 and by 4.
    for (uint64_t pair = m.sof_include_edcrc_bits; pair < frame_bits; pair += 2, map_index += S4_CODE_BITS) {
        const bool low = sof_rows.bit(sof_frame, static_cast<uint32_t>(pair));
        const bool high = pair + 1 < frame_bits && sof_rows.bit(sof_frame, static_cast<uint32_t>(pair + 1));
        uint32_t code = (low ? 1u : 0u) | (high ? 2u : 0u);
        if (remap_s4_value_code(code, false)) {
            // Only one of the pair's bits is set here: the low bit if set, otherwise the high bit.
            // That bit is the one looked up in s4_bits.
            const uint64_t set_sof_bit = low ? pair : pair + 1;
            while (listed < s4_bits.size() && s4_bits[listed]->get_bit() < set_sof_bit) ++listed;
            if (listed < s4_bits.size() && s4_bits[listed]->get_bit() == set_sof_bit) {
                // When s4_source_code returns no value, the pair keeps the code that
                // remap_s4_value_code gave it.
                if (const std::optional<uint32_t> source = s4_source_code(*s4_bits[listed], sof_rows)) code = *source;
            }
        }
        // The map has one entry per code bit; a frame with more pairs than it covers
        // would read past it.
        ORBEX_REQUIRE(map_index + S4_CODE_BITS <= m.image_s4_frame_bits,
                      "s4_index + 4 <= m_member.image_s4_frame_bits");
        // Code bit k goes to its own map entry. With code 0b0101, the bits at entries map_index
        // and map_index + 2 are set.
        for (uint32_t k = 0; k < S4_CODE_BITS; ++k) {
            const uint32_t dest = m.s4_sof_to_rbf_map[map_index + k];
            ORBEX_REQUIRE(dest < core_bits, "dest < core_data_bit_size");
            if (((code >> k) & 1) != 0) set_bit(core, dest);
        }
    }
}
