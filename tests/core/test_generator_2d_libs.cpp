// The generator's 2D library buffer: its layout over the CRAM IP types (two libraries
// each at most, none for a type without candidates) in the sizes of the first engine,
// its allocation, the offsets and copies the host reads, engines registered twice,
// clearing, and the merges the generator refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/orbex_gen_test_access.h"
#include "tests/core/test_tk_2d_engine_support.h"
#include "tests/fixtures/memory_names.h"

namespace {

using namespace tk_2d_engine_test;

// A top generator whose only block is a settings block, so that its block loop is
// little more than the merge of the engines registered with it.
class TOP_GEN {
public:
    TOP_GEN() {
        DEVDB_BUILDER b;
        b.family("TALVIK", 32);
        b.settings_block("CB_HEADER1", 1);
        b.device("TALVIK", "TK_MINICHIP").parameter("ENABLE_ORBEX", "CB_HEADER1", {1});
        const DEVDB_REGISTRATION registered = b.register_as(unique_memory_path("2d_libs"));
        gen.set_family_pcf(registered.name());
        gen.set_device_pcf(registered.name());
        EXPECT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
        gen.get_mgr_param()->tk_2d_compression = 0x1;
    }
    ORBEX_GEN gen;
};

// A CRAM block whose engine, owned by the block, is hashed from the given rows of two
// frames each; an IP row is given as 12 bytes per IP type (6 for types 0 and 1).
struct CRAM_SECTOR {
    explicit CRAM_SECTOR(const std::vector<std::vector<BYTES>>& rows) : grid(spec_for(rows.size())) {
        std::vector<BYTES> frames;
        for (const std::vector<BYTES>& ips : rows) {
            for (uint32_t k = 0; k < 2; ++k) {
                BYTES frame;
                for (const BYTES& ip : ips) {
                    const size_t width = ip.size() / 2;
                    frame.insert(frame.end(), ip.begin() + k * width, ip.begin() + (k + 1) * width);
                }
                frames.push_back(frame);
            }
        }
        grid.set_frames(frames);
        new_engine();
    }
    // A new engine for the block, as its manager makes one when the block has none.
    void new_engine() {
        engine = new ORBEX_TK_2D_ENGINE(grid.block, true);
        grid.block->set_2d_engine(engine);
        engine->hash_sector();
    }
    static GRID_SPEC spec_for(size_t rows) {
        GRID_SPEC spec;
        spec.advanced_s4 = 1;  // library slices of 8 and 16 bytes
        spec.ip_info = std::vector<uint32_t>{0, 1, 2, 3};
        spec.brow_size = static_cast<uint32_t>(rows);
        spec.brow_frame_size = 2;
        return spec;
    }
    uint32_t code(uint32_t row, uint32_t ip) const {
        return tk_2d_hash_code(engine->full_hash_info().at(row * 4 + ip));
    }
    uint32_t crc(uint32_t row, uint32_t ip) const { return tk_2d_hash_crc(engine->full_hash_info().at(row * 4 + ip)); }

    GRID_BLOCK grid;
    ORBEX_TK_2D_ENGINE* engine = nullptr;
};

// An ERAM block of two rows of one 12-byte ERAM IP (4-CNOC lets the description choose
// the width), whose engine is hashed from the two given rows.
struct ERAM_SECTOR {
    explicit ERAM_SECTOR(const std::vector<BYTES>& rows) : grid(spec()) {
        grid.set_frames(rows);
        engine = new ORBEX_TK_2D_ENGINE(grid.block, false);
        grid.block->set_2d_engine(engine);
        engine->hash_sector();
    }
    static GRID_SPEC spec() {
        GRID_SPEC spec;
        spec.cram = false;
        spec.qb_4cnoc = 1;
        spec.dc_ip_length[TK_IP_TYPE_ERAM] = 12 * 8;
        spec.ip_info = std::vector<uint32_t>{TK_IP_TYPE_ERAM};
        spec.brow_size = 1;
        spec.brow_frame_size = 1;
        return spec;
    }
    uint32_t code(uint32_t row) const { return tk_2d_hash_code(engine->full_hash_info().at(row)); }

