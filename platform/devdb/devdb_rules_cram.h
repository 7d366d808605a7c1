// The rules of the CRAM geometry every CRAM flow reads, each stated once.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_ROW_PER_SOF_FRAME;   // argument CRAM_SOF_FRAME_TO_BS_FRAME_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_ROW_PER_BS_FRAME;    // argument CRAM_BS_FRAME_TO_SOF_FRAME_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_ROW_PER_RBF_BIT;     // argument EDCRC_TO_SOF_MAP
extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_BYTE_ROW_PER_FRAME;  // argument LUTRAM_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_BIT_ROW_PER_FRAME;   // argument MRAM_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_DRA_S4_INFO;         // argument DRA_S4_INFO
extern const DEVDB_REQ_RULE& DEVDB_RULE_CRAM_FRAME_FIELD_WORDS;   // frame header_size, check_size
