// The rules of the sector groups (the top description and each sector's block) that no
// other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_SPARE_ROWS;           // argument CRAM_SPARE_ROWS
extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_S4_FS_ROOM;           // argument SECTOR_S4_FS
extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_DR1_WHOLE_WORDS;      // parameter DRAS
extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_NOP_CNOC_ROWS;        // argument NOP_CNOC_ADDRESSES
extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_DESCRIPTOR_HEADS;     // settings block SECTOR_GROUP_HALF
extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_RECORD_HEADER_BYTES;  // settings block COMP_FRAME_HDR
extern const DEVDB_REQ_RULE& DEVDB_RULE_GROUP_ERAM_TEMPLATE_ROOM;   // settings block ERAM_HEADER
