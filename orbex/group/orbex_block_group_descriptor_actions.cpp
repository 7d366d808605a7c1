// Device actions of the group descriptor: the CNOC sends, delays and interrupt waits
// that prepare the sectors before the group's data (pre-actions) and close CRAM loading
// after it (post-actions).
#include <cstring>
#include <map>
#include <vector>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_block_group.h"
#include "platform/base/cfg.h"

// Which pre-actions a group gets.
enum class ORBEX_PRE_ACTIONS : uint8_t { NONE, CRAM_WRITE, CRAM_PR_RANGE, ERAM_WRITE, REGSCAN_MARKER };

namespace {

// Action codes.
constexpr uint32_t ACTION_CNOC_SEND = 22;
constexpr uint32_t ACTION_CNOC_DELAY = 24;
constexpr uint32_t ACTION_INTR_WAIT = 29;
// Bytes of an action before the CNOC and CNT headers of a CNOC send.
constexpr uint32_t ACTION_WORDS_BYTES = 16;
// Passed as the CNT header operation of every CNOC send that cnoc_send_no_cmd_packet builds.
constexpr uint32_t CNT_WRITE_OP = 6;

// CNT commands of the pre-actions.
constexpr uint32_t CMD_CRAM_WRITE = 0x1008;
constexpr uint32_t CMD_ERAM_WRITE = 0x1009;
constexpr uint32_t CMD_CRAM_HIPI_WRITE = 0x100A;
constexpr uint32_t CMD_CRAM_PR_RANGE = 0x1013;
constexpr uint32_t CMD_CRAM_FIXED_DELAY_WRITE = 0x1037;
constexpr uint32_t CMD_REGSCAN_MARKER = 0x1038;
constexpr uint32_t REGSCAN_MARKER_WORD = 0xB8A01;
constexpr uint32_t PRE_ACTION_AREG = 1;
constexpr uint32_t ERAM_WRITE_DELAY = 8192;
constexpr uint32_t REGSCAN_DELAY = 1280;
constexpr uint32_t REGSCAN_WAIT = 20480;
// The post-action of a CRAM sector: zeros through its DR1 register.
constexpr uint32_t POST_ACTION_AREG = 4;
constexpr uint32_t POST_ACTION_OFFSET = 4096;

// Maps the group kind and pr_mode to a pre-action set; CRAM with pr_mode 2 and ERAM with any
// pr_mode but 0 get NONE, and REGSCAN depends only on regscan_marker_mode.
ORBEX_PRE_ACTIONS pre_actions_of(uint32_t kind, const ORBEX_MGR_PARAM& param) {
    if (kind == ORBEX_GROUP_KIND_CRAM && param.pr_mode == 0) return ORBEX_PRE_ACTIONS::CRAM_WRITE;
    if (kind == ORBEX_GROUP_KIND_CRAM && param.pr_mode == 1) return ORBEX_PRE_ACTIONS::CRAM_PR_RANGE;
    if (kind == ORBEX_GROUP_KIND_ERAM && param.pr_mode == 0) return ORBEX_PRE_ACTIONS::ERAM_WRITE;
    if (kind == ORBEX_GROUP_KIND_REGSCAN && param.regscan_marker_mode) return ORBEX_PRE_ACTIONS::REGSCAN_MARKER;
    return ORBEX_PRE_ACTIONS::NONE;
}

// Payload bytes of each pre-action CNOC send.
uint32_t pre_payload_bytes(ORBEX_PRE_ACTIONS actions) {
    // PR range and REGSCAN marker sends carry three words (command plus two), the write
    // pre-actions carry one command word.
    return actions == ORBEX_PRE_ACTIONS::CRAM_PR_RANGE || actions == ORBEX_PRE_ACTIONS::REGSCAN_MARKER ? 12 : 4;
}

// Bytes the pre-actions of `blocks` data blocks take: one CNOC send each, then the
// delay (and wait) that closes them.
uint64_t pre_actions_bytes(ORBEX_PRE_ACTIONS actions, uint64_t blocks) {
    if (actions == ORBEX_PRE_ACTIONS::NONE) return 0;
    // Worked example: CRAM_WRITE over 3 blocks takes 3 * (CNOC_SEND_ACTION_SIZE + 4) plus one
    // delay, and REGSCAN_MARKER over 2 blocks takes 2 * (CNOC_SEND_ACTION_SIZE + 12) plus a delay
    // and a wait, as write_pre_action_waits emits.
    uint64_t bytes = blocks * (CNOC_SEND_ACTION_SIZE + pre_payload_bytes(actions));
    if (actions == ORBEX_PRE_ACTIONS::CRAM_WRITE || actions == ORBEX_PRE_ACTIONS::ERAM_WRITE) {
        bytes += CNOC_DELAY_ACTION_SIZE;
    }
    if (actions == ORBEX_PRE_ACTIONS::REGSCAN_MARKER) bytes += CNOC_DELAY_ACTION_SIZE + INTR_WAIT_ACTION_SIZE;
    return bytes;
}

// The command word of the CRAM and ERAM write pre-actions.
uint32_t pre_action_command(ORBEX_PRE_ACTIONS actions, const ORBEX_GROUP_TYPE& type, const ORBEX_MGR_PARAM& param) {
    // write_pre_actions writes this word only on the CRAM and ERAM write paths, so every set but
    // CRAM_WRITE falls to the ERAM command.
    if (actions != ORBEX_PRE_ACTIONS::CRAM_WRITE) return CMD_ERAM_WRITE;
    // A HIPI group type wins over cram_fixed_delays.
    if (type.is(ORBEX_GROUP_TYPE::CRAM_HIPI)) return CMD_CRAM_HIPI_WRITE;
    return param.cram_fixed_delays ? CMD_CRAM_FIXED_DELAY_WRITE : CMD_CRAM_WRITE;
}

// Narrows a byte count to 32 bits; a larger count raises an error naming `what`.
uint32_t checked_size(uint64_t size, const char* what) {
    ORBEX_REQUIRE(size <= UINT32_MAX,
                  orbex_sprintf("%s of %llu bytes exceeds 32 bits", what, static_cast<unsigned long long>(size)));
    return static_cast<uint32_t>(size);
}

// Writes one little-endian word and returns the position after it, so calls chain.
uint8_t* put_word(uint8_t* at, uint32_t value) {
    write_u32_le(value, at);
    return at + 4;
}

// The REGSCAN marker of a sector: the counters that neither of its selections uses.
uint8_t* write_regscan_marker_words(uint8_t* at, ORBEX_BLOCK& block) {
    // The marker needs the REGSCAN block of the sector's generator; a sector without a parent or a
    // generator without that block fails the check.
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_IBLOCK* regscan_blk = gen != nullptr ? gen->get_block("REGSCAN", false) : nullptr;
    ORBEX_CHECK(regscan_blk != nullptr);
    const uint32_t used = regscan_blk->get_param_value("CNTR_SEL", 0u) | regscan_blk->get_param_value("CNTR_SEL", 1u);
    at = put_word(at, CMD_REGSCAN_MARKER);
    at = put_word(at, REGSCAN_MARKER_WORD);
    // Worked example: CNTR_SEL values 0x3 and 0x4 give used 0x7, so the third word is 0xFFFFFFF8.
    return put_word(at, ~used);
}

}  // namespace

