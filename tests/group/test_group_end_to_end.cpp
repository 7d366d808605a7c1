// A host's run of a CRAM sector group: a TALVIK device of sectors with CRAM images,
// the images processed, a group made with create_group over two DC threads, collected
// and copied out. Four sample sectors whose threads fit one page each; and three
// sectors of a large CRAM whose threads span several pages, read back the way the
// device reads them (descriptor, page bitmap, interleaved pages, inflated streams).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/orbex_imblock_group.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/fixtures/env_setting.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_cram_sector.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/tk_group_readback.h"
#include "tests/fixtures/tk_header_blocks.h"
#include "tests/group/test_no_threads.h"

namespace {

const std::string SAMPLES = std::string(ORBEX_SOURCE_DIR) + "/data/devices/";

// The delays a group's command templates read from a CRAM block: the elements of its
// LSM_DELAY_WRITE parameter.
constexpr const char* CRAM_DELAYS = R"(
    element { value: 30 offset: 0 name: "CRAM_INTER_FRAME_DELAY_CONFIG_tk" }
    element { value: 40 offset: 1 name: "CRAM_INTER_ROW_DELAY_CONFIG_tk" }
    element { value: 50 offset: 2 name: "CRAM_INTER_FRAME_DELAY_PR_tk" }
    element { value: 60 offset: 3 name: "CRAM_INTER_FRAME_DELAY_SINGLE_tk" }
    element { value: 70 offset: 4 name: "CRAM_INTER_ROW_DELAY_SINGLE_tk" }
    element { value: 80 offset: 5 name: "CRAM_INTER_FRAME_DELAY_PR_SINGLE_tk" }
)";

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Registers, under `dir`, a TALVIK device of "f1" sectors: the top family (the group's
// header blocks and the stream's record header), the top device, and the sector family
// and device that the sectors find next to the family.
void register_device(const std::string& dir, const TK_GROUP_SPEC& spec, const std::string& sector_family,
                     const std::string& sector_device) {
    std::string family = spec.family_text();
    family.insert(family.rfind('}'), TK_COMP_FRAME_HDR_BLOCK_TEXT);
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(dir + "family", family));
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(dir + "device", spec.device_text()));
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(dir + "talvik_sector_family_devdb", sector_family));
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(dir + "tk_sector_f1", sector_device));
}
void unregister_device(const std::string& dir) {
    for (const char* name : {"family", "device", "talvik_sector_family_devdb", "tk_sector_f1"})
        DEVDB_DATA_SERVER::unregister(dir + name);
}

