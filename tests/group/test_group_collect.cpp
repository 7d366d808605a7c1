// Data collection of a sector group: sectors resolved to data blocks under the
// 4-CNOC placement rules, thread sizes and frame counts, and the small rules the
// later steps share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/fixtures/cram_block_config.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/tk_header_blocks.h"

// Test-only access to the collection steps and rules of a group.
class ORBEX_GROUP_COLLECT_TEST_ACCESS {
public:
    // Runs only the group's thread collection step, always with false as its argument. The tests
    // wrap the call in internal_error_text to read the internal error it raises, so one step is
    // checked without the rest of collect_data.
    static void collect_threads(ORBEX_MBLOCK_GROUP& group) { group.collect_threads(false); }
    // Returns the group's own thread record by reference, with no bound check here. The tests pass
    // only 0 and 1, and a test changes the record in place, as with set_sector_flag or
    // set_thread_size before collecting.
    static ORBEX_DC_THREAD& thread(ORBEX_MBLOCK_GROUP& group, uint32_t t) { return group.m_DcThreads[t]; }
    // A reference, so SectorThreadsAndTargets can set the test mode directly without running
    // collection. SectorPlacementRules reads it after collecting.
    static uint8_t& test_mode(ORBEX_MBLOCK_GROUP& group) { return group.m_TestMode; }
    // A copy of the group's sector 5/2 flag, read by the Sector52 test after collection.
    static uint8_t sector52(ORBEX_MBLOCK_GROUP& group) { return group.m_Sector52; }
    // Forwards to the group, which checks both indices itself; FirmwareBlockTypes reads those two
    // refusals.
    static bool check_is_fw_block(ORBEX_MBLOCK_GROUP& group, uint32_t t, uint32_t index) {
        return group.check_is_fw_block(t, index);
    }
    static uint32_t get_num_sector_threads(ORBEX_MBLOCK_GROUP& group, uint32_t t) {
        return group.get_num_sector_threads(t);
    }
    static bool has_target_blocks(ORBEX_MBLOCK_GROUP& group, uint32_t t, bool second) {
        return group.has_target_blocks(t, second);
    }
    // The group reorders `blocks` in place from `count` flags and writes the old positions into
    // `index`, which needs room for `count` entries. Blocks past `count` stay where they are.
    static void reorder_cnoc_map(ORBEX_MBLOCK_GROUP& group, const uint8_t* flags, uint32_t count, uint32_t* index,
                                 std::vector<ORBEX_BLOCK*>& blocks) {
        group.reorder_cnoc_map(flags, count, index, blocks);
    }
    // Counts the usable addresses among the IO array's CNOC address rows. The group refuses any
    // firmware type other than ORBEX_TK_IO_FW.
    static uint32_t get_cnoc_address_count(ORBEX_MBLOCK_GROUP& group, uint32_t fw_type) {
        return group.get_cnoc_address_count(fw_type);
    }
    // Static on the group, so no group has to exist; the block alone and the cfg overrides decide
    // the result.
    static bool check_kmm2_interrupt_wait(ORBEX_DBLOCK* block) {
        return ORBEX_MBLOCK_GROUP::check_kmm2_interrupt_wait(block);
    }
};

namespace {

using ACCESS = ORBEX_GROUP_COLLECT_TEST_ACCESS;

// In-memory prefix under which SetUpTestSuite registers the four description texts once for the
// suite. TearDownTestSuite unregisters each of them.
const std::string DIR = "/mem/group_collect/";

// Every test sector loads this description: data blocks of the types the groups
// collect, whose frames the tests add themselves (their frame type builds none).
constexpr const char* SECTOR_FAMILY = R"(info { family: "TALVIK_SECTOR" config_width: 32
  block { type: "CRAM" frame { type: "QB_ESRAM_BBUS" } }
  block { type: "ERAM" frame { type: "QB_ESRAM_BBUS" } }
  block { type: "REGSCAN" frame { type: "QB_ESRAM_BBUS" } }
  block { type: "CNT_FW" frame { type: "QB_ESRAM_BBUS" } }
})";
// Two DRAS values for CRAM. The second one, 100, is the DR1 of 100 bits that sizes a
// partial-request command at 8 * ceil(100 / 64) + 48 = 64 bytes in
// PartialReconfigurationSizesAndFrames.
constexpr const char* SECTOR_DEVICE = R"(device { family: "TALVIK_SECTOR" device: "TK_SECTOR_F1"
  parameter { type: "DRAS" block: "CRAM" values: [96, 100] }
  parameter { type: "ERAM_COL_COUNT" block: "ERAM" values: [8] }
  parameter { type: "ERAM_COLS_PER_BLOCK" block: "ERAM" values: [4] }
})";

// The group's top description adds the process-wide COMP_FRAME_HDR block and an IO
// array without sectors of its own (a test gives it its ARRAY_COUNT and CNOC
// addresses).
constexpr const char* IO_ARRAY_BLOCK = "block { type: \"IO_ARRAY\" }\n";

// A frame of `bytes` core bytes.
ORBEX_FRAME* frame_of(uint32_t bytes) {
    // Each frame holds a single core segment, so a thread's size in these tests is a sum of these
    // byte counts. For example, 10 + 20 + 30 + 8 = 68 for thread 0 of SizesFramesAndThreadState.
    auto* frame = new ORBEX_FRAME;
    frame->add_segment(std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, bytes, true));
    return frame;
}

// The data block, processed once (its frame type builds no frames), as a manager
// leaves it before the test gives it frames.
ORBEX_DBLOCK* processed(ORBEX_IBLOCK* block) {
    // Null for a block that is not a data block. The EXPECT records the failure and the null is
    // still returned, so add_frames can stop on its ASSERT.
    auto* data = dynamic_cast<ORBEX_DBLOCK*>(block);
    EXPECT_NE(data, nullptr);
    // A block that was already processed is returned as it is, so a block can pass through here
    // more than once and is processed only the first time.
    if (data == nullptr || data->has_been_processed()) return data;
    // Its frame type builds no frames, so the block comes out processed with zero frames until a
    // test adds some.
    EXPECT_TRUE(data->process(false));
    return data;
}

// Processed, then given frames of these core sizes as though its manager built them.
void add_frames(ORBEX_IBLOCK* block, const std::vector<uint32_t>& sizes) {
    // Processing comes first, so the frames added below are the block's only frames.
    ORBEX_DBLOCK* data = processed(block);
    ASSERT_NE(data, nullptr);
    // Frames are added in the order given, and that order is the order the thread data later holds
    // them in.
    for (uint32_t size : sizes) data->add_frame(frame_of(size));
}

