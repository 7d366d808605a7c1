// Internal errors name the source file of the reporting component, "<component>.cpp",
// whichever of the component's files or helper files holds the failing check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_reporting_file.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_crc.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_ext_file_mgr.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_tk_top_bitstream.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"
#include "tests/fixtures/tk_group.h"
#include "tests/fixtures/yw/yw_cram_device.h"

namespace {

// The files that internal errors may name: the generator core's, the CRAM helpers', one
// per frame manager and the three of the sector groups.
const std::set<std::string> COMPONENT_FILES = {
    "orbex_base.cpp",
    "orbex_sblock.cpp",
    "orbex_dblock.cpp",
    "orbex_eblock.cpp",
    "orbex_frame.cpp",
    "orbex_block_config.cpp",
    "orbex_util.cpp",
    "orbex_cram_common.cpp",
    "orbex_cram_frame_mgr.cpp",
    "orbex_wx_cram_frame_mgr.cpp",
    "orbex_legacy_cram_frame_mgr.cpp",
    "orbex_eram_frame_mgr.cpp",
    "orbex_iocsr_frame_mgr.cpp",
    "orbex_dyn_pad_frame_mgr.cpp",
    "orbex_tk_cram_frame_mgr.cpp",
    "orbex_tk_eram_frame_mgr.cpp",
    "orbex_tk_bbus_frame_mgr.cpp",
    "orbex_tk_regscan_frame_mgr.cpp",
    "orbex_tk_csr_frame_mgr.cpp",
    "orbex_tk_uib_csr_frame_mgr.cpp",
    "orbex_bram_frame_mgr.cpp",
    "orbex_tk_fw_file_mgr.cpp",
    "orbex_tk_ext_file_mgr.cpp",
    "orbex_tk_hipkmm_frame_mgr.cpp",
    "orbex_tk_hnockmm_frame_mgr.cpp",
    "orbex_tk_uibmmr_frame_mgr.cpp",
    "orbex_tk_iovamm_frame_mgr.cpp",
    "orbex_tk_ioahb_frame_mgr.cpp",
    "orbex_tk_ssm_params_mgr.cpp",
    "orbex_block_group.cpp",
    "orbex_tk_2d_engine.cpp",
    "orbex_tk_top_bitstream.cpp",
};

// Wraps the lookup so a null result, meaning no row covers the file, becomes the string "(no
// row)"; the tests can then compare with EXPECT_EQ and print readable failures, and "(no row)" is
// never a member of COMPONENT_FILES.
std::string reporting_file(const std::string& source_file) {
    const char* file = orbex_reporting_file(source_file);
    return file != nullptr ? file : "(no row)";
}

// Any .cpp added to these folders without a row fails here, because its lookup yields "(no row)",
// which the set does not hold.
TEST(ReportingFile, EveryLibrarySourceReportsAsAComponent) {
    // The vocabulary's name tables check nothing and belong to no component; a report
    // added there would not compile without a row.
    const std::filesystem::path root = std::filesystem::path(ORBEX_SOURCE_DIR) / "orbex";
    // Counts the files checked, so the final check can tell that the walk really found the
    // sources.
    size_t sources = 0;
    for (const char* folder : {"core", "frame_mgr", "group"}) {
        // Recursive: the 2D engine has a folder of its own inside the core.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            // Only the bare file name reaches the lookup, so the folder a source sits in has no
            // effect on where it reports.
            if (entry.path().extension() != ".cpp") continue;
            const std::string name = entry.path().filename().string();
            // A set's count is 0 or 1, so this holds exactly when the mapped name is one of the
            // listed component files; the message shows the source and what it mapped to.
            EXPECT_TRUE(COMPONENT_FILES.count(reporting_file(name)) == 1) << name << " -> " << reporting_file(name);
            ++sources;
        }
    }
    // More sources than components must exist, since split and helper files map onto components; a
    // wrong ORBEX_SOURCE_DIR that yields no files fails here too, as 0 is not greater than the
    // set's size.
    EXPECT_GT(sources, COMPONENT_FILES.size());
}

