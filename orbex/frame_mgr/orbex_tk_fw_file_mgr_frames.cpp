// The firmware frames of one file: command frames that open the load, one frame per
// payload of N bytes with a header carrying its address or sequence word, and command
// frames that close the load. The frame form (mode) comes from the frame subtype and
// the firmware type; every non-zero mode prefixes its framed words with P0, 0, P2.
#include <initializer_list>
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"
#include "orbex/orbex_mgr_param.h"

namespace {

// Firmware types that change the frame form.
constexpr int32_t FW_TYPE_MODE_2 = 4;
constexpr int32_t FW_TYPE_MODE_3 = 6;
constexpr int32_t FW_TYPE_MODE_3_WIDE = 7;  // mode 3 with the wide header word

constexpr uint32_t TWO_WINDOWS_LOWER_FRAMES = 256;
constexpr uint64_t TWO_WINDOWS_LOWER_BASE = 0x1000000;
constexpr uint64_t TWO_WINDOWS_UPPER_BASE = 0x5000000;

// Command words of the load, as the frames carry them.
// P0 and P2 of the prefix of a command frame: the opening frames of mode 1, its closing
// frame and the closing load of mode 2 start with it.
constexpr uint32_t COMMAND_P0 = 0x2020;
constexpr uint32_t COMMAND_P2 = 0x10006;
// Lead-in of mode 0: the word sent first only with four CNOCs per quad block, then the
// word that opens the load, with its CNOC argument.
constexpr uint32_t LEAD_IN_QB_4CNOC = 0x4000168;
constexpr uint32_t LEAD_IN_OPEN_LOAD = 0x4000148;
constexpr uint32_t OPEN_LOAD_ARG_QB_4CNOC = 7;
constexpr uint32_t OPEN_LOAD_ARG = 3;
// The word that closes the load in modes 0 and 1, with its argument.
constexpr uint32_t CLOSE_LOAD = 0x40000E8;
constexpr uint32_t CLOSE_LOAD_ARG = 2;
// The last frame of mode 1.
constexpr uint32_t MODE_1_END = 0x2026;
// The wait frame: after each payload in mode 3, and between the files of one block in mode 2.
constexpr uint32_t WAIT = 0x202B;
// The value the closing load of mode 2 carries on the alternate channel.
constexpr uint32_t ALT_CHANNEL_LOAD = 0x3019;
// The header word of the wide mode 3 form.
constexpr uint32_t MODE_3_WIDE_WORD = 0x1000000;
// P2 of the prefix of the data frames, by mode; mode 1's closing frame and mode 3's
// end-of-data frame take their mode's.
constexpr uint32_t MODE_1_P2 = 0x4;
constexpr uint32_t MODE_3_P2 = 0x20006;
constexpr uint32_t DATA_P2 = 0x40004;

// Words are written through the frame, so a word that would reach past its segment is
// cut there (a mode 2 data header without prefix room keeps only its address).
void write_words(ORBEX_FRAME& frame, ORBEX_FRAME_SEGMENT_KIND kind, uint32_t pos,
                 std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        frame.write_segment_dword(kind, word, pos);
        pos += 4;
    }
}

void write_prefix(ORBEX_FRAME& frame, ORBEX_FRAME_SEGMENT_KIND kind, uint32_t p0, uint32_t p2) {
    write_words(frame, kind, 0, {p0, 0, p2});
}

std::unique_ptr<ORBEX_FRAME> core_frame(uint32_t size) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, size, true));
    return frame;
}

std::unique_ptr<ORBEX_FRAME> core_frame(uint32_t size, std::initializer_list<uint32_t> words) {
    auto frame = core_frame(size);
    write_words(*frame, ORBEX_SEG_CORE, 0, words);
    return frame;
}

std::unique_ptr<ORBEX_FRAME> framed(uint32_t header_size, uint32_t core_size) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_HEADER, header_size, true));
    frame->add_segment(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, core_size, true));
    return frame;
}

