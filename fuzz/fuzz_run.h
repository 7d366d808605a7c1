// The steps of a whole run as a host drives it through the exported interface, shared
// by the fuzz targets that go from descriptions to a top bitstream: the blocks and
// sectors of a generator, reading every block back, a sector group of the sectors that
// have a block of one type, the host set-up records and the re-packed top bitstream.
// Every size the library hands back is allocated and filled, so a size without a bound
// shows as a finding under the fuzzer's malloc limit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/orbex_igen.h"
#include "orbex/orbex_imblock_group.h"
#include "orbex/orbex_itop_bitstream.h"

namespace fuzz {

inline std::vector<ORBEX_IBLOCK*> blocks_of(ORBEX_IGEN& gen) {
    std::vector<ORBEX_IBLOCK*> blocks;
    for (int32_t i = 0; i < gen.max_block_index(); ++i) blocks.push_back(gen.get_block_by_index(i));
    return blocks;
}

// Every sector of every element block, by block, row by row.
inline std::vector<std::vector<ORBEX_IMBLOCK*>> sector_grids(ORBEX_IGEN& gen) {
    std::vector<std::vector<ORBEX_IMBLOCK*>> grids;
    for (ORBEX_IBLOCK* block : blocks_of(gen)) {
        const auto* element_block = dynamic_cast<const ORBEX_EBLOCK*>(block);
        if (element_block == nullptr) continue;
        // The element block itself, not a look-up by its type's name: a description may
        // give the type to an earlier block too, which the name finds.
        std::vector<ORBEX_IMBLOCK*> sectors;
        for (uint32_t y = 0; element_block->get_sector(0, y) != nullptr; ++y) {
            for (uint32_t x = 0; ORBEX_IMBLOCK* sector = element_block->get_sector(x, y); ++x)
                sectors.push_back(sector);
        }
        grids.push_back(std::move(sectors));
    }
    return grids;
}

// The sectors of a grid whose generator has a block of type `type`.
inline std::vector<ORBEX_IMBLOCK*> sectors_with(const std::vector<ORBEX_IMBLOCK*>& sectors, const char* type) {
    std::vector<ORBEX_IMBLOCK*> found;
    for (ORBEX_IMBLOCK* sector : sectors) {
        if (sector->generator()->get_block(type, false) != nullptr) found.push_back(sector);
    }
    return found;
}

// The bitstream size a host asks for first, then every block's bytes.
inline void read_blocks(ORBEX_IGEN& gen) {
    gen.bt_size();
    for (ORBEX_IBLOCK* block : blocks_of(gen)) {
        std::vector<uint8_t> bytes(block->get_block_size());
        block->read_block_data(bytes.data());
        consume(bytes);
    }
}

// The host set-up records of the top generator.
inline void read_setup_records(ORBEX_IGEN& gen) {
    std::vector<uint8_t> libs(gen.get_2d_libs_size());
    if (!libs.empty()) gen.copy_2d_libs(libs.data(), static_cast<uint32_t>(libs.size()));
    consume(libs);
    std::vector<uint8_t> s4(gen.get_s4_setup_size());
    if (!s4.empty()) gen.copy_s4_setup(s4.data(), static_cast<uint32_t>(s4.size()));
    consume(s4);
}

struct GROUP_BYTES {
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> data;
};

// A group of `type` over the sectors, sector i on DC thread i mod `threads`, collected
// and read back whole: every thread's stream and 2D set-up, the descriptor and the data.
inline GROUP_BYTES collect_group(ORBEX_IGEN& gen, const char* type, const std::vector<ORBEX_IMBLOCK*>& sectors,
                                 uint32_t threads) {
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
    group->set_group_type(type, "");
    for (size_t i = 0; i < sectors.size(); ++i) group->add_mblock(sectors[i], static_cast<uint32_t>(i % threads));
    group->collect_data(false);

    for (uint32_t t = 0; t < threads; ++t) {
        std::vector<uint8_t> thread(group->is_thread_active(t) ? group->get_thread_size(t) : 0);
        if (!thread.empty()) group->get_thread_data(thread.data(), static_cast<uint32_t>(thread.size()), t);
        consume(thread);
        std::vector<uint8_t> setup(group->get_2d_setup_size(t));
        if (!setup.empty()) group->get_2d_setup_data(setup.data(), t);
        consume(setup);
    }
    GROUP_BYTES bytes;
    const uint32_t descriptor_size = group->get_group_descriptor_size();
    const uint32_t full_size = group->get_group_full_size();
    bytes.descriptor.resize(descriptor_size);
    group->get_group_descriptor_data(bytes.descriptor.data(), descriptor_size);
    if (full_size > descriptor_size) {
        bytes.data.resize(full_size - descriptor_size);
        group->get_group_data(bytes.data.data(), static_cast<uint32_t>(bytes.data.size()));
    }
    return bytes;
}

inline void add_fields(ORBEX_ITOP_BITSTREAM& top, std::vector<uint8_t>& bytes, uint32_t block_size, uint32_t routing) {
    for (size_t at = 0; at < bytes.size(); at += block_size) {
        const size_t size = std::min<size_t>(block_size, bytes.size() - at);
        top.add_bitfield(bytes.data() + at, static_cast<uint32_t>(size), static_cast<ORBEX_TK_BLOCK_ROUTING>(routing),
                         true, true);
    }
}

// The groups' bytes as top-bitstream fields (descriptors on routing 0, data on 1),
// re-packed in blocks of `block_size`, read back and written out to `file`. False when
// there was nothing to put in it.
inline bool build_top_bitstream(ORBEX_IGEN& gen, std::vector<GROUP_BYTES>& groups, uint32_t block_size, bool hash,
                                ORBEX_SHA_MODE sha, const std::string& file) {
    std::unique_ptr<ORBEX_ITOP_BITSTREAM> top(gen.create_top_bitstream());
    for (GROUP_BYTES& group : groups) {
        add_fields(*top, group.descriptor, block_size, 0);
        add_fields(*top, group.data, block_size, 1);
    }
    const uint32_t fields = top->get_bitfield_count();
    if (fields == 0) return false;
    top->merge_by_routing(block_size, 0, fields - 1, hash, sha);
    const uint32_t merged = top->get_bitfield_count();
    for (uint32_t i = 0; i < merged; ++i) consume(top->get_bitfield_data(i), top->get_bitfield_size(i));
    top->write_to_file(file, ORBEX_OUTPUT_BINARY, 0, merged - 1, false);
    return true;
}

}  // namespace fuzz