TEST(ReportingFile, EachComponentReportsUnderItsOwnName) {
    // A component whose name starts another's (orbex_frame, orbex_cram_frame_mgr in
    // orbex_tk_cram_frame_mgr) keeps its own. The generator's files are named for its
    // class (orbex_gen*.cpp), none for the component.
    for (const std::string& file : COMPONENT_FILES) {
        // orbex_base.cpp is checked through the orbex_gen, orbex_gen_load, orbex_gen_2d and
        // orbex_startup rows of the next test.
        if (file == "orbex_base.cpp") continue;
        // The lookup must pick the row whose name matches in full, not a shorter component name
        // that the file's name contains.
        EXPECT_EQ(reporting_file(file), file);
    }
}

// Rows map split and helper files to the component they report as; the "(no row)" rows show that a
// prefix match must end at "_" or ".", so orbex_frameset is not orbex_frame, and that
// orbex_block_extra matches none of the orbex_block_* components.
TEST(ReportingFile, SplitAndHelperFilesReportAsTheirComponent) {
    const struct {
        const char* source;
        const char* component;
    } cases[] = {
        {"orbex_gen.cpp", "orbex_base.cpp"},
        {"orbex_gen_load.cpp", "orbex_base.cpp"},
        {"orbex_gen_2d.cpp", "orbex_base.cpp"},  // the merge of the 2D libraries
        {"orbex_startup.cpp", "orbex_base.cpp"},
        {"orbex_sblock_ob_list.cpp", "orbex_sblock.cpp"},
        {"orbex_dblock_frames.cpp", "orbex_dblock.cpp"},
        {"orbex_dblock_frame_mgr_factory.cpp", "orbex_dblock.cpp"},
        {"orbex_mblock.cpp", "orbex_eblock.cpp"},
        {"orbex_eblock_sector_names.cpp", "orbex_eblock.cpp"},
        {"orbex_block_factory.cpp", "orbex_block_config.cpp"},
        {"orbex_util_bits.cpp", "orbex_util.cpp"},
        {"orbex_packet_headers.cpp", "orbex_util.cpp"},
        {"orbex_ofstream.cpp", "orbex_util.cpp"},
        {"orbex_cram_frame_mgr_s4.cpp", "orbex_cram_frame_mgr.cpp"},
        {"orbex_legacy_cram_frame_mgr_edcrc.cpp", "orbex_legacy_cram_frame_mgr.cpp"},
        {"orbex_wx_cram_frame_mgr_phantomless.cpp", "orbex_wx_cram_frame_mgr.cpp"},
        {"orbex_tk_headers.cpp", "orbex_tk_cram_frame_mgr.cpp"},
        {"orbex_tk_bbus_frame_mgr_mask.cpp", "orbex_tk_bbus_frame_mgr.cpp"},
        {"orbex_dummy_frame_mgr.cpp", "orbex_tk_ext_file_mgr.cpp"},
        {"orbex_tk_hipkmm_frame_mgr_pvn.cpp", "orbex_tk_hipkmm_frame_mgr.cpp"},
        {"orbex_tk_kmm_common.cpp", "orbex_tk_hipkmm_frame_mgr.cpp"},
        {"orbex_tk_ssm_clk_network.cpp", "orbex_tk_ssm_params_mgr.cpp"},
        {"orbex_block_group_templates.cpp", "orbex_block_group.cpp"},
        {"orbex_block_group_thread_output.cpp", "orbex_block_group.cpp"},
        {"orbex_dc_thread_stream_bram.cpp", "orbex_block_group.cpp"},
        {"orbex_dc_thread_stream_pr_maps.cpp", "orbex_block_group.cpp"},
        {"orbex_tk_2d_engine_grid.cpp", "orbex_tk_2d_engine.cpp"},
        {"orbex_tk_top_bitstream_hash.cpp", "orbex_tk_top_bitstream.cpp"},
        // A name continues a component's only after "_" or ".".
        {"orbex_frameset.cpp", "(no row)"},
        {"orbex_utility.cpp", "(no row)"},
        // A row for one helper file covers no other file.
        {"orbex_tk_headers_extra.cpp", "(no row)"},
        {"orbex_block_extra.cpp", "(no row)"},
        {"orbex_nothing.cpp", "(no row)"},
    };
    // Streaming the source names the failing row, since all rows share one loop.
    for (const auto& c : cases) EXPECT_EQ(reporting_file(c.source), c.component) << c.source;
}

