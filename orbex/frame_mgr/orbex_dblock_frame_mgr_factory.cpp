// The data block's frame-manager factory: the frame type of the block's frame
// description selects the manager class. A frame type whose manager this build lacks
// is refused rather than given a manager that would silently build nothing.
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame_mgr.h"
#include "orbex/frame_mgr/orbex_bram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_dummy_frame_mgr.h"
#include "orbex/frame_mgr/orbex_dyn_pad_frame_mgr.h"
#include "orbex/frame_mgr/orbex_eram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_iocsr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_legacy_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_bbus_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_cram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_csr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_eram_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ext_file_mgr.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_hnockmm_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ioahb_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_iovamm_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_regscan_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_ssm_params_mgr.h"
#include "orbex/frame_mgr/orbex_tk_uib_csr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_tk_uibmmr_frame_mgr.h"
#include "orbex/frame_mgr/orbex_wx_cram_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

// Maps a frame type to a new manager that the caller owns. Each call builds a fresh object, so no
// two blocks share a manager's state.
std::unique_ptr<ORBEX_FRAME_MGR> make_frame_mgr(uint32_t frame_type) {
    switch (frame_type) {
    case DEVDB_FRAME_CRAM:
        return std::make_unique<ORBEX_CRAM_FRAME_MGR>();
    case DEVDB_FRAME_IOCSR:
        return std::make_unique<ORBEX_IOCSR_FRAME_MGR>();
    case DEVDB_FRAME_WX_CRAM:
        return std::make_unique<ORBEX_WX_CRAM_FRAME_MGR>();
    case DEVDB_FRAME_LEGACY_CRAM:
        return std::make_unique<ORBEX_LEGACY_CRAM_FRAME_MGR>();
    case DEVDB_FRAME_ERAM:
        return std::make_unique<ORBEX_ERAM_FRAME_MGR>();
    case DEVDB_FRAME_DYN_OB_PAD:
        return std::make_unique<ORBEX_DYN_OB_PAD_FRAME_MGR>();
    case DEVDB_FRAME_TK_CRAM:
        return std::make_unique<ORBEX_TK_CRAM_FRAME_MGR>();
    case DEVDB_FRAME_TK_ERAM:
        return std::make_unique<ORBEX_TK_ERAM_FRAME_MGR>();
    case DEVDB_FRAME_TK_BBUS:
        return std::make_unique<ORBEX_TK_BBUS_FRAME_MGR>();
    case DEVDB_FRAME_TK_CSR:
        return std::make_unique<ORBEX_TK_CSR_FRAME_MGR>();
    case DEVDB_FRAME_TK_UIB_CSR:
        return std::make_unique<ORBEX_TK_UIB_CSR_FRAME_MGR>();
    case DEVDB_FRAME_TK_EXT_FILE:
        return std::make_unique<ORBEX_TK_EXT_FILE_MGR>();
    case DEVDB_FRAME_TK_FW_FILE:
        return std::make_unique<ORBEX_TK_FW_FILE_MGR>();
    case DEVDB_FRAME_TK_FW_PARAMS:
        return std::make_unique<ORBEX_TK_SSM_PARAMS_MGR>();
    case DEVDB_FRAME_TK_REGSCAN:
        return std::make_unique<ORBEX_TK_REGSCAN_FRAME_MGR>();
    case DEVDB_FRAME_TK_HIP_KMM:
        return std::make_unique<ORBEX_TK_HIPKMM_FRAME_MGR>();
    // Both HNOC frame types are served by the same manager class.
    case DEVDB_FRAME_TK_HNOC_KMM:
    case DEVDB_FRAME_TK_HNOC_AXI4LITE:
        return std::make_unique<ORBEX_TK_HNOCKMM_FRAME_MGR>();
    case DEVDB_FRAME_TK_UIB_MMR:
        return std::make_unique<ORBEX_TK_UIBMMR_FRAME_MGR>();
    case DEVDB_FRAME_TK_IO_VAMM:
        return std::make_unique<ORBEX_TK_IOVAMM_FRAME_MGR>();
    case DEVDB_FRAME_TK_IO_AHB:
        return std::make_unique<ORBEX_TK_IOAHB_FRAME_MGR>();
    case DEVDB_FRAME_BRAM_XCVR:
        return std::make_unique<ORBEX_BRAM_FRAME_MGR>();
    // The two ESRAM block-bus types are accepted, but they get the manager whose operations do
    // nothing, so such a block keeps no frames.
    case DEVDB_FRAME_QB_ESRAM_BBUS:
    case DEVDB_FRAME_JB_ESRAM_BBUS:
        return std::make_unique<ORBEX_DUMMY_FRAME_MGR>();
    // Any type without a case here, even one the vocabulary names, goes to ORBEX_REPORT with
    // "Unsupported Dynamic Block".
    default:
        ORBEX_REPORT("Unsupported Dynamic Block");
    }
}

}  // namespace

// Binds the new manager to this block before handing it out, so the manager can reach its block
// when its init_frame_mgr runs.
std::unique_ptr<ORBEX_FRAME_MGR> ORBEX_DBLOCK::get_a_frame_manager(uint32_t type) {
    std::unique_ptr<ORBEX_FRAME_MGR> mgr = make_frame_mgr(type);
    // The dummy manager ignores this call, and its get_parent keeps returning null.
    mgr->set_parent(this);
    return mgr;
}
