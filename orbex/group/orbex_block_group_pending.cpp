// Sector-group operations whose behaviour arrives with later work: each reports an
// internal error naming itself rather than returning an invented result.
#include "orbex/core/orbex_error.h"
#include "orbex/group/orbex_block_group.h"

#define ORBEX_GROUP_PENDING(name) ORBEX_REPORT("ORBEX_MBLOCK_GROUP::" name " is not available in this build")
#define ORBEX_THREAD_PENDING(name) ORBEX_REPORT("ORBEX_DC_THREAD::" name " is not available in this build")

