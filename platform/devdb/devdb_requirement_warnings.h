// What loads and runs but is almost certainly not meant: findings marked as warnings,
// which a host shows and goes on.
#pragma once

#include <vector>

#include "orbex/orbex_mgr_param.h"
#include "platform/devdb/devdb_requirement_scene.h"

// The warnings of one loaded description pair, in description order.
void devdb_requirement_warnings(const DEVDB_REQ_DESCRIPTION& description, const ORBEX_MGR_PARAM& options,
                                std::vector<DEVDB_FINDING>& findings);

// The text of the warnings in the reference (docs/flow-requirements.md).
const char* devdb_requirement_warnings_text();
