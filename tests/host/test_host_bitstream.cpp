// The sample host's run on the sample TALVIK device with sector CRAM images: its
// binary bitstream read back the way the device reads it. The hash blocks are walked
// and every digest checked against SHA-256 of the block it covers; the route codes
// sort the other blocks into the group's descriptor and data; the descriptor's page
// bitmap sorts the data pages into the two DC threads, whose inflated streams must
// carry the frames of the sectors' own dumps.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_imblock_group.h"
#include "orbex/orbex_itop_bitstream.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/tk_group_readback.h"

extern char** environ;

namespace {

const std::string SAMPLES = std::string(ORBEX_SOURCE_DIR) + "/data/devices/";

// The top bitstream's block size: every field the host writes is one block.
constexpr uint32_t BLOCK_BYTES = 4096;
constexpr uint32_t DIGEST_BYTES = SHA256_DIGEST_LENGTH;
constexpr uint32_t ROUTE_HASH = 2;
// The routing codes the sample host gives the group's descriptor and its data pages.
constexpr uint32_t ROUTE_DESCRIPTOR = 0;
constexpr uint32_t ROUTE_DATA = 1;
// One DC parameter record: the sample family's DC_THREAD_PARAMS block of 10 words.
constexpr uint32_t DC_PARAM_BYTES = 40;
// The sample device's sector grid is 2 x 1; the host numbers sectors row by row.
constexpr uint32_t GRID_COLUMNS = 2;

// Runs the host with `args`, its standard output into `out`; the exit code, or -1.
int run_host(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv{const_cast<char*>(ORBEX_HOST)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, ORBEX_HOST, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

BYTES file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return BYTES(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The CRAM frames of a sector's text dump, in order: a frame's lines of 16-bit words
// start at the line commented "CRAM - Index i - n Bytes" and run to the next comment;
// each line shows its bytes from the last to the first.
std::vector<BYTES> cram_frames_of_dump(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<BYTES> frames;
    std::vector<uint32_t> declared;
    bool in_frame = false;
    for (std::string line; std::getline(in, line);) {
        const size_t comment = line.find("\t// ");
        if (comment != std::string::npos) {
            unsigned index = 0;
            unsigned bytes = 0;
            in_frame = std::sscanf(line.c_str() + comment + 4, "CRAM - Index %u - %u Bytes", &index, &bytes) == 2;
            if (in_frame) {
                EXPECT_EQ(index, frames.size()) << path;
                frames.emplace_back();
                declared.push_back(bytes);
            }
        }
        if (!in_frame) continue;
        const std::string digits = line.substr(0, comment);
        if (digits.size() % 2 != 0 || digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
            ADD_FAILURE() << path << ": " << line;
            return {};
        }
        for (size_t at = digits.size(); at >= 2; at -= 2)
            frames.back().push_back(static_cast<uint8_t>(std::stoul(digits.substr(at - 2, 2), nullptr, 16)));
    }
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].size(), declared[i]) << path << " frame " << i;
    return frames;
}

BYTES block_of(const BYTES& bitstream, uint32_t index) {
    const auto from = bitstream.begin() + static_cast<ptrdiff_t>(uint64_t{index} * BLOCK_BYTES);
    return BYTES(from, from + BLOCK_BYTES);
}

// Checks the hash block at `index` (header, digests of the blocks it covers, zeros after its
// route codes) and appends its route codes; returns the number of digests.
uint32_t check_hash_block(const BYTES& bitstream, uint32_t index, std::vector<uint32_t>& routes) {
    const BYTES block = block_of(bitstream, index);
    const uint32_t digests = u32_at(block, 8);
    const uint32_t route_count = u32_at(block, 12);
    EXPECT_EQ(u32_at(block, 0), 1u);
    EXPECT_EQ(u32_at(block, 4), 16 + digests * DIGEST_BYTES + (route_count + 15) / 16 * 4);
    const uint64_t codes_at = 16 + uint64_t{digests} * DIGEST_BYTES;
    const uint64_t codes_end = codes_at + (route_count + 3) / 4;
    if (digests == 0 || codes_end > BLOCK_BYTES || index + uint64_t{digests} >= bitstream.size() / BLOCK_BYTES) {
        ADD_FAILURE() << "hash block " << index << ": " << digests << " digests, " << route_count << " routes";
        return 0;
    }
    // Every block the host writes is hashed: digest k covers the k-th block after this one.
    for (uint32_t k = 0; k < digests; ++k) {
        const BYTES covered = block_of(bitstream, index + 1 + k);
        BYTES digest(DIGEST_BYTES);
        SHA256(covered.data(), covered.size(), digest.data());
        EXPECT_EQ(BYTES(block.begin() + 16 + k * DIGEST_BYTES, block.begin() + 16 + (k + 1) * DIGEST_BYTES), digest)
            << "digest " << k << " of hash block " << index;
    }
    for (uint32_t k = 0; k < route_count; ++k) routes.push_back((block[codes_at + k / 4] >> (2 * (k % 4))) & 3);
    EXPECT_EQ(BYTES(block.begin() + static_cast<ptrdiff_t>(codes_end), block.end()), BYTES(BLOCK_BYTES - codes_end, 0))
        << "after the route codes of hash block " << index;
    return digests;
}

TEST(HostBitstream, HashBlocksCoverEveryBlockAndThePagesCarryTheSectorFrames) {
    devdb_test::TEMP_DIR dir;
    const std::string out = dir.path("out");
    ASSERT_EQ(run_host({"--quiet", "--family", SAMPLES + "talvik_family_devdb.ddb", "--device",
                        SAMPLES + "tk_minichip.ddb", "--sector-cram", "SECTOR_ARRAY", "--out", out},
                       dir.path("summary.txt")),
              0);

    // The host's summary of its one group: how many sectors, and each thread's size.
    std::ifstream summary(dir.path("summary.txt"));
    unsigned sectors = 0;
    unsigned thread_bytes[GROUP_DC_THREADS] = {};
    for (std::string line; std::getline(summary, line);) {
        std::sscanf(line.c_str(),
                    "group SECTOR_ARRAY: sectors: %u (with a CRAM block), descriptor: %*u bytes, data: %*u bytes "
                    "(%*u pages of %*u), threads: %u + %u",
                    &sectors, &thread_bytes[0], &thread_bytes[1]);
    }
    ASSERT_EQ(sectors, 2u);

    const BYTES bitstream = file_bytes(out + "/bitstream.bin");
    ASSERT_EQ(bitstream.size() % BLOCK_BYTES, 0u);
    const uint32_t blocks = static_cast<uint32_t>(bitstream.size() / BLOCK_BYTES);
    ASSERT_GE(blocks, 3u);

    // The hash chain: the first hash block leads; a block whose last digest covers a
    // block routed as a hash block chains to it. Between them the chain's blocks give
    // a route code to every block after the first.
    std::vector<uint32_t> routes;
    for (uint32_t index = 0;;) {
        const uint32_t digests = check_hash_block(bitstream, index, routes);
        ASSERT_GT(digests, 0u);
        const uint32_t last = index + digests;
        ASSERT_LE(last, routes.size()) << "no route code for block " << last;
        if (routes[last - 1] != ROUTE_HASH) {
            EXPECT_EQ(last, blocks - 1) << "blocks after the last hash block's reach";
            break;
        }
        index = last;
    }
    ASSERT_EQ(routes.size(), blocks - 1);

    // Route codes sort the other blocks into the descriptor and the data pages.
    BYTES descriptor;
    BYTES group_data;
    for (uint32_t index = 1; index < blocks; ++index) {
        const BYTES block = block_of(bitstream, index);
        const uint32_t route = routes[index - 1];
        if (route == ROUTE_DESCRIPTOR) descriptor.insert(descriptor.end(), block.begin(), block.end());
        if (route == ROUTE_DATA) group_data.insert(group_data.end(), block.begin(), block.end());
        EXPECT_TRUE(route == ROUTE_DESCRIPTOR || route == ROUTE_DATA || route == ROUTE_HASH) << index;
    }

    // The descriptor: per block, thread 0's then thread 1's, a CNOC send to its
    // thread's CNOC target, one delay, the group action, per block a post-action
    // CNOC send; the rest of its last block is zero.
    const GROUP_ACTION action = read_group_action(descriptor, DC_PARAM_BYTES);
    const std::vector<DEVICE_ACTION> pre = device_actions(descriptor, 0, action.at);
    ASSERT_EQ(pre.size(), sectors + 1);
    for (uint32_t g = 0; g < sectors; ++g) {
        EXPECT_EQ(pre[g].code, ACTION_CNOC_SEND);
        EXPECT_EQ(u32_at(descriptor, pre[g].at + 8), g + 1) << "CNOC target of block " << g;
    }
    EXPECT_EQ(pre.back().code, ACTION_CNOC_DELAY);
    EXPECT_EQ(action.body_bytes, action.end - action.at);
    EXPECT_EQ(action.kind, 1u);
    const std::vector<DEVICE_ACTION> post = device_actions(descriptor, action.end, descriptor.size());
    ASSERT_EQ(post.size(), sectors);
    const uint64_t descriptor_end = post.back().at + post.back().bytes;
    EXPECT_EQ(BYTES(descriptor.begin() + static_cast<ptrdiff_t>(descriptor_end), descriptor.end()),
              BYTES(descriptor.size() - descriptor_end, 0));

    // The data pages: as many as the descriptor counts, interleaved as its bitmap says.
    uint32_t pages[GROUP_DC_THREADS];
    for (uint32_t t = 0; t < GROUP_DC_THREADS; ++t)
        pages[t] = (thread_bytes[t] + GROUP_PAGE_BYTES - 1) / GROUP_PAGE_BYTES;
    ASSERT_EQ(action.total_pages, pages[0] + pages[1]);
    ASSERT_EQ(group_data.size(), uint64_t{action.total_pages} * GROUP_PAGE_BYTES);
    EXPECT_EQ(action.page_bitmap, expected_page_bitmap(pages[0], pages[1]));
    const auto threads = thread_pages(group_data, action.page_bitmap, action.total_pages);

    // The host puts its sectors into the threads in turn: thread t holds sectors t,
    // t + 2, ...; each inflated stream carries the records of their frames.
    for (uint32_t t = 0; t < GROUP_DC_THREADS; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        std::vector<std::vector<BYTES>> block_frames;
        for (uint32_t i = t; i < sectors; i += GROUP_DC_THREADS) {
            // A sector's dump is named as its expected-data directory: the element block, X<x>Y<y>.
            const std::string name =
                "SECTOR_ARRAYX" + std::to_string(i % GRID_COLUMNS) + "Y" + std::to_string(i / GRID_COLUMNS);
            block_frames.push_back(cram_frames_of_dump(out + "/sectors/" + name + ".txt"));
            ASSERT_FALSE(block_frames.back().empty()) << "sector " << i;
        }
        const INFLATED_THREAD inflated = inflate_thread(threads[t]);
        EXPECT_EQ(inflated.thread_bytes, thread_bytes[t]);
        EXPECT_EQ(inflated.stream, plain_cram_stream(block_frames));
    }
}

// The sample sector's CRAM image: CRAM_FRAME_COUNT x CRAM_BIT_COUNT = 12 x 192 bits.
constexpr uint32_t SECTOR_CRAM_BITS = 12 * 192;

// The sample TALVIK job through the exported interface alone, with the given CRAM image
// for each sector of the 2 x 1 grid: the blocks processed, one compressed CRAM group of
// the sectors on alternating DC threads, its descriptor and data pages as hashed fields
// of one 4096-byte block each, re-packed behind SHA-256 hash blocks and written in binary.
BYTES library_bitstream(std::vector<BYTES>& images, const std::string& path) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    gen->set_family_pcf(SAMPLES + "talvik_family_devdb.ddb");
    gen->set_device_pcf(SAMPLES + "tk_minichip.ddb");
    EXPECT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    std::vector<ORBEX_IMBLOCK*> sectors;
    for (uint32_t x = 0; x < images.size(); ++x) {
        sectors.push_back(gen->get_meta_block("SECTOR_ARRAY", x, 0));
        sectors.back()
            ->generator()
            ->get_block("CRAM", false)
            ->set_data(ORBEX_DATA_CRAM, images[x].data(), SECTOR_CRAM_BITS, nullptr);
    }
    EXPECT_TRUE(gen->do_all_blocks());

    gen->get_mgr_param()->group_compress = 1;
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen->create_group());
    group->set_group_type("CRAM", "");
    for (uint32_t i = 0; i < sectors.size(); ++i) group->add_mblock(sectors[i], i % GROUP_DC_THREADS);
    group->collect_data(false);
    BYTES descriptor(group->get_group_descriptor_size());
    group->get_group_descriptor_data(descriptor.data(), static_cast<uint32_t>(descriptor.size()));
    BYTES data(group->get_group_full_size() - descriptor.size(), 0);
    group->get_group_data(data.data(), static_cast<uint32_t>(data.size()));

