#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_dummy_frame_mgr.h"
#include "orbex/frame_mgr/orbex_dyn_pad_frame_mgr.h"
#include "orbex/frame_mgr/orbex_eram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_iocsr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ext_file_mgr.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/core/orbex_gen_test_access.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

enum class MADE {
    NONE,
    DUMMY,
    EXT_FILE,
    FW_FILE,
    ERAM,
    IOCSR,
    DYN_OB_PAD,
    WX_CRAM,
    LEGACY_CRAM,
    TK_CRAM,
    YW_CRAM,
    TK_REGSCAN,
    BRAM,
    TK_BBUS,
    TK_CSR,
    TK_UIB_CSR,
    TK_ERAM,
    TK_HIP_KMM,
    TK_FW_PARAMS,
    TK_HNOC_KMM,
    TK_UIB_MMR,
    TK_IO_VAMM,
    TK_IO_AHB
};

MADE kind_of(ORBEX_FRAME_MGR* mgr) {
    if (dynamic_cast<ORBEX_DUMMY_FRAME_MGR*>(mgr) != nullptr) return MADE::DUMMY;
    if (dynamic_cast<ORBEX_TK_EXT_FILE_MGR*>(mgr) != nullptr) return MADE::EXT_FILE;
    if (dynamic_cast<ORBEX_TK_FW_FILE_MGR*>(mgr) != nullptr) return MADE::FW_FILE;
    if (dynamic_cast<ORBEX_ERAM_FRAME_MGR*>(mgr) != nullptr) return MADE::ERAM;
    if (dynamic_cast<ORBEX_IOCSR_FRAME_MGR*>(mgr) != nullptr) return MADE::IOCSR;
    if (dynamic_cast<ORBEX_DYN_OB_PAD_FRAME_MGR*>(mgr) != nullptr) return MADE::DYN_OB_PAD;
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

    // Initialises the block's manager with the least device data that the managers which
    // read it need: one ERAM row of one 40-bit block; eight one-bit IOCSR segments in
    // one-word cores. The generator has a width only meanwhile, so later rows see none.
    bool init_with_minimal_device(ORBEX_DBLOCK& block) {
        ORBEX_BLOCK_CONFIG& config = *block.block_config();
        auto param = [&](uint32_t type, const std::vector<uint32_t>& values) {
            const auto length = static_cast<uint32_t>(values.size());
            auto& record = params.emplace_back(std::make_unique<DEVDB_PARAMETER>(type, 0, length));
            for (uint32_t i = 0; i < length; ++i) record->add_element(values[i], i);
            config.add_param(record.get());
        };
        auto single_row = [&](uint32_t type, uint32_t value) {
            auto& record = args.emplace_back(std::make_unique<DEVDB_ARG>(type, 0, 1, std::vector<uint32_t>{value}));
            config.add_arg(record.get());
        };
        if (block.frame_type() == DEVDB_FRAME_ERAM) {
            param(DEVDB_PARAMETER_ERAM_ROW_COUNT, {1});
            param(DEVDB_PARAMETER_ERAM_COL_COUNT, {40});
            single_row(DEVDB_ARGUMENT_ERAM_BS_FRAME_TO_SOF_FRAME_MAP, 0);
            single_row(DEVDB_ARGUMENT_ERAM_SOF_FRAME_TO_BS_FRAME_MAP, 0);
        } else if (block.frame_type() == DEVDB_FRAME_IOCSR) {
            param(DEVDB_PARAMETER_IOCSR_CFF, std::vector<uint32_t>(8, 1));
            block.frame_info()->core_size = 1;
        }
        ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 32);
        const bool ready = block.init_frame_mgr();
        ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 0);
        return ready;
    }

    std::vector<std::unique_ptr<DEVDB_PARAMETER>> params;
    std::vector<std::unique_ptr<DEVDB_ARG>> args;
    ORBEX_GEN gen;
};