// Where payload i sits in the image; its low 32 bits are the frame's address.
uint64_t payload_image_offset(uint32_t i, uint32_t frame_size, bool two_windows) {
    if (!two_windows) return static_cast<uint64_t>(i) * frame_size;
    if (i < TWO_WINDOWS_LOWER_FRAMES) return TWO_WINDOWS_LOWER_BASE + static_cast<uint64_t>(i) * frame_size;
    return TWO_WINDOWS_UPPER_BASE + static_cast<uint64_t>(i - TWO_WINDOWS_LOWER_FRAMES) * frame_size;
}

}  // namespace

bool ORBEX_TK_FW_FILE_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_GEN* gen = block->get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    const ORBEX_MGR_PARAM& param = *gen->get_mgr_param();
    take_mode_from_fw_type(param.fw_type);
    append_lead_in(block, param.qb_4cnoc == 1);
    const FW_LAYOUT layout = fw_layout(param, m_image != nullptr);
    if (param.fw_type == FW_TYPE_TWO_WINDOWS) append_two_windows_lead(block);
    const uint32_t count = append_data_frames(block, param.fw_type, layout);
    append_closing_frames(block, param.fw_type, count);
    return true;
}

// The firmware type overrides the frame subtype's form, and the new mode stays.
void ORBEX_TK_FW_FILE_MGR::take_mode_from_fw_type(int32_t fw_type) {
    if (fw_type == FW_TYPE_MODE_2) m_mode = 2;
    if (fw_type == FW_TYPE_MODE_3 || fw_type == FW_TYPE_MODE_3_WIDE) m_mode = 3;
}

uint32_t ORBEX_TK_FW_FILE_MGR::data_header_size() const {
    return (m_mode == 3 ? 12 : 4) + m_prefix_size;
}

void ORBEX_TK_FW_FILE_MGR::append_lead_in(ORBEX_DBLOCK* block, bool qb_4cnoc) {
    const uint32_t m = m_prefix_size;
    if (m_mode == 0) {
        append_frame(block, core_frame(8 + m, {7, 0}));
        append_frame(block, core_frame(m + 12, {0, 0, 0}));
        if (qb_4cnoc) append_frame(block, core_frame(12, {LEAD_IN_QB_4CNOC, 1, 0}));
        append_frame(block, core_frame(12, {LEAD_IN_OPEN_LOAD, qb_4cnoc ? OPEN_LOAD_ARG_QB_4CNOC : OPEN_LOAD_ARG, 0}));
    } else if (m_mode == 1) {
        append_frame(block, core_frame(12 + m, {COMMAND_P0, 0, COMMAND_P2, 0, 7, 0}));
        append_frame(block, core_frame(m + 12, {COMMAND_P0, 0, 0, 0, 0, 0}));
    }
}

// The lead block of a two-window image goes first, in a frame of its own.
void ORBEX_TK_FW_FILE_MGR::append_two_windows_lead(ORBEX_DBLOCK* block) {
    auto frame = framed(data_header_size(), TWO_WINDOWS_LEAD_BYTES);
    copy_from_image(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), 0, TWO_WINDOWS_LEAD_BYTES);
    append_frame(block, std::move(frame));
}

uint32_t ORBEX_TK_FW_FILE_MGR::append_data_frames(ORBEX_DBLOCK* block, int32_t fw_type, const FW_LAYOUT& layout) {
    const uint32_t frame_size = layout.frame_size;
    const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(layout.fw_size) + frame_size - 1) / frame_size);
    const uint32_t rem = layout.fw_size % frame_size;
    const bool two_windows = fw_type == FW_TYPE_TWO_WINDOWS;
    bool data_end_reached = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = (i == count - 1 && rem != 0) ? rem : frame_size;
        const uint64_t image_offset = payload_image_offset(i, frame_size, two_windows);
        auto frame = framed(data_header_size(), b);
        write_data_header(*frame, fw_type, i + 1, b, static_cast<uint32_t>(image_offset));
        // Cores after the one holding the end of the data stay zero.
        if (!data_end_reached) {
            const uint64_t payload_offset = static_cast<uint64_t>(i) * frame_size;
            uint64_t bytes = b;
            if (layout.data_end <= payload_offset + b) {
                bytes = layout.data_end - payload_offset;
                data_end_reached = true;
            }
            copy_from_image(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), image_offset, bytes);
        }
        append_frame(block, std::move(frame));
        if (m_mode == 3) append_frame(block, core_frame(12, {WAIT, 0, 0}));
    }
    return count;
}

