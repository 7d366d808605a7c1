// The frame loop of a DC-thread stream: which block and frame each stream slot sends,
// its thread code and channel, the partial-reconfiguration and ERAM rules, and the data
// record with the frame's bytes or its 2D segments.
#include <algorithm>
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_dc_thread_stream.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

constexpr uint32_t ERAM_QB_CHANNEL_EXT_BASE = 2;
// Command result of a range command: the column block in bits 0-7, bit 8 when it is
// the last column block the ranges cover in its IP row.
constexpr uint32_t CMD_RESULT_COLUMN_MASK = 0xFF;
constexpr uint32_t CMD_RESULT_LAST_COLUMN = 0x100;
constexpr uint32_t IO_VAMM_CHANNEL1_FRAME = 248;
constexpr uint32_t IO_AHB_CHANNEL1_FRAME = 7;
constexpr uint32_t BBUS_MAX_SLOT_BLOCKS = 8;

// Rounds up to 8 bytes: 13 gives 16, and 16 stays 16.
uint32_t padded_to_8(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + 7) / 8 * 8);
}

// The per-block maps of partial reconfiguration have one entry per block position.
void check_pr_block(uint32_t block) {
    ORBEX_REQUIRE(block < TK_MAX_BLOCKS_PER_THREAD,
                  orbex_sprintf("data block %u of a DC thread has no partial-reconfiguration map (at most %u blocks)",
                                block, TK_MAX_BLOCKS_PER_THREAD));
}

// Column blocks per IP row of an ERAM block.
uint32_t eram_columns(DC_STREAM_BLOCK& entry) {
    // Computed once per block and cached; both params must be positive and their quotient nonzero,
    // e.g. ERAM_COL_COUNT 8 over ERAM_COLS_PER_BLOCK 2 gives 4.
    if (!entry.eram_columns) {
        const uint32_t col_count = entry.block->get_param_value("ERAM_COL_COUNT", 0);
        const uint32_t bits_per_col = entry.block->get_param_value("ERAM_COLS_PER_BLOCK", 0);
        ORBEX_CHECK(col_count > 0 && bits_per_col > 0);
        const uint32_t eram_cols = col_count / bits_per_col;
        ORBEX_CHECK(eram_cols > 0);
        entry.eram_columns = eram_cols;
    }
    return *entry.eram_columns;
}

// Frame f of the slot's block is selected by the partial-reconfiguration bitmap, which
// holds one bit per frame of the block.
bool pr_frame_selected(const ORBEX_DC_THREAD& dc, uint32_t block, uint32_t frame) {
    check_pr_block(block);
    const uint8_t* bitmap = dc.pr_maps().frame_bitmap(block);
    ORBEX_REQUIRE(bitmap != nullptr,
                  orbex_sprintf("data block %u of a DC thread has no partial-reconfiguration frame bitmap", block));
    // Least significant bit first: frame 10 reads bit 2 of byte 1.
    return (bitmap[frame / 8] >> (frame % 8) & 1) != 0;
}

// The channel, channel extension and code of ERAM frames, by column block.
void eram_rules(DC_STREAM_RUN& run, DC_STREAM_SLOT& slot) {
    ORBEX_DC_THREAD& dc = run.thread;
    slot.channel_ext = 0;
    uint32_t result = 0;
    if (dc.qb4_cnoc()) {
        const uint32_t columns = eram_columns(run.blocks[slot.block]);
        dc.set_comp_channel(0);
        uint32_t column = 0;
        if (run.pr_mode == 0) {
            // Without partial reconfiguration the column cycles with the frame: with 4 columns,
            // frame 7 is column 3, the last, so channel 1 and extension 5.
            column = slot.frame % columns;
            if (column == columns - 1) dc.set_comp_channel(1);
        } else {
            // With it, any range command for this frame is written at the current record position
            // and skipped, and its result gives the column and the last-column bit.
            run.records.skip(
                dc.write_frame_cmd_header(run.records.position(), slot.block, slot.code, slot.frame, result));
            column = result & CMD_RESULT_COLUMN_MASK;
            if (result & CMD_RESULT_LAST_COLUMN) dc.set_comp_channel(1);
        }
        slot.channel_ext = column + ERAM_QB_CHANNEL_EXT_BASE;
    } else if (run.pr_mode != 0) {
        dc.set_comp_frame_type(0);
        run.records.skip(dc.write_frame_cmd_header(run.records.position(), slot.block, slot.code, slot.frame, result));
        const uint32_t column = result & CMD_RESULT_COLUMN_MASK;
        // The last column block adds 3, then bits 0-1 give the channel and bit 2 the code: result
        // 0x101 gives value 4, channel 0, code 1, while 0x002 gives channel 2, code 0.
        const uint32_t value = (result & CMD_RESULT_LAST_COLUMN) ? column + 3 : column;
        dc.set_comp_channel(value & 3);
        slot.code = (value >> 2) & 1;
    }
}