    GRID_BLOCK grid;
    ORBEX_TK_2D_ENGINE* engine = nullptr;
};

// A library as the buffer holds it: each frame's slice padded to the slice width.
BYTES padded(const BYTES& ip, size_t slice) {
    const size_t width = ip.size() / 2;
    BYTES lib(2 * slice, 0);
    std::copy_n(ip.begin(), width, lib.begin());
    std::copy_n(ip.begin() + width, width, lib.begin() + slice);
    return lib;
}

BYTES concat(const std::vector<BYTES>& parts) {
    BYTES out;
    for (const BYTES& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Generator2dLibs, LayoutOffsetsAndCopies) {
    const BYTES p = pattern(12, 1), q = pattern(12, 2), r = pattern(12, 3);
    const BYTES s = pattern(24, 4), t = pattern(24, 5), u = pattern(24, 6);
    const BYTES zero6(12, 0), zero12(24, 0);
    // Type 0: p and q twice each. Type 1: only r. Type 2: only zero rows. Type 3: s and
    // t twice, u once.
    CRAM_SECTOR first({{p, r, zero12, s}, {p, r, zero12, t}, {q, r, zero12, t}});
    CRAM_SECTOR second({{q, r, zero12, s}, {zero6, zero6, zero12, u}});
    TOP_GEN top;
    top.gen.register_2d_engine(first.engine);
    top.gen.register_2d_engine(second.engine);
    ASSERT_TRUE(top.gen.do_all_blocks());

    const bool p_first = first.crc(0, 0) < first.crc(2, 0);
    const bool s_first = first.crc(0, 3) < first.crc(1, 3);
    const BYTES expected = concat({padded(p_first ? p : q, 8), padded(p_first ? q : p, 8), padded(r, 8),
                                   padded(s_first ? s : t, 16), padded(s_first ? t : s, 16)});
    ASSERT_EQ(top.gen.get_2d_libs_size(), expected.size());
    BYTES libs(expected.size() + 4, 0xEE);
    top.gen.copy_2d_libs(libs.data(), static_cast<uint32_t>(expected.size()));
    EXPECT_EQ(BYTES(libs.begin(), libs.begin() + expected.size()), expected);
    EXPECT_EQ(libs.back(), 0xEE);

    // In 8-byte units: type 0 at 0, type 1 after its two libraries, types 2 and 3 after
    // type 1's one, the ERAM library (none) at the end.
    EXPECT_EQ(top.gen.get_2d_ip_libs_count(), 5u);
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < 8; ++i) offsets.push_back(top.gen.get_ip_offset(i));
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 4, 6, 6, 14, 14, 14, 14}));

    // Exact copies of the libraries are marked, zero rows stay code 1; no bytes change
    // without prediction.
    const uint32_t lib_p = p_first ? 2 : 3, lib_s = s_first ? 2 : 3;
    EXPECT_EQ(first.code(0, 0), lib_p);
    EXPECT_EQ(second.code(0, 0), 5 - lib_p);
    EXPECT_EQ(second.code(0, 1), 2u);
    EXPECT_EQ(first.code(0, 2), 1u);
    EXPECT_EQ(first.code(0, 3), lib_s);
    EXPECT_EQ(first.code(1, 3), 5 - lib_s);
    EXPECT_EQ(second.code(1, 3), 0u);
    EXPECT_EQ(second.code(1, 0), 1u);

    // A partial copy; copies past the buffer and into no buffer are refused.
    BYTES head(5);
    top.gen.copy_2d_libs(head.data(), 5);
    EXPECT_EQ(head, BYTES(expected.begin(), expected.begin() + 5));
    top.gen.copy_2d_libs(nullptr, 0);
    const uint32_t too_many = static_cast<uint32_t>(expected.size() + 1);
    EXPECT_EQ(internal_error_text([&] { top.gen.copy_2d_libs(libs.data(), too_many); }), "bytes <= m_2d_libs_size");
    EXPECT_EQ(internal_error_text([&] { top.gen.copy_2d_libs(nullptr, 1); }), "buffer != nullptr");

    top.gen.clear_2d_data();
    EXPECT_EQ(top.gen.get_2d_libs_size(), 0u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(top.gen.get_ip_offset(i), 0u);
    EXPECT_TRUE(top.gen.registered_2d_engines().empty());
    EXPECT_EQ(first.grid.block->get_2d_engine(), nullptr);
    EXPECT_EQ(second.grid.block->get_2d_engine(), nullptr);
}

