// Records from a validated description file: every load builds fresh records, so the
// library may change one description's values without touching another's.
#pragma once

#include <memory>
#include <string>

#include "platform/devdb/devdb.pb.h"
#include "platform/devdb/devdb_info.h"

// `description` must have passed devdb_validate. With `fake_s4` the device section does
// not build its own S4 list (a borrowed one is installed later).
std::unique_ptr<DEVDB_INFO> devdb_make_info(const devdb::Description& description, const std::string& source,
                                            bool fake_s4);