// A different image for each sector.
BYTES sample_image(uint32_t bytes, uint32_t seed) {
    BYTES image(bytes);
    uint32_t state = 0x9E3779B9u ^ seed;
    for (uint8_t& b : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    return image;
}

// The device registered under `dir`, loaded, every sector of its width x height grid
// given an image of `image_bits` and (unless `process` is false) processed. Sectors and
// their CRAM blocks are listed row by row.
struct PROCESSED_GRID {
    PROCESSED_GRID(const std::string& dir, uint32_t width, uint32_t height, uint32_t image_bits, bool process = true) {
        gen.set_family_pcf(dir + "family");
        gen.set_device_pcf(dir + "device");
        // The descriptions are registered in memory, not files on disk.
        if (gen.process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) {
            ADD_FAILURE() << "loading failed";
            return;
        }
        for (uint32_t i = 0; i < width * height; ++i) {
            ORBEX_IMBLOCK* sector = gen.get_meta_block("SECTOR_ARRAY", i % width, i / width);
            auto* block = sector ? dynamic_cast<ORBEX_DBLOCK*>(sector->generator()->get_block("CRAM", false)) : nullptr;
            if (block == nullptr) {
                ADD_FAILURE() << "no CRAM block in sector " << i;
                return;
            }
            images.push_back(sample_image(image_bits / 8, i));
            block->set_data(ORBEX_DATA_CRAM, images.back().data(), image_bits, nullptr);
            sectors.push_back(sector);
            blocks.push_back(block);
        }
        if (process) {
            EXPECT_TRUE(gen.do_all_blocks());
        }
    }

    ORBEX_GEN gen;
    std::vector<BYTES> images;
    std::vector<ORBEX_IMBLOCK*> sectors;
    std::vector<ORBEX_DBLOCK*> blocks;
};

// The frames of the thread's blocks back to back.
BYTES expected_frames(const std::vector<ORBEX_DBLOCK*>& blocks) {
    BYTES frames;
    for (ORBEX_DBLOCK* block : blocks) {
        for (const BYTES& frame : frames_of(*block)) frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

// The sample device's sector CRAM: 12 image rows of 192 bits.
constexpr uint32_t SAMPLE_IMAGE_BITS = 12 * 192;
const std::string SAMPLE_DIR = "/mem/group_end_to_end/";

class GroupEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A 2 x 2 grid of sample "f1" sectors at CNOC columns 1 and 2, rows 0 and 1;
        // each IP row holds one frame.
        TK_GROUP_SPEC spec;
        spec.sector_params["ARRAY_COUNT"] = "values: [2, 2]";
        spec.sector_params["ARRAY_TYPE"] = "values: [2, 2, 2, 2]";
        spec.sector_args["CNOC_ADDRESSES"] = "width: 3 values: [1, 0, 0, 2, 0, 0, 1, 1, 0, 2, 1, 0]";
        spec.sector_args["BROW_SIZE"] = "width: 1 values: [12]";
        spec.sector_args["BROW_FRAME_SIZE"] = "width: 1 values: [1]";
        std::string sector_device = file_text(SAMPLES + "tk_sector_f1.ddb");
        sector_device.insert(
            sector_device.rfind('}'),
            std::string("parameter { type: \"LSM_DELAY_WRITE\" block: \"CRAM\"") + CRAM_DELAYS + "}\n");
        register_device(SAMPLE_DIR, spec, file_text(SAMPLES + "talvik_sector_family_devdb.ddb"), sector_device);
    }
    static void TearDownTestSuite() { unregister_device(SAMPLE_DIR); }
};

// The host's run, with or without compression of the threads' streams.
void run_cram_group(bool compress) {
    PROCESSED_GRID grid(SAMPLE_DIR, 2, 2, SAMPLE_IMAGE_BITS);
    ASSERT_EQ(grid.blocks.size(), 4u);
    ORBEX_GEN& gen = grid.gen;
    const std::vector<ORBEX_IMBLOCK*>& sectors = grid.sectors;
    // Thread t holds the sectors of row t.
    const std::vector<ORBEX_DBLOCK*> blocks[2] = {{grid.blocks[0], grid.blocks[1]}, {grid.blocks[2], grid.blocks[3]}};
    gen.get_mgr_param()->group_compress = compress;

    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
    ASSERT_NE(group, nullptr);
    group->set_group_type("CRAM", "");
    for (uint32_t i = 0; i < 4; ++i) group->add_mblock(sectors[i], i / 2);
    group->collect_data(false);

    // The threads' data.
    std::vector<BYTES> thread_data;
    for (uint32_t t = 0; t < 2; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        ASSERT_TRUE(group->is_thread_active(t));
        const uint32_t size = group->get_thread_size(t);
        if (compress) {
            BYTES data(size);
            group->get_thread_data(data.data(), size, t);
            // The deflate stream closes with eight zero bytes.
            ASSERT_GT(size, 8u);
            EXPECT_EQ(BYTES(data.end() - 8, data.end()), BYTES(8, 0));
            // The stream: the records of each block's frames, block after block.
            std::vector<std::vector<BYTES>> block_frames;
            for (ORBEX_DBLOCK* block : blocks[t]) block_frames.push_back(frames_of(*block));
            const INFLATED_THREAD inflated = inflate_thread(data);
            EXPECT_EQ(inflated.thread_bytes, size);
            EXPECT_EQ(inflated.stream, plain_cram_stream(block_frames));
            thread_data.push_back(data);
        } else {
            // Without compression the thread's size is its blocks' bytes, delivered bare.
            const BYTES frames = expected_frames(blocks[t]);
            EXPECT_EQ(size, frames.size());
            BYTES data(frames.size() + 16, 0xEE);
            group->get_thread_data(data.data(), static_cast<uint32_t>(data.size()), t);
            EXPECT_EQ(BYTES(data.begin(), data.begin() + frames.size()), frames);
            EXPECT_EQ(data[frames.size()], 0xEE);
        }
    }

    // The descriptor: per block a CNOC send (28 bytes and the 4-byte write command) to
    // its thread's CNOC target and its sector, one delay, then the group action.
    const uint32_t descriptor_size = group->get_group_descriptor_size();
    BYTES descriptor(descriptor_size);
    group->get_group_descriptor_data(descriptor.data(), descriptor_size);
    const uint32_t cnoc_x[] = {1, 2, 1, 2};
    const uint32_t cnoc_y[] = {0, 0, 1, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const uint64_t at = 32 * i;
        EXPECT_EQ(u32_at(descriptor, at), 22u);
        EXPECT_EQ(u32_at(descriptor, at + 4), 32u);
        EXPECT_EQ(u32_at(descriptor, at + 8), i / 2 + 1);
        EXPECT_EQ(u32_at(descriptor, at + 16) & 0xFFFF, cnoc_x[i] | cnoc_y[i] << 8);
        EXPECT_EQ(u32_at(descriptor, at + 28), 0x1008u);
    }
    const uint64_t action = 4 * 32 + 12;
    EXPECT_EQ(u32_at(descriptor, 4 * 32), 24u);
    EXPECT_EQ(u32_at(descriptor, action), 23u);
    // Each thread's data fits one page.
    const uint32_t pages = 2;
    EXPECT_LE(group->get_thread_size(0), 4096u);
    EXPECT_LE(group->get_thread_size(1), 4096u);
    EXPECT_EQ(u32_at(descriptor, action + 8), pages);
    EXPECT_EQ(u32_at(descriptor, action + 16), 1u);  // CRAM group kind
    EXPECT_EQ(u32_at(descriptor, action + 24), 2u);  // thread 0's sector threads
    EXPECT_EQ(group->get_group_full_size(), descriptor_size + pages * 4096);

    // The group data: thread 0's page, then thread 1's page.
    BYTES group_data(2 * 4096, 0xEE);
    group->get_group_data(group_data.data(), static_cast<uint32_t>(group_data.size()));
    if (compress) {
        for (uint32_t t = 0; t < 2; ++t) {
            const auto page = group_data.begin() + 4096 * t;
            EXPECT_EQ(BYTES(page, page + thread_data[t].size()), thread_data[t]);
            // The rest of a partial page is zero, not what the buffer held.
            EXPECT_EQ(BYTES(page + thread_data[t].size(), page + 4096), BYTES(4096 - thread_data[t].size(), 0));
        }
    } else {
        EXPECT_EQ(group_data, BYTES(2 * 4096, 0xEE));
    }
}

TEST_F(GroupEndToEnd, CompressedCramGroupOfTwoThreads) {
    run_cram_group(true);
}

TEST_F(GroupEndToEnd, UncompressedCramGroupOfTwoThreads) {
    run_cram_group(false);
}

// Collected before its sectors were processed, a group would carry no frame and still
// look complete: it is refused, naming the sector as every output does (its CNOC address
// here is x 1, y 0) and its block; processed, it collects.
TEST_F(GroupEndToEnd, SectorsMustBeProcessedBeforeCollecting) {
    PROCESSED_GRID grid(SAMPLE_DIR, 2, 2, SAMPLE_IMAGE_BITS, false);
    ASSERT_EQ(grid.sectors.size(), 4u);
    grid.gen.get_mgr_param()->group_compress = 1;
    const auto collect = [&grid] {
        std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(grid.gen.create_group());
        group->set_group_type("CRAM", "");
        for (uint32_t i = 0; i < 4; ++i) group->add_mblock(grid.sectors[i], i / 2);
        group->collect_data(false);
    };
    EXPECT_EQ(internal_error_text(collect),
              "Block group DC thread 0 member 0, sector SECTOR_ARRAYX0Y0: its CRAM block was never "
              "processed; process the sectors before collect_data");
    ASSERT_TRUE(grid.gen.do_all_blocks());
    EXPECT_EQ(internal_error_text(collect), NO_INTERNAL_ERROR);
}

// Sectors whose CRAM block is marked to skip process to no frames: that is their
// result, so the group collects them, and its uncompressed threads carry nothing.
TEST_F(GroupEndToEnd, SkippedSectorsCollectToEmptyThreads) {
    PROCESSED_GRID grid(SAMPLE_DIR, 2, 2, SAMPLE_IMAGE_BITS, false);
    ASSERT_EQ(grid.sectors.size(), 4u);
    for (ORBEX_IMBLOCK* sector : grid.sectors) sector->generator()->skip_block_processing("CRAM");
    ASSERT_TRUE(grid.gen.do_all_blocks());
    for (ORBEX_DBLOCK* block : grid.blocks) EXPECT_EQ(block->get_number_of_frames(), 0u);

    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(grid.gen.create_group());
    group->set_group_type("CRAM", "");
    for (uint32_t i = 0; i < 4; ++i) group->add_mblock(grid.sectors[i], i / 2);
    EXPECT_EQ(internal_error_text([&] { group->collect_data(false); }), NO_INTERNAL_ERROR);
    EXPECT_EQ(group->get_thread_size(0), 0u);
    EXPECT_EQ(group->get_thread_size(1), 0u);
}

// Three sectors of a large CRAM: 65 rows of 2048 bits, the last a spare row, so 64
// frames that each carry two runs of 1024 image bits. Random images barely compress,
// so each sector's frames fill about five 4096-byte pages. Thread 0 holds sector 0 and
// thread 1 sectors 1 and 2, so the threads end with different page counts.
constexpr uint32_t LARGE_ROWS = 65;
constexpr uint32_t LARGE_BITS = 2048;
constexpr uint32_t LARGE_SECTORS = 3;
constexpr uint32_t LARGE_SECTOR_THREAD[LARGE_SECTORS] = {0, 1, 1};
constexpr uint32_t LARGE_CNOC_X[LARGE_SECTORS] = {1, 2, 3};
constexpr uint32_t LARGE_DR1_BITS = 1024;
const std::string LARGE_DIR = "/mem/group_end_to_end_pages/";

// The device's CRAM literal list: a permutation of the byte values.
uint32_t literal(uint32_t position) {
    return (position * 167 + 13) & 0xFF;
}

TK_CRAM_SPEC large_cram() {
    TK_CRAM_SPEC spec;
    spec.params["CRAM_FRAME_COUNT"] = "values: [" + std::to_string(LARGE_ROWS) + "]";
    spec.params["CRAM_BIT_COUNT"] = "values: [" + std::to_string(LARGE_BITS) + "]";
    spec.params["DRAS"] = "values: [1024, " + std::to_string(LARGE_DR1_BITS) + "]";
    spec.params["LSM_DELAY_WRITE"] = CRAM_DELAYS;
    // Row 64, the last, is the spare row; rows 0 to 63 are bitstream frames 0 to 63.
    const std::string frames = std::to_string(LARGE_ROWS - 1);
    spec.args["CRAM_SPARE_ROWS"] = "width: 2 values: [" + frames + ", " + frames + "]";
    spec.args["CRAM_SOF_FRAME_TO_BS_FRAME_MAP"] = "width: " + std::to_string(LARGE_ROWS) +
                                                  " run { start: 0 count: " + frames +
                                                  " } run { start: 0xFFFFFFFF step: 0 count: 1 }";
    spec.args["CRAM_BS_FRAME_TO_SOF_FRAME_MAP"] = "width: " + frames + " run { start: 0 count: " + frames + " }";
    const std::string identity =
        "width: " + std::to_string(LARGE_BITS) + " run { start: 0 count: " + std::to_string(LARGE_BITS) + " }";
    spec.args["SOF_TO_RBF_MAP"] = identity;
    spec.args["RBF_TO_SOF_MAP"] = identity;
    return spec;
}

class GroupEndToEndPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TK_GROUP_SPEC spec;
        spec.sector_params["ARRAY_COUNT"] = "values: [3, 1]";
        spec.sector_params["ARRAY_TYPE"] = "values: [2, 2, 2]";
        std::string literals = "values: [";
        for (uint32_t k = 0; k < 256; ++k) literals += std::to_string(literal(k)) + (k < 255 ? ", " : "]");
        // The CRAM codebook, which is also the list the stream's literals are remapped by.
        spec.sector_params["GZIP_KORLAN_LITERALS_CRAM"] = literals;
        spec.sector_args["CNOC_ADDRESSES"] = "width: 3 values: [1, 0, 0, 2, 0, 0, 3, 0, 0]";
        spec.sector_args["BROW_SIZE"] = "width: 1 values: [" + std::to_string(LARGE_ROWS - 1) + "]";
        spec.sector_args["BROW_FRAME_SIZE"] = "width: 1 values: [1]";
        const TK_CRAM_SPEC sector = large_cram();
        register_device(LARGE_DIR, spec, sector.family_text(), sector.device_text());
    }
    static void TearDownTestSuite() { unregister_device(LARGE_DIR); }
};

