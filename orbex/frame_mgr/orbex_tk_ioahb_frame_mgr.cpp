#include "orbex/frame_mgr/orbex_tk_ioahb_frame_mgr.h"

#include "orbex/core/orbex_reporting_file.h"

namespace {

// The AHB space from its first byte, at bus address 0x47B000.
constexpr ORBEX_TK_REG_WINDOW AHB_SPACE[] = {
    {.image_offset = 0, .address = 0x47B000},
};

}  // namespace

ORBEX_TK_IOAHB_FRAME_MGR::ORBEX_TK_IOAHB_FRAME_MGR()
    : ORBEX_TK_REGWIN_FRAME_MGR({ORBEX_REPORTING_FILE, ORBEX_DATA_IO_AHB, ORBEX_TK_REGWIN_BUILD::IMAGE_FRAMES, AHB_SPACE}) {}
