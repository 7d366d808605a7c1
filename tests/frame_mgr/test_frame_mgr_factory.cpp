#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/frame_mgr/orbex_dummy_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ext_file_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"

namespace {

template <typename FN>
std::string internal_error_text(FN&& fn) {
    try {
        fn();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        return error.text();
    }
    return "(no internal error)";
}

enum class MADE { NONE, DUMMY, EXT_FILE };

MADE kind_of(ORBEX_FRAME_MGR* mgr) {
    if (dynamic_cast<ORBEX_DUMMY_FRAME_MGR*>(mgr) != nullptr) return MADE::DUMMY;
    if (dynamic_cast<ORBEX_TK_EXT_FILE_MGR*>(mgr) != nullptr) return MADE::EXT_FILE;
    return MADE::NONE;
}

// A data block of the generator with a frame description of the given type.
class FrameMgr : public ::testing::Test {
protected:
    std::unique_ptr<ORBEX_DBLOCK> block_of_frame_type(uint32_t frame_type) {
        auto block = std::make_unique<ORBEX_DBLOCK>(DEVDB_BLOCK_CRAM, &gen);
        block->set_frame_info(new FRAME_INFO{frame_type});
        return block;
    }

    ORBEX_GEN gen;
};

TEST_F(FrameMgr, FactoryMapsFrameTypesToManagers) {
    // Every frame type whose manager is not in this build is refused, never given a dummy.
    for (uint32_t type = 0; type <= DEVDB_FRAME_MAX + 1; ++type) {
        const MADE expected = type == DEVDB_FRAME_TK_EXT_FILE                                         ? MADE::EXT_FILE
                              : type == DEVDB_FRAME_QB_ESRAM_BBUS || type == DEVDB_FRAME_JB_ESRAM_BBUS ? MADE::DUMMY
                                                                                                     : MADE::NONE;
        auto block = block_of_frame_type(type);
        if (expected == MADE::NONE) {
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "Unsupported Dynamic Block") << type;
            EXPECT_EQ(block->frame_mgr(), nullptr) << type;
        } else {
            EXPECT_TRUE(block->init_frame_mgr()) << type;
            EXPECT_EQ(kind_of(block->frame_mgr()), expected) << type;
        }
    }
}

TEST_F(FrameMgr, DummyRemembersNothingAndKeepsTheFrames) {
    for (uint32_t type : {DEVDB_FRAME_QB_ESRAM_BBUS, DEVDB_FRAME_JB_ESRAM_BBUS}) {
        auto block = block_of_frame_type(type);
        ASSERT_TRUE(block->init_frame_mgr());
        EXPECT_EQ(block->frame_mgr()->get_parent(), nullptr);  // although the factory set it
        block->add_frame(new ORBEX_FRAME());
        EXPECT_TRUE(block->process(false));
        EXPECT_TRUE(block->partial_process(0, 5));
        EXPECT_EQ(block->get_number_of_frames(), 1u);
        block->overwrite_frame_count(5);
        EXPECT_EQ(block->get_number_of_potential_frames(), 0u);
    }
}

TEST_F(FrameMgr, ExternalFileLeavesTheBlockWithoutFrames) {
    auto block = block_of_frame_type(DEVDB_FRAME_TK_EXT_FILE);
    ASSERT_TRUE(block->init_frame_mgr());
    EXPECT_EQ(block->frame_mgr()->get_parent(), block.get());
    block->add_frame(new ORBEX_FRAME());
    block->add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block->process(false));
    EXPECT_EQ(block->get_number_of_frames(), 0u);

    // Partial builds append nothing either, whatever the range.
    block->add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block->partial_process(0, 9));
    EXPECT_EQ(block->get_number_of_frames(), 1u);

    block->overwrite_frame_count(5);
    EXPECT_EQ(block->get_number_of_potential_frames(), 0u);
}

TEST_F(FrameMgr, ExternalFileNeedsACompleteBlock) {
    ORBEX_TK_EXT_FILE_MGR mgr;
    EXPECT_EQ(internal_error_text([&] { mgr.init_frame_mgr(); }), "block != NULL");
    EXPECT_EQ(internal_error_text([&] { mgr.process(nullptr, nullptr); }), "block != NULL");

    ORBEX_DBLOCK bare;  // neither configuration nor generator
    mgr.set_parent(&bare);
    EXPECT_EQ(internal_error_text([&] { mgr.init_frame_mgr(); }), "config != NULL");
    EXPECT_EQ(internal_error_text([&] { mgr.process(&bare, nullptr); }), "gen != NULL");
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(&bare, nullptr, 0, 0); }), "gen != NULL");
}

}  // namespace