// The buffer takes its library sizes from the first engine registered, whether or not
// it holds IPs of a type. The CRAM engine's slices are padded to 8 bytes, two frames a
// row (16 bytes a library of type 0 or 1, 32 of type 2 or 3), and its ERAM width is the
// 2560 bytes its description states; the ERAM engine's IP rows are 12 bytes of one frame.
TEST(Generator2dLibs, LibrarySizesComeFromTheFirstEngine) {
    const BYTES p = pattern(12, 1), e = pattern(12, 7), zero6(12, 0), zero12(24, 0);
    {
        SCOPED_TRACE("a CRAM engine first: the ERAM library takes 2560 bytes");
        CRAM_SECTOR cram({{p, zero6, zero12, zero12}});
        ERAM_SECTOR eram({e, e});
        TOP_GEN top;
        top.gen.register_2d_engine(cram.engine);
        top.gen.register_2d_engine(eram.engine);
        ASSERT_TRUE(top.gen.do_all_blocks());

        BYTES eram_lib(2560, 0);
        std::copy(e.begin(), e.end(), eram_lib.begin());
        const BYTES expected = concat({padded(p, 8), eram_lib});
        ASSERT_EQ(top.gen.get_2d_libs_size(), expected.size());
        BYTES libs(expected.size());
        top.gen.copy_2d_libs(libs.data(), static_cast<uint32_t>(libs.size()));
        EXPECT_EQ(libs, expected);
        std::vector<uint32_t> offsets;
        for (uint32_t i = 0; i < 5; ++i) offsets.push_back(top.gen.get_ip_offset(i));
        EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 2, 2, 2, 2}));
        EXPECT_EQ(cram.code(0, 0), 2u);
        EXPECT_EQ(eram.code(0), 2u);
        EXPECT_EQ(eram.code(1), 2u);
        // Room for two libraries of each CRAM IP type and one ERAM library.
        EXPECT_EQ(ORBEX_GEN_TEST_ACCESS::allocated_2d_libs_bytes(top.gen), 2u * (16 + 16 + 32 + 32) + 2560);
    }
    {
        // The ERAM engine's type-0 library is one unpadded 6-byte slice, 8 bytes with
        // its rounding: the CRAM engine's IP rows do not fit it.
        SCOPED_TRACE("an ERAM engine first: the CRAM libraries are too small");
        ERAM_SECTOR eram({e, e});
        CRAM_SECTOR cram({{p, zero6, zero12, zero12}});
        TOP_GEN top;
        top.gen.register_2d_engine(eram.engine);
        top.gen.register_2d_engine(cram.engine);
        EXPECT_EQ(internal_error_text([&] { top.gen.do_all_blocks(); }),
                  "The library of IP type 0 holds 8 bytes; the IP rows of sector x:0 y:0 take 16");
    }
}