// Each test gets a new top generator loaded from the registered texts. Sectors and loose blocks
// made during the test live until the test ends.
class GroupCollect : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test reads the same four registered texts.
    static void SetUpTestSuite() {
        TK_GROUP_SPEC spec;
        std::string family = spec.family_text();
        // Inserts the COMP_FRAME_HDR and IO_ARRAY blocks just before the family text's last
        // closing brace, which puts them inside its outer braces.
        family.insert(family.rfind('}'), std::string(TK_COMP_FRAME_HDR_BLOCK_TEXT) + IO_ARRAY_BLOCK);
        // In a static void function an ASSERT only returns from the setup. The fatal failure then
        // marks the tests that follow.
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "family", family));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "device", spec.device_text()));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "sector_family", SECTOR_FAMILY));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(DIR + "sector_device", SECTOR_DEVICE));
    }
    // Removes every name SetUpTestSuite registered, so another suite can register under the same
    // paths.
    static void TearDownTestSuite() {
        for (const char* name : {"family", "device", "sector_family", "sector_device"})
            DEVDB_DATA_SERVER::unregister(DIR + name);
    }

    GroupCollect() {
        // Loads the family and device texts registered under DIR; the SECTOR_ARRAY and IO_ARRAY
        // blocks the tests look up come from these.
        top_.set_family_pcf(DIR + "family");
        top_.set_device_pcf(DIR + "device");
        EXPECT_EQ(top_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    }
    // Kmm2InterruptWait sets cfg overrides, and clearing them here keeps them from reaching a
    // later test.
    ~GroupCollect() override { cfg_clear_overrides(); }

    // The manager parameters the group reads. The tests set qb_4cnoc, pr_mode and the rest before
    // the first group() call of a case.
    ORBEX_MGR_PARAM& param() { return *top_.get_mgr_param(); }

    // The group, made once the test has set the options it reads when made.
    ORBEX_MBLOCK_GROUP& group(const std::string& type = "CRAM") {
        // Made lazily, so `type` only counts on the first call. A later group() or group("X")
        // returns the same group, and a case resets group_ to change the type or the options.
        if (!group_) {
            group_.reset(dynamic_cast<ORBEX_MBLOCK_GROUP*>(top_.create_group()));
            EXPECT_NE(group_, nullptr);
            // The type picks which block of each sector the group resolves.
            // TypeMustNameABlockOfEverySector shows that a bad name is only refused when threads
            // are collected.
            group_->set_group_type(type, "");
        }
        return *group_;
    }

    // A sector at CNOC column x and row y whose generator holds the sector blocks.
    ORBEX_MBLOCK* sector(uint32_t x, uint32_t y = 0, bool cnoc_flag = false) {
        // Every sector is placed under the top generator's SECTOR_ARRAY block.
        auto* sector_array = dynamic_cast<ORBEX_EBLOCK*>(top_.get_block("SECTOR_ARRAY", false));
        auto made = std::make_unique<ORBEX_MBLOCK>(x, y, sector_array);
        // Each sector has its own generator, loaded here from the sector texts for the TK_MINICHIP
        // device. block_of looks blocks up in this generator.
        ORBEX_GEN& gen = *made->sector_gen();
        gen.set_family_pcf(DIR + "sector_family");
        gen.set_device_pcf(DIR + "sector_device");
        EXPECT_EQ(gen.process_pcfs(true, false, false, nullptr, DEVDB_DEVICE_TK_MINICHIP), ORBEX_NO_ERROR);
        // The CNOC address is set to the grid place here. MembersMustBeProcessed changes it
        // afterwards to show that errors name the grid place.
        made->set_cnoc(x, y, cnoc_flag);
        // Owned by the fixture. Each element is a unique_ptr, so the pointers returned stay valid
        // as the vector grows, and sectors_[i] is the i-th sector made in the test.
        sectors_.push_back(std::move(made));
        return sectors_.back().get();
    }
    // Null when the sector family has no block of that type name.
    ORBEX_IBLOCK* block_of(ORBEX_MBLOCK* s, const std::string& type) { return s->sector_gen()->get_block(type, false); }
    // A sector whose data blocks hold a frame each, as processing leaves them.
    ORBEX_MBLOCK* processed_sector(uint32_t x, uint32_t y = 0, bool cnoc_flag = false) {
        ORBEX_MBLOCK* made = sector(x, y, cnoc_flag);
        // One 4-byte frame in each of the four block types. Whatever the group's type, each such
        // sector adds 4 bytes to its thread, as MembersMustBeProcessed expects.
        for (const char* type : {"CRAM", "ERAM", "REGSCAN", "CNT_FW"}) add_frames(block_of(made, type), {4});
        return made;
    }

    // A data block of the top generator, outside every sector, whose frame type builds
    // no frames (as the sector blocks').
    ORBEX_DBLOCK* top_block(uint32_t type) {
        // Made on the top generator and owned by loose_, so the block outlives the group that
        // refers to it.
        loose_.push_back(std::make_unique<ORBEX_DBLOCK>(type, &top_));
        // Same frame type as the sector blocks, so processed() leaves it with zero frames.
        loose_.back()->set_frame_info(std::make_unique<FRAME_INFO>(FRAME_INFO{DEVDB_FRAME_QB_ESRAM_BBUS}));
        return loose_.back().get();
    }

    // Goes through group(), so calling it first makes a CRAM group.
    ORBEX_DC_THREAD& dc(uint32_t t) { return ACCESS::thread(group(), t); }

    // Members are destroyed in reverse order: group_ first, then the loose blocks and sectors it
    // refers to, and top_ last.
    ORBEX_GEN top_;
    std::vector<std::unique_ptr<ORBEX_MBLOCK>> sectors_;
    std::vector<std::unique_ptr<ORBEX_DBLOCK>> loose_;
    std::unique_ptr<ORBEX_MBLOCK_GROUP> group_;
};

// A sector of a placement case: its CNOC column x, at row 0, and its CNOC flag.
struct SECTOR_AT {
    uint32_t x;
    bool cnoc_flag = false;
};

// One collection of sectors: the options, the sectors of each thread and either the
// error or, per thread, the CNOC flags, the data blocks (as the positions of their
// sectors), the thread's interleaving and flag mode; and the group's test mode.
struct PLACEMENT_CASE {
    // Shown by SCOPED_TRACE so a failure names its case.
    const char* name;
    // The group type, which also names the block of each sector whose order is checked.
    const char* type;
    // qb_4cnoc; the cases show the sector rules apply only when it is 1.
    int32_t qb_4cnoc;
    uint8_t tk_test_mode;
    uint32_t tk_2d_compression;
    bool interleave;
    // Sectors per thread, added with add_mblock in the order listed.
    std::vector<SECTOR_AT> sectors[2];
    // An empty default is left as written. Each case here either names an error or gives
    // NO_INTERNAL_ERROR.
    std::string error = {};
    // Expected sector flags by position. Only the entries listed are compared, so a five-sector
    // case can list four.
    std::vector<uint8_t> flags[2] = {};
    // Expected member order, as indices into that thread's sectors in the order they were added.
    std::vector<uint32_t> order[2] = {};
    // Fields from here on default to 0 for cases that end early, such as "one column pair".
    uint8_t test_mode = 0;
    uint8_t paired[2] = {0, 0};
    uint8_t interleave_en[2] = {0, 0};
    uint8_t flag_mode[2] = {0, 0};
};

