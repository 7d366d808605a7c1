// The configuration-RAM geometry that every CRAM flow reads from its data block's
// device parameters and arguments, and the helpers the flows share: frame instruction
// codes, S4 two-bit codes, bit readers and the listed-bit pipeline.
//
// The image ("SOF order") is image_frame_count frames of image_frame_bits bits; the
// bitstream ("RBF order") is bs_frame_count frames of bs_frame_bits bits. Map pointers
// are rows borrowed from the device description and stay valid while it lives; each
// map's entry count is kept beside it so that no reader trusts a description value as
// an index before checking it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_s4_records.h"

class DEVDB_DEVICE_INFO;
class ORBEX_BLOCK_CONFIG;
class ORBEX_DBLOCK;

// Marks an unset 32-bit field of the geometry.
inline constexpr uint32_t ORBEX_INVALID_DWORD = 0xFFFFFFFFu;

// CRAM_ALGO values.
inline constexpr uint32_t ORBEX_CRAM_YW_FLOW = 0;
inline constexpr uint32_t ORBEX_CRAM_WX_FLOW = 1;
inline constexpr uint32_t ORBEX_CRAM_LEGACY_FLOW = 2;

// The most DRAs a CRAM block has: one per bit of the widest configuration word (the
// legacy flow has exactly that many; the others fewer).
inline constexpr uint32_t CRAM_MAX_DRAS = 32;

struct ORBEX_CRAM_MEMBER {
    uint32_t algo = ORBEX_INVALID_DWORD;
    uint32_t image_bits = 0;
    const uint8_t* image_data = nullptr;
    uint64_t image_generation = 0;  // the CRAM slot's set_data count when image_data was taken
    uint32_t image_frame_count = ORBEX_INVALID_DWORD;
    uint32_t image_frame_bits = ORBEX_INVALID_DWORD;
    uint32_t image_s4_frame_bits = ORBEX_INVALID_DWORD;  // entries of s4_sof_to_rbf_map
    uint32_t config_data_width = ORBEX_INVALID_DWORD;
    uint32_t config_width_bytes = ORBEX_INVALID_DWORD;
    uint32_t bs_frame_count = ORBEX_INVALID_DWORD;
    const uint32_t* sof_frame_to_bs_frame_map = nullptr;  // image_frame_count entries
    const uint32_t* bs_frame_to_sof_frame_map = nullptr;  // bs_frame_count entries
    uint32_t bs_frame_bits = ORBEX_INVALID_DWORD;
    uint32_t bs_s4_frame_bits = ORBEX_INVALID_DWORD;  // entries of s4_rbf_to_sof_map
    const uint32_t* sof_to_rbf_map = nullptr;         // image_frame_bits entries
    const uint32_t* rbf_to_sof_map = nullptr;         // rbf_to_sof_map_size entries
    const uint32_t* sof_to_rbf_map_rev32 = nullptr;   // image_frame_bits entries
    const uint32_t* rbf_to_sof_map_rev32 = nullptr;   // rbf_to_sof_map_rev32_size entries
    const uint32_t* s4_sof_to_rbf_map = nullptr;
    const uint32_t* s4_rbf_to_sof_map = nullptr;
    uint32_t s4_4bit_mask_count = 0;
    const uint32_t* s4_4bit_mask = nullptr;
    const S4_SII_LIST* s4_sii_list = nullptr;
    uint32_t s4_sii_count = ORBEX_INVALID_DWORD;
    uint32_t sector_s4_fs_width = 0;
    const uint32_t* sector_s4_fs = nullptr;
    uint32_t dras_count = ORBEX_INVALID_DWORD;  // the DRAS length
    // Owned copies of the DRAS and DRAS_ORDER elements, at most CRAM_MAX_DRAS each: a
    // longer DRAS shows only in dras_count, which every flow checks before it reads.
    std::vector<uint32_t> dras;
    std::vector<uint32_t> dras_order;
    uint32_t dra_bits = ORBEX_INVALID_DWORD;
    const uint8_t* dra_bit_info = nullptr;
    const uint8_t* dra_s4_info = nullptr;  // dra_s4_info_width bytes: a byte or a bit per frame
    uint32_t lutram_datalines_count = ORBEX_INVALID_DWORD;
    const uint32_t* lutram_datalines = nullptr;
    uint32_t addrlines_per_row = ORBEX_INVALID_DWORD;
    const uint32_t* lutram_remap_addrlines = nullptr;
    const uint32_t* sof_to_edcrc_map = nullptr;  // image_frame_bits entries
    const uint32_t* edcrc_to_sof_map = nullptr;  // bs_frame_bits entries
    uint32_t first_frame_code = ORBEX_INVALID_DWORD;
    uint32_t last_frame_code = ORBEX_INVALID_DWORD;
    uint32_t default_frame_code = ORBEX_INVALID_DWORD;
    uint32_t first_s4_frame_code = ORBEX_INVALID_DWORD;
    uint32_t last_s4_frame_code = ORBEX_INVALID_DWORD;
    uint32_t default_s4_frame_code = ORBEX_INVALID_DWORD;
    std::vector<const uint8_t*> phantomless_map;  // one row per SOF frame
    bool sof_in_frame_seq = false;
    bool sof_filled_with_lowest_frame = false;
    bool sof_filled_with_lowest_bit = false;
    uint32_t sof_include_edcrc_bits = ORBEX_INVALID_DWORD;
    uint32_t parallel_frame_size = ORBEX_INVALID_DWORD;
    const uint8_t* mram_info = nullptr;    // a bit per SOF frame
    const uint8_t* lutram_info = nullptr;  // a byte per SOF frame
    bool lutram_odd_bit_flip = false;
    uint32_t lutram_block_count = ORBEX_INVALID_DWORD;
    uint32_t lutram_block_bits = ORBEX_INVALID_DWORD;
    uint32_t lutram_block_bits_offset = ORBEX_INVALID_DWORD;
    uint32_t lutram_row_size = ORBEX_INVALID_DWORD;
    uint32_t rscnt26_bit_col_offset = ORBEX_INVALID_DWORD;
    uint32_t rscnt26_bit_row_offset = ORBEX_INVALID_DWORD;
    uint32_t fake_edcrc_frame_count = 0;

