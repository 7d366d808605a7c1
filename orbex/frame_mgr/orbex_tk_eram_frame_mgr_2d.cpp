// Where a TK ERAM block gets its 2D engine. The engine of ERAM kind is not part of this
// build yet: a block that asks for one ends the run here, until the engine plugs in.
#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_tk_eram_frame_mgr.h"
#include "orbex/group/orbex_tk_2d_engine.h"

std::unique_ptr<ORBEX_TK_2D_ENGINE> ORBEX_TK_ERAM_FRAME_MGR::make_2d_engine(ORBEX_DBLOCK& /*block*/) {
    ORBEX_REPORT("The ERAM 2D engine (ORBEX_TK_2D_ENGINE) is not available in this build");
}
