// The rules of a description pair as a whole that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_PAIR_HAS_PARAMETERS;     // device parameters
extern const DEVDB_REQ_RULE& DEVDB_RULE_PAIR_DEVICE_OPTIONS;     // device options
extern const DEVDB_REQ_RULE& DEVDB_RULE_PAIR_SAME_WIDTH_AS_TOP;  // a packet-header option of a sector
