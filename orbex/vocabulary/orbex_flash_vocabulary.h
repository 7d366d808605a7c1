// Flash device kinds, needed only by the CRAM frame managers of the flash families.
#pragma once

extern const char* const s_flash_device_names[3];
