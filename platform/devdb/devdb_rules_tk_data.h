// The rules that keep a TK block's data image, and the TK CSR chain array, inside the 32
// bits their size entries count.
#pragma once

#include "platform/devdb/devdb_requirement_rule.h"

extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_CSR_DATA_BITS;    // parameter CSR_OFFSETS
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_CSR_ARRAY_BYTES;  // frame core_size of a TK CSR block
extern const DEVDB_REQ_RULE& DEVDB_RULE_BBUS_DATA_BITS;      // argument BBUS_CHAIN_SIZES, at the element block
extern const DEVDB_REQ_RULE& DEVDB_RULE_TK_ERAM_IMAGE_BITS;  // parameter ERAM_ROW_COUNT
