// The exported top-bitstream interface: the host's assembly list for the final
// bitstream of a sector-array device. The host adds fields whose bytes it owns,
// re-packs a range of them into blocks of one size (optionally with SHA hash blocks
// in front), reads the fields back and writes a range of them to a binary file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_export.h"
#include "orbex/orbex_types.h"

// The 2-bit routing code of a field (0 to 3), chosen by the host and carried into the
// hash blocks' route lists. The library gives meaning only to 2, the code of hash blocks;
// it compares the others for equality only. 0 and 1 are the sample host's convention:
// it routes a group descriptor's blocks as 0 and its data pages as 1.
enum ORBEX_TK_BLOCK_ROUTING : uint32_t {
    ORBEX_TK_ROUTE_DESCRIPTOR = 0,
    ORBEX_TK_ROUTE_DATA_PAGE = 1,
    ORBEX_TK_ROUTE_HASH = 2,
};

// Digest of the hash blocks: 1 is SHA-256 (32-byte digests); any other value SHA-384
// (48-byte digests).
enum ORBEX_SHA_MODE : int32_t {
    ORBEX_SHA_256 = 1,
    ORBEX_SHA_384 = 2,
};

// One field of the top bitstream. `data` holds where the field's bytes are; the
// handle owns only that pointer value, never the bytes.
struct TK_BITFIELD {
    ORBEX_TK_BLOCK_ROUTING routing = ORBEX_TK_BLOCK_ROUTING{};
    std::shared_ptr<uint8_t*> data;
    uint32_t size = 0;
    bool hashed = false;
};

class ORBEX_EXPORT ORBEX_ITOP_BITSTREAM {
public:
    ORBEX_ITOP_BITSTREAM() = default;
    ORBEX_ITOP_BITSTREAM(const ORBEX_ITOP_BITSTREAM&) = default;
    ORBEX_ITOP_BITSTREAM& operator=(const ORBEX_ITOP_BITSTREAM&) = default;
    virtual ~ORBEX_ITOP_BITSTREAM();

    // Adds a field over the caller's bytes (kept, never copied: they must stay valid
    // while the object refers to them) at the end when `append`, else at the front.
    virtual void add_bitfield(uint8_t* data, uint32_t size, ORBEX_TK_BLOCK_ROUTING routing, bool append,
                              bool hashed) = 0;
    // Re-packs fields `first` to `last` (indices from the front, both included) into
    // blocks of `block_size` bytes, one run of equal routing and hashed flag at a time;
    // with `hash`, puts hash blocks in front of them. Returns the list indices at which
    // hash blocks were inserted, deepest first. When `first` > `last` or `last` is not
    // below `get_bitfield_count()`, it returns an empty vector and changes nothing (no
    // re-packing, no hash block). A field larger than a block is an internal error.
    //
    // Which bytes stay the host's: a field of the range of exactly `block_size` bytes
    // keeps its place and the host's pointer, so those bytes must stay valid until the
    // last `write_to_file` or read of the object; so must every field outside the
    // range. Smaller fields are copied into blocks the object owns, together with the
    // hash blocks (valid while the object lives); their own buffers are no longer read
    // and the host may free them once the call returns.
    virtual std::vector<uint32_t> merge_by_routing(uint32_t block_size, uint32_t first, uint32_t last, bool hash,
                                                   ORBEX_SHA_MODE mode) = 0;
    // Writes the digest of the first `length` bytes of field `index` to `destination`
    // (32 bytes for SHA-256, 48 for SHA-384).
    virtual void insert_block_hash_to_address(uint32_t index, uint32_t length, ORBEX_SHA_MODE mode,
                                              uint8_t* destination) = 0;
    virtual uint32_t get_bitfield_count() = 0;
    // 0 or null for an index that is not below the count.
    virtual uint32_t get_bitfield_size(uint32_t index) = 0;
    virtual uint8_t* get_bitfield_data(uint32_t index) = 0;
    // Does nothing.
    virtual void clear(bool) = 0;
    // Format 2 (binary) writes the bytes of fields `first` to `last` (both included) and
    // returns whether the file was written whole; `last` not below the count returns
    // false and leaves any earlier file as it was, `first` > `last` writes an empty file
    // (or appends nothing). Any other format writes nothing and returns true.
    virtual bool write_to_file(const std::string& path, ORBEX_OUTPUT_FORMAT format, uint32_t first, uint32_t last,
                               bool append) = 0;
    // The routing codes of fields `first` to `last` (both included), stopping at the end
    // of the list; empty when `first` > `last` or `first` is not below the count.
    virtual std::vector<ORBEX_TK_BLOCK_ROUTING> get_bitfiled_routings(uint32_t first, uint32_t last) = 0;
};