// Each case builds a new group from its options and sectors, collects, and compares either the
// error or the per-thread flags, order, 2D pairing, interleaving and flag mode.
TEST_F(GroupCollect, SectorPlacementRules) {
    // Reused by the case whose column partner comes after a sector of another column.
    const std::string grouped_before = "Sectors with same sector x column must be grouped before others in block group";
    // In "two columns of two sectors", the two sectors of column 3 get flag 0 and those of column
    // 5 get flag 1. With ERAM interleaving over four columns, the flags alternate 0,1,0,1 and the
    // order becomes 0,2,1,3. With CRAM 2D, thread 0 reports paired and its flags stay 0.
    const PLACEMENT_CASE cases[] = {
        {"two columns of two sectors",
         "CRAM",
         1,
         0,
         0,
         false,
         {{{3}, {3}, {5}, {5}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 0, 1, 1}, {}},
         {{0, 1, 2, 3}, {}},
         1,
         {0, 0},
         {0, 0},
         {1, 1}},
        {"a column partner after another column", "CRAM", 1, 0, 0, false, {{{3}, {5}, {5}}, {}}, grouped_before},
        {"a column split by another",
         "CRAM",
         1,
         0,
         0,
         false,
         {{{3}, {5}, {3}}, {}},
         "Sectors with same sector x column must be grouped together"},
        {"three sectors of one column",
         "CRAM",
         1,
         0,
         0,
         false,
         {{{3}, {3}, {3}}, {}},
         "No more than 2 sectors allowed per sector x column in block group"},
        {"one column in both threads",
         "ERAM",
         1,
         0,
         0,
         false,
         {{{3}}, {{3}}},
         "Can't have multiple DC (CNOC) address the same sector x column"},
        {"five sectors",
         "REGSCAN",
         1,
         0,
         0,
         false,
         {{{1}, {2}, {3}, {4}, {6}}, {}},
         "dc_blk_count must be < max 4 sector x columns per DC in block group"},
        {"four columns",
         "REGSCAN",
         1,
         0,
         0,
         false,
         {{{1}, {2}, {3}, {4}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 0, 1, 1}, {}},
         {{0, 1, 2, 3}, {}},
         1,
         {0, 0},
         {0, 0},
         {1, 1}},
        {"two columns",
         "CRAM",
         1,
         0,
         0,
         false,
         {{{3}, {4}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 1}, {}},
         {{0, 1}, {}},
         1,
         {0, 0},
         {0, 0},
         {1, 1}},
        {"two columns with CRAM 2D",
         "CRAM",
         1,
         0,
         1,
         false,
         {{{3}, {4}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 0}, {}},
         {{0, 1}, {}},
         1,
         {1, 0},
         {0, 0},
         {1, 1}},
        {"one column pair", "CRAM", 1, 0, 0, false, {{{3}, {3}}, {}}, NO_INTERNAL_ERROR, {{0, 0}, {}}, {{0, 1}, {}}, 0},
        {"only the second thread splits its targets",
         "CRAM",
         1,
         0,
         0,
         false,
         {{{1}}, {{2}, {3}}},
         NO_INTERNAL_ERROR,
         {{0}, {0, 1}},
         {{0}, {0, 1}},
         1,
         {0, 0},
         {0, 0},
         {0, 1}},
        // The second thread has no sectors: it has nothing to reorder.
        {"ERAM interleaving over four columns",
         "ERAM",
         1,
         0,
         0,
         true,
         {{{1}, {2}, {3}, {4}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 1, 0, 1}, {}},
         {{0, 2, 1, 3}, {}},
         1,
         {0, 0},
         {1, 1},
         {1, 1}},
        {"ERAM interleaving of an odd count",
         "ERAM",
         1,
         0,
         0,
         true,
         {{{1}, {2}, {3}}, {{4}, {5}}},
         NO_INTERNAL_ERROR,
         {{0, 0, 1}, {0, 1}},
         {{0, 1, 2}, {0, 1}},
         1,
         {0, 0},
         {0, 1},
         {1, 1}},
        {"ERAM interleaving of one column pair",
         "ERAM",
         1,
         0,
         0,
         true,
         {{{3}, {3}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 0}, {}},
         {{0, 1}, {}},
         0,
         {0, 0},
         {1, 1}},
        {"test mode takes the sectors' flags",
         "CRAM",
         1,
         1,
         0,
         false,
         {{{3, true}, {3}, {3, true}}, {{3, true}}},
         NO_INTERNAL_ERROR,
         {{1, 0, 1}, {1}},
         {{0, 1, 2}, {0}},
         1,
         {0, 0},
         {0, 0},
         {1, 1}},
        {"4-CNOC rules only for CRAM, ERAM and REGSCAN",
         "CNT_FW",
         1,
         0,
         0,
         false,
         {{{3}, {3}, {3}}, {{3}}},
         NO_INTERNAL_ERROR,
         {{0, 0, 0}, {0}},
         {{0, 1, 2}, {0}},
         0},
        {"4-CNOC rules only with qb_4cnoc 1",
         "CRAM",
         2,
         0,
         0,
         false,
         {{{3}, {5}, {3}, {3}, {3}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 0, 0, 0}, {}},
         {{0, 1, 2, 3, 4}, {}},
         0},
        {"a flag beyond the flag positions",
         "CNT_FW",
         0,
         1,
         0,
         false,
         {{{1}, {2}, {3}, {4}, {5, true}}, {}},
         "Sector 4 of DC thread 0 has a CNOC flag, but only the first 4 sectors of a thread can be flagged"},
        {"five unflagged sectors in test mode",
         "CNT_FW",
         0,
         1,
         0,
         false,
         {{{1}, {2}, {3}, {4}, {5}}, {}},
         NO_INTERNAL_ERROR,
         {{0, 0, 0, 0}, {}},
         {{0, 1, 2, 3, 4}, {}},
         1,
         {0, 0},
         {0, 0},
         {1, 1}},
    };
    for (const PLACEMENT_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group per case, made after the options below, since the group reads them when
        // made.
        group_.reset();
        param().qb_4cnoc = c.qb_4cnoc;
        param().tk_test_mode = c.tk_test_mode;
        param().tk_2d_compression = c.tk_2d_compression;
        // The first group() call of the case, so c.type takes effect.
        ORBEX_MBLOCK_GROUP& g = group(c.type);
        // Interleaving is asked for on the group once it is made.
        if (c.interleave) g.enable_interleaving(true);
        std::vector<ORBEX_MBLOCK*> made[2];
        for (uint32_t t = 0; t < 2; ++t) {
            for (const SECTOR_AT& at : c.sectors[t]) {
                // Every placement sector is at row 0 and has one 4-byte frame per block type.
                made[t].push_back(processed_sector(at.x, 0, at.cnoc_flag));
                g.add_mblock(made[t].back(), t);
            }
        }

        // The error text of the collection, or NO_INTERNAL_ERROR when none was raised.
        const std::string error = internal_error_text([&] { ACCESS::collect_threads(g); });
        EXPECT_EQ(error, c.error);
        // A refused case has no thread state to compare.
        if (c.error != NO_INTERNAL_ERROR) continue;

        EXPECT_EQ(ACCESS::test_mode(g), c.test_mode);
        for (uint32_t t = 0; t < 2; ++t) {
            SCOPED_TRACE("thread " + std::to_string(t));
            const ORBEX_DC_THREAD& thread = dc(t);
            // Compares only as many flags as the case lists.
            for (size_t j = 0; j < c.flags[t].size(); ++j)
                EXPECT_EQ(thread.members().sector_flag(j), c.flags[t][j]) << j;
            std::vector<ORBEX_BLOCK*> expected;
            for (uint32_t position : c.order[t]) {
                // Maps each expected position to that sector's block of the group's type.
                expected.push_back(dynamic_cast<ORBEX_BLOCK*>(block_of(made[t][position], c.type)));
            }
            // Compares the member list exactly, so both the order and the count of blocks are
            // checked.
            EXPECT_EQ(thread.members().blocks(), expected);
            EXPECT_EQ(thread.paired_2d(), c.paired[t]);
            EXPECT_EQ(thread.interleave_en(), c.interleave_en[t]);
            EXPECT_EQ(thread.members().flag_mode(), c.flag_mode[t]);
        }
    }
}

// "BBUS" and "FW" name no block of the sector family, and "cram" differs from "CRAM" only in case.
// The sector here is never processed, yet the type error is the one reported.
TEST_F(GroupCollect, TypeMustNameABlockOfEverySector) {
    for (const char* type : {"BBUS", "FW", "cram"}) {
        group_.reset();
        group(type).add_mblock(sector(1), 0);
        EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(group()); }), "Invalid block group type name")
            << type;
    }
}

