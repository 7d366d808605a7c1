// Where a TK ERAM block gets its 2D engine: one of ERAM kind, whose grid has a row per
// block row and ERAM column block.
#include "orbex/frame_mgr/orbex_tk_eram_frame_mgr.h"

#include "orbex/core/2d/orbex_tk_2d_engine.h"

std::unique_ptr<ORBEX_TK_2D_ENGINE> ORBEX_TK_ERAM_FRAME_MGR::make_2d_engine(ORBEX_DBLOCK& block) {
    return std::make_unique<ORBEX_TK_2D_ENGINE>(&block, false);
}
