// A host's run of a CRAM sector group: a TALVIK device of four sample sectors (the
// sample sector descriptions, with the CRAM delays a group needs), the sectors'
// CRAM images processed, a group made with create_group over two DC threads,
// collected and copied out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/orbex_imblock_group.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace {

using BYTES = std::vector<uint8_t>;

const std::string SAMPLES = std::string(ORBEX_SOURCE_DIR) + "/data/devices/";
const std::string DIR = "/mem/group_end_to_end/";

// The sample device's sector CRAM: 12 image rows of 192 bits.
constexpr uint32_t IMAGE_ROWS = 12;
constexpr uint32_t IMAGE_BITS = 192;

// The delays a group's command templates read from a CRAM block.
constexpr const char* CRAM_DELAYS = R"(
  parameter { type: "LSM_DELAY_WRITE" block: "CRAM"
    element { value: 30 offset: 0 name: "CRAM_INTER_FRAME_DELAY_CONFIG_tk" }
    element { value: 40 offset: 1 name: "CRAM_INTER_ROW_DELAY_CONFIG_tk" }
    element { value: 50 offset: 2 name: "CRAM_INTER_FRAME_DELAY_PR_tk" }
    element { value: 60 offset: 3 name: "CRAM_INTER_FRAME_DELAY_SINGLE_tk" }
    element { value: 70 offset: 4 name: "CRAM_INTER_ROW_DELAY_SINGLE_tk" }
    element { value: 80 offset: 5 name: "CRAM_INTER_FRAME_DELAY_PR_SINGLE_tk" }
  }
)";

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t word_at(const BYTES& bytes, uint64_t offset) {
    if (offset + 4 > bytes.size()) {
        ADD_FAILURE() << "word at " << offset << " past " << bytes.size() << " bytes";
        return 0;
    }
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | uint32_t{bytes[offset + 3]} << 24;
}

// A different image for each sector.
BYTES sample_image(uint32_t seed) {
    BYTES image(IMAGE_ROWS * IMAGE_BITS / 8);
    uint32_t state = 0x9E3779B9u ^ seed;
    for (uint8_t& b : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    return image;
}

// Raw inflate with the compressor's 8 KB window.
BYTES inflate_raw(const BYTES& data) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -13), Z_OK);
    BYTES out;
    BYTES chunk(1024);
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int err = Z_OK;
    while (err == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        err = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
    }
    EXPECT_EQ(err, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

// The DC-thread stream of a CRAM thread without firmware, PR or flagged sectors: per
// frame of each block in turn, a data record (channel 0, frame type 1, the block's
// position as thread code) and the frame's bytes zero-filled to 8-byte units.
BYTES expected_stream(const std::vector<ORBEX_DBLOCK*>& blocks) {
    BYTES stream;
    for (uint32_t code = 0; code < blocks.size(); ++code) {
        ORBEX_DBLOCK& block = *blocks[code];
        for (uint32_t f = 0; f < block.get_number_of_frames(); ++f) {
            const uint32_t size = block.get_frame_size(f);
            // COMP_FRAME_HDR: CH 0-4, FRTYPE 5-7, ULEN 8-23, S4 24, THR 25-27; word 1 empty.
            const uint32_t header = 1u << 5 | ((size + 3) / 4) << 8 | code << 25;
            for (uint32_t i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(header >> (8 * i)));
            stream.insert(stream.end(), 4, 0);
            BYTES frame(size);
            EXPECT_EQ(block.get_frame_data(f, frame.data()), size);
            frame.resize((size + 7) / 8 * 8);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
    }
    return stream;
}

// The frames of the thread's blocks back to back.
BYTES expected_frames(const std::vector<ORBEX_DBLOCK*>& blocks) {
    BYTES frames;
    for (ORBEX_DBLOCK* block : blocks) {
        for (uint32_t f = 0; f < block->get_number_of_frames(); ++f) {
            BYTES frame(block->get_frame_size(f));
            block->get_frame_data(f, frame.data());
            frames.insert(frames.end(), frame.begin(), frame.end());
        }
    }
    return frames;
}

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
        std::string family = spec.family_text();
        family.insert(family.rfind('}'), TK_COMP_FRAME_HDR_BLOCK_TEXT);
        std::string sector_device = file_text(SAMPLES + "tk_sector_f1.ddb");
        sector_device.insert(sector_device.rfind('}'), CRAM_DELAYS);

        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "family", family));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "device", spec.device_text()));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "talvik_sector_family_devdb",
                                                     file_text(SAMPLES + "talvik_sector_family_devdb.ddb")));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "tk_sector_f1", sector_device));
    }
    static void TearDownTestSuite() {
        for (const char* name : {"family", "device", "talvik_sector_family_devdb", "tk_sector_f1"})
            DEVDB_DATA_SERVER::unregister(DIR + name);
    }
};

