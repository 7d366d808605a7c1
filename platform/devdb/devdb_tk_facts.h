// Facts of TALVIK descriptions that the frame managers and the description check both
// rely on, kept once so the check can never judge a description by other rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"

// The three small TALVIK devices: their sectors default to the two-bit (S2) codes and
// their sector-parameter firmware takes the short LSM record.
inline bool devdb_small_tk_device(uint32_t top_device_type) {
    return top_device_type == DEVDB_DEVICE_TK_MINICHIP || top_device_type == DEVDB_DEVICE_TK_MINIMINICHIP ||
           top_device_type == DEVDB_DEVICE_TK5;
}

// A CRAM bit swap row (row bit, swap kind) keeps both in one 32-bit entry, 16 bits each.
inline bool devdb_bit_swap_fits(uint32_t bit, uint32_t kind) {
    return bit <= 0xFFFF && kind <= 0xFFFF;
}

// The highest row bit a CRAM bit swap of `kind` at bit `a` touches; nothing for the
// kinds that change nothing.
inline std::optional<uint64_t> devdb_bit_swap_reach(uint32_t kind, uint64_t a) {
    switch (kind) {
    case 0:
        return a + 6;
    case 1:
        return a + 33;
    case 2:
        return a + 61;
    case 4:
        return a + 57;
    case 5:
        return a + 7;
    default:
        return std::nullopt;
    }
}

// The bytes of a register-scan frame's core when the host gives no custom frame sizes.
inline constexpr uint32_t DEVDB_REGSCAN_CORE_BYTES = 4096;

// S4_4BIT_MASK values: -1 for a code of 0, the top bit set for a two-bit code whose second
// image bit is the rest (odd), else the highest of four image bits (3 and more).
inline constexpr uint32_t DEVDB_S4_ZERO_CODE = 0xFFFFFFFFu;
inline constexpr uint32_t DEVDB_S4_PAIR_FLAG = 0x80000000u;

// The DC parameter record of a sector: 32-bit fields at these byte offsets. A CRAM
// sector's record reaches to the spare rows, an ERAM sector's to its columns, and the
// S4 field follows where S4 is on.
inline constexpr uint32_t DEVDB_DC_FIELD_BYTES = 4;
inline constexpr uint32_t DEVDB_DC_DR_WORDS = 0;
inline constexpr uint32_t DEVDB_DC_IP_COUNT = 4;
inline constexpr uint32_t DEVDB_DC_BLOCK_STRUCT = 8;
inline constexpr uint32_t DEVDB_DC_FRAME_STRUCT = 12;
inline constexpr uint32_t DEVDB_DC_ERAM_COLUMNS = 16;
inline constexpr uint32_t DEVDB_DC_BLOCK_BITMAP = 20;
inline constexpr uint32_t DEVDB_DC_BBM_ROW_RANGE = 24;
inline constexpr uint32_t DEVDB_DC_SPARE_ROWS = 28;
inline constexpr uint32_t DEVDB_DC_S4_SECTOR = 32;
// The record of an advanced-S4 sector keeps the sector's S4 frame-size codes
// (SECTOR_S4_FS) after the S4 field, four bits each, two to a byte.
inline constexpr uint32_t DEVDB_DC_S4_FS_OFFSET = DEVDB_DC_S4_SECTOR + DEVDB_DC_FIELD_BYTES;
inline uint64_t devdb_s4_fs_code_bytes(uint64_t codes) {
    return (codes + 1) / 2;
}

// Sector arrays: a CNOC address of 63, 63 (CNOC_ADDRESSES columns 0 and 1) marks a
// position without a reachable sector; sectors from CNOC x 32 on lie in the upper half of
// the device.
inline constexpr uint32_t DEVDB_NO_SECTOR_CNOC = 63;
inline constexpr uint32_t DEVDB_UPPER_CNOC_X = 32;
// The CNOC x addresses whose LSM records a TK_FW_PARAMS block builds, from `lowest` up to
// below `limit`: header_size 1 keeps the block to the lower half, 2 to the upper half.
struct DEVDB_CNOC_X_WINDOW {
    uint32_t lowest = 0;
    uint32_t limit = 0;
};
inline DEVDB_CNOC_X_WINDOW devdb_lsm_cnoc_x_window(uint32_t header_size) {
    constexpr uint32_t LOWER_HALF_ONLY = 1;
    constexpr uint32_t UPPER_HALF_ONLY = 2;
    constexpr uint32_t NO_CNOC_X_LIMIT = 0xFFFF;
    return {header_size == UPPER_HALF_ONLY ? DEVDB_UPPER_CNOC_X : 0,
            header_size == LOWER_HALF_ONLY ? DEVDB_UPPER_CNOC_X : NO_CNOC_X_LIMIT};
}

