// The check of a description pair against what the library's frame managers, sector
// set-up and sector groups need of it (docs/flow-requirements.md lists it), run by a
// host before `process_pcfs` so that a description missing a name is reported whole,
// in one message, instead of ending the run at the first manager that misses it.
// `liborbex.so` exports it with the rest of the interface.
//
// Contract:
// - `check(family_file, device_file, settings)` loads the pair as the generator does
//   (names as given, then with ".ddb"; registered descriptions first), hands the device
//   parameters and arguments to blocks as the generator does (skipping the block types
//   the options skip), and checks every applicable requirement. It returns every
//   finding, in description order, each name at most once per block; none when the
//   pair meets every requirement. A pair that does not load gives one finding with the
//   loader's reason.
// - The check reads the descriptions only: it never changes the library's behaviour,
//   and a pair it passes can still fail on configuration data (sizes, images) or on
//   host calls. It judges with what it is given: the settings (options, skipped block
//   types, group types and compression, the blocks given custom frame sizes) and the INI
//   keys the managers read (orbex_*_kmm2_frame_size), as they are when it runs.
// - An error finding means the library fails on that description with those settings
//   once the block is processed with suitable data: it asks nothing that processing does
//   not.
//   Where the failure needs the data, the error stands for the data a host gives every
//   block that takes it (as the sample host does): a register-window block's frame size is
//   read only when an image is given, a HNOC frame's room only where a SOF_OFFSETS range is
//   packed on the sector's side, a SOF_TO_RBF_MAP entry only for an image bit that is set.
// - Sectors: with `settings.sector_files`, every sector of an element block holding
//   ARRAY_COUNT is checked too, with its own description pair as the callback names it
//   and default sector options unless the settings say otherwise. Without it, only the
//   pair given is checked.
// - Warnings (`DEVDB_FINDING::warning`) are findings of what loads and runs but is almost
//   certainly not meant: frame-code instructions left out, a link past the last block, a
//   device description of another family than the family file's (the library loads it and
//   hands its parameters to the family's blocks by type; the finding is an error where the
//   pair has another error), a parameter, argument or block given twice (an error for a later data block that fails
//   processed without the parameters and arguments only the first receives), a map the
//   chosen flow does not read, a sector's packet-header field of another width than the top's (the writers fix
//   a field's width on first use, so whether a narrower one fails is the host's order of
//   processing), and what a firmware group needs only when the host gives it a sector's
//   block: IO_ARRAY where the top holds no firmware block (CNT_FW, FW_PARAMS,
//   FW_PARAMS_WEST, FW_PARAMS_EAST) to end its first DC thread, the packet-header fields
//   where no data block of the top builds frames (the CNOC fields also only where
//   SECTOR_ARRAY gives no NOP_CNOC_ADDRESSES). The pair passes when every finding is a
//   warning.
// - Firmware groups: the check does not see which blocks the host puts in a firmware
//   group's threads, nor their order; it judges by the blocks of the top. Where the top
//   holds a firmware block, IO_ARRAY (with fw_type 2) is an error although the library
//   reads it only when that block ends the first DC thread; where a data block of the top
//   builds frames, the header fields are errors although they are written only when such
//   a block is in a thread.
// - Other host calls it does not see: frames are judged as a block processed whole builds
//   them, within the options' first_frame and last_frame; a host's overwrite_frame_count
//   builds fewer, so a rule of a frame left out (a frame-map entry, the legacy EDCRC bit
//   count) is still judged. The configuration data decides which SOF_TO_EDCRC_MAP entries
//   the YW flow reads (the LUTRAM data lines in use, the bits the host lists, every bit
//   with cram_print_column_edcrc): an entry of 0xFFFFFFFF, which fails where it is read,
//   passes. A KMM2 frame's room is judged where the description shows ranges packed into
//   KMM2 frames: every lsk and tmb section (one range per SOF_OFFSETS row), and a pvn
//   section whose SOF_OFFSETS rows give a valid window that meets its built-in register
//   windows. The check does not see a programming sequence the host attaches (for pvn
//   with orbex_pvn_kmm2_frm_prog_seq on); it judges as if none were attached, so a pvn
//   section it passes can still fail on the room with a sequence, and an lsk or tmb error
//   stands even where a sequence would pack nothing.
// - Header fields the library writes too narrow for their value are cut without error; the
//   check warns where the description gives the value: a TK CRAM frame's CNOC_HDR_LEN and
//   CNT_HDR_LEN, the TK ERAM frames' ERAM_HDR_SIZE (ERAM_ROWS_PER_BLOCK), and the sector's
//   CNOC address in CNOC_HDR_X and CNOC_HDR_Y of the TK CRAM, ERAM, block-bus,
//   register-scan and UIB CSR frames. Not judged: the lengths and offsets of the other
//   flows (their sizes come from the data or the host), ERAM_HDR_ADDR (it depends on the
//   frame range), the CNOC address in the TK CSR and hard-IP channel frames, and the
//   values the groups write into their templates, device actions and COMP_FRAME_HDR
//   records.
// - The check prints nothing: a description that does not load gives the loader's reason
//   in its finding.
// - `format(findings)` is the one message a host shows for the errors: a count line, then
//   one line per error as "file[:line]: block B: name reason"; empty without errors.
//   `format_warnings(findings)` gives the warnings, one line each as "warning:
//   file[:line]: block B: name reason"; empty without warnings. `errors(findings)` counts
//   the findings that are no warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orbex/orbex_export.h"
#include "orbex/orbex_mgr_param.h"