// The prefix carries the frame's size and sequence number; then the payload's address,
// or in mode 3 a second size and sequence word.
void ORBEX_TK_FW_FILE_MGR::write_data_header(ORBEX_FRAME& frame, int32_t fw_type, uint32_t sequence,
                                             uint32_t payload_bytes, uint32_t address) const {
    const uint32_t mode = m_mode;
    const uint32_t m = m_prefix_size;
    if (mode != 0) {
        const uint32_t p2 = mode == 1 ? MODE_1_P2 : mode == 3 ? MODE_3_P2 : DATA_P2;
        const uint32_t p0 = (((m + payload_bytes + (mode == 3 ? 8 : 0)) << 6) & 0xFFFFFF00) | sequence;
        write_prefix(frame, ORBEX_SEG_HEADER, p0, p2);
    }
    if (mode != 3) {
        write_words(frame, ORBEX_SEG_HEADER, m, {address});
        return;
    }
    write_words(frame, ORBEX_SEG_HEADER, m + 4, {(((payload_bytes + 1) << 7) & 0xFFFFFF00) | sequence});
    if (fw_type == FW_TYPE_MODE_3_WIDE) write_words(frame, ORBEX_SEG_HEADER, m + 8, {MODE_3_WIDE_WORD});
}

// count is the last sequence number the data frames used.
void ORBEX_TK_FW_FILE_MGR::append_closing_frames(ORBEX_DBLOCK* block, int32_t fw_type, uint32_t count) {
    const uint32_t mode = m_mode;
    const uint32_t m = m_prefix_size;
    uint32_t last_sequence = count;
    if (mode == 3) {
        last_sequence = count + 1;
        auto frame = core_frame(m + 12);
        write_prefix(*frame, ORBEX_SEG_CORE, (((m + 8) << 6) & 0xFFFFFF00) | last_sequence, MODE_3_P2);
        write_words(*frame, ORBEX_SEG_CORE, m + 4, {last_sequence});
        if (fw_type == FW_TYPE_MODE_3_WIDE) write_words(*frame, ORBEX_SEG_CORE, m + 8, {MODE_3_WIDE_WORD});
        append_frame(block, std::move(frame));
    }
    if (mode != 0) append_frame(block, core_frame(12, {last_sequence + 1, 0, 0}));
    if (mode == 0) append_frame(block, core_frame(m + 12, {CLOSE_LOAD, 0, CLOSE_LOAD_ARG}));
    if (mode == 1) {
        append_frame(block, core_frame(m + 12, {COMMAND_P0, 0, MODE_1_P2, CLOSE_LOAD, 0, CLOSE_LOAD_ARG}));
        append_frame(block, core_frame(12, {MODE_1_END, 0, 0}));
    }
    if (mode == 2) append_alt_channel_close(block);
}

void ORBEX_TK_FW_FILE_MGR::append_alt_channel_close(ORBEX_DBLOCK* block) {
    const uint32_t m = m_prefix_size;
    auto load = core_frame(m + 16);
    write_prefix(*load, ORBEX_SEG_CORE, COMMAND_P0, COMMAND_P2);
    write_words(*load, ORBEX_SEG_CORE, m, {0, ALT_CHANNEL_LOAD, 0, 0});
    load->m_alt_channel = true;
    append_frame(block, std::move(load));
    // Between files of one block the load continues on the alternate channel.
    if (m_multi_file && !m_last_file) {
        auto next = core_frame(12, {WAIT, 0, 0});
        next->m_alt_channel = true;
        next->m_nop_after = true;
        append_frame(block, std::move(next));
    }
}
