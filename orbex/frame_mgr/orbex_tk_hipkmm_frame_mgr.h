// The frame manager of TK hard-IP blocks written over the KMM register bus. The block's
// register image (slot ORBEX_DATA_HIP_KMM, size in bits) becomes, by the block's section
// type (SOF_OFFSETS row 0, column 3):
// - for the lsk, tmb and pvn hard IPs, KMM2 write frames, each carrying records of
//   (byte offset, byte count, bytes) for address ranges taken from the host's programming
//   sequence, from the SOF_OFFSETS rows or, for pvn, from built-in register windows; wait
//   frames may follow them;
// - for every other section type, channel frames: the image, or (register, value) pairs
//   built from it, cut into frame-size pieces, each behind a header of its own.
// A trailer frame closes the block's frames.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"
#include "orbex/frame_mgr/orbex_tk_kmm_common.h"
#include "platform/devdb/devdb_tk_facts.h"

class ORBEX_FRAME;

namespace PB {
class BLOCKS_PROGRAMMING_SEQUENCE;
}

// A byte range of the register image, end exclusive.
using ORBEX_HIP_RANGE = DEVDB_HIP_RANGE;
using ORBEX_HIP_RANGES = DEVDB_HIP_RANGES;

// One SOF_OFFSETS row: first and last register (columns 0 and 1) and the word offset of
// the row's registers in the image (column 2). The row's bytes run from offset × 4 for
// (last − first) × 4 bytes.
struct ORBEX_HIP_SOF_ROW {
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t offset = 0;

    // The row's byte range, computed without wrapping: the end lies before the start
    // when last < first.
    int64_t start_byte() const { return devdb_sof_window_start(offset); }
    int64_t end_byte() const { return devdb_sof_window_end(first, last, offset); }
};

class ORBEX_TK_HIPKMM_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    // Rebuilds the block's frames; true when the block has no image. An image whose bit
    // count is not a whole number of 32-bit words is refused.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends every frame of the block, whatever the range; always true.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    uint32_t get_number_of_potential_frames() override { return 0; }
    // Finds the CNOC and CNT header blocks in the generator of the sector's element block
    // and reads the frame size.
    bool init_frame_mgr() override;

    // Bytes per channel frame, and per KMM2 frame unless a configuration key says
    // otherwise: the frame description's core words × 4.
    uint32_t frame_size() const { return m_frame_size; }
    // CNOC header bytes plus CNT header bytes.
    uint32_t header_total() const { return m_headers.total(); }

    // `ranges` without the holes, sorted by start. Each hole must lie inside exactly one
    // range of the list at its turn (it splits that range in two, empty pieces kept);
    // otherwise an internal error.
    static ORBEX_HIP_RANGES exclude_address_ranges(const ORBEX_HIP_RANGES& ranges, const ORBEX_HIP_RANGES& holes);
    // The parts of `ranges` that lie in the valid windows that the SOF_OFFSETS rows give,
    // one piece per range and window, in range order. The windows are scanned with a
    // cursor that carries over from one range to the next, so rows are expected in
    // ascending order of their windows. Ranges and windows must lie inside the image.
    static ORBEX_HIP_RANGES clip_to_valid_windows(const ORBEX_HIP_RANGES& ranges,
                                                  std::span<const ORBEX_HIP_SOF_ROW> rows, uint32_t image_bytes);

private:
    // The KMM2 frames of one partial_process call.
    struct KMM2_RUN {
        ORBEX_DBLOCK& block;
        std::span<const uint8_t> image;
        uint32_t section_type;
        uint32_t frame_size;  // the frame size in effect for this call's KMM2 frames
        uint32_t frames = 0;  // KMM2 frames built so far in this call
    };

    // The hard-IP kinds, by section type.
    enum class KIND { CHANNEL, LSK, TMB, PVN };
    // Values of the CNOC wait frames of pvn blocks: at an interrupt-wait point, and
    // after the block's last frame.
    static constexpr uint32_t PVN_MIDWAY_WAIT = 0x3035;
    static constexpr uint32_t PVN_DONE_WAIT = 0x3036;
    static KIND kind_of(uint32_t section_type);

    static std::vector<ORBEX_HIP_SOF_ROW> read_sof_rows(ORBEX_DBLOCK& block);

    // The KMM2 sources; each returns the number of KMM2 frames built.
    uint32_t build_from_programming_sequence(KMM2_RUN& run);
    uint32_t build_from_sof_offsets(KMM2_RUN& run, std::span<const ORBEX_HIP_SOF_ROW> rows);
    uint32_t build_with_exclusions(KMM2_RUN& run, std::span<const ORBEX_HIP_SOF_ROW> rows);

    // Packs the ranges, in order, into KMM2 frames (splitting a range that does not fit
    // the room left), each followed by a 0x202B wait frame when interrupt waits are on.
    void pack_ranges_into_frames(KMM2_RUN& run, const ORBEX_HIP_RANGES& ranges);
    std::unique_ptr<ORBEX_FRAME> kmm2_frame(const KMM2_RUN& run, const ORBEX_KMM_RANGES& pieces, uint32_t length) const;
    std::unique_ptr<ORBEX_FRAME> cnoc_wait_frame(uint32_t value) const;
    static std::unique_ptr<ORBEX_FRAME> interrupt_wait_frame();
    static std::unique_ptr<ORBEX_FRAME> trailer_frame(uint32_t frames);

    uint32_t build_channel_frames(ORBEX_DBLOCK& block, std::span<const uint8_t> image, uint32_t subtype, bool headers,
                                  uint32_t register_count, uint32_t register_base) const;

    // One address range per KMM2 frame.
    bool m_single_segment = false;
    // A 0x202B wait frame after each KMM2 frame; kept from call to call for the kinds
    // that do not read their key.
    bool m_interrupt_wait = false;
    ORBEX_TK_HEADERS m_headers;
    uint32_t m_frame_size = 0;
    // The block's programming sequence at the current call; null when none is attached.
    const PB::BLOCKS_PROGRAMMING_SEQUENCE* m_programming_seq = nullptr;
};