    std::unique_ptr<ORBEX_ITOP_BITSTREAM> top(gen->create_top_bitstream());
    for (BYTES* field : {&descriptor, &data}) {
        const auto routing = static_cast<ORBEX_TK_BLOCK_ROUTING>(field == &descriptor ? ROUTE_DESCRIPTOR : ROUTE_DATA);
        for (size_t at = 0; at < field->size(); at += BLOCK_BYTES) {
            const auto size = static_cast<uint32_t>(std::min<size_t>(BLOCK_BYTES, field->size() - at));
            top->add_bitfield(field->data() + at, size, routing, true, true);
        }
    }
    top->merge_by_routing(BLOCK_BYTES, 0, top->get_bitfield_count() - 1, true, ORBEX_SHA_256);
    EXPECT_TRUE(top->write_to_file(path, ORBEX_OUTPUT_BINARY, 0, top->get_bitfield_count() - 1, false));
    return file_bytes(path);
}

// Real images for a sector array, given to the host as files, make the bitstream that
// the library makes from the same images handed over in memory. The two sectors' images
// differ, so an image that reaches the wrong sector changes the bitstream.
TEST(HostBitstream, SectorImagesFromFilesGiveTheLibrarysBitstream) {
    devdb_test::TEMP_DIR dir;
    std::vector<BYTES> images;
    const std::string family = SAMPLES + "talvik_family_devdb.ddb";
    const std::string device = SAMPLES + "tk_minichip.ddb";
    std::vector<std::string> args{"--quiet", "--family", family, "--device", device, "--sector-cram", "SECTOR_ARRAY"};
    for (uint32_t x = 0; x < 2; ++x) {
        BYTES image(SECTOR_CRAM_BITS / 8);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 29 + 7 + 101 * x);
        const std::string file =
            dir.write("sector" + std::to_string(x) + ".bin", std::string(image.begin(), image.end()));
        args.insert(args.end(), {"--data", "SECTOR_ARRAYX" + std::to_string(x) + "Y0/CRAM=" + file});
        images.push_back(image);
    }
    args.insert(args.end(), {"--out", dir.path("out")});
    ASSERT_EQ(run_host(args, dir.path("summary.txt")), 0);

    const BYTES from_files = file_bytes(dir.path("out") + "/bitstream.bin");
    ASSERT_EQ(from_files.size(), 4u * BLOCK_BYTES);
    EXPECT_TRUE(from_files == library_bitstream(images, dir.path("library.bin")));
    std::swap(images[0], images[1]);
    EXPECT_FALSE(from_files == library_bitstream(images, dir.path("swapped.bin")));
}

}  // namespace
