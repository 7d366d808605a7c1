// The source file an internal error names. Each component of the library reports under
// its own file name, "<component>.cpp", whichever of the component's files holds the
// failing check: a component may be spread over several files (orbex_gen_load.cpp,
// orbex_util_crc.cpp, ...), and helpers that serve a component live in files of their own.
#pragma once

#include <cstddef>
#include <string_view>

struct ORBEX_REPORTING_ROW {
    // A file name without its extension covers that file and every file whose name
    // continues it after "_" (orbex_util covers orbex_util_crc.cpp); a name with its
    // extension covers that one file only.
    std::string_view source;
    const char* component_file;
};

// The longest matching row wins, so a helper's own row overrides the component whose
// name starts its file name (orbex_frame_range.cpp is no part of orbex_frame).
inline constexpr ORBEX_REPORTING_ROW ORBEX_REPORTING_ROWS[] = {
    // Generator core and block model.
    {"orbex_gen", "orbex_base.cpp"},          // the files of ORBEX_GEN
    {"orbex_block.cpp", "orbex_base.cpp"},    // block defaults the generator drives
    {"orbex_startup.cpp", "orbex_base.cpp"},  // module start-up and the LSM-delay suffix maps
    {"orbex_version.cpp", "orbex_base.cpp"},
    {"orbex_gen_group_factories.cpp", "orbex_base.cpp"},  // the generator's group and top-bitstream factories
    {"orbex_sblock", "orbex_sblock.cpp"},
    {"orbex_dblock", "orbex_dblock.cpp"},
    {"orbex_block_params.cpp", "orbex_dblock.cpp"},  // device data of a block by name
    {"orbex_eblock", "orbex_eblock.cpp"},
    {"orbex_mblock.cpp", "orbex_eblock.cpp"},  // the sectors of an element block
    {"orbex_frame", "orbex_frame.cpp"},
    {"orbex_block_config", "orbex_block_config.cpp"},
    {"orbex_block_factory.cpp", "orbex_block_config.cpp"},
    {"orbex_util", "orbex_util.cpp"},
    {"orbex_names.cpp", "orbex_util.cpp"},
    {"orbex_ofstream.cpp", "orbex_util.cpp"},
    {"orbex_packet_headers.cpp", "orbex_util.cpp"},

    // Frame managers. What the CRAM flows share is a CRAM helper; the TK packet headers,
    // the register-bus packer and the CSR chains report as the managers that define them.
    {"orbex_cram_common", "orbex_cram_common.cpp"},
    {"orbex_cram_flow_fields.cpp", "orbex_cram_common.cpp"},
    {"orbex_cram_frame_support.cpp", "orbex_cram_common.cpp"},
    {"orbex_cram_frame_words.cpp", "orbex_cram_common.cpp"},
    {"orbex_cram_sof_rows.cpp", "orbex_cram_common.cpp"},
    {"orbex_frame_range.cpp", "orbex_cram_common.cpp"},
    {"orbex_cram_frame_mgr", "orbex_cram_frame_mgr.cpp"},
    {"orbex_wx_cram_frame_mgr", "orbex_wx_cram_frame_mgr.cpp"},
    {"orbex_legacy_cram_frame_mgr", "orbex_legacy_cram_frame_mgr.cpp"},
    {"orbex_eram_frame_mgr", "orbex_eram_frame_mgr.cpp"},
    {"orbex_iocsr_frame_mgr", "orbex_iocsr_frame_mgr.cpp"},
    {"orbex_dyn_pad_frame_mgr", "orbex_dyn_pad_frame_mgr.cpp"},
    {"orbex_tk_cram_frame_mgr", "orbex_tk_cram_frame_mgr.cpp"},
    {"orbex_tk_headers.cpp", "orbex_tk_cram_frame_mgr.cpp"},
    {"orbex_tk_eram_frame_mgr", "orbex_tk_eram_frame_mgr.cpp"},
    {"orbex_tk_bbus_frame_mgr", "orbex_tk_bbus_frame_mgr.cpp"},
    {"orbex_tk_regscan_frame_mgr", "orbex_tk_regscan_frame_mgr.cpp"},
    {"orbex_tk_csr_frame_mgr", "orbex_tk_csr_frame_mgr.cpp"},
    {"orbex_tk_csr_common.cpp", "orbex_tk_csr_frame_mgr.cpp"},
    {"orbex_tk_uib_csr_frame_mgr", "orbex_tk_uib_csr_frame_mgr.cpp"},
    {"orbex_bram_frame_mgr", "orbex_bram_frame_mgr.cpp"},
    {"orbex_tk_fw_file_mgr", "orbex_tk_fw_file_mgr.cpp"},
    {"orbex_tk_ext_file_mgr", "orbex_tk_ext_file_mgr.cpp"},
    {"orbex_dummy_frame_mgr.cpp", "orbex_tk_ext_file_mgr.cpp"},  // the other manager without frames
    {"orbex_tk_hipkmm_frame_mgr", "orbex_tk_hipkmm_frame_mgr.cpp"},
    {"orbex_tk_kmm_common.cpp", "orbex_tk_hipkmm_frame_mgr.cpp"},
    {"orbex_tk_hnockmm_frame_mgr", "orbex_tk_hnockmm_frame_mgr.cpp"},
    // The register-window manager reports as the manager whose window table drives it;
    // the row covers a check spelled there without that table's file.
    {"orbex_tk_regwin_frame_mgr.cpp", "orbex_tk_hipkmm_frame_mgr.cpp"},
    {"orbex_tk_uibmmr_frame_mgr", "orbex_tk_uibmmr_frame_mgr.cpp"},
    {"orbex_tk_iovamm_frame_mgr", "orbex_tk_iovamm_frame_mgr.cpp"},
    {"orbex_tk_ioahb_frame_mgr", "orbex_tk_ioahb_frame_mgr.cpp"},
    {"orbex_tk_ssm_params_mgr", "orbex_tk_ssm_params_mgr.cpp"},
    {"orbex_tk_ssm_block_reader.cpp", "orbex_tk_ssm_params_mgr.cpp"},
    {"orbex_tk_ssm_clk_network.cpp", "orbex_tk_ssm_params_mgr.cpp"},
    {"orbex_tk_ssm_lsm_record.cpp", "orbex_tk_ssm_params_mgr.cpp"},
    {"orbex_tk_ssm_timers.cpp", "orbex_tk_ssm_params_mgr.cpp"},

    // Sector groups, 2D engine and top bitstream.
    {"orbex_block_group", "orbex_block_group.cpp"},
    {"orbex_dc_thread_stream", "orbex_block_group.cpp"},
    {"orbex_group_type.cpp", "orbex_block_group.cpp"},
    {"orbex_tk_2d_engine", "orbex_tk_2d_engine.cpp"},
    {"orbex_tk_top_bitstream", "orbex_tk_top_bitstream.cpp"},
};

