// INI configuration.
//
// Contract: values come from the INI file named by the environment variable
// ORBEX_INI, else from ./orbex.ini when that file exists; the file is read once, on
// the first look-up. Lines are `key=value`; `#` and `;` start comments; blank lines
// are ignored. A malformed line is reported on standard error with file and line and
// otherwise ignored. An absent key gives the caller's default.
#pragma once

#include <string>

#include "platform/base/korlan_types.h"

// The integer value of `key` (decimal, or hexadecimal with 0x), else `default_value`.
int cfg_get_int_value(const char* key, int default_value);

// The integer of the environment variable `variable` when it is set and not empty
// (written as an INI integer; any other text is reported on standard error and
// ignored), else cfg_get_int_value(key, default_value).
int cfg_get_env_int_value(const char* variable, const char* key, int default_value);

// The switch `key` (on/off, true/false, 1/0, any case), else `default_value`.
KORLAN_BOOL cfg_is_on(const char* key, bool default_value);

// In-process overrides, for tests and hosts: a value set here wins over the file.
void cfg_set_override(const std::string& key, const std::string& value);
void cfg_clear_overrides();

// Forgets the parsed file so the next look-up reads it again.
void cfg_reload();
