// The top bitstream of a sector-array device: an ordered list of routed byte fields,
// re-packed into blocks of one size and protected by chains of SHA hash blocks.
//
// Field bytes that the host adds stay the host's. The blocks that re-packing and
// hashing allocate belong to the object (shared with its copies) and stay valid while
// it lives, also after a later re-pack has dropped their fields.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_itop_bitstream.h"

class ORBEX_TK_TOP_BITSTREAM : public ORBEX_ITOP_BITSTREAM {
public:
    using TK_BITFIELD = ::TK_BITFIELD;

    ORBEX_TK_TOP_BITSTREAM() = default;
    // Copies get records of their own over the same bytes.
    ORBEX_TK_TOP_BITSTREAM(const ORBEX_TK_TOP_BITSTREAM& other);
    ORBEX_TK_TOP_BITSTREAM& operator=(const ORBEX_TK_TOP_BITSTREAM& other);
    ~ORBEX_TK_TOP_BITSTREAM() override;

    void add_bitfield(uint8_t* data, uint32_t size, ORBEX_TK_BLOCK_ROUTING routing, bool append, bool hashed) override;
    std::vector<uint32_t> merge_by_routing(uint32_t block_size, uint32_t first, uint32_t last, bool hash,
                                           ORBEX_SHA_MODE mode) override;
    void insert_block_hash_to_address(uint32_t index, uint32_t length, ORBEX_SHA_MODE mode,
                                      uint8_t* destination) override;
    uint32_t get_bitfield_count() override;
    uint32_t get_bitfield_size(uint32_t index) override;
    uint8_t* get_bitfield_data(uint32_t index) override;
    void clear(bool) override {}
    bool write_to_file(const std::string& path, ORBEX_OUTPUT_FORMAT format, uint32_t first, uint32_t last,
                       bool append) override;
    std::vector<ORBEX_TK_BLOCK_ROUTING> get_bitfiled_routings(uint32_t first, uint32_t last) override;

    // The record of field `index`, null when the index is not below the count.
    TK_BITFIELD* get_element(uint32_t index);

    // Builds the hash block covering the fields from `start_index` on, and the rest of
    // its chain, for a re-packed range of `block_count` fields whose first hash block
    // stands at `init_index`. `hash_block_index` carries the chain position in its low
    // half and, on return, the number of blocks built in its high half; `routes_info`
    // carries the route codes already taken (low half) and still queued (high half).
    // Appends the insertion indices to `result`, deepest first. Returns the block
    // inserted at `start_index`, null when none was.
    TK_BITFIELD* insert_hash_blocks_to_list(uint32_t init_index, uint32_t start_index, uint32_t block_count,
                                            uint32_t block_size, ORBEX_SHA_MODE mode, uint32_t& hash_block_index,
                                            std::vector<uint32_t>& result, uint32_t routes_info);

    // Digests per hash block.
    void set_num_hashes(uint32_t count) { m_num_hashes = count; }
    // Kept for the host; the hash-block layout caps route codes at its own constant.
    void set_num_routes(uint32_t count) { m_num_routes = count; }

private:
    // Digests per hash block and bytes per digest: both modes fill 4032 bytes.
    static constexpr uint32_t SHA256_HASHES_PER_BLOCK = 126;
    static constexpr uint32_t SHA256_DIGEST_BYTES = 32;
    static constexpr uint32_t SHA384_HASHES_PER_BLOCK = 84;
    static constexpr uint32_t SHA384_DIGEST_BYTES = 48;
    static constexpr uint32_t MAX_ROUTES_PER_BLOCK = 192;

    using FIELD_LIST = std::list<std::unique_ptr<TK_BITFIELD>>;
    struct HASH_LEVEL;

    FIELD_LIST::iterator iterator_at(uint64_t index);
    // Adds a field over bytes this object allocated.
    std::unique_ptr<TK_BITFIELD> make_owned_field(std::shared_ptr<uint8_t[]> bytes, uint32_t size,
                                                  ORBEX_TK_BLOCK_ROUTING routing, bool hashed);
    // Raises the list's length error when one more field would not be countable.
    void check_room_for_field() const;
    void repack(FIELD_LIST& range, uint32_t block_size, FIELD_LIST& packed);
    std::vector<HASH_LEVEL> scan_hash_levels(uint64_t init_index, uint64_t start_index, uint64_t block_count,
                                             uint32_t block_size, ORBEX_SHA_MODE mode, uint64_t chain_blocks,
                                             uint64_t chain_position, uint64_t routes_info);
    void write_route_codes(uint8_t* area, int64_t first_routed, uint64_t count, FIELD_LIST::iterator hint,
                           uint64_t hint_index);
    bool write_bitstream_binary(uint32_t first, uint32_t last, const std::string& path, bool append);

    static uint8_t* data_of(const TK_BITFIELD& field) { return field.data ? *field.data : nullptr; }
    // Internal error when a field has bytes to read but no data.
    static void check_field_data(const TK_BITFIELD& field, uint64_t index);
    static uint32_t digest_size(ORBEX_SHA_MODE mode) {
        return mode == ORBEX_SHA_256 ? SHA256_DIGEST_BYTES : SHA384_DIGEST_BYTES;
    }
    // Digest of the first `length` bytes of the field into `destination`.
    static void digest_field(const TK_BITFIELD& field, uint64_t index, uint32_t length, ORBEX_SHA_MODE mode,
                             uint8_t* destination);
    static bool compute_sha256(const uint8_t* data, uint32_t length, uint8_t* output);
    static bool compute_sha384(const uint8_t* data, uint32_t length, uint8_t* output);

    FIELD_LIST m_BitFieldList;
    uint32_t m_num_hashes = SHA256_HASHES_PER_BLOCK;
    uint32_t m_num_routes = MAX_ROUTES_PER_BLOCK;
    uint32_t m_hash_size = SHA256_DIGEST_BYTES;
    std::vector<std::shared_ptr<uint8_t[]>> m_owned_blocks;
};
