/*
 * Computes a frame's EDCRC word from its SOF bits. For a frame that lutram_info marks as LUTRAM,
 * the bits are first copied into the caller's scratch vector, and mask_lutram_blocks clears that
 * copy's LUTRAM block bits row by row. The copy replaces the original as the source. The CRC then
 * takes the frame DRA by DRA from the last DRA to the first. Every DRA must fit the frame, and
 * together the DRAs must consume exactly the frame's bits from sof_include_edcrc_bits on.
 */
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr_edcrc.h"

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/frame_mgr/orbex_cram_common.h"
#include "platform/devdb/devdb_cram_facts.h"

namespace {

constexpr uint32_t EDCRC_START = 1;
constexpr uint32_t EDCRC_POLY = 0xF4ACFB13u;

// This is the counterpart of set_bit in the core builder: bit k%8 of byte k/8 is cleared.
void clear_bit(uint8_t* data, uint64_t k) {
    data[k / 8] = static_cast<uint8_t>(data[k / 8] & ~(1u << (k % 8)));
}

// Clears count bits from bit first, a byte at a time.
void clear_bit_run(uint8_t* data, uint64_t first, uint64_t count) {
    // The run is cleared in three steps: single bits up to a byte boundary, then whole bytes, then
    // the tail. With first 5 and count 14, bits 5 to 7 are cleared, then byte 1, then bits 16 to
    // 18.
    for (; count > 0 && first % 8 != 0; --count, ++first) clear_bit(data, first);
    for (; count >= 8; count -= 8, first += 8) data[first / 8] = 0;
    for (; count > 0; --count, ++first) clear_bit(data, first);
}

// Clears, in the copy of LUTRAM frame `sof_frame`, the LUTRAM block bits of every LUTRAM
// row: all of them when the row's RSCNT26 flag is set, else, with odd-bit flipping,
// those at positions 1 and 2 mod 4 of each block.
void mask_lutram_blocks(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t base_frame,
                        std::span<const uint32_t> lutram_rows, uint8_t* copy) {
    const uint64_t block_count = m.lutram_block_count;
    const uint64_t block_bits = m.lutram_block_bits;
    const uint64_t gap = m.lutram_block_bits_offset;
    // Every row compares walked with lutram_row_size, so the block walk below stays inside the
    // row.
    const uint64_t walked = devdb_lutram_walked_bits(block_count, block_bits, gap);

    // The RSCNT26 flags of all rows sit in a single frame, rscnt26_bit_col_offset frames past the
    // column's base frame.
    const uint64_t flag_frame = uint64_t{base_frame} + m.rscnt26_bit_col_offset;
    ORBEX_REQUIRE(flag_frame < m.image_frame_count, "lutram base frame + rscnt26_bit_col_offset < image_frame_count");
    for (const uint32_t row_first_bit : lutram_rows) {
        const uint64_t flag_bit = uint64_t{m.rscnt26_bit_row_offset} + row_first_bit;
        ORBEX_REQUIRE(flag_bit < m.image_frame_bits, "lutram row bit + rscnt26_bit_row_offset < image_frame_bits");
        // The flag is read from sof_rows, not from the copy, so the clearing done for earlier rows
        // cannot change it.
        const bool flag = sof_rows.bit(static_cast<uint32_t>(flag_frame), static_cast<uint32_t>(flag_bit));
        ORBEX_REQUIRE(walked == m.lutram_row_size, "total_lutram_row == m_member.lutram_row_size");
        ORBEX_REQUIRE(row_first_bit + walked <= m.image_frame_bits, "lutram row + lutram_row_size <= image_frame_bits");
        // A row with no flag is left unchanged unless odd-bit flipping applies. With zero
        // block_bits there is nothing to clear.
        if ((!flag && !m.lutram_odd_bit_flip) || block_bits == 0) continue;
        uint64_t block_first = row_first_bit;
        // Blocks follow each other with gap bits between them, so each block starts block_bits +
        // gap after the previous one.
        for (uint64_t block = 0; block < block_count; ++block, block_first += block_bits + gap) {
            if (flag) {
                clear_bit_run(copy, block_first, block_bits);
                continue;
            }
            // The bits cleared are 1, 2, 5, 6, 9, 10 and so on. With block_bits 6, bits 1, 2 and 5
            // are cleared, because b + 1 = 6 is not below 6.
            for (uint64_t b = 1; b < block_bits; b += 4) {
                clear_bit(copy, block_first + b);
                if (b + 1 < block_bits) clear_bit(copy, block_first + b + 1);
            }
        }
    }
}

}  // namespace

