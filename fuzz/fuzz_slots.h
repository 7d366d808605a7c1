// The configuration-data slots that the frame manager of each frame type reads, so a
// fuzz target can hand a data block its data where the block's manager looks for it.
#pragma once

#include <cstdint>
#include <vector>

#include "orbex/orbex_types.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace fuzz {

// Empty for frame types whose manager reads no slot (firmware files, sector
// parameters, the option-bit pad and the managers that build no frames).
inline std::vector<ORBEX_BLOCK_DATA_TYPE> slots_read_by(uint32_t frame_type) {
    switch (frame_type) {
    case DEVDB_FRAME_CRAM:
    case DEVDB_FRAME_WX_CRAM:
    case DEVDB_FRAME_LEGACY_CRAM:
    case DEVDB_FRAME_TK_CRAM:
        return {ORBEX_DATA_CRAM};
    case DEVDB_FRAME_ERAM:
    case DEVDB_FRAME_TK_ERAM:
        return {ORBEX_DATA_ERAM};
    case DEVDB_FRAME_IOCSR:
        return {ORBEX_DATA_MCU, ORBEX_DATA_CSR};
    case DEVDB_FRAME_TK_CSR:
    case DEVDB_FRAME_TK_UIB_CSR:
        return {ORBEX_DATA_CSR};
    case DEVDB_FRAME_TK_BBUS:
        return {ORBEX_DATA_BBUS};
    case DEVDB_FRAME_TK_REGSCAN:
        return {ORBEX_DATA_REGSCAN};
    case DEVDB_FRAME_TK_HIP_KMM:
        return {ORBEX_DATA_HIP_KMM};
    case DEVDB_FRAME_BRAM_XCVR:
        return {ORBEX_DATA_BRAM};
    case DEVDB_FRAME_TK_HNOC_KMM:
    case DEVDB_FRAME_TK_HNOC_AXI4LITE:
        return {ORBEX_DATA_HNOC};
    case DEVDB_FRAME_TK_UIB_MMR:
        return {ORBEX_DATA_UIB_MMR};
    case DEVDB_FRAME_TK_IO_VAMM:
        return {ORBEX_DATA_IO_VAMM};
    case DEVDB_FRAME_TK_IO_AHB:
        return {ORBEX_DATA_IO_AHB};
    default:
        return {};
    }
}

}  // namespace fuzz
