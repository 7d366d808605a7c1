/*
 * Tests the generator that the process-wide factory creates: the defaults of a fresh generator and
 * its manager parameters, file names and options kept per instance, the factory being recreated
 * after it is deleted, and the shared debug level set through a generator.
 */
#include <gtest/gtest.h>

#include <memory>

#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_igen.h"
#include "platform/base/msg_internal_error.h"

namespace {

std::unique_ptr<ORBEX_IGEN> make_gen() {
    // create_gen returns a raw pointer, and the unique_ptr takes ownership of it.
    return std::unique_ptr<ORBEX_IGEN>(orbex_get_factory()->create_gen());
}

TEST(Generator, FreshGeneratorDefaults) {
    auto igen = make_gen();
    // dynamic_cast confirms that the factory's generator is an ORBEX_GEN before its accessors are
    // used.
    auto* gen = dynamic_cast<ORBEX_GEN*>(igen.get());
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->config_width(), 0u);
    EXPECT_EQ(gen->get_family_pcf_info(), nullptr);
    EXPECT_EQ(gen->get_device_pcf_info(), nullptr);
    EXPECT_EQ(gen->max_block_index(), 0);
    EXPECT_EQ(gen->get_block_by_index(0), nullptr);
    EXPECT_EQ(gen->get_family_pcf_type(), 27u);
    EXPECT_EQ(gen->mblock(), nullptr);
    // The delay name tables are filled even before any PCF file is set.
    EXPECT_EQ(gen->get_device_lsm_delays()->at(63), "_tk5");
    EXPECT_EQ(gen->get_family_lsm_delays()->at(22), "_jb");

    const ORBEX_MGR_PARAM& param = *gen->get_mgr_param();
    EXPECT_EQ(param.fw_type, 13);
    EXPECT_EQ(param.fw_params_mode, 2);
    EXPECT_EQ(param.s4_mode, 1);
    EXPECT_EQ(param.tk_img_swap_forward, 1);
    for (uint32_t i = 0; i < ORBEX_BLOCK_TYPE_COUNT; ++i) {
        // Every block type starts with first and last frame at -1 and skipping turned off.
        EXPECT_EQ(param.first_frame[i], -1);
        EXPECT_EQ(param.last_frame[i], -1);
        EXPECT_EQ(param.skip_block[i], 0);
    }
    for (uint8_t flag : {param.lead_instructions, param.trail_instructions, param.cram_lead_instructions,
                         param.cram_trail_instructions, param.cram_lutram_reorder, param.cram_lutram_info,
                         param.eram_trail_instructions}) {
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(param.tk_2d_compression, 0u);
    EXPECT_TRUE(param.fw_sizes.empty());
    // The talkback CRC starts with all bits set.
    EXPECT_EQ(gen->get_mgr_talkback()->image_crc, 0xFFFFFFFFu);
    EXPECT_EQ(gen->get_mgr_talkback()->words_per_frame, 0u);
}

TEST(Generator, FileNamesAndIndependentOptions) {
    auto first = make_gen();
    auto second = make_gen();
    first->set_family_pcf("family.ddb");
    first->set_device_pcf("device.ddb");
    auto* gen = static_cast<ORBEX_GEN*>(first.get());
    EXPECT_EQ(gen->get_family_pcf(), "family.ddb");
    EXPECT_EQ(gen->get_device_pcf(), "device.ddb");
    first->get_mgr_param()->tk_2d_compression = 3;
    first->get_mgr_param()->fw_sizes.push_back(10);
    // Options changed on one generator leave the other untouched, so parameters are not shared.
    EXPECT_EQ(second->get_mgr_param()->tk_2d_compression, 0u);
    EXPECT_TRUE(second->get_mgr_param()->fw_sizes.empty());
}

TEST(Generator, FactoryIsASingletonUntilDeleted) {
    ORBEX_IGEN_FACTORY* factory = orbex_get_factory();
    EXPECT_EQ(orbex_get_factory(), factory);
    delete factory;
    // After delete, the next call builds a new factory that can still create generators.
    ORBEX_IGEN_FACTORY* fresh = orbex_get_factory();
    ASSERT_NE(fresh, nullptr);
    std::unique_ptr<ORBEX_IGEN> gen(fresh->create_gen());
    EXPECT_NE(gen, nullptr);
}

TEST(Generator, DebugLevelThroughTheGenerator) {
    auto gen = make_gen();
    gen->set_util_debug_level(9);
    // A request for 9 reads back as 5, so the level is capped.
    EXPECT_EQ(orbex_get_util_debug_level(), 5);
    gen->set_util_debug_level(3);
    EXPECT_EQ(orbex_get_util_debug_level(), 3);
    // The level is read without any generator, so it is reset here to keep later tests unaffected.
    gen->set_util_debug_level(0);
}

}  // namespace
