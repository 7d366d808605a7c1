// The channel frames of the hard-IP KMM manager: a data stream cut into frame-size
// pieces, each behind a frame word, a CNOC and a CNT header of its own. By frame subtype
// the stream is the image in whole 2 KiB channel loads (1), the image itself (2), or a
// list of (register address, value) pairs built from the image (any other).
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"

namespace {

constexpr uint32_t CHANNEL_SUBTYPE = 1;
constexpr uint32_t STREAM_SUBTYPE = 2;

// Subtype 1 loads whole 2 KiB channel buffers, one channel per frame.
constexpr uint64_t CHANNEL_LOAD_MASK = ~uint64_t{0x7FF};
constexpr uint32_t ALDRIS3_MAX_CH_COUNT = 34;
constexpr uint32_t CHANNEL_DESCRIPTOR_BYTES = 48;
// Subtype 2 frames carry one further word, the stream-load command.
constexpr uint32_t STREAM_COMMAND = 0x3300;
constexpr uint32_t STREAM_COMMAND_BYTES = 4;
constexpr uint32_t STREAM_FRAME_CODE = 0x2020;

// The register form starts with the register count in a 16-byte head; each pair is a
// register address and its value.
constexpr uint32_t REGISTER_HEAD_BYTES = 16;
constexpr uint32_t REGISTER_PAIR_BYTES = 8;

// The header in front of the frame: a write of the whole frame to register bank 0.
constexpr uint32_t OUTER_WRITE_OP = 3;

constexpr uint32_t WRITE_OP_LAST = 6;
constexpr uint32_t WRITE_OP_MORE = 4;
constexpr uint32_t CHANNEL_AREG = 4;
constexpr uint32_t STREAM_AREG = 1;
constexpr uint32_t REGISTER_AREG = 5;

// Channels 0-23 are bits of group 0, 24-27 of group 1, 28-33 of group 2.
uint32_t channel_mask(uint32_t channel) {
    if (channel < 24) return 1u << channel;
    if (channel < 28) return 1u << (channel - 24) | 1u << 24;
    return 1u << (channel - 28) | 2u << 24;
}

std::vector<uint8_t> register_stream(std::span<const uint8_t> image, uint32_t register_count, uint32_t register_base) {
    // Each register's value comes from the image: the count must not reach past it.
    ORBEX_REQUIRE(uint64_t{register_count} * 4 <= image.size(), "config_regs_cnt * 4 <= user_data_size");
    std::vector<uint8_t> stream(image.size() * 2 + REGISTER_HEAD_BYTES, 0);
    write_u32_le(register_count, stream.data());
    uint8_t* pair = stream.data() + REGISTER_HEAD_BYTES;
    for (uint32_t i = 0; i < register_count; ++i, pair += REGISTER_PAIR_BYTES) {
        write_u32_le(register_base * 4 + 4 * i, pair);
        std::memcpy(pair + 4, image.data() + uint64_t{i} * 4, 4);
    }
    return stream;
}

}  // namespace

uint32_t ORBEX_TK_HIPKMM_FRAME_MGR::build_channel_frames(ORBEX_DBLOCK& block, std::span<const uint8_t> image,
                                                         uint32_t subtype, bool headers, uint32_t register_count,
                                                         uint32_t register_base) const {
    const uint32_t frame_size = m_frame_size;
    // The stream is cut into frame-size pieces: a frame size of 0 would cut nothing.
    ORBEX_REQUIRE(frame_size != 0, "frame_size > 0");

    std::vector<uint8_t> registers;
    std::span<const uint8_t> stream = image;
    uint32_t extra = 0;
    if (subtype == CHANNEL_SUBTYPE) {
        stream = image.first(image.size() & CHANNEL_LOAD_MASK);
        extra = CHANNEL_DESCRIPTOR_BYTES;
    } else if (subtype == STREAM_SUBTYPE) {
        extra = STREAM_COMMAND_BYTES;
    } else {
        registers = register_stream(image, register_count, register_base);
        stream = registers;
    }

    const uint32_t cnoc = m_headers.cnoc_size();
    const uint32_t cnt = m_headers.cnt_size();
    const uint32_t outer = headers ? m_headers.total() : 0;
    const ORBEX_TK_SECTOR_XY xy = tk_sector_xy(*block.get_parent());
    const uint64_t length = stream.size();
    const uint64_t frames = (length + frame_size - 1) / frame_size;

    for (uint64_t frame_no = 0; frame_no < frames; ++frame_no) {
        ORBEX_REQUIRE(subtype != CHANNEL_SUBTYPE || frame_no < ALDRIS3_MAX_CH_COUNT, "frame_no < ALDRIS3_MAX_CH_COUNT");
        const uint64_t offset = frame_no * frame_size;
        const bool last = offset + frame_size > length;
        const auto count = static_cast<uint32_t>(last ? length % frame_size : frame_size);
        // count is at most the stream length (below 2^31), so the frame fits 32 bits.
        const auto size = static_cast<uint32_t>(uint64_t{outer} + 4 + cnoc + cnt + extra + count);

        auto frame = std::make_unique<ORBEX_FRAME>();
        auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, size, true);
        const std::span<uint8_t> core(segment->m_data.get(), size);
        if (headers) {
            m_headers.write_cnoc(core, 0, size, xy);
            m_headers.write_cnt(core, cnoc, OUTER_WRITE_OP, static_cast<uint32_t>((uint64_t{frame_size} + 3) / 4), 0,
                                0);
        }
        const auto number = static_cast<uint32_t>(frame_no);
        const uint32_t frame_code =
            subtype == STREAM_SUBTYPE ? STREAM_FRAME_CODE : (number + 1) | (((cnoc + cnt + count) << 6) & 0xFFFFFF00u);
        write_u32_le(frame_code, core.data() + outer);
        m_headers.write_cnoc(core, outer + 4, 0, ORBEX_TK_SECTOR_XY{});

        const uint64_t inner_cnt = uint64_t{outer} + 4 + cnoc;
        const auto stream_offset = static_cast<uint32_t>(offset);
        uint8_t* const extra_at = core.data() + inner_cnt + cnt;
        if (subtype == CHANNEL_SUBTYPE) {
            m_headers.write_cnt(core, inner_cnt, WRITE_OP_LAST, count, CHANNEL_AREG, 0);
            write_u32_le(1, extra_at);
            write_u32_le(size, extra_at + 4);
            write_u32_le(1, extra_at + 8);
            write_u32_le(1, extra_at + 32);
            write_u32_le(channel_mask(number), extra_at + 36);
            write_u32_le(frame_size, extra_at + 40);
        } else if (subtype == STREAM_SUBTYPE) {
            m_headers.write_cnt(core, inner_cnt, WRITE_OP_LAST, 0, STREAM_AREG, stream_offset);
            write_u32_le(STREAM_COMMAND, extra_at);
        } else {
            m_headers.write_cnt(core, inner_cnt, last ? WRITE_OP_LAST : WRITE_OP_MORE, count, REGISTER_AREG,
                                stream_offset);
        }
        std::memcpy(extra_at + extra, stream.data() + offset, count);

        frame->add_segment(std::move(segment));
        block.add_frame(std::move(frame));
    }
    return static_cast<uint32_t>(frames);
}
