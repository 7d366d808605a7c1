// The rules of the legacy CRAM flow (frame type LEGACY_CRAM, CRAM_ALGO 2) that no other row
// shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_BIT_COUNT;  // parameter CRAM_BIT_COUNT
extern const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_LUTRAM;     // argument LUTRAM_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_S4_MAP;     // argument S4_SOF_TO_RBF_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_LEGACY_S4_LISTS;   // argument S4_SOF_TO_RBF_MAP, with the S4 list
