// What the configuration-RAM frame managers need from their block while they build frames:
// the device section, the generator, the frame description, and the check word that
// closes every data frame.
#pragma once

#include <cstdint>

class DEVDB_DEVICE_INFO;
struct ORBEX_CRAM_MEMBER;
class ORBEX_DBLOCK;
class ORBEX_FRAME;
class ORBEX_GEN;
struct FRAME_INFO;

// The device section of the block's generator's device description; internal error
// "device_pcf != NULL" when the block has no generator or the generator none.
const DEVDB_DEVICE_INFO& cram_device_section(const ORBEX_DBLOCK& block);

// The block's generator; internal error "gen != NULL" without one.
ORBEX_GEN& cram_generator(const ORBEX_DBLOCK& block);

// The block's frame description; internal error "frame_info != NULL" without one.
const FRAME_INFO& cram_frame_info(const ORBEX_DBLOCK& block);

// True while the block's CRAM data slot has not been set since the geometry's user data
// was last prepared from it. Every set_data counts as a new image, also one at the old
// address with the old size: a host may refill its one buffer, or get a freed image's
// block back from the allocator, and the old bytes are gone either way.
bool cram_image_is_current(const ORBEX_CRAM_MEMBER& m, const ORBEX_DBLOCK& block);

// The header word, the EDCRC word and the check word (u16 filler, u16 CRC) of a WX or
// legacy frame are 32 bits wide and the header has at least one configuration word:
// narrower words would have them cut at their segments' ends. Internal error
// "m_member.config_width_bytes >= 4" for narrower words, "frame_info.header_size > 0"
// for a header of no words. Called once init_cram_image has set the width. The header
// words are held to check_cram_header_words.
void check_cram_frame_words(const ORBEX_CRAM_MEMBER& m, const FRAME_INFO& frame_info);

// Every frame repeats the header words: more than DEVDB_CRAM_FRAME_FIELD_MAX_WORDS is the
// internal error "CRAM frame header words (<words>) exceeds the limit of 16", before any
// frame takes memory for them.
void check_cram_header_words(const FRAME_INFO& frame_info);

// Bytes of the header of an ERAM or IOCSR data frame: the frame description's header
// words of `word_bytes` bytes each. The check word carries a 16-bit filler and a 16-bit
// CRC, and the header two 32-bit words one configuration word apart, so the words need
// four bytes ("config_width_bytes >= 4") and the header two words ("header_size >= 2");
// "frame_info != NULL" without a frame description.
uint32_t two_word_header_bytes(const ORBEX_DBLOCK& block, uint32_t word_bytes);

// Frames first to last (both included), each at least frame_bytes long, must fit the
// block's 32-bit size, since a block is read back by that size. Checked before any of
// them is built, so that a description whose frames could never be read back takes no
// memory for them; the internal error names the frame count and the bytes per frame.
void check_cram_range_bytes(uint32_t first, uint32_t last, uint64_t frame_bytes);

// Finishes a frame's check word: the CRC-16 so far (over header and core) is carried
// over the filler's two bytes, low first; the filler goes to bytes 0-1 and the CRC to
// bytes 2-3 of the frame's check segment, little-endian. A check segment of fewer than
// four bytes is the internal error "crc_segm_size >= 4".
void write_check_word(ORBEX_FRAME& frame, uint16_t crc, uint16_t filler);
