/*
 * Tests the hash blocks that merge_by_routing and insert_hash_blocks_to_list put in front of a top
 * bitstream's fields, rebuilding each block's expected bytes with OpenSSL digests. check_chain
 * maps the reported indices to the blocks' final places. For each block it rebuilds the header,
 * the digests of the fields the block covers and the packed 2-bit route codes, then compares the
 * result byte for byte. Table cases pin the headers and the list's length after a merge. Further
 * tests cover the chain state, input with nothing to hash, internal errors, and
 * insert_block_hash_to_address writing the digest of a field's first bytes.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "test_top_bitstream_support.h"
#include "tests/fixtures/le_words.h"

namespace {

using namespace top_bitstream_test;

// Any mode other than ORBEX_SHA_256 is taken as SHA-384, so the 48-byte result is also what the
// mode-7 case below expects.
std::vector<uint8_t> digest_of(const uint8_t* data, size_t length, ORBEX_SHA_MODE mode) {
    std::vector<uint8_t> digest(mode == ORBEX_SHA_256 ? SHA256_DIGEST_LENGTH : SHA384_DIGEST_LENGTH);
    if (mode == ORBEX_SHA_256) {
        SHA256(data, length, digest.data());
    } else {
        SHA384(data, length, digest.data());
    }
    return digest;
}

// Appends the value low byte first, the little-endian order in which the block's header words are
// laid out.
void put_u32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The header words in the order the cases list them; in the block they sit at bytes 8, 12 and 4,
// after a first word that must be 1.
struct HEADER {
    uint32_t digests;
    uint32_t routes;
    uint32_t action_size;
    bool operator==(const HEADER&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HEADER& header) {
    return out << "{" << header.digests << ", " << header.routes << ", " << header.action_size << "}";
}

// Checks every hash block of the chain that `result` lists, byte for byte, against the
// finished list: each block holds the digests of the hashed fields up to the next
// block and, when one follows, that block's digest last; the blocks together list the
// routing codes of the fields after the first block, in order. Returns the headers in
// list order.
std::vector<HEADER> check_chain(ORBEX_TK_TOP_BITSTREAM& top, const std::vector<uint32_t>& result, uint32_t first,
                                uint32_t block_size, ORBEX_SHA_MODE mode) {
    // A listed index counts the list before the shallower blocks went in front of it.
    std::vector<uint32_t> places;
    for (size_t j = 0; j < result.size(); ++j) {
        // Adds back the blocks that were later inserted in front of each entry: in {375, 250, 125,
        // 0} the j-th entry has 3 - j blocks before it, giving places 378, 252, 126 and 0, which
        // sorted are the blocks' final indices.
        places.push_back(result[j] + static_cast<uint32_t>(result.size() - 1 - j));
    }
    std::sort(places.begin(), places.end());
    // The shallowest block must sit at the range's first index.
    EXPECT_EQ(places.front(), first);

    const size_t digest_bytes = mode == ORBEX_SHA_256 ? 32 : 48;
    std::vector<HEADER> headers;
    // Route codes start with the field just after the first block and run on across blocks, so
    // each block takes its codes where the previous block stopped.
    uint32_t routed = first + 1;
    for (size_t b = 0; b < places.size(); ++b) {
        const uint32_t place = places[b];
        const TK_BITFIELD* block = top.get_element(place);
        EXPECT_EQ(block->routing, ORBEX_TK_ROUTE_HASH);
        EXPECT_TRUE(block->hashed);
        EXPECT_EQ(block->size, block_size);
        const std::vector<uint8_t> bytes = field_bytes(top, place);
        const HEADER header{u32_at(bytes, 8), u32_at(bytes, 12), u32_at(bytes, 4)};
        headers.push_back(header);

        std::vector<uint8_t> want;
        put_u32(want, 1);
        put_u32(want, header.action_size);
        put_u32(want, header.digests);
        put_u32(want, header.routes);
        // A block covers the fields up to and including the next block, whose digest comes last;
        // the final block covers the rest of the list, past the range too.
        const uint32_t end = b + 1 < places.size() ? places[b + 1] + 1 : top.get_bitfield_count();
        for (uint32_t i = place + 1; i < end; ++i) {
            // An unhashed field still gets a route code but no digest slot.
            if (!top.get_element(i)->hashed) continue;
            // Each digest is over block_size bytes, so every hashed field it covers must hold at
            // least a full block.
            const std::vector<uint8_t> digest = digest_of(top.get_bitfield_data(i), block_size, mode);
            want.insert(want.end(), digest.begin(), digest.end());
        }
        // Four 2-bit codes per byte, code k in bits 2 * (k % 4) upward; 9 codes take 3 bytes.
        std::vector<uint8_t> routes((header.routes + 3) / 4, 0);
        for (uint32_t k = 0; k < header.routes; ++k) {
            routes[k / 4] |= static_cast<uint8_t>(top.get_element(routed + k)->routing << (2 * (k % 4)));
        }
        routed += header.routes;
        // action_size counts route codes in 4-byte words of 16 codes each: one SHA-256 block with
        // 10 digests and 10 routes gives 16 + 320 + 4 = 340.
        EXPECT_EQ(header.action_size, 16 + header.digests * digest_bytes + (header.routes + 15) / 16 * 4);
        want.insert(want.end(), routes.begin(), routes.end());
        // Everything after the route bytes must be zero up to the block size.
        want.resize(block_size, 0);
        EXPECT_EQ(bytes, want) << "hash block at " << place;
    }
    return headers;
}

struct CHAIN_CASE {
    const char* name;
    ORBEX_SHA_MODE mode;
    uint32_t block_size;
    std::vector<FIELD> fields;
    uint32_t first;
    uint32_t last;
    std::vector<uint32_t> result;
    std::vector<HEADER> headers;
    // The list's length after the merge: the re-packed fields plus one per hash block.
    uint32_t count_after;
};

// `count` hashed fields of one block each, routing codes 0, 1, 2, 3, 0 ...
std::vector<FIELD> hashed_blocks(uint32_t count, uint32_t block_size) {
    std::vector<FIELD> fields;
    for (uint32_t i = 0; i < count; ++i) fields.push_back({block_size, i % 4, true});
    return fields;
}

TEST(HashBlock, ChainsCoverTheFieldsAfterTheFirstBlock) {
    // In the two-block case the first block's 126 digests and 192 codes fill 16 + 4032 + 48 = 4096
    // bytes exactly, and its 192 codes plus the second block's 9 route all 201 entries after the
    // first block.
    const CHAIN_CASE cases[] = {
        {"one block", ORBEX_SHA_256, 4096, hashed_blocks(10, 4096), 0, 9, {0}, {{10, 10, 340}}, 11},
        {"two blocks",
         ORBEX_SHA_256,
         4096,
         hashed_blocks(200, 4096),
         0,
         199,
         {125, 0},
         {{126, 192, 4096}, {75, 9, 2420}},
         202},
        // The second block chains, so its 174 routable codes round down to 160.
        {"four blocks",
         ORBEX_SHA_256,
         4096,
         hashed_blocks(400, 4096),
         0,
         399,
         {375, 250, 125, 0},
         {{126, 192, 4096}, {126, 160, 4088}, {126, 51, 4064}, {25, 0, 816}},
         404},
        {"sha-384 chains after 83 fields",
         ORBEX_SHA_384,
         4096,
         hashed_blocks(84, 4096),
         0,
         83,
         {83, 0},
         {{84, 85, 4072}, {1, 0, 64}},
         86},
        {"a non-hashed field has a route code but no digest",
         ORBEX_SHA_256,
         512,
         {{512, 1, true}, {512, 3, false}, {512, 0, true}},
         0,
         2,
         {0},
         {{2, 3, 84}},
         4},
        {"a hashed field after the range has a digest but no route code",
         ORBEX_SHA_256,
         512,
         {{512, 1, true}, {512, 3, true}, {512, 0, true}, {512, 1, true}},
         0,
         2,
         {0},
         {{4, 3, 148}},
         5},
        {"fields before the range are left out",
         ORBEX_SHA_256,
         512,
         {{7, 1, true}, {512, 3, true}, {512, 0, true}},
         1,
         2,
         {1},
         {{2, 2, 84}},
         4},
        // Six short fields pack into two blocks; the field after the range is routed by no one.
        {"the re-packed range counts",
         ORBEX_SHA_384,
         512,
         {{100, 1, true},
          {100, 1, true},
          {100, 1, true},
          {100, 1, true},
          {100, 1, true},
          {100, 1, true},
          {512, 3, false}},
         0,
         5,
         {0},
         {{2, 2, 116}},
         4},
    };
    for (const CHAIN_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_TK_TOP_BITSTREAM top;
        HOST_FIELDS host;
        host.add(top, c.fields);
        // The true argument asks for hash blocks; the returned indices are where each block went
        // in, deepest first.
        const std::vector<uint32_t> result = top.merge_by_routing(c.block_size, c.first, c.last, true, c.mode);
        ASSERT_EQ(result, c.result);
        EXPECT_EQ(top.get_bitfield_count(), c.count_after);
        EXPECT_EQ(check_chain(top, result, c.first, c.block_size, c.mode), c.headers);
    }
}

TEST(HashBlock, ChainStateCountsTheBlocksBuilt) {
    // Three digests per block: two fields and the next block.
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, hashed_blocks(5, 256));
    // Limits each block to three digests, so five fields need three blocks: fields 0 and 1 plus
    // the next block, fields 2 and 3 plus the next block, then field 4 alone.
    top.set_num_hashes(3);
    uint32_t chain_state = 0;
    std::vector<uint32_t> result;
    TK_BITFIELD* first_block = top.insert_hash_blocks_to_list(0, 0, 5, 256, ORBEX_SHA_256, chain_state, result, 0);
    EXPECT_EQ(first_block, top.get_element(0));
    EXPECT_EQ(chain_state, 0x30000u);
    // Entries 4 and 2 become places 6 and 3 once the blocks in front of them are counted.
    EXPECT_EQ(result, (std::vector<uint32_t>{4, 2, 0}));
    // Only the first block carries route codes here: all 7 of them, for five fields and two
    // chained blocks.
    EXPECT_EQ(check_chain(top, result, 0, 256, ORBEX_SHA_256),
              (std::vector<HEADER>{{3, 7, 116}, {3, 0, 112}, {1, 0, 48}}));
}

TEST(HashBlock, NothingToHashInsertsNothing) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, {{16, 0, false}, {16, 1, false}});
    // With no hashed field in the range, no block goes in; the 16-byte fields already fill their
    // blocks, so nothing is re-packed either.
    EXPECT_TRUE(top.merge_by_routing(16, 0, 1, true, ORBEX_SHA_256).empty());
    EXPECT_EQ(top.get_bitfield_count(), 2u);

    // Preset values show that a call which builds no block leaves both outputs as they were.
    uint32_t chain_state = 0x12345;
    std::vector<uint32_t> result{9};
    EXPECT_EQ(top.insert_hash_blocks_to_list(0, 2, 2, 16, ORBEX_SHA_256, chain_state, result, 0), nullptr);
    EXPECT_EQ(top.insert_hash_blocks_to_list(0, 0, 2, 16, ORBEX_SHA_256, chain_state, result, 0), nullptr);
    EXPECT_EQ(chain_state, 0x12345u);
    EXPECT_EQ(result, std::vector<uint32_t>{9});
}

TEST(HashBlock, InternalErrors) {
    struct CASE {
        const char* name;
        std::vector<FIELD> fields;
        uint32_t block_size;
        uint32_t last;
        const char* text;
    };
    // 190 unhashed 16-byte fields are the most the route queue takes, and one more trips its
    // check. A 32-byte block cannot hold the 16-byte header plus a 32-byte digest. A 48-byte block
    // holds both but not the 4-byte route word. A 64-byte block cannot hold two digests: 16 + 64 +
    // 4 = 84.
    const CASE cases[] = {
        {"190 fields leave the route queue room", std::vector<FIELD>(190, {16, 0, false}), 16, 189, nullptr},
        {"191 fields overrun the route queue", std::vector<FIELD>(191, {16, 0, false}), 16, 190,
         "routes_in_queue > (num_hashed_blocks + non_hashed + 1)"},
        {"a block without room for its header and digest", {{32, 0, true}}, 32, 0, "action_size <= block_size"},
        {"a block without room for its route word", {{48, 0, true}}, 48, 0, "action_size <= block_size"},
        {"a block without room for its second digest",
         {{64, 0, true}, {64, 0, true}},
         64,
         1,
         "action_size <= block_size"},
        {"a hashed field after the range shorter than a block",
         {{128, 0, true}, {10, 0, true}},
         128,
         0,
         "field 1 holds 10 bytes, fewer than the 128 bytes of its digest"},
        {"a route code wider than 2 bits",
         {{64, 0, true}, {64, 5, true}},
         128,
         1,
         "field 2 has routing code 5; a route code has 2 bits"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        ORBEX_TK_TOP_BITSTREAM top;
        HOST_FIELDS host;
        host.add(top, c.fields);
        // A null text stands for a run that must raise no internal error.
        EXPECT_EQ(internal_error_text([&] { top.merge_by_routing(c.block_size, 0, c.last, true, ORBEX_SHA_256); }),
                  c.text ? c.text : "(no internal error)");
    }
}

TEST(HashBlock, DirectChainsNeedSlotsThatHoldTheirDigests) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, hashed_blocks(3, 256));
    uint32_t chain_state = 0;
    std::vector<uint32_t> result;
    // The slots stay 32 bytes until a merge picks SHA-384.
    EXPECT_EQ(internal_error_text(
                  [&] { top.insert_hash_blocks_to_list(0, 0, 3, 256, ORBEX_SHA_384, chain_state, result, 0); }),
              "a 48-byte digest does not fit in a hash slot of 32 bytes");
    // A block must hold one field's digest and the next block's, so a limit of one digest per
    // block is refused.
    top.set_num_hashes(1);
    EXPECT_EQ(internal_error_text(
                  [&] { top.insert_hash_blocks_to_list(0, 0, 3, 256, ORBEX_SHA_256, chain_state, result, 0); }),
              "a hash block needs room for 2 digests, not 1");
    // The refused calls leave both the list and the result untouched.
    EXPECT_EQ(top.get_bitfield_count(), 3u);
    EXPECT_TRUE(result.empty());
}

TEST(HashBlock, DigestOfTheFirstBytesOfAField) {
    ORBEX_TK_TOP_BITSTREAM top;
    HOST_FIELDS host;
    host.add(top, {{8, 0, false}, {300, 1, true}});
    struct CASE {
        ORBEX_SHA_MODE mode;
        uint32_t length;
    };
    const CASE cases[] = {{ORBEX_SHA_256, 300}, {ORBEX_SHA_256, 100}, {ORBEX_SHA_256, 0},
                          {ORBEX_SHA_384, 300}, {ORBEX_SHA_384, 1},   {ORBEX_SHA_MODE{7}, 64}};
    for (const CASE& c : cases) {
        // The 0xAA fill shows that the call writes only the digest's own bytes and nothing after
        // them.
        std::vector<uint8_t> out(64, 0xAA);
        top.insert_block_hash_to_address(1, c.length, c.mode, out.data());
        // A length shorter than the field hashes only its first bytes; length 0 gives the digest
        // of empty input.
        std::vector<uint8_t> want = digest_of(host.data(1), c.length, c.mode);
        want.resize(64, 0xAA);
        EXPECT_EQ(out, want) << c.mode << " " << c.length;
    }

    // Field 2 has a size but no bytes, which the null-data check needs; index 3 is then one past
    // the list's end.
    top.add_bitfield(nullptr, 64, ORBEX_TK_BLOCK_ROUTING{0}, true, true);
    uint8_t out[48];
    const struct {
        uint32_t index;
        uint32_t length;
        const char* text;
    } errors[] = {
        {3, 8, "block_idx < m_BitFieldList.size()"},
        {UINT32_MAX, 8, "block_idx < m_BitFieldList.size()"},
        {2, 8, "blk_data != NULL"},
        {0, 9, "field 0 holds 8 bytes, fewer than the 9 bytes of its digest"},
    };
    for (const auto& e : errors) {
        EXPECT_EQ(internal_error_text([&] { top.insert_block_hash_to_address(e.index, e.length, ORBEX_SHA_256, out); }),
                  e.text);
    }
    EXPECT_EQ(internal_error_text([&] { top.insert_block_hash_to_address(0, 8, ORBEX_SHA_256, nullptr); }),
              "destination != nullptr");
}

}  // namespace
