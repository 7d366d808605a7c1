#include "orbex/frame_mgr/orbex_bram_frame_mgr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"

namespace {

// The chunk sizes count 32-bit words.
constexpr uint64_t WORD_BYTES = 4;

uint64_t frames_for(uint64_t bytes) {
    return (bytes + ORBEX_BRAM_FRAME_MGR::CHUNK_FRAME_SIZE - 1) / ORBEX_BRAM_FRAME_MGR::CHUNK_FRAME_SIZE;
}

// A chunk that fits the network buffer never needs more frames than the buffer holds
// (NW_BUFFER_SIZE / CHUNK_FRAME_SIZE), so its byte check is also its frame check.
static_assert(ORBEX_BRAM_FRAME_MGR::NW_BUFFER_SIZE % ORBEX_BRAM_FRAME_MGR::CHUNK_FRAME_SIZE == 0);

}  // namespace

bool ORBEX_BRAM_FRAME_MGR::init_frame_mgr() {
    ORBEX_GEN& gen = ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULLPTR);
    // The header blocks belong to the element block that holds the sector; a block
    // outside any sector has none to ask.
    ORBEX_GEN* egen = tk_element_block_generator(gen);
    ORBEX_CHECK(egen != nullptr);
    ORBEX_REQUIRE(ORBEX_TK_HEADERS::found(*egen), "m_cnt_blk != nullptr && m_cnoc_blk != nullptr");
    m_headers.init(*egen);
    return true;
}

bool ORBEX_BRAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_CHECK(block != nullptr);
    ORBEX_REQUIRE(block->get_user_data_size(ORBEX_DATA_BRAM) % 32 == 0, "Mismatch in user data size");
    // A rebuild starts from no chunks, or the stream would send every chunk again.
    block->clear_frames();
    block->clear_chunks();
    if (block->get_user_data(ORBEX_DATA_BRAM) == nullptr) return true;
    return partial_process(block, config, 0, 0);
}

bool ORBEX_BRAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    ORBEX_CHECK(block != nullptr);
    const uint8_t* data = block->get_user_data(ORBEX_DATA_BRAM);
    const uint32_t* chunk_words = block->custom_frame_sizes();
    const uint32_t chunk_count = block->num_custom_frames();
    if (data == nullptr || chunk_words == nullptr || chunk_count == 0) return true;

    const uint64_t data_bytes = (uint64_t{block->get_user_data_size(ORBEX_DATA_BRAM)} + 7) / 8;
    uint64_t start = 0;
    uint64_t frame_start = 0;
    for (uint32_t i = 0; i < chunk_count; ++i) {
        ORBEX_REQUIRE(start < data_bytes, "start_loc < user_data_bytes");
        // Counted in 64 bits: a word count too large for the buffer is refused, never
        // wrapped round to a small chunk.
        const uint64_t chunk_bytes = uint64_t{chunk_words[i]} * WORD_BYTES;
        ORBEX_REQUIRE(chunk_bytes <= NW_BUFFER_SIZE, "data_size_bytes <= static_cast<DWORD>(NW_BUFFER_SIZE)");
        // The last chunk may run past the data: it is cut at the end, and its run counts
        // the frames it really has, so that no reader looks for a frame that is not there.
        const uint64_t copied = std::min(chunk_bytes, data_bytes - start);
        const uint64_t frames = frames_for(copied);
        block->add_chunk({static_cast<uint32_t>(frame_start), static_cast<uint32_t>(frames)});
        for (uint64_t pos = 0; pos < copied; pos += CHUNK_FRAME_SIZE) {
            const uint64_t size = std::min<uint64_t>(CHUNK_FRAME_SIZE, copied - pos);
            auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(size), true);
            std::memcpy(segment->m_data.get(), data + start + pos, size);
            auto frame = std::make_unique<ORBEX_FRAME>();
            frame->add_segment(std::move(segment));
            block->add_frame(std::move(frame));
        }
        start += chunk_bytes;
        frame_start += frames;
    }
    return true;
}