// An LSM record's MLAB offsets: at most this many, each the byte offset in the IP row of
// an IP of kind 0 (IP_INFO column 0).
inline constexpr uint32_t DEVDB_LSM_MLAB_ENTRIES = 20;
inline constexpr uint32_t DEVDB_MLAB_IP_KIND = 0;
// The firmware reads an MLAB offset as an unsigned 16-bit byte offset.
inline constexpr uint64_t DEVDB_MLAB_OFFSET_MAX = 0xFFFF;
// The bits of a sector's clock-network chain: BBUS_CHAIN_SIZES column 0.
inline constexpr uint32_t DEVDB_CLK_NETWORK_CHAIN_COLUMN = 0;

// Hard-IP section types (SOF_OFFSETS row 0, column 3); those from lsk to the second pvn
// are written with KMM2 frames, the others with channel frames.
inline constexpr uint32_t DEVDB_SOF_OFFSETS_SECTION_COLUMN = 3;
inline constexpr uint32_t DEVDB_HIP_SECTION_LSK = 5;
inline constexpr uint32_t DEVDB_HIP_SECTION_PVN_A = 6;
inline constexpr uint32_t DEVDB_HIP_SECTION_TMB_A = 7;
inline constexpr uint32_t DEVDB_HIP_SECTION_TMB_B = 8;
inline constexpr uint32_t DEVDB_HIP_SECTION_PVN_B = 9;
inline bool devdb_kmm2_section(uint32_t section_type) {
    return section_type >= DEVDB_HIP_SECTION_LSK && section_type <= DEVDB_HIP_SECTION_PVN_B;
}
// The INI key whose value, when set, is the frame size of a KMM2 section's frames in place
// of the block's; nothing for sections written with channel frames.
inline const char* devdb_kmm2_frame_size_key(uint32_t section_type) {
    switch (section_type) {
    case DEVDB_HIP_SECTION_LSK:
        return "orbex_lsk_kmm2_frame_size";
    case DEVDB_HIP_SECTION_TMB_A:
    case DEVDB_HIP_SECTION_TMB_B:
        return "orbex_tmb_kmm2_frame_size";
    case DEVDB_HIP_SECTION_PVN_A:
    case DEVDB_HIP_SECTION_PVN_B:
        return "orbex_pvn_kmm2_frame_size";
    default:
        return nullptr;
    }
}
// A byte range of a hard IP's register image, end exclusive.
struct DEVDB_HIP_RANGE {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const DEVDB_HIP_RANGE&) const = default;
};
using DEVDB_HIP_RANGES = std::vector<DEVDB_HIP_RANGE>;

