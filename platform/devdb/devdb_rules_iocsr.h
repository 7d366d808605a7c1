// The rules of the IOCSR and option-bit pad managers, whose frames take their length from
// the CRAM frame, that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_IOCSR_SEGMENTS;     // parameter IOCSR_CFF
extern const DEVDB_REQ_RULE& DEVDB_RULE_IOCSR_FRAME_COUNT;  // parameter IOCSR_CFF, with MCU_CFF
extern const DEVDB_REQ_RULE& DEVDB_RULE_MCU_SEGMENTS;       // parameter MCU_CFF
extern const DEVDB_REQ_RULE& DEVDB_RULE_IOCSR_CORE;         // frame core_size
extern const DEVDB_REQ_RULE& DEVDB_RULE_PAD_ROOM;           // settings block OPTION_BITS
