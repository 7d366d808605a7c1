// The TK UIB CSR frame manager on small sectors described in memory: one record per
// frame with its chains' words last first, the channel map, data that lacks the last two
// chains, the frame range, the faults it refuses and the expected-data image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_tk_uib_csr_frame_mgr.h"
#include "tests/fixtures/temp_file.h"
#include "tests/frame_mgr/test_tk_csr_sector.h"

namespace {

using namespace tk_csr_test;

// Chains of 8, 40 and 70 bits: 1, 5 and 9 bytes of data at bytes 0, 1 and 6.
constexpr uint32_t CHAIN_BITS[] = {8, 40, 70};
constexpr size_t CHAIN_OFFSETS[] = {0, 1, 6};

TK_CSR_SECTOR_SPEC three_chains(const std::string& channel_map = "") {
    TK_CSR_SECTOR_SPEC spec;
    spec.block = "UIB_CSR";
    spec.frame_type = "TK_UIB_CSR";
    spec.chains = std::vector<uint32_t>(std::begin(CHAIN_BITS), std::end(CHAIN_BITS));
    spec.channel_map = channel_map;
    return spec;
}

// Checks one frame's record against the chains it should carry, in order; chains the
// data lacks have zero areas.
void expect_record(const BYTES& core, size_t at, const std::vector<uint32_t>& chains, const BYTES& data,
                   size_t data_bits) {
    uint32_t length = 32;
    for (const uint32_t c : chains) length += 4 * ((CHAIN_BITS[c] + 31) / 32) + 16;
    ASSERT_EQ(core.size(), at + length);
    EXPECT_EQ(u32_at(core, at), length);
    EXPECT_EQ(u32_at(core, at + 4), 32u);
    EXPECT_EQ(u32_at(core, at + 12), chains.size());
    EXPECT_EQ(BYTES(core.begin() + at + 16, core.begin() + at + 32), BYTES(16));
    size_t p = at + 32;
    for (uint32_t position = 0; position < chains.size(); ++position) {
        const uint32_t c = chains[position];
        const uint32_t words = (CHAIN_BITS[c] + 31) / 32;
        EXPECT_EQ(u32_at(core, p), 4 * words + 16);
        EXPECT_EQ(u32_at(core, p + 4), position);
        const bool present = 8 * CHAIN_OFFSETS[c] + CHAIN_BITS[c] <= data_bits;
        for (uint32_t j = 0; j < words; ++j) {
            const uint32_t expected = present ? chain_word(data, CHAIN_OFFSETS[c], CHAIN_BITS[c], words - 1 - j) : 0;
            EXPECT_EQ(u32_at(core, p + 16 + 4 * j), expected) << "chain " << c << " area word " << j;
        }
        p += 16 + 4 * words;
    }
}

// Without a channel map each chain has a frame of its own; with headers the CNOC length
// is the core's bytes and the CNT writes with operation and register 6.
TEST(TkUibCsrFrames, OneChainPerFrame) {
    for (const bool headers : {true, false}) {
        SCOPED_TRACE(headers ? "with headers" : "without headers");
        TK_CSR_SECTOR sector(three_chains());
        ASSERT_NE(sector.mgr<ORBEX_TK_UIB_CSR_FRAME_MGR>(), nullptr);
        sector.param().tk_bypass_lsm = headers ? 0 : 1;
        const BYTES data = pattern(15, headers ? 1 : 2);
        sector.set_data(data, 120);
        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), 3u);
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), 3u);
        for (uint32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const BYTES core = core_of(*sector.block, frame);
            const size_t at = headers ? HEADER_BYTES : 0;
            if (headers) {
                const auto size = static_cast<uint32_t>(core.size());
                EXPECT_EQ(cnoc_at(core, 0), (CNOC{5, 2, 0, size, 0}));
                EXPECT_EQ(cnt_at(core, 4), (CNT{6, 6, size / 4, 0, 0}));
            }
            expect_record(core, at, {frame}, data, 120);
        }
        // Frame 1 as numbers: L = 56, one chain; area word 0 holds bits 32 to 39.
        const BYTES core = core_of(*sector.block, 1);
        const size_t at = headers ? HEADER_BYTES : 0;
        EXPECT_EQ(u32_at(core, at), 56u);
        EXPECT_EQ(u32_at(core, at + 32), 24u);
        EXPECT_EQ(u32_at(core, at + 48), data[5]);
        EXPECT_EQ(u32_at(core, at + 52), u32_at(data, 1));
    }
}