// The built-in register windows of the pvn hard IPs, written when no programming sequence
// gives the ranges: a few windows of the hard IP's address space, minus their holes. The
// two pvn variants differ in one hole of the large window.
inline const DEVDB_HIP_RANGES DEVDB_PVN_COMMON_WINDOW = {{0x200000, 0x20FFFC}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_COMMON_HOLES = {{0x2000E4, 0x2000E8}, {0x2000F0, 0x200114}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_QUAD_WINDOWS = {
    {0x2C72000, 0x2C85028}, {0x2D72000, 0x2D85028}, {0x2E72000, 0x2E85028}, {0x2F72000, 0x2F85028}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_QUAD_WORDS = {
    {0x2CF0004, 0x2CF0008}, {0x2DF0004, 0x2DF0008}, {0x2EF0004, 0x2EF0008}, {0x2FF0004, 0x2FF0008}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_SINGLE_WORD = {{0x2AC0004, 0x2AC0008}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_LARGE_WINDOW = {{0x2000000, 0x3100000}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_LARGE_HOLES_A = {{0x2C70054, 0x2C7008C}, {0x2D70054, 0x2D7008C},
                                                         {0x2E70054, 0x2E7008C}, {0x2F70054, 0x2F7008C},
                                                         {0x3061964, 0x306199C}, {0x30F0400, 0x30F0404}};
inline const DEVDB_HIP_RANGES DEVDB_PVN_LARGE_HOLES_B = {{0x2C70054, 0x2C7008C}, {0x2D70054, 0x2D7008C},
                                                         {0x2E70054, 0x2E7008C}, {0x2F70054, 0x2F7008C},
                                                         {0x306196C, 0x30619AC}, {0x30F0400, 0x30F0404}};

// `ranges` with each hole cut out of the range that holds it whole (the pieces before and
// after it, empty ones kept, take its place), sorted by start; `split` counts the cuts.
inline DEVDB_HIP_RANGES devdb_exclude_ranges(const DEVDB_HIP_RANGES& ranges, const DEVDB_HIP_RANGES& holes,
                                             size_t& split) {
    DEVDB_HIP_RANGES work = ranges;
    DEVDB_HIP_RANGES next;
    split = 0;
    for (const DEVDB_HIP_RANGE& hole : holes) {
        next.clear();
        for (const DEVDB_HIP_RANGE& range : work) {
            if (hole.start < range.start || range.end < hole.end) {
                next.push_back(range);
            } else {
                next.push_back({range.start, hole.start});
                next.push_back({hole.end, range.end});
                ++split;
            }
        }
        work.swap(next);
    }
    std::stable_sort(work.begin(), work.end(),
                     [](const DEVDB_HIP_RANGE& a, const DEVDB_HIP_RANGE& b) { return a.start < b.start; });
    return work;
}

// The range lists of a pvn section, each packed into KMM2 frames of its own: those before
// the midway wait (the common window without its holes, the quad windows, the quad words,
// the single word), then the large window without all of them and its holes. `exclude`
// cuts holes out of a list.
struct DEVDB_PVN_LISTS {
    std::vector<DEVDB_HIP_RANGES> before_wait;
    DEVDB_HIP_RANGES after_wait;
};
template <class EXCLUDE>
DEVDB_PVN_LISTS devdb_pvn_lists(uint32_t section_type, EXCLUDE exclude) {
    DEVDB_PVN_LISTS lists;
    lists.before_wait = {exclude(DEVDB_PVN_COMMON_WINDOW, DEVDB_PVN_COMMON_HOLES), DEVDB_PVN_QUAD_WINDOWS,
                         DEVDB_PVN_QUAD_WORDS, DEVDB_PVN_SINGLE_WORD};
    DEVDB_HIP_RANGES large = exclude(DEVDB_PVN_LARGE_WINDOW, DEVDB_PVN_SINGLE_WORD);
    large = exclude(large, section_type == DEVDB_HIP_SECTION_PVN_B ? DEVDB_PVN_LARGE_HOLES_B : DEVDB_PVN_LARGE_HOLES_A);
    large = exclude(large, DEVDB_PVN_QUAD_WINDOWS);
    lists.after_wait = exclude(large, DEVDB_PVN_QUAD_WORDS);
    return lists;
}

// The valid window of a SOF_OFFSETS row (first and last register, word offset of the
// row's registers in the image), in bytes of the image, worked out without wrapping: the
// end lies before the start when last < first.
inline int64_t devdb_sof_window_start(uint32_t offset) {
    return int64_t{offset} * 4;
}
inline int64_t devdb_sof_window_end(uint32_t first, uint32_t last, uint32_t offset) {
    return devdb_sof_window_start(offset) + (int64_t{last} - int64_t{first}) * 4;
}

// Whether clipping `range` to the valid window [window_start, window_end) of a SOF_OFFSETS
// row gives a piece: a range that reaches into the window, or an empty one at a start the
// window holds. A list of ranges none of which meets a window packs nothing.
inline bool devdb_range_meets_window(const DEVDB_HIP_RANGE& range, int64_t window_start, int64_t window_end) {
    return range.start < window_start ? range.end > window_start : range.start < window_end;
}

// A KMM2 frame holds its frame word, message kind and byte count, the CNOC and CNT headers
// and at least one record head (bus address, byte count) with a byte.
inline constexpr uint32_t DEVDB_KMM2_FIXED_BYTES = 12;
inline constexpr uint32_t DEVDB_KMM_RECORD_HEAD_BYTES = 8;
inline bool devdb_kmm2_frame_has_room(uint64_t frame_bytes, uint64_t header_bytes) {
    return frame_bytes > header_bytes + DEVDB_KMM2_FIXED_BYTES + DEVDB_KMM_RECORD_HEAD_BYTES;
}

// The clock-network codes of an LSM record: a sector's network is a run of
// CLK_NTW_SEGMENTS rows (bit length in column 0, kind in column 2) whose lengths add up to
// the sector's clock-network chain; its segments are coded from the last back, one or two
// bytes each, into at most 32 bytes: the kind in two bits and the length itself below 32
// bits, else in five bits of 32-bit units (and the rest in a second byte).
inline constexpr uint32_t DEVDB_CLK_CODE_BYTES = 32;
inline constexpr uint32_t DEVDB_CLK_LENGTH_COLUMN = 0;
inline constexpr uint32_t DEVDB_CLK_KIND_COLUMN = 2;
inline constexpr uint32_t DEVDB_CLK_UNIT_BITS = 32;
// A CLK_NTW_SEGMENTS row: bit length, a column the block-bus manager reads as the kind,
// and the kind the LSM record takes.
inline constexpr uint32_t DEVDB_CLK_SEGMENT_COLUMNS = 3;
inline bool devdb_clk_one_byte_code(uint32_t length) {
    return length % DEVDB_CLK_UNIT_BITS == 0 || length < DEVDB_CLK_UNIT_BITS;
}
// A length or kind outside its field would turn into another segment's code.
inline bool devdb_clk_codable(uint32_t length, uint32_t kind) {
    constexpr uint32_t KIND_MAX = 3;
    constexpr uint32_t UNITS_MAX = 0x1F;
    return kind <= KIND_MAX && (length < DEVDB_CLK_UNIT_BITS || length / DEVDB_CLK_UNIT_BITS <= UNITS_MAX);
}

// The last segment of the network of `chain_bits` bits among `rows` segments (`length_of(o)`
// the bits of segment o): walking the variants in order, the running length restarting at
// each variant's end (CLK_NTW_VARIANTS, not empty), the segment where it equals the chain;
// nothing when none does.
template <class LENGTH_OF>
std::optional<size_t> devdb_clk_network_end(size_t rows, LENGTH_OF length_of, const std::vector<uint32_t>& variants,
                                            uint32_t chain_bits) {
    size_t variant = 0;
    uint64_t variant_bits = variants[0];
    uint64_t running = 0;
    for (size_t o = 0; o < rows; ++o) {
        running += length_of(o);
        if (running == chain_bits) return o;
        if (running >= variant_bits) {
            ++variant;
            if (variant < variants.size()) variant_bits = variants[variant];
            running = 0;
        }
    }
    return std::nullopt;
}

// How a block bus's segments (`rows` of them, `length_of(o)` the bits of segment o) make
// up the CLK_NTW_VARIANTS sizes in turn: `variant_end(variant, first, last)` for the segments
// of each variant; the walk stops where a variant's segments pass its size, or where the
// last variant ends before the last segment. Segments after the last variant belong to none.
struct DEVDB_CLK_VARIANTS_WALK {
    enum FAULT { NONE, PASSES_VARIANT, ENDS_EARLY } fault = NONE;
    size_t variant = 0;  // the variant passed
    size_t row = 0;      // the segment that passes it, or that ends the last variant
};
template <class LENGTH_OF, class VARIANT_END>
DEVDB_CLK_VARIANTS_WALK devdb_clk_variants_walk(size_t rows, LENGTH_OF length_of, std::span<const uint32_t> variants,
                                                VARIANT_END variant_end) {
    size_t variant = 0;
    size_t first = 0;
    // 64 bits: a running sum of 32-bit sizes must not wrap round to a variant's size.
    uint64_t sum = 0;
    for (size_t row = 0; row < rows && variant < variants.size(); ++row) {
        sum += length_of(row);
        if (sum > variants[variant]) return {DEVDB_CLK_VARIANTS_WALK::PASSES_VARIANT, variant, row};
        if (sum < variants[variant]) continue;
        variant_end(variant, first, row);
        sum = 0;
        first = row + 1;
        ++variant;
        if (variant == variants.size() && row + 1 != rows) return {DEVDB_CLK_VARIANTS_WALK::ENDS_EARLY, variant, row};
    }
    return {};
}

// The segments coded, from the network's `last` segment back: `code(o, bytes)` for each
// (bytes 1 or 2; false stops the walk), until the code bytes are full or the lengths walked
// cover the chain. A two-byte code that meets the last byte of room is left out.
template <class LENGTH_OF, class CODE>
void devdb_clk_network_walk(size_t last, uint32_t chain_bits, LENGTH_OF length_of, CODE code) {
    uint32_t code_bytes = 0;
    uint64_t walked = 0;
    for (size_t o = last + 1; o-- > 0 && code_bytes < DEVDB_CLK_CODE_BYTES;) {
        const uint32_t length = length_of(o);
        const uint32_t bytes = devdb_clk_one_byte_code(length) ? 1 : 2;
        if (bytes == 1 || code_bytes + 1 < DEVDB_CLK_CODE_BYTES) {
            if (!code(o, bytes)) return;
            code_bytes += bytes;
        }
        walked += length;
        if (walked >= chain_bits) return;
    }
}

// A sector group has two DC threads. Its descriptor opens with the descriptor action (24
// bytes: code, body length, pages, flags, kind, 0) and a 12-byte header per DC thread
// (sector threads, template word, IP-row geometry).
inline constexpr uint32_t DEVDB_TK_DC_THREADS = 2;
inline constexpr uint32_t DEVDB_GROUP_DESCRIPTOR_HEAD_BYTES = 24;
inline constexpr uint32_t DEVDB_GROUP_THREAD_HEAD_BYTES = 12;
// The room a group sizes for those heads: its SECTOR_GROUP_HALF copy twice, its
// SECTOR_GROUP_ACTION and ACTION_HDR copies.
inline uint64_t devdb_group_head_room(uint64_t half_bytes, uint64_t action_bytes, uint64_t action_hdr_bytes) {
    return 2 * half_bytes + action_bytes + action_hdr_bytes;
}
// The packet headers (CNOC_HEADER, CNT_HEADER, ERAM_HEADER, BBUS_HEADER, and the
// COMP_FRAME_HDR a DC thread's stream records open with) are laid out by settings blocks
// and copied whole, as many bytes as the block, into every frame, command template or
// stream record that carries them. None has more than seven fields, each taking a value
// of at most 32 bits, so sixteen words hold any of them with room to spare; a longer
// block would multiply the frames' or stream's memory by their count for bytes no field
// fills. (A stream keeps room for five record headers per frame.)
inline constexpr uint32_t DEVDB_PACKET_HEADER_MAX_BYTES = 64;

// The firmware block types (CNT_FW and the FW_PARAMS blocks): a DC thread ending in one
// takes the IO firmware layout.
inline bool devdb_firmware_block(uint32_t block_type) {
    switch (block_type) {
    case DEVDB_BLOCK_CNT_FW:
    case DEVDB_BLOCK_FW_PARAMS:
    case DEVDB_BLOCK_FW_PARAMS_WEST:
    case DEVDB_BLOCK_FW_PARAMS_EAST:
        return true;
    default:
        return false;
    }
}

// A TK CRAM data run (DR0, DR1) carries whole 32-bit words once its ERAM phantom bits
// are left out.
inline bool devdb_tk_dr_whole_words(uint64_t data_bits) {
    return data_bits % 32 == 0;
}

// The TK CRAM frame subtype whose frames are plain whatever the S4 mode.
inline constexpr uint32_t DEVDB_TK_CRAM_PLAIN_SUBTYPE = 1;

// TK CSR frame subtypes: pieces with an inner record and a closing count frame, and one
// slice of every chain's area per frame. Blocks of these two forms may come without chains;
// any other subtype cuts the chains into plain pieces and needs one.
inline constexpr uint32_t DEVDB_TK_CSR_RECORDS = 1;
inline constexpr uint32_t DEVDB_TK_CSR_FULL_CHAIN = 2;
inline bool devdb_tk_csr_chains_optional(uint32_t subtype) {
    return subtype == DEVDB_TK_CSR_RECORDS || subtype == DEVDB_TK_CSR_FULL_CHAIN;
}

// An ERAM command template of a sector group keeps this many bytes after its CNT header
// for the ERAM_HEADER block's image.
inline constexpr uint32_t DEVDB_ERAM_TEMPLATE_HEADER_BYTES = 8;

// A TK data image's size entry counts its bits in 32 bits: the CSR and block-bus data,
// which hold every chain of the block in whole bytes, and the ERAM image of rows x columns.
inline constexpr uint64_t DEVDB_TK_MAX_DATA_BITS = UINT32_MAX;
// The bits a chain of `bits` bits takes in its block's data.
inline constexpr uint64_t devdb_tk_chain_data_bits(uint64_t bits) {
    return 8 * ((bits + 7) / 8);
}
// The bits of the data that holds every chain of `chains`.
inline uint64_t devdb_tk_chains_data_bits(std::span<const uint32_t> chains) {
    uint64_t total = 0;
    for (const uint32_t bits : chains) total += devdb_tk_chain_data_bits(bits);
    return total;
}

// The TK CSR chain array: a header, then for each regular chain a header and an area as
// long as the longest chain's words; an IO-aux master's array ends with the aux chain's
// section. The full-chain form cuts the areas into slices of the frame's core bytes, each
// slice with the array and chain headers again. The array's byte counts are 32-bit words
// of its own headers.
inline constexpr uint64_t DEVDB_TK_CSR_ARRAY_HEADER_BYTES = 32;
inline constexpr uint64_t DEVDB_TK_CSR_CHAIN_HEADER_BYTES = 16;
inline constexpr uint64_t DEVDB_TK_CSR_IO_AUX_HEADER_BYTES = 48;
inline constexpr uint64_t DEVDB_TK_CSR_MAX_ARRAY_BYTES = UINT32_MAX;
// The words of a chain of `bits` bits, in bytes: a chain record's area for the longest
// chain, the IO-aux section's for the aux chain.
inline constexpr uint64_t devdb_tk_csr_chain_word_bytes(uint64_t bits) {
    return (bits + 31) / 32 * 4;
}
// The array of `regular` chain records of `area` bytes each, with the IO-aux section of
// `aux_bytes` when that is not 0.
inline constexpr uint64_t devdb_tk_csr_array_bytes(uint64_t area, uint64_t regular, uint64_t aux_bytes) {
    const uint64_t regular_bytes = (area + DEVDB_TK_CSR_CHAIN_HEADER_BYTES) * regular + DEVDB_TK_CSR_ARRAY_HEADER_BYTES;
    return regular_bytes + (aux_bytes != 0 ? aux_bytes + DEVDB_TK_CSR_IO_AUX_HEADER_BYTES : 0);
}
// The full-chain form: every slice but the last, `core` bytes of each of `regular` chain
// records with their headers, must fit the array's byte counts.
inline constexpr bool devdb_tk_csr_slice_fits(uint64_t core, uint64_t regular) {
    return regular == 0 || core + DEVDB_TK_CSR_CHAIN_HEADER_BYTES <=
                               (DEVDB_TK_CSR_MAX_ARRAY_BYTES - DEVDB_TK_CSR_ARRAY_HEADER_BYTES) / regular;
}
// The full-chain form's array: `slices` slices of `regular` chain records, areas of `area`
// bytes in all.
inline constexpr uint64_t devdb_tk_csr_slices_array_bytes(uint64_t area, uint64_t regular, uint64_t slices) {
    return slices * (regular + 2) * DEVDB_TK_CSR_CHAIN_HEADER_BYTES + area * regular;
}
