/*
 * Cuts a block's register-scan user data into frames, each a single core segment holding an
 * optional CNOC and CNT header followed by its slice of the data. init_frame_mgr must run first,
 * because it loads the header blocks and the core frame size that every later size and offset
 * depends on. process checks the sizes, turns marker-mode data into one custom frame, clears the
 * block's frames and passes the full index range to partial_process. partial_process fills a
 * FRAME_PLAN once and calls build_regscan_frame for each index. In marker mode every data word
 * gets its top bit set, and the last frame ends with an end word.
 */
#include "orbex/frame_mgr/orbex_tk_regscan_frame_mgr.h"

#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_mgr_param.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// CNT header fields of the two frame forms: register writes, and the marker stream.
constexpr uint32_t REGSCAN_WRITE_OP = 3;
constexpr uint32_t REGSCAN_AREG = 0;
constexpr uint32_t REGSCAN_CNT_OFFSET = 0x21000;
constexpr uint32_t MARKER_WRITE_OP = 5;
constexpr uint32_t MARKER_AREG = 4;
constexpr uint32_t MARKER_CNT_OFFSET = 0;

// In marker mode bit 31 of every little-endian data word (bit 7 of its fourth byte)
// marks it as data; the last frame ends with the end word 0x80000000 and four zero
// bytes.
constexpr uint64_t WORD_BYTES = 4;
constexpr uint8_t MARKER_BIT = 0x80;
constexpr uint64_t MARKER_TAIL_BYTES = 8;

ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    // Frames need the generator's manager parameters and header choice, so a block without a
    // parent generator stops here.
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

uint64_t round_up_to_word(uint64_t bytes) {
    // Rounds up to a multiple of four bytes: 1809 becomes 1812, and 1812 stays 1812.
    return (bytes + WORD_BYTES - 1) / WORD_BYTES * WORD_BYTES;
}

uint64_t user_data_bytes(const ORBEX_DBLOCK& block) {
    // The data size is kept in bits, so this rounds up to whole bytes: 13 bits need 2 bytes, and 0
    // bits give 0.
    return (uint64_t{block.get_user_data_size(ORBEX_DATA_REGSCAN)} + 7) / 8;
}

}  // namespace

bool ORBEX_TK_REGSCAN_FRAME_MGR::init_frame_mgr() {
    ORBEX_GEN& gen = ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULL);
    // Both header blocks must exist before m_headers reads them, since their sizes later decide
    // the header bytes of every frame.
    ORBEX_REQUIRE(ORBEX_TK_HEADERS::found(gen), "m_cnt_blk != NULL && m_cnoc_blk != NULL");
    m_headers.init(gen);
    const FRAME_INFO* info = m_parent->frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");
    m_core_frame_size = info->core_size;
    // A zero size would divide by zero in frame_count and in the short-last-frame arithmetic, so
    // it is refused here.
    ORBEX_REQUIRE(m_core_frame_size != 0, "m_core_frame_size > 0");
    return true;
}

uint64_t ORBEX_TK_REGSCAN_FRAME_MGR::frame_count(const ORBEX_DBLOCK& block, uint64_t bytes) const {
    // Custom blocks count their own frames. Otherwise this is a ceiling division: 10000 bytes at a
    // 4096-byte core give 3 frames.
    if (block.is_custom()) return block.num_custom_frames();
    ORBEX_REQUIRE(m_core_frame_size != 0, "m_core_frame_size > 0");
    return (bytes + m_core_frame_size - 1) / m_core_frame_size;
}

bool ORBEX_TK_REGSCAN_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const uint64_t bytes = user_data_bytes(*block);
    if (bytes > 0) {
        // Only custom blocks may use a core size other than the device's register-scan core size.
        ORBEX_REQUIRE(
            block->is_custom() || m_core_frame_size == DEVDB_REGSCAN_CORE_BYTES,
            orbex_sprintf("Mismatch in core frame size: m_core_frame_size (%u bytes) != expected size (%u bytes)",
                          m_core_frame_size, DEVDB_REGSCAN_CORE_BYTES));
        if (generator_of(*block).get_mgr_param()->regscan_marker_mode != 0) {
            ORBEX_REQUIRE(
                bytes == MARKER_USER_SIZE,
                orbex_sprintf("Mismatch in user data size: regscan_user_size (%u bytes) != expected size (%u bytes)",
                              bytes, MARKER_USER_SIZE));
            // The marker stream goes to the device as one frame.
            const uint32_t single_frame = MARKER_USER_SIZE;
            // With one custom size, frame_count then answers 1 and build_regscan_frame takes the
            // custom path, so all 11808 bytes form frame 0.
            block->set_custom_frame_sizes(&single_frame, 1);
        }
    }
    // Frames are cleared before the data check, so a block without data ends up with no frames
    // rather than old ones.
    block->clear_frames();
    if (block->get_user_data(ORBEX_DATA_REGSCAN) == nullptr) return true;
    const uint64_t count = frame_count(*block, bytes);
    if (count == 0) return true;
    // count is at least 1 here, so count - 1 cannot wrap.
    return partial_process(block, config, 0, static_cast<uint32_t>(count - 1));
}