// Writes the 16-byte action prefix, then the CNOC header addressed to the sector's mblock x and y,
// then the CNT write header for `areg` and `offset`. It returns only the header bytes; the caller
// writes the payload that follows.
uint32_t ORBEX_MBLOCK_GROUP::cnoc_send_no_cmd_packet(uint8_t* out, ORBEX_BLOCK* block, uint32_t payload_bytes,
                                                     uint32_t thread, uint32_t index, uint32_t areg, uint32_t offset) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    ORBEX_CHECK(m_cnoc_blk != nullptr);
    ORBEX_CHECK(m_cnt_blk != nullptr);
    const uint32_t cnoc_bytes = m_cnoc_blk->get_block_size();
    const uint32_t cnt_bytes = m_cnt_blk->get_block_size();
    // The headers are copied out whole: checked before anything is written.
    const uint64_t result = uint64_t{ACTION_WORDS_BYTES} + cnoc_bytes + cnt_bytes;
    // Size calculations elsewhere use CNOC_SEND_ACTION_SIZE, so the headers actually copied must
    // add up to it.
    ORBEX_CHECK(result == CNOC_SEND_ACTION_SIZE);
    ORBEX_CHECK(block != nullptr);
    ORBEX_MBLOCK* mblk = block->get_parent() != nullptr ? block->get_parent()->mblock() : nullptr;
    ORBEX_CHECK(mblk != nullptr);
    ORBEX_CHECK(out != nullptr);

    // A flagged sector is reached through its thread's second CNOC target.
    const bool flagged = m_TestMode && index < TK_MAX_BLOCKS_PER_THREAD && dc.members().sector_flag(index);
    // Worked example: thread 0 targets 1, or 4 when flagged; thread 1 targets 2, or 8.
    const uint32_t target = flagged ? (thread + 1) * 4 : thread + 1;
    uint8_t* at = put_word(out, ACTION_CNOC_SEND);
    // The length field counts header and payload, so it reaches past the payload the caller
    // appends.
    at = put_word(at, CNOC_SEND_ACTION_SIZE + payload_bytes);
    at = put_word(at, target);
    at = put_word(at, 0);
    // The header blocks are filled in first and then copied out: CNOC at `at`, CNT right after its
    // bytes.
    write_cnoc_header(m_cnoc_blk.get(), 0, 0, 0, mblk->x(), mblk->y(), nullptr);
    m_cnoc_blk->read_block_data(at);
    write_cnt_header(m_cnt_blk.get(), CNT_WRITE_OP, 0, areg, offset, 0, nullptr);
    m_cnt_blk->read_block_data(at + cnoc_bytes);
    return CNOC_SEND_ACTION_SIZE;
}