// Blocks the host added keep their order and flags: the sector rules are skipped.
TEST_F(GroupCollect, HostBlocksSkipTheSectorRules) {
    // With the rules on, columns 3, 5, 3 would be refused as a split column if they were resolved
    // from the sectors.
    param().qb_4cnoc = 1;
    ORBEX_MBLOCK* a = sector(3);
    ORBEX_MBLOCK* b = sector(5);
    ORBEX_MBLOCK* c = sector(3);
    for (ORBEX_MBLOCK* s : {a, b, c}) group().add_mblock(s, 0);
    // Only c's and then a's CRAM blocks are members, in that order. Sector b's block is never
    // processed and still raises no error.
    group().add_dblock(block_of(c, "CRAM"), 0);
    group().add_dblock(block_of(a, "CRAM"), 0);
    // A flag set before collection on the second host block, which collection must keep.
    dc(0).members().set_sector_flag(1, 1);
    add_frames(block_of(c, "CRAM"), {12});
    add_frames(block_of(a, "CRAM"), {4});

    ACCESS::collect_threads(group());
    EXPECT_EQ(dc(0).members().blocks(), (std::vector<ORBEX_BLOCK*>{dynamic_cast<ORBEX_BLOCK*>(block_of(c, "CRAM")),
                                                                   dynamic_cast<ORBEX_BLOCK*>(block_of(a, "CRAM"))}));
    EXPECT_EQ(dc(0).members().sector_flag(1), 1);
    // 12 + 4 = 16 bytes from the two host blocks.
    EXPECT_EQ(dc(0).thread_size(), 16u);
    // Two blocks of one frame each.
    EXPECT_EQ(dc(0).thread_frames(), 2u);
}

// Collected before its members were processed, a thread would carry no frame of them:
// a member data block that never went through processing is refused, naming its
// thread, its sector (as every output names it, by its grid place) and its block. One
// processed to no frames (its target builds none, or it was marked to skip) is a result,
// and adds nothing to its thread.
TEST_F(GroupCollect, MembersMustBeProcessed) {
    // The expected refusal: it names the thread, the member index, and the sector by its grid x
    // and y.
    const auto never_processed = [](uint32_t thread, uint32_t member, uint32_t x, uint32_t y) {
        return "Block group DC thread " + std::to_string(thread) + " member " + std::to_string(member) +
               ", sector SECTOR_ARRAYX" + std::to_string(x) + "Y" + std::to_string(y) +
               ": its CRAM block was never processed; process the sectors before collect_data";
    };
    // A sector whose generator ran its block loop, after `prepare` on that generator.
    const auto looped = [this](uint32_t x, const std::function<void(ORBEX_GEN&)>& prepare = {}) {
        ORBEX_MBLOCK* made = sector(x);
        if (prepare) prepare(*made->sector_gen());
        // An EXPECT, so a failed loop is reported while the case still runs.
        EXPECT_TRUE(made->sector_gen()->do_all_blocks());
        return made;
    };
    struct CASE {
        const char* name;
        std::function<void(ORBEX_MBLOCK_GROUP&)> populate;
        std::string error;
        // Per-thread sizes, compared only in accepted cases; they default to 0.
        uint32_t thread_size[2] = {0, 0};  // when accepted
    };
    const CASE cases[] = {
        {"every sector processed",
         [this](ORBEX_MBLOCK_GROUP& g) {
             // Each processed sector adds its 4-byte CRAM frame, hence the sizes {4, 4}.
             g.add_mblock(processed_sector(3), 0);
             g.add_mblock(processed_sector(5), 1);
         },
         NO_INTERNAL_ERROR,
         {4, 4}},
        {"a sector processed to no frames by its block loop",
         [&](ORBEX_MBLOCK_GROUP& g) {
             g.add_mblock(processed_sector(3), 0);
             // Processed to no frames, it adds nothing, so thread 0 stays at 4.
             g.add_mblock(looped(5), 0);
         },
         NO_INTERNAL_ERROR,
         {4, 0}},
        {"a sector whose CRAM block was marked to skip, then processed",
         [&](ORBEX_MBLOCK_GROUP& g) {
             // A skip followed by the block loop counts as processed, and adds nothing to thread
             // 1.
             g.add_mblock(looped(5, [](ORBEX_GEN& gen) { gen.skip_block_processing("CRAM"); }), 1);
         },
         NO_INTERNAL_ERROR},
        {"a sector processed, then reset for another run",
         [&](ORBEX_MBLOCK_GROUP& g) {
             ORBEX_MBLOCK* made = processed_sector(3);
             // Resetting after processing is still accepted, and the sector's 4-byte frame still
             // counts toward thread 0's 4 bytes.
             made->sector_gen()->reset_all_blocks();
             g.add_mblock(made, 0);
         },
         NO_INTERNAL_ERROR,
         {4, 0}},
        {"a sector whose CRAM block was built in part only",
         [this](ORBEX_MBLOCK_GROUP& g) {
             ORBEX_MBLOCK* made = sector(3);
             // Building part of the CRAM block counts as processed, and both thread sizes stay 0.
             EXPECT_TRUE(made->sector_gen()->do_partial_block("CRAM", 0, 0));
             g.add_mblock(made, 0);
         },
         NO_INTERNAL_ERROR},
        {"the second sector of thread 0 never processed",
         [this](ORBEX_MBLOCK_GROUP& g) {
             g.add_mblock(processed_sector(3), 0);
             // Member index 1 of thread 0 at grid place 5/1 is the one the error names.
             g.add_mblock(sector(5, 1), 0);
         },
         never_processed(0, 1, 5, 1)},
        {"a sector whose CNOC address is not its grid place never processed",
         [this](ORBEX_MBLOCK_GROUP& g) {
             ORBEX_MBLOCK* made = sector(5, 1);
             // The CNOC address is moved to 9/3, yet the error names the grid place 5/1.
             made->set_cnoc(9, 3, false);
             g.add_mblock(made, 0);
         },
         never_processed(0, 0, 5, 1)},
        {"a sector of thread 1 never processed",
         [this](ORBEX_MBLOCK_GROUP& g) {
             g.add_mblock(processed_sector(3), 0);
             g.add_mblock(sector(6), 1);
         },
         never_processed(1, 0, 6, 0)},
        {"a sector marked to skip but never processed",
         [this](ORBEX_MBLOCK_GROUP& g) {
             ORBEX_MBLOCK* made = sector(6, 2);
             // Marking a block to skip without processing it is refused like any unprocessed
             // block.
             made->sector_gen()->skip_block_processing("CRAM");
             g.add_mblock(made, 0);
         },
         never_processed(0, 0, 6, 2)},
        {"a sector whose other blocks were processed, its CRAM block not",
         [this](ORBEX_MBLOCK_GROUP& g) {
             ORBEX_MBLOCK* made = sector(7);
             // Only the block of the group's type matters, so a processed ERAM block does not save
             // the unprocessed CRAM block.
             EXPECT_TRUE(made->sector_gen()->do_block("ERAM"));
             g.add_mblock(made, 1);
         },
         never_processed(1, 0, 7, 0)},
        {"an added block of the top generator never processed",
         [this](ORBEX_MBLOCK_GROUP& g) { g.add_dblock(top_block(DEVDB_BLOCK_CRAM), 0); },
         "Block group DC thread 0 member 0: its CRAM block was never processed; process it before collect_data"},
        {"an added block of the top generator processed to no frames",
         [this](ORBEX_MBLOCK_GROUP& g) { g.add_dblock(processed(top_block(DEVDB_BLOCK_CRAM)), 0); }, NO_INTERNAL_ERROR},
    };
    // Each case starts from a new CRAM group.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        group_.reset();
        c.populate(group());
        EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(group()); }), c.error);
        // Sizes are read only when the collection was accepted.
        if (c.error != NO_INTERNAL_ERROR) continue;
        EXPECT_EQ(dc(0).thread_size(), c.thread_size[0]);
        EXPECT_EQ(dc(1).thread_size(), c.thread_size[1]);
    }
}

