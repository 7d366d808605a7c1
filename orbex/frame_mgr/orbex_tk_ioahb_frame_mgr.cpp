#include "orbex/frame_mgr/orbex_tk_ioahb_frame_mgr.h"

#include <cstdint>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_tk_kmm_common.h"

namespace {

// The bus address of the AHB space's first byte.
constexpr uint32_t AHB_ADDRESS = 0x47B000;

}  // namespace

bool ORBEX_TK_IOAHB_FRAME_MGR::init_frame_mgr() {
    m_frame_size =
        tk_kmm_init(ORBEX_REPORTING_FILE, *m_parent, ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULLPTR), m_headers);
    return true;
}

bool ORBEX_TK_IOAHB_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    tk_kmm_restart(ORBEX_REPORTING_FILE, block, ORBEX_DATA_IO_AHB);
    // Whole frames only; without a frame size there are none (building refuses it).
    const uint64_t frame_bits = uint64_t{m_frame_size} * 8;
    m_frame_count =
        frame_bits == 0 ? 0 : static_cast<uint32_t>(block->get_user_data_size(ORBEX_DATA_IO_AHB) / frame_bits);
    if (block->get_user_data(ORBEX_DATA_IO_AHB) == nullptr) return true;
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_IOAHB_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    const std::span<const uint8_t> image = tk_kmm_image(ORBEX_REPORTING_FILE, block, ORBEX_DATA_IO_AHB);
    if (image.data() == nullptr) return true;
    if (block->get_parent() == nullptr) ORBEX_REPORT("gen != nullptr");
    // The count is the one process made: an image handed over since must still hold it.
    tk_kmm_append_image_frames(ORBEX_REPORTING_FILE, *block, image,
                               {0, m_frame_size, m_frame_size, m_frame_count, AHB_ADDRESS});
    return true;
}
