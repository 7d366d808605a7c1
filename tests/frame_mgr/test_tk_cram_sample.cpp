// The sample TALVIK device's sector CRAM blocks, built from fixed images in each frame
// form and checked against a reviewed dump (tests/fixtures/tk_cram/sample_frames.txt).
// The sectors are given their advanced-S4 tables, which the advanced-S4 form reads.
// Set ORBEX_UPDATE_GOLDEN=1 to rewrite the dump after a deliberate change; review it
// before committing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/frame_mgr/orbex_tk_cram_frame_mgr.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/le_words.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/temp_file.h"

namespace {

const std::string SAMPLES = std::string(ORBEX_SOURCE_DIR) + "/data/devices/";
const std::string GOLDEN = std::string(ORBEX_FIXTURE_DIR) + "/tk_cram/sample_frames.txt";

// 12 rows of 192 bits, different for each sector.
std::vector<uint8_t> sample_image(uint32_t seed) {
    // 12 rows of 192 bits make 288 bytes, which matches the 12 x 192 bit count passed to set_data.
    std::vector<uint8_t> image(12 * 192 / 8);
    // A xorshift generator with shifts 13, 17 and 5; the seed is XORed into its fixed start so
    // each sector gets its own byte stream, and each byte is the low 8 bits of the state.
    uint32_t state = 0x9E3779B9u ^ seed;
    for (uint8_t& b : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    return image;
}

// One line per frame: the core segment as 32-bit little-endian words.
std::string frames_text(ORBEX_DBLOCK& block) {
    std::string text;
    for (uint32_t i = 0; i < block.get_number_of_frames(); ++i) {
        const ORBEX_FRAME_SEGMENT* core = block.get_frame_at(i)->get_segment(ORBEX_SEG_CORE);
        char label[32];
        // The frame index is padded to two columns so the lines stay aligned in the dump.
        std::snprintf(label, sizeof label, "%2u:", i);
        text += label;
        // Only whole 32-bit words are printed, so any trailing bytes of a core whose size is not a
        // multiple of 4 are left out of the dump.
        for (uint32_t at = 0; at + 4 <= core->m_size; at += 4) {
            char word[16];
            std::snprintf(word, sizeof word, " %08X", u32_at(core->m_data.get() + at));
            text += word;
        }
        text += "\n";
    }
    return text;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    // A file that cannot be opened reads as an empty string, so a missing golden dump makes the
    // final comparison fail rather than crash.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TkCramSample, FramesMatchTheReviewedDump) {
    // The sector description gets its advanced-S4 tables before it is registered, because the
    // advanced-S4 form below reads them.
    const REGISTERED_DESCRIPTIONS files(
        unique_memory_path("tk_cram_sample"),
        {{"family", file_text(SAMPLES + "talvik_family_devdb.ddb")},
         {"device", file_text(SAMPLES + "tk_minichip.ddb")},
         {"talvik_sector_family_devdb", file_text(SAMPLES + "talvik_sector_family_devdb.ddb")},
         {"tk_sector_f1", tk_sample_sector_with_advanced_s4(file_text(SAMPLES + "tk_sector_f1.ddb"))}});
    ORBEX_GEN gen;
    gen.set_family_pcf(files.path("family"));
    gen.set_device_pcf(files.path("device"));
    ASSERT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);

    // The images live here for the whole test, so the pointers given to set_data stay valid. The
    // outer vector's reallocation moves the inner vectors without moving their buffers.
    std::vector<std::vector<uint8_t>> images;
    std::vector<ORBEX_GEN*> sectors;
    // There are two sectors, X0Y0 and X1Y0, each with its own image.
    for (uint32_t x = 0; x < 2; ++x) {
        auto* sector = static_cast<ORBEX_MBLOCK*>(gen.get_meta_block("SECTOR_ARRAY", x, 0));
        ASSERT_NE(sector, nullptr);
        sectors.push_back(sector->sector_gen());
        images.push_back(sample_image(x));
        auto* block = dynamic_cast<ORBEX_DBLOCK*>(sector->sector_gen()->get_block("CRAM", false));
        ASSERT_NE(block, nullptr);
        block->set_data(ORBEX_DATA_CRAM, images.back().data(), 12 * 192, nullptr);
    }
    // The first build uses the description's default options; the loop below rebuilds each block
    // once per form.
    ASSERT_TRUE(gen.do_all_blocks());

    struct FORM {
        const char* name;
        int32_t bypass_lsm;
        uint8_t s4_mode;
        uint32_t subtype;
    };
    const FORM forms[] = {
        {"default options: plain frames with headers", 0, 1, 1},
        {"without headers, plain", 1, 0, 0},
        {"without headers, two-bit codes", 1, 2, 0},
        {"without headers, advanced S4 codes", 1, 3, 0},
    };
    std::string text;
    for (const FORM& form : forms) {
        for (uint32_t x = 0; x < 2; ++x) {
            ORBEX_GEN& sector = *sectors[x];
            auto* block = static_cast<ORBEX_DBLOCK*>(sector.get_block("CRAM", false));
            // The options are set before each process so every form is built under its own
            // settings. The sectors keep the last form's options afterwards, so the expected-data
            // dump below is taken with them.
            sector.get_mgr_param()->tk_bypass_lsm = form.bypass_lsm;
            sector.get_mgr_param()->s4_mode = form.s4_mode;
            block->frame_info()->frame_subtype = form.subtype;
            ASSERT_TRUE(block->process(false)) << form.name;
            // Each heading names the sector and the form, and that block's frame lines follow it.
            text += std::string("# sector X") + std::to_string(x) + "Y0, " + form.name + "\n";
            text += frames_text(*block);
        }
    }

    // The expected-data image of the first sector: one line per row, spare rows too.
    const std::string rows_path = temp_path("tk_cram_sample_rows");
    // The rows are written to a temporary file, appended to the text, and then the file is
    // removed.
    static_cast<ORBEX_DBLOCK*>(sectors[0]->get_block("CRAM", false))->dump_expected_data(rows_path);
    text += "# sector X0Y0, expected-data image\n" + file_text(rows_path);
    std::filesystem::remove(rows_path);

    // With the variable set, the golden dump is rewritten from this run first, so the comparison
    // below passes until the file is reviewed.
    if (std::getenv("ORBEX_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(std::filesystem::path(GOLDEN).parent_path());
        std::ofstream(GOLDEN) << text;
    }
    EXPECT_EQ(text, file_text(GOLDEN));
}

}  // namespace