// A thread whose ERAM blocks interleaving takes two at a time holds whole pairs, or the
// last block would get no slot: such a thread is refused when collected, unless the
// 4-CNOC rules, which turn interleaving off for an odd number of sectors, placed it.
TEST_F(GroupCollect, EramPairsMustBeWhole) {
    // The refusal for three blocks taken two at a time, naming thread 0.
    const std::string odd_thread =
        "Block group DC thread 0 holds 3 ERAM data blocks, which its interleaving takes 2 at a time: give the "
        "thread an even number of sectors or turn interleaving off";
    struct CASE {
        const char* name;
        uint8_t tk_test_mode;
        uint8_t group_compress;
        bool added;  // blocks added with add_dblock rather than resolved from sectors
        uint32_t sectors;
        std::string error;
    };
    // Under the 4-CNOC rules, three sectors are accepted because those rules turn interleaving off
    // for an odd count. Blocks added directly, or placed in split-CNOC test mode, keep
    // interleaving and are refused when odd.
    const CASE cases[] = {
        {"4-CNOC rules, three sectors", 0, 0, false, 3, NO_INTERNAL_ERROR},
        {"4-CNOC rules, four sectors", 0, 0, false, 4, NO_INTERNAL_ERROR},
        {"three added blocks", 0, 0, true, 3, odd_thread},
        {"three added blocks, compressing", 0, 1, true, 3, odd_thread},
        {"four added blocks", 0, 0, true, 4, NO_INTERNAL_ERROR},
        {"split-CNOC test mode, three sectors", 1, 0, false, 3, odd_thread},
        {"split-CNOC test mode, two sectors", 1, 0, false, 2, NO_INTERNAL_ERROR},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        group_.reset();
        // Set in every case, so only the test mode, the compression and the way blocks are added
        // vary.
        param().qb_4cnoc = 1;
        param().tk_test_mode = c.tk_test_mode;
        param().group_compress = c.group_compress;
        ORBEX_MBLOCK_GROUP& g = group("ERAM");
        g.enable_interleaving(true);
        for (uint32_t i = 0; i < c.sectors; ++i) {
            // Columns 1, 3, 5 and 7 are all distinct, so no column rule of the 4-CNOC form is
            // broken.
            ORBEX_MBLOCK* s = processed_sector(1 + 2 * i);
            if (c.added) {
                // Added directly, the block skips the sector rules, as in
                // HostBlocksSkipTheSectorRules.
                g.add_dblock(block_of(s, "ERAM"), 0);
            } else {
                g.add_mblock(s, 0);
            }
        }
        EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(g); }), c.error);
    }
    // Both are set back to 0 before the test ends.
    param().group_compress = 0;
    param().tk_test_mode = 0;
}

// Three 4-CNOC ERAM sectors with interleaving asked: the thread's interleaving is off,
// and the uncompressed thread data holds every frame of the three blocks, block after
// block (taken two at a time, the third block's frames were lost).
TEST_F(GroupCollect, OddEramThreadGivesEveryFrame) {
    param().qb_4cnoc = 1;
    // Three sectors in distinct columns, each with an ERAM block of two 4-byte frames.
    ORBEX_MBLOCK_GROUP& g = group("ERAM");
    g.enable_interleaving(true);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 3; ++i) {
        ORBEX_MBLOCK* s = sector(1 + 2 * i);
        ORBEX_DBLOCK* block = processed(block_of(s, "ERAM"));
        ASSERT_NE(block, nullptr);
        for (uint32_t j = 0; j < 2; ++j) {
            ORBEX_FRAME* frame = frame_of(4);
            // Block i's frame j is filled with 0x10 * (i + 1) + j, so the blocks give 0x10, 0x11,
            // then 0x20, 0x21, then 0x30, 0x31.
            const uint8_t value = static_cast<uint8_t>(0x10 * (i + 1) + j);
            std::fill_n(frame->get_segment(ORBEX_SEG_CORE)->m_data.get(), 4, value);
            block->add_frame(frame);
            // The expected data is every frame, block after block: 3 * 2 * 4 = 24 bytes.
            expected.insert(expected.end(), 4, value);
        }
        g.add_mblock(s, 0);
    }
    ACCESS::collect_threads(g);
    // The 4-CNOC rules turned off the interleaving asked for above.
    EXPECT_EQ(dc(0).interleave_en(), 0);
    ASSERT_EQ(g.get_thread_size(0), expected.size());
    // Prefilled with 0xEE, so a byte the group does not write would show up as a mismatch.
    std::vector<uint8_t> out(expected.size(), 0xEE);
    // Thread 0's data into a buffer of exactly get_thread_size bytes.
    g.get_thread_data(out.data(), static_cast<uint32_t>(out.size()), 0);
    EXPECT_EQ(out, expected);
}

TEST_F(GroupCollect, SizesFramesAndThreadState) {
    param().qb_4cnoc = 1;
    // Sectors a and b share column 3 and go to thread 0, while sector c in column 7 goes to thread
    // 1.
    ORBEX_MBLOCK* a = sector(3);
    ORBEX_MBLOCK* b = sector(3);
    ORBEX_MBLOCK* c = sector(7);
    add_frames(block_of(a, "CRAM"), {10, 20, 30});
    add_frames(block_of(b, "CRAM"), {8});
    add_frames(block_of(c, "CRAM"), {5, 5});
    group().add_mblock(a, 0);
    group().add_mblock(b, 0);
    group().add_mblock(c, 1);

    ACCESS::collect_threads(group());
    struct EXPECTED {
        uint32_t size;
        uint32_t frames;
    };
    // Thread 0 holds 10 + 20 + 30 + 8 = 68 bytes, and its frame count is written as 2 blocks times
    // the 3 frames of its largest block. Thread 1 holds 5 + 5 = 10 bytes, from 1 block of 2
    // frames.
    const EXPECTED expected[] = {{68, 2 * 3}, {10, 1 * 2}};
    for (uint32_t t = 0; t < 2; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        const ORBEX_DC_THREAD& thread = dc(t);
        EXPECT_EQ(thread.thread_size(), expected[t].size);
        EXPECT_EQ(thread.thread_frames(), expected[t].frames);
        // The top generator, not the sectors' own generators.
        EXPECT_EQ(thread.gen(), &top_);
        // qb_4cnoc of exactly 1 gives both of these; PartialRequestFormNeedsQb4CnocOfExactlyOne
        // shows 2 giving neither.
        EXPECT_EQ(thread.qb4_cnoc(), 1);
        EXPECT_EQ(thread.partial_request(), 1);
        // A processed copy of the generator's COMP_FRAME_HDR block, owned by the thread.
        ASSERT_NE(thread.frame_header_block(), nullptr);
        // A different object from the top generator's block, though of the same type.
        EXPECT_NE(thread.frame_header_block(), top_.get_block("COMP_FRAME_HDR", false));
        EXPECT_EQ(thread.frame_header_block()->block_type(), DEVDB_BLOCK_COMP_FRAME_HDR);
        // The thread's header block copy is 8 bytes.
        EXPECT_EQ(thread.frame_header_block()->get_block_size(), 8u);
    }
    // A thread holding members is active after collection.
    EXPECT_TRUE(group().is_thread_active(0));
}

