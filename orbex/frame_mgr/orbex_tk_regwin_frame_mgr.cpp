/*
 * Builds a register-window block's frames by cutting its register image at the offsets its
 * layout's windows give. The layout's build kind decides how the requested range and the frame
 * count are read. init_frame_mgr must run first to set the frame size, which replaces any window
 * step or length given as TK_REGWIN_FRAME_SIZE. process restarts the block, then builds once, or
 * once per window in ranged mode. partial_process hands the chosen window and its resolved sizes
 * to tk_kmm_append_image_frames.
 */
#include "orbex/frame_mgr/orbex_tk_regwin_frame_mgr.h"

#include <cstdint>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/frame_mgr/orbex_tk_kmm_common.h"
#include "platform/base/msg_internal_error.h"

// Every check reports as the manager whose table drives this one.
#define REGWIN_REPORT(text) ::MSG_INTERNAL_ERROR::report((text), ORBEX_MODULE, m_layout.reporting_file, __LINE__)
#define REGWIN_REQUIRE(cond, text) ORBEX_REQUIRE_AS(m_layout.reporting_file, __LINE__, cond, text)
#define REGWIN_CHECK(cond) REGWIN_REQUIRE(cond, #cond)

bool ORBEX_TK_REGWIN_FRAME_MGR::init_frame_mgr() {
    const ORBEX_GEN& gen = orbex_init_generator(m_parent, ORBEX_INIT_TEXTS_NULLPTR, m_layout.reporting_file, __LINE__);
    m_frame_size = tk_kmm_init(m_layout.reporting_file, *m_parent, gen, m_headers);
    return true;
}

bool ORBEX_TK_REGWIN_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    tk_kmm_restart(m_layout.reporting_file, block, m_layout.slot);
    m_frame_count = 0;
    if (m_layout.build == ORBEX_TK_REGWIN_BUILD::IMAGE_FRAMES) {
        // Whole frames only; without a frame size there are none (building refuses it).
        const uint64_t frame_bits = uint64_t{m_frame_size} * 8;
        m_frame_count =
            frame_bits == 0 ? 0 : static_cast<uint32_t>(block->get_user_data_size(m_layout.slot) / frame_bits);
    }
    if (block->get_user_data(m_layout.slot) == nullptr) return true;
    // Non-ranged builds ignore the range, so one call with 0, 0 is enough.
    if (m_layout.build != ORBEX_TK_REGWIN_BUILD::RANGED) return partial_process(block, config, 0, 0);
    bool built = false;
    for (const ORBEX_TK_REG_WINDOW& window : m_layout.windows) {
        // The call sits outside the ||, so every window is built even after another has succeeded.
        // With no windows, process returns false.
        const bool window_built = partial_process(block, config, window.first_frame, window.last_frame);
        built = built || window_built;
    }
    return built;
}

bool ORBEX_TK_REGWIN_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first,
                                                uint32_t last) {
    if (m_layout.build == ORBEX_TK_REGWIN_BUILD::RANGED) {
        REGWIN_CHECK(block != nullptr);
        REGWIN_REQUIRE(last >= first, "end_frame >= start_frame");
    }
    const std::span<const uint8_t> image = tk_kmm_image(m_layout.reporting_file, block, m_layout.slot);
    if (image.data() == nullptr) return true;
    const ORBEX_TK_REG_WINDOW& window = window_of(first);
    REGWIN_REQUIRE(block->get_parent() != nullptr, "gen != nullptr");

    const uint64_t count = frames_to_build(window, first, last);
    const ORBEX_KMM_IMAGE_CUT cut{window.image_offset, window.step == TK_REGWIN_FRAME_SIZE ? m_frame_size : window.step,
                                  window.length == TK_REGWIN_FRAME_SIZE ? m_frame_size : window.length, count,
                                  window.address};
    tk_kmm_append_image_frames(m_layout.reporting_file, *block, image, cut);
    // IMAGE_FRAMES keeps the count that process set; the other builds add what this call wrote.
    if (m_layout.build != ORBEX_TK_REGWIN_BUILD::IMAGE_FRAMES) m_frame_count += static_cast<uint32_t>(count);
    return true;
}

const ORBEX_TK_REG_WINDOW& ORBEX_TK_REGWIN_FRAME_MGR::window_of(uint32_t first) const {
    REGWIN_REQUIRE(!m_layout.windows.empty(), "!windows.empty()");
    if (m_layout.build != ORBEX_TK_REGWIN_BUILD::RANGED) return m_layout.windows.front();
    for (const ORBEX_TK_REG_WINDOW& window : m_layout.windows) {
        // A ranged build must match a window's first frame exactly; a first frame that starts no
        // window is reported as an internal error.
        if (window.first_frame == first) return window;
    }
    REGWIN_REPORT("false");
}

uint64_t ORBEX_TK_REGWIN_FRAME_MGR::frames_to_build(const ORBEX_TK_REG_WINDOW& window, uint32_t first,
                                                    uint32_t last) const {
    switch (m_layout.build) {
    case ORBEX_TK_REGWIN_BUILD::IMAGE_FRAMES:
        // The count is the one process made: an image handed over since must still hold it.
        return m_frame_count;
    case ORBEX_TK_REGWIN_BUILD::RANGED:
        // Widened before subtracting, so first 0 and last UINT32_MAX count 2^32 frames without
        // wrapping; first 3 and last 5 give 3.
        return uint64_t{last} - first + 1;
    case ORBEX_TK_REGWIN_BUILD::WHOLE_WINDOW:
        break;
    }
    return uint64_t{window.last_frame} - window.first_frame + 1;
}
