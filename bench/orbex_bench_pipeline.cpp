// The whole library path of one scaled sample grid, timed once in a fresh process: load
// the descriptions, make and hand over the sectors' CRAM images, build the frames, then
// the sample host's bitstream step (compressed CRAM group, top bitstream with SHA-256
// hash blocks, bitstream.bin). No dumps. Then, in the same run, the floor that the path
// cannot go below: raw deflate of the very stream bytes the group compressed (level 9,
// 8 KB window, memory level 8, fixed codes) and SHA-256 over the bitstream's bytes.
//
//   orbex_bench_pipeline DEVICE_DIR random|sparse OUT_DIR
//
// The DC threads compress with the worker count the library takes from
// ORBEX_DEFLATE_WORKERS; the floor always deflates them one after the other. Prints one
// line of name=value figures (seconds, bytes):
//   wall        the library path; load, images, frames and bitstream are its parts
//   cpu         user + system CPU seconds of the path (above wall: work ran in parallel)
//   floor       deflate + sha, the floor's two parts
//   overhead    (wall - floor) / floor
//   peak_rss    the process's peak resident set (getrusage ru_maxrss) right after the
//               path, before the floor's own buffers exist; start_rss the same before it
//   images      CRAM image bytes handed to the library; output the bytes of bitstream.bin
//   rss_ratio   peak_rss / (images + output)
//   floor_check ok when the floor's deflate gave each thread's compressed size exactly
// OUT_DIR/bitstream.bin is left for comparison with the sample host's.
#include <openssl/sha.h>
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/orbex_imblock_group.h"
#include "orbex_sample_grid.h"

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr uint32_t DC_THREADS = 2;
// The deflate output closes with this many zero bytes in a thread's stream.
constexpr uint32_t STREAM_TRAILER_BYTES = 8;

double seconds_since(CLOCK::time_point start) {
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

uint64_t peak_rss_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
}

struct PATH_FIGURES {
    double load = 0;
    double images = 0;
    double frames = 0;
    double bitstream = 0;
    double cpu = 0;
    uint64_t image_bytes = 0;
    HOST_BITSTREAM_SUMMARY summary;

    double wall() const { return load + images + frames + bitstream; }
};

// Runs the path; the images stay in `images` for as long as the generator uses them.
PATH_FIGURES run_path(const std::string& dir, BENCH_IMAGE kind, const std::string& bitstream_path, SAMPLE_GRID& grid,
                      std::vector<std::vector<uint8_t>>& images) {
    PATH_FIGURES figures;
    const double cpu_start = cpu_seconds();
    CLOCK::time_point start = CLOCK::now();
    grid = load_sample_grid(dir);
    figures.load = seconds_since(start);

    start = CLOCK::now();
    images = hand_images(grid, kind, 1);
    figures.images = seconds_since(start);
    for (const std::vector<uint8_t>& image : images) figures.image_bytes += image.size();

    start = CLOCK::now();
    if (!grid.gen->do_all_blocks()) throw std::runtime_error("block processing failed");
    figures.frames = seconds_since(start);

    start = CLOCK::now();
    figures.summary = write_cram_bitstream(*grid.gen, {grid.sectors}, bitstream_path);
    if (!figures.summary.written) throw std::runtime_error("bitstream.bin was not written whole");
    figures.bitstream = seconds_since(start);
    figures.cpu = cpu_seconds() - cpu_start;
    return figures;
}