// With partial reconfiguration a CRAM thread also sends one command per range (here
// 8 * ceil(100 / 64) + 48 bytes for a DR1 of 100 bits) and its stream slots are the
// requested frames and commands; an ERAM thread sends one more slot per block.
TEST_F(GroupCollect, PartialReconfigurationSizesAndFrames) {
    struct CASE {
        const char* name;
        const char* type;
        int32_t qb_4cnoc;
        int32_t pr_mode;
        uint32_t frames;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        uint32_t thread_size;
        uint32_t thread_frames;
    };
    // In the first case, 3 frames of 10 bytes plus two 64-byte commands give 158 bytes, and its
    // slots are the 2 requested frames plus 2 commands. Ranges 0-4 and 5-9 merge into one command:
    // 100 + 64 bytes over 11 slots. ERAM adds no command bytes, only one more slot for its block.
    const CASE cases[] = {
        {"CRAM partial requests", "CRAM", 0, 2, 3, {{0, 0}, {2, 2}}, 3 * 10 + 2 * 64, 2 + 2},
        {"adjacent ranges merged in 4-CNOC form", "CRAM", 1, 2, 10, {{0, 4}, {5, 9}}, 10 * 10 + 64, 10 + 1},
        {"ERAM", "ERAM", 0, 2, 3, {{0, 1}}, 3 * 10, 3 + 1},
        {"without partial reconfiguration", "CRAM", 0, 0, 3, {{0, 0}}, 3 * 10, 3},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        group_.reset();
        // pr_mode 2 turns partial reconfiguration on, and the last case's 0 turns it off.
        param().qb_4cnoc = c.qb_4cnoc;
        param().pr_mode = c.pr_mode;
        ORBEX_MBLOCK* s = sector(3);
        // c.frames frames of 10 bytes in the block of the case's type.
        add_frames(block_of(s, c.type), std::vector<uint32_t>(c.frames, 10));
        // The first group() call of the case, so the group takes c.type.
        group(c.type).add_mblock(s, 0);
        // Each pair gives a start and an end frame to the group before collection.
        for (const auto& [start, end] : c.ranges) group().set_sector_frame_range(start, end, 0, 0, 0, c.type, false);
        ACCESS::collect_threads(group());
        EXPECT_EQ(dc(0).thread_size(), c.thread_size);
        EXPECT_EQ(dc(0).thread_frames(), c.thread_frames);
    }
}

// Range maps exist for the first four blocks of a thread only.
TEST_F(GroupCollect, PartialRequestCommandsOfAFifthBlockAreRefused) {
    param().pr_mode = 2;
    // Five blocks in columns 0 to 4, added directly, each with one processed frame.
    for (uint32_t i = 0; i < 5; ++i) {
        ORBEX_IBLOCK* block = block_of(sector(i), "CRAM");
        add_frames(block, {10});
        group().add_dblock(block, 0);
    }
    // The refusal comes from a fifth block reaching the range maps, which cover four blocks.
    EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(group()); }),
              "blk_count can't be greater than array boundary");
}

TEST_F(GroupCollect, PartialRequestFormNeedsQb4CnocOfExactlyOne) {
    // Collected with no blocks at all: the empty group raises no error here.
    param().qb_4cnoc = 2;
    ACCESS::collect_threads(group());
    for (uint32_t t = 0; t < 2; ++t) {
        // Any qb_4cnoc other than 1 leaves the 4-CNOC and partial-request forms off.
        EXPECT_EQ(dc(t).qb4_cnoc(), 0);
        EXPECT_EQ(dc(t).partial_request(), 0);
        EXPECT_EQ(dc(t).thread_size(), 0u);
        EXPECT_EQ(dc(t).thread_frames(), 0u);
    }
}

TEST_F(GroupCollect, ThreadSizeBeyond32BitsIsRefused) {
    // A firmware block of 16 bytes, added to an FW group.
    ORBEX_DBLOCK* block = top_block(DEVDB_BLOCK_CNT_FW);
    add_frames(block, {16});
    group("FW").add_dblock(block, 0);
    // Preset before collection: 4294967287 + 16 = 4294967303, which is the value the refusal
    // prints.
    dc(0).set_thread_size(UINT32_MAX - 8);
    EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(group()); }),
              "DC thread 0 data of 4294967303 bytes exceeds 32 bits");
}

// The sector at x 5, y 2 of a CRAM group with the 2D bit must be alone in its thread.
TEST_F(GroupCollect, Sector52) {
    struct CASE {
        const char* name;
        uint8_t advanced_s4;
        uint32_t tk_2d_compression;
        std::vector<std::pair<uint32_t, uint32_t>> thread0;
        std::string error;
        uint8_t sector52;
    };
    // The flag is 1 only when sector 5/2 is alone in thread 0 with tk_2d_compression 1 and
    // advanced_s4 0. A value of 2 counts as lacking the 2D bit, and advanced S4 lifts the alone
    // rule.
    const CASE cases[] = {
        {"alone", 0, 1, {{5, 2}}, NO_INTERNAL_ERROR, 1},
        {"with another sector", 0, 1, {{6, 2}, {5, 2}}, "m_DcThreads[i].m_DBlocksArray.size() == 1", 0},
        {"with advanced S4", 1, 1, {{6, 2}, {5, 2}}, NO_INTERNAL_ERROR, 0},
        {"without the 2D bit", 0, 2, {{6, 2}, {5, 2}}, NO_INTERNAL_ERROR, 0},
        {"another row", 0, 1, {{5, 3}}, NO_INTERNAL_ERROR, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        group_.reset();
        param().advanced_s4 = c.advanced_s4;
        param().tk_2d_compression = c.tk_2d_compression;
        // Thread 0 gets the case's sectors, each processed.
        for (const auto& [x, y] : c.thread0) group().add_mblock(processed_sector(x, y), 0);
        // Thread 1 always holds sector 7/2, so it never affects the rule for thread 0.
        group().add_mblock(processed_sector(7, 2), 1);
        EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(group()); }), c.error);
        // Read after a refusal too: the flag stays 0 there.
        EXPECT_EQ(ACCESS::sector52(group()), c.sector52);
    }

    // A CRAM block of the top generator has no sector to test.
    group_.reset();
    param().advanced_s4 = 0;
    param().tk_2d_compression = 1;
    // A CRAM block of the top generator, with the 2D bit on and no sector behind it.
    ORBEX_DBLOCK* top_cram = top_block(DEVDB_BLOCK_CRAM);
    add_frames(top_cram, {4});
    group().add_dblock(top_cram, 0);
    // Under the 2D bit, the group needs a sector for each CRAM block and stops when it has none.
    EXPECT_EQ(internal_error_text([&] { ACCESS::collect_threads(group()); }), "mblk != nullptr");
}

// Adds the IO array's CNOC description to the common fixture.
class GroupCollectIoArray : public GroupCollect {
protected:
    // The IO array's ARRAY_COUNT and CNOC_ADDRESSES rows (x, y, flag).
    void describe_io_array(uint32_t x_count, uint32_t y_count, const std::vector<uint32_t>& addresses) {
        // The IO_ARRAY block that SetUpTestSuite inserted into the family text.
        auto* io = dynamic_cast<ORBEX_EBLOCK*>(top_.get_block("IO_ARRAY", false));
        ASSERT_NE(io, nullptr);
        // ARRAY_COUNT gives the x and y counts; CNOC_ADDRESSES rows are 3 values wide: x, y and
        // flag.
        io_config_.param(DEVDB_PARAMETER_ARRAY_COUNT, {x_count, y_count})
            .arg(DEVDB_ARGUMENT_CNOC_ADDRESSES, 3, addresses)
            .fill(*io->block_config());
    }
    // A member, so its records last as long as the test that uses the IO array's block config.
    CRAM_BLOCK_CONFIG io_config_;
};

