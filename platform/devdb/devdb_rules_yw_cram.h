// The rules of the YW CRAM flow (frame type CRAM, CRAM_ALGO 0) that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_DRAS;               // parameter DRAS
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_EC_BITS;            // parameter DRAS, with the EC signatures
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_DRA_BIT_INFO;       // argument DRA_BIT_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_FRAME_BITS;         // argument RBF_TO_SOF_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_S4_LISTED;          // argument DRA_S4_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_ADDRLINES_REORDER;  // argument LUTRAM_REMAP_ADDRLINES
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_ADDRLINES_INFO;     // argument LUTRAM_REMAP_ADDRLINES
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_DATALINES_REORDER;  // argument LUTRAM_DATALINES
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_DATALINES_INFO;     // argument LUTRAM_DATALINES
extern const DEVDB_REQ_RULE& DEVDB_RULE_YW_EDCRC_IN_FRAME;     // argument SOF_TO_EDCRC_MAP