// The three fields read from a caught internal error: the failed condition's text, the module and
// the reporting file.
struct REPORTED {
    std::string text;
    std::string module;
    std::string file;
};

// Catches only MSG_INTERNAL_ERROR_EXCEPTION, so any other exception escapes and fails the test; an
// action that returns normally yields "(no internal error)" with empty module and file, which then
// shows up as the mismatching text.
REPORTED reported(const std::function<void()>& action) {
    try {
        action();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        return {error.text(), error.module(), error.file()};
    }
    return {"(no internal error)", "", ""};
}

// The sample TALVIK device, loaded.
std::unique_ptr<ORBEX_GEN> loaded_sample() {
    // The sample family and device descriptions sit under the source tree's data/devices folder.
    const std::string samples = std::string(ORBEX_SOURCE_DIR) + "/data/devices/";
    auto gen = std::make_unique<ORBEX_GEN>();
    gen->set_family_pcf(samples + "talvik_family_devdb.ddb");
    gen->set_device_pcf(samples + "tk_minichip.ddb");
    // EXPECT rather than ASSERT, as gtest's ASSERT macros need a function returning void; a failed
    // load is recorded and the generator is still returned.
    EXPECT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    return gen;
}

// Each case triggers one failing check and requires its condition text, the module "ORBEX" and the
// reporting file.
TEST(ReportingFile, ProvokedErrorsNameTheirComponent) {
    const struct {
        const char* what;
        std::function<void()> action;
        const char* text;
        const char* file;
    } cases[] = {
        {"second description load", [] { loaded_sample()->process_pcfs(false, false, false, nullptr, 0); },
         "m_family_pcf_info == nullptr", "orbex_base.cpp"},
        {"third 2D prediction word", [] { ORBEX_GEN().get_2d_pred_settings(2); }, "wrd_idx == 0 || wrd_idx == 1",
         "orbex_base.cpp"},
        {"option value without a list", [] { get_ob_list_value(nullptr, DEVDB_OB_POF_ID, nullptr); }, "ob_list != NULL",
         "orbex_sblock.cpp"},
        {"frame type without a manager",
         [] {
             ORBEX_GEN gen;
             ORBEX_DBLOCK block(DEVDB_BLOCK_CRAM, &gen);
             // The frame type given here is one init_frame_mgr has no manager for, as the expected
             // "Unsupported Dynamic Block" shows.
             block.set_frame_info(new FRAME_INFO{3});
             block.init_frame_mgr();
         },
         "Unsupported Dynamic Block", "orbex_dblock.cpp"},
        {"data block parameter without a configuration", [] { ORBEX_DBLOCK().get_param_size("DRAS"); },
         "m_block_config != nullptr", "orbex_dblock.cpp"},
        {"CRC-16 of no buffer", [] { crc16_update_bits(static_cast<const uint8_t*>(nullptr), 0, 8, 0xFFFF); },
         "data != NULL", "orbex_util.cpp"},
        {"little-endian word into no buffer", [] { write_u32_le(1, nullptr); }, "dst != NULL", "orbex_util.cpp"},
        {"hex dump of no bytes a line",
         [] {
             std::ostringstream out;
             const uint8_t data[4] = {};
             // The data is non-null and four bytes long, so the zero bytes per line is the part of
             // the condition that fails.
             dump_hex_words(out, data, 4, 0, "");
         },
         "data != NULL && data_size > 0 && bytes_per_line > 0", "orbex_util.cpp"},
        {"YW CRAM frames before the image is prepared",
         [] {
             yw_fixture::YW_CRAM_BENCH bench;
             // ASSERT inside the lambda only returns from it, so a failed load ends this case
             // without an internal error and the text check then fails as well.
             ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
             // Partial processing is asked for before the image is prepared, so the manager has no
             // user data.
             bench.block()->partial_process(0, 1);
         },
         "user_data != NULL && (m_member.dra_bits % 32) == 0", "orbex_cram_frame_mgr.cpp"},
        {"external-file manager without a block", [] { ORBEX_TK_EXT_FILE_MGR().init_frame_mgr(); }, "block != NULL",
         "orbex_tk_ext_file_mgr.cpp"},
        {"group of a generator without a sector array",
         [] {
             ORBEX_GEN gen;
             // The check fails in the constructor, since this generator has no sector array.
             ORBEX_MBLOCK_GROUP group(&gen);
         },
         "eblock != nullptr", "orbex_block_group.cpp"},
        {"group descriptor copy past its size",
         [] {
             TK_GROUP_GEN top;
             ORBEX_MBLOCK_GROUP group(&top.gen);
             uint8_t out[1];
             // The fixture's descriptor is smaller than one byte, so asking for one byte breaks
             // the size bound.
             group.get_group_descriptor_data(out, 1);
         },
         "bytes <= m_DescriptorSize", "orbex_block_group.cpp"},
        {"DC-thread stream without its frame header block",
         [] {
             ORBEX_DBLOCK block;
             ORBEX_DC_THREAD dc;
             dc.members().add_block(&block);
             // The thread has a member block but no compressed frame header block was ever set, so
             // compression stops at that check.
             dc.compress_thread();
         },
         "m_CompFrmHdrBlk != nullptr", "orbex_block_group.cpp"},
        {"ERAM 2D engine without a block", [] { ORBEX_TK_2D_ENGINE engine(nullptr, false); }, "m_blk != NULL",
         "orbex_tk_2d_engine.cpp"},
        {"block hash of a top bitstream without fields",
         [] {
             ORBEX_TK_TOP_BITSTREAM top;
             uint8_t out[32];
             // A freshly made top bitstream has an empty field list, so even block index 0 is out
             // of range.
             top.insert_block_hash_to_address(0, 8, ORBEX_SHA_256, out);
         },
         "block_idx < m_BitFieldList.size()", "orbex_tk_top_bitstream.cpp"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the case's description, as all cases run in one test.
        SCOPED_TRACE(c.what);
        const REPORTED error = reported(c.action);
        EXPECT_EQ(error.text, c.text);
        EXPECT_EQ(error.module, "ORBEX");
        EXPECT_EQ(error.file, c.file);
    }
}

// The one report after which the run goes on names its component too.
TEST(ReportingFile, ShortCodebookWarningNamesTheGenerator) {
    // The process id is part of the names under which the descriptions below are registered.
    const std::string name = "/mem/reporting_file/" + std::to_string(getpid());
    // A family with one CRAM block whose frames use the TK_EXT_FILE manager.
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name + "_family", R"(info { family: "TALVIK" config_width: 32
                   block { type: "CRAM" frame { type: "TK_EXT_FILE" } } })"));
    // The device gives the Korlan literals parameter for CRAM only two values, short of the
    // codebook size the warning checks.
    ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(name + "_device", R"(device { family: "TALVIK" device: "TK_FAKE"
                   parameter { type: "GZIP_KORLAN_LITERALS" block: "CRAM" values: [1, 2] } })"));
    ORBEX_GEN gen;
    gen.set_family_pcf(name + "_family");
    gen.set_device_pcf(name + "_device");
    ASSERT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);

    testing::internal::CaptureStderr();
    // The call reports a warning instead of throwing and still returns a size, 16.
    EXPECT_EQ(gen.get_korlan_codebook_size(DEVDB_BLOCK_CRAM), 16u);
    const std::string warning = testing::internal::GetCapturedStderr();
    // Only the prefix up to the file name is matched, because the line number follows the colon.
    EXPECT_NE(warning.find("codebook_size >= QB_GZIP_KORLAN_CODEBOOK_SIZE (module ORBEX, orbex_base.cpp:"),
              std::string::npos)
        << warning;
    // Skipped when an ASSERT above fails, as ASSERT returns from the test first.
    DEVDB_DATA_SERVER::unregister(name + "_family");
    DEVDB_DATA_SERVER::unregister(name + "_device");
}

}  // namespace
