// Result codes, output formats and configuration-data slots of the exported interface.
#pragma once

#include <cstdint>

// Result of description loading, sector set-up and the option-bit writers.
enum ORBEX_ERROR_CODE : int32_t {
    ORBEX_NO_ERROR = 0,
    ORBEX_ERR_FAMILY_FILE_MISSING = 1,
    ORBEX_ERR_OPTION_TOO_WIDE = 5,
    ORBEX_ERR_OPTION_NOT_FOUND = 6,
    ORBEX_ERR_FRAME_MGR_INIT = 7,
};

// Formats of dumps and written files.
enum ORBEX_OUTPUT_FORMAT : int32_t {
    ORBEX_OUTPUT_HEX = 1,     // hexadecimal text, one 16-bit word per line
    ORBEX_OUTPUT_BINARY = 2,  // raw bytes
    ORBEX_OUTPUT_BITS = 3,    // bit text
};

// The configuration-data slots of a data block.
enum ORBEX_BLOCK_DATA_TYPE : uint32_t {
    ORBEX_DATA_CRAM = 0,
    ORBEX_DATA_ERAM = 1,
    ORBEX_DATA_MCU = 2,
    ORBEX_DATA_CSR = 3,
    ORBEX_DATA_BBUS = 4,
    ORBEX_DATA_SLOT5 = 5,
    ORBEX_DATA_SLOT6 = 6,
    ORBEX_DATA_REGSCAN = 7,
    ORBEX_DATA_HIP_KMM = 8,
    ORBEX_DATA_BRAM = 9,
    ORBEX_DATA_HNOC = 10,
    ORBEX_DATA_UIB_MMR = 11,
    ORBEX_DATA_IO_VAMM = 12,
    ORBEX_DATA_IO_AHB = 13,
};
constexpr uint32_t ORBEX_BLOCK_DATA_TYPE_COUNT = 14;
