// Flash device kinds: a name table of the shared vocabulary in a header of its own,
// for the CRAM frame managers of the flash families. No operation reads it; it is kept
// so that the vocabulary names every kind the device database knows.
#pragma once

extern const char* const s_flash_device_names[3];
