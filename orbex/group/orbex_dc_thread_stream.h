// The DC-thread record stream: what the files that lay a thread's stream out share.
//
// The writers that take a `dest` (the BRAM/XCVR records, the partial-reconfiguration
// commands) write their records from that position of the thread's stream buffer and
// return the bytes written; the caller advances the stream offset by them. Every record
// is checked to lie inside the stream buffer before any of its bytes is written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orbex/core/orbex_packet_headers.h"
#include "orbex/group/orbex_block_group.h"

class ORBEX_FRAME;

// COMP_FRAME_HDR frame type of a delay record.
constexpr uint32_t DC_DELAY_FRAME_TYPE = 3;

// The fields of one record header; the bank is always 0.
struct DC_RECORD_HEADER {
    uint32_t channel = 0;
    uint32_t frame_type = 0;
    uint32_t s4 = 0;
    uint32_t code = 0;
    uint32_t length = 0;
    uint32_t channel_ext = 0;
};

// Writes records into the thread's stream buffer at `cursor`, an offset that each
// record advances, through the thread's COMP_FRAME_HDR block, whose layout is resolved
// once, at the first record.
class DC_STREAM_RECORDS {
public:
    // Internal error unless the thread has a COMP_FRAME_HDR block of some bytes.
    DC_STREAM_RECORDS(ORBEX_DC_THREAD& thread, uint64_t& cursor);

    uint32_t header_size() const { return m_header_size; }

    // A record of `payload_bytes` after its header; returns where the payload goes
    // (still zero: the stream starts cleared).
    uint8_t* record(const DC_RECORD_HEADER& header, uint64_t payload_bytes);
    // A record whose payload is known only once written: room for `max_payload` bytes
    // is checked and the header written; `close_record` then advances past the header
    // and the bytes the payload took.
    uint8_t* open_record(const DC_RECORD_HEADER& header, uint64_t max_payload);
    void close_record(uint64_t payload_bytes);
    // A delay record: frame type 3, no payload.
    void delay(uint32_t channel, uint32_t s4, uint32_t code, uint32_t count);
    // Moves the cursor past `bytes` that another writer put there.
    void skip(uint64_t bytes);
    uint8_t* position() const;

private:
    void write_header(const DC_RECORD_HEADER& header, uint8_t* at);

    ORBEX_DC_THREAD& m_thread;
    uint64_t& m_cursor;
    uint32_t m_header_size = 0;
    std::optional<ORBEX_HEADER_LAYOUT> m_layout;
    uint64_t m_open_limit = 0;
};

// Upper bounds of the bytes `ORBEX_DBLOCK::get_frame_2d_segments` writes for a frame:
// the sum of the range lengths of the frame's IP row, found once per row.
class DC_2D_EXTENTS {
public:
    // Reads the block's frames per IP row ("arg_size > 0", "frames_per_row > 0") and
    // indexes the row markers of its engine's segment list.
    explicit DC_2D_EXTENTS(ORBEX_DBLOCK& block);
    uint64_t frame_bound(uint32_t frame);

private:
    static constexpr uint64_t NO_MARKER = UINT64_MAX;

    const std::vector<uint32_t>& m_entries;
    uint32_t m_frames_per_row = 0;
    std::vector<uint64_t> m_marker_at;  // by row: position of the row's first marker
    std::vector<std::optional<uint64_t>> m_row_bytes;
};

// What the stream knows of one data block of the thread. Values that need a name
// look-up are resolved on first use and kept for the run.
struct DC_STREAM_BLOCK {
    ORBEX_DBLOCK* block = nullptr;
    uint32_t frames = 0;
    bool flagged = false;
    // The thread code table entry, and the count in it: blocks of the same kind
    // (flagged or not) before this one.
    uint32_t code = 0;
    uint32_t position = 0;
    // Frames go out as the 2D engine's segments.
    bool two_d = false;
    std::optional<bool> kmm2_wait;
    std::optional<uint32_t> sof_section;
    std::optional<uint32_t> eram_columns;
    std::unique_ptr<DC_2D_EXTENTS> extents;
};