// Bytes of one DC parameter record: the fixture's DC_THREAD_PARAMS block.
uint32_t dc_param_bytes() {
    for (const TK_GROUP_HEADER_BLOCK& block : TK_GROUP_HEADER_BLOCKS)
        if (std::string(block.name) == "DC_THREAD_PARAMS") return block.words * 4;
    return 0;
}

// The large device's sectors processed, their groups compressed, with or without the
// literal remap.
std::unique_ptr<PROCESSED_GRID> large_grid(bool remap) {
    auto grid = std::make_unique<PROCESSED_GRID>(LARGE_DIR, LARGE_SECTORS, 1, LARGE_ROWS * LARGE_BITS);
    grid->gen.get_mgr_param()->group_compress = 1;
    grid->gen.get_mgr_param()->codebook_remap = remap;
    return grid;
}

// With the literal remap off and on: the stream bytes go through the device's literal
// table before deflating when the remap is on, and the descriptor says so (flag 8).
TEST_F(GroupEndToEndPages, DescriptorBitmapAndPagesGiveBackEveryFrame) {
    for (const bool remap : {false, true}) {
        SCOPED_TRACE(remap ? "literal remap" : "no literal remap");
        const std::unique_ptr<PROCESSED_GRID> grid = large_grid(remap);
        ASSERT_EQ(grid->blocks.size(), LARGE_SECTORS);

        std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(grid->gen.create_group());
        ASSERT_NE(group, nullptr);
        group->set_group_type("CRAM", "");
        std::vector<std::vector<BYTES>> thread_frames[GROUP_DC_THREADS];
        for (uint32_t i = 0; i < LARGE_SECTORS; ++i) {
            group->add_mblock(grid->sectors[i], LARGE_SECTOR_THREAD[i]);
            thread_frames[LARGE_SECTOR_THREAD[i]].push_back(frames_of(*grid->blocks[i]));
        }
        group->collect_data(false);

        uint32_t pages[GROUP_DC_THREADS];
        for (uint32_t t = 0; t < GROUP_DC_THREADS; ++t) {
            pages[t] = (group->get_thread_size(t) + GROUP_PAGE_BYTES - 1) / GROUP_PAGE_BYTES;
            // What this test is about: every thread spans several pages.
            ASSERT_GE(pages[t], 3u) << "thread " << t;
        }
        ASSERT_GT(pages[1], pages[0]);
        const uint32_t total_pages = pages[0] + pages[1];

        BYTES descriptor(group->get_group_descriptor_size());
        group->get_group_descriptor_data(descriptor.data(), static_cast<uint32_t>(descriptor.size()));
        EXPECT_EQ(group->get_group_full_size(), descriptor.size() + uint64_t{total_pages} * GROUP_PAGE_BYTES);
        const GROUP_ACTION action = read_group_action(descriptor, dc_param_bytes());

        // Pre-actions: per block, thread 0's then thread 1's, a CNOC send of the 4-byte
        // write command to its thread's CNOC target and its sector; then one delay.
        const std::vector<DEVICE_ACTION> pre = device_actions(descriptor, 0, action.at);
        ASSERT_EQ(pre.size(), LARGE_SECTORS + 1);
        for (uint32_t i = 0; i < LARGE_SECTORS; ++i) {
            SCOPED_TRACE("pre-action " + std::to_string(i));
            EXPECT_EQ(pre[i].code, ACTION_CNOC_SEND);
            EXPECT_EQ(pre[i].bytes, 32u);
            EXPECT_EQ(u32_at(descriptor, pre[i].at + 8), LARGE_SECTOR_THREAD[i] + 1);
            EXPECT_EQ(u32_at(descriptor, pre[i].at + 16) & 0xFFFF, LARGE_CNOC_X[i]);
            EXPECT_EQ(u32_at(descriptor, pre[i].at + 28), 0x1008u);
        }
        EXPECT_EQ(pre.back().code, ACTION_CNOC_DELAY);

        // The group action: its body runs to the end of the page bitmap.
        EXPECT_EQ(action.body_bytes, action.end - action.at);
        EXPECT_EQ(action.total_pages, total_pages);
        EXPECT_EQ(action.flags, remap ? 8u : 0u);
        EXPECT_EQ(action.kind, 1u);
        EXPECT_EQ(action.reserved, 0u);
        EXPECT_EQ(action.threads[0].sector_threads, 1u);
        EXPECT_EQ(action.threads[1].sector_threads, 2u);
        for (const GROUP_THREAD_FIELDS& thread : action.threads) EXPECT_EQ(thread.brow_word, (LARGE_ROWS - 1) << 8 | 1);
        EXPECT_EQ(action.page_bitmap, expected_page_bitmap(pages[0], pages[1]));

        // Post-actions: per block a CNOC send of its DR1's bytes; they end the descriptor.
        const std::vector<DEVICE_ACTION> post = device_actions(descriptor, action.end, descriptor.size());
        ASSERT_EQ(post.size(), LARGE_SECTORS);
        for (const DEVICE_ACTION& send : post) {
            EXPECT_EQ(send.code, ACTION_CNOC_SEND);
            EXPECT_EQ(send.bytes, 28 + LARGE_DR1_BITS / 8);
        }
        EXPECT_EQ(post.back().at + post.back().bytes, descriptor.size());

        // The pages, sorted back into the threads by the bitmap, start with each
        // thread's compressed stream; inflated (and mapped back through the literal
        // list), each stream holds the records of its blocks' frames.
        BYTES group_data(uint64_t{total_pages} * GROUP_PAGE_BYTES, 0xEE);
        group->get_group_data(group_data.data(), static_cast<uint32_t>(group_data.size()));
        const auto threads = thread_pages(group_data, action.page_bitmap, total_pages);
        for (uint32_t t = 0; t < GROUP_DC_THREADS; ++t) {
            SCOPED_TRACE("thread " + std::to_string(t));
            const uint32_t size = group->get_thread_size(t);
            ASSERT_EQ(threads[t].size(), uint64_t{pages[t]} * GROUP_PAGE_BYTES);
            BYTES thread_data(size);
            group->get_thread_data(thread_data.data(), size, t);
            EXPECT_EQ(BYTES(threads[t].begin(), threads[t].begin() + size), thread_data);

            INFLATED_THREAD inflated = inflate_thread(threads[t]);
            EXPECT_EQ(inflated.thread_bytes, size);
            if (remap) {
                for (uint8_t& b : inflated.stream) b = static_cast<uint8_t>(literal(b));
            }
            EXPECT_EQ(inflated.stream, plain_cram_stream(thread_frames[t]));
        }
    }
}

