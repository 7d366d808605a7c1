// The device-database layer: records of loaded descriptions, enumeration look-ups,
// argument tables and the loaders. Each included header states its contract.
#pragma once

#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_record.h"
#include "platform/devdb/devdb_s4_records.h"
