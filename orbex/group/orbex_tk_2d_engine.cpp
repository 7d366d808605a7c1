/*
 * Defines the engine's destructor; hash_sector only reports that hashing is unavailable.
 */
#include "orbex/group/orbex_tk_2d_engine.h"

#include "orbex/core/orbex_error.h"

ORBEX_TK_2D_ENGINE::~ORBEX_TK_2D_ENGINE() = default;

void ORBEX_TK_2D_ENGINE::hash_sector() { ORBEX_REPORT("ORBEX_TK_2D_ENGINE::hash_sector is not available in this build"); }