uint32_t compute_frame_edcrc(const ORBEX_CRAM_MEMBER& m, const ORBEX_CRAM_IMAGE_VIEW& sof_rows, uint32_t sof_frame,
                             const ORBEX_SIMPLIFIED_LUTRAM& lutram, std::vector<uint8_t>& scratch) {
    ORBEX_CHECK(sof_frame < m.image_frame_count && m.lutram_info != nullptr && m.dras.size() >= m.config_data_width);
    const uint64_t frame_bits = m.image_frame_bits;
    const uint8_t* data = sof_rows.data;
    uint64_t data_first = uint64_t{sof_frame} * frame_bits;

    const uint8_t lutram_column = m.lutram_info[sof_frame];
    // A non-LUTRAM frame is hashed directly from sof_rows, with no copy.
    if (lutram_column != DEVDB_NOT_A_LUTRAM_FRAME) {
        ORBEX_REQUIRE(lutram.columns.size() > 0 && lutram.rows.size() > 0,
                      "m_lutram_simplified_col.size() > 0 && m_lutram_simplified_row.size() > 0");
        ORBEX_REQUIRE(lutram_column < lutram.columns.size(),
                      "m_member.lutram_info[sof_frame_no] < BYTE(m_lutram_simplified_col.size())");
        // The scratch is resized to the frame and zeroed. The copy then puts the frame at bit 0,
        // so the masking works on frame-relative positions.
        scratch.assign((frame_bits + 7) / 8, 0);
        copy_bits(data, data_first, scratch.data(), 0, frame_bits, true);
        mask_lutram_blocks(m, sof_rows, lutram.columns[lutram_column], lutram.rows, scratch.data());
        data = scratch.data();
        data_first = 0;
    }

    // Each DRA carries parallel_frame_size bits: its dummy bits, then frame bits. A DRA
    // that would read past the frame is refused before it reads.
    const char* const shape_text =
        "offset == m_member.image_frame_bits && (calculated_size == (m_member.parallel_frame_size * "
        "m_member.config_data_width))";
    const uint64_t dra_bits = m.parallel_frame_size;
    uint32_t value = EDCRC_START;
    // Bits before sof_include_edcrc_bits are never fed to the CRC.
    uint64_t pos = m.sof_include_edcrc_bits;
    uint64_t fed = 0;
    // The DRAs are taken from config_data_width - 1 down to 0. Example: parallel_frame_size 10,
    // two DRAs with dras {3, 0}, sof_include_edcrc_bits 2 and frame_bits 19. DRA 1 feeds bits 2 to
    // 11. DRA 0 feeds 3 zeros and then bits 12 to 18. That leaves pos at 19 and fed at 20, so the
    // final check passes.
    for (uint32_t dra = m.config_data_width; dra-- > 0;) {
        const uint64_t dummy_bits = m.dras[dra];
        ORBEX_REQUIRE(dummy_bits <= dra_bits && pos + (dra_bits - dummy_bits) <= frame_bits, shape_text);
        // With a null source, the dummy bits go into the CRC as zeros.
        if (dummy_bits != 0) value = crc32_msb_update_bits(nullptr, 0, dummy_bits, value, EDCRC_POLY);
        const uint64_t frame_part = dra_bits - dummy_bits;
        value = crc32_msb_update_bits(data, data_first + pos, frame_part, value, EDCRC_POLY);
        pos += frame_part;
        fed += dummy_bits + frame_part;
    }
    // The frame's bits must be used up exactly; leftover bits are refused here.
    ORBEX_REQUIRE(pos == frame_bits && fed == dra_bits * m.config_data_width, shape_text);
    return value;
}