TEST_F(GroupCollectIoArray, CnocAddressCountSkipsAddress63) {
    // Of the four rows for 2 * 2 sectors, (63, 1) and (2, 63) are skipped because x or y is 63.
    // That leaves (0, 0) and (62, 62): a count of 2.
    describe_io_array(2, 2, {0, 0, 0, /**/ 63, 1, 0, /**/ 2, 63, 1, /**/ 62, 62, 0});
    EXPECT_EQ(ACCESS::get_cnoc_address_count(group(), ORBEX_TK_IO_FW), 2u);
    // Any firmware type other than ORBEX_TK_IO_FW is refused.
    EXPECT_EQ(internal_error_text([&] { ACCESS::get_cnoc_address_count(group(), ORBEX_TK_UIB_FW); }),
              "fw_type == ORBEX_TK_IO_FW");
}

TEST_F(GroupCollectIoArray, CnocAddressCountNeedsAnAddressPerSector) {
    // 3 * 1 sectors but only two address rows, so reading the third row is refused.
    describe_io_array(3, 1, {0, 0, 0, 1, 1, 0});
    EXPECT_EQ(internal_error_text([&] { ACCESS::get_cnoc_address_count(group(), ORBEX_TK_IO_FW); }),
              "index < uint_arg_list.size() && offset < arg_width");
}

TEST_F(GroupCollect, CnocAddressCountNeedsAnIoArray) {
    // The family text as made, without the IO_ARRAY block that SetUpTestSuite inserts.
    const std::string family = DIR + "family_without_io";
    TK_GROUP_SPEC spec;
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(family, spec.family_text()));
    ORBEX_GEN gen;
    gen.set_family_pcf(family);
    gen.set_device_pcf(DIR + "device");
    const ORBEX_ERROR_CODE loaded = gen.process_pcfs(true, false, false, nullptr, 0);
    // Unregistered before the ASSERT, so a failed load does not leave the name registered.
    DEVDB_DATA_SERVER::unregister(family);
    ASSERT_EQ(loaded, ORBEX_NO_ERROR);
    // A group made directly on the generator that has no IO array.
    ORBEX_MBLOCK_GROUP lone(&gen);
    EXPECT_EQ(internal_error_text([&] { ACCESS::get_cnoc_address_count(lone, ORBEX_TK_IO_FW); }),
              "emb_block != nullptr");
}

// An IO firmware thread counts its frames once, plus on thread 0 one per usable
// CNOC address; other firmware threads count them per block.
TEST_F(GroupCollectIoArray, IoFirmwareFrames) {
    // Three rows, of which (63, 0) is skipped, so there are 2 usable addresses.
    describe_io_array(3, 1, {0, 0, 0, 63, 0, 0, 2, 0, 0});
    struct CASE {
        int32_t fw_type;
        uint32_t last_block_type;
        uint32_t frames[2];
    };
    // With IO firmware and a firmware last block, thread 0 counts its largest block's 4 frames
    // once, plus 2 addresses. A CRAM last block, or UIB firmware, counts 4 per block on both
    // threads.
    const CASE cases[] = {
        {ORBEX_TK_IO_FW, DEVDB_BLOCK_CNT_FW, {4 + 2, 4}},
        {ORBEX_TK_IO_FW, DEVDB_BLOCK_FW_PARAMS_EAST, {4 + 2, 4}},
        {ORBEX_TK_IO_FW, DEVDB_BLOCK_CRAM, {2 * 4, 2 * 4}},
        {ORBEX_TK_UIB_FW, DEVDB_BLOCK_CNT_FW, {2 * 4, 2 * 4}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.fw_type) + " " + std::to_string(c.last_block_type));
        group_.reset();
        // Set before the group is made below.
        param().fw_type = c.fw_type;
        for (uint32_t t = 0; t < 2; ++t) {
            // Each thread gets a two-frame FW_PARAMS block, then a four-frame block of the case's
            // type.
            ORBEX_DBLOCK* first = top_block(DEVDB_BLOCK_FW_PARAMS);
            ORBEX_DBLOCK* last = top_block(c.last_block_type);
            add_frames(first, {4, 4});
            add_frames(last, {4, 4, 4, 4});
            // The first group() call of the case, so the group is an FW group.
            group("FW").add_dblock(first, t);
            group().add_dblock(last, t);
        }
        ACCESS::collect_threads(group());
        EXPECT_EQ(dc(0).thread_frames(), c.frames[0]);
        EXPECT_EQ(dc(1).thread_frames(), c.frames[1]);
    }
}

TEST_F(GroupCollect, FirmwareBlockTypes) {
    // Asked before any block is added, the check gives false for thread 0, index 0.
    EXPECT_FALSE(ACCESS::check_is_fw_block(group(), 0, 0));
    const std::pair<uint32_t, bool> types[] = {
        {DEVDB_BLOCK_CNT_FW, true},         {DEVDB_BLOCK_FW_PARAMS, true}, {DEVDB_BLOCK_FW_PARAMS_WEST, true},
        {DEVDB_BLOCK_FW_PARAMS_EAST, true}, {DEVDB_BLOCK_CRAM, false},     {DEVDB_BLOCK_IO_CSR, false},
        {DEVDB_BLOCK_ALDRIS_CSR, false},
    };
    // All seven blocks go to thread 1, in table order, so index j is types[j].
    for (const auto& [type, fw] : types) group().add_dblock(top_block(type), 1);
    for (uint32_t j = 0; j < std::size(types); ++j) {
        EXPECT_EQ(ACCESS::check_is_fw_block(group(), 1, j), types[j].second) << j;
    }
    // Index 7 equals thread 1's count of seven blocks, so it is refused.
    EXPECT_EQ(internal_error_text([&] { ACCESS::check_is_fw_block(group(), 1, 7); }),
              "data block index (7) must be below the 7 data blocks of DC thread 1");
    // Only threads 0 and 1 exist.
    EXPECT_EQ(internal_error_text([&] { ACCESS::check_is_fw_block(group(), 2, 0); }),
              "DC thread index (2) must be below 2");
}