    // Entry counts the description gives beside the maps above.
    uint32_t rbf_to_sof_map_size = 0;
    uint32_t rbf_to_sof_map_rev32_size = 0;
    uint32_t dra_s4_info_width = 0;
};

// Fills the record from the block's parameters and arguments and the device section's
// S4 list (device_section may be null: no S4 list). Every shape fault is an internal
// error naming the failed check.
void init_cram_member(ORBEX_CRAM_MEMBER& m, const DEVDB_DEVICE_INFO* device_section, const ORBEX_BLOCK_CONFIG* config);

// The configuration word width of the block's generator and the block's CRAM image,
// which must hold exactly image_frame_count x image_frame_bits bits.
void init_cram_image(ORBEX_CRAM_MEMBER& m, const ORBEX_DBLOCK& block);

// Header words of the block's frame instructions; an absent instruction keeps its code.
void read_frame_instructions(ORBEX_CRAM_MEMBER& m, const ORBEX_DBLOCK& block);

// The instruction code of a frame: first wins over last, last over default; s4 picks
// the S4 codes.
uint32_t get_frame_instruction_code(const ORBEX_CRAM_MEMBER& m, bool first, bool last, bool s4);

// Frees the owned DRA tables.
void release_frame_tables(ORBEX_CRAM_MEMBER& m);

// True when the DRA_S4_INFO row marks SOF frame `frame` (a byte per frame, or a bit per
// frame for the flows that pack it); false without the row. A frame past the row is an
// internal error.
bool dra_s4_info_marked(const ORBEX_CRAM_MEMBER& m, uint32_t frame);

