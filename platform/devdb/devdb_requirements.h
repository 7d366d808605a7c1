// The description check's interface is exported (a host runs it before `process_pcfs`);
// the device database implements it here, behind the exported header.
#pragma once

#include "orbex/orbex_description_check.h"