// The position of one sector, as the sector set-up knows it when it names the sector's
// description files.
struct DEVDB_SECTOR_PLACE {
    std::string family_file;    // the family description holding the element block
    uint32_t family_type = 0;   // of that description
    uint32_t device_type = 0;   // of its device description
    std::string element_block;  // the element block's type name, e.g. "SECTOR_ARRAY"
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t array_type = 0;  // the sector's ARRAY_TYPE value
};

struct DEVDB_SECTOR_FILES {
    std::string family;
    std::string device;
};

// Names a sector's description files; nothing for a position that holds no sector.
using DEVDB_SECTOR_NAMER = std::function<std::optional<DEVDB_SECTOR_FILES>(const DEVDB_SECTOR_PLACE&)>;

struct DEVDB_CHECK_SETTINGS {
    ORBEX_MGR_PARAM options;         // the options of the pair's generator
    ORBEX_MGR_PARAM sector_options;  // those of every sector generator (the library's defaults)
    uint32_t top_device_type = 0;    // the top device type passed to process_pcfs
    bool sector = false;             // the pair is one sector's, checked without its top description
    // The groups the host builds, by the type it passes to set_group_type: "CRAM", "ERAM",
    // "REGSCAN", "FW" (any subtype); the check knows no other type.
    std::vector<std::string> group_types;
    DEVDB_SECTOR_NAMER sector_files;  // empty: sectors are not checked
    // The block types (e.g. "REGSCAN") whose blocks the host gives frame sizes of their own
    // (set_custom_frame_sizes) before processing them: their frame record's core_size is
    // then not read.
    std::vector<std::string> custom_frame_sizes;
};

struct DEVDB_FINDING {
    std::string file;      // the description the name belongs in
    uint32_t line = 0;     // 0: no line (a missing name, or a description without a file)
    std::string block;     // the block the name belongs to or is needed by; empty for the pair
    std::string name;      // e.g. "argument S4_RBF_TO_SOF_MAP"
    std::string reason;    // e.g. "missing (advanced S4 is on for device TK4)"
    bool warning = false;  // loads and runs, but is almost certainly not meant
};

class ORBEX_EXPORT DEVDB_REQUIREMENTS {
public:
    static std::vector<DEVDB_FINDING> check(const std::string& family_file, const std::string& device_file,
                                            const DEVDB_CHECK_SETTINGS& settings = {});
    static std::string format(const std::vector<DEVDB_FINDING>& findings);
    static std::string format_warnings(const std::vector<DEVDB_FINDING>& findings);
    static size_t errors(const std::vector<DEVDB_FINDING>& findings);
};