// S4 helpers.
//
// count (1 to 8) bits of `data`, the first at `index`, then upwards or downwards; bit k
// of the result is the k-th bit read, and `index` is left on the last bit read.
uint32_t read_bit_run(std::span<const uint8_t> data, uint64_t& index, uint32_t count, bool up);
// count (1 to 8) bits of `value` from bit `index` upwards.
uint32_t read_dword_bits(uint32_t value, uint32_t index, uint32_t count);
// Turns a two-bit pair (first bit read in bit 0) into its 4-bit code: 00 -> 0x0,
// 11 -> 0xC, 01 -> 0x8, 10 -> 0x4. True for the mixed pairs unless fake: the caller
// then looks the pair up in the S4 lists.
bool remap_s4_value_code(uint32_t& code, bool fake);

// The image as frames of bits, for reads at a (frame, bit) that the description gave.
struct ORBEX_CRAM_IMAGE_VIEW {
    const uint8_t* data = nullptr;
    uint32_t frame_count = 0;
    uint32_t frame_bits = 0;

    // Bit `bit` of frame `frame`; either past its bound is an internal error.
    bool bit(uint32_t frame, uint32_t bit) const;
};

// The entry of the (ascending) bit list whose bit index is `bit`, or null.
const S4_SII_BIT* find_s4_bit(const S4_SII_BIT_LIST& list, uint32_t bit);
// The 4-bit code of the first source of `entry` whose image bit is set:
// 1 | (2 when its flag is set, else 1) | (its 2-bit value << 2); nothing when no source
// bit is set.
std::optional<uint32_t> s4_source_code(const S4_SII_BIT& entry, const ORBEX_CRAM_IMAGE_VIEW& image);

// Listed-bit pipeline. A host list is: family type, device type, then (frame, bit)
// pairs; it applies only to the device whose types it names.
struct ORBEX_LISTED_BITS_HEADER {
    uint32_t family_type = 0;
    uint32_t device_type = 0;
};

// Maps each pair (f, b) with f < frame_count and b < bit_count to
// (frame_map[f], bit_map[b]), dropping pairs whose bit maps to a skip marker
// (0xFFFFFFFE or 0xFFFFFFFF unsigned; -1 only, signed). The output starts with the two
// header words once a pair passes. A list of another device, of fewer than 4 entries or
// of odd length gives an empty output; a pair out of range empties it. `list` is
// consumed. frame_count and bit_count must not exceed the maps (internal error).
std::vector<uint32_t> map_index_pairs_unsigned(const ORBEX_LISTED_BITS_HEADER& header,
                                               std::span<const uint32_t> frame_map, std::span<const uint32_t> bit_map,
                                               uint32_t frame_count, uint32_t bit_count, std::vector<uint32_t>& list);
std::vector<uint32_t> map_index_pairs_signed(const ORBEX_LISTED_BITS_HEADER& header,
                                             std::span<const uint32_t> frame_map, std::span<const uint32_t> bit_map,
                                             uint32_t frame_count, uint32_t bit_count, std::vector<uint32_t>& list);

// Entries [frame, bit, bit, ...] ordered by frame, each bit list ascending. The header
// rule is that of the mappers; a pair out of range or repeated empties the result.
std::vector<std::vector<uint32_t>> build_bit_locations(const ORBEX_LISTED_BITS_HEADER& header, uint32_t frame_count,
                                                       uint32_t bit_count, const std::vector<uint32_t>& list);

// The bits of `frame`'s entry, searched from `cursor` entries from the front (ascending)
// or the back (descending); entries passed over and the entry found advance the cursor,
// and the search stops at the first entry beyond `frame` in the walking direction.
// Empty when the frame has no entry.
std::vector<uint32_t> get_lutram_dataline_bits(const std::vector<std::vector<uint32_t>>& locations, uint32_t frame,
                                               uint32_t& cursor, bool ascending);
