// What the host reads of a DC thread: its size, its compressed stream (or, when the
// group does not compress, its bare frames in stream order) and the 2D-engine set-up
// tables of its data blocks.
#include <cstring>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_dc_thread_stream.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

// One frame of an uncompressed thread, in stream order.
struct THREAD_FRAME {
    ORBEX_BLOCK* block;
    uint32_t frame;
    uint32_t size;
};

// The 2D engines of a thread's data blocks, in block order; a block without one has no
// set-up tables.
std::vector<const ORBEX_TK_2D_ENGINE*> thread_2d_engines(const ORBEX_DC_THREAD& thread) {
    std::vector<const ORBEX_TK_2D_ENGINE*> engines;
    for (ORBEX_BLOCK* block : thread.members().blocks()) {
        auto* blk = dynamic_cast<ORBEX_DBLOCK*>(block);
        ORBEX_CHECK(blk != nullptr);
        if (const ORBEX_TK_2D_ENGINE* engine = blk->get_2d_engine()) engines.push_back(engine);
    }
    return engines;
}

}  // namespace

uint32_t ORBEX_MBLOCK_GROUP::get_thread_size(uint32_t thread) {
    return thread_at(thread).thread_size();
}

void ORBEX_MBLOCK_GROUP::get_thread_data(uint8_t* buffer, uint32_t size, uint32_t thread) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    if (m_Compress) {
        if (size == 0) return;
        if (buffer == nullptr) report_null_buffer(size, "DC thread data");
        if (dc.deflate().data() == nullptr) {
            std::memset(buffer, 0, size);
            ORBEX_REPORT(orbex_sprintf("Invalid argument: DC thread %u has no compressed stream", thread));
        }
        // The stream is get_thread_size bytes, its eight closing zero bytes included.
        ORBEX_REQUIRE(size <= dc.thread_size(),
                      orbex_sprintf("Invalid argument: %u bytes asked of the %u-byte stream of DC thread %u", size,
                                    dc.thread_size(), thread));
        ORBEX_REQUIRE(size <= dc.deflate().readable(), "size <= dc.m_CompCapacity");
        std::memcpy(buffer, dc.deflate().data(), size);
        return;
    }

    const std::vector<ORBEX_BLOCK*>& blocks = dc.members().blocks();
    const uint64_t n = blocks.size();
    if (n == 0 || dc.thread_frames() == 0) return;
    ORBEX_CHECK(blocks[0] != nullptr);
    // The thread's own interleaving, as its stream would take it: collect_data turns it
    // off for a 4-CNOC ERAM thread of an odd number of sectors, whose last block two at
    // a time would leave out.
    const uint64_t group = dc_slot_group(m_Qb4Cnoc, dc.interleave_en() != 0, blocks[0]->block_type(), n);
    const DC_SLOT_PLAN plan(dc.thread_frames(), n, group, dc.interleave_en() != 0);
    const bool io_fw_type = m_Gen->get_mgr_param()->fw_type == ORBEX_TK_IO_FW;

    // Every slot is placed (and a slot past the blocks raises) before any byte is copied.
    std::vector<THREAD_FRAME> frames;
    uint64_t total = 0;
    uint64_t previous = 0;
    for (uint64_t i = 0; i < dc.thread_frames(); ++i) {
        // The firmware layout follows the block of the previous slot.
        const bool io_firmware = io_fw_type && check_is_fw_block(thread, static_cast<uint32_t>(previous));
        if (io_firmware) {
            const size_t blk_count = n;
            ORBEX_CHECK(blk_count == 2);
        }
        const DC_SLOT_PLACE place =
            dc_slot_place(plan, i, io_firmware, io_firmware ? blocks[0]->get_number_of_frames() : 0);
        ORBEX_BLOCK* block = blocks.at(place.block);
        ORBEX_CHECK(block != nullptr);
        previous = place.block;
        const uint32_t frame = static_cast<uint32_t>(place.frame);
        const uint32_t frame_size = block->get_frame_size(frame);
        if (frame_size == 0) continue;
        frames.push_back({block, frame, frame_size});
        total += frame_size;
    }
    if (total == 0) return;
    if (buffer == nullptr) report_null_buffer(total, "DC thread data");
    // The frames must fit the buffer the caller declares.
    ORBEX_REQUIRE(total <= size,
                  orbex_sprintf("Invalid argument: the frames of DC thread %u take %llu bytes, buffer holds %u", thread,
                                static_cast<unsigned long long>(total), size));
    uint64_t position = 0;
    for (const THREAD_FRAME& item : frames) {
        position += item.block->get_frame_data(item.frame, buffer + position);
    }
}

uint32_t ORBEX_MBLOCK_GROUP::get_2d_setup_size(uint32_t thr_index) {
    ORBEX_CHECK(thr_index < TK_MAX_DC_THREADS);
    uint64_t size = 0;
    for (const ORBEX_TK_2D_ENGINE* engine : thread_2d_engines(m_DcThreads[thr_index])) {
        size += ORBEX_TK_2D_ENGINE::BLOCK_STRUCT_SIZE + uint64_t{engine->frame_struct_len()} +
                engine->get_block_bitmap_size();
    }
    ORBEX_CHECK(size <= UINT32_MAX);
    return static_cast<uint32_t>(size);
}

uint32_t ORBEX_MBLOCK_GROUP::get_2d_setup_data(uint8_t* buffer, uint32_t thr_index) {
    ORBEX_CHECK(thr_index < TK_MAX_DC_THREADS);
    uint64_t written = 0;
    for (const ORBEX_TK_2D_ENGINE* engine : thread_2d_engines(m_DcThreads[thr_index])) {
        ORBEX_CHECK(buffer != nullptr);
        written += engine->copy_block_struct(buffer + written);
        written += engine->copy_frame_struct(buffer + written);
        written += engine->copy_block_bitmap(buffer + written);
    }
    ORBEX_CHECK(written <= UINT32_MAX);
    return static_cast<uint32_t>(written);
}
