// Module start-up: the module registration, the LSM-delay suffix maps and the
// fatal-error handler installed for each thread that uses the library.
#pragma once

#include <cstdint>
#include <map>
#include <string>

using ORBEX_SUFFIX_MAP = std::map<uint32_t, std::string>;

// Suffixes of the LSM_DELAY_WRITE value names, by device type and by family type.
extern const ORBEX_SUFFIX_MAP s_device_lsm_delay_suffixes;
extern const ORBEX_SUFFIX_MAP s_family_lsm_delay_suffixes;

// Ends the process on a termination request: the host's terminator callback when it
// has set one, else the fatal-error message on standard error and exit code 2.
void orbex_terminate_handler() noexcept;

// Installs the fatal-error handler for the calling thread once, when the host has
// switched fatal-error handling on. Entry points of the library call it.
void orbex_thread_setup();
