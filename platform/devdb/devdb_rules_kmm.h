// The rules of the TK hard-IP KMM manager that no other row shares.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_KMM2_FRAME_ROOM;  // frame core_size
