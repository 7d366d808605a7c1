/*
 * Lays an LSM sector record out as 104 little-endian bytes, and renders the same record as debug
 * text. The writer packs pairs of fields into the low and high halves of 32-bit words. It then
 * writes the MLAB offsets as 16-bit entries and the clock-network code bytes, each at a fixed
 * offset. The debug text lists the fields one per line, in record order.
 */
#include "orbex/frame_mgr/orbex_tk_ssm_lsm_record.h"

#include <algorithm>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_ssm_clk_network.h"

namespace {

// Byte offsets of the record's words.
constexpr uint32_t RET_PATH_SEL_AT = 0;
constexpr uint32_t CNTR_SEL0_AT = 4;
constexpr uint32_t CNTR_SEL1_AT = 8;
constexpr uint32_t TIMERS_AND_TYPE_AT = 12;
constexpr uint32_t DR_WIDTHS_AT = 16;
constexpr uint32_t ERAM_COLUMNS_AT = 20;
constexpr uint32_t PWRUP_AND_BIAS_AT = 24;
constexpr uint32_t CLK_AND_MLAB_LEN_AT = 28;
constexpr uint32_t MLAB_OFFSETS_AT = 32;
// 20 MLAB entries of 2 bytes fill bytes 32 to 71, and the 32 code bytes fill bytes 72 to 103, so
// the record ends at 104.
constexpr uint32_t CLK_NETWORK_MASKS_AT = 72;

}  // namespace

void tk_write_lsm_record(const ORBEX_TK_LSM_RECORD& record, std::span<uint8_t> room) {
    // These checks keep every write below inside the first 104 bytes of room. Entries the record
    // leaves unused keep whatever room already holds.
    ORBEX_CHECK(room.size() >= ORBEX_TK_LSM_RECORD_SIZE);
    ORBEX_CHECK(record.mlab_byte_offsets.size() <= ORBEX_TK_LSM_MLAB_ENTRIES);
    ORBEX_CHECK(record.clk_network_masks.size() <= ORBEX_TK_CLK_NETWORK_CODE_BYTES);
    uint8_t* at = room.data();
    write_u32_le(record.ret_path_sel, at + RET_PATH_SEL_AT);
    write_u32_le(record.cntr_sel0, at + CNTR_SEL0_AT);
    write_u32_le(record.cntr_sel1, at + CNTR_SEL1_AT);
    // The second value goes into bits 16-31 without masking, so delta 0x0302 and type 0x0105 make
    // the word 0x01050302.
    write_u32_le(record.global_tmr_delta | record.sector_type << 16, at + TIMERS_AND_TYPE_AT);
    write_u32_le(record.dr0_width_words | record.dr1_width_words << 16, at + DR_WIDTHS_AT);
    write_u32_le(record.dr0_eram_columns | record.dr1_eram_columns << 16, at + ERAM_COLUMNS_AT);
    write_u32_le(record.cram_pwrup_bb_len | record.bias_gen_bb_len << 16, at + PWRUP_AND_BIAS_AT);
    const auto mlab_len = static_cast<uint32_t>(record.mlab_byte_offsets.size());
    // The high half holds the number of MLAB entries, taken from the vector's size.
    write_u32_le(record.clk_network_bb_len | mlab_len << 16, at + CLK_AND_MLAB_LEN_AT);
    for (uint32_t i = 0; i < mlab_len; ++i) {
        // Negative offsets are stored in two's complement, so -2 becomes 0xFFFE.
        write_u16_le(static_cast<uint16_t>(record.mlab_byte_offsets[i]), at + MLAB_OFFSETS_AT + 2 * i);
    }
    std::copy(record.clk_network_masks.begin(), record.clk_network_masks.end(), at + CLK_NETWORK_MASKS_AT);
}

std::string tk_lsm_record_debug_text(const ORBEX_TK_LSM_RECORD& record) {
    // Lines are separated by newlines; the text opens with an empty line.
    std::string text = orbex_sprintf("\nx: %u, y: %u", record.cnoc_x, record.cnoc_y);
    auto line = [&text](const char* name, uint32_t value) { text += orbex_sprintf("\n%s = %u", name, value); };
    line("ret_path_sel", record.ret_path_sel);
    line("cntr_sel0", record.cntr_sel0);
    line("cntr_sel1", record.cntr_sel1);
    // Only the low 16 bits are shown, the half that this value occupies in its record word.
    line("global_tmr_delta", record.global_tmr_delta & 0xFFFF);
    text += orbex_sprintf("\nsector_type = 0x%x", record.sector_type & 0xFFFF);
    line("dr0_width_words", record.dr0_width_words);
    line("dr1_width_words", record.dr1_width_words);
    line("dr0_eram_columns", record.dr0_eram_columns);
    line("dr1_eram_columns", record.dr1_eram_columns);
    line("cram_pwrup_bb_len", record.cram_pwrup_bb_len);
    line("bias_gen_bb_len", record.bias_gen_bb_len);
    text += "\nmlab_byte_offsets[] = ";
    // Under QB this note is printed ahead of whatever offsets the vector holds.
    if (!record.mlab_supported) text += "\nnot supported in QB, thus all zeros";
    for (int16_t offset : record.mlab_byte_offsets) text += orbex_sprintf("\n%d,", offset);
    line("clk_network_bb_len", record.clk_network_bb_len);
    line("mlab_byte_offsets_len", static_cast<uint32_t>(record.mlab_byte_offsets.size()));
    text += "\nclk_network_masks[] = ";
    // Two code bytes per line, as the little-endian 16-bit word they make.
    const std::vector<uint8_t>& masks = record.clk_network_masks;
    for (size_t i = 0; i < masks.size(); i += 2) {
        // An odd last byte is shown with a zero high byte, so codes 0x54, 0xA9 and 0x8C print as
        // 0xa954 and 0x8c.
        const uint32_t high = i + 1 < masks.size() ? masks[i + 1] : 0;
        text += orbex_sprintf("\n0x%x,", masks[i] | high << 8);
    }
    return text;
}
