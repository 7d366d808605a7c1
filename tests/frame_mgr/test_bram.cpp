// The transceiver-memory frame manager on a sector described in memory: memory data cut
// into chunks of the host's custom sizes and frames of 2048 bytes, each chunk's run of
// frames, the chunks it refuses, and where it finds its header blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/frame_mgr/orbex_bram_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace {

using BYTES = std::vector<uint8_t>;

// Loads a TALVIK sector family of the given blocks into gen.
void load(ORBEX_GEN& gen, const std::string& blocks) {
    load_description_texts(gen, unique_memory_path("bram"), tk_sector_family_text(blocks),
                           tk_sector_device_text(parameter_text("ENABLE_ORBEX", "BRAM", values_text({1}))),
                           DEVDB_DEVICE_TK_MINICHIP);
}

// Where the header blocks are described, and whether the memory block lies in a sector.
struct BRAM_SPEC {
    bool element_headers = true;
    bool sector_headers = false;
    bool in_sector = true;
};

// An element block's generator with the header blocks and a sector whose generator
// holds one BRAM block.
class BRAM_SECTOR {
public:
    explicit BRAM_SECTOR(const BRAM_SPEC& spec = {}) {
        if (spec.element_headers) load(m_top, TK_HEADER_BLOCKS_TEXT);
        std::string blocks = spec.sector_headers ? TK_HEADER_BLOCKS_TEXT : "";
        blocks += data_block_text("BRAM", "BRAM_XCVR");
        ORBEX_GEN& sector_gen = spec.in_sector ? *m_sector.sector_gen() : m_lone;
        load(sector_gen, blocks);
        block = dynamic_cast<ORBEX_DBLOCK*>(sector_gen.get_block("BRAM", false));
        mgr = block != nullptr ? dynamic_cast<ORBEX_BRAM_FRAME_MGR*>(block->frame_mgr()) : nullptr;
    }

    ORBEX_GEN& top() { return m_top; }
    void set_chunks(const std::vector<uint32_t>& words) {
        block->set_custom_frame_sizes(words.data(), static_cast<uint32_t>(words.size()));
    }

    ORBEX_DBLOCK* block = nullptr;
    ORBEX_BRAM_FRAME_MGR* mgr = nullptr;

private:
    ORBEX_GEN m_top;
    ORBEX_EBLOCK m_eblock{DEVDB_BLOCK_SECTOR_ARRAY, &m_top};
    ORBEX_MBLOCK m_sector{0, 0, &m_eblock};
    ORBEX_GEN m_lone;
};

struct RUN {
    uint32_t frame_start, frame_num;
    bool operator==(const RUN&) const = default;
};

std::vector<RUN> runs_of(const ORBEX_DBLOCK& block) {
    std::vector<RUN> runs;
    for (const CHUNK_INFO& chunk : block.get_chunks()) runs.push_back({chunk.frame_start, chunk.frame_num});
    return runs;
}

void PrintTo(const RUN& run, std::ostream* os) {
    *os << "{" << run.frame_start << ", " << run.frame_num << "}";
}

// Chunks follow each other through the data from byte 0; each is cut into frames of
// 2048 bytes, raw (no packet headers although the generator asks for them).
TEST(BramChunks, ChunksBecomeFramesAndRuns) {
    struct CASE {
        const char* name;
        uint32_t data_bytes;
        std::vector<uint32_t> chunk_words;
        std::vector<uint32_t> frame_sizes;
        std::vector<RUN> runs;
    };
    const CASE cases[] = {
        {"two chunks", 5000, {1024, 226}, {2048, 2048, 904}, {{0, 2}, {2, 1}}},
        {"a full network buffer", 14336, {3584}, {2048, 2048, 2048, 2048, 2048, 2048, 2048}, {{0, 7}}},
        // A last chunk past the data is cut at its end; its run counts the frames it has.
        {"a last chunk cut to one frame", 5000, {1024, 1024}, {2048, 2048, 904}, {{0, 2}, {2, 1}}},
        {"a last chunk cut to two frames", 7000, {1024, 1024}, {2048, 2048, 2048, 856}, {{0, 2}, {2, 2}}},
        {"data past the last chunk", 5000, {256}, {1024}, {{0, 1}}},
        {"an empty chunk", 5000, {0, 256}, {1024}, {{0, 0}, {0, 1}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        BRAM_SECTOR sector;
        ASSERT_NE(sector.mgr, nullptr);
        const BYTES data = pattern(c.data_bytes, c.data_bytes);
        sector.block->set_data(ORBEX_DATA_BRAM, data.data(), c.data_bytes * 8, nullptr);
        sector.set_chunks(c.chunk_words);

        ASSERT_TRUE(sector.block->process(false));
        ASSERT_TRUE(sector.block->process(false));  // a rebuild keeps one run per chunk
        EXPECT_EQ(runs_of(*sector.block), c.runs);
        ASSERT_EQ(sector.block->get_number_of_frames(), c.frame_sizes.size());
        size_t offset = 0;
        for (uint32_t i = 0; i < c.frame_sizes.size(); ++i) {
            SCOPED_TRACE(i);
            const ORBEX_FRAME* frame = sector.block->get_frame_at(i);
            ASSERT_EQ(frame->m_segments.size(), 1u);
            const ORBEX_FRAME_SEGMENT* core = frame->get_segment(ORBEX_SEG_CORE);
            ASSERT_NE(core, nullptr);
            ASSERT_EQ(core->m_size, c.frame_sizes[i]);
            EXPECT_EQ(BYTES(core->m_data.get(), core->m_data.get() + core->m_size),
                      BYTES(data.begin() + offset, data.begin() + offset + core->m_size));
            offset += core->m_size;
        }
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), 0u);
    }
}

