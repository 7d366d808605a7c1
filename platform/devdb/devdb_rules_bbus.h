// The rules of the TK block-bus manager that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_CLOCK_NETWORK;     // argument CLK_NTW_SEGMENTS
extern const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_ROWS_FOR_SECTORS;  // argument BBUS_CHAIN_SIZES, at the element block