// The host's run, with or without compression of the threads' streams.
void run_cram_group(bool compress) {
    ORBEX_GEN gen;
    gen.set_family_pcf(DIR + "family");
    gen.set_device_pcf(DIR + "device");
    // The descriptions are registered in memory, not files on disk.
    ASSERT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);

    // Thread t holds the sectors of row t.
    std::vector<BYTES> images;
    std::vector<ORBEX_IMBLOCK*> sectors;
    std::vector<ORBEX_DBLOCK*> blocks[2];
    for (uint32_t i = 0; i < 4; ++i) {
        ORBEX_IMBLOCK* sector = gen.get_meta_block("SECTOR_ARRAY", i % 2, i / 2);
        ASSERT_NE(sector, nullptr);
        sectors.push_back(sector);
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(sector->generator()->get_block("CRAM", false));
        ASSERT_NE(block, nullptr);
        images.push_back(sample_image(i));
        block->set_data(ORBEX_DATA_CRAM, images.back().data(), IMAGE_ROWS * IMAGE_BITS, nullptr);
        blocks[i / 2].push_back(block);
    }
    ASSERT_TRUE(gen.do_all_blocks());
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
            EXPECT_EQ(inflate_raw(BYTES(data.begin(), data.end() - 8)), expected_stream(blocks[t]));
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
        EXPECT_EQ(word_at(descriptor, at), 22u);
        EXPECT_EQ(word_at(descriptor, at + 4), 32u);
        EXPECT_EQ(word_at(descriptor, at + 8), i / 2 + 1);
        EXPECT_EQ(word_at(descriptor, at + 16) & 0xFFFF, cnoc_x[i] | cnoc_y[i] << 8);
        EXPECT_EQ(word_at(descriptor, at + 28), 0x1008u);
    }
    const uint64_t action = 4 * 32 + 12;
    EXPECT_EQ(word_at(descriptor, 4 * 32), 24u);
    EXPECT_EQ(word_at(descriptor, action), 23u);
    // Each thread's data fits one page.
    const uint32_t pages = 2;
    EXPECT_LE(group->get_thread_size(0), 4096u);
    EXPECT_LE(group->get_thread_size(1), 4096u);
    EXPECT_EQ(word_at(descriptor, action + 8), pages);
    EXPECT_EQ(word_at(descriptor, action + 16), 1u);  // CRAM group kind
    EXPECT_EQ(word_at(descriptor, action + 24), 2u);  // thread 0's sector threads
    EXPECT_EQ(group->get_group_full_size(), descriptor_size + pages * 4096);

    // The group data: thread 0's page, then thread 1's page.
    BYTES group_data(2 * 4096, 0xEE);
    group->get_group_data(group_data.data(), static_cast<uint32_t>(group_data.size()));
    if (compress) {
        for (uint32_t t = 0; t < 2; ++t) {
            EXPECT_EQ(BYTES(group_data.begin() + 4096 * t, group_data.begin() + 4096 * t + thread_data[t].size()),
                      thread_data[t]);
        }
    } else {
        EXPECT_EQ(group_data, BYTES(2 * 4096, 0xEE));
    }
}

TEST_F(GroupEndToEnd, CompressedCramGroupOfTwoThreads) { run_cram_group(true); }

TEST_F(GroupEndToEnd, UncompressedCramGroupOfTwoThreads) { run_cram_group(false); }

}  // namespace
