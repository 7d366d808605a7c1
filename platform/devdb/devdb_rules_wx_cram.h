// The rules of the WX CRAM flow (frame type WX_CRAM, CRAM_ALGO 1) that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_WX_DR_SEGMENTS;  // parameter DRAS
extern const DEVDB_REQ_RULE& DEVDB_RULE_WX_REAL_BITS;    // argument PHANTOMLESS_MAP
