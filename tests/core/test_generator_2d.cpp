// The 2D merge end to end: a TALVIK device of two sectors whose TK ERAM blocks build
// ERAM 2D engines, registered with the top generator, which merges them after its block
// loop into the ERAM library, the codes, the residuals in the frames, the block bitmaps
// and the segment lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_2d_tables.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace {

using BYTES = std::vector<uint8_t>;

// Each sector's ERAM is 320 rows of 256 bits in tiles of 160 rows by 128 columns: four
// frames of 2560 bytes, one ERAM IP each, one frame per 2D row.
constexpr uint32_t TILE_BYTES = 2560;
constexpr uint32_t ROW_BYTES = 32;
constexpr uint32_t TILE_ROWS = 160;
constexpr uint32_t TILE_ROW_BYTES = 16;
constexpr uint32_t IMAGE_BITS = 320 * 256;

// The device's four description files: a chip of two sectors of kind f1 at CNOC (0, 0)
// and (1, 0), each holding the ERAM block.
std::map<std::string, std::string> eram_device_files() {
    return {
        {"family", family_description_text("TALVIK", block_text("SECTOR_ARRAY"))},
        {"device", device_description_text("TALVIK", "TK_MINICHIP",
                                           grid_entries_text("SECTOR_ARRAY", {2, 1}, {2, 2}, 3, {0, 0, 1, 1, 0, 0}))},
        {"talvik_sector_family_devdb",
         tk_sector_family_text(TK_HEADER_BLOCKS_TEXT + settings_block_text("ERAM_HEADER", 2) +
                               data_block_text("ERAM", "TK_ERAM"))},
        {"tk_sector_f1",
         tk_sector_device_text(
             parameter_text("ERAM_ROW_COUNT", "ERAM", values_text({320})) +
             parameter_text("ERAM_COL_COUNT", "ERAM", values_text({256})) +
             parameter_text("ERAM_ROWS_PER_BLOCK", "ERAM", values_text({160})) +
             parameter_text("ERAM_COLS_PER_BLOCK", "ERAM", values_text({128})) +
             argument_text("BROW_SIZE", "ERAM", table_text(1, {2})) +
             argument_text("BROW_FRAME_SIZE", "ERAM", table_text(1, {1})) +
             argument_text("IP_INFO", "ERAM", table_text(1, {16})) +
             argument_text("DC_IP_LENGTH", "ERAM", tk_2d_tables::length_argument_text(tk_2d_tables::IP_WIDTHS)) +
             argument_text("DC_S4_IP_LENGTH", "ERAM", tk_2d_tables::length_argument_text(tk_2d_tables::IP_S4_WIDTHS)))},
    };
}

// The image whose tile frames (no packet headers) are the given tiles: frame a is column
// block a mod 2 of row block a / 2, its rows from the tile's last image row to its first.
BYTES image_of(const std::vector<BYTES>& tiles) {
    BYTES image(IMAGE_BITS / 8);
    for (uint32_t a = 0; a < tiles.size(); ++a) {
        const uint32_t first_row = a / 2 * TILE_ROWS;
        for (uint32_t i = 0; i < TILE_ROWS; ++i) {
            const uint32_t row = first_row + TILE_ROWS - 1 - i;
            std::copy_n(&tiles[a][i * TILE_ROW_BYTES], TILE_ROW_BYTES,
                        &image[row * ROW_BYTES + a % 2 * TILE_ROW_BYTES]);
        }
    }
    return image;
}

BYTES with_zeros(uint32_t seed, uint32_t zero_phase) {
    BYTES bytes(TILE_BYTES);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t i = 0; i < TILE_BYTES; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = i % 13 == zero_phase ? 0 : static_cast<uint8_t>((state >> 16) | 1);
    }
    return bytes;
}

BYTES flipped(BYTES bytes, uint32_t count, uint32_t step) {
    for (uint32_t i = 0; i < count; ++i) bytes[(i * step + 7) % TILE_BYTES] ^= 0x24;
    return bytes;
}

BYTES xor_of(const BYTES& a, const BYTES& b) {
    BYTES out(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] ^ b[i];
    return out;
}

