// Result codes, output formats and configuration-data slots of the exported interface.
#pragma once

#include <cstdint>

// Result of description loading (`ORBEX_IGEN::process_pcfs`) and of the option-bit
// writer (`ORBEX_IBLOCK::write_option_bits`). Everything else that goes wrong in those
// calls is an internal error (orbex/orbex_internal_error.h).
enum ORBEX_ERROR_CODE : int32_t {
    ORBEX_NO_ERROR = 0,
    // Neither the family file nor its name with ".ddb" appended exists; nothing loaded.
    ORBEX_ERR_FAMILY_FILE_MISSING = 1,
    // The value has more bits than its option; nothing written.
    ORBEX_ERR_OPTION_TOO_WIDE = 5,
    // The block has no such option in that dynamic value; nothing written.
    ORBEX_ERR_OPTION_NOT_FOUND = 6,
    // A data block's frame manager could not be set up; later data blocks are left
    // without one.
    ORBEX_ERR_FRAME_MGR_INIT = 7,
};

// Formats of dumps and written files.
enum ORBEX_OUTPUT_FORMAT : int32_t {
    ORBEX_OUTPUT_HEX = 1,     // hexadecimal text, one 16-bit word per line
    ORBEX_OUTPUT_BINARY = 2,  // raw bytes
    ORBEX_OUTPUT_BITS = 3,    // bit text
};

// The configuration-data slots of a data block (`ORBEX_IBLOCK::set_data`), with the
// frame managers that read them. Every slot's size counts bits, bit k being bit k mod 8
// of byte k / 8.
enum ORBEX_BLOCK_DATA_TYPE : uint32_t {
    ORBEX_DATA_CRAM = 0,      // CRAM image of every flow; TK CRAM also reads the second pointer
    ORBEX_DATA_ERAM = 1,      // ERAM and TK ERAM image
    ORBEX_DATA_MCU = 2,       // IOCSR manager: MCU bits
    ORBEX_DATA_CSR = 3,       // IOCSR bits; TK CSR and UIB CSR chain data
    ORBEX_DATA_BBUS = 4,      // TK block-bus chain data
    ORBEX_DATA_SLOT5 = 5,     // read by no manager
    ORBEX_DATA_SLOT6 = 6,     // read by no manager
    ORBEX_DATA_REGSCAN = 7,   // TK register-scan data
    ORBEX_DATA_HIP_KMM = 8,   // hard-IP register image
    ORBEX_DATA_BRAM = 9,      // transceiver-memory (BRAM, XCVR) data
    ORBEX_DATA_HNOC = 10,     // hard network-on-chip register image
    ORBEX_DATA_UIB_MMR = 11,  // UIB memory-mapped registers
    ORBEX_DATA_IO_VAMM = 12,  // IO VAMM registers
    ORBEX_DATA_IO_AHB = 13,   // IO AHB registers
};
constexpr uint32_t ORBEX_BLOCK_DATA_TYPE_COUNT = 14;