// Firmware types that change the stream.
struct DC_FW_RULES {
    bool on = false;  // any firmware type but none
    bool f1 = false;  // 3, 4, 6, 7: block 0 holds the firmware frames
    bool f2 = false;  // 4, 6, 7
    bool f3 = false;  // 6, 7
    static DC_FW_RULES of(int32_t fw_type);
};

// Configuration values read at their first use in a run.
struct DC_STREAM_KEYS {
    uint32_t int_value(std::optional<uint32_t>& slot, const char* key, int default_value);
    std::optional<uint32_t> bbus_iph_delay;
    std::optional<uint32_t> pvn_nop_delay;
    std::optional<uint32_t> uibmmr_delay;
    std::optional<uint32_t> dummy_nop;
    std::optional<bool> increase_tmb_kmm2_delay;
};

// One run of the frame loop.
struct DC_STREAM_RUN {
    explicit DC_STREAM_RUN(ORBEX_DC_THREAD& dc) : thread(dc), records(dc, dc.stream().cursor()) {}

    ORBEX_DC_THREAD& thread;
    DC_STREAM_RECORDS records;
    DC_FW_RULES fw;
    int32_t fw_type = 0;
    int32_t pr_mode = 0;
    uint32_t device_type = 0;
    uint32_t type = 0;  // the thread's type: that of its last data block
    uint32_t s4 = 0;    // the thread's S4 flag, cleared by the BBUS and REGSCAN rules
    std::vector<DC_STREAM_BLOCK> blocks;
    DC_STREAM_KEYS keys;
    // The group's hard-IP KMM2 interrupt-wait rule.
    bool (*kmm2_interrupt_wait)(ORBEX_DBLOCK* block) = nullptr;
};

// The slot of the frame loop being written.
struct DC_STREAM_SLOT {
    uint64_t index = 0;
    uint32_t block = 0;
    uint32_t frame = 0;
    uint32_t code = 0;
    uint32_t size = 0;
    uint32_t fw_frames = 0;  // N: block 0's frames, with firmware set F1
    uint32_t channel_ext = 0;
    // The frame of the slot's data record; null when none was written.
    const ORBEX_FRAME* written = nullptr;
};

// How many blocks a thread's slots take at a time (G): two for a 4-CNOC ERAM thread
// with interleaving on, else all of its `block_count` blocks.
uint64_t dc_slot_group(bool qb4cnoc, bool interleave, uint32_t block_type, uint64_t block_count);

// How stream slots map to blocks and frames: n blocks taken G at a time over
// m_DcThreadFrames slots, P slots per group of G. Internal error unless n is a whole
// number of groups: a block left over would get no slot.
struct DC_SLOT_PLAN {
    DC_SLOT_PLAN(uint64_t thread_frames, uint64_t block_count, uint64_t group, bool interleave);
    uint64_t frames;
    uint64_t blocks;
    uint64_t group;
    uint64_t per_group;
    bool interleave;
};

struct DC_SLOT_PLACE {
    uint64_t block;
    uint64_t frame;
};

// Block and frame of slot i; with the IO firmware rule, block 0's frames come first.
// The block is not checked against the thread's blocks.
DC_SLOT_PLACE dc_slot_place(const DC_SLOT_PLAN& plan, uint64_t slot, bool io_firmware, uint64_t first_block_frames);

// The offset of a writer's `dest` in the thread's stream buffer; internal error when it
// lies outside.
uint64_t dc_stream_offset_of(const ORBEX_DC_THREAD& thread, const uint8_t* dest);

// The frame loop of a thread whose run is set up.
void dc_lay_out_frames(DC_STREAM_RUN& run);
// The firmware channel rules of a slot, with the delay records they put before the
// frame.
void dc_firmware_channel_rules(DC_STREAM_RUN& run, DC_STREAM_SLOT& slot);
// The delay records after a slot's frame.
void dc_delays_after_frame(DC_STREAM_RUN& run, const DC_STREAM_SLOT& slot);
