/*
 * Helpers shared by the CRAM-family frame managers: accessors that turn a data block's generator,
 * device section and frame description into references, checks on word widths and sizes run before
 * any frame is built, and the writer of a frame's closing check word. Each accessor fails through
 * ORBEX_REQUIRE when a pointer is missing, so callers never test for null themselves. The
 * functions share no state, and each can be called on its own.
 */
#include "orbex/frame_mgr/orbex_cram_frame_support.h"

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_cram_common.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_info.h"

const DEVDB_DEVICE_INFO& cram_device_section(const ORBEX_DBLOCK& block) {
    const ORBEX_GEN* gen = block.get_parent();
    // The chain stops at the first missing link and yields null, so the one requirement below
    // covers a missing generator, a missing device description and a missing section alike.
    const DEVDB_INFO* device_pcf = gen != nullptr ? gen->get_device_pcf_info() : nullptr;
    const DEVDB_DEVICE_INFO* section = device_pcf != nullptr ? device_pcf->get_device_info() : nullptr;
    ORBEX_REQUIRE(section != nullptr, "device_pcf != NULL");
    return *section;
}

ORBEX_GEN& cram_generator(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

const FRAME_INFO& cram_frame_info(const ORBEX_DBLOCK& block) {
    const FRAME_INFO* frame_info = block.frame_info();
    ORBEX_REQUIRE(frame_info != nullptr, "frame_info != NULL");
    return *frame_info;
}

bool cram_image_is_current(const ORBEX_CRAM_MEMBER& m, const ORBEX_DBLOCK& block) {
    return block.get_user_data_generation(ORBEX_DATA_CRAM) == m.image_generation;
}

void check_cram_frame_words(const ORBEX_CRAM_MEMBER& m, const FRAME_INFO& frame_info) {
    ORBEX_REQUIRE(m.config_width_bytes >= 4, "m_member.config_width_bytes >= 4");
    ORBEX_REQUIRE(frame_info.header_size != 0, "frame_info.header_size > 0");
    check_cram_header_words(frame_info);
}

void check_cram_header_words(const FRAME_INFO& frame_info) {
    ORBEX_CHECK_LIMIT("CRAM frame header words", frame_info.header_size, DEVDB_CRAM_FRAME_FIELD_MAX_WORDS);
}

uint32_t two_word_header_bytes(const ORBEX_DBLOCK& block, uint32_t word_bytes) {
    ORBEX_REQUIRE(word_bytes >= 4, "config_width_bytes >= 4");
    const FRAME_INFO& info = cram_frame_info(block);
    ORBEX_REQUIRE(info.header_size >= 2, "header_size >= 2");
    // The product is taken in 64 bits. For example, 2 header words of 4 bytes give 8 bytes, and
    // only a product past UINT32_MAX fails rather than wrapping to a small header.
    const uint64_t header_bytes = uint64_t{info.header_size} * word_bytes;
    ORBEX_REQUIRE(header_bytes <= UINT32_MAX, "header_size * config_width_bytes <= 0xFFFFFFFF");
    return static_cast<uint32_t>(header_bytes);
}

void check_cram_range_bytes(uint32_t first, uint32_t last, uint64_t frame_bytes) {
    // Widening before the subtraction keeps first 0 and last UINT32_MAX at 2^32 frames instead of
    // wrapping to 0.
    const uint64_t frames = uint64_t{last} - first + 1;
    // frames x frame_bytes > UINT32_MAX, without a product that could wrap.
    ORBEX_REQUIRE(frame_bytes <= UINT32_MAX / frames,
                  orbex_sprintf("%u CRAM frames of at least %u bytes each are past the block's 32-bit size", frames,
                                frame_bytes));
}

void write_check_word(ORBEX_FRAME& frame, uint16_t crc, uint16_t filler) {
    ORBEX_REQUIRE(frame.get_segment_size(ORBEX_SEG_CHECK) >= 4, "crc_segm_size >= 4");
    uint8_t filler_bytes[2];
    write_u16_le(filler, filler_bytes);
    // The filler is encoded low byte first and folded into the CRC before either value is stored,
    // so the stored CRC covers the header, the core and the filler.
    crc = crc16_update_bits(filler_bytes, 0, 16, crc);
    frame.write_segment_word(ORBEX_SEG_CHECK, filler, 0);
    frame.write_segment_word(ORBEX_SEG_CHECK, crc, 2);
}
