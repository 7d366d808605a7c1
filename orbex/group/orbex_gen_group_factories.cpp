// The objects of the sector-array families that a generator hands to its host. The
// generator declares these factories; they are defined here because the group and the
// top bitstream sit a layer above it, so the generator's own sources never see them.
#include "orbex/core/orbex_gen.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_tk_top_bitstream.h"

// The group reads this generator's options and header blocks now and keeps a pointer
// to it, so the generator must outlive the group; the host owns the group.
ORBEX_IMBLOCK_GROUP* ORBEX_GEN::create_group() {
    return new ORBEX_MBLOCK_GROUP(this);
}

// The top bitstream needs nothing of the generator: the host owns it alone.
ORBEX_ITOP_BITSTREAM* ORBEX_GEN::create_top_bitstream() {
    return new ORBEX_TK_TOP_BITSTREAM();
}
