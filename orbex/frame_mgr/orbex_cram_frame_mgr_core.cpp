// The core of one YW frame: the SOF frame's bits in RBF order, the host's listed bits
// inverted and recorded, the frame's EDCRC over the LUTRAM and listed bits, the running
// column EDCRCs and the dummy bits.
#include <algorithm>
#include <bit>
#include <cstring>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "platform/devdb/devdb_cram_facts.h"

namespace {

// Polynomials of the frame EDCRC and of the column EDCRCs; the frame EDCRC field is the last four
// bytes of an uncoded core.
constexpr uint32_t EDCRC_POLY = 0x88010000;
constexpr uint32_t COLUMN_EDCRC_POLY = 0x8011;
constexpr uint32_t EDCRC_FIELD_BYTES = 4;

// The SOF-to-RBF map holds either an RBF position or a marker value, and only a position counts as
// an index.
bool is_rbf_index(uint32_t rbf) {
    return !devdb_sof_to_rbf_marker(rbf);
}

// Bits are numbered from the least significant bit of each byte: index 10 is bit 2 of byte 1.
void set_bit(uint8_t* bits, uint32_t index) {
    bits[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
}

bool bit_of(const uint8_t* bits, uint32_t index) {
    return ((bits[index / 8] >> (index % 8)) & 1) != 0;
}

}  // namespace

// The order of steps matters. The working images are cleared, image bits are mapped and LUTRAM
// bits marked, then listed bits are inverted. The EDCRC is computed over m_edcrc_image, the column
// EDCRCs are advanced and the field is zeroed. S4 coding then runs before the EDCRC is written
// into the result.
ORBEX_CRAM_FRAME_MGR::FRAME_CORE ORBEX_CRAM_FRAME_MGR::convert_sof_to_rbf_frame(
    uint32_t bs_frame, uint32_t sof_frame, const S4_LISTS* s4_lists, uint32_t dra_mask,
    const std::vector<uint32_t>& listed_bits, const FRAME_OPTIONS& options, ORBEX_MGR_TALKBACK& talkback) {
    // The image must be prepared, and dra_bits must be whole 32-bit words, before any core is
    // built.
    ORBEX_REQUIRE(user_data_ready() && (m_member.dra_bits % 32) == 0,
                  "user_data != NULL && (m_member.dra_bits % 32) == 0");
    const uint32_t frame_bits = m_member.bs_frame_bits;
    const uint32_t frame_bytes = frame_bits / 8;
    // make_unique value-initialises the array, so the core starts zeroed and only set image bits
    // need writing.
    auto core = std::make_unique<uint8_t[]>(frame_bytes);
    std::fill(m_edcrc_image.begin(), m_edcrc_image.end(), 0);
    // The column image is read only when column EDCRCs are on, so it is cleared only then.
    if (options.column_edcrc) std::fill(m_column_image.begin(), m_column_image.end(), 0);

    const uint8_t* user = sof_bitmap(sof_frame);
    bool edcrc_due = false;
    // A blank image maps no user bits and marks no LUTRAM bits, so only listed bits can then make
    // an EDCRC due.
    if (!options.blank_image) {
        map_user_bits(user, core.get(), options.column_edcrc);
        if (m_has_lutram_info) edcrc_due = mark_lutram_bits(user, sof_frame, options.allow_skip_bits);
    }
    if (!listed_bits.empty()) {
        edcrc_due |= invert_listed_bits(user, core.get(), bs_frame, sof_frame, dra_mask, listed_bits, talkback);
    }

    // The EDCRC covers every position but its own field.
    const uint32_t edcrc =
        edcrc_due ? crc32_update_bits(std::span<const uint8_t>(m_edcrc_image), 0, frame_bits - 32, 0, EDCRC_POLY) : 0;
    // The running column values carry over into the next frame built with the option.
    if (options.column_edcrc) update_column_edcrc();
    // Zeroing the field before S4 coding reads the core keeps image bits mapped there out of the
    // coded output.
    std::memset(core.get() + frame_bytes - EDCRC_FIELD_BYTES, 0, EDCRC_FIELD_BYTES);

    FRAME_CORE result;
    uint64_t edcrc_field = edcrc;
    uint32_t field_bytes = EDCRC_FIELD_BYTES;
    // With no DRA S4-coded the core is kept as it is. Otherwise code_s4_dras returns a new core
    // whose length is result.bits.
    if (dra_mask == 0) {
        result = {std::move(core), frame_bits};
    } else {
        result = code_s4_dras(core.get(), sof_frame, s4_lists, dra_mask, options);
        // With the first DRA S4-coded the EDCRC is coded too: two bits into four.
        if ((dra_mask & 1) != 0) {
            edcrc_field = 0;
            // Each of the 16 two-bit pairs becomes a four-bit code at bit 4 * pair, so 32 bits
            // grow to 64. For example, pair 3 (EDCRC bits 6 and 7) lands at bits 12 to 15.
            for (uint32_t pair = 0; pair < 16; ++pair) {
                uint32_t code = read_dword_bits(edcrc, 2 * pair, 2);
                remap_s4_value_code(code, true);
                edcrc_field |= uint64_t{code} << (4 * pair);
            }
            field_bytes = 2 * EDCRC_FIELD_BYTES;
        }
    }
    // An EDCRC of zero, as when nothing was due, writes nothing and leaves the zeroed field.
    // Otherwise the field ends at result.bits / 8.
    if (edcrc != 0) {
        uint8_t field[8];
        write_u64_le(edcrc_field, field);
        std::memcpy(result.data.get() + result.bits / 8 - field_bytes, field, field_bytes);
    }
    // Dummy bits are set only on cores without S4 coding; set_dummy_bits requires the plain frame
    // length.
    if (!options.s4 && options.dummy_bits_one) set_dummy_bits(result);
    return result;
}

void ORBEX_CRAM_FRAME_MGR::map_user_bits(const uint8_t* user, uint8_t* core, bool column_image) {
    const uint32_t frame_bits = m_member.bs_frame_bits;
    // Only set bits move; whole zero bytes of the bitmap are passed over.
    for (uint32_t byte = 0; byte < m_sof_frame_bytes; ++byte) {
        // bits &= bits - 1 clears the lowest set bit, which countr_zero has found. Byte 2 holding
        // 0x0A yields SOF bits 17 and 19.
        for (uint32_t bits = user[byte]; bits != 0; bits &= bits - 1) {
            const uint32_t sof = byte * 8 + static_cast<uint32_t>(std::countr_zero(bits));
            const uint32_t rbf = m_member.sof_to_rbf_map[sof];
            // Map entries that are markers carry neither an RBF bit nor a column bit.
            if (!is_rbf_index(rbf)) continue;
            ORBEX_REQUIRE(rbf < frame_bits, "rbf_index < m_member.bs_frame_bits");
            set_bit(core, rbf);
            if (column_image) {
                // The column image takes its position from the SOF-to-EDCRC map, the same map the
                // frame EDCRC uses.
                const uint32_t column = m_member.sof_to_edcrc_map[sof];
                ORBEX_REQUIRE(column < frame_bits, "dest_index < m_member.bs_frame_bits");
                set_bit(m_column_image.data(), column);
            }
        }
    }
}

bool ORBEX_CRAM_FRAME_MGR::mark_lutram_bits(const uint8_t* user, uint32_t sof_frame, bool allow_skip_bits) {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const uint8_t* in_use =
        m_yw_lutram_info.data() + uint64_t{sof_frame / m.addrlines_per_row} * m.lutram_datalines_count;
    bool edcrc_due = false;
    for (uint32_t line = 0; line < m.lutram_datalines_count; ++line) {
        if (in_use[line] == 0) continue;
        for (uint32_t sof = m.lutram_datalines[line]; sof < m.lutram_datalines[line] + DEVDB_LUTRAM_DATALINE_BITS;
             ++sof) {
            if (!bit_of(user, sof)) continue;
            // Any set bit in a used window makes the EDCRC due, even one whose map entry is a
            // marker and so gets no EDCRC position.
            edcrc_due = true;
            const uint32_t rbf = m.sof_to_rbf_map[sof];
            // Without allow_skip_bits, a set LUTRAM bit mapped to either skip marker is an error
            // instead of being passed over.
            if (!allow_skip_bits) {
                ORBEX_REQUIRE(rbf != SOF_TO_RBF_SKIP_CONV_EDCRC, "rbf_index != SOF_TO_RBF_SKIP_CONV_EDCRC");
                ORBEX_REQUIRE(rbf != SOF_TO_RBF_SKIP_CONV_PB3, "rbf_index != SOF_TO_RBF_SKIP_CONV_PB3");
            }
            if (!is_rbf_index(rbf)) continue;
            const uint32_t edcrc = m.sof_to_edcrc_map[sof];
            ORBEX_REQUIRE(edcrc != UINT32_MAX, "dest_index != UINT(-1)");
            ORBEX_REQUIRE(edcrc < m.bs_frame_bits, "dest_index < m_member.bs_frame_bits");
            set_bit(m_edcrc_image.data(), edcrc);
        }
    }
    return edcrc_due;
}

bool ORBEX_CRAM_FRAME_MGR::invert_listed_bits(const uint8_t* user, uint8_t* core, uint32_t bs_frame, uint32_t sof_frame,
                                              uint32_t dra_mask, const std::vector<uint32_t>& listed_bits,
                                              ORBEX_MGR_TALKBACK& talkback) {
    const ORBEX_CRAM_MEMBER& m = m_member;
    const uint8_t* in_use = m_has_lutram_info ? m_yw_lutram_info.data() +
                                                    uint64_t{sof_frame / m.addrlines_per_row} * m.lutram_datalines_count
                                              : nullptr;
    // The core splits evenly into dras_count slots. rbf / slot_bits names the slot, and dras_order
    // gives that slot's bit in dra_mask.
    const uint32_t slot_bits = m.bs_frame_bits / m.dras_count;
    std::vector<uint32_t> sof_list;
    std::vector<uint32_t> rbf_list;
    std::vector<uint32_t> edcrc_list;
    bool edcrc_due = false;
    uint32_t line = 0;
    for (const uint32_t sof : listed_bits) {
        // Every listed bit must lie inside the image and map to a real RBF position.
        ORBEX_REQUIRE(sof < m.image_frame_bits && is_rbf_index(m.sof_to_rbf_map[sof]),
                      "*iter < m_member.image_frame_bits && m_member.sof_to_rbf_map[*iter] != SOF_TO_RBF_INVALID && "
                      "m_member.sof_to_rbf_map[*iter] != SOF_TO_RBF_SKIP_CONV_EDCRC && m_member.sof_to_rbf_map[*iter] "
                      "!= SOF_TO_RBF_SKIP_CONV_PB3");
        // A bit inside the window of a data line in use is the LUTRAM's, not the host's:
        // both lists ascend, so one pass over the data lines serves the whole list.
        bool in_lutram_window = false;
        // The loop stops at the first data line starting above the bit and leaves line there for
        // the next bit. A data line not in use is passed even when its window contains the bit.
        while (in_use != nullptr && line < m.lutram_datalines_count && sof >= m.lutram_datalines[line]) {
            if (sof < uint64_t{m.lutram_datalines[line]} + DEVDB_LUTRAM_DATALINE_BITS && in_use[line] != 0) {
                in_lutram_window = true;
                break;
            }
            ++line;
        }
        if (in_lutram_window) continue;

        const uint32_t rbf = m.sof_to_rbf_map[sof];
        ORBEX_REQUIRE(rbf < m.bs_frame_bits, "rbf_index < m_member.bs_frame_bits");
        // Bits of S4-coded DRAs are left to the S4 coding.
        if (dra_mask != 0 && ((dra_mask >> m.dras_order[rbf / slot_bits]) & 1) != 0) continue;

        edcrc_due = true;
        const uint32_t edcrc = m.sof_to_edcrc_map[sof];
        ORBEX_REQUIRE(edcrc < m.bs_frame_bits, "dest_index < m_member.bs_frame_bits");
        set_bit(m_edcrc_image.data(), edcrc);
        // The first recorded bit opens each list with the frame it belongs to: the SOF frame in
        // the SOF list, and the bitstream frame in the RBF and EDCRC lists.
        if (sof_list.empty()) {
            sof_list.push_back(sof_frame);
            rbf_list.push_back(bs_frame);
            edcrc_list.push_back(bs_frame);
        }
        sof_list.push_back(sof);
        rbf_list.push_back(rbf);
        edcrc_list.push_back(edcrc);
        const uint8_t mask = static_cast<uint8_t>(1u << (rbf % 8));
        // The core bit becomes the inverse of the image bit: a set image bit clears it, and a
        // clear one sets it.
        core[rbf / 8] = static_cast<uint8_t>(bit_of(user, sof) ? core[rbf / 8] & ~mask : core[rbf / 8] | mask);
    }
    // A frame with no recorded bit adds no entry, so each talkback entry belongs to one frame.
    if (!sof_list.empty()) {
        talkback.listed_sof_bits.push_back(std::move(sof_list));
        talkback.listed_rbf_bits.push_back(std::move(rbf_list));
        talkback.listed_edcrc_bits.push_back(std::move(edcrc_list));
    }
    return edcrc_due;
}

void ORBEX_CRAM_FRAME_MGR::update_column_edcrc() {
    // Column k is the run of all DRAs' k-th words; the values run on from frame to frame.
    const uint64_t column_bits = uint64_t{m_member.dras_count} * m_member.config_data_width;
    // Column k starts at bit k * column_bits of m_column_image. With 2 DRAs and a 32-bit config
    // width, column 3 covers bits 192 to 255.
    for (uint32_t column = 0; column < m_column_edcrc.size(); ++column) {
        m_column_edcrc[column] = crc32_msb_update_bits(std::span<const uint8_t>(m_column_image), column * column_bits,
                                                       column_bits, m_column_edcrc[column], COLUMN_EDCRC_POLY);
    }
}

void ORBEX_CRAM_FRAME_MGR::set_dummy_bits(FRAME_CORE& core) const {
    ORBEX_REQUIRE(core.bits == m_member.bs_frame_bits, "frame_bits == m_member.bs_frame_bits");
    // Every RBF position must have an entry in the map to be known as a dummy or not.
    ORBEX_REQUIRE(m_member.bs_frame_bits <= m_member.rbf_to_sof_map_size,
                  "m_member.bs_frame_bits <= rbf_to_sof_map_size");
    // m_dummy_mask is ORed over every byte, so dummy positions become one while the bits already
    // set stay.
    for (uint32_t byte = 0; byte < core.bits / 8; ++byte) core.data[byte] |= m_dummy_mask[byte];
}
