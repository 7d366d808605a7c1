// The firmware frames of one file: command frames that open the load, one frame per
// payload of N bytes with a header carrying its address or sequence word, and command
// frames that close the load. The frame form (mode) comes from the frame subtype and
// the firmware type; every non-zero mode prefixes its framed words with P0, 0, P2.
#include <initializer_list>
#include <memory>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"
#include "orbex/orbex_mgr_param.h"

namespace {

// Firmware types that change the frame form.
constexpr int32_t FW_TYPE_MODE_2 = 4;
constexpr int32_t FW_TYPE_MODE_3 = 6;
constexpr int32_t FW_TYPE_MODE_3_WIDE = 7;  // mode 3 with the 0x1000000 header word

constexpr uint32_t TWO_WINDOWS_LOWER_FRAMES = 256;
constexpr uint64_t TWO_WINDOWS_LOWER_BASE = 0x1000000;
constexpr uint64_t TWO_WINDOWS_UPPER_BASE = 0x5000000;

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

}  // namespace

bool ORBEX_TK_FW_FILE_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    if (block == nullptr) ORBEX_REPORT("block != NULL");
    ORBEX_GEN* gen = block->get_parent();
    if (gen == nullptr) ORBEX_REPORT("gen != NULL");
    const ORBEX_MGR_PARAM& param = *gen->get_mgr_param();
    const int32_t fw_type = param.fw_type;
    if (fw_type == FW_TYPE_MODE_2) m_mode = 2;
    if (fw_type == FW_TYPE_MODE_3 || fw_type == FW_TYPE_MODE_3_WIDE) m_mode = 3;
    const uint32_t mode = m_mode;
    const uint32_t m = m_prefix_size;
    const bool two_windows = fw_type == FW_TYPE_TWO_WINDOWS;

    // Lead-in.
    if (mode == 0) {
        append_frame(block, core_frame(8 + m, {7, 0}));
        append_frame(block, core_frame(m + 12, {0, 0, 0}));
        if (param.qb_4cnoc == 1) append_frame(block, core_frame(12, {0x4000168, 1, 0}));
        append_frame(block, core_frame(12, {0x4000148, param.qb_4cnoc == 1 ? 7u : 3u, 0}));
    } else if (mode == 1) {
        append_frame(block, core_frame(12 + m, {0x2020, 0, 0x10006, 0, 7, 0}));
        append_frame(block, core_frame(m + 12, {0x2020, 0, 0, 0, 0, 0}));
    }

    const FW_LAYOUT layout = fw_layout(param, m_image != nullptr);
    const uint32_t frame_size = layout.frame_size;
    const uint32_t count = static_cast<uint32_t>((static_cast<uint64_t>(layout.fw_size) + frame_size - 1) / frame_size);
    const uint32_t rem = layout.fw_size % frame_size;
    const uint32_t header_size = (mode == 3 ? 12 : 4) + m;

    if (two_windows) {
        auto frame = framed(header_size, TWO_WINDOWS_LEAD_BYTES);
        copy_from_image(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), 0, TWO_WINDOWS_LEAD_BYTES);
        append_frame(block, std::move(frame));
    }

    // Where payload i sits in the image; its low 32 bits are the frame's address.
    auto image_offset = [&](uint32_t i) -> uint64_t {
        if (!two_windows) return static_cast<uint64_t>(i) * frame_size;
        if (i < TWO_WINDOWS_LOWER_FRAMES) return TWO_WINDOWS_LOWER_BASE + static_cast<uint64_t>(i) * frame_size;
        return TWO_WINDOWS_UPPER_BASE + static_cast<uint64_t>(i - TWO_WINDOWS_LOWER_FRAMES) * frame_size;
    };

    bool data_end_reached = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = (i == count - 1 && rem != 0) ? rem : frame_size;
        const uint32_t sequence = i + 1;
        auto frame = framed(header_size, b);
        if (mode != 0) {
            const uint32_t p2 = mode == 1 ? 0x4 : mode == 3 ? 0x20006 : 0x40004;
            write_prefix(*frame, ORBEX_SEG_HEADER, (((m + b + (mode == 3 ? 8 : 0)) << 6) & 0xFFFFFF00) | sequence, p2);
        }
        if (mode != 3) {
            write_words(*frame, ORBEX_SEG_HEADER, m, {static_cast<uint32_t>(image_offset(i))});
        } else {
            write_words(*frame, ORBEX_SEG_HEADER, m + 4, {(((b + 1) << 7) & 0xFFFFFF00) | sequence});
            if (fw_type == FW_TYPE_MODE_3_WIDE) write_words(*frame, ORBEX_SEG_HEADER, m + 8, {0x1000000});
        }
        if (!data_end_reached) {
            // Cores after the one holding the end of the data stay zero.
            const uint64_t offset = static_cast<uint64_t>(i) * frame_size;
            uint64_t bytes = b;
            if (layout.data_end <= offset + b) {
                bytes = layout.data_end - offset;
                data_end_reached = true;
            }
            copy_from_image(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), image_offset(i), bytes);
        }
        append_frame(block, std::move(frame));
        if (mode == 3) append_frame(block, core_frame(12, {0x202B, 0, 0}));
    }

    // Closing frames; s is the last sequence number used.
    uint32_t s = count;
    if (mode == 3) {
        s = count + 1;
        auto frame = core_frame(m + 12);
        write_prefix(*frame, ORBEX_SEG_CORE, (((m + 8) << 6) & 0xFFFFFF00) | s, 0x20006);
        write_words(*frame, ORBEX_SEG_CORE, m + 4, {s});
        if (fw_type == FW_TYPE_MODE_3_WIDE) write_words(*frame, ORBEX_SEG_CORE, m + 8, {0x1000000});
        append_frame(block, std::move(frame));
    }
    if (mode != 0) append_frame(block, core_frame(12, {s + 1, 0, 0}));
    if (mode == 0) append_frame(block, core_frame(m + 12, {0x40000E8, 0, 2}));
    if (mode == 1) {
        append_frame(block, core_frame(m + 12, {0x2020, 0, 4, 0x40000E8, 0, 2}));
        append_frame(block, core_frame(12, {0x2026, 0, 0}));
    }
    if (mode == 2) {
        auto load = core_frame(m + 16);
        write_prefix(*load, ORBEX_SEG_CORE, 0x2020, 0x10006);
        write_words(*load, ORBEX_SEG_CORE, m, {0, 0x3019, 0, 0});
        load->m_alt_channel = true;
        append_frame(block, std::move(load));
        // Between files of one block the load continues on the alternate channel.
        if (m_multi_file && !m_last_file) {
            auto next = core_frame(12, {0x202B, 0, 0});
            next->m_alt_channel = true;
            next->m_nop_after = true;
            append_frame(block, std::move(next));
        }
    }
    return true;
}