constexpr bool orbex_reporting_row_covers(std::string_view source, std::string_view file_name) {
    if (!file_name.starts_with(source)) return false;
    if (file_name.size() == source.size()) return true;
    const char next = file_name[source.size()];
    return source.find('.') == std::string_view::npos && (next == '.' || next == '_');
}

// The component file that reports for a source file name (no directory), or null when
// no row covers it.
constexpr const char* orbex_reporting_file(std::string_view file_name) {
    const char* component_file = nullptr;
    std::size_t covered = 0;
    for (const ORBEX_REPORTING_ROW& row : ORBEX_REPORTING_ROWS) {
        if (row.source.size() > covered && orbex_reporting_row_covers(row.source, file_name)) {
            component_file = row.component_file;
            covered = row.source.size();
        }
    }
    return component_file;
}

// The same, decided while the reporting file compiles: a file that reports without a row
// in the table does not compile.
consteval const char* orbex_reporting_file_of(std::string_view file_name) {
    const char* component_file = orbex_reporting_file(file_name);
    if (component_file == nullptr) throw "this source file has no row in ORBEX_REPORTING_ROWS";
    return component_file;
}

// The component file of the source file being compiled.
#define ORBEX_REPORTING_FILE (::orbex_reporting_file_of(__FILE_NAME__))
