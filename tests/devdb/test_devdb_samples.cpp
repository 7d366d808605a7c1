/*
 * Loads the sample description files and checks what the generator relies on in them. Every .ddb
 * file in the sample directory must load, and each device's parameters and arguments must land in
 * a non-settings block of its family. Paired frame maps and bit maps must invert each other, and
 * the sector array's CNOC table must match the array dimensions. Each device option bit must match
 * a family option, and the examples in the format documentation must load. The helpers parameter,
 * argument and row_of look entries up by type and read a single-row table; the tests share nothing
 * beyond the files they load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb.h"
#include "tests/devdb/devdb_requirement_support.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/memory_names.h"

using devdb_test::load;
using devdb_test::sample;

namespace {

// Returns the first parameter of the given type, or nullptr when the device has none, so every
// caller checks for null before using it.
const DEVDB_PARAMETER* parameter(const DEVDB_DEVICE_INFO& device, uint32_t type) {
    for (const DEVDB_PARAMETER* p : device.get_parameter_list()) {
        if (p->get_parameter_type() == type) return p;
    }
    return nullptr;
}

TEST(DevdbSamples, EverySampleDescriptionLoads) {
    int count = 0;
    // sample("") names the sample directory itself; files without the .ddb extension are skipped
    // and not counted.
    for (const auto& entry : std::filesystem::directory_iterator(sample(""))) {
        if (entry.path().extension() != ".ddb") continue;
        SCOPED_TRACE(entry.path().string());
        const auto info = load(entry.path().string());
        ASSERT_NE(info, nullptr);
        // A file may describe a family or a device, but it must give at least one of them.
        EXPECT_TRUE(info->get_family_info() != nullptr || info->get_device_info() != nullptr);
        ++count;
    }
    // The floor of 10 makes an empty or misplaced sample directory fail instead of passing with no
    // iterations.
    EXPECT_GE(count, 10);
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
    // The device must name the family type of the family file it is compared with, or the block
    // check below would compare unrelated blocks.
    EXPECT_EQ(device->get_device_info()->get_family_type(), family->get_family_info()->get_family_type());
    std::set<uint32_t> blocks;
    for (const DEVDB_BLOCK_INFO* b : family->get_family_info()->get_block_list()) {
        // Settings blocks are left out of the set, so a parameter or argument aimed at one counts
        // as not fitting.
        if (!b->is_settings()) blocks.insert(b->get_block_type());
    }
    // A device with no parameters would pass the loop below without checking anything.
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
    expect_device_fits_family("yarrowin_family_devdb.ddb", "yarrowin1.ddb");
    expect_device_fits_family("wexmore_family_devdb.ddb", "wx_d1_non_vr_cpld.ddb");
    expect_device_fits_family("pembra_family_devdb.ddb", "pembra_d1.ddb");
}

// Same lookup as parameter, over the device's arguments: first match by type, nullptr when absent.
const DEVDB_ARG* argument(const DEVDB_DEVICE_INFO& device, uint32_t type) {
    for (const DEVDB_ARG* a : device.get_arg_list()) {
        if (a->get_arg_type() == type) return a;
    }
    return nullptr;
}

// The single row of a 32-bit table.
std::vector<uint32_t> row_of(const DEVDB_ARG& arg) {
    // A row count other than 1 records a failure and yields an empty vector, so the callers' size
    // checks fail instead of reading rows that are not there.
    EXPECT_EQ(arg.get_row_count(), 1u) << s_argument_type_names[arg.get_arg_type()];
    if (arg.get_row_count() != 1) return {};
    const uint32_t* row = arg.get_uint_rows()[0];
    // Copies the get_width() entries of row 0.
    return std::vector<uint32_t>(row, row + arg.get_width());
}

// The managers only check the frames they build against the maps, so a hand-edited
// sample could send two bitstream frames to one row, or forget a row, unnoticed.
TEST(DevdbSamples, FrameMapsAreInverseOverTheRowsThatAreNotSpare) {
    // row_count holds a parameter type and the other three hold argument types; cram fills in the
    // CRAM set, and the last case uses the ERAM set.
    struct FRAME_MAPS {
        const char* device;
        uint32_t row_count;                         // parameter
        uint32_t spare_rows, bs_to_row, row_to_bs;  // arguments
    };
    const auto cram = [](const char* device) {
        return FRAME_MAPS{device, DEVDB_PARAMETER_CRAM_FRAME_COUNT, DEVDB_ARGUMENT_CRAM_SPARE_ROWS,
                          DEVDB_ARGUMENT_CRAM_BS_FRAME_TO_SOF_FRAME_MAP, DEVDB_ARGUMENT_CRAM_SOF_FRAME_TO_BS_FRAME_MAP};
    };
    const FRAME_MAPS cases[] = {
        cram("tk_sector_f1.ddb"),
        cram("yarrowin1.ddb"),
        cram("wx_d1_non_vr_cpld.ddb"),
        cram("pembra_d1.ddb"),
        {"yarrowin1.ddb", DEVDB_PARAMETER_ERAM_ROW_COUNT, DEVDB_ARGUMENT_ERAM_SPARE_ROWS,
         DEVDB_ARGUMENT_ERAM_BS_FRAME_TO_SOF_FRAME_MAP, DEVDB_ARGUMENT_ERAM_SOF_FRAME_TO_BS_FRAME_MAP},
    };
    for (const FRAME_MAPS& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + s_parameter_type_names[c.row_count]);
        const auto info = load(sample(c.device));
        ASSERT_NE(info, nullptr);
        const DEVDB_DEVICE_INFO& d = *info->get_device_info();
        const DEVDB_PARAMETER* count = parameter(d, c.row_count);
        const DEVDB_ARG* bs_arg = argument(d, c.bs_to_row);
        const DEVDB_ARG* row_arg = argument(d, c.row_to_bs);
        ASSERT_TRUE(count != nullptr && bs_arg != nullptr && row_arg != nullptr);
        // The first data value of the count parameter is the total row count.
        const uint32_t rows = count->get_data_list()[0]->get_value();
        // Rows minus the spare rows gives the frame count; for example, 10 rows with 2 spare give
        // 8 frames, so bs_to_row must hold 8 entries and row_to_bs must hold 10.
        const uint32_t frames = rows - DEVDB_MANAGER::get_total_spare_rows(argument(d, c.spare_rows));
        const std::vector<uint32_t> bs_to_row = row_of(*bs_arg);
        const std::vector<uint32_t> row_to_bs = row_of(*row_arg);
        ASSERT_EQ(bs_to_row.size(), frames);
        ASSERT_EQ(row_to_bs.size(), rows);
        for (uint32_t frame = 0; frame < frames; ++frame) {
            // The bound is asserted before the entry is used as an index into row_to_bs.
            ASSERT_LT(bs_to_row[frame], rows) << "frame " << frame;
            // A round trip through both maps proves that no two frames share a row.
            EXPECT_EQ(row_to_bs[bs_to_row[frame]], frame) << "frame " << frame;
        }
        uint32_t carried = 0;
        // 0xFFFFFFFF marks a row that carries no frame; requiring exactly `frames` other rows
        // means no extra row claims a frame.
        for (uint32_t row = 0; row < rows; ++row) carried += row_to_bs[row] != 0xFFFFFFFFu ? 1 : 0;
        EXPECT_EQ(carried, frames);
    }
}

// Bit maps come in pairs (a row's bits to a bitstream frame's and back). Entries past
// the other map's width are markers (no bit behind them); every other entry must lead
// back to where it came from, so no two bits share a position. The sample sector's S4
// maps are those the tests that give it advanced S4 add.
TEST(DevdbSamples, BitMapsLeadBackToTheBitTheyCameFrom) {
    // Registers a copy of the sector sample with advanced S4 maps added; path("tk_sector_f1")
    // below names that copy.
    const REGISTERED_DESCRIPTIONS advanced_s4(
        unique_memory_path("devdb_samples"),
        {{"tk_sector_f1", tk_sample_sector_with_advanced_s4(devdb_test::read_text(sample("tk_sector_f1.ddb")))}});
    struct BIT_MAPS {
        std::string device;
        uint32_t forward, backward;
    };
    const BIT_MAPS cases[] = {
        {sample("tk_sector_f1.ddb"), DEVDB_ARGUMENT_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_RBF_TO_SOF_MAP},
        {advanced_s4.path("tk_sector_f1"), DEVDB_ARGUMENT_S4_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP},
        {sample("yarrowin1.ddb"), DEVDB_ARGUMENT_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_RBF_TO_SOF_MAP},
        {sample("yarrowin1.ddb"), DEVDB_ARGUMENT_SOF_TO_EDCRC_MAP, DEVDB_ARGUMENT_EDCRC_TO_SOF_MAP},
        {sample("wx_d1_non_vr_cpld.ddb"), DEVDB_ARGUMENT_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_RBF_TO_SOF_MAP},
        {sample("pembra_d1.ddb"), DEVDB_ARGUMENT_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_RBF_TO_SOF_MAP},
        {sample("pembra_d1.ddb"), DEVDB_ARGUMENT_S4_SOF_TO_RBF_MAP, DEVDB_ARGUMENT_S4_RBF_TO_SOF_MAP},
    };
    for (const BIT_MAPS& c : cases) {
        SCOPED_TRACE(c.device + " " + s_argument_type_names[c.forward]);
        const auto info = load(c.device);
        ASSERT_NE(info, nullptr);
        const DEVDB_ARG* forward_arg = argument(*info->get_device_info(), c.forward);
        const DEVDB_ARG* backward_arg = argument(*info->get_device_info(), c.backward);
        ASSERT_TRUE(forward_arg != nullptr && backward_arg != nullptr);
        const std::vector<uint32_t> forward = row_of(*forward_arg);
        const std::vector<uint32_t> backward = row_of(*backward_arg);
        // Forward entries at or past backward.size() are markers and are skipped; for example,
        // forward[3] = 7 with a backward width of 5 is not checked.
        for (uint32_t bit = 0; bit < forward.size(); ++bit) {
            if (forward[bit] < backward.size()) {
                EXPECT_EQ(backward[forward[bit]], bit) << "bit " << bit;
            }
        }
        // The same check runs from the other side, so both maps are one-to-one on their non-marker
        // entries.
        for (uint32_t bit = 0; bit < backward.size(); ++bit) {
            if (backward[bit] < forward.size()) {
                EXPECT_EQ(forward[backward[bit]], bit) << "position " << bit;
            }
        }
    }
}

TEST(DevdbSamples, TheSectorArrayHasACnocRowPerSector) {
    const auto device = load(sample("tk_minichip.ddb"));
    ASSERT_NE(device, nullptr);
    const DEVDB_DEVICE_INFO& d = *device->get_device_info();
    const DEVDB_PARAMETER* count = parameter(d, DEVDB_PARAMETER_ARRAY_COUNT);
    const DEVDB_PARAMETER* types = parameter(d, DEVDB_PARAMETER_ARRAY_TYPE);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(types, nullptr);
    // ARRAY_COUNT holds two dimensions whose product is the sector count; for example, 2 by 3
    // gives 6 sectors, which needs 6 array types and 6 CNOC rows.
    ASSERT_EQ(count->get_length(), 2u);
    const uint32_t sectors = count->get_data_list()[0]->get_value() * count->get_data_list()[1]->get_value();
    EXPECT_EQ(types->get_length(), sectors);
    const DEVDB_ARG* cnoc = nullptr;
    for (const DEVDB_ARG* a : d.get_arg_list()) {
        // If several CNOC address arguments exist, the last one found is checked.
        if (a->get_arg_type() == DEVDB_ARGUMENT_CNOC_ADDRESSES) cnoc = a;
    }
    ASSERT_NE(cnoc, nullptr);
    // Each sector's CNOC row holds three entries.
    EXPECT_EQ(cnoc->get_width(), 3u);
    EXPECT_EQ(cnoc->get_row_count(), sectors);
}

TEST(DevdbSamples, TheDeviceOptionOverridesAFamilyOption) {
    const auto family = load(sample("talvik_family_devdb.ddb"));
    const auto device = load(sample("tk_minichip.ddb"));
    ASSERT_NE(family, nullptr);
    ASSERT_NE(device, nullptr);
    // Each device option bit needs a family dynamic option with the same type, word, bit index and
    // bit count; matched is ORed over every block, so one match anywhere suffices.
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
    // If the file cannot be opened, doc stays empty and the assertion below fails.
    std::ifstream in(std::string(ORBEX_SOURCE_DIR) + "/docs/description-files.md");
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(doc.empty());
    devdb_test::TEMP_DIR dir;
    int examples = 0;
    // Only fences written as three backticks followed by a newline open an example; the text
    // starts 4 characters after the fence.
    for (std::size_t at = doc.find("```\n"); at != std::string::npos; at = doc.find("```\n", at)) {
        const std::size_t end = doc.find("```", at + 4);
        ASSERT_NE(end, std::string::npos);
        const std::string text = doc.substr(at + 4, end - at - 4);
        // Moving past the closing fence keeps it from being taken as the next opening.
        at = end + 3;
        // rfind with position 0 tests for a prefix; only blocks that begin with "info {" or
        // "device {" are description files.
        if (text.rfind("info {", 0) != 0 && text.rfind("device {", 0) != 0) continue;
        SCOPED_TRACE(text);
        // Each example is written to its own numbered file in the temporary directory before it is
        // loaded.
        EXPECT_NE(load(dir.write("example" + std::to_string(examples++) + ".ddb", text)), nullptr);
    }
    // At least two examples must be found, so a changed fence style cannot pass unnoticed.
    EXPECT_GE(examples, 2);
}

}  // namespace
