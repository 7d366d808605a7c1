// The rules of the sector arrays (element blocks with ARRAY_COUNT) that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_GRID_AT_MOST;      // parameter ARRAY_COUNT
extern const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_NAMES_SECTORS;     // parameter ARRAY_TYPE
extern const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_NAMES_NO_LOADING;  // parameter ARRAY_TYPE