// The frame range of a partial build is not used: every chunk is built.
TEST(BramChunks, PartialBuildIgnoresTheRange) {
    BRAM_SECTOR sector;
    const BYTES data = pattern(5000, 1);
    sector.block->set_data(ORBEX_DATA_BRAM, data.data(), 5000 * 8, nullptr);
    sector.set_chunks({1024, 226});
    ASSERT_TRUE(sector.block->partial_process(7, 2));
    EXPECT_EQ(sector.block->get_number_of_frames(), 3u);
    EXPECT_EQ(runs_of(*sector.block), (std::vector<RUN>{{0, 2}, {2, 1}}));
}

TEST(BramChunks, NothingToFrame) {
    struct CASE {
        const char* name;
        bool pointer;
        uint32_t bits;
        std::vector<uint32_t> chunk_words;
    };
    const CASE cases[] = {
        {"no data", false, 0, {16}},
        {"no data with a size", false, 64, {16}},
        {"no chunks", true, 40000, {}},
        {"no chunks and no bytes", true, 0, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        BRAM_SECTOR sector;
        const BYTES data(5000);
        sector.block->set_data(ORBEX_DATA_BRAM, c.pointer ? data.data() : nullptr, c.bits, nullptr);
        sector.set_chunks(c.chunk_words);
        sector.block->add_frame(new ORBEX_FRAME());
        EXPECT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
        EXPECT_TRUE(sector.block->get_chunks().empty());
    }
}

// Chunks that would not fit the network buffer or that start outside the data.
TEST(BramChunks, RefusedChunks) {
    struct CASE {
        const char* name;
        uint32_t bits;
        std::vector<uint32_t> chunk_words;
        const char* text;
    };
    const char* const too_big = "data_size_bytes <= static_cast<DWORD>(NW_BUFFER_SIZE)";
    const CASE cases[] = {
        {"data of part of a word", 40, {1}, "Mismatch in user data size"},
        {"one word past a full buffer", 14340 * 8, {3585}, too_big},
        // Four times this count wraps round 32 bits to 4 bytes: it is still refused.
        {"a word count past 32-bit bytes", 5000 * 8, {0x40000001}, too_big},
        {"a chunk at the end of the data", 4096 * 8, {1024, 1}, "start_loc < user_data_bytes"},
        {"a chunk past the end of the data", 4096 * 8, {1025, 1}, "start_loc < user_data_bytes"},
        {"no bytes", 0, {1}, "start_loc < user_data_bytes"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        BRAM_SECTOR sector;
        const BYTES data(14340);
        sector.block->set_data(ORBEX_DATA_BRAM, data.data(), c.bits, nullptr);
        sector.set_chunks(c.chunk_words);
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.text);
    }
}

// The header blocks are those of the sector's element block, not the sector's own.
TEST(BramInit, HeaderBlocksOfTheElementBlock) {
    BRAM_SECTOR sector;
    ASSERT_NE(sector.mgr, nullptr);
    const ORBEX_TK_HEADERS& headers = sector.mgr->headers();
    EXPECT_EQ(static_cast<ORBEX_IBLOCK*>(headers.cnoc_block()), sector.top().get_block("CNOC_HEADER", false));
    EXPECT_EQ(static_cast<ORBEX_IBLOCK*>(headers.cnt_block()), sector.top().get_block("CNT_HEADER", false));
    EXPECT_EQ(headers.total(), 12u);

    BRAM_SPEC only_sector_headers;
    only_sector_headers.element_headers = false;
    only_sector_headers.sector_headers = true;
    EXPECT_EQ(internal_error_text([&] { BRAM_SECTOR s(only_sector_headers); }),
              "m_cnt_blk != nullptr && m_cnoc_blk != nullptr");

    BRAM_SPEC outside;
    outside.in_sector = false;
    outside.sector_headers = true;
    EXPECT_EQ(internal_error_text([&] { BRAM_SECTOR s(outside); }), "egen != nullptr");

    ORBEX_BRAM_FRAME_MGR mgr;
}

}  // namespace