// Rows (frame, position) per chain: (0,1), (0,0), (1,0) put chains 1 and 0 in frame 0 and
// chain 2 in frame 1.
TEST(TkUibCsrFrames, ChannelMapGroupsChains) {
    TK_CSR_SECTOR sector(three_chains("width: 2 values: [0, 1, 0, 0, 1, 0]"));
    sector.param().tk_bypass_lsm = 1;
    const ORBEX_TK_UIB_CSR_FRAME_MGR* mgr = sector.mgr<ORBEX_TK_UIB_CSR_FRAME_MGR>();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->channel_lists(), (std::vector<std::vector<uint32_t>>{{1, 0}, {2}}));
    const BYTES data = pattern(15, 3);
    sector.set_data(data, 120);
    ASSERT_TRUE(sector.block->process(false));
    ASSERT_EQ(sector.block->get_number_of_frames(), 2u);
    expect_record(core_of(*sector.block, 0), 0, {1, 0}, data, 120);
    expect_record(core_of(*sector.block, 1), 0, {2}, data, 120);
}

// The data holds all chains or all but the last two; any other size, sizes that are no
// whole bytes among them, is refused.
TEST(TkUibCsrData, AllChainsOrAllButTheLastTwo) {
    struct CASE {
        uint32_t bits;
        uint32_t expected;  // the size the message names; 0: accepted
    };
    const CASE cases[] = {{120, 0}, {8, 0}, {48, 8}, {119, 8}, {122, 120}, {7, 8}, {UINT32_MAX, 120}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        TK_CSR_SECTOR sector(three_chains());
        sector.param().tk_bypass_lsm = 1;
        const BYTES data = pattern(16, c.bits);
        sector.set_data(data, c.bits);
        if (c.expected != 0) {
            EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
                      "UIB bbus or csr data size (" + std::to_string(c.bits) +
                          " bits) doesn't mach the expected size is " + std::to_string(c.expected) + " bits");
            continue;
        }
        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), 3u);
        for (uint32_t frame = 0; frame < 3; ++frame) {
            expect_record(core_of(*sector.block, frame), 0, {frame}, data, c.bits);
        }
    }
}

