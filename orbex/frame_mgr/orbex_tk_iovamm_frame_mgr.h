// The frame manager of TK IO VAMM blocks (frame type TK_IO_VAMM). The block's register
// image (slot ORBEX_DATA_IO_VAMM, size in bits) covers three address windows of the IO
// block; each frame holds one piece of a window behind a 4-byte header segment with the
// piece's bus address, without packet headers. The window is chosen by the first frame
// number of a partial build:
// - 0: 1 KiB pieces from image offset 0, at bus address 0 on;
// - 1: frame-size pieces from image offset 0x400, at bus address 0x400000 on;
// - 255: frame-size pieces from image offset 0x80400, at bus address 0x47F000 on.
// A whole build writes frame 0, frames 1 to 246 and frames 255 and 256.
#pragma once

#include "orbex/frame_mgr/orbex_tk_regwin_frame_mgr.h"

class ORBEX_TK_IOVAMM_FRAME_MGR : public ORBEX_TK_REGWIN_FRAME_MGR {
public:
    ORBEX_TK_IOVAMM_FRAME_MGR();
};
