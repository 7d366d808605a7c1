/*
 * Loads the sample TALVIK family and device descriptions, or texts registered in memory, into top
 * generators and checks what process_pcfs builds and what later calls see: the blocks in file
 * order and their kinds, the sector generators with their own descriptions and options, the block
 * loop's sizes and links, the text dump, and the results for missing, repeated or faulty input.
 * Each test makes its own generator, and it must be loaded by process_pcfs before any block
 * exists; do_all_blocks or do_block must run before sizes or data are read.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// Ends in a slash, so file names are appended to it directly.
const std::string SAMPLES = std::string(ORBEX_SOURCE_DIR) + "/data/devices/";

// Only names the two files; nothing is read until the caller runs process_pcfs.
std::unique_ptr<ORBEX_GEN> sample_generator() {
    auto gen = std::make_unique<ORBEX_GEN>();
    gen->set_family_pcf(SAMPLES + "talvik_family_devdb.ddb");
    gen->set_device_pcf(SAMPLES + "tk_minichip.ddb");
    return gen;
}

// The reference count for a device of another family: the sample as loaded, rather than a fixed
// number, so the two always agree.
int32_t sample_generator_block_count() {
    auto gen = sample_generator();
    EXPECT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    return gen->max_block_index();
}

TEST(GeneratorLoad, SampleDeviceBuildsBlocksInFileOrder) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_EQ(gen->config_width(), 32u);
    EXPECT_EQ(gen->get_family_pcf_type(), DEVDB_FAMILY_TALVIK);
    // The bitstream blocks, then the layouts a sector group reads.
    const char* names[] = {"CB_HEADER1",    "OPTION_BITS",         "SECTOR_ARRAY",      "CNT_FW",
                           "POSTAMBLE",     "ACTION_HDR",          "CNOC_HEADER",       "CNT_HEADER",
                           "ERAM_HEADER",   "SECTOR_GROUP_ACTION", "SECTOR_GROUP_HALF", "DC_THREAD_PARAMS",
                           "COMP_FRAME_HDR"};
    // Indices run from 0 to 12 in file order; a type that this device does not have, such as CRAM,
    // or an unknown name gives -1.
    ASSERT_EQ(gen->max_block_index(), 13);
    for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(gen->block_index(names[i]), i) << names[i];
    EXPECT_EQ(gen->block_index("CRAM"), -1);
    EXPECT_EQ(gen->block_index("NOT_A_BLOCK"), -1);
    EXPECT_NE(dynamic_cast<ORBEX_SBLOCK*>(gen->get_block("OPTION_BITS", false)), nullptr);
    EXPECT_NE(dynamic_cast<ORBEX_EBLOCK*>(gen->get_block("SECTOR_ARRAY", false)), nullptr);
    auto* ext = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("CNT_FW", false));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->frame_type(), DEVDB_FRAME_TK_EXT_FILE);
    EXPECT_NE(ext->frame_mgr(), nullptr);
    // A block type at or past DEVDB_BLOCK_MAX gives null, not an error.
    EXPECT_EQ(gen->get_block(DEVDB_BLOCK_MAX, false), nullptr);
    EXPECT_EQ(gen->get_block(0xFFFFFFFFu, false), nullptr);
}

// The read value is 1 because the device's ERROR_DETECTION default replaces the family's; the
// block must be processed before its option bits are read, here 1 bit into value.
TEST(GeneratorLoad, DeviceOptionDefaultsReplaceTheFamilys) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    ORBEX_IBLOCK* options = gen->get_block("OPTION_BITS", false);
    ASSERT_TRUE(options->process(false));
    uint8_t value = 0;
    EXPECT_EQ(options->read_option_bits("ERROR_DETECTION", "OPTION_BITS", &value, 1), 1u);
    EXPECT_EQ(value, 1);
}

TEST(GeneratorLoad, SectorsLoadTheirOwnDescriptions) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    // The sector grid here is two by one, so only (0, 0) and (1, 0) exist; asking a block that
    // holds no sectors is an internal error, not null.
    ASSERT_NE(gen->get_meta_block("SECTOR_ARRAY", 0, 0), nullptr);
    ASSERT_NE(gen->get_meta_block("SECTOR_ARRAY", 1, 0), nullptr);
    EXPECT_EQ(gen->get_meta_block("SECTOR_ARRAY", 2, 0), nullptr);
    EXPECT_EQ(gen->get_meta_block("SECTOR_ARRAY", 0, 1), nullptr);
    EXPECT_EQ(internal_error_text([&] { gen->get_meta_block("OPTION_BITS", 0, 0); }), "meta_block != nullptr");

    auto* second = static_cast<ORBEX_MBLOCK*>(gen->get_meta_block("SECTOR_ARRAY", 1, 0));
    EXPECT_EQ(second->x(), 1u);
    EXPECT_EQ(second->y(), 0u);
    // Only the sector at (0, 0) has the CNOC flag in this sample.
    EXPECT_FALSE(second->cnoc_flag());
    EXPECT_TRUE(static_cast<ORBEX_MBLOCK*>(gen->get_meta_block("SECTOR_ARRAY", 0, 0))->cnoc_flag());
    EXPECT_EQ(second->owner_block(), gen->get_block("SECTOR_ARRAY", false));

    // Each sector has its own generator, linked back to its meta block, which loads the sector
    // description files that the sample names.
    auto* sector_gen = static_cast<ORBEX_GEN*>(second->generator());
    EXPECT_EQ(sector_gen->mblock(), second);
    EXPECT_EQ(sector_gen->get_family_pcf(), SAMPLES + "talvik_sector_family_devdb");
    EXPECT_EQ(sector_gen->get_device_pcf(), SAMPLES + "tk_sector_f1");
    EXPECT_GT(sector_gen->max_block_index(), 0);
    // Options are the sector generator's own.
    gen->get_mgr_param()->tk_bypass_lsm = 1;
    EXPECT_EQ(sector_gen->get_mgr_param()->tk_bypass_lsm, 0);
}

TEST(GeneratorLoad, BlockLoopLinksAndResults) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    ASSERT_TRUE(gen->do_all_blocks());
    // CB_HEADER1 and OPTION_BITS: 2 words and a CRC word each; POSTAMBLE 2 words; the
    // group layouts, in file order, their own lengths.
    const uint32_t layouts = 4 * (2 + 1 + 2 + 2 + 4 + 3 + 10 + 2);
    EXPECT_EQ(gen->bt_size(), 12u + 12u + 8u + layouts);

    // POF_LENGTH is linked to blocks 4 and 5 (CNT_FW, POSTAMBLE): 8 bytes, 2 words.
    ORBEX_IBLOCK* options = gen->get_block("OPTION_BITS", false);
    uint8_t length[2] = {};
    options->read_option_bits("POF_LENGTH", "OPTION_BITS", length, 16);
    EXPECT_EQ(length[0] | length[1] << 8, 2);

    // A true second argument returns a copy that the caller owns and unique_ptr deletes; bt_size
    // stays 136, as 32 + 104 equals 12 + 12 + 8 + 104.
    std::unique_ptr<ORBEX_IBLOCK> copy(gen->get_block("OPTION_BITS", true));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), options);
    EXPECT_EQ(copy->get_block_size(), options->get_block_size());
    EXPECT_EQ(gen->bt_size(), 32u + layouts);
    // Only settings blocks can be copied; the data block CNT_FW trips the internal check.
    EXPECT_EQ(internal_error_text([&] { gen->get_block("CNT_FW", true); }), "sblock != nullptr");
}

TEST(GeneratorLoad, TextDumpAndExpectedData) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    ASSERT_TRUE(gen->do_all_blocks());
    // The process id keeps parallel runs apart, and removing first clears files a crashed run
    // left.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("orbex_gen_dump_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "blocks.txt").string();
    gen->write_to_file(file, ORBEX_OUTPUT_HEX);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Each line is a hex word, a tab, then a comment naming the block and its size of 12 bytes.
    EXPECT_EQ(text.str().substr(0, 25), "424B\t// CB_HEADER1  - 12 ");
    // write_to_file takes hex output here; the bits format is refused as an internal error.
    EXPECT_EQ(internal_error_text([&] { gen->write_to_file(file, ORBEX_OUTPUT_BITS); }), "Invalid output format");

    // The sample's only data block is an external file, which has no expected image.
    gen->dump_expected_data((dir / "expected").string());
    // The directory is made even though no image is written into it.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "expected"));
    std::filesystem::remove_all(dir);
}

// A missing family file is reported by code, not thrown: no blocks are made, bt_size is 0, and the
// block loop over nothing succeeds.
TEST(GeneratorLoad, MissingFamilyFileLoadsNothing) {
    ORBEX_GEN gen;
    gen.set_family_pcf("/nonexistent/family");
    gen.set_device_pcf("/nonexistent/device");
    EXPECT_EQ(gen.process_pcfs(false, false, false, nullptr, 0), ORBEX_ERR_FAMILY_FILE_MISSING);
    EXPECT_EQ(gen.max_block_index(), 0);
    EXPECT_EQ(gen.bt_size(), 0u);
    EXPECT_TRUE(gen.do_all_blocks());
}

TEST(GeneratorLoad, SkippedTypeMakesNoBlock) {
    auto gen = sample_generator();
    // The skip flag must be set before loading, so that OPTION_BITS is never made and 12 blocks
    // remain.
    gen->get_mgr_param()->skip_block[DEVDB_BLOCK_OPTION_BITS] = 1;
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_EQ(gen->max_block_index(), 12);
    EXPECT_EQ(gen->get_block("OPTION_BITS", false), nullptr);
}

// A generator loads once; the second call fails the check that no family description is held yet.
TEST(GeneratorLoad, SecondLoadIsAnInternalError) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_EQ(internal_error_text([&] { gen->process_pcfs(false, false, false, nullptr, 0); }),
              "m_family_pcf_info == nullptr");
}

TEST(GeneratorLoad, SkipMarkAndSingleBlockOperations) {
    auto gen = sample_generator();
    ASSERT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    // An unknown name is ignored without error, and the skipped POSTAMBLE still reports success,
    // its first word reading 0xFFFFFFFF.
    gen->skip_block_processing("POSTAMBLE");
    gen->skip_block_processing("NOT_A_BLOCK");
    EXPECT_TRUE(gen->do_block("POSTAMBLE"));
    EXPECT_EQ(static_cast<ORBEX_SBLOCK*>(gen->get_block("POSTAMBLE", false))->get_dword_data(0), 0xFFFFFFFFu);
    EXPECT_TRUE(gen->do_block("CB_HEADER1"));
    // do_block is false for a type this device lacks; a partial run is refused for the settings
    // block CB_HEADER1 and accepted for the data block CNT_FW.
    EXPECT_FALSE(gen->do_block("CRAM"));
    EXPECT_FALSE(gen->do_partial_block("CB_HEADER1", 0, 0));
    EXPECT_TRUE(gen->do_partial_block("CNT_FW", 0, 0));
}

}  // namespace

// A device of another family loads: its parameters and arguments go to the family's
// blocks by block type, and the family's blocks are made as for any device.
TEST(GeneratorLoad, DeviceOfAnotherFamilyLoads) {
    // A device text of family QUILLBERG, loaded with the TALVIK family file; its parameters land
    // on the blocks of the named types.
    const std::string device = "/mem/generator_load/quillberg_device";
    DEVDB_DATA_SERVER::register_text(device,
                                     "device { family: \"QUILLBERG\" device: \"TK_MINICHIP\"\n"
                                     "parameter { type: \"ENABLE_ORBEX\" block: \"ACTION_HDR\" values: [1] }\n"
                                     "parameter { type: \"ARRAY_TYPE\" block: \"SECTOR_ARRAY\" values: [7] } }");
    ORBEX_GEN gen;
    gen.set_family_pcf(SAMPLES + "talvik_family_devdb.ddb");
    gen.set_device_pcf(device);
    EXPECT_EQ(gen.process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_EQ(gen.get_family_pcf_type(), DEVDB_FAMILY_TALVIK);
    EXPECT_EQ(gen.max_block_index(), sample_generator_block_count());
    // The ARRAY_TYPE value from the device text is what the SECTOR_ARRAY block reports.
    EXPECT_EQ(gen.get_block("SECTOR_ARRAY", false)->get_param_value("ARRAY_TYPE", 0u), 7u);
    DEVDB_DATA_SERVER::unregister(device);
}

// A constant at the last word of its block is written; one a word further loads, and
// processing that block then fails.
TEST(GeneratorLoad, ConstantPastItsBlockLoadsAndFailsProcessing) {
    const std::string family = "/mem/generator_load/constants_family";
    const std::string device = "/mem/generator_load/constants_device";
    // Offset 1 is the last word of the two-word CB_HEADER1; offset 2 lies one word past POSTAMBLE.
    DEVDB_DATA_SERVER::register_text(family,
                                     "info { family: \"TALVIK\" config_width: 32\n"
                                     "block { type: \"CB_HEADER1\" settings: true length: 2\n"
                                     "  constant { value: 0x11223344 offset: 1 } }\n"
                                     "block { type: \"POSTAMBLE\" settings: true length: 2\n"
                                     "  constant { value: 0x55 offset: 2 } } }");
    DEVDB_DATA_SERVER::register_text(device,
                                     "device { family: \"TALVIK\" device: \"TK_MINICHIP\"\n"
                                     "parameter { type: \"ENABLE_ORBEX\" block: \"CB_HEADER1\" values: [1] } }");
    ORBEX_GEN gen;
    gen.set_family_pcf(family);
    gen.set_device_pcf(device);
    // Loaded as inside the design software: the family text is registered, not a file.
    ASSERT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_TRUE(gen.do_block("CB_HEADER1"));
    EXPECT_EQ(static_cast<ORBEX_SBLOCK*>(gen.get_block("CB_HEADER1", false))->get_dword_data(1), 0x11223344u);
    // The failing POSTAMBLE makes the whole block loop return false too.
    EXPECT_FALSE(gen.do_block("POSTAMBLE"));
    EXPECT_FALSE(gen.do_all_blocks());
    DEVDB_DATA_SERVER::unregister(device);
    DEVDB_DATA_SERVER::unregister(family);
}
