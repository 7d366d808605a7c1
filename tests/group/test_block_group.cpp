/*
 * Checks how a block group made by the generator's create_group reads its options, copies the
 * header blocks and takes its row geometry from the sector array. It also checks how the group's
 * two DC threads collect sectors and settings blocks. Each test builds a TK_GROUP_GEN fixture,
 * sometimes changed through a TK_GROUP_SPEC or its parameters, and reads private state through the
 * ACCESS test-access class. Failed checks inside the group raise internal errors, and
 * internal_error_text returns the text each test compares. Membership tests keep their sectors in
 * the fixture, so the sectors live as long as any group that points at them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/group/orbex_block_group.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_group.h"

namespace {

using ACCESS = ORBEX_BLOCK_GROUP_TEST_ACCESS;

// Takes ownership of the new group as the concrete ORBEX_MBLOCK_GROUP. The interface pointer is
// released rather than reset, so the object is not deleted twice, and the new unique_ptr holds the
// cast pointer. A failed cast is reported as a test failure and returns an empty pointer.
std::unique_ptr<ORBEX_MBLOCK_GROUP> make_group(TK_GROUP_GEN& top) {
    std::unique_ptr<ORBEX_IMBLOCK_GROUP> group(top.gen.create_group());
    auto* typed = dynamic_cast<ORBEX_MBLOCK_GROUP*>(group.get());
    EXPECT_NE(typed, nullptr);
    (void)group.release();
    return std::unique_ptr<ORBEX_MBLOCK_GROUP>(typed);
}

// A sector interface that is not one of the library's sectors.
class FOREIGN_SECTOR : public ORBEX_IMBLOCK {
public:
    // Both return null, and the membership test expects add_mblock to reject this object with the
    // same error it gives for a null pointer.
    ORBEX_IGEN* generator() override { return nullptr; }
    ORBEX_IBLOCK* owner_block() override { return nullptr; }
};

// The default fixture gives BROW_SIZE 6 and BROW_FRAME_SIZE 8, and every option set here is read
// back unchanged. No type has been set yet, so the kind is 0 and the type string is empty.
TEST(BlockGroupConstruction, ReadsOptionsHeaderCopiesAndRowGeometry) {
    TK_GROUP_GEN top;
    top.param().tk_test_mode = 1;
    top.param().group_compress = 1;
    top.param().qb_4cnoc = 1;
    auto group = make_group(top);

    EXPECT_EQ(ACCESS::gen(*group), &top.gen);
    EXPECT_EQ(ACCESS::test_mode(*group), 1);
    EXPECT_EQ(ACCESS::compress_flag(*group), 1);
    EXPECT_EQ(ACCESS::qb4cnoc(*group), 1);
    EXPECT_EQ(ACCESS::brow_size(*group), 6u);
    EXPECT_EQ(ACCESS::brow_frame_size(*group), 8u);
    EXPECT_EQ(ACCESS::kind(*group), 0u);
    EXPECT_TRUE(group->get_group_type().empty());
    // Every post payload entry starts at 1, and both pages entries start at 0.
    for (uint32_t payload : ACCESS::post_payload(*group)) EXPECT_EQ(payload, 1u);
    EXPECT_EQ(ACCESS::pages(*group)[0], 0u);
    EXPECT_EQ(ACCESS::pages(*group)[1], 0u);
    EXPECT_EQ(group->get_sg_param()->cnoc_multicast, 0);
    // Two calls return the same pointer, so the group hands out its stored parameter block rather
    // than building a new one on each call.
    EXPECT_EQ(group->get_sg_param(), group->get_sg_param());

    // Each header block is a processed copy of its own: it carries the block's marker
    // constant and is not the generator's block.
    for (const TK_GROUP_HEADER_BLOCK& header : TK_GROUP_HEADER_BLOCKS) {
        ORBEX_SBLOCK* copy = ACCESS::header_block(*group, header.name);
        ASSERT_NE(copy, nullptr) << header.name;
        EXPECT_NE(copy, top.gen.get_block(header.name, false)) << header.name;
        // The fixture gives sizes in 32-bit words and the block reports bytes, so a one-word
        // header is 4 bytes.
        EXPECT_EQ(copy->get_block_size(), header.words * 4) << header.name;
        EXPECT_EQ(copy->get_dword_data(0), header.marker) << header.name;
    }
    // These two sizes are checked directly, not through the fixture table.
    EXPECT_EQ(ACCESS::header_block(*group, "CNOC_HEADER")->get_block_size(), 4u);
    EXPECT_EQ(ACCESS::header_block(*group, "CNT_HEADER")->get_block_size(), 8u);

    // Each thread copies the group's row geometry when it is built, so num_rows and frames_per_row
    // equal 6 and 8 here. Activity follows thread_size, which starts at 0, so no thread is active
    // yet.
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        ORBEX_DC_THREAD& dc = ACCESS::thread(*group, t);
        EXPECT_EQ(dc.num_rows(), 6u);
        EXPECT_EQ(dc.frames_per_row(), 8u);
        EXPECT_EQ(dc.comp_ratio(), 100);
        for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k) {
            EXPECT_EQ(dc.pr_maps().frame_bitmap(k), nullptr) << k;
            EXPECT_EQ(dc.pr_maps().spare_row_range(k), 1u) << k;
        }
        for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k) EXPECT_FALSE(dc.members().sector_flag(k)) << k;
        EXPECT_EQ(dc.thread_size(), 0u);
        EXPECT_EQ(dc.deflate().data(), nullptr);
        EXPECT_EQ(dc.frame_header_block(), nullptr);
        EXPECT_FALSE(group->is_thread_active(t));
        EXPECT_EQ(group->get_comp_ratio(t), 100);
        EXPECT_FALSE(group->get_thread_interelave_en(t));
    }
}

// Only the value 1 turns on four-CNOC mode; 2 is read as off, not as any nonzero flag.
TEST(BlockGroupConstruction, FourCnocModeNeedsQb4CnocOfExactlyOne) {
    TK_GROUP_GEN top;
    top.param().qb_4cnoc = 2;
    EXPECT_EQ(ACCESS::qb4cnoc(*make_group(top)), 0);
}

// A group can still be built when header blocks are missing. Each missing name leaves a null copy,
// and the other blocks are still copied.
TEST(BlockGroupConstruction, MissingHeaderBlocksLeaveNullCopies) {
    TK_GROUP_SPEC spec;
    spec.omit_blocks = {"CNOC_HEADER", "DC_THREAD_PARAMS"};
    TK_GROUP_GEN top(spec);
    auto group = make_group(top);
    EXPECT_EQ(ACCESS::header_block(*group, "CNOC_HEADER"), nullptr);
    EXPECT_EQ(ACCESS::header_block(*group, "DC_THREAD_PARAMS"), nullptr);
    EXPECT_NE(ACCESS::header_block(*group, "CNT_HEADER"), nullptr);
    EXPECT_NE(ACCESS::header_block(*group, "SECTOR_GROUP_HALF"), nullptr);
}

// Each case breaks one part of the default sector array and expects create_group to stop with the
// named internal error. The delete frees a group if construction returns one.
TEST(BlockGroupConstruction, SectorArrayChecks) {
    struct CASE {
        const char* name;
        std::function<void(TK_GROUP_SPEC&)> change;
        std::string error;
    };
    const CASE cases[] = {
        {"no sector array", [](TK_GROUP_SPEC& s) { s.sector_array = false; }, "eblock != nullptr"},
        {"no BROW_SIZE", [](TK_GROUP_SPEC& s) { s.sector_args.erase("BROW_SIZE"); }, "arg != nullptr"},
        {"no BROW_FRAME_SIZE", [](TK_GROUP_SPEC& s) { s.sector_args.erase("BROW_FRAME_SIZE"); }, "arg != nullptr"},
        {"wide BROW_SIZE", [](TK_GROUP_SPEC& s) { s.sector_args["BROW_SIZE"] = "width: 2 values: [6, 7]"; },
         "width == 1"},
        {"wide BROW_FRAME_SIZE", [](TK_GROUP_SPEC& s) { s.sector_args["BROW_FRAME_SIZE"] = "width: 2 values: [8, 9]"; },
         "width == 1"},
    };
    for (const CASE& c : cases) {
        TK_GROUP_SPEC spec;
        c.change(spec);
        TK_GROUP_GEN top(spec);
        EXPECT_EQ(internal_error_text([&] { delete top.gen.create_group(); }), c.error) << c.name;
    }
    // A group built directly with a null generator fails on the generator check itself.
    EXPECT_EQ(internal_error_text([] { ORBEX_MBLOCK_GROUP group(nullptr); }), "m_Gen != nullptr");

    // An argument without values is the container's range error, not an internal one.
    TK_GROUP_SPEC empty;
    // Width 1 with an empty values list passes the width check, and the error comes when the first
    // value is read.
    empty.sector_args["BROW_FRAME_SIZE"] = "width: 1 values: []";
    TK_GROUP_GEN top(empty);
    EXPECT_THROW(delete top.gen.create_group(), std::out_of_range);
}

// Only the first value of an argument is used, so BROW_SIZE [12, 99] gives 12. set_ip_row_info
// then overwrites the rows and frames per row of every thread, here with 3 and 5.
TEST(BlockGroupConstruction, FirstArgumentValueIsTheRowGeometry) {
    TK_GROUP_SPEC spec;
    spec.sector_args["BROW_SIZE"] = "width: 1 values: [12, 99]";
    TK_GROUP_GEN top(spec);
    auto group = make_group(top);
    EXPECT_EQ(ACCESS::brow_size(*group), 12u);
    ACCESS::set_ip_row_info(*group, 3, 5);
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        EXPECT_EQ(ACCESS::thread(*group, t).num_rows(), 3u);
        EXPECT_EQ(ACCESS::thread(*group, t).frames_per_row(), 5u);
    }
}

// Type names map to kinds by exact, case-sensitive match: CRAM and CRAM_HIPI give 1, ERAM 2, FW 4,
// REGSCAN 5, and BRAM and XCVR 6. Anything else gives 0, including "cram", "CRAM " and the empty
// name. Only CRAM, CRAM_HIPI and ERAM give the threads a nonzero compressed frame type, equal to
// their kind.
TEST(BlockGroupType, KindAndCompressedFrameType) {
    struct CASE {
        const char* type;
        uint32_t kind;
        uint32_t frame_type;
    };
    const CASE cases[] = {
        {"CRAM", 1, 1}, {"CRAM_HIPI", 1, 1}, {"ERAM", 2, 2},   {"FW", 4, 0}, {"REGSCAN", 5, 0}, {"BRAM", 6, 0},
        {"XCVR", 6, 0}, {"cram", 0, 0},      {"IO_CSR", 0, 0}, {"", 0, 0},   {"CRAM ", 0, 0},
    };
    TK_GROUP_GEN top;
    auto group = make_group(top);
    for (const CASE& c : cases) {
        // Start from another kind so that every field is seen to change.
        group->set_group_type("ERAM", "");
        group->set_group_type(c.type, "IO_CONF");
        EXPECT_EQ(ACCESS::kind(*group), c.kind) << c.type;
        // The type and subtype strings are stored as given, even when the kind is 0.
        EXPECT_EQ(group->get_group_type(), c.type);
        EXPECT_EQ(group->get_group_subtype(), "IO_CONF");
        for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t)
            EXPECT_EQ(ACCESS::thread(*group, t).comp_frame_type(), c.frame_type) << c.type << " thread " << t;
    }
}

class BlockGroupMembership : public ::testing::Test {
protected:
    // Builds a sector from x and the fixture's sector array; the fixture keeps ownership and the
    // group gets only the raw pointer.
    ORBEX_MBLOCK* sector(uint32_t x) {
        sectors_.push_back(std::make_unique<ORBEX_MBLOCK>(x, 0, top_.sector_array()));
        return sectors_.back().get();
    }

    TK_GROUP_GEN top_;
    // Fixture members are destroyed after the test body, so every group built there is gone before
    // its sectors.
    std::vector<std::unique_ptr<ORBEX_MBLOCK>> sectors_;
};

// Sectors (add_mblock) and settings blocks (add_dblock) are kept apart. Only sectors count in
// group_num_blocks and can be reached through block(index, thread), which returns null for a
// negative index or one at or past the thread's count. Thread 1 holds b then c, so block(1, 1) is
// c, and block(1, 0) is null because thread 0 has one sector.
TEST_F(BlockGroupMembership, SectorsAndBlocksPerThread) {
    auto group = make_group(top_);
    ORBEX_MBLOCK* a = sector(1);
    ORBEX_MBLOCK* b = sector(2);
    ORBEX_MBLOCK* c = sector(3);
    group->add_mblock(a, 0);
    group->add_mblock(b, 1);
    group->add_mblock(c, 1);
    auto* settings = top_.gen.get_block("ACTION_HDR", false);
    group->add_dblock(settings, 1);

    EXPECT_EQ(group->group_num_blocks(0), 1u);
    EXPECT_EQ(group->group_num_blocks(1), 2u);
    EXPECT_EQ(group->block(0, 0), a);
    EXPECT_EQ(group->block(0, 1), b);
    EXPECT_EQ(group->block(1, 1), c);
    EXPECT_EQ(group->block(-1, 1), nullptr);
    EXPECT_EQ(group->block(2, 1), nullptr);
    EXPECT_EQ(group->block(1, 0), nullptr);
    ASSERT_EQ(ACCESS::thread(*group, 1).members().blocks().size(), 1u);
    EXPECT_EQ(ACCESS::thread(*group, 1).members().blocks()[0], settings);
    EXPECT_TRUE(ACCESS::thread(*group, 0).members().blocks().empty());
}

// A foreign interface object gets the same error as null, so add_mblock accepts only the library's
// own sectors. Each call that takes a thread checks the index against the two DC threads and
// reports the index it was given.
TEST_F(BlockGroupMembership, RejectsForeignObjectsAndThreadsPastTheSecond) {
    auto group = make_group(top_);
    FOREIGN_SECTOR foreign;
    EXPECT_EQ(internal_error_text([&] { group->add_mblock(&foreign, 0); }), "b != nullptr");
    EXPECT_EQ(internal_error_text([&] { group->add_mblock(nullptr, 0); }), "b != nullptr");
    EXPECT_EQ(internal_error_text([&] { group->add_dblock(nullptr, 0); }), "b != nullptr");

    const std::string bad_thread = "DC thread index (2) must be below 2";
    ORBEX_MBLOCK* s = sector(1);
    EXPECT_EQ(internal_error_text([&] { group->add_mblock(s, 2); }), bad_thread);
    EXPECT_EQ(internal_error_text([&] { group->add_dblock(top_.sector_array(), 2); }), bad_thread);
    EXPECT_EQ(internal_error_text([&] { group->group_num_blocks(2); }), bad_thread);
    EXPECT_EQ(internal_error_text([&] { group->block(0, 2); }), bad_thread);
    EXPECT_EQ(internal_error_text([&] { group->is_thread_active(2); }), bad_thread);
    EXPECT_EQ(internal_error_text([&] { group->get_comp_ratio(2); }), bad_thread);
    EXPECT_EQ(internal_error_text([&] { group->get_thread_interelave_en(7); }), "DC thread index (7) must be below 2");
    // None of the rejected calls added a sector to thread 0.
    EXPECT_EQ(group->group_num_blocks(0), 0u);
}

// Runs with test mode off and then on. Clearing drops each thread's sectors but keeps its settings
// blocks and thread size. The sector flags of a thread that held sectors are cleared only in test
// mode.
TEST_F(BlockGroupMembership, ClearGroupRemovesSectorsAndTheirFlagsInTestMode) {
    for (uint8_t test_mode : {0, 1}) {
        auto group = make_group(top_);
        // ACCESS::test_mode returns a reference, so the mode is changed after construction.
        ACCESS::test_mode(*group) = test_mode;
        // Five sectors in thread 0: the fifth has no flag slot to clear.
        for (uint32_t x = 0; x < 5; ++x) group->add_mblock(sector(x), 0);
        group->add_dblock(top_.sector_array(), 0);
        ORBEX_DC_THREAD& dc0 = ACCESS::thread(*group, 0);
        ORBEX_DC_THREAD& dc1 = ACCESS::thread(*group, 1);
        for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k) dc0.members().set_sector_flag(k, true);
        for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k) dc1.members().set_sector_flag(k, true);
        dc0.set_thread_size(77);

        group->clear_group();
        EXPECT_EQ(group->group_num_blocks(0), 0u);
        for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k)
            EXPECT_EQ(dc0.members().sector_flag(k), !test_mode) << int(test_mode);
        // Thread 1 had no sectors: untouched.
        for (uint32_t k = 0; k < TK_MAX_BLOCKS_PER_THREAD; ++k) EXPECT_TRUE(dc1.members().sector_flag(k));
        EXPECT_EQ(dc0.members().blocks().size(), 1u);
        EXPECT_EQ(dc0.thread_size(), 77u);
    }
}

// enable_interleaving stores the request and sets the enable of every thread. clear_group
// re-applies the request only to threads that held sectors. Turning the request off clears both
// the request and each thread's enable.
TEST_F(BlockGroupMembership, InterleavingRequestSurvivesClearGroupOnThreadsWithSectors) {
    auto group = make_group(top_);
    group->enable_interleaving(true);
    EXPECT_TRUE(group->get_thread_interelave_en(0));
    EXPECT_TRUE(group->get_thread_interelave_en(1));
    EXPECT_EQ(ACCESS::interleave_req(*group), 1);

    group->add_mblock(sector(1), 0);
    // Collection may switch a thread's interleaving off; clearing restores the request
    // on threads that had sectors only.
    ACCESS::thread(*group, 0).set_interleave_en(0);
    ACCESS::thread(*group, 1).set_interleave_en(0);
    group->clear_group();
    EXPECT_TRUE(group->get_thread_interelave_en(0));
    EXPECT_FALSE(group->get_thread_interelave_en(1));

    group->enable_interleaving(false);
    EXPECT_FALSE(group->get_thread_interelave_en(0));
    EXPECT_EQ(ACCESS::interleave_req(*group), 0);
}

TEST_F(BlockGroupMembership, ActivityFollowsThreadSizeAndDumpWritesNothing) {
    auto group = make_group(top_);
    // A thread with size 1 is active, and one with size 0 is not.
    ACCESS::thread(*group, 1).set_thread_size(1);
    EXPECT_FALSE(group->is_thread_active(0));
    EXPECT_TRUE(group->is_thread_active(1));

    const std::string path = ::testing::TempDir() + "block_group_dump.txt";
    {
        korlan_ofstream out;
        out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
        ASSERT_TRUE(out.is_open());
        // A group with no sectors dumps nothing, so the file stays empty.
        group->dump(out, ORBEX_OUTPUT_HEX);
        out.close();
    }
    // Opening at the end makes tellg report the file's length in bytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(in.tellg(), 0);
    std::remove(path.c_str());
}

}  // namespace