// partial_process builds frames first up to, not including, last.
TEST(TkUibCsrData, PartialRangeExcludesLast) {
    struct CASE {
        uint32_t first, last;
        bool result;
        std::vector<uint32_t> frames;
    };
    const CASE cases[] = {{0, 2, true, {0, 1}}, {1, 3, true, {1, 2}}, {2, 2, true, {}}, {0, 4, false, {}}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
        TK_CSR_SECTOR sector(three_chains());
        sector.param().tk_bypass_lsm = 1;
        const BYTES data = pattern(15, 4);
        sector.set_data(data, 120);
        EXPECT_EQ(sector.block->partial_process(c.first, c.last), c.result);
        ASSERT_EQ(sector.block->get_number_of_frames(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            expect_record(core_of(*sector.block, static_cast<uint32_t>(i)), 0, {c.frames[i]}, data, 120);
        }
    }
    // Without data nothing is built and the range is not read.
    TK_CSR_SECTOR sector(three_chains());
    EXPECT_TRUE(sector.block->partial_process(0, 9));
    EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
}

// Faults of the description, the sector and the data, each with the step that finds it.
TEST(TkUibCsrFaults, DescriptionSectorAndData) {
    struct CASE {
        const char* name;
        std::function<void(TK_CSR_SECTOR_SPEC&)> change;
        uint32_t data_bits;  // 0: the fault is found at init
        std::string text;
    };
    const CASE cases[] = {
        {"no chains", [](TK_CSR_SECTOR_SPEC& s) { s.chains.reset(); }, 0, "m_num_frames > 0"},
        {"map of width 3",
         [](TK_CSR_SECTOR_SPEC& s) { s.channel_map = "width: 3 values: [0, 0, 0, 1, 0, 0, 2, 0, 0]"; }, 0,
         "arg_width == 2 && arg_list.size() == m_num_chains"},
        {"map of two rows", [](TK_CSR_SECTOR_SPEC& s) { s.channel_map = "width: 2 values: [0, 0, 1, 0]"; }, 0,
         "arg_width == 2 && arg_list.size() == m_num_chains"},
        {"map past the chains", [](TK_CSR_SECTOR_SPEC& s) { s.channel_map = "width: 2 values: [0, 0, 1, 0, 7, 0]"; }, 0,
         "CHANNEL_MAP puts chain 2 at frame 7, position 0: past the 3 chains"},
        {"outside a sector", [](TK_CSR_SECTOR_SPEC& s) { s.in_sector = false; }, 0, "eblock != NULL"},
        {"no header blocks", [](TK_CSR_SECTOR_SPEC& s) { s.header_blocks = false; }, 0,
         "m_cnoc_blk != NULL && m_cnt_blk != NULL"},
        {"missing chain in two frames",
         [](TK_CSR_SECTOR_SPEC& s) { s.channel_map = "width: 2 values: [0, 0, 0, 1, 1, 0]"; }, 8, "m_num_frames > 2"},
        {"missing chain in the first frame",
         [](TK_CSR_SECTOR_SPEC& s) { s.channel_map = "width: 2 values: [1, 0, 2, 0, 0, 0]"; }, 8,
         "frame_no >= m_num_frames - 2"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_CSR_SECTOR_SPEC spec = three_chains();
        c.change(spec);
        if (c.data_bits == 0) {
            EXPECT_EQ(internal_error_text([&] { TK_CSR_SECTOR sector(spec); }), c.text);
            continue;
        }
        TK_CSR_SECTOR sector(spec);
        const BYTES data = pattern(16, 7);
        sector.set_data(data, c.data_bits);
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }), c.text);
    }
}

TEST(TkUibCsrFaults, MissingBlockOrPath) {
    ORBEX_TK_UIB_CSR_FRAME_MGR mgr;
    std::string path = "somewhere";
    EXPECT_EQ(internal_error_text([&] { mgr.dump_expected_data(path); }), "parent_block != NULL");
    std::string empty;
    EXPECT_EQ(internal_error_text([&] { mgr.dump_expected_data(empty); }), "!path.empty()");
}

// One line per chain in index order, bit 0 first; a chain the data lacks is a line of
// zeros, as the frames carry it.
TEST(TkUibCsrExpectedData, OneLinePerChain) {
    TK_CSR_SECTOR sector(three_chains());
    std::string path = temp_path("tk_uib_csr_expected");
    sector.block->dump_expected_data(path);
    EXPECT_FALSE(std::filesystem::exists(path));  // no data, no file

    const BYTES data = pattern(15, 8);
    sector.set_data(data, 120);
    sector.block->dump_expected_data(path);
    EXPECT_EQ(lines_of(path),
              (std::vector<std::string>{bit_line(data, 0, 8), bit_line(data, 1, 40), bit_line(data, 6, 70)}));

    const BYTES first_only = pattern(1, 9);
    sector.set_data(first_only, 8);
    sector.block->dump_expected_data(path);
    EXPECT_EQ(lines_of(path),
              (std::vector<std::string>{bit_line(first_only, 0, 8), std::string(40, '0'), std::string(72, '0')}));
    std::filesystem::remove(path);
}

}  // namespace
