#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb.h"
#include "tests/devdb/devdb_test_support.h"

using devdb_test::load;
using devdb_test::sample;

namespace {

const DEVDB_PARAMETER* parameter(const DEVDB_DEVICE_INFO& device, uint32_t type) {
    for (const DEVDB_PARAMETER* p : device.get_parameter_list()) {
        if (p->get_parameter_type() == type) return p;
    }
    return nullptr;
}

TEST(DevdbSamples, EverySampleDescriptionLoads) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sample(""))) {
        if (entry.path().extension() != ".ddb") continue;
        SCOPED_TRACE(entry.path().string());
        const auto info = load(entry.path().string());
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->get_family_info() != nullptr || info->get_device_info() != nullptr);
        ++count;
    }
    EXPECT_GE(count, 4);
}

// Every device parameter and argument must reach a block of its family: the generator
// drops the others silently.
void expect_device_fits_family(const std::string& family_file, const std::string& device_file) {
    SCOPED_TRACE(device_file);
    const auto family = load(sample(family_file));
    const auto device = load(sample(device_file));
    ASSERT_NE(family, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->get_device_info(), nullptr);
    EXPECT_EQ(device->get_device_info()->get_family_type(), family->get_family_info()->get_family_type());
    std::set<uint32_t> blocks;
    for (const DEVDB_BLOCK_INFO* b : family->get_family_info()->get_block_list()) {
        if (!b->is_settings()) blocks.insert(b->get_block_type());
    }
    EXPECT_FALSE(device->get_device_info()->get_parameter_list().empty());
    for (const DEVDB_PARAMETER* p : device->get_device_info()->get_parameter_list()) {
        EXPECT_TRUE(blocks.count(p->get_block_type()))
            << "parameter " << s_parameter_type_names[p->get_parameter_type()];
    }
    for (const DEVDB_ARG* a : device->get_device_info()->get_arg_list()) {
        EXPECT_TRUE(blocks.count(a->get_block_type())) << "argument " << s_argument_type_names[a->get_arg_type()];
    }
}

TEST(DevdbSamples, DevicesFitTheirFamilies) {
    expect_device_fits_family("talvik_family_devdb.ddb", "tk_minichip.ddb");
    expect_device_fits_family("talvik_sector_family_devdb.ddb", "tk_sector_f1.ddb");
}

TEST(DevdbSamples, TheSectorArrayHasACnocRowPerSector) {
    const auto device = load(sample("tk_minichip.ddb"));
    ASSERT_NE(device, nullptr);
    const DEVDB_DEVICE_INFO& d = *device->get_device_info();
    const DEVDB_PARAMETER* count = parameter(d, DEVDB_PARAMETER_ARRAY_COUNT);
    const DEVDB_PARAMETER* types = parameter(d, DEVDB_PARAMETER_ARRAY_TYPE);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(count->get_length(), 2u);
    const uint32_t sectors = count->get_data_list()[0]->get_value() * count->get_data_list()[1]->get_value();
    EXPECT_EQ(types->get_length(), sectors);
    const DEVDB_ARG* cnoc = nullptr;
    for (const DEVDB_ARG* a : d.get_arg_list()) {
        if (a->get_arg_type() == DEVDB_ARGUMENT_CNOC_ADDRESSES) cnoc = a;
    }
    ASSERT_NE(cnoc, nullptr);
    EXPECT_EQ(cnoc->get_width(), 3u);
    EXPECT_EQ(cnoc->get_row_count(), sectors);
}

TEST(DevdbSamples, TheDeviceOptionOverridesAFamilyOption) {
    const auto family = load(sample("talvik_family_devdb.ddb"));
    const auto device = load(sample("tk_minichip.ddb"));
    ASSERT_NE(family, nullptr);
    ASSERT_NE(device, nullptr);
    for (const DEVDB_OB_DATA* o : device->get_device_info()->get_ob_list()) {
        bool matched = false;
        for (const DEVDB_BLOCK_INFO* b : family->get_family_info()->get_block_list()) {
            for (const DEVDB_DYN_DATA* v : b->get_dyn_list()) {
                for (const DEVDB_OB_DATA* f : v->get_ob_list()) {
                    matched |= f->get_ob_data_type() == o->get_ob_data_type() &&
                               f->get_bit_index() == o->get_bit_index() && f->get_word() == o->get_word() &&
                               f->get_bit_count() == o->get_bit_count();
                }
            }
        }
        EXPECT_TRUE(matched) << s_option_bit_type_names[o->get_ob_data_type()];
    }
}

// The examples of the format documentation are description files too.
TEST(DevdbSamples, TheDocumentedExamplesLoad) {
    std::ifstream in(std::string(ORBEX_SOURCE_DIR) + "/docs/description-files.md");
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(doc.empty());
    devdb_test::TEMP_DIR dir;
    int examples = 0;
    for (std::size_t at = doc.find("```\n"); at != std::string::npos; at = doc.find("```\n", at)) {
        const std::size_t end = doc.find("```", at + 4);
        ASSERT_NE(end, std::string::npos);
        const std::string text = doc.substr(at + 4, end - at - 4);
        at = end + 3;
        if (text.rfind("info {", 0) != 0 && text.rfind("device {", 0) != 0) continue;
        SCOPED_TRACE(text);
        EXPECT_NE(load(dir.write("example" + std::to_string(examples++) + ".ddb", text)), nullptr);
    }
    EXPECT_GE(examples, 2);
}

}  // namespace