// Sector 0: the library A, A with 3 bytes changed, B, zeros. Sector 1: A, C, C with 3
// bytes changed, D. B, C and D have zero bytes where the others have none.
class Generator2dEram : public ::testing::Test {
protected:
    Generator2dEram() {
        lib = with_zeros(1, 99);
        const BYTES near_lib = flipped(lib, 3, 800);
        const BYTES c = with_zeros(3, 0);
        tiles[0] = {lib, near_lib, with_zeros(2, 5), BYTES(TILE_BYTES, 0)};
        tiles[1] = {lib, c, flipped(c, 3, 700), with_zeros(4, 9)};
        gen.set_family_pcf(device.path("family"));
        gen.set_device_pcf(device.path("device"));
        EXPECT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
        for (uint32_t x = 0; x < 2; ++x) {
            images[x] = image_of(tiles[x]);
            ORBEX_GEN& sector_gen = *static_cast<ORBEX_MBLOCK*>(gen.get_meta_block("SECTOR_ARRAY", x, 0))->sector_gen();
            sector_gen.get_mgr_param()->tk_2d_compression = 0x2;
            sector_gen.get_mgr_param()->tk_bypass_lsm = 1;
            blocks[x] = dynamic_cast<ORBEX_DBLOCK*>(sector_gen.get_block("ERAM", false));
            blocks[x]->set_data(ORBEX_DATA_ERAM, images[x].data(), IMAGE_BITS, nullptr);
        }
    }

    std::vector<BYTES> frames_of(uint32_t x) const {
        std::vector<BYTES> out;
        for (uint32_t i = 0; i < blocks[x]->get_number_of_frames(); ++i) {
            out.emplace_back(blocks[x]->get_frame_data_ptr(i), blocks[x]->get_frame_data_ptr(i) + TILE_BYTES);
        }
        return out;
    }
    std::vector<uint32_t> codes_of(uint32_t x) const {
        std::vector<uint32_t> codes;
        for (uint64_t word : blocks[x]->get_2d_engine()->full_hash_info()) codes.push_back(tk_2d_hash_code(word));
        return codes;
    }
    BYTES bitmap_of(uint32_t x) const {
        BYTES bitmap(blocks[x]->get_2d_engine()->get_block_bitmap_size());
        blocks[x]->get_2d_engine()->copy_block_bitmap(bitmap.data());
        return bitmap;
    }
    BYTES libraries() {
        BYTES libs(gen.get_2d_libs_size());
        gen.copy_2d_libs(libs.data(), static_cast<uint32_t>(libs.size()));
        return libs;
    }

    REGISTERED_DESCRIPTIONS device{unique_memory_path("g2d"), eram_device_files()};
    ORBEX_GEN gen;
    BYTES lib;
    std::vector<BYTES> tiles[2];
    BYTES images[2];
    ORBEX_DBLOCK* blocks[2] = {};
};

