// A loaded description pair as the generator sees it, and the place a requirement list
// is checked at: the block, the descriptions around it and the generator options.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/orbex_mgr_param.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_requirement_lines.h"
#include "platform/devdb/devdb_requirement_rows.h"
#include "platform/devdb/devdb_requirements.h"

// A block of the family with the device parameters and arguments the generator hands
// it: those naming its type, when it is the first data or element block of the type.
struct DEVDB_REQ_BLOCK {
    const DEVDB_BLOCK_INFO* record = nullptr;
    uint32_t index = 0;  // position in the family's block list
    std::vector<const DEVDB_PARAMETER*> params;
    std::vector<const DEVDB_ARG*> args;

    // The first parameter or argument of the type, as the block's configuration finds it.
    const DEVDB_PARAMETER* param(uint32_t type) const;
    const DEVDB_ARG* arg(uint32_t type) const;
    std::string type_name() const;
};

struct DEVDB_REQ_DESCRIPTION {
    std::string family_file;  // as loaded (with ".ddb" when the loader appended it)
    std::string device_file;
    std::unique_ptr<DEVDB_INFO> family;
    std::unique_ptr<DEVDB_INFO> device;
    std::vector<DEVDB_REQ_BLOCK> blocks;  // family order, without the skipped block types
    DEVDB_REQ_LINES family_lines;
    DEVDB_REQ_LINES device_lines;

    const DEVDB_FAMILY_INFO& family_info() const { return *family->get_family_info(); }
    const DEVDB_DEVICE_INFO& device_info() const { return *device->get_device_info(); }
    // The block the generator finds by type: the first one that was made.
    const DEVDB_REQ_BLOCK* first(uint32_t type) const;
    const DEVDB_REQ_BLOCK* first(const char* type_name) const;
};

// Where a list is checked.
struct DEVDB_REQ_SCENE {
    const DEVDB_REQ_DESCRIPTION* here = nullptr;
    const DEVDB_REQ_BLOCK* block = nullptr;                 // the block the list is for; null for the pair
    const DEVDB_REQ_DESCRIPTION* parent = nullptr;          // the description above a sector
    const DEVDB_REQ_BLOCK* element = nullptr;               // the element block holding the sector (in parent)
    const DEVDB_REQ_DESCRIPTION* top = nullptr;             // the description the host loads
    bool lone_sector = false;                               // a sector pair checked without its top
    const ORBEX_MGR_PARAM* options = nullptr;               // the options the rows read
    const ORBEX_MGR_PARAM* sector_options = nullptr;        // a sector generator's (advanced S4 of a group's block)
    uint32_t top_device = 0;                                // the top device type the generator records
    const char* group = nullptr;                            // the group type of a group list
    const std::vector<std::string>* group_types = nullptr;  // the groups the host builds after processing
    const DEVDB_SECTOR_NAMER* sector_files = nullptr;       // the host's namer; null when sectors are not checked
    const std::vector<std::string>* custom_frame_sizes = nullptr;  // the block types the host gives frame sizes
    // The indexes (y x X + x in the element block's grid) of the sector's positions whose
    // LSM records the sector-parameter manager builds; null outside the LSM_SECTOR lists.
    const std::vector<uint64_t>* lsm_sectors = nullptr;
    // The indexes (y x X + x) of the element block's positions that load the sector pair
    // checked; null outside a sector of a checked array.
    const std::vector<uint64_t>* sector_positions = nullptr;
    std::vector<std::string> loading;  // the device files, as named, of the sector checked and the sectors above it
};

// The bytes of a settings block: its words and, with a CRC, the CRC word.
uint32_t devdb_settings_bytes(const DEVDB_REQ_DESCRIPTION& description, const DEVDB_BLOCK_INFO& block);

// A sector's description files as the host's namer names them (nothing for a position
// without a sector). `refused` is set when the namer raises the library's internal
// error instead: the array type names no sector kind of the family.
std::optional<DEVDB_SECTOR_FILES> devdb_name_sector(const DEVDB_SECTOR_NAMER& namer, const DEVDB_REQ_DESCRIPTION& here,
                                                    const DEVDB_REQ_BLOCK& element, uint32_t x, uint32_t y,
                                                    uint32_t array_type, bool& refused);

// The finding of one row at a scene, or nothing when the row holds there (or does not
// apply, or cannot be judged because something it refers to is missing, which another
// row reports).
std::optional<DEVDB_FINDING> devdb_requirement_finding(const DEVDB_REQUIREMENT& row, const DEVDB_REQ_SCENE& scene);

// Whether a TK_FW_PARAMS block of frame header_size `header_size` builds the LSM record
// (fw_type 0) of the sector at CNOC (x, y): a position at 63, 63 holds no sector, header_size
// 1 keeps the records to CNOC x below 32, 2 to CNOC x of 32 and more.
bool devdb_lsm_record_built(uint32_t header_size, uint32_t cnoc_x, uint32_t cnoc_y);

// Advanced S4 as the TK CRAM manager chooses it for a top device.
bool devdb_advanced_s4(const ORBEX_MGR_PARAM& options, uint32_t top_device);
