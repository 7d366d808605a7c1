#include "orbex/frame_mgr/orbex_tk_uibmmr_frame_mgr.h"

#include <optional>

#include "orbex/core/orbex_reporting_file.h"

namespace {

// The UIB's memory-mapped register pages: eight pages of 4 KiB from 0x2C000 on, one
// frame from the start of each.
constexpr ORBEX_TK_REG_WINDOW PAGES[] = {
    {.first_frame = 0, .last_frame = 7, .image_offset = 0x2C000, .step = 0x1000, .address = std::nullopt},
};

}  // namespace

ORBEX_TK_UIBMMR_FRAME_MGR::ORBEX_TK_UIBMMR_FRAME_MGR()
    : ORBEX_TK_REGWIN_FRAME_MGR({ORBEX_REPORTING_FILE, ORBEX_DATA_UIB_MMR, ORBEX_TK_REGWIN_BUILD::WHOLE_WINDOW, PAGES}) {}