// What a host copies out of a collected group.
struct GROUP_COPY {
    BYTES descriptor;
    BYTES data;
    BYTES threads[GROUP_DC_THREADS];
};

GROUP_COPY collect_and_copy(PROCESSED_GRID& grid) {
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(grid.gen.create_group());
    GROUP_COPY copy;
    if (group == nullptr) {
        ADD_FAILURE() << "no group";
        return copy;
    }
    group->set_group_type("CRAM", "");
    for (uint32_t i = 0; i < LARGE_SECTORS; ++i) group->add_mblock(grid.sectors[i], LARGE_SECTOR_THREAD[i]);
    group->collect_data(false);
    copy.descriptor.resize(group->get_group_descriptor_size());
    group->get_group_descriptor_data(copy.descriptor.data(), static_cast<uint32_t>(copy.descriptor.size()));
    copy.data.resize(group->get_group_full_size() - copy.descriptor.size());
    group->get_group_data(copy.data.data(), static_cast<uint32_t>(copy.data.size()));
    for (uint32_t t = 0; t < GROUP_DC_THREADS; ++t) {
        copy.threads[t].resize(group->get_thread_size(t));
        group->get_thread_data(copy.threads[t].data(), static_cast<uint32_t>(copy.threads[t].size()), t);
    }
    return copy;
}

