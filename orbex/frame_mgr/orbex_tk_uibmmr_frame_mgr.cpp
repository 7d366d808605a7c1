#include "orbex/frame_mgr/orbex_tk_uibmmr_frame_mgr.h"

#include <cstdint>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_tk_kmm_common.h"

namespace {

// The UIB's memory-mapped register pages: eight pages of 4 KiB from 0x2C000 on.
constexpr uint64_t FIRST_PAGE = 0x2C000;
constexpr uint64_t PAGE_BYTES = 0x1000;
constexpr uint32_t PAGES = 8;

}  // namespace

bool ORBEX_TK_UIBMMR_FRAME_MGR::init_frame_mgr() {
    m_frame_size =
        tk_kmm_init(ORBEX_REPORTING_FILE, *m_parent, ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULLPTR), m_headers);
    return true;
}

bool ORBEX_TK_UIBMMR_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    tk_kmm_restart(ORBEX_REPORTING_FILE, block, ORBEX_DATA_UIB_MMR);
    // The count follows the frames of the block, which process rebuilds from none.
    m_frame_count = 0;
    if (block->get_user_data(ORBEX_DATA_UIB_MMR) == nullptr) return true;
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_UIBMMR_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    const std::span<const uint8_t> image = tk_kmm_image(ORBEX_REPORTING_FILE, block, ORBEX_DATA_UIB_MMR);
    if (image.data() == nullptr) return true;
    if (block->get_parent() == nullptr) ORBEX_REPORT("gen != nullptr");
    tk_kmm_append_image_frames(ORBEX_REPORTING_FILE, *block, image, {FIRST_PAGE, PAGE_BYTES, m_frame_size, PAGES, {}});
    m_frame_count += PAGES;
    return true;
}
