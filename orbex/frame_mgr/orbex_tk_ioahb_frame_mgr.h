// The frame manager of TK IO AHB blocks (frame type TK_IO_AHB). The block's register
// image (slot ORBEX_DATA_IO_AHB, size in bits) is the IO block's AHB space from bus
// address 0x47B000 on; it is cut into whole frames of frame-size bytes, each behind a
// 4-byte header segment with its bus address, without packet headers. A last piece
// shorter than a frame is not written.
#pragma once

#include "orbex/frame_mgr/orbex_tk_regwin_frame_mgr.h"

class ORBEX_TK_IOAHB_FRAME_MGR : public ORBEX_TK_REGWIN_FRAME_MGR {
public:
    ORBEX_TK_IOAHB_FRAME_MGR();
};
