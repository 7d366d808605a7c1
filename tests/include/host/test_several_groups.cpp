// A grid of sixteen sectors, twice what one sector group holds, goes into one top
// bitstream as two groups, built the way README.md's "Several sector groups" writes it,
// by a host that sees only the exported headers and links liborbex.so.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_imblock_group.h"
#include "orbex/orbex_itop_bitstream.h"

namespace {

namespace fs = std::filesystem;

const fs::path SAMPLES = ORBEX_SAMPLES_DIR;
const fs::path FIXTURES = SAMPLES / ".." / ".." / "tests" / "fixtures" / "host";

constexpr uint32_t PAGE_BYTES = 4096;
constexpr size_t GROUP_SECTORS = 8;  // 4 on each of a group's two DC threads

// The recipe's helper: `bytes` as hashed fields of at most one page each.
void add_fields(ORBEX_ITOP_BITSTREAM& top, std::vector<uint8_t>& bytes, ORBEX_TK_BLOCK_ROUTING routing) {
    for (size_t at = 0; at < bytes.size(); at += PAGE_BYTES) {
        const size_t size = std::min<size_t>(PAGE_BYTES, bytes.size() - at);
        top.add_bitfield(bytes.data() + at, static_cast<uint32_t>(size), routing, true, true);
    }
}

// What the recipe made of one group.
struct GROUP_MADE {
    uint64_t sectors_on_thread[2] = {};
    std::vector<uint8_t>* descriptor = nullptr;
    std::vector<uint8_t>* pages = nullptr;
};

// The recipe: `sectors`, each with a processed CRAM block, in groups of at most eight,
// every group's descriptor and then its data pages into `top`, merged once. `kept`
// holds the bytes the top bitstream borrows.
std::vector<GROUP_MADE> build_groups(ORBEX_IGEN& gen, const std::vector<ORBEX_IMBLOCK*>& sectors,
                                     ORBEX_ITOP_BITSTREAM& top, std::deque<std::vector<uint8_t>>& kept) {
    std::vector<GROUP_MADE> made;
    gen.get_mgr_param()->group_compress = 1;  // before create_group
    for (size_t first = 0; first < sectors.size(); first += GROUP_SECTORS) {
        std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(gen.create_group());
        group->set_group_type("CRAM", "");
        const size_t end = std::min(first + GROUP_SECTORS, sectors.size());
        for (size_t i = first; i < end; ++i) group->add_mblock(sectors[i], static_cast<uint32_t>((i - first) % 2));
        group->collect_data(false);

        GROUP_MADE& group_made = made.emplace_back();
        for (uint32_t t = 0; t < 2; ++t) group_made.sectors_on_thread[t] = group->group_num_blocks(t);
        std::vector<uint8_t>& descriptor = kept.emplace_back(group->get_group_descriptor_size());
        group->get_group_descriptor_data(descriptor.data(), static_cast<uint32_t>(descriptor.size()));
        std::vector<uint8_t>& pages = kept.emplace_back(group->get_group_full_size() - descriptor.size());
        group->get_group_data(pages.data(), static_cast<uint32_t>(pages.size()));
        add_fields(top, descriptor, ORBEX_TK_ROUTE_DESCRIPTOR);
        add_fields(top, pages, ORBEX_TK_ROUTE_DATA_PAGE);
        group_made.descriptor = &descriptor;
        group_made.pages = &pages;
    }
    top.merge_by_routing(PAGE_BYTES, 0, top.get_bitfield_count() - 1, true, ORBEX_SHA_256);
    return made;
}

uint32_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

size_t pages_of(size_t bytes) {
    return (bytes + PAGE_BYTES - 1) / PAGE_BYTES;
}

// The sample TALVIK family with the sixteen-sector device, copied into a folder of the
// test's own with the sample sector descriptions beside them, loaded, every sector's
// CRAM block given an image and processed.
class SeveralGroups : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/orbex_groups_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        for (const char* sample : {"talvik_family_devdb.ddb", "talvik_sector_family_devdb.ddb", "tk_sector_f1.ddb"})
            fs::copy_file(SAMPLES / sample, m_dir / sample);
        fs::copy_file(FIXTURES / "tk_sixteen_sectors.ddb", m_dir / "tk_sixteen_sectors.ddb");

