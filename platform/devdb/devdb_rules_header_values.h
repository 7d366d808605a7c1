// The values the TK managers write into packet-header fields that the description
// determines. The writers cut a value to its field without error, so a field too narrow
// runs but carries a wrong value: these rules are warnings.
#pragma once

#include <cstdint>

#include "platform/devdb/devdb_requirement_rule.h"

// What is wrong with a header field of `option` that must hold `value`, as `writers` write
// it; nothing when it fits.
DEVDB_REQ_PROBLEM devdb_field_holds(const DEVDB_OB_DATA& option, uint64_t value, const char* writers);

extern const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_CNOC_X_FITS;  // option CNOC_HDR_X, a warning
extern const DEVDB_REQ_RULE& DEVDB_RULE_SECTOR_CNOC_Y_FITS;  // option CNOC_HDR_Y, a warning
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_SIZE_FITS;   // option ERAM_HDR_SIZE, a warning
