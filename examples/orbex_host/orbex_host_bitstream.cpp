#include "orbex_host_bitstream.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_imblock_group.h"
#include "orbex/orbex_itop_bitstream.h"

namespace {

constexpr uint32_t DC_THREADS = 2;
constexpr uint32_t MAX_SECTORS_PER_THREAD = 4;
// Far above any sample; keeps a corrupt size from driving a huge allocation.
constexpr uint64_t MAX_GROUP_BYTES = uint64_t{1} << 30;

uint64_t pages_of(uint64_t bytes) {
    return (bytes + HOST_PAGE_BYTES - 1) / HOST_PAGE_BYTES;
}

struct GROUP_BYTES {
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> data;
};

GROUP_BYTES collect_group(ORBEX_IGEN& gen, const HOST_SECTOR_GRID& grid, HOST_GROUP_SUMMARY& summary) {
    const std::string where = " of the " + grid.element_block + " group";
    check_group_size(grid);

    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
    if (group == nullptr) throw std::runtime_error("no group" + where);
    group->set_group_type("CRAM", "");
    // Alternating spreads the sectors evenly over the two DC threads.
    for (size_t i = 0; i < grid.sectors.size(); ++i)
        group->add_mblock(grid.sectors[i], static_cast<uint32_t>(i % DC_THREADS));
    group->collect_data(false);

    summary.element_block = grid.element_block;
    summary.sectors = static_cast<uint32_t>(grid.sectors.size());
    uint64_t pages = 0;
    for (uint32_t t = 0; t < DC_THREADS; ++t) {
        summary.thread_bytes[t] = group->is_thread_active(t) ? group->get_thread_size(t) : 0;
        pages += pages_of(summary.thread_bytes[t]);
    }
    const uint32_t descriptor_bytes = group->get_group_descriptor_size();
    const uint32_t full_bytes = group->get_group_full_size();
    // The data is every page of both threads, each counted whole, after the descriptor.
    if (descriptor_bytes == 0 || descriptor_bytes > MAX_GROUP_BYTES)
        throw std::runtime_error("bad descriptor size" + where);
    if (full_bytes < descriptor_bytes || uint64_t{full_bytes} - descriptor_bytes != pages * HOST_PAGE_BYTES ||
        pages == 0 || pages * HOST_PAGE_BYTES > MAX_GROUP_BYTES)
        throw std::runtime_error("group size disagrees with its threads" + where);
    summary.descriptor_bytes = descriptor_bytes;
    summary.data_bytes = full_bytes - descriptor_bytes;

    GROUP_BYTES bytes;
    bytes.descriptor.resize(descriptor_bytes);
    group->get_group_descriptor_data(bytes.descriptor.data(), descriptor_bytes);
    // A thread's last page may be short; the rest of it stays zero.
    bytes.data.assign(summary.data_bytes, 0);
    group->get_group_data(bytes.data.data(), summary.data_bytes);
    return bytes;
}

// Adds `bytes` as hashed fields of at most one page each: a field must fit one block
// of the re-packed bitstream.
void add_fields(ORBEX_ITOP_BITSTREAM& top, std::vector<uint8_t>& bytes, ORBEX_TK_BLOCK_ROUTING routing) {
    for (size_t at = 0; at < bytes.size(); at += HOST_PAGE_BYTES) {
        const size_t size = std::min<size_t>(HOST_PAGE_BYTES, bytes.size() - at);
        top.add_bitfield(bytes.data() + at, static_cast<uint32_t>(size), routing, true, true);
    }
}

}  // namespace

void check_group_size(const HOST_SECTOR_GRID& grid) {
    const size_t limit = size_t{DC_THREADS} * MAX_SECTORS_PER_THREAD;
    if (grid.sectors.size() > limit) {
        throw std::runtime_error("too many sectors for one group in " + grid.element_block + ": " +
                                 std::to_string(grid.sectors.size()) + " with a CRAM block, a group holds at most " +
                                 std::to_string(limit) + " (" + std::to_string(MAX_SECTORS_PER_THREAD) +
                                 " on each of its " + std::to_string(DC_THREADS) +
                                 " DC threads); a host of the exported interface builds a larger grid as several "
                                 "groups (README.md, Several sector groups)");
    }
}

HOST_BITSTREAM_SUMMARY write_cram_bitstream(ORBEX_IGEN& gen, const std::vector<HOST_SECTOR_GRID>& grids,
                                            const std::string& path) {
    HOST_BITSTREAM_SUMMARY summary;
    // The group reads the switch when it is made; compressed threads are what the
    // device's DC threads decompress.
    gen.get_mgr_param()->group_compress = 1;

    // The top bitstream keeps pointers into these: they outlive it.
    std::vector<GROUP_BYTES> groups;
    for (const HOST_SECTOR_GRID& grid : grids) {
        summary.groups.emplace_back();
        groups.push_back(collect_group(gen, grid, summary.groups.back()));
    }

    std::unique_ptr<ORBEX_ITOP_BITSTREAM> top(gen.create_top_bitstream());
    if (top == nullptr) throw std::runtime_error("no top bitstream");
    for (GROUP_BYTES& group : groups) {
        add_fields(*top, group.descriptor, ORBEX_TK_ROUTE_DESCRIPTOR);
        add_fields(*top, group.data, ORBEX_TK_ROUTE_DATA_PAGE);
    }
    const uint32_t added = top->get_bitfield_count();
    if (added == 0) throw std::runtime_error("nothing to put in the bitstream");
    summary.hash_blocks =
        static_cast<uint32_t>(top->merge_by_routing(HOST_PAGE_BYTES, 0, added - 1, true, ORBEX_SHA_256).size());

    summary.fields = top->get_bitfield_count();
    for (uint32_t i = 0; i < summary.fields; ++i) summary.bytes += top->get_bitfield_size(i);

    std::error_code error;
    summary.written = top->write_to_file(path, ORBEX_OUTPUT_BINARY, 0, summary.fields - 1, false) &&
                      std::filesystem::file_size(path, error) == summary.bytes && !error;
    return summary;
}
