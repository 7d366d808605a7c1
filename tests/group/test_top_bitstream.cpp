/*
 * Tests the field list of ORBEX_TK_TOP_BITSTREAM, where each field has a size, routing, hashed
 * flag and pointer to bytes. The tests cover instances made by a generator outliving it, where
 * add_bitfield and HOST_FIELDS place fields, and how routing ranges clamp. They also cover copies
 * getting their own records while keeping the byte pointers. In each test the host is declared
 * before the bitstreams, so its buffers outlive every field pointing into them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_itop_bitstream.h"
#include "test_top_bitstream_support.h"

namespace {

using namespace top_bitstream_test;

TEST(TopBitstream, GeneratorMakesAnEmptyOneThatOutlivesIt) {
    std::unique_ptr<ORBEX_IGEN> gen(orbex_get_factory()->create_gen());
    std::unique_ptr<ORBEX_ITOP_BITSTREAM> top(gen->create_top_bitstream());
    ASSERT_NE(top, nullptr);
    std::unique_ptr<ORBEX_ITOP_BITSTREAM> second(gen->create_top_bitstream());
    EXPECT_NE(top.get(), second.get());
    // Resetting the generator before using the bitstream shows it outlives the generator; adding
    // to one instance leaves the other at 0 fields.
    gen.reset();

    EXPECT_EQ(top->get_bitfield_count(), 0u);
    uint8_t byte = 7;
    top->add_bitfield(&byte, 1, ORBEX_TK_BLOCK_ROUTING{1}, true, false);
    EXPECT_EQ(top->get_bitfield_count(), 1u);
    EXPECT_EQ(second->get_bitfield_count(), 0u);
}

TEST(TopBitstream, AddBitfieldKeepsTheCallersBytesAtEitherEnd) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, {{4, 0, true}, {6, 3, false}});
    uint8_t* front = host.make(10);
    // The 10-byte field of routing 1, hashed false, is expected at index 0 ahead of the host's two
    // fields, and all three still point at their callers' bytes after clear(true).
    top.add_bitfield(front, 10, ORBEX_TK_BLOCK_ROUTING{1}, false, false);
    top.clear(true);

    ASSERT_EQ(top.get_bitfield_count(), 3u);
    EXPECT_EQ(top.get_bitfield_data(0), front);
    EXPECT_EQ(top.get_bitfield_data(1), host.data(0));
    EXPECT_EQ(top.get_bitfield_data(2), host.data(1));
    const uint32_t sizes[] = {10, 4, 6};
    const uint32_t routings[] = {1, 0, 3};
    const bool hashed[] = {false, true, false};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(top.get_bitfield_size(i), sizes[i]) << i;
        const TK_BITFIELD* field = top.get_element(i);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->size, sizes[i]) << i;
        EXPECT_EQ(field->routing, routings[i]) << i;
        EXPECT_EQ(field->hashed, hashed[i]) << i;
    }

    // Any index past the last field gives size 0 and null pointers, UINT32_MAX included.
    EXPECT_EQ(top.get_bitfield_size(3), 0u);
    EXPECT_EQ(top.get_bitfield_data(3), nullptr);
    EXPECT_EQ(top.get_element(3), nullptr);
    EXPECT_EQ(top.get_element(UINT32_MAX), nullptr);
}

TEST(TopBitstream, RoutingsOfARangeStopAtTheEndOfTheList) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, {{1, 0, false}, {1, 1, false}, {1, 2, true}, {1, 3, false}, {1, 1, true}});
    struct CASE {
        uint32_t first;
        uint32_t last;
        std::vector<uint32_t> routings;
    };
    // Ranges are inclusive and last is clamped to index 4, so 2..100 yields 2, 3, 1; a first past
    // last or past the list yields nothing.
    const CASE cases[] = {
        {2, 100, {2, 3, 1}},
        {3, 2, {}},
        {5, 5, {}},
        {0, 0, {0}},
        {4, 4, {1}},
        {0, UINT32_MAX, {0, 1, 2, 3, 1}},
        {UINT32_MAX, UINT32_MAX, {}},
    };
    for (const CASE& c : cases) {
        std::vector<uint32_t> got;
        for (ORBEX_TK_BLOCK_ROUTING routing : top.get_bitfiled_routings(c.first, c.last)) got.push_back(routing);
        EXPECT_EQ(got, c.routings) << c.first << ".." << c.last;
    }
}

TEST(TopBitstream, CopiesHaveTheirOwnRecordsOverBytesThatOutliveTheOriginal) {
    HOST_FIELDS host;
    auto original = std::make_unique<ORBEX_TK_TOP_BITSTREAM>();
    host.add(*original, {{4, 1, false}, {4, 1, false}, {16, 3, true}});
    // Blocks of 16 bytes over fields 0 to 2 join the two 4-byte fields of routing 1 into one,
    // leaving 2 fields; block records the joined bytes.
    original->merge_by_routing(16, 0, 2, false, ORBEX_SHA_256);
    ASSERT_EQ(original->get_bitfield_count(), 2u);
    const std::vector<uint8_t> block = field_bytes(*original, 0);

    ORBEX_TK_TOP_BITSTREAM copy(*original);
    ORBEX_TK_TOP_BITSTREAM assigned;
    host.add(assigned, {{2, 0, false}});
    // Assignment drops the one field assigned already held.
    assigned = *original;
    for (ORBEX_TK_TOP_BITSTREAM* other : {&copy, &assigned}) {
        ASSERT_EQ(other->get_bitfield_count(), 2u);
        EXPECT_NE(other->get_element(0), original->get_element(0));
        EXPECT_EQ(other->get_bitfield_data(0), original->get_bitfield_data(0));
    }

    // Changing the original's list leaves the copies' lists alone.
    host.add(*original, {{1, 0, false}});
    original->merge_by_routing(32, 0, 1, false, ORBEX_SHA_256);
    EXPECT_EQ(original->get_bitfield_count(), 3u);
    original.reset();

    // With the original destroyed, each copy still reads the joined bytes, and field 1 still
    // points at the host's 16-byte buffer.
    for (ORBEX_TK_TOP_BITSTREAM* other : {&copy, &assigned}) {
        ASSERT_EQ(other->get_bitfield_count(), 2u);
        EXPECT_EQ(field_bytes(*other, 0), block);
        EXPECT_EQ(other->get_bitfield_data(1), host.data(2));
    }
}

}  // namespace