// Both threads' streams are deflated at once when two or more workers are asked for;
// the bytes a host copies out never depend on it.
TEST_F(GroupEndToEndPages, SameBytesForEveryDeflateWorkerCount) {
    struct CASE {
        const char* name;
        const char* ini;  // orbex_deflate_workers; null: absent
        const char* env;  // ORBEX_DEFLATE_WORKERS; null: unset
    };
    const CASE cases[] = {
        {"INI 2", "2", nullptr},
        {"INI 3", "3", nullptr},
        {"default", nullptr, nullptr},
        {"environment 2 over INI 1", "1", "2"},
        {"environment 3 over INI 1", "1", "3"},
        {"environment 1 over INI 2", "2", "1"},
    };
    for (const bool remap : {false, true}) {
        SCOPED_TRACE(remap ? "literal remap" : "no literal remap");
        const std::unique_ptr<PROCESSED_GRID> grid = large_grid(remap);
        ASSERT_EQ(grid->blocks.size(), LARGE_SECTORS);

        cfg_set_override("orbex_deflate_workers", "1");
        const GROUP_COPY one_worker = [&] {
            const ENV_SETTING env("ORBEX_DEFLATE_WORKERS", nullptr);
            return collect_and_copy(*grid);
        }();
        ASSERT_FALSE(one_worker.threads[1].empty());
        for (const CASE& c : cases) {
            SCOPED_TRACE(c.name);
            cfg_clear_overrides();
            if (c.ini != nullptr) cfg_set_override("orbex_deflate_workers", c.ini);
            const ENV_SETTING env("ORBEX_DEFLATE_WORKERS", c.env);
            const GROUP_COPY copy = collect_and_copy(*grid);
            EXPECT_EQ(copy.descriptor, one_worker.descriptor);
            EXPECT_EQ(copy.data, one_worker.data);
            for (uint32_t t = 0; t < GROUP_DC_THREADS; ++t) EXPECT_EQ(copy.threads[t], one_worker.threads[t]) << t;
        }
        cfg_clear_overrides();
    }
}