// The frame's data record, when the frame has bytes and is selected.
void data_record(DC_STREAM_RUN& run, DC_STREAM_SLOT& slot) {
    ORBEX_DC_THREAD& dc = run.thread;
    // With no bytes there is no record, and slot.written stays null, so kmm_delays adds no
    // marked-frame wait.
    if (slot.size == 0) return;
    if (run.pr_mode != 0 && !pr_frame_selected(dc, slot.block, slot.frame)) return;

    DC_STREAM_BLOCK& entry = run.blocks[slot.block];
    const ORBEX_FRAME* frame = entry.block->get_frame_at(slot.frame);
    // A marked frame goes out on channel 2 without changing the thread's channel.
    const DC_RECORD_HEADER header{.channel = frame->m_alt_channel ? 2u : dc.comp_channel(),
                                  .frame_type = dc.comp_frame_type(),
                                  .s4 = run.s4,
                                  .code = slot.code,
                                  .length = static_cast<uint32_t>((uint64_t{slot.size} + 3) / 4),
                                  .channel_ext = slot.channel_ext};
    // 2D blocks build their extents once, reserve room up to the frame's bound, then close the
    // record at the size get_frame_2d_segments reports.
    if (entry.two_d) {
        if (!entry.extents) entry.extents = std::make_unique<DC_2D_EXTENTS>(*entry.block);
        uint8_t* payload = run.records.open_record(header, entry.extents->frame_bound(slot.frame));
        run.records.close_record(entry.block->get_frame_2d_segments(slot.frame, payload));
    } else {
        // The header counts 4-byte words rounded up while the payload room is padded to 8 bytes:
        // 10 bytes give length 3 and 16 bytes reserved.
        uint8_t* payload = run.records.record(header, padded_to_8(slot.size));
        entry.block->get_frame_data(slot.frame, payload);
    }
    slot.written = frame;
}

// The channel and code rules of some block types.
void type_rules(DC_STREAM_RUN& run, DC_STREAM_SLOT& slot) {
    ORBEX_DC_THREAD& dc = run.thread;
    const DC_STREAM_BLOCK& entry = run.blocks[slot.block];
    // Flagged blocks set bit 1 of the code on BBUS and REGSCAN slots.
    const uint32_t flag_code = entry.flagged ? 2 : 0;
    switch (run.type) {
    case DEVDB_BLOCK_BBUS: {
        const uint64_t slot_blocks = std::min<uint64_t>(run.blocks.size(), BBUS_MAX_SLOT_BLOCKS);
        // The slot index masked by the block count minus one picks channel and code bit 0: with 8
        // blocks, slot 13 gives k 5, so channel 1 and code bit 1.
        const uint64_t k = (slot_blocks - 1) & slot.index;
        dc.set_comp_channel(static_cast<uint32_t>(k & 3));
        slot.code = static_cast<uint32_t>((k >> 2) & 1) | flag_code;
        // run.s4 is run-wide, so every later record of the run is written with 0.
        run.s4 = 0;
        break;
    }
    case DEVDB_BLOCK_IO_VAMM:
        if (slot.frame == IO_VAMM_CHANNEL1_FRAME) dc.set_comp_channel(1);
        break;
    case DEVDB_BLOCK_IO_AHB:
        if (slot.frame == IO_AHB_CHANNEL1_FRAME) dc.set_comp_channel(1);
        break;
    case DEVDB_BLOCK_REGSCAN:
        // The block's position picks channel and code: position 6 gives channel 2 and code bit 1.
        dc.set_comp_channel(entry.position & 3);
        slot.code = ((entry.position >> 2) & 1) | flag_code;
        run.s4 = 0;
        break;
    default:
        break;
    }
}

}  // namespace

