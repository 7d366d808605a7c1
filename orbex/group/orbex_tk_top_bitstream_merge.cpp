// Re-packing a range of top-bitstream fields into blocks of one size, then hashing it.
#include <cstring>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_tk_top_bitstream.h"

std::vector<uint32_t> ORBEX_TK_TOP_BITSTREAM::merge_by_routing(uint32_t block_size, uint32_t first, uint32_t last,
                                                               bool hash, ORBEX_SHA_MODE mode) {
    std::vector<uint32_t> hash_blocks;
    if (first > last || last >= m_BitFieldList.size()) return hash_blocks;
    auto range_begin = iterator_at(first);
    auto range_end = std::next(iterator_at(last));

    // Every field must land whole in one block; checked before the list changes.
    uint64_t index = first;
    for (auto it = range_begin; it != range_end; ++it, ++index) {
        const TK_BITFIELD& field = **it;
        ORBEX_REQUIRE(
            field.size <= block_size,
            orbex_sprintf("field %u of %u bytes does not fit in a block of %u bytes", index, field.size, block_size));
        // A whole-block field keeps its place and is not read.
        if (field.size < block_size) check_field_data(field, index);
    }

    FIELD_LIST range;
    range.splice(range.end(), m_BitFieldList, range_begin, range_end);
    FIELD_LIST packed;
    repack(range, block_size, packed);
    const uint32_t packed_count = static_cast<uint32_t>(packed.size());
    m_BitFieldList.splice(range_end, packed);

    if (!hash) return hash_blocks;
    if (mode == ORBEX_SHA_256) {
        m_num_hashes = SHA256_HASHES_PER_BLOCK;
        m_hash_size = SHA256_DIGEST_BYTES;
    } else {
        m_num_hashes = SHA384_HASHES_PER_BLOCK;
        m_hash_size = SHA384_DIGEST_BYTES;
    }
    uint32_t chain_state = 0;
    insert_hash_blocks_to_list(first, first, packed_count, block_size, mode, chain_state, hash_blocks, 0);
    return hash_blocks;
}

void ORBEX_TK_TOP_BITSTREAM::repack(FIELD_LIST& range, uint32_t block_size, FIELD_LIST& packed) {
    // A run is a sequence of fields with equal routing and hashed flag; a block never
    // mixes runs, and a field of exactly one block keeps its own record and bytes.
    ORBEX_TK_BLOCK_ROUTING run_routing = range.front()->routing;
    bool run_hashed = range.front()->hashed;
    std::shared_ptr<uint8_t[]> open_block;
    uint64_t filled = 0;

    // Emitting hands the block over: afterwards none is open.
    auto emit = [&] { packed.push_back(make_owned_field(std::move(open_block), block_size, run_routing, run_hashed)); };
    auto copy_in = [&](const TK_BITFIELD& field) {
        if (field.size > 0) std::memcpy(open_block.get() + filled, data_of(field), field.size);
        filled += field.size;
    };
    auto keep_or_open = [&](std::unique_ptr<TK_BITFIELD>& field) {
        if (field->size == block_size) {
            packed.push_back(std::move(field));
            return;
        }
        open_block = std::make_shared<uint8_t[]>(block_size);
        filled = 0;
        copy_in(*field);
    };

    for (auto& field : range) {
        if (field->routing != run_routing || field->hashed != run_hashed) {
            if (open_block) emit();
            run_routing = field->routing;
            run_hashed = field->hashed;
            keep_or_open(field);
        } else if (!open_block) {
            keep_or_open(field);
        } else if (filled + field->size < block_size) {
            copy_in(*field);
        } else if (filled + field->size == block_size) {
            copy_in(*field);
            emit();
        } else {
            emit();
            keep_or_open(field);
        }
    }
    if (open_block) emit();
    // What is left are the records of fields whose bytes went into blocks.
    range.clear();
}