// The DC parameter records and CNOC targets of a thread follow its blocks' flags in
// test mode; blocks outside sectors never count as flagged.
TEST_F(GroupCollect, SectorThreadsAndTargets) {
    struct CASE {
        const char* name;
        std::vector<bool> in_sector;
        std::vector<uint8_t> flags;
        uint8_t test_mode;
        uint32_t sector_threads;
        bool first_target;
        bool second_target;
    };
    // The first target is reported only when a block counts as unflagged, and the second only when
    // one counts as flagged. Flags count only in test mode and only for sector blocks. With no
    // blocks, neither target is reported.
    const CASE cases[] = {
        {"no flags", {true, true}, {0, 0}, 1, 2, true, false},
        {"one flagged of three", {true, true, true}, {0, 1, 0}, 1, 3, true, true},
        {"two flagged", {true, true}, {1, 1}, 1, 4, false, true},
        {"flags outside test mode", {true, true}, {0, 1}, 0, 2, true, false},
        {"a flagged block outside sectors", {true, false}, {0, 1}, 1, 2, true, false},
        {"no blocks", {}, {}, 1, 0, false, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        group_.reset();
        ORBEX_MBLOCK_GROUP& g = group();
        for (size_t i = 0; i < c.in_sector.size(); ++i) {
            // The block of the i-th sector, or a loose top block with no sector.
            ORBEX_IBLOCK* block =
                c.in_sector[i] ? block_of(sector(static_cast<uint32_t>(i)), "CRAM") : top_block(DEVDB_BLOCK_CRAM);
            g.add_dblock(block, 0);
            // The flag is set at the block's position in the thread.
            dc(0).members().set_sector_flag(i, c.flags[i]);
        }
        // Set directly on the group without collection, with the thread's flag mode set to match.
        ACCESS::test_mode(g) = c.test_mode;
        dc(0).members().set_flag_mode(c.test_mode);
        EXPECT_EQ(ACCESS::get_num_sector_threads(g, 0), c.sector_threads);
        EXPECT_EQ(ACCESS::has_target_blocks(g, 0, false), c.first_target);
        EXPECT_EQ(ACCESS::has_target_blocks(g, 0, true), c.second_target);
        // Without split targets every block goes to the first target.
        dc(0).members().set_flag_mode(0);
        // With flag mode 0 the first target is reported even for a thread with no blocks.
        EXPECT_TRUE(ACCESS::has_target_blocks(g, 0, false));
        EXPECT_FALSE(ACCESS::has_target_blocks(g, 0, true));
    }
}

TEST_F(GroupCollect, SectorThreadAndTargetLimits) {
    ORBEX_MBLOCK_GROUP& g = group();
    // Three flagged sectors plus one unflagged one below, in test mode.
    for (uint32_t i = 0; i < 3; ++i) {
        g.add_dblock(block_of(sector(i), "CRAM"), 0);
        dc(0).members().set_sector_flag(i, 1);
    }
    g.add_dblock(block_of(sector(3), "CRAM"), 0);
    ACCESS::test_mode(g) = 1;
    dc(0).members().set_flag_mode(1);
    // Four blocks with three of them flagged give more records than a thread allows.
    EXPECT_EQ(internal_error_text([&] { ACCESS::get_num_sector_threads(g, 0); }), "result <= TK_MAX_BLOCKS_PER_THREAD");

    // A fifth block goes past the per-block record arrays, for both calls.
    g.add_dblock(block_of(sector(4), "CRAM"), 0);
    EXPECT_EQ(internal_error_text([&] { ACCESS::get_num_sector_threads(g, 0); }),
              "num_blks can't be greater than array boundary");
    EXPECT_EQ(internal_error_text([&] { ACCESS::has_target_blocks(g, 0, true); }),
              "blk_count can't be greater than array boundary");
    // A thread of more sectors than records has no sector threads.
    for (uint32_t i = 0; i < 5; ++i) g.add_mblock(sectors_[i].get(), 0);
    // With these sectors the thread reports 0 instead of raising an error.
    EXPECT_EQ(ACCESS::get_num_sector_threads(g, 0), 0u);
}

TEST_F(GroupCollect, CnocMapReorder) {
    std::vector<ORBEX_BLOCK*> blocks;
    // Five loose ERAM blocks, compared by identity below.
    for (uint32_t i = 0; i < 5; ++i) blocks.push_back(top_block(DEVDB_BLOCK_ERAM));
    const std::vector<ORBEX_BLOCK*> before = blocks;

    // Flags for only the first four blocks, so the fifth keeps its place.
    const uint8_t flags[] = {1, 0, 1, 0};
    std::array<uint32_t, 4> index{};
    ACCESS::reorder_cnoc_map(group(), flags, 4, index.data(), blocks);
    // Unflagged blocks 1 and 3 come first, then flagged 0 and 2; block 4 is untouched.
    EXPECT_EQ(blocks, (std::vector<ORBEX_BLOCK*>{before[1], before[3], before[0], before[2], before[4]}));
    // Each new position holds the old index of the block now there.
    EXPECT_EQ(index, (std::array<uint32_t, 4>{1, 3, 0, 2}));

    // A count of 0 and a null index array are refused by the same check.
    EXPECT_EQ(internal_error_text([&] { ACCESS::reorder_cnoc_map(group(), flags, 0, index.data(), blocks); }),
              "arr_size > 0 && blk_index_arr != nullptr");
    EXPECT_EQ(internal_error_text([&] { ACCESS::reorder_cnoc_map(group(), flags, 2, nullptr, blocks); }),
              "arr_size > 0 && blk_index_arr != nullptr");
    std::vector<ORBEX_BLOCK*> three(before.begin(), before.begin() + 3);
    // Four flags over three blocks are refused.
    EXPECT_EQ(internal_error_text([&] { ACCESS::reorder_cnoc_map(group(), flags, 4, index.data(), three); }),
              "CNOC map of 4 entries is longer than its 3 blocks");
}

TEST_F(GroupCollect, Kmm2InterruptWait) {
    struct CASE {
        uint32_t section;
        const char* tmb;
        const char* pvn;
        bool wait;
    };
    // By default, sections 6 to 9 wait and 4, 5 and 10 do not. "off" on the tmb override stops 7
    // and 8, and "off" on the pvn override stops 6 and 9. Each override leaves the other two
    // sections as they were.
    const CASE cases[] = {
        {5, nullptr, nullptr, false}, {4, nullptr, nullptr, false},  {6, nullptr, nullptr, true},
        {7, nullptr, nullptr, true},  {8, nullptr, nullptr, true},   {9, nullptr, nullptr, true},
        {7, "off", nullptr, false},   {8, "off", "on", false},       {6, "off", nullptr, true},
        {9, nullptr, "off", false},   {6, "on", "off", false},       {7, nullptr, "off", true},
        {5, "on", "on", false},       {10, nullptr, nullptr, false},
    };
    // The blocks borrow their argument records from these.
    std::vector<std::unique_ptr<CRAM_BLOCK_CONFIG>> configs;
    // Overrides are cleared per case, so only the case's own overrides apply.
    for (const CASE& c : cases) {
        cfg_clear_overrides();
        if (c.tmb) cfg_set_override("orbex_enable_tmb_kmm2_interrupt_wait", c.tmb);
        if (c.pvn) cfg_set_override("orbex_enable_pvn_kmm2_interrupt_wait", c.pvn);
        // A new KMM2 block for each case, owned by loose_.
        ORBEX_DBLOCK* block = top_block(DEVDB_BLOCK_KMM2);
        // Kept in the vector for the whole test, since each block borrows its records from its
        // config.
        configs.push_back(std::make_unique<CRAM_BLOCK_CONFIG>());
        configs.back()
            ->arg(DEVDB_ARGUMENT_SOF_OFFSETS, 4, {0, 0x10, 0, c.section, 1, 2, 3, 4})
            .fill(*block->block_config());
        EXPECT_EQ(ACCESS::check_kmm2_interrupt_wait(block), c.wait)
            << c.section << " " << (c.tmb ? c.tmb : "-") << " " << (c.pvn ? c.pvn : "-");
    }
    // A block without SOF_OFFSETS is refused at the read of row 0, offset 3.
    EXPECT_EQ(internal_error_text([&] { ACCESS::check_kmm2_interrupt_wait(top_block(DEVDB_BLOCK_KMM2)); }),
              "Invalid PCF argument access (SOF_OFFSETS): Index 0 (max size 0), Offset 3 (max size 0)");
    // A null block is refused.
    EXPECT_EQ(internal_error_text([&] { ACCESS::check_kmm2_interrupt_wait(nullptr); }), "block != nullptr");
}

}  // namespace
