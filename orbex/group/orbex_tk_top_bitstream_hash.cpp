// Hash blocks: chains of blocks, each holding the digests of the hashed fields that
// follow it (and of the next block of its chain) and the routing codes of the fields
// after the chain's first block.
//
// Hash block, all words little-endian: 1, action size, digest count, route count,
// the digests, the 2-bit route codes (four to a byte, first code in the low bits),
// zeros to the block size. The action size counts route codes in 4-byte words of 16.
#include <algorithm>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_tk_top_bitstream.h"

namespace {

constexpr uint64_t HASH_BLOCK_HEADER_BYTES = 16;
constexpr uint32_t HASH_BLOCK_FORMAT = 1;
// Route codes that the device can queue ahead of the hash blocks.
constexpr uint64_t ROUTE_QUEUE_SIZE = 240;
constexpr uint64_t ROUTES_PER_WORD = 16;
constexpr uint64_t ROUTES_PER_BYTE = 4;
constexpr uint32_t ROUTE_CODE_MAX = 3;
constexpr uint64_t HALF_MASK = 0xFFFF;
constexpr unsigned HALF_SHIFT = 16;

bool debug_shown() {
    return orbex_get_util_debug_level() >= 2;
}

void print_hash_insert_start(uint64_t init_index, uint64_t start_index, uint64_t block_count, uint64_t block_index,
                             uint64_t routes_info) {
    if (!debug_shown()) return;
    print_debug(2, "%s",
                orbex_sprintf("Start insert hash function at init index %d, start index %d for %d blocks, %x hash "
                              "block index and %x routes info\n  ",
                              init_index, start_index, block_count, block_index, routes_info)
                    .c_str());
}

void print_hash_counts(uint64_t non_hashed, uint64_t hashed) {
    if (!debug_shown()) return;
    print_debug(2, "%s", orbex_sprintf("\t Non hashed:%d, hashed:%d\n", non_hashed, hashed).c_str());
}

void print_route_counts(uint64_t routable, uint64_t pre_routes, uint64_t routes_in_queue) {
    if (!debug_shown()) return;
    print_debug(2, "%s",
                orbex_sprintf("\t Routable blocks: %d, pre routes: %d, routes_in_queue: %d\n", routable, pre_routes,
                              routes_in_queue)
                    .c_str());
}

}  // namespace

// One block of a chain as the forward scan leaves it: where it goes, what it covers,
// its field digests already in place.
struct ORBEX_TK_TOP_BITSTREAM::HASH_LEVEL {
    FIELD_LIST::iterator at;  // the field the block goes in front of
    uint64_t start = 0;       // the block's index once inserted
    uint64_t position = 0;    // hash blocks of the chain before this one
    uint64_t pre_routes = 0;  // route codes the blocks before this one take
    uint64_t hashed = 0;
    uint64_t non_hashed = 0;
    uint64_t routable = 0;
    bool chains = false;
    std::shared_ptr<uint8_t[]> block;  // null when no hashed field follows
};

TK_BITFIELD* ORBEX_TK_TOP_BITSTREAM::insert_hash_blocks_to_list(uint32_t init_index, uint32_t start_index,
                                                                uint32_t block_count, uint32_t block_size,
                                                                ORBEX_SHA_MODE mode, uint32_t& hash_block_index,
                                                                std::vector<uint32_t>& result, uint32_t routes_info) {
    if (start_index >= m_BitFieldList.size()) return nullptr;
    // A chained block holds at least one field's digest besides the next block's.
    ORBEX_REQUIRE(m_num_hashes >= 2, orbex_sprintf("a hash block needs room for 2 digests, not %u", m_num_hashes));
    ORBEX_REQUIRE(
        digest_size(mode) <= m_hash_size,
        orbex_sprintf("a %u-byte digest does not fit in a hash slot of %u bytes", digest_size(mode), m_hash_size));
    // The chain state travels unpacked so that long chains cannot spill one half into the other.
    const uint64_t blocks_before = hash_block_index >> HALF_SHIFT;
    const uint64_t chain_position = hash_block_index & HALF_MASK;
    std::vector<HASH_LEVEL> levels = scan_hash_levels(init_index, start_index, block_count, block_size, mode,
                                                      blocks_before, chain_position, routes_info);
    // Only the last level of a chain can have found no hashed field.
    const size_t built = levels.back().block ? levels.size() : levels.size() - 1;
    if (built == 0) return nullptr;
    const uint64_t blocks_built_below_first = blocks_before + built - 1;
    ORBEX_REQUIRE(blocks_built_below_first + 1 <= HALF_MASK,
                  orbex_sprintf("a chain of %u hash blocks is too long to count", blocks_built_below_first + 1));

    // Deepest block first: each block's digest goes into the block before it.
    TK_BITFIELD* deeper = nullptr;
    for (size_t k = built; k-- > 0;) {
        HASH_LEVEL& level = levels[k];
        const uint64_t blocks_below = blocks_before + (built - 1 - k);
        const uint64_t digests = level.hashed + (deeper ? 1 : 0);
        const uint64_t reach = blocks_below + level.position + block_count;
        const uint64_t routes = reach > level.pre_routes ? std::min(level.routable, reach - level.pre_routes) : 0;
        const uint64_t route_area = HASH_BLOCK_HEADER_BYTES + digests * m_hash_size;
        const uint64_t action_size = route_area + (routes + ROUTES_PER_WORD - 1) / ROUTES_PER_WORD * 4;
        ORBEX_CHECK(action_size <= block_size);

        uint8_t* bytes = level.block.get();
        if (deeper) {
            digest_field(*deeper, level.start + level.hashed + level.non_hashed, block_size, mode,
                         bytes + HASH_BLOCK_HEADER_BYTES + level.hashed * m_hash_size);
        }
        check_room_for_field();
        auto inserted =
            m_BitFieldList.insert(level.at, make_owned_field(level.block, block_size, ORBEX_TK_ROUTE_HASH, true));
        result.push_back(static_cast<uint32_t>(level.start));

        write_u32_le(HASH_BLOCK_FORMAT, bytes);
        write_u32_le(static_cast<uint32_t>(action_size), bytes + 4);
        write_u32_le(static_cast<uint32_t>(digests), bytes + 8);
        write_u32_le(static_cast<uint32_t>(routes), bytes + 12);
        const int64_t first_routed = static_cast<int64_t>(init_index) + 1 + static_cast<int64_t>(level.pre_routes) -
                                     static_cast<int64_t>(level.position);
        write_route_codes(bytes + route_area, first_routed, routes, inserted, level.start);
        deeper = inserted->get();
    }
    hash_block_index = static_cast<uint32_t>((blocks_built_below_first + 1) << HALF_SHIFT | chain_position);
    return deeper;
}

