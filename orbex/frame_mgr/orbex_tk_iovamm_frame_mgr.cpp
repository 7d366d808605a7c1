#include "orbex/frame_mgr/orbex_tk_iovamm_frame_mgr.h"

#include <cstdint>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_tk_kmm_common.h"

namespace {

// The three windows of the IO block's VAMM space, by their first frame number.
constexpr uint32_t BASE_WINDOW = 0;
constexpr uint32_t BASE_PIECE_BYTES = 1024;
constexpr uint32_t LOW_WINDOW = 1;
constexpr uint64_t LOW_IMAGE_OFFSET = 0x400;
constexpr uint32_t LOW_ADDRESS = 0x400000;
constexpr uint32_t LOW_LAST_FRAME = 246;
constexpr uint32_t HIGH_WINDOW = 255;
constexpr uint64_t HIGH_IMAGE_OFFSET = 0x80400;
constexpr uint32_t HIGH_ADDRESS = 0x47F000;
constexpr uint32_t HIGH_LAST_FRAME = 256;

}  // namespace

bool ORBEX_TK_IOVAMM_FRAME_MGR::init_frame_mgr() {
    m_frame_size =
        tk_kmm_init(ORBEX_REPORTING_FILE, *m_parent, ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULLPTR), m_headers);
    return true;
}

bool ORBEX_TK_IOVAMM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    tk_kmm_restart(ORBEX_REPORTING_FILE, block, ORBEX_DATA_IO_VAMM);
    // The count follows the frames of the block, which process rebuilds from none.
    m_frame_count = 0;
    if (block->get_user_data(ORBEX_DATA_IO_VAMM) == nullptr) return true;
    const bool base = partial_process(block, config, BASE_WINDOW, BASE_WINDOW);
    const bool low = partial_process(block, config, LOW_WINDOW, LOW_LAST_FRAME);
    const bool high = partial_process(block, config, HIGH_WINDOW, HIGH_LAST_FRAME);
    return base || low || high;
}

bool ORBEX_TK_IOVAMM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first,
                                                uint32_t last) {
    if (block == nullptr) ORBEX_REPORT("block != nullptr");
    if (last < first) ORBEX_REPORT("end_frame >= start_frame");
    const std::span<const uint8_t> image = tk_kmm_image(ORBEX_REPORTING_FILE, block, ORBEX_DATA_IO_VAMM);
    if (image.data() == nullptr) return true;

    ORBEX_KMM_IMAGE_CUT cut;
    switch (first) {
    case BASE_WINDOW:
        cut = {0, BASE_PIECE_BYTES, BASE_PIECE_BYTES, 0, 0};
        break;
    case LOW_WINDOW:
        cut = {LOW_IMAGE_OFFSET, m_frame_size, m_frame_size, 0, LOW_ADDRESS};
        break;
    case HIGH_WINDOW:
        cut = {HIGH_IMAGE_OFFSET, m_frame_size, m_frame_size, 0, HIGH_ADDRESS};
        break;
    default:
        ORBEX_REPORT("false");
    }
    if (block->get_parent() == nullptr) ORBEX_REPORT("gen != nullptr");
    cut.count = uint64_t{last} - first + 1;
    tk_kmm_append_image_frames(ORBEX_REPORTING_FILE, *block, image, cut);
    m_frame_count += static_cast<uint32_t>(cut.count);
    return true;
}
