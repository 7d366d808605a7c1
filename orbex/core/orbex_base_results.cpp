// The objects of the sector-array families that a generator hands to its host.
#include "orbex/core/orbex_base.h"
#include "orbex/group/orbex_tk_top_bitstream.h"

// The top bitstream needs nothing of the generator: the host owns it alone.
ORBEX_ITOP_BITSTREAM* ORBEX_GEN::create_top_bitstream() { return new ORBEX_TK_TOP_BITSTREAM(); }
