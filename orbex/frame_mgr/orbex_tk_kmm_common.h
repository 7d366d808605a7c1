// What the managers of the TK register-bus blocks share (hard-IP KMM, HNOC KMM, UIB MMR,
// IO VAMM, IO AHB): the set-up that finds the packet-header blocks in the generator of
// the sector's element block and reads the frame size; the packer that cuts byte ranges
// of a register image into KMM write records (bus address, byte count, bytes) that fill
// frames up to the frame size; and the frames that hold pieces of an image cut at fixed
// offsets. Their checks report as the manager that calls them: each takes the caller's
// component file (`ORBEX_REPORTING_FILE` where the manager calls it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orbex/orbex_types.h"
#include "platform/devdb/devdb_tk_facts.h"

class ORBEX_DBLOCK;
class ORBEX_FRAME;
class ORBEX_GEN;
class ORBEX_TK_HEADERS;

// Image bytes start to end (end exclusive), written to the bus from `address` on.
struct ORBEX_KMM_RANGE {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t address = 0;
};
using ORBEX_KMM_RANGES = std::vector<ORBEX_KMM_RANGE>;

// Bytes of a record's head: u32 bus address, u32 byte count.
inline constexpr uint32_t TK_KMM_RECORD_HEAD_BYTES = DEVDB_KMM_RECORD_HEAD_BYTES;

// The set-up of init_frame_mgr once the block, its configuration and its generator `gen`
// are checked: the CNOC and CNT header blocks of the generator of the element block that
// owns the block's sector go into `headers` ("egen != nullptr" outside a sector,
// "m_cnt_blk != nullptr && m_cnoc_blk != nullptr"). Returns the frame size in bytes: the
// frame description's core words × 4.
uint32_t tk_kmm_init(const char* reporting_file, const ORBEX_DBLOCK& block, const ORBEX_GEN& gen,
                     ORBEX_TK_HEADERS& headers);

// Called with the pieces of one frame, in order, and the frame's byte length.
using ORBEX_KMM_EMIT = std::function<void(const ORBEX_KMM_RANGES& pieces, uint32_t length)>;

// Packs the ranges, in order, into frames of at most `frame_size` bytes: `fixed` bytes
// in front, then one record per piece. A range longer than the room left is split, and
// its rest goes on at the next image byte and bus address in the next frame. A frame
// takes further pieces until it is within one record head of full, unless
// `single_segment` holds it to one. The caller makes sure that a frame has room for a
// head and a byte (`frame_size` > `fixed` + 8) and that every range lies inside the
// image of `image_bytes` bytes.
void tk_kmm_pack(const char* reporting_file, const ORBEX_KMM_RANGES& ranges, uint32_t fixed, uint32_t frame_size,
                 bool single_segment, uint64_t image_bytes, const ORBEX_KMM_EMIT& emit);

// Writes the records of `pieces` into `out`: for each, u32 bus address, u32 byte count,
// the piece's image bytes. `out` must hold exactly the records; otherwise an internal
// error.
void tk_kmm_write_records(const char* reporting_file, std::span<uint8_t> out, const ORBEX_KMM_RANGES& pieces,
                          std::span<const uint8_t> image);

// A frame with one zero-filled core segment of `size` bytes; `core` points at its bytes.
std::unique_ptr<ORBEX_FRAME> tk_kmm_core_frame(uint32_t size, uint8_t*& core);

// Frames cut from a register image at a fixed step: frame i holds `length` image bytes
// from `offset` + i × `step`, behind a 4-byte header segment holding the bus address
// `address` + i × `step` when an address is given.
struct ORBEX_KMM_IMAGE_CUT {
    uint64_t offset = 0;
    uint64_t step = 0;
    uint32_t length = 0;
    uint64_t count = 0;
    std::optional<uint32_t> address;
};

// Appends the frames of `cut` to the block, after checking that a frame holds at least
// one byte ("frame_size > 0") and that the last one ends inside the image
// ("frame_offset + frame_size <= user_data_size").
void tk_kmm_append_image_frames(const char* reporting_file, ORBEX_DBLOCK& block, std::span<const uint8_t> image,
                                const ORBEX_KMM_IMAGE_CUT& cut);

// The start of `process` of a manager that cuts a register image into frames: "block !=
// nullptr" for a null block, "User data is not DWORD aligned" when the bit count of the
// image slot is not a whole number of 32-bit words; then the block's frames are cleared.
void tk_kmm_restart(const char* reporting_file, ORBEX_DBLOCK* block, ORBEX_BLOCK_DATA_TYPE slot);

// The block's image in `slot` (the size entry counts bits; whole bytes, the last one
// partly used); a span without data (null) when the slot holds none. A null block is
// the internal error "block != nullptr".
std::span<const uint8_t> tk_kmm_image(const char* reporting_file, ORBEX_DBLOCK* block, ORBEX_BLOCK_DATA_TYPE slot);
