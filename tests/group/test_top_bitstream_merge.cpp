/*
 * Tests how merge_by_routing, with hashing off, re-packs a range of fields into fixed-size blocks.
 * Each case lists the expected list as OUT_FIELDs. A kept field must still point at the host's own
 * buffer with its own size. A block must hold its sources' bytes back to back, zero-filled to the
 * block size. Further tests check that a range outside the list, or a field too large or without
 * bytes, changes nothing, and that a block dropped by a later merge stays readable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_top_bitstream_support.h"

namespace {

using namespace top_bitstream_test;

// One field of the list after re-packing: a field kept as it was (its own record and
// bytes), or a block holding the bytes of the named input fields, then zeros.
struct OUT_FIELD {
    uint32_t routing;
    bool hashed;
    // Indices into the case's input fields; a kept field names exactly one.
    std::vector<size_t> sources;
    // Kept fields are compared by pointer and size, blocks by content.
    bool kept = false;
};

OUT_FIELD kept(size_t input, uint32_t routing, bool hashed) {
    return {routing, hashed, {input}, true};
}

struct MERGE_CASE {
    const char* name;
    std::vector<FIELD> fields;
    uint32_t block_size;
    uint32_t first;
    uint32_t last;
    std::vector<OUT_FIELD> expected;
};

TEST(TopBitstreamMerge, RepacksRunsIntoBlocks) {
    // Consecutive fields share a block while routing and hashed match and the bytes still fit. A
    // field of exactly block size closes any open block and stays as it is, so sizes {4, 16, 4}
    // give a block, the kept field, then a new block.
    const MERGE_CASE cases[] = {
        {"the third field does not fit and starts a second block",
         {{1000, 1, false}, {1000, 1, false}, {3000, 1, false}},
         4096,
         0,
         2,
         {{1, false, {0, 1}}, {1, false, {2}}}},
        {"an exactly filled block closes",
         {{8, 0, true}, {8, 0, true}, {4, 0, true}},
         16,
         0,
         2,
         {{0, true, {0, 1}}, {0, true, {2}}}},
        {"a whole-block field closes the open block and stays",
         {{4, 1, false}, {16, 1, false}, {4, 1, false}},
         16,
         0,
         2,
         {{1, false, {0}}, kept(1, 1, false), {1, false, {2}}}},
        {"whole-block fields without an open block stay",
         {{16, 3, true}, {16, 3, true}},
         16,
         0,
         1,
         {kept(0, 3, true), kept(1, 3, true)}},
        {"a routing change closes the block",
         {{2, 1, false}, {2, 3, false}, {2, 3, false}},
         16,
         0,
         2,
         {{1, false, {0}}, {3, false, {1, 2}}}},
        {"a hashed change closes the block",
         {{2, 1, true}, {2, 1, false}},
         16,
         0,
         1,
         {{1, true, {0}}, {1, false, {1}}}},
        {"a run change before a whole-block field",
         {{4, 0, false}, {16, 2, false}, {4, 2, false}},
         16,
         0,
         2,
         {{0, false, {0}}, kept(1, 2, false), {2, false, {2}}}},
        {"fields outside the range stay",
         {{4, 0, false}, {4, 0, false}, {4, 0, false}, {4, 0, false}},
         16,
         1,
         2,
         {kept(0, 0, false), {0, false, {1, 2}}, kept(3, 0, false)}},
        {"an empty field opens a block", {{0, 1, false}, {4, 1, false}}, 16, 0, 1, {{1, false, {0, 1}}}},
        {"a single short field becomes a block", {{5, 2, true}}, 16, 0, 0, {{2, true, {0}}}},
    };
    for (const MERGE_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_TK_TOP_BITSTREAM top;
        HOST_FIELDS host;
        host.add(top, c.fields);
        std::vector<std::vector<uint8_t>> before;
        // Copies taken before the merge, since blocks are built from them and the host buffers are
        // checked against them afterwards.
        for (size_t n = 0; n < c.fields.size(); ++n) before.push_back(host.bytes(n));

        // With hashing off the merge adds no hash blocks and returns an empty list.
        EXPECT_TRUE(top.merge_by_routing(c.block_size, c.first, c.last, false, ORBEX_SHA_256).empty());

        ASSERT_EQ(top.get_bitfield_count(), c.expected.size());
        for (uint32_t i = 0; i < c.expected.size(); ++i) {
            const OUT_FIELD& want = c.expected[i];
            const TK_BITFIELD* field = top.get_element(i);
            EXPECT_EQ(field->routing, want.routing) << i;
            EXPECT_EQ(field->hashed, want.hashed) << i;
            if (want.kept) {
                EXPECT_EQ(top.get_bitfield_data(i), host.data(want.sources[0])) << i;
                EXPECT_EQ(field->size, c.fields[want.sources[0]].size) << i;
                continue;
            }
            std::vector<uint8_t> block;
            for (size_t source : want.sources) block.insert(block.end(), before[source].begin(), before[source].end());
            // A block is exactly block_size bytes: two 1000-byte fields fill 2000 bytes of a
            // 4096-byte block, and 2096 zeros follow.
            block.resize(c.block_size, 0);
            EXPECT_EQ(field_bytes(top, i), block) << i;
        }
        // The caller's bytes are read, never written.
        for (size_t n = 0; n < c.fields.size(); ++n) EXPECT_EQ(host.bytes(n), before[n]) << n;
    }
}

TEST(TopBitstreamMerge, RangeOutsideTheListChangesNothing) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, {{4, 0, false}, {4, 0, false}, {4, 0, false}});
    // A last index past the end, a reversed range, a first index at the end, and a last index of
    // UINT32_MAX each leave every field's pointer as it was.
    const uint32_t ranges[][2] = {{0, 3}, {2, 1}, {3, 3}, {0, UINT32_MAX}};
    for (const auto& range : ranges) {
        EXPECT_TRUE(top.merge_by_routing(16, range[0], range[1], true, ORBEX_SHA_256).empty());
        ASSERT_EQ(top.get_bitfield_count(), 3u);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(top.get_bitfield_data(i), host.data(i));
    }
}

TEST(TopBitstreamMerge, FieldsThatCannotBePackedAreInternalErrorsBeforeAnyChange) {
    struct CASE {
        FIELD second;
        bool without_bytes;
        const char* text;
    };
    const CASE cases[] = {
        {{17, 0, false}, false, "field 1 of 17 bytes does not fit in a block of 16 bytes"},
        {{5, 0, false}, true, "field 1 of the top bitstream has 5 bytes but no data"},
    };
    for (const CASE& c : cases) {
        ORBEX_TK_TOP_BITSTREAM top;
        HOST_FIELDS host;
        host.add(top, {{4, 0, false}});
        top.add_bitfield(c.without_bytes ? nullptr : host.make(c.second.size), c.second.size,
                         ORBEX_TK_BLOCK_ROUTING{c.second.routing}, true, c.second.hashed);
        // The check fails before field 0, which would fit, is packed, so its pointer still reaches
        // the host's buffer.
        EXPECT_EQ(internal_error_text([&] { top.merge_by_routing(16, 0, 1, false, ORBEX_SHA_256); }), c.text);
        ASSERT_EQ(top.get_bitfield_count(), 2u);
        EXPECT_EQ(top.get_bitfield_data(0), host.data(0));
    }
}

TEST(TopBitstreamMerge, BlocksStayValidAfterALaterMergeDropsThem) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, {{4, 1, false}, {4, 1, false}});
    // Packs the two 4-byte fields into one 16-byte block.
    top.merge_by_routing(16, 0, 1, false, ORBEX_SHA_256);
    ASSERT_EQ(top.get_bitfield_count(), 1u);
    const uint8_t* first_block = top.get_bitfield_data(0);
    const std::vector<uint8_t> first_bytes = field_bytes(top, 0);

    // Re-packs that block alone into a new 32-byte buffer holding the old 16 bytes, then 16 zeros.
    top.merge_by_routing(32, 0, 0, false, ORBEX_SHA_256);
    ASSERT_EQ(top.get_bitfield_count(), 1u);
    EXPECT_NE(top.get_bitfield_data(0), first_block);
    // The first block's bytes are still readable and unchanged after the list stops using them.
    EXPECT_EQ(std::vector<uint8_t>(first_block, first_block + 16), first_bytes);
    std::vector<uint8_t> second = first_bytes;
    second.resize(32, 0);
    EXPECT_EQ(field_bytes(top, 0), second);
}

}  // namespace