// Types 6 and 7 set all three flags, 4 sets f1 and f2, and 3 sets f1 only; any other type that is
// not ORBEX_TK_FW_NONE only sets on.
DC_FW_RULES DC_FW_RULES::of(int32_t fw_type) {
    DC_FW_RULES rules;
    rules.on = fw_type != ORBEX_TK_FW_NONE;
    rules.f1 = fw_type == 3 || fw_type == 4 || fw_type == 6 || fw_type == 7;
    rules.f2 = fw_type == 4 || fw_type == 6 || fw_type == 7;
    rules.f3 = fw_type == 6 || fw_type == 7;
    return rules;
}

uint64_t dc_slot_group(bool qb4cnoc, bool interleave, uint32_t block_type, uint64_t block_count) {
    return qb4cnoc && interleave && block_type == DEVDB_BLOCK_ERAM ? 2 : block_count;
}

DC_SLOT_PLAN::DC_SLOT_PLAN(uint64_t thread_frames, uint64_t block_count, uint64_t group_size, bool interleaved)
    : frames(thread_frames), blocks(block_count), group(group_size), per_group(0), interleave(interleaved) {
    // The block count must be a nonzero multiple of the group, and per_group is one group's share
    // of the frames: 12 frames and 4 blocks taken 2 at a time give 2 groups of 6.
    const uint64_t groups = group > 0 ? blocks / group : 0;
    ORBEX_REQUIRE(groups != 0 && blocks % group == 0,
                  orbex_sprintf("DC thread of %llu data blocks cannot take them %llu at a time",
                                static_cast<unsigned long long>(blocks), static_cast<unsigned long long>(group)));
    per_group = frames / groups;
}

namespace {

void report_too_few_frames(const DC_SLOT_PLAN& plan) {
    ORBEX_REPORT(orbex_sprintf("DC thread of %llu data blocks has too few stream frames (%llu) for each block",
                               static_cast<unsigned long long>(plan.blocks),
                               static_cast<unsigned long long>(plan.frames)));
}

}  // namespace

DC_SLOT_PLACE dc_slot_place(const DC_SLOT_PLAN& plan, uint64_t slot, bool io_firmware, uint64_t first_block_frames) {
    // IO firmware places slots by the first block's frame count: with 10 frames, slot 13 is block
    // 1, frame 3.
    if (io_firmware) {
        ORBEX_REQUIRE(first_block_frames != 0, "the first data block of a firmware thread has no frames");
        return {slot / first_block_frames, slot % first_block_frames};
    }
    if (plan.interleave) {
        // Blocks taken in turn, G at a time.
        if (plan.per_group == 0) report_too_few_frames(plan);
        // With 6 frames per group of 2, slot 7 goes to block 3, frame 0, and slot 4 to block 0,
        // frame 2.
        return {slot / plan.per_group * plan.group + slot % plan.group, slot % plan.per_group / plan.group};
    }
    // Block after block.
    const uint64_t frames_per_block = plan.per_group / plan.blocks;
    // When not interleaved the group is all blocks, so per_group is all the frames: 12 frames over
    // 4 blocks give 3 each, and slot 7 is block 2, frame 1.
    if (frames_per_block == 0) report_too_few_frames(plan);
    return {slot / frames_per_block, slot % frames_per_block};
}

