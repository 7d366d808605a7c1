#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_mblock.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"

namespace {

// A QUILLBERG device of type QB6 with a 3 x 2 sector array and a 2 x 1 AIB array,
// registered in memory under absolute names as if its files lay in /mem/qb/.
class QuillbergSectors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/qb/family", R"(
            info { family: "QUILLBERG" config_width: 32
                   block { type: "SECTOR_ARRAY" }
                   block { type: "AIB_ARRAY" } })"));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/qb/device", R"(
            device { family: "QUILLBERG" device: "QB6"
              parameter { type: "ARRAY_COUNT" block: "SECTOR_ARRAY" values: [3, 2] }
              parameter { type: "ARRAY_TYPE" block: "SECTOR_ARRAY" values: [1, 1, 1, 1, 1, 1] }
              argument { type: "CNOC_ADDRESSES" block: "SECTOR_ARRAY" width: 3
                         values: [10, 20, 0, 11, 20, 0, 12, 20, 0, 10, 21, 0, 11, 21, 0, 12, 21, 1] }
              parameter { type: "ARRAY_COUNT" block: "AIB_ARRAY" values: [2, 1] }
              parameter { type: "ARRAY_TYPE" block: "AIB_ARRAY" values: [0, 9] }
              argument { type: "CNOC_ADDRESSES" block: "AIB_ARRAY" width: 3 values: [30, 40, 0, 31, 40, 0] } })"));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/qb/quillberg_sector_family_devdb", R"(
            info { family: "QUILLBERG_SECTOR" config_width: 32
                   block { type: "CB_HEADER1" settings: true length: 1 } })"));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/qb/qb_reva_sector_fs", R"(
            device { family: "QUILLBERG_SECTOR" device: "QB_SINGLE_SECTOR"
              parameter { type: "ENABLE_ORBEX" block: "CB_HEADER1" values: [1] }
              s4 { frame_count: 1
                   frame { index: 0 dra_count: 1
                           dra { index: 0 bit { index: 3 source { frame: 0 bit: 1 code: 2 } } } } } })"));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/qb/quillberg_aib_family_devdb", R"(
            info { family: "QUILLBERG_AIB" config_width: 32
                   block { type: "CB_HEADER1" settings: true length: 1 } })"));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/qb/aib_1", R"(
            device { family: "QUILLBERG_AIB" device: "QB_SINGLE_SECTOR"
              parameter { type: "ENABLE_ORBEX" block: "CB_HEADER1" values: [1] } })"));
        gen_.set_family_pcf("/mem/qb/family");
        gen_.set_device_pcf("/mem/qb/device");
    }
    void TearDown() override {
        for (const char* name : {"/mem/qb/family", "/mem/qb/device", "/mem/qb/quillberg_sector_family_devdb",
                                 "/mem/qb/qb_reva_sector_fs", "/mem/qb/quillberg_aib_family_devdb", "/mem/qb/aib_1"})
            DEVDB_DATA_SERVER::unregister(name);
    }
    ORBEX_GEN* sector_gen(const char* block, uint32_t x, uint32_t y) {
        auto* sector = static_cast<ORBEX_MBLOCK*>(gen_.get_meta_block(block, x, y));
        return sector ? sector->sector_gen() : nullptr;
    }
    ORBEX_GEN gen_;
};

TEST_F(QuillbergSectors, FileNamesGridAndCnocAddresses) {
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    auto* corner = static_cast<ORBEX_MBLOCK*>(gen_.get_meta_block("SECTOR_ARRAY", 2, 1));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->x(), 12u);  // CNOC row 5 = 2 + 1 * 3
    EXPECT_EQ(corner->y(), 21u);
    EXPECT_TRUE(corner->cnoc_flag());
    EXPECT_EQ(corner->sector_gen()->get_device_pcf(), "/mem/qb/qb_reva_sector_fs");
    EXPECT_EQ(corner->sector_gen()->get_family_pcf(), "/mem/qb/quillberg_sector_family_devdb");
    EXPECT_EQ(corner->sector_gen()->get_device_pcf_info()->get_device_info()->get_top_device_type(),
              static_cast<uint32_t>(DEVDB_DEVICE_QB6));

    ORBEX_GEN* aib = sector_gen("AIB_ARRAY", 0, 0);
    EXPECT_EQ(aib->get_device_pcf(), "/mem/qb/aib_1");
    EXPECT_EQ(aib->max_block_index(), 1);
    // Array type 9 of an AIB array names no sector: that position stays unloaded.
    ORBEX_GEN* empty = sector_gen("AIB_ARRAY", 1, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->get_device_pcf().empty());
    EXPECT_EQ(empty->max_block_index(), 0);
    EXPECT_EQ(static_cast<ORBEX_MBLOCK*>(gen_.get_meta_block("AIB_ARRAY", 1, 0))->x(), 1u);
    EXPECT_TRUE(gen_.do_all_blocks());
}

