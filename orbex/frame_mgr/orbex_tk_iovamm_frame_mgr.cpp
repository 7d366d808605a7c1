#include "orbex/frame_mgr/orbex_tk_iovamm_frame_mgr.h"

#include "orbex/core/orbex_reporting_file.h"

namespace {

// The three windows of the IO block's VAMM space, by their first frame number.
constexpr ORBEX_TK_REG_WINDOW WINDOWS[] = {
    {.first_frame = 0, .last_frame = 0, .image_offset = 0, .step = 1024, .length = 1024, .address = 0},
    {.first_frame = 1, .last_frame = 246, .image_offset = 0x400, .address = 0x400000},
    {.first_frame = 255, .last_frame = 256, .image_offset = 0x80400, .address = 0x47F000},
};

}  // namespace

ORBEX_TK_IOVAMM_FRAME_MGR::ORBEX_TK_IOVAMM_FRAME_MGR()
    : ORBEX_TK_REGWIN_FRAME_MGR({ORBEX_REPORTING_FILE, ORBEX_DATA_IO_VAMM, ORBEX_TK_REGWIN_BUILD::RANGED, WINDOWS}) {}
