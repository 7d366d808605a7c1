// The rule every packet-header settings block shares, wherever a manager or a sector
// group copies it into what it builds.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_PACKET_HEADER_BYTES;  // settings blocks CNOC_HEADER, CNT_HEADER,
                                                              // ERAM_HEADER, BBUS_HEADER