// Builds each stream slot in turn: place it, then apply firmware and type rules, then a sparse
// command, a dummy wait, or the data record and waits.
void dc_lay_out_frames(DC_STREAM_RUN& run) {
    ORBEX_DC_THREAD& dc = run.thread;
    const uint64_t n = run.blocks.size();
    const bool eram = run.type == DEVDB_BLOCK_ERAM;
    const bool cram_sparse = run.pr_mode == 2 && run.type == DEVDB_BLOCK_CRAM;
    const uint64_t group = dc_slot_group(dc.qb4_cnoc(), dc.interleave_en() != 0, run.type, n);
    const bool io_firmware = devdb_firmware_block(run.type) && run.fw_type == ORBEX_TK_IO_FW;
    const DC_SLOT_PLAN plan(dc.thread_frames(), n, group, dc.interleave_en() != 0);

    for (uint64_t i = 0; i < dc.thread_frames(); ++i) {
        DC_STREAM_SLOT slot;
        slot.index = i;
        // For IO firmware the thread must have exactly two blocks.
        if (io_firmware) {
            const size_t blk_count = n;
            ORBEX_CHECK(blk_count == 2);
        }
        const DC_SLOT_PLACE place = dc_slot_place(plan, i, io_firmware, run.blocks[0].frames);
        // A slot placed past the last block stops the run here.
        ORBEX_REQUIRE(
            place.block < n,
            orbex_sprintf("stream slot %llu maps to data block %llu of %llu", static_cast<unsigned long long>(i),
                          static_cast<unsigned long long>(place.block), static_cast<unsigned long long>(n)));
        slot.block = static_cast<uint32_t>(place.block);
        slot.frame = static_cast<uint32_t>(place.frame);

        slot.code = run.blocks[slot.block].code;
        // Paired 2D needs exactly two blocks and the compression check bit, and doubles the
        // block's code, so 1 becomes 2.
        if (dc.paired_2d()) {
            const size_t blk_count = n;
            ORBEX_CHECK(blk_count == 2);
            ORBEX_REQUIRE((dc.gen()->get_mgr_param()->tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT) != 0,
                          "(m_Gen->get_mgr_param()->tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT) != 0");
            slot.code *= 2;
        }
        const DC_STREAM_BLOCK& entry = run.blocks[slot.block];
        const ORBEX_DBLOCK* bl = entry.block;
        ORBEX_CHECK(bl != nullptr);

        if (cram_sparse) {
            check_pr_block(slot.block);
            // A slot missing from the map reads as frame 0, and is added so.
            slot.frame = dc.pr_maps().interleave_map(slot.block)[slot.frame];
            if (slot.frame & PR_SPARSE_SKIP_FLAG) continue;
        }

        slot.size = entry.block->get_frame_size(slot.frame);
        // Only block 0 under f1 records its frame count as the firmware frame count that the
        // channel and wait rules test against.
        if (run.fw.f1 && slot.block == 0) {
            const uint32_t aldris_fw_frames = entry.frames;
            ORBEX_CHECK(aldris_fw_frames > 0);
            slot.fw_frames = aldris_fw_frames;
        }

        // Type rules run second, so for BBUS and REGSCAN they override the channel and code the
        // firmware rules set.
        dc_firmware_channel_rules(run, slot);
        type_rules(run, slot);

        // Command entries write only the sparse command, with the flag cleared from the frame
        // value, and that command must be nonempty.
        if (cram_sparse && (slot.frame & PR_SPARSE_CMD_FLAG)) {
            const uint32_t cmd_size =
                dc.write_pr_sparse_cmd(run.records.position(), slot.block, slot.code, slot.frame & ~PR_SPARSE_CMD_FLAG);
            ORBEX_CHECK(cmd_size > 0);
            run.records.skip(cmd_size);
            continue;
        }
        if (cram_sparse && (slot.frame & PR_SPARSE_DUMMY_FLAG)) {
            // Dummy entries get only a wait of "orbex_dummy_nop_size" (default 140, read once per
            // run), written with s4 0.
            run.records.delay(0, 0, slot.code, run.keys.int_value(run.keys.dummy_nop, "orbex_dummy_nop_size", 140));
            continue;
        }

        // ERAM rules go before the data record, since any range command they write must precede
        // the frame's data.
        if (eram) eram_rules(run, slot);
        data_record(run, slot);
        dc_delays_after_frame(run, slot);
    }
}
