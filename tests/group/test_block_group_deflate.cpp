/*
 * Checks how a DC thread compresses its stream buffer and how literal remap tables are built from
 * sector array parameters. The stream is laid out with the buffer's allocate and reserve.
 * compress_stream turns it into a raw deflate stream followed by eight zero bytes and then frees
 * the stream. The result is compared with zlib driven the same way and inflated back. Literal
 * lists are written as parameter text on a fixture sector array: copy_gzip_literals turns a list
 * into a position table, and setup_literal_remap decides whether the remap is used at all.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/tk_group_readback.h"

namespace {

// Payload bytes of a deflate stream made of stored blocks only; -1 when a block of
// another type appears or the framing is broken.
int64_t stored_payload(const uint8_t* data, size_t size) {
    size_t at = 0;
    int64_t payload = 0;
    for (;;) {
        // Each stored block starts byte-aligned here because the previous one ended so.
        if (at + 5 > size) return -1;
        // Bit 0 is the final-block flag and bits 1–2 are the block type, where 0 means stored. LEN
        // and NLEN follow as little-endian 16-bit values, and NLEN must be the ones' complement of
        // LEN, so a LEN of 10 (0x000A) needs an NLEN of 0xFFF5.
        const uint8_t header = data[at];
        if (((header >> 1) & 3) != 0) return -1;
        const uint32_t len = data[at + 1] | data[at + 2] << 8;
        const uint32_t nlen = data[at + 3] | data[at + 4] << 8;
        if ((len ^ nlen) != 0xFFFF) return -1;
        // Skips the five header bytes and the payload. The final block must end exactly at the end
        // of the data, or the result is -1.
        at += 5 + len;
        payload += len;
        if (at > size) return -1;
        if (header & 1) return at == size ? payload : -1;
    }
}

// The device's deflate settings applied straight through zlib: raw, 8 KB window,
// memory level 8, fixed codes, level 9 or stored; the whole input in one call without
// flush, then the finishing call, into a buffer of 1.2 times the input plus 16 bytes
// (stored blocks follow the calls and the room).
std::vector<uint8_t> reference_deflate(const std::vector<uint8_t>& bytes, bool stored) {
    z_stream stream{};
    // Window bits of -13 select raw deflate, with no zlib header or trailer, and a 2^13-byte
    // window.
    EXPECT_EQ(deflateInit2(&stream, stored ? 0 : 9, Z_DEFLATED, -13, 8, Z_FIXED), Z_OK);
    // With integer arithmetic, 1000 input bytes give 1216 bytes of room and empty input gives 16.
    std::vector<uint8_t> out(12 * bytes.size() / 10 + 16);
    stream.next_in = const_cast<uint8_t*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Keeps only the bytes deflate wrote.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Fills bytes from a linear congruential sequence, taking bits 16 to 23 of each state, so equal
// seeds give equal data.
std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

class GroupDeflate : public ::testing::Test {
protected:
    // The thread reads deflate_stored from the generator's manager parameters, so the generator is
    // set before any compression.
    GroupDeflate() { dc_.set_gen(&gen_); }

    // Lays `bytes` into a stream buffer with `spare` further bytes of 0x5A behind them.
    void lay_out(const std::vector<uint8_t>& bytes, size_t spare = 32) {
        dc_.stream().allocate(bytes.size() + spare);
        if (!bytes.empty()) std::memcpy(dc_.stream().data(), bytes.data(), bytes.size());
        std::memset(dc_.stream().data() + bytes.size(), 0x5A, spare);
        dc_.stream().reserve(bytes.size());
    }

    // The deflate stream of the thread's compressed buffer, checked for its trailer.
    std::vector<uint8_t> inflated() {
        // thread_size must report the whole output, including the trailer, and the output must fit
        // inside the buffer's readable room.
        EXPECT_GE(dc_.deflate().size(), 8u);
        EXPECT_EQ(dc_.thread_size(), dc_.deflate().size());
        EXPECT_LE(dc_.deflate().size(), dc_.deflate().readable());
        const uint8_t* out = dc_.deflate().data();
        for (uint32_t i = dc_.deflate().size() - 8; i < dc_.deflate().size(); ++i) EXPECT_EQ(out[i], 0) << i;
        size_t consumed = 0;
        // Inflation must use every byte before the trailer, so nothing may sit between the deflate
        // stream and the zeros.
        std::vector<uint8_t> bytes = inflate_raw(out, dc_.deflate().size() - 8, &consumed);
        EXPECT_EQ(consumed, dc_.deflate().size() - 8u);
        return bytes;
    }

    ORBEX_GEN gen_;
    ORBEX_DC_THREAD dc_;
};

// Runs both settings of deflate_stored over inputs from empty up to 200000 bytes. The output must
// inflate back to the input and match zlib byte for byte. In stored mode, the stored blocks must
// carry exactly the input's length.
TEST_F(GroupDeflate, StreamsInflateBackWhole) {
    std::vector<uint8_t> far_repeat = pattern(12000, 7);
    // Doubles 12000 random bytes, so each repeat lies 12000 bytes back, beyond the 8192-byte
    // window.
    far_repeat.insert(far_repeat.end(), far_repeat.begin(), far_repeat.end());
    struct CASE {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const CASE cases[] = {
        {"empty", {}},
        {"ten bytes", pattern(10, 1)},
        {"zeros", std::vector<uint8_t>(200000, 0)},
        {"noise", pattern(150000, 3)},
        // Repeats farther back than the 8 KB window: an inflater with that window
        // accepts only what a compressor with that window produced.
        {"repeat beyond the window", far_repeat},
    };
    for (uint8_t stored : {0, 1}) {
        gen_.get_mgr_param()->deflate_stored = stored;
        for (const CASE& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (stored ? " stored" : " level 9"));
            lay_out(c.bytes);
            // A null table means the bytes are compressed without literal remapping.
            ASSERT_TRUE(dc_.compress_stream(nullptr));
            EXPECT_EQ(inflated(), c.bytes);
            EXPECT_EQ(std::vector<uint8_t>(dc_.deflate().data(), dc_.deflate().data() + dc_.deflate().size() - 8),
                      reference_deflate(c.bytes, stored));
            const int64_t payload = stored_payload(dc_.deflate().data(), dc_.deflate().size() - 8);
            if (stored) {
                EXPECT_EQ(payload, static_cast<int64_t>(c.bytes.size()));
            } else {
                // Fixed codes (or stored, where smaller): never the dynamic block type 10.
                EXPECT_NE((dc_.deflate().data()[0] >> 1) & 3, 2);
            }
            // The stream buffer is gone once compressed.
            EXPECT_EQ(dc_.stream().data(), nullptr);
            EXPECT_EQ(dc_.stream().offset(), 0u);
            EXPECT_EQ(dc_.stream().size(), 0u);
        }
    }
}

// The output buffer holds 12 * n / 10 + 16 bytes for an n-byte stream: 1000 gives 1216, and 3
// gives 36 / 10 = 3 plus 16, which is 19.
TEST_F(GroupDeflate, OutputBufferIsSizedFromTheStream) {
    lay_out(pattern(1000, 5));
    ASSERT_TRUE(dc_.compress_stream(nullptr));
    EXPECT_EQ(dc_.deflate().readable(), 12u * 1000 / 10 + 16);
    // A second run replaces the buffer and the sizes.
    lay_out(std::vector<uint8_t>(3, 9));
    ASSERT_TRUE(dc_.compress_stream(nullptr));
    EXPECT_EQ(dc_.deflate().readable(), 12u * 3 / 10 + 16);
    EXPECT_EQ(inflated(), std::vector<uint8_t>(3, 9));
}

// compress_stream puts every stream byte through the table before compressing. Each byte v comes
// back as (7v + 3) mod 256, so 0 becomes 3 and 255 becomes 252.
TEST_F(GroupDeflate, RemapReplacesEachStreamByte) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>((v * 7 + 3) & 0xFF);
    const std::vector<uint8_t> bytes = pattern(5000, 11);
    lay_out(bytes);
    ASSERT_TRUE(dc_.compress_stream(table));
    std::vector<uint8_t> expected(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) expected[i] = table[bytes[i]];
    EXPECT_EQ(inflated(), expected);
}

// The stream offset may reach its allocated size but not pass it. With 16 bytes allocated and the
// cursor moved to 17, compression stops before making an output buffer.
TEST_F(GroupDeflate, StreamMustLieInsideItsBuffer) {
    lay_out(pattern(16, 2), 0);
    dc_.stream().cursor() = 17;
    EXPECT_EQ(internal_error_text([&] { dc_.compress_stream(nullptr); }),
              "Memory Corruption: data_to_compress_size (16) < offset (17)");
    EXPECT_EQ(dc_.deflate().data(), nullptr);

    // 4 bytes plus 8 spare allocate 12. reserve(6) returns the old end and moves the offset to 10.
    // reserve(3) would reach 13, so it fails and leaves the offset at 10. reserve(2) reaches
    // exactly 12 and is allowed.
    lay_out(pattern(4, 2), 8);
    uint8_t* first = dc_.stream().reserve(6);
    EXPECT_EQ(first, dc_.stream().data() + 4);
    EXPECT_EQ(dc_.stream().offset(), 10u);
    EXPECT_EQ(internal_error_text([&] { dc_.stream().reserve(3); }),
              "Memory Corruption: data_to_compress_size (12) < offset (13)");
    EXPECT_EQ(dc_.stream().offset(), 10u);
    EXPECT_EQ(dc_.stream().reserve(2), dc_.stream().data() + 10);
}

// A literal list for the SECTOR_ARRAY parameter text.
std::string list_text(const std::vector<uint32_t>& values) {
    std::string text = "values: [";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

// Returns (i * multiplier + 5) mod count. For count 256 and an odd multiplier, every value from 0
// to 255 appears once; multiplier 7 starts 5, 12, 19.
std::vector<uint32_t> permutation(uint32_t count, uint32_t multiplier) {
    std::vector<uint32_t> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = (i * multiplier + 5) % count;
    return values;
}

// copy_gzip_literals returns the list length and zeroes that many leading table bytes. Then, for
// each position k, it stores k in the table entry named by the list's value. The shared
// GZIP_KORLAN_LITERALS list is used before the per-type one. For {3, 0, 9}, entries 0 to 3 become
// 1, 0, 0, 0, entry 9 becomes 2, and every other entry stays 0xEE.
TEST(GroupDeflateLiterals, TableHoldsEachValuesPosition) {
    const std::vector<uint32_t> shared = permutation(256, 7);
    const std::vector<uint32_t> per_type = permutation(256, 11);
    struct CASE {
        const char* name;
        std::map<std::string, std::string> params;
        uint32_t block_type;
        std::vector<uint32_t> list;  // the list the table must come from
    };
    const CASE cases[] = {
        {"shared list for every type",
         {{"GZIP_KORLAN_LITERALS", list_text(shared)}, {"GZIP_KORLAN_LITERALS_CRAM", list_text(per_type)}},
         DEVDB_BLOCK_CRAM,
         shared},
        {"per-type list", {{"GZIP_KORLAN_LITERALS_ERAM", list_text(per_type)}}, DEVDB_BLOCK_ERAM, per_type},
        {"short list", {{"GZIP_KORLAN_LITERALS_CRAM_HIPI", list_text({3, 0, 9})}}, DEVDB_BLOCK_CRAM_HIPI, {3, 0, 9}},
    };
    for (const CASE& c : cases) {
        TK_GROUP_SPEC spec;
        spec.sector_params = c.params;
        TK_GROUP_GEN top(spec);
        ORBEX_DC_THREAD dc;
        std::vector<uint8_t> table(256, 0xEE);
        EXPECT_EQ(dc.copy_gzip_literals(table.data(), 256, top.sector_array()->block_config(), c.block_type),
                  c.list.size())
            << c.name;
        std::vector<uint8_t> expected(256, 0xEE);
        std::fill(expected.begin(), expected.begin() + c.list.size(), 0);
        for (size_t k = 0; k < c.list.size(); ++k) expected[c.list[k]] = static_cast<uint8_t>(k);
        EXPECT_EQ(table, expected) << c.name;
    }
}

// Each case stops with its own internal error. A type whose parameter name is recognized but unset
// fails the null check, while REGSCAN's name is not recognized at all. A block type past the name
// table leaves an empty suffix in the name it looks up.
TEST(GroupDeflateLiterals, BadListsEndTheRun) {
    std::vector<uint32_t> repeated = permutation(256, 7);
    repeated[200] = repeated[10];
    std::vector<uint32_t> too_big = permutation(256, 7);
    too_big[3] = 256;
    struct CASE {
        const char* name;
        std::map<std::string, std::string> params;
        uint32_t block_type;
        uint32_t bytes;
        std::string error;
    };
    const CASE cases[] = {
        {"repeated value",
         {{"GZIP_KORLAN_LITERALS", list_text(repeated)}},
         DEVDB_BLOCK_CRAM,
         256,
         "tmp_map.count(byte_val) == 0"},
        {"value above a byte",
         {{"GZIP_KORLAN_LITERALS", list_text(too_big)}},
         DEVDB_BLOCK_CRAM,
         256,
         "byte_val <= MAXBYTE"},
        {"list longer than the table",
         {{"GZIP_KORLAN_LITERALS", list_text(permutation(257, 7))}},
         DEVDB_BLOCK_CRAM,
         256,
         "GZIP_KORLAN_LITERALS param size (257) can't be greater than buffer size (256)"},
        {"value past a short table",
         {{"GZIP_KORLAN_LITERALS", list_text({1, 200})}},
         DEVDB_BLOCK_CRAM,
         16,
         "byte_val < bytes"},
        {"no list for the type",
         {{"GZIP_KORLAN_LITERALS_ERAM", list_text({0})}},
         DEVDB_BLOCK_CRAM,
         256,
         "param != nullptr"},
        {"type without a list name",
         {},
         DEVDB_BLOCK_REGSCAN,
         256,
         "Unrecognized parameter name: GZIP_KORLAN_LITERALS_REGSCAN"},
        {"type past the table", {}, DEVDB_BLOCK_MAX + 5, 256, "Unrecognized parameter name: GZIP_KORLAN_LITERALS_"},
    };
    for (const CASE& c : cases) {
        TK_GROUP_SPEC spec;
        spec.sector_params = c.params;
        TK_GROUP_GEN top(spec);
        ORBEX_DC_THREAD dc;
        // The table always has 256 bytes, but the size passed in can be smaller, such as 16.
        std::vector<uint8_t> table(256);
        EXPECT_EQ(internal_error_text([&] {
                      dc.copy_gzip_literals(table.data(), c.bytes, top.sector_array()->block_config(), c.block_type);
                  }),
                  c.error)
            << c.name;
    }

    // The checks on a null config, a null table and a zero size are run with the default
    // parameters.
    TK_GROUP_GEN top;
    ORBEX_DC_THREAD dc;
    uint8_t table[256];
    ORBEX_BLOCK_CONFIG* config = top.sector_array()->block_config();
    EXPECT_EQ(internal_error_text([&] { dc.copy_gzip_literals(table, 256, nullptr, DEVDB_BLOCK_CRAM); }),
              "config != nullptr");
    EXPECT_EQ(internal_error_text([&] { dc.copy_gzip_literals(nullptr, 256, config, DEVDB_BLOCK_CRAM); }),
              "addr != nullptr");
    EXPECT_EQ(internal_error_text([&] { dc.copy_gzip_literals(table, 0, config, DEVDB_BLOCK_CRAM); }), "bytes > 0");
}

// setup_literal_remap returns true only when the codebook_remap switch is on and the block type
// has its own list. That list only turns the remap on; the table still comes from the shared list
// when there is one. When the call returns false, the table is left untouched.
TEST(GroupDeflateLiterals, RemapNeedsTheSwitchAndACodebookForTheType) {
    const std::vector<uint32_t> shared = permutation(256, 7);
    const std::vector<uint32_t> cram = permutation(256, 11);
    struct CASE {
        const char* name;
        bool remap_switch;
        std::map<std::string, std::string> params;
        uint32_t block_type;
        std::vector<uint32_t> list;  // empty: remap off
    };
    const CASE cases[] = {
        {"switch off", false, {{"GZIP_KORLAN_LITERALS_CRAM", list_text(cram)}}, DEVDB_BLOCK_CRAM, {}},
        {"type codebook", true, {{"GZIP_KORLAN_LITERALS_CRAM", list_text(cram)}}, DEVDB_BLOCK_CRAM, cram},
        // The codebook of the type enables the remap; the shared list still wins.
        {"shared list",
         true,
         {{"GZIP_KORLAN_LITERALS", list_text(shared)}, {"GZIP_KORLAN_LITERALS_CRAM", list_text(cram)}},
         DEVDB_BLOCK_CRAM,
         shared},
        {"no codebook for the type", true, {{"GZIP_KORLAN_LITERALS", list_text(shared)}}, DEVDB_BLOCK_ERAM, {}},
        {"type without codebook names", true, {{"GZIP_KORLAN_LITERALS", list_text(shared)}}, DEVDB_BLOCK_REGSCAN, {}},
    };
    for (const CASE& c : cases) {
        TK_GROUP_SPEC spec;
        spec.sector_params = c.params;
        TK_GROUP_GEN top(spec);
        top.param().codebook_remap = c.remap_switch;
        ORBEX_DC_THREAD dc;
        dc.set_gen(&top.gen);
        std::vector<uint8_t> table(256, 0xEE);
        EXPECT_EQ(dc.setup_literal_remap(table.data(), c.block_type), !c.list.empty()) << c.name;
        std::vector<uint8_t> expected(256, 0xEE);
        for (size_t k = 0; k < c.list.size(); ++k) expected[c.list[k]] = static_cast<uint8_t>(k);
        EXPECT_EQ(table, expected) << c.name;
    }
}

// Once the remap is on, it needs a list of exactly 256 values. The shared list of 255 is the one
// used, so the full per-type list does not help.
TEST(GroupDeflateLiterals, RemapNeedsAFullList) {
    TK_GROUP_SPEC spec;
    spec.sector_params = {{"GZIP_KORLAN_LITERALS", list_text(permutation(255, 7))},
                          {"GZIP_KORLAN_LITERALS_CRAM", list_text(permutation(256, 7))}};
    TK_GROUP_GEN top(spec);
    top.param().codebook_remap = 1;
    ORBEX_DC_THREAD dc;
    dc.set_gen(&top.gen);
    uint8_t table[256];
    EXPECT_EQ(internal_error_text([&] { dc.setup_literal_remap(table, DEVDB_BLOCK_CRAM); }),
              "Unsupported literals size (255) != 256");
}

}  // namespace
