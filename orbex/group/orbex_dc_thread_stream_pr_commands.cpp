// Partial reconfiguration: the command records a DC thread's stream carries in front of
// the frames it sends, the ERAM range command and the CRAM sparse command, each with the
// delay records around it.
//
// `dest` is the next write position inside the thread's stream buffer (m_Stream). Each
// writer checks that all its records fit in the buffer before it writes a byte, and
// returns the bytes written; advancing the stream's offset is the caller's.
#include <cstdint>
#include <cstring>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_block_group.h"
#include "platform/base/cfg.h"

namespace {

// Record channels, frame types and payloads of the commands.
constexpr uint32_t FRAME_TYPE_COMMAND = 0;
constexpr uint32_t FRAME_TYPE_DELAY = 3;
constexpr uint32_t COMMAND_WORDS = 3;  // the length field of a command record
constexpr uint32_t COMMAND_PAYLOAD_BYTES = 16;
constexpr uint32_t RANGE_COMMAND_CHANNEL = 3;
constexpr uint32_t RANGE_COMMAND_OPCODE = 0x1014;
constexpr uint32_t SPARSE_COMMAND_CHANNEL = 2;
constexpr uint32_t SPARSE_COMMAND_OPCODE = 0x1013;
constexpr uint32_t SPARSE_FRAME_COUNT_FLAG = 0x4000;
constexpr uint32_t MAX_SPARSE_FRAME_COUNT = 0xFFFF;

// Delays around a range command: before a later range, and before the first range of
// a block other than the first (then followed by a short settle delay).
constexpr uint32_t RANGE_DELAY = 256;
constexpr uint32_t RANGE_SETTLE_DELAY = 100;
// Delay around a sparse command, unless the 4-CNOC form takes it from the INI key.
constexpr uint32_t SPARSE_DELAY = 1280;
constexpr int SPARSE_DELAY_4CNOC = 500;
constexpr uint32_t SLOT_FRAME_LIMIT = 0x10000;
// Command result bit: the frame lies in the last column block its row's ranges cover.
constexpr uint32_t LAST_COLUMN_BLOCK_FLAG = 0x100;

// The COMP_FRAME_HDR copy and its record-header size.
uint32_t header_size(const ORBEX_DC_THREAD& dc) {
    ORBEX_REQUIRE(dc.frame_header_block() != nullptr, "m_CompFrmHdrBlk != nullptr");
    const uint32_t frame_hdr_size = dc.frame_header_block()->get_block_size();
    ORBEX_CHECK(frame_hdr_size > 0);
    return frame_hdr_size;
}

// Internal error unless `bytes` from dest lie inside the thread's stream buffer.
void check_room(const ORBEX_DC_THREAD& dc, const uint8_t* dest, uint64_t bytes) {
    ORBEX_REQUIRE(dc.stream().contains(dest), "PR command destination lies outside the DC thread's stream");
    dc.stream().check_offset(static_cast<uint64_t>(dest - dc.stream().data()) + bytes);
}

// Writes records one after another into the stream.
class RECORD_WRITER {
public:
    RECORD_WRITER(ORBEX_SBLOCK& header_block, uint32_t header_bytes, uint8_t* dest)
        : m_block(header_block), m_header_bytes(header_bytes), m_start(dest), m_at(dest) {}

    // A header with only its fields' bits set.
    void header(uint32_t channel, uint32_t frame_type, uint32_t code, uint32_t length) {
        std::memset(m_at, 0, m_header_bytes);
        write_comp_frame_header(&m_block, channel, frame_type, 0, code, length, 0, 0, m_at);
        m_at += m_header_bytes;
    }
    // A header composed in the header block itself and copied out whole, with the
    // block's other contents and CRC word.
    void composed_header(uint32_t channel, uint32_t frame_type, uint32_t code, uint32_t length) {
        write_comp_frame_header(&m_block, channel, frame_type, 0, code, length, 0, 0, nullptr);
        m_block.read_block_data(m_at);
        m_at += m_header_bytes;
    }
    void words(const uint32_t (&values)[4]) {
        for (uint32_t value : values) {
            write_u32_le(value, m_at);
            m_at += 4;
        }
    }
    void zeros(uint64_t bytes) {
        std::memset(m_at, 0, bytes);
        m_at += bytes;
    }
    uint32_t written() const { return static_cast<uint32_t>(m_at - m_start); }

private:
    ORBEX_SBLOCK& m_block;
    const uint32_t m_header_bytes;
    uint8_t* const m_start;
    uint8_t* m_at;
};

void check_block_index(uint32_t block_index) {
    ORBEX_CHECK(block_index < TK_MAX_BLOCKS_PER_THREAD);
}

}  // namespace