        m_gen.reset(orbex_get_factory()->create_gen());
        m_gen->set_family_pcf((m_dir / "talvik_family_devdb.ddb").string());
        m_gen->set_device_pcf((m_dir / "tk_sixteen_sectors.ddb").string());
        ASSERT_EQ(m_gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
        for (uint32_t y = 0; y < 4; ++y) {
            for (uint32_t x = 0; x < 4; ++x) {
                ORBEX_IMBLOCK* sector = m_gen->get_meta_block("SECTOR_ARRAY", x, y);
                ASSERT_NE(sector, nullptr);
                ORBEX_IBLOCK* cram = sector->generator()->get_block("CRAM", false);
                ASSERT_NE(cram, nullptr);
                const uint32_t bits =
                    cram->get_param_value("CRAM_FRAME_COUNT", 0u) * cram->get_param_value("CRAM_BIT_COUNT", 0u);
                std::vector<uint8_t>& image = m_images.emplace_back((bits + 7) / 8);
                for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + m_sectors.size());
                cram->set_data(ORBEX_DATA_CRAM, image.data(), bits, nullptr);
                m_sectors.push_back(sector);
            }
        }
        ASSERT_TRUE(m_gen->do_all_blocks());
    }
    void TearDown() override {
        m_gen.reset();
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    std::unique_ptr<ORBEX_IGEN> m_gen;
    std::deque<std::vector<uint8_t>> m_images;  // borrowed by the sectors' CRAM blocks
    std::vector<ORBEX_IMBLOCK*> m_sectors;      // row by row
};

TEST_F(SeveralGroups, SixteenSectorsGoIntoOneBitstreamAsTwoGroups) {
    std::unique_ptr<ORBEX_ITOP_BITSTREAM> top(m_gen->create_top_bitstream());
    std::deque<std::vector<uint8_t>> kept;
    const std::vector<GROUP_MADE> groups = build_groups(*m_gen, m_sectors, *top, kept);

    // Two groups of eight sectors, four on each thread, each with its descriptor and its
    // compressed data pages: a page the group left unwritten would be all zeros.
    std::vector<uint32_t> routes;
    ASSERT_EQ(groups.size(), 2u);
    for (const GROUP_MADE& group : groups) {
        EXPECT_EQ(group.sectors_on_thread[0], 4u);
        EXPECT_EQ(group.sectors_on_thread[1], 4u);
        ASSERT_FALSE(group.descriptor->empty());
        ASSERT_FALSE(group.pages->empty());
        EXPECT_EQ(group.pages->size() % PAGE_BYTES, 0u);
        for (size_t page = 0; page < group.pages->size(); page += PAGE_BYTES) {
            const auto first = group.pages->begin() + static_cast<std::ptrdiff_t>(page);
            EXPECT_TRUE(std::any_of(first, first + PAGE_BYTES, [](uint8_t byte) { return byte != 0; }))
                << "page " << page / PAGE_BYTES << " is empty";
        }
        routes.insert(routes.end(), pages_of(group.descriptor->size()), ORBEX_TK_ROUTE_DESCRIPTOR);
        routes.insert(routes.end(), pages_of(group.pages->size()), ORBEX_TK_ROUTE_DATA_PAGE);
    }

    // One hash block in front, then the groups one after another: its route codes (two
    // bits each, four to a byte, the first in the lowest bits) name every block after it.
    const fs::path file = m_dir / "bitstream.bin";
    const uint32_t fields = top->get_bitfield_count();
    ASSERT_EQ(fields, 1 + routes.size());
    ASSERT_TRUE(top->write_to_file(file.string(), ORBEX_OUTPUT_BINARY, 0, fields - 1, false));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bitstream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bitstream.size(), uint64_t{fields} * PAGE_BYTES);
    EXPECT_EQ(word_at(bitstream, 0), 1u);
    EXPECT_EQ(word_at(bitstream, 8), routes.size());
    ASSERT_EQ(word_at(bitstream, 12), routes.size());
    const size_t route_codes = 16 + 32 * routes.size();
    for (size_t i = 0; i < routes.size(); ++i)
        EXPECT_EQ((bitstream[route_codes + i / 4] >> (2 * (i % 4))) & 3, routes[i]) << "route " << i;
    // The blocks after it are the groups' descriptors and pages, in order.
    size_t at = PAGE_BYTES;
    for (const GROUP_MADE& group : groups) {
        for (const std::vector<uint8_t>* bytes : {group.descriptor, group.pages}) {
            EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), bitstream.begin() + static_cast<std::ptrdiff_t>(at)));
            at += pages_of(bytes->size()) * PAGE_BYTES;
        }
    }
}

// The step the recipe must not leave out: a group made while group_compress is off has
// no pages to give, and get_group_data leaves the host's buffer as it was.
TEST_F(SeveralGroups, AGroupMadeWithoutCompressionCopiesNoPages) {
    m_gen->get_mgr_param()->group_compress = 0;
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(m_gen->create_group());
    group->set_group_type("CRAM", "");
    for (size_t i = 0; i < GROUP_SECTORS; ++i) group->add_mblock(m_sectors[i], static_cast<uint32_t>(i % 2));
    group->collect_data(false);
    const uint32_t bytes = group->get_group_full_size() - group->get_group_descriptor_size();
    ASSERT_GT(bytes, 0u);
    std::vector<uint8_t> pages(bytes, 0xA5);
    group->get_group_data(pages.data(), bytes);
    EXPECT_TRUE(std::all_of(pages.begin(), pages.end(), [](uint8_t byte) { return byte == 0xA5; }));
}

}  // namespace
