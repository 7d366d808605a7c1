/*
 * Checks the shared block factory: repeated calls return the same object until it is deleted,
 * after which a new one is made. Settings blocks are built without a generator and read back the
 * length and flags given, while data blocks need a parent generator and carry a block
 * configuration.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/orbex_iblock_factory.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"

namespace {

TEST(BlockFactory, OneFactoryUntilDeleted) {
    ORBEX_IBLOCK_FACTORY* factory = orbex_get_block_factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(orbex_get_block_factory(), factory);
    // Deleting the shared factory must leave the next call free to make a new one.
    delete factory;
    // The next call makes a working factory rather than handing out the deleted one.
    std::unique_ptr<ORBEX_IBLOCK> block(orbex_get_block_factory()->create_sblock(DEVDB_BLOCK_SYNC1, false, 1, false));
    EXPECT_NE(block, nullptr);
}

TEST(BlockFactory, SettingsBlockWithoutGenerator) {
    std::unique_ptr<ORBEX_IBLOCK> made(orbex_get_block_factory()->create_sblock(DEVDB_BLOCK_SYNC1, true, 3, true));
    auto* sblock = dynamic_cast<ORBEX_SBLOCK*>(made.get());
    ASSERT_NE(sblock, nullptr);
    EXPECT_EQ(sblock->get_parent(), nullptr);
    EXPECT_EQ(sblock->bytes_per_word(), 4u);
    EXPECT_EQ(sblock->block_type(), static_cast<uint32_t>(DEVDB_BLOCK_SYNC1));
    // The length 3 and both flags passed to create_sblock read back unchanged.
    EXPECT_EQ(sblock->get_length(), 3u);
    EXPECT_TRUE(sblock->get_crc());
    EXPECT_TRUE(sblock->get_init_one());
}

TEST(BlockFactory, DataBlockBelongsToAGenerator) {
    ORBEX_IBLOCK_FACTORY* factory = orbex_get_block_factory();
    std::string text;
    // The test expects the internal error to be raised in place of a block, leaving its text for
    // the check below.
    try {
        delete factory->create_dblock(DEVDB_BLOCK_CRAM, nullptr);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        text = error.text();
    }
    EXPECT_EQ(text, "parent != nullptr");

    ORBEX_GEN gen;
    std::unique_ptr<ORBEX_IBLOCK> made(factory->create_dblock(DEVDB_BLOCK_CRAM, &gen));
    auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(made.get());
    ASSERT_NE(dblock, nullptr);
    EXPECT_EQ(dblock->get_parent(), &gen);
    EXPECT_EQ(made->block_type(), static_cast<uint32_t>(DEVDB_BLOCK_CRAM));
    // A data block made with a generator carries a block configuration.
    EXPECT_NE(dblock->block_config(), nullptr);
}

}  // namespace