TEST_F(QuillbergSectors, LaterSectorsOfOneFileBorrowTheFirstS4List) {
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    const DEVDB_DEVICE_INFO* first = sector_gen("SECTOR_ARRAY", 0, 0)->get_device_pcf_info()->get_device_info();
    ASSERT_NE(first->get_s4_s2_list(DEVDB_S4_OWN), nullptr);
    for (uint32_t x = 0; x < 3; ++x) {
        for (uint32_t y = 0; y < 2; ++y) {
            if (x == 0 && y == 0) continue;
            const DEVDB_DEVICE_INFO* device = sector_gen("SECTOR_ARRAY", x, y)->get_device_pcf_info()->get_device_info();
            EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_OWN), nullptr) << x << "," << y;
            EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_ANY), first->get_s4_s2_list(DEVDB_S4_OWN));
        }
    }
}

TEST_F(QuillbergSectors, FirstOverrideOfAPositionWins) {
    gen_.overwrite_block_param_type("AIB_ARRAY", 1, 0, 0);
    gen_.overwrite_block_param_type("AIB_ARRAY", 1, 0, 9);
    gen_.overwrite_block_param_type("SECTOR_ARRAY", 7, 7, 0);  // outside the grid: never applies
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_EQ(sector_gen("AIB_ARRAY", 1, 0)->get_device_pcf(), "/mem/qb/aib_1");
    auto* eblock = static_cast<ORBEX_EBLOCK*>(gen_.get_block("AIB_ARRAY", false));
    EXPECT_EQ(eblock->get_param_value("ARRAY_TYPE", 1u), 0u);
}

TEST_F(QuillbergSectors, UnknownArrayTypeIsAnInternalError) {
    gen_.overwrite_block_param_type("SECTOR_ARRAY", 0, 0, 50);
    try {
        gen_.process_pcfs(true, false, false, nullptr, 0);
        FAIL();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "dev_type.size() > 0");
    }
}

TEST(SectorNames, MappedNamesAreBounded) {
    ORBEX_EBLOCK::init_static_data(DEVDB_FAMILY_TALVIK);
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 2), "f1");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 36), "rlprime_top");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 37), "");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("aib_", 9), "10");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("nothing_", 0), "");
    // A family without sectors of its own leaves the earlier sector table in place.
    ORBEX_EBLOCK::init_static_data(DEVDB_FAMILY_YARROWIN);
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 2), "f1");
    ORBEX_EBLOCK::init_static_data(DEVDB_FAMILY_QUILLBERG);
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 49), "vrnff");
}

TEST(ElementBlock, GridWithoutSectorsAndLimits) {
    ORBEX_GEN gen;
    ORBEX_EBLOCK block(DEVDB_BLOCK_SECTOR_ARRAY, &gen);
    EXPECT_TRUE(block.process(false));
    EXPECT_EQ(block.get_sector(0, 0), nullptr);
    EXPECT_EQ(block.block_type(), 0u);
    EXPECT_EQ(block.frame_type(), 28u);
    EXPECT_THROW(block.set_grid_sizes(4097, 1), MSG_INTERNAL_ERROR_EXCEPTION);
    block.set_grid_sizes(2, 0);
    EXPECT_THROW(block.create_sectors(), MSG_INTERNAL_ERROR_EXCEPTION);
    block.set_grid_sizes(2, 2);
    block.create_sectors();
    ASSERT_NE(block.get_sector(1, 1), nullptr);
    EXPECT_EQ(block.get_sector(1, 1)->x(), 1u);
    EXPECT_EQ(block.get_sector(2, 0), nullptr);
    EXPECT_EQ(block.get_arg_size("CNOC_ADDRESSES"), 0u);
    EXPECT_THROW(block.get_arg_value("CNOC_ADDRESSES", 0, 0), MSG_INTERNAL_ERROR_EXCEPTION);
    EXPECT_THROW(block.get_param_size("NOT_A_PARAMETER"), MSG_INTERNAL_ERROR_EXCEPTION);
}

}  // namespace