TEST_F(FrameMgr, FactoryMapsFrameTypesToManagers) {
    // Every frame type whose manager is not in this build is refused, never given a dummy.
    for (uint32_t type = 0; type <= DEVDB_FRAME_MAX + 1; ++type) {
        const MADE expected = type == DEVDB_FRAME_TK_EXT_FILE   ? MADE::EXT_FILE
                              : type == DEVDB_FRAME_TK_FW_FILE  ? MADE::FW_FILE
                              : type == DEVDB_FRAME_ERAM        ? MADE::ERAM
                              : type == DEVDB_FRAME_IOCSR       ? MADE::IOCSR
                              : type == DEVDB_FRAME_DYN_OB_PAD  ? MADE::DYN_OB_PAD
                              : type == DEVDB_FRAME_WX_CRAM     ? MADE::WX_CRAM
                              : type == DEVDB_FRAME_LEGACY_CRAM ? MADE::LEGACY_CRAM
                              : type == DEVDB_FRAME_TK_CRAM     ? MADE::TK_CRAM
                              : type == DEVDB_FRAME_TK_ERAM     ? MADE::TK_ERAM
                              : type == DEVDB_FRAME_CRAM        ? MADE::YW_CRAM
                              : type == DEVDB_FRAME_TK_BBUS     ? MADE::TK_BBUS
                              : type == DEVDB_FRAME_TK_REGSCAN  ? MADE::TK_REGSCAN
                              : type == DEVDB_FRAME_BRAM_XCVR   ? MADE::BRAM
                              : type == DEVDB_FRAME_TK_CSR      ? MADE::TK_CSR
                              : type == DEVDB_FRAME_TK_UIB_CSR  ? MADE::TK_UIB_CSR
                              : type == DEVDB_FRAME_TK_HIP_KMM  ? MADE::TK_HIP_KMM
                              : type == DEVDB_FRAME_TK_HNOC_KMM || type == DEVDB_FRAME_TK_HNOC_AXI4LITE
                                  ? MADE::TK_HNOC_KMM
                              : type == DEVDB_FRAME_TK_UIB_MMR   ? MADE::TK_UIB_MMR
                              : type == DEVDB_FRAME_TK_IO_VAMM   ? MADE::TK_IO_VAMM
                              : type == DEVDB_FRAME_TK_IO_AHB    ? MADE::TK_IO_AHB
                              : type == DEVDB_FRAME_TK_FW_PARAMS ? MADE::TK_FW_PARAMS
                              : type == DEVDB_FRAME_QB_ESRAM_BBUS || type == DEVDB_FRAME_JB_ESRAM_BBUS ? MADE::DUMMY
                                                                                                       : MADE::NONE;
        auto block = block_of_frame_type(type);
        if (expected == MADE::NONE) {
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "Unsupported Dynamic Block") << type;
            EXPECT_EQ(block->frame_mgr(), nullptr) << type;
        } else if (expected == MADE::WX_CRAM || expected == MADE::LEGACY_CRAM || expected == MADE::TK_CRAM ||
                   expected == MADE::YW_CRAM) {
            // Made, but they read the generator's device description, which this one lacks;
            // the CRAM flows' own tests load one and check the class.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "device_pcf != NULL") << type;
        } else if (expected == MADE::TK_ERAM) {
            // Made, but a block without ERAM geometry parameters is refused; its own tests
            // load one and check the class.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "p != nullptr") << type;
        } else if (expected == MADE::TK_BBUS) {
            // Made, but it reads its chains from the sector's element block, which a block
            // outside a sector lacks; its own tests load one inside a sector.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "mblock != NULL") << type;
        } else if (expected == MADE::TK_CSR || expected == MADE::TK_UIB_CSR) {
            // Made, but a description without CSR chains is refused; their own tests load
            // them inside a sector and check the class.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }),
                      expected == MADE::TK_CSR ? "m_total_frames > 0" : "m_num_frames > 0")
                << type;
        } else if (expected == MADE::TK_REGSCAN || expected == MADE::BRAM) {
            // Made, but they look for packet-header blocks: the register-scan manager in its
            // own generator, the transceiver-memory manager in its sector's element block;
            // their own tests load them and check the class.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }),
                      expected == MADE::TK_REGSCAN ? "m_cnt_blk != NULL && m_cnoc_blk != NULL" : "egen != nullptr")
                << type;
        } else if (expected == MADE::TK_HIP_KMM || expected == MADE::TK_HNOC_KMM || expected == MADE::TK_UIB_MMR ||
                   expected == MADE::TK_IO_VAMM || expected == MADE::TK_IO_AHB) {
            // Made, but they take their header blocks from the sector's element block, which
            // a block outside a sector lacks; their own tests load them inside a sector.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "egen != nullptr") << type;
        } else if (expected == MADE::TK_FW_PARAMS) {
            // Made, but it looks for packet-header blocks in its own generator; its own tests
            // load a device and check the class.
            EXPECT_EQ(internal_error_text([&] { block->init_frame_mgr(); }), "m_cnt_blk != NULL && m_cnoc_blk != NULL")
                << type;
        } else {
            const bool reads_device = expected == MADE::ERAM || expected == MADE::IOCSR;
            EXPECT_TRUE(reads_device ? init_with_minimal_device(*block) : block->init_frame_mgr()) << type;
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

    ORBEX_DBLOCK bare;  // neither configuration nor generator
    mgr.set_parent(&bare);
    EXPECT_EQ(internal_error_text([&] { mgr.process(&bare, nullptr); }), "gen != NULL");
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(&bare, nullptr, 0, 0); }), "gen != NULL");
}

}  // namespace
