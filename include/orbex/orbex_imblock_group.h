// The exported sector-group interface.
//
// A host obtains a group from `ORBEX_IGEN::create_group` (the host owns it and deletes
// it; the generator must outlive it), sets the group type, adds sectors or data blocks
// to DC thread 0 or 1, may ask for ERAM interleaving, partial-reconfiguration frame
// ranges and the REGSCAN multicast parameter, calls `collect_data`, then sizes its
// buffers and copies out the group descriptor and the data.
#pragma once

#include <cstdint>
#include <string>

#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_export.h"
#include "orbex/orbex_types.h"

class ORBEX_IBLOCK;
class ORBEX_IMBLOCK;

// The host-settable group parameter record: one byte, 0 when the group is made. When
// non-zero the REGSCAN command templates carry the CNOC multicast word instead of one
// CNOC header per sector.
struct ORBEX_SG_PARAM {
    uint8_t cnoc_multicast = 0;
};
static_assert(sizeof(ORBEX_SG_PARAM) == 1, "the group parameter record is one byte");

// Sizes are in bytes; `thread` is 0 or 1, any other index is an internal error.
class ORBEX_EXPORT ORBEX_IMBLOCK_GROUP {
public:
    ORBEX_IMBLOCK_GROUP() = default;
    ORBEX_IMBLOCK_GROUP(const ORBEX_IMBLOCK_GROUP&) = default;
    ORBEX_IMBLOCK_GROUP& operator=(const ORBEX_IMBLOCK_GROUP&) = default;
    virtual ~ORBEX_IMBLOCK_GROUP();

    // Membership: sectors and data blocks of DC thread 0 or 1 (borrowed, never owned).
    // A thread given data blocks keeps them as they are; otherwise `collect_data` takes
    // each sector's block of the group type.
    virtual void add_mblock(ORBEX_IMBLOCK* sector, uint32_t thread) = 0;
    virtual void add_dblock(ORBEX_IBLOCK* block, uint32_t thread) = 0;
    // Removes the sectors of both threads; data blocks, sizes, maps and descriptor stay.
    virtual void clear_group() = 0;
    virtual uint64_t group_num_blocks(uint32_t thread) = 0;
    // The sector at `index` of the thread, null outside the thread's sectors.
    virtual ORBEX_IMBLOCK* block(int32_t index, uint32_t thread) = 0;
    // The block-type name the sectors are resolved by ("CRAM", "ERAM", "REGSCAN", "FW",
    // ...; case matters) and a subtype (firmware groups).
    virtual void set_group_type(const std::string& type, const std::string& subtype) = 0;
    // ERAM interleaving, which QUILLBERG 4-CNOC ERAM groups apply.
    virtual void enable_interleaving(bool on) = 0;

    // Results, valid after `collect_data`.
    // The descriptor plus every page of both threads counted as a whole 4096 bytes; with
    // `group_compress` off it still counts the pages of the uncompressed thread sizes,
    // though `get_group_data` then delivers none.
    virtual uint32_t get_group_full_size() = 0;
    virtual uint32_t get_group_descriptor_size() = 0;
    // A thread's data: its compressed stream (eight trailing zero bytes included) or,
    // without compression, its data blocks.
    virtual uint32_t get_thread_size(uint32_t thread) = 0;
    // The two threads' compressed streams interleaved in 4096-byte pages: thread 0 page
    // 0, thread 1 page 0, ...; once the shorter thread has no page left, the longer
    // thread's pages follow one after another. `size` must be at least
    // `get_group_full_size() - get_group_descriptor_size()` (every page whole, the last
    // partial page too); every byte of those pages that no stream fills, between pages
    // and after the last one, is written as zero, and nothing past them is touched.
    // A smaller size, or a null buffer while there are pages, is an internal error
    // ("Invalid parameter: a null buffer ..." for the latter) and nothing is copied.
    // With the generator's `group_compress` off when the group was made, nothing is
    // copied: a host then takes each thread's frames with `get_thread_data` (sized by
    // `get_thread_size`) and lays them out itself; the descriptor's page count and
    // bitmap still describe the uncompressed sizes.
    virtual void get_group_data(uint8_t* buffer, uint32_t size) = 0;
    // With compression, the first `size` bytes of the thread's compressed stream; a size
    // above `get_thread_size(thread)` is an internal error, and 0 copies nothing.
    // Without, the thread's frames back to back in stream order, which `size` must hold
    // (no records, no padding). A null buffer for a non-zero count is an internal error
    // ("Invalid parameter: ..."), and so, with compression, is a thread that has no
    // stream (the buffer is then cleared over `size` bytes).
    virtual void get_thread_data(uint8_t* buffer, uint32_t size, uint32_t thread) = 0;
    // The first `bytes` of the descriptor; more than its size, or a null buffer for a
    // non-zero count, is an internal error. Its layout: docs/group-descriptor.md.
    virtual void get_group_descriptor_data(uint8_t* buffer, uint32_t bytes) = 0;
    // Writes nothing.
    virtual void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) = 0;
    // Before `collect_data`: partial-reconfiguration frames `start` to `end` (both
    // included) with a command opcode for sector position `sector` (0 to 3) of the
    // thread. With `adjust` the range counts the spare rows of the sector's `block_name`
    // block (CRAM or ERAM) and is moved past them; a range on a spare row is an internal
    // error.
    virtual void set_sector_frame_range(uint32_t start, uint32_t end, uint32_t thread, uint32_t sector, uint32_t opcode,
                                        const std::string& block_name, bool adjust) = 0;
    // Resolves the sectors, sizes the threads, builds the partial-reconfiguration maps,
    // compresses the streams (with `group_compress`) and builds the descriptor; run it
    // once per group, after the member sectors (or added data blocks) were processed
    // (`do_all_blocks`). A member data block that was never processed is an internal
    // error naming its thread, sector and block (one processed to no frames, marked to
    // skip or of a target that builds none, adds nothing to its thread). So is a thread
    // whose ERAM blocks interleaving takes two at a time (4-CNOC ERAM with
    // `enable_interleaving`) while it holds an odd number of them: sectors resolved
    // under the 4-CNOC rules turn interleaving off for such a thread themselves.
    //
    // `multithread` is only logged. Where the two threads' streams are deflated is
    // the configuration's choice instead: by default on the caller's thread, one after
    // the other, with no thread started. A host that wants both deflated at once sets
    // the environment variable `ORBEX_DEFLATE_WORKERS=2` or the INI key
    // `orbex_deflate_workers=2`: each then runs on a worker thread of its own, both
    // joined before `collect_data` returns (an error in one reaches the caller as if it
    // ran on the caller's thread). The output is the same either way.
    virtual void collect_data(bool multithread) = 0;
    // The thread holds data; its compression ratio (always 100).
    virtual bool is_thread_active(uint32_t thread) = 0;
    virtual int32_t get_comp_ratio(uint32_t thread) = 0;
    // The 2D-engine set-up tables of the thread's data blocks: their size, and a copy
    // into `buffer` (which holds that size) returning the bytes written.
    virtual uint32_t get_2d_setup_size(uint32_t thread) = 0;
    virtual uint32_t get_2d_setup_data(uint8_t* buffer, uint32_t thread) = 0;
    // The group's parameter record, which the host may write before `collect_data`.
    virtual ORBEX_SG_PARAM* get_sg_param() = 0;
};
