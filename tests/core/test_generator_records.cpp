/*
 * Loads in-memory family and device descriptions into ORBEX_GEN and checks the block records it
 * builds: block order and lookup by type, record sizes from the config width, a longer PAD5 chosen
 * per device file, and internal errors for bad device descriptions. The fixture registers both
 * texts under fixed names, points the generator at them and runs process_pcfs. Text dumps are
 * checked with no blocks loaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"

namespace {

// Family and device descriptions registered in memory; loaded through the database
// route that needs no file on disk.
class RegisteredDescriptions : public ::testing::Test {
protected:
    // Unregisters both names even after a failed load, so each test registers its texts afresh.
    void TearDown() override {
        DEVDB_DATA_SERVER::unregister("/mem/records/family");
        DEVDB_DATA_SERVER::unregister("/mem/records/device");
    }
    ORBEX_ERROR_CODE load(const std::string& family, const std::string& device) {
        EXPECT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/records/family", family));
        EXPECT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/records/device", device));
        gen_.set_family_pcf("/mem/records/family");
        gen_.set_device_pcf("/mem/records/device");
        return gen_.process_pcfs(true, false, false, nullptr, 0);
    }
    // Returns the internal error's text, or an empty string when the load throws none, whatever
    // code it returns.
    std::string load_error(const std::string& family, const std::string& device) {
        try {
            load(family, device);
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
            return e.text();
        }
        return "";
    }
    ORBEX_GEN gen_;
};

// With config_width 8 each word is one byte, so the PAD5 records of 2 and 3 words take 2 and 3
// bytes. OPTION_BITS comes first, at index 0.
const char* OPTION_FAMILY = R"(
    info { family: "YARROWIN" config_width: 8
      block { type: "OPTION_BITS" settings: true length: 4
              dyn_value { type: "OPTION_BITS" bit_count: 32 mask: 0xFF
                          option { type: "JTAG_ID" bit_index: 0 bit_count: 8 default_bits: 0x11 } } }
      block { type: "PAD5" settings: true length: 2 }
      block { type: "PAD5" settings: true length: 3 } })";

TEST_F(RegisteredDescriptions, TwoRecordsOfOneTypeAndTheNarrowWord) {
    ASSERT_EQ(load(OPTION_FAMILY, R"(device { family: "YARROWIN" device: "YARROWIN1"
                                      parameter { type: "ENABLE_ORBEX" block: "PAD5" values: [1] } })"),
              ORBEX_NO_ERROR);
    // Three blocks give indices 0 to 2, so index 3, equal to max_block_index, is past the end and
    // yields null.
    ASSERT_EQ(gen_.max_block_index(), 3);
    // The first block of a type answers for it; both are in the list.
    EXPECT_EQ(gen_.get_block("PAD5", false), gen_.get_block_by_index(1));
    EXPECT_EQ(gen_.block_index("PAD5"), 1);
    EXPECT_EQ(gen_.get_block_by_index(2)->get_block_size(), 3u);  // one byte per word
    EXPECT_EQ(gen_.get_block_by_index(3), nullptr);
}

TEST(GeneratorYarrowin, FifthPadIsLongerOnlyForTheFifthDevice) {
    const char* device = R"(device { family: "YARROWIN" device: "YARROWIN5"
                             parameter { type: "ENABLE_ORBEX" block: "PAD5" values: [1] } })";
    // Both cases register the same device text naming YARROWIN5. Only the registered file name
    // differs, and it alone decides the expected PAD5 sizes.
    struct CASE {
        const char* device_name;
        uint32_t first_pad5_bytes;
        uint32_t second_pad5_bytes;
    } cases[] = {{"/mem/yw/yarrowin5_device", 31, 31}, {"/mem/yw/yarrowin4_device", 2, 3}};
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/yw/yarrowin_family", OPTION_FAMILY));
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.device_name);
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(c.device_name, device));
        // A fresh generator per case, so no blocks from the previous case carry over.
        ORBEX_GEN gen;
        gen.set_family_pcf("/mem/yw/yarrowin_family");
        gen.set_device_pcf(c.device_name);
        ASSERT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
        // Every PAD5 record of the family takes the longer length.
        EXPECT_EQ(gen.get_block("PAD5", false)->get_block_size(), c.first_pad5_bytes);
        EXPECT_EQ(gen.get_block_by_index(2)->get_block_size(), c.second_pad5_bytes);
        DEVDB_DATA_SERVER::unregister(c.device_name);
    }
    DEVDB_DATA_SERVER::unregister("/mem/yw/yarrowin_family");
}

// The device's JTAG_ID option sits at bit 1 while the family's sits at bit 0, so the bits cannot
// be matched.
TEST_F(RegisteredDescriptions, DeviceOptionMustMatchAFamilyOption) {
    EXPECT_EQ(load_error(OPTION_FAMILY, R"(device { family: "YARROWIN" device: "YARROWIN1"
                                  parameter { type: "ENABLE_ORBEX" block: "PAD5" values: [1] }
                                  option { type: "JTAG_ID" bit_index: 1 bit_count: 8 default_bits: 0x22 } })"),
              "Cannot match device option bits with family option bits");
}

TEST_F(RegisteredDescriptions, DeviceWithoutParametersIsAnInternalError) {
    // The error text is the failed condition itself: a device needs at least one parameter.
    EXPECT_EQ(load_error(OPTION_FAMILY, R"(device { family: "YARROWIN" device: "YARROWIN1" })"),
              "parameter_list != nullptr && parameter_list->size() > 0");
}

TEST(GeneratorResults, TextDumpOfNoBlocksIsAnEmptyFile) {
    ORBEX_GEN gen;
    // The process id keeps concurrent test runs from writing the same file.
    const std::string file = ::testing::TempDir() + "orbex_empty_dump_" + std::to_string(getpid()) + ".txt";
    gen.write_to_file(file, ORBEX_OUTPUT_HEX);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    std::filesystem::remove(file);
}

TEST(GeneratorResults, UnwritableDumpKeepsGoingAndWritesNothing) {
    ORBEX_GEN gen;
    // The call must return normally, since an exception here would fail the test.
    gen.write_to_file("/nonexistent/dir/blocks.txt", ORBEX_OUTPUT_HEX);
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/dir/blocks.txt"));
}

}  // namespace