// Writes the code, the action size and the delay, and reports CNOC_DELAY_ACTION_SIZE as the bytes
// taken.
uint32_t ORBEX_MBLOCK_GROUP::cnoc_delay(uint8_t* out, uint32_t delay) {
    ORBEX_CHECK(out != nullptr);
    uint8_t* at = put_word(out, ACTION_CNOC_DELAY);
    at = put_word(at, CNOC_DELAY_ACTION_SIZE);
    put_word(at, delay);
    return CNOC_DELAY_ACTION_SIZE;
}

// Same three-word layout as cnoc_delay, with the wait value.
uint32_t ORBEX_MBLOCK_GROUP::intr_wait(uint8_t* out, uint32_t wait) {
    ORBEX_CHECK(out != nullptr);
    uint8_t* at = put_word(out, ACTION_INTR_WAIT);
    at = put_word(at, INTR_WAIT_ACTION_SIZE);
    put_word(at, wait);
    return INTR_WAIT_ACTION_SIZE;
}

uint32_t ORBEX_MBLOCK_GROUP::cnoc_send_to_cnts(uint8_t* out, uint32_t value, uint32_t delay, uint32_t areg,
                                               uint32_t offset, uint32_t skip_words, const uint32_t* counts) {
    // `counts`, when given, holds one byte count per data block of both threads in order.
    uint8_t* at = out;
    // g runs across both threads, so thread 1's first block uses the count after thread 0's last.
    uint32_t g = 0;
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        const std::vector<ORBEX_BLOCK*>& blocks = m_DcThreads[t].members().blocks();
        for (uint32_t k = 0; k < blocks.size(); ++k, ++g) {
            ORBEX_BLOCK* bl = blocks[k];
            ORBEX_CHECK(bl != nullptr);
            const uint32_t value_bytes = counts != nullptr ? counts[g] : 4;
            // Worked example: with no counts and skip_words 2, the payload is 12 bytes, one copy
            // of `value` is written and 8 bytes are stepped over.
            const uint32_t copies = counts != nullptr ? counts[g] / 4 : 1;
            at += cnoc_send_no_cmd_packet(at, bl, value_bytes + 4 * skip_words, t, k, areg, offset);
            for (uint32_t i = 0; i < copies; ++i) at = put_word(at, value);
            // The skipped words keep what the buffer holds.
            at += 4 * uint64_t{skip_words};
            // A zero delay writes no delay action at all.
            if (delay != 0) at += cnoc_delay(at, delay);
        }
    }
    // The total across every send is returned, and sizes over 32 bits are rejected.
    return checked_size(static_cast<uint64_t>(at - out), "CNOC send actions");
}

// Computes the size from the stored header sizes and group_num_blocks, and write_pre_actions
// checks it against what it will actually write.
uint32_t ORBEX_MBLOCK_GROUP::get_pre_descriptor_size() {
    const ORBEX_PRE_ACTIONS actions = pre_actions_of(m_GroupKind, *m_Gen->get_mgr_param());
    if (actions == ORBEX_PRE_ACTIONS::NONE) return 0;
    // One CNOC send per sector: the action header, the command words, the CNOC and CNT
    // headers.
    const uint64_t sectors = group_num_blocks(0) + group_num_blocks(1);
    // The 8 bytes are the code and length words of a send prefix beyond the action header.
    const uint64_t send =
        uint64_t{m_action_hdr_blk_size} + 8 + pre_payload_bytes(actions) + m_cnoc_blk_size + m_cnt_blk_size;
    // A delay or a wait: the action header plus one value word.
    const uint64_t short_action = uint64_t{m_action_hdr_blk_size} + 4;
    uint64_t size = send * sectors;
    if (actions == ORBEX_PRE_ACTIONS::CRAM_WRITE || actions == ORBEX_PRE_ACTIONS::ERAM_WRITE) size += short_action;
    // REGSCAN closes with both a delay and an interrupt wait.
    if (actions == ORBEX_PRE_ACTIONS::REGSCAN_MARKER) size += 2 * short_action;
    return checked_size(size, "pre-actions");
}