// An engine registered twice counts its IP rows once: y, twice in the second engine,
// beats x, once in the first, whatever their CRCs.
TEST(Generator2dLibs, EnginesRegisteredTwiceCountOnce) {
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const BYTES x = pattern(12, seed), y = pattern(12, 3 - seed), zero(12, 0), zero24(24, 0);
        CRAM_SECTOR first({{x, zero, zero24, zero24}});
        CRAM_SECTOR second({{y, zero, zero24, zero24}, {y, zero, zero24, zero24}});
        TOP_GEN top;
        for (ORBEX_TK_2D_ENGINE* engine : {first.engine, first.engine, second.engine}) {
            top.gen.register_2d_engine(engine);
        }
        ASSERT_TRUE(top.gen.do_all_blocks());
        EXPECT_EQ(second.code(0, 0), 2u);
        EXPECT_EQ(first.code(0, 0), 3u);
        top.gen.clear_2d_data();
        EXPECT_EQ(first.grid.block->get_2d_engine(), nullptr);
    }
}

// Clearing deletes each listed engine through the data block that holds it. An engine
// listed whose own block does not hold it (made for no block, or for another block than
// the one it was given to) stays with the block holding it, which deletes it in turn.
TEST(Generator2dLibs, ClearingLeavesEnginesWithTheBlocksHoldingThem) {
    const BYTES ip = pattern(12, 1), zero(12, 0), zero24(24, 0);
    for (bool made_for_listed_block : {false, true}) {
        SCOPED_TRACE(made_for_listed_block);
        CRAM_SECTOR listed({{ip, zero, zero24, zero24}});
        CRAM_SECTOR holder({{ip, zero, zero24, zero24}});
        auto owned = std::make_unique<ORBEX_TK_2D_ENGINE>(made_for_listed_block ? listed.grid.block : nullptr, true);
        ORBEX_TK_2D_ENGINE* stray = owned.get();
        holder.grid.block->set_2d_engine(std::move(owned));
        TOP_GEN top;
        top.gen.register_2d_engine(listed.engine);
        top.gen.register_2d_engine(stray);
        top.gen.clear_2d_data();
        EXPECT_TRUE(top.gen.registered_2d_engines().empty());
        EXPECT_EQ(listed.grid.block->get_2d_engine(), nullptr);
        EXPECT_EQ(holder.grid.block->get_2d_engine(), stray);
    }
}

// The top engine is made by the first merge and kept until clear_2d_data: the counts
// that a merge leaves unspent add to the next merge's. Type 0 holds a five times, b
// four times and c three times; the other types are all zero.
TEST(Generator2dLibs, TopEngineKeepsUnspentCountsUntilCleared) {
    const BYTES a = pattern(12, 1), b = pattern(12, 2), c = pattern(12, 3), zero6(12, 0), zero12(24, 0);
    const std::vector<const BYTES*> type0 = {&a, &b, &c, &a, &b, &c, &a, &b, &c, &a, &b, &a};
    std::vector<std::vector<BYTES>> rows;
    for (const BYTES* ip : type0) rows.push_back({*ip, zero6, zero12, zero12});
    CRAM_SECTOR sector(rows);
    TOP_GEN top;
    top.gen.register_2d_engine(sector.engine);

    // The type-0 codes, row by row.
    auto codes = [&] {
        std::vector<uint32_t> out;
        for (uint32_t row = 0; row < rows.size(); ++row) out.push_back(sector.code(row, 0));
        return out;
    };
    auto codes_for = [&](uint32_t code_a, uint32_t code_b, uint32_t code_c) {
        std::vector<uint32_t> out;
        for (const BYTES* ip : type0) out.push_back(ip == &a ? code_a : ip == &b ? code_b : code_c);
        return out;
    };
    auto libraries = [&] {
        BYTES libs(top.gen.get_2d_libs_size());
        top.gen.copy_2d_libs(libs.data(), static_cast<uint32_t>(libs.size()));
        return libs;
    };

    // The buffer has room for two libraries of each CRAM IP type and one ERAM library
    // (2560 bytes, the width the CRAM engine's description states), plus what the last
    // merge's libraries took.
    const size_t fresh = 2 * (16 + 16 + 32 + 32) + 2560;
    ASSERT_TRUE(top.gen.do_all_blocks());
    EXPECT_EQ(libraries(), concat({padded(a, 8), padded(b, 8)}));
    EXPECT_EQ(codes(), codes_for(2, 3, 0));
    EXPECT_EQ(ORBEX_GEN_TEST_ACCESS::allocated_2d_libs_bytes(top.gen), fresh);

    // The block processed again hashes afresh; the top engine still holds c's three
    // unspent counts, so c (3 + 3) beats a (0 + 5) and b (0 + 4).
    sector.engine->hash_sector();
    ASSERT_TRUE(top.gen.do_all_blocks());
    EXPECT_EQ(libraries(), concat({padded(c, 8), padded(a, 8)}));
    EXPECT_EQ(codes(), codes_for(3, 0, 2));
    EXPECT_EQ(ORBEX_GEN_TEST_ACCESS::allocated_2d_libs_bytes(top.gen), 32 + fresh);

    // Cleared, the next merge starts from a new top engine and this merge's counts only.
    top.gen.clear_2d_data();
    EXPECT_EQ(sector.grid.block->get_2d_engine(), nullptr);
    EXPECT_EQ(ORBEX_GEN_TEST_ACCESS::allocated_2d_libs_bytes(top.gen), 0u);
    sector.new_engine();
    top.gen.register_2d_engine(sector.engine);
    ASSERT_TRUE(top.gen.do_all_blocks());
    EXPECT_EQ(libraries(), concat({padded(a, 8), padded(b, 8)}));
    EXPECT_EQ(codes(), codes_for(2, 3, 0));
    EXPECT_EQ(ORBEX_GEN_TEST_ACCESS::allocated_2d_libs_bytes(top.gen), fresh);
}