// With no worker count set, processing the sectors and building, compressing and
// copying out a group start no thread; asked for two workers, the group starts them,
// which shows that a started thread is seen.
TEST_F(GroupEndToEndPages, NoSettingStartsNoThread) {
    struct CASE {
        const char* env;  // ORBEX_DEFLATE_WORKERS; null: unset
        NO_THREADS_END end;
    };
    const CASE cases[] = {{nullptr, NO_THREADS_END::DONE}, {"2", NO_THREADS_END::THREAD_STARTED}};
    cfg_clear_overrides();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.env != nullptr ? c.env : "no setting");
        const ENV_SETTING env("ORBEX_DEFLATE_WORKERS", c.env);
        const NO_THREADS_END end = run_without_threads([] {
            const std::unique_ptr<PROCESSED_GRID> grid = large_grid(false);
            const GROUP_COPY copy = collect_and_copy(*grid);
            EXPECT_FALSE(copy.threads[1].empty());
        });
        if (end == NO_THREADS_END::UNAVAILABLE) GTEST_SKIP() << "no seccomp filter can be installed here";
        EXPECT_EQ(end, c.end);
    }
}

// A thread whose stream cannot be laid out ends collect_data with the same internal
// error whether or not the other thread's deflate is running on a worker meanwhile.
TEST_F(GroupEndToEndPages, ThreadFailureReachesTheCallerForEveryWorkerCount) {
    const std::unique_ptr<PROCESSED_GRID> grid = large_grid(false);
    ASSERT_EQ(grid->blocks.size(), LARGE_SECTORS);
    // A settings block is no data block: laying out its thread's stream fails.
    ORBEX_IBLOCK* settings = grid->gen.get_block("ACTION_HDR", false);
    ASSERT_NE(settings, nullptr);
    for (const char* workers : {"1", "2", "3"}) {
        for (uint32_t failing : {0u, 1u}) {
            SCOPED_TRACE(std::string(workers) + " workers, thread " + std::to_string(failing) + " failing");
            cfg_set_override("orbex_deflate_workers", workers);
            const ENV_SETTING env("ORBEX_DEFLATE_WORKERS", nullptr);
            std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(grid->gen.create_group());
            ASSERT_NE(group, nullptr);
            group->set_group_type("CRAM", "");
            group->add_dblock(grid->blocks[0], 1 - failing);
            group->add_dblock(settings, failing);
            EXPECT_EQ(internal_error_text([&] { group->collect_data(false); }), "bl != nullptr");
        }
    }
    cfg_clear_overrides();
}

}  // namespace