bool ORBEX_TK_REGSCAN_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first,
                                                 uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    ORBEX_GEN& gen = generator_of(*block);
    FRAME_PLAN plan;
    plan.data = block->get_user_data(ORBEX_DATA_REGSCAN);
    if (plan.data == nullptr) return true;
    plan.bits = block->get_user_data_size(ORBEX_DATA_REGSCAN);
    plan.bytes = user_data_bytes(*block);
    plan.frame_count = frame_count(*block, plan.bytes);
    // A frame at or past the frame count has no data of its own.
    if (last >= plan.frame_count) return false;
    if (block->is_custom()) {
        plan.custom_sizes = block->custom_frame_sizes();
        // Offsets are prefix sums of the custom sizes up to last: sizes 100, 200 and 50 give
        // offsets 0, 100 and 300. Indices below first are included because each offset depends on
        // every earlier size.
        plan.custom_offsets.reserve(uint64_t{last} + 1);
        uint64_t offset = 0;
        for (uint64_t index = 0; index <= last; ++index) {
            plan.custom_offsets.push_back(offset);
            offset += plan.custom_sizes[index];
        }
    }
    plan.headers = tk_headers_wanted(gen);
    plan.marker = gen.get_mgr_param()->regscan_marker_mode != 0;
    plan.xy = tk_sector_xy(gen);
    for (uint64_t index = first; index <= last; ++index) block->add_frame(build_regscan_frame(plan, index));
    return true;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_REGSCAN_FRAME_MGR::build_regscan_frame(const FRAME_PLAN& plan,
                                                                             uint64_t index) const {
    // This is the final frame of the whole data, not of the requested range; only it can be short
    // or carry the marker tail.
    const bool last = index + 1 == plan.frame_count;
    const bool custom = plan.custom_sizes != nullptr;
    // Without custom sizes the last frame takes what is left of the data.
    const bool short_last = last && !custom && plan.bytes % m_core_frame_size != 0;
    // Worked case: 80000 bits make 10000 bytes, so with a 4096-byte core frame 2 starts at byte
    // 8192 and takes 10000 % 4096 = 1808 bytes. When the core size divides the data evenly, the
    // last frame is full size.
    const uint64_t offset = custom ? plan.custom_offsets[index] : index * m_core_frame_size;
    const uint64_t size = custom       ? plan.custom_sizes[index]
                          : short_last ? plan.bytes % m_core_frame_size
                                       : m_core_frame_size;
    // Custom sizes come from the host: each frame must find its bytes in the data.
    ORBEX_REQUIRE(offset <= plan.bytes && size <= plan.bytes - offset,
                  orbex_sprintf("Register-scan frame %u needs data bytes up to %u, past the %u bytes of user data",
                                index, offset + size, plan.bytes));
    const uint64_t header_bytes = plan.headers ? m_headers.total() : 0;
    // Only a short last frame is padded to whole words, here 1808 bytes plus the headers rounded
    // up to a multiple of four. The CNT length below is core_size counted in 32-bit words.
    uint64_t core_size = short_last ? round_up_to_word(size + header_bytes) : size + header_bytes;
    if (last && plan.marker) core_size += MARKER_TAIL_BYTES;
    ORBEX_REQUIRE(core_size <= UINT32_MAX, "core_size <= 0xFFFFFFFF");
    // A short last frame copies exactly the bits that are left, 80000 - 2 × 8 × 4096 = 14464 in
    // the example.
    const uint64_t data_bits = short_last ? plan.bits - index * 8 * m_core_frame_size : 8 * size;

    auto frame = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(core_size), true);
    const std::span<uint8_t> core(segment->m_data.get(), core_size);
    if (plan.headers) {
        const bool marker = plan.marker;
        const auto len = static_cast<uint32_t>(core_size);
        // The CNOC header sits at byte 0 and the CNT header follows it. Both carry the full core
        // length, with headers and marker tail included.
        m_headers.write_cnoc(core, 0, len, plan.xy);
        m_headers.write_cnt(core, m_headers.cnoc_size(), marker ? MARKER_WRITE_OP : REGSCAN_WRITE_OP,
                            len / static_cast<uint32_t>(WORD_BYTES), marker ? MARKER_AREG : REGSCAN_AREG,
                            marker ? MARKER_CNT_OFFSET : REGSCAN_CNT_OFFSET);
    }
    if (!plan.marker) {
        // Without markers the bits are copied straight behind the headers, starting at bit offset
        // × 8 of the user data.
        copy_bits(plan.data, offset * 8, core.data(), header_bytes * 8, data_bits, true);
    } else {
        // Marker words move whole, so a frame whose data is not whole words would read
        // past the user data or write past its core.
        const uint64_t word_bytes = (data_bits + 31) / 32 * WORD_BYTES;
        ORBEX_REQUIRE(
            offset + word_bytes <= plan.bytes,
            orbex_sprintf(
                "Register-scan marker frame %u reads data words up to byte %u, past the %u bytes of user data", index,
                offset + word_bytes, plan.bytes));
        // The last frame also writes the end word after its data words, and that word must still
        // fit inside the core.
        const uint64_t end = header_bytes + word_bytes + (last ? WORD_BYTES : 0);
        ORBEX_REQUIRE(
            end <= core_size,
            orbex_sprintf("Register-scan marker frame %u writes data words up to byte %u, past its %u-byte core", index,
                          end, core_size));
        uint8_t* words = core.data() + header_bytes;
        if (word_bytes > 0) std::memcpy(words, plan.data + offset, word_bytes);
        // Sets bit 7 of the fourth byte of each data word: 11808 bytes are 2952 words, so bytes 3,
        // 7 and so on up to 11807 behind the headers.
        for (uint64_t top = WORD_BYTES - 1; top < word_bytes; top += WORD_BYTES) words[top] |= MARKER_BIT;
        // Writes only the top byte of the end word, which reads as 0x80000000 little-endian; its
        // lower bytes are not written here.
        if (last) words[word_bytes + WORD_BYTES - 1] = MARKER_BIT;
    }
    frame->add_segment(std::move(segment));
    return frame;
}