uint32_t ORBEX_MBLOCK_GROUP::write_pre_actions(uint8_t* out) {
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    const ORBEX_PRE_ACTIONS actions = pre_actions_of(m_GroupKind, param);
    // The descriptor was sized by get_pre_descriptor_size, which counts sectors; one
    // action goes out per data block. They must agree before anything is written.
    const uint64_t blocks = m_DcThreads[0].members().blocks().size() + m_DcThreads[1].members().blocks().size();
    const uint64_t pre_written = pre_actions_bytes(actions, blocks);
    const uint64_t pre_action_size = get_pre_descriptor_size();
    // Also holds for NONE, where both sides are zero.
    ORBEX_CHECK(pre_written == pre_action_size);
    if (actions == ORBEX_PRE_ACTIONS::NONE) return 0;

    const uint32_t command = pre_action_command(actions, m_ParsedType, param);
    const uint32_t payload = pre_payload_bytes(actions);
    uint8_t* at = out;
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        const std::vector<ORBEX_BLOCK*>& thread_blocks = m_DcThreads[t].members().blocks();
        // PR range words index per-thread maps by block position, so a thread may hold no more
        // blocks than those maps have entries.
        ORBEX_REQUIRE(actions != ORBEX_PRE_ACTIONS::CRAM_PR_RANGE || thread_blocks.size() <= TK_MAX_BLOCKS_PER_THREAD,
                      "blk_count can't be greater than array boundary");
        for (uint32_t k = 0; k < thread_blocks.size(); ++k) {
            ORBEX_BLOCK* bl = thread_blocks[k];
            ORBEX_CHECK(bl != nullptr);
            // Every pre-action send targets areg 1 at offset 0.
            at += cnoc_send_no_cmd_packet(at, bl, payload, t, k, PRE_ACTION_AREG, 0);
            if (actions == ORBEX_PRE_ACTIONS::CRAM_PR_RANGE) {
                at = write_pr_range_words(at, t, k);
            } else if (actions == ORBEX_PRE_ACTIONS::REGSCAN_MARKER) {
                at = write_regscan_marker_words(at, *bl);
            } else {
                at = put_word(at, command);
            }
        }
    }
    // The closing delay or wait follows all sends of both threads.
    at = write_pre_action_waits(at, actions);
    return static_cast<uint32_t>(at - out);
}

// Encodes the block's lowest-starting PR range as IP rows, and records that row range and its
// spare row range in the thread's maps.
uint8_t* ORBEX_MBLOCK_GROUP::write_pr_range_words(uint8_t* at, uint32_t thread, uint32_t index) {
    ORBEX_DC_THREAD& dc = m_DcThreads[thread];
    // The first PR range of the block, as IP rows of the sector.
    const std::map<uint32_t, uint32_t>& ranges = dc.pr_maps().frame_ranges(index);
    // With no ranges, start and value are 0, which gives end 0 and length 1.
    const uint32_t start = ranges.empty() ? 0 : ranges.begin()->first;
    const uint32_t value = ranges.empty() ? 0 : ranges.begin()->second;
    const uint32_t end = value & 0xFFFF;
    const uint32_t length = end - start + 1;
    ORBEX_CHECK(m_BrowFrameSize > 0);
    const uint32_t start_row = start / m_BrowFrameSize;
    const uint32_t row_offset = start % m_BrowFrameSize;
    // Worked example: frame size 10, start 25, end 44 give length 20, start_row 2, row_offset 5
    // and end_row 45 / 10 = 4.
    const uint32_t end_row = (start + length) / m_BrowFrameSize;
    at = put_word(at, CMD_CRAM_PR_RANGE);
    // The start row is written one-based: for the example, 20 << 16 | 5 << 8 | 3.
    at = put_word(at, length << 16 | row_offset << 8 | (start_row + 1));
    // The high half of the range value becomes the third word.
    at = put_word(at, value >> 16);
    dc.pr_maps().set_row_range(index, end_row << 16 | start_row);
    uint32_t spare_start = start_row;
    uint32_t spare_end = end_row;
    // Each row goes through get_spare_row_range by reference; the results are stored with the end
    // in the high half and the start in the low half.
    dc.pr_builder().get_spare_row_range(index, spare_start);
    dc.pr_builder().get_spare_row_range(index, spare_end);
    dc.pr_maps().set_spare_row_range(index, spare_end << 16 | spare_start);
    return at;
}