// The uncompressed stream of each DC thread, exactly as the group lays it out for
// deflate: a second group of the same sectors stores its streams (deflate level 0),
// which inflate gives back byte for byte.
std::vector<std::vector<uint8_t>> thread_streams(SAMPLE_GRID& grid) {
    ORBEX_MGR_PARAM& param = *grid.gen->get_mgr_param();
    param.group_compress = 1;
    param.deflate_stored = 1;
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(grid.gen->create_group());
    if (group == nullptr) throw std::runtime_error("no group for the stored streams");
    group->set_group_type("CRAM", "");
    for (size_t i = 0; i < grid.sectors.sectors.size(); ++i)
        group->add_mblock(grid.sectors.sectors[i], static_cast<uint32_t>(i % DC_THREADS));
    group->collect_data(false);
    param.deflate_stored = 0;

    std::vector<std::vector<uint8_t>> streams(DC_THREADS);
    for (uint32_t t = 0; t < DC_THREADS; ++t) {
        if (!group->is_thread_active(t)) continue;
        std::vector<uint8_t> stored(group->get_thread_size(t));
        group->get_thread_data(stored.data(), static_cast<uint32_t>(stored.size()), t);

        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2 failed");
        std::vector<uint8_t>& out = streams[t];
        out.resize(stored.size());  // stored blocks only add framing: the stream is shorter
        stream.next_in = stored.data();
        stream.avail_in = static_cast<uInt>(stored.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        inflateEnd(&stream);
        if (result != Z_STREAM_END) throw std::runtime_error("a stored DC-thread stream did not inflate");
    }
    return streams;
}

// Raw deflate of `in` at the group's settings; returns the compressed bytes.
uint64_t deflate_like_group(const std::vector<uint8_t>& in) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -13, 8, Z_FIXED) != Z_OK) throw std::runtime_error("deflateInit2 failed");
    std::vector<uint8_t> out(deflateBound(&stream, in.size()));
    stream.next_in = const_cast<uint8_t*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uint64_t bytes = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return bytes;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind_name = argc == 4 ? argv[2] : "";
    if (kind_name != "random" && kind_name != "sparse") {
        std::fprintf(stderr, "usage: %s DEVICE_DIR random|sparse OUT_DIR\n", argv[0]);
        return 2;
    }
    const BENCH_IMAGE kind = kind_name == "random" ? BENCH_IMAGE::RANDOM : BENCH_IMAGE::SPARSE;
    const char* workers = std::getenv("ORBEX_DEFLATE_WORKERS");
    try {
        std::filesystem::create_directories(argv[3]);
        const std::string bitstream_path = (std::filesystem::path(argv[3]) / "bitstream.bin").string();

        const uint64_t start_rss = peak_rss_bytes();
        SAMPLE_GRID grid;
        std::vector<std::vector<uint8_t>> images;
        const PATH_FIGURES path = run_path(argv[1], kind, bitstream_path, grid, images);
        const uint64_t peak_rss = peak_rss_bytes();

        const std::vector<std::vector<uint8_t>> streams = thread_streams(grid);
        const std::vector<uint8_t> bitstream = read_file(bitstream_path);
        if (bitstream.size() != path.summary.bytes) throw std::runtime_error("bitstream.bin changed size");

        bool same = true;
        CLOCK::time_point start = CLOCK::now();
        for (uint32_t t = 0; t < DC_THREADS; ++t) {
            const uint64_t compressed = streams[t].empty() ? 0 : deflate_like_group(streams[t]) + STREAM_TRAILER_BYTES;
            same = same && compressed == path.summary.groups.at(0).thread_bytes[t];
        }
        const double deflate_time = seconds_since(start);
        start = CLOCK::now();
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(bitstream.data(), bitstream.size(), digest);
        const double sha_time = seconds_since(start);
        const double floor = deflate_time + sha_time;

        const uint64_t output = path.summary.bytes;
        std::printf(
            "device=%s images_kind=%s workers=%s wall=%.3f load=%.3f images_time=%.3f frames=%.3f bitstream=%.3f "
            "cpu=%.3f floor=%.3f deflate=%.3f sha=%.3f overhead=%.3f start_rss=%llu peak_rss=%llu images=%llu "
            "output=%llu rss_ratio=%.2f streams=%llu floor_check=%s\n",
            std::filesystem::path(argv[1]).filename().c_str(), kind_name.c_str(), workers ? workers : "default",
            path.wall(), path.load, path.images, path.frames, path.bitstream, path.cpu, floor, deflate_time, sha_time,
            (path.wall() - floor) / floor, static_cast<unsigned long long>(start_rss),
            static_cast<unsigned long long>(peak_rss), static_cast<unsigned long long>(path.image_bytes),
            static_cast<unsigned long long>(output),
            static_cast<double>(peak_rss) / static_cast<double>(path.image_bytes + output),
            static_cast<unsigned long long>(streams[0].size() + streams[1].size()), same ? "ok" : "mismatch");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbex_bench_pipeline: %s\n", e.what());
        return 1;
    }
}