std::vector<ORBEX_TK_TOP_BITSTREAM::HASH_LEVEL> ORBEX_TK_TOP_BITSTREAM::scan_hash_levels(
    uint64_t init_index, uint64_t start_index, uint64_t block_count, uint32_t block_size, ORBEX_SHA_MODE mode,
    uint64_t chain_blocks, uint64_t chain_position, uint64_t routes_info) {
    std::vector<HASH_LEVEL> levels;
    uint64_t pre_routes = routes_info & HALF_MASK;
    uint64_t routes_in_queue = routes_info >> HALF_SHIFT;
    uint64_t index = start_index;
    auto it = iterator_at(start_index);
    for (;;) {
        print_hash_insert_start(init_index, index, block_count, (chain_blocks << HALF_SHIFT) + chain_position,
                                pre_routes + (routes_in_queue << HALF_SHIFT));
        HASH_LEVEL level;
        level.at = it;
        level.start = index;
        level.position = chain_position;
        level.pre_routes = pre_routes;

        // The block covers the fields up to the next hash block, which follows the
        // last hashed field that still leaves a slot for its digest.
        while (it != m_BitFieldList.end()) {
            const TK_BITFIELD& field = **it;
            if (!field.hashed) {
                ++level.non_hashed;
            } else {
                if (!level.block) level.block = std::make_shared<uint8_t[]>(block_size);
                const uint64_t slot = HASH_BLOCK_HEADER_BYTES + level.hashed * m_hash_size;
                ORBEX_REQUIRE(slot + m_hash_size <= block_size, "action_size <= block_size");
                digest_field(field, index, block_size, mode, level.block.get() + slot);
                ++level.hashed;
            }
            ++it;
            ++index;
            if (level.hashed + 1 == m_num_hashes && it != m_BitFieldList.end()) {
                level.chains = true;
                break;
            }
            if (level.hashed == m_num_hashes) break;
        }

        uint64_t routable = 0;
        if (routes_in_queue < ROUTE_QUEUE_SIZE) {
            routable = std::min<uint64_t>(ROUTE_QUEUE_SIZE - routes_in_queue, MAX_ROUTES_PER_BLOCK);
        }
        // A block that chains lists whole words of route codes.
        if (level.chains) routable -= routable % ROUTES_PER_WORD;
        const uint64_t covered = level.hashed + level.non_hashed + 1;
        ORBEX_REQUIRE(routes_in_queue + routable > covered, "routes_in_queue > (num_hashed_blocks + non_hashed + 1)");
        routes_in_queue = routes_in_queue + routable - covered;
        level.routable = routable;
        print_hash_counts(level.non_hashed, level.hashed);
        print_route_counts(routable, pre_routes, routes_in_queue);

        const bool chains = level.chains;
        levels.push_back(std::move(level));
        if (!chains) return levels;
        ++chain_position;
        pre_routes += routable;
    }
}

void ORBEX_TK_TOP_BITSTREAM::write_route_codes(uint8_t* area, int64_t first_routed, uint64_t count,
                                               FIELD_LIST::iterator hint, uint64_t hint_index) {
    if (count == 0) return;
    ORBEX_REQUIRE(first_routed >= 0 && static_cast<uint64_t>(first_routed) + count <= m_BitFieldList.size(),
                  "it != m_BitFieldList.end()");
    const uint64_t first = static_cast<uint64_t>(first_routed);
    // The routed fields usually start just behind the block: walk from there.
    auto it = first >= hint_index ? std::next(hint, static_cast<long>(first - hint_index)) : iterator_at(first);
    for (uint64_t k = 0; k < count; ++k, ++it) {
        const uint32_t routing = (*it)->routing;
        ORBEX_REQUIRE(routing <= ROUTE_CODE_MAX,
                      orbex_sprintf("field %u has routing code %u; a route code has 2 bits", first + k, routing));
        area[k / ROUTES_PER_BYTE] |= static_cast<uint8_t>(routing << (2 * (k % ROUTES_PER_BYTE)));
    }
}