TEST(Generator2dLibs, MergesRefused) {
    {
        SCOPED_TRACE("no engines: nothing to merge");
        TOP_GEN top;
        EXPECT_TRUE(top.gen.do_all_blocks());
        EXPECT_EQ(top.gen.get_2d_libs_size(), 0u);
    }
    {
        SCOPED_TRACE("a null engine");
        TOP_GEN top;
        top.gen.register_2d_engine(nullptr);
        EXPECT_EQ(internal_error_text([&] { top.gen.do_all_blocks(); }), "first_eng != nullptr");
    }
    {
        SCOPED_TRACE("no device description");
        CRAM_SECTOR sector({{pattern(12, 1), pattern(12, 2), pattern(24, 3), pattern(24, 4)}});
        ORBEX_GEN gen;
        gen.get_mgr_param()->tk_2d_compression = 0x1;
        gen.register_2d_engine(sector.engine);
        EXPECT_EQ(internal_error_text([&] { gen.do_all_blocks(); }), "device_pcf != nullptr");
    }
    {
        // Without prediction only the bitmap reads an engine's hashes; one that has none
        // (its block one frame short of the grid) ends the merge with the standard
        // out-of-range error, not an internal error.
        SCOPED_TRACE("an engine never hashed");
        CRAM_SECTOR hashed({{pattern(12, 1), pattern(12, 2), pattern(24, 3), pattern(24, 4)}});
        CRAM_SECTOR never_hashed({{pattern(12, 5), pattern(12, 6), pattern(24, 7), pattern(24, 8)}});
        never_hashed.grid.set_frames({BYTES(60, 0x11)});
        never_hashed.engine->hash_sector();
        ASSERT_TRUE(never_hashed.engine->full_hash_info().empty());
        TOP_GEN top;
        top.gen.register_2d_engine(hashed.engine);
        top.gen.register_2d_engine(never_hashed.engine);
        EXPECT_EQ(out_of_range_text([&] { top.gen.do_all_blocks(); }), "invalid vector subscript");
    }
    {
        // Without the switch the loop merges nothing, whatever is registered.
        TOP_GEN top;
        top.gen.get_mgr_param()->tk_2d_compression = 0;
        top.gen.register_2d_engine(nullptr);
        EXPECT_TRUE(top.gen.do_all_blocks());
    }
}

}  // namespace