uint8_t* ORBEX_MBLOCK_GROUP::write_pre_action_waits(uint8_t* at, ORBEX_PRE_ACTIONS actions) {
    if (actions == ORBEX_PRE_ACTIONS::CRAM_WRITE) {
        // The CRAM delay comes from the orbex_usr_cram_wr_dly setting, 20480 if unset.
        at += cnoc_delay(at, static_cast<uint32_t>(cfg_get_int_value("orbex_usr_cram_wr_dly", 20480)));
    } else if (actions == ORBEX_PRE_ACTIONS::ERAM_WRITE) {
        at += cnoc_delay(at, ERAM_WRITE_DELAY);
    } else if (actions == ORBEX_PRE_ACTIONS::REGSCAN_MARKER) {
        at += cnoc_delay(at, REGSCAN_DELAY);
        at += intr_wait(at, REGSCAN_WAIT);
    }
    // PR range and NONE add nothing here, just as pre_actions_bytes counts no closing action for
    // them.
    return at;
}

// Besides sizing, this fills m_PostPayload in the order of the threads' blocks, so
// write_post_actions depends on it having run.
uint32_t ORBEX_MBLOCK_GROUP::get_post_descriptor_size() {
    if (m_GroupKind != ORBEX_GROUP_KIND_CRAM) return 0;
    uint64_t size = 0;
    uint32_t g = 0;
    for (const ORBEX_DC_THREAD& dc : m_DcThreads) {
        for (ORBEX_BLOCK* bl : dc.members().blocks()) {
            ORBEX_CHECK(bl != nullptr);
            // The DR1 size in bits becomes a payload in bytes: 96 bits give 12.
            const uint32_t dr1 = cram_dr1_bits(*bl);
            // Checked before m_PostPayload[g] is written, so the table stays in bounds.
            ORBEX_REQUIRE(g < TK_MAX_DC_THREADS * TK_MAX_BLOCKS_PER_THREAD,
                          orbex_sprintf("A group holds at most %u CRAM data blocks",
                                        TK_MAX_DC_THREADS * TK_MAX_BLOCKS_PER_THREAD));
            m_PostPayload[g++] = dr1 / 8;
            size += dr1 / 8 + uint64_t{m_cnoc_blk_size} + m_cnt_blk_size + m_action_hdr_blk_size + 8;
        }
    }
    return checked_size(size, "post-actions");
}

uint32_t ORBEX_MBLOCK_GROUP::write_post_actions(uint8_t* out) {
    // Called first to refresh m_PostPayload for the current blocks.
    const uint64_t post_action_size = get_post_descriptor_size();
    if (m_GroupKind != ORBEX_GROUP_KIND_CRAM) return 0;
    // Each action carries its payload as whole zero words: a payload that is no whole
    // number of words disagrees with the size, which is found before anything is written.
    uint64_t post_written = 0;
    uint32_t g = 0;
    for (const ORBEX_DC_THREAD& dc : m_DcThreads) {
        for (size_t k = 0; k < dc.members().blocks().size(); ++k) {
            // Worked example: 96 DR1 bits give 12 bytes, written whole; 84 bits give 10 bytes, of
            // which only 8 are written, so the check below fails.
            post_written += CNOC_SEND_ACTION_SIZE + m_PostPayload[g++] / 4 * 4;
        }
    }
    ORBEX_CHECK(post_written == post_action_size);

    uint8_t* at = out;
    g = 0;
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        const std::vector<ORBEX_BLOCK*>& blocks = m_DcThreads[t].members().blocks();
        for (uint32_t k = 0; k < blocks.size(); ++k) {
            const uint32_t payload = m_PostPayload[g++];
            // Post-actions write through areg 4 at offset 4096.
            at += cnoc_send_no_cmd_packet(at, blocks[k], payload, t, k, POST_ACTION_AREG, POST_ACTION_OFFSET);
            std::memset(at, 0, payload / 4 * 4);
            at += payload / 4 * 4;
        }
    }
    return static_cast<uint32_t>(at - out);
}