uint32_t ORBEX_DC_THREAD::write_frame_cmd_header(uint8_t* dest, uint32_t block_index, uint32_t thr_data, uint32_t frame,
                                                 uint32_t& result) {
    check_block_index(block_index);
    const uint32_t row_frames = m_PrMaps.block_frames_per_row(block_index);
    ORBEX_CHECK(row_frames > 0);
    const std::map<uint32_t, uint32_t>& ranges = m_PrMaps.frame_ranges(block_index);

    uint32_t bytes = 0;
    const auto range = ranges.find(frame);
    if (range != ranges.end() && (range->second & PR_RANGE_MERGED_FLAG) == 0) {
        const uint32_t frame_hdr_size = header_size(*this);
        const bool first_range = range == ranges.begin();
        const uint32_t lead_delays = first_range ? (block_index > 0 ? 2 : 0) : 1;
        check_room(*this, dest, static_cast<uint64_t>(lead_delays + 2) * frame_hdr_size + COMMAND_PAYLOAD_BYTES);

        RECORD_WRITER out(*m_CompFrmHdrBlk, frame_hdr_size, dest);
        if (lead_delays > 0) out.composed_header(1, FRAME_TYPE_DELAY, 0, RANGE_DELAY);
        if (lead_delays > 1) out.composed_header(0, FRAME_TYPE_DELAY, 1, RANGE_SETTLE_DELAY);
        const uint32_t start = range->first;
        const uint32_t end = range->second & PR_RANGE_END_MASK;
        out.composed_header(RANGE_COMMAND_CHANNEL, FRAME_TYPE_COMMAND, m_Qb4Cnoc ? thr_data : 1, COMMAND_WORDS);
        out.words(
            {RANGE_COMMAND_OPCODE, (start / row_frames + 1) | (end / row_frames - start / row_frames + 1) << 16, 0, 0});
        out.composed_header(1, FRAME_TYPE_DELAY, thr_data & 2, RANGE_DELAY);
        bytes = out.written();
    }

    result = frame % row_frames;
    const auto row = m_PrMaps.sparse_map(block_index).find(frame / row_frames);
    if (row != m_PrMaps.sparse_map(block_index).end() && row->second == result) result |= LAST_COLUMN_BLOCK_FLAG;
    return bytes;
}

uint32_t ORBEX_DC_THREAD::write_pr_sparse_cmd(uint8_t* dest, uint32_t block_index, uint32_t thr_data,
                                              uint32_t slot_value) {
    check_block_index(block_index);
    uint32_t delay = SPARSE_DELAY;
    uint32_t rows = 0;
    uint32_t start = slot_value;
    if (m_PartialRequest) {
        rows = (slot_value >> 16) & 0xFF;
        start = slot_value & 0xFFFF;
        delay = static_cast<uint32_t>(cfg_get_int_value("orbex_pr_sparse_cmd_nop", SPARSE_DELAY_4CNOC));
    }

    // The block's first frame slot tells whether this command opens the block.
    const std::map<uint32_t, uint32_t>& slots = m_PrMaps.interleave_map(block_index);
    uint32_t first_frame = slots.empty() ? 0 : slots.rbegin()->second;
    for (const auto& [slot, value] : slots) {
        if (value < SLOT_FRAME_LIMIT) {
            first_frame = value;
            break;
        }
    }

    const std::map<uint32_t, uint32_t>& ranges = m_PrMaps.frame_ranges(block_index);
    const auto range = ranges.find(start);
    if (range == ranges.end()) return 0;

    const uint32_t frame_hdr_size = header_size(*this);
    auto* bl = block_index < m_Members.blocks().size() ? dynamic_cast<ORBEX_DBLOCK*>(m_Members.blocks()[block_index])
                                                       : nullptr;
    ORBEX_CHECK(bl != nullptr);
    const bool first_range = m_PartialRequest ? start == first_frame : range == ranges.begin();

    // A command after the block's first one follows a dummy DR1-wide data record.
    uint64_t dummy_bytes = 0;
    uint32_t dummy_words = 0;
    if (!first_range) {
        const uint64_t dr1 = cram_dr1_bits(*bl);
        const uint64_t dr1_bytes = (dr1 + 7) / 8;
        dummy_words = static_cast<uint32_t>((dr1_bytes + 3) / 4);
        dummy_bytes = (dr1_bytes + 7) / 8 * 8;
    }

    const uint32_t frames_per_row = m_frames_per_row;
    ORBEX_CHECK(frames_per_row > 0);
    const uint64_t length = static_cast<uint64_t>(range->second & PR_RANGE_END_MASK) - start + 1;
    uint64_t frame_count = length;
    uint32_t word2 = range->second >> PR_OPCODE_SHIFT;
    if (m_PartialRequest) {
        frame_count = length * rows;
        ORBEX_REQUIRE(frame_count <= MAX_SPARSE_FRAME_COUNT, "frame_count <= 0xFFFF");
        word2 |= rows << 8 | (static_cast<uint32_t>(length) | SPARSE_FRAME_COUNT_FLAG) << 16;
    }

    const uint64_t lead_bytes = first_range ? 0 : 2 * static_cast<uint64_t>(frame_hdr_size) + dummy_bytes;
    check_room(*this, dest, lead_bytes + 2 * static_cast<uint64_t>(frame_hdr_size) + COMMAND_PAYLOAD_BYTES);

    RECORD_WRITER out(*m_CompFrmHdrBlk, frame_hdr_size, dest);
    if (!first_range) {
        out.header(1, FRAME_TYPE_COMMAND, thr_data, dummy_words);
        out.zeros(dummy_bytes);
        out.header(0, FRAME_TYPE_DELAY, thr_data, delay);
    }
    out.header(SPARSE_COMMAND_CHANNEL, FRAME_TYPE_COMMAND, thr_data, COMMAND_WORDS);
    out.words({SPARSE_COMMAND_OPCODE,
               (start / frames_per_row + 1) | (start % frames_per_row) << 8 | static_cast<uint32_t>(frame_count) << 16,
               word2, 0});
    out.header(0, FRAME_TYPE_DELAY, thr_data, delay);
    return out.written();
}
