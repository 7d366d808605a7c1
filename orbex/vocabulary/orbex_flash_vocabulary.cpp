/*
 * Three flash device names, indexed from 0 with no empty row.
 */
#include "orbex/vocabulary/orbex_flash_vocabulary.h"

const char* const s_flash_device_names[3] = {"SFL FLASH", "HPS SPI", "HPS NAND"};
