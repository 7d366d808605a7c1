// The rules of the TK sector-parameter manager (TK_FW_PARAMS) and the LSM records it builds
// (fw_type 0) that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_FW_PARAMS_NOT_SMALL_DEVICE;  // top device
extern const DEVDB_REQ_RULE& DEVDB_RULE_LSM_ELEMENTS_FOR_RECORDS;    // parameter ARRAY_TYPE
extern const DEVDB_REQ_RULE& DEVDB_RULE_LSM_MLAB_OFFSETS;            // argument IP_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_LSM_CLOCK_NETWORK;           // argument CLK_NTW_SEGMENTS