TEST_F(Generator2dEram, LibraryCodesAndResiduals) {
    gen.get_mgr_param()->tk_2d_compression = 0x8;
    gen.get_mgr_param()->advanced_s4 = 1;
    ASSERT_TRUE(gen.do_all_blocks());
    ASSERT_EQ(gen.registered_2d_engines().size(), 2u);

    EXPECT_EQ(libraries(), lib);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(gen.get_ip_offset(i), 0u);
    // Sector 0: the library, a target residual, sent as it is, all zero.
    EXPECT_EQ(codes_of(0), (std::vector<uint32_t>{2, 10, 0, 1}));
    EXPECT_EQ(frames_of(0), (std::vector<BYTES>{lib, xor_of(tiles[0][1], lib), tiles[0][2], tiles[0][3]}));
    // Sector 1: the library, sent as it is, a row residual against frame 1, sent as it is.
    EXPECT_EQ(codes_of(1), (std::vector<uint32_t>{2, 0, 8, 0}));
    EXPECT_EQ(frames_of(1), (std::vector<BYTES>{lib, tiles[1][1], xor_of(tiles[1][2], tiles[1][1]), tiles[1][3]}));

    // One nibble per row; the segments keep the rows that are sent.
    EXPECT_EQ(bitmap_of(0), (BYTES{0xA2, 0x10, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bitmap_of(1), (BYTES{0x02, 0x08, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(blocks[0]->get_2d_engine()->two_d_segs(),
              (std::vector<uint32_t>{0x0000FFFF, 0x0001FFFF, TILE_BYTES, 0x0002FFFF, TILE_BYTES, 0x0003FFFF}));
    BYTES sent(TILE_BYTES);
    EXPECT_EQ(blocks[0]->get_frame_2d_segments(1, sent.data()), TILE_BYTES);
    EXPECT_EQ(sent, xor_of(tiles[0][1], lib));
    EXPECT_EQ(blocks[0]->get_frame_2d_segments(0, sent.data()), 0u);
}

TEST_F(Generator2dEram, WithoutPredictionOnlyLibrariesAndZeros) {
    gen.get_mgr_param()->tk_2d_compression = 0x8;  // prediction also needs advanced S4
    ASSERT_TRUE(gen.do_all_blocks());
    EXPECT_EQ(libraries(), lib);
    EXPECT_EQ(codes_of(0), (std::vector<uint32_t>{2, 0, 0, 1}));
    EXPECT_EQ(codes_of(1), (std::vector<uint32_t>{2, 0, 0, 0}));
    EXPECT_EQ(frames_of(0), tiles[0]);
    EXPECT_EQ(frames_of(1), tiles[1]);
}

// The block loop run again rebuilds the frames and registers the engines again. The top
// engine kept the first merge's unspent counts, so every tile that is not all zero now
// counts twice; the tie goes to the smallest CRC, which is the library's in this image,
// so the merge gives what the first one gave. Cleared, the next run makes new engines
// and a new top engine and gives it once more.
TEST_F(Generator2dEram, RunAgain) {
    gen.get_mgr_param()->tk_2d_compression = 0x8;
    gen.get_mgr_param()->advanced_s4 = 1;
    ASSERT_TRUE(gen.do_all_blocks());
    const BYTES first_libs = libraries();
    const std::vector<BYTES> first_frames[2] = {frames_of(0), frames_of(1)};
    const std::vector<uint32_t> first_segs = blocks[1]->get_2d_engine()->two_d_segs();

    ASSERT_TRUE(gen.do_all_blocks());
    EXPECT_EQ(gen.registered_2d_engines().size(), 4u);
    const uint32_t lib_crc = tk_2d_hash_crc(blocks[0]->get_2d_engine()->full_hash_info().at(0));
    for (uint32_t x = 0; x < 2; ++x) {
        for (uint64_t word : blocks[x]->get_2d_engine()->full_hash_info()) {
            if (tk_2d_hash_code(word) != 1) {
                EXPECT_LE(lib_crc, tk_2d_hash_crc(word));
            }
        }
    }
    EXPECT_EQ(libraries(), first_libs);
    EXPECT_EQ(frames_of(0), first_frames[0]);
    EXPECT_EQ(frames_of(1), first_frames[1]);
    EXPECT_EQ(codes_of(1), (std::vector<uint32_t>{2, 0, 8, 0}));
    EXPECT_EQ(blocks[1]->get_2d_engine()->two_d_segs(), first_segs);

    // Clearing takes each engine from its block once.
    gen.clear_2d_data();
    EXPECT_TRUE(gen.registered_2d_engines().empty());
    EXPECT_EQ(blocks[0]->get_2d_engine(), nullptr);
    EXPECT_EQ(blocks[1]->get_2d_engine(), nullptr);
    EXPECT_EQ(gen.get_2d_libs_size(), 0u);

    ASSERT_TRUE(gen.do_all_blocks());
    EXPECT_EQ(gen.registered_2d_engines().size(), 2u);
    EXPECT_EQ(libraries(), first_libs);
    EXPECT_EQ(frames_of(0), first_frames[0]);
    EXPECT_EQ(frames_of(1), first_frames[1]);
    EXPECT_EQ(codes_of(0), (std::vector<uint32_t>{2, 10, 0, 1}));
}

}  // namespace
