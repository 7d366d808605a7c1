// The rules of the TK CRAM flow (frame type TK_CRAM) that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_DR_DATA;           // parameter DRAS
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_ROW_IN_DRS;        // parameter CRAM_BIT_COUNT
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_MAP_PAIRS;         // argument RBF_TO_SOF_MAP, two-bit codes
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_S4_MASK;           // argument S4_4BIT_MASK
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_BIT_SWAPS;         // argument CRAM_BIT_SWAP_IDX
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_DRS_IN_ROW;        // parameter DRAS
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_CNOC_LENGTH_FITS;  // option CNOC_HDR_LEN, a warning
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_CNT_LENGTH_FITS;   // option CNT_HDR_LEN, a warning
