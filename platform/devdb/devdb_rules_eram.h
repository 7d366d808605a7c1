// The rules of the ERAM and TK ERAM managers that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_ERAM_ROW_PER_ROW;     // argument ERAM_SOF_FRAME_TO_BS_FRAME_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_ERAM_ROW_PER_BS_ROW;  // argument ERAM_BS_FRAME_TO_SOF_FRAME_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_TILE_ROWS;    // parameter ERAM_ROW_COUNT
