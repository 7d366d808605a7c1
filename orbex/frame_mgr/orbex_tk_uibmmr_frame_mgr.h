// The frame manager of TK UIB memory-mapped register blocks (frame type TK_UIB_MMR). The
// block's register image (slot ORBEX_DATA_UIB_MMR, size in bits) holds the UIB's
// register space; its eight 4 KiB register pages from 0x2C000 on are written, one frame
// of frame-size bytes from the start of each page, without packet headers. A build
// writes the eight page frames whatever the range; the frame count grows by eight.
#pragma once

#include "orbex/frame_mgr/orbex_tk_regwin_frame_mgr.h"

class ORBEX_TK_UIBMMR_FRAME_MGR : public ORBEX_TK_REGWIN_FRAME_MGR {
public:
    ORBEX_TK_UIBMMR_FRAME_MGR();
};
