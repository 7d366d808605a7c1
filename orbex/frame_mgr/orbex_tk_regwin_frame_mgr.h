// The frame manager of the TK register-window blocks (UIB MMR, IO VAMM, IO AHB): each
// cuts the block's register image (size in bits) into frames at fixed offsets, without
// packet headers, and differs from the others only in its table of windows. A window
// gives where its frames come from in the image, how far apart they are, how many bytes
// each holds and, where the frames are written to a bus, the bus address of the first
// one (frame i goes to address + i × step behind a 4-byte header segment).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "orbex/frame_mgr/orbex_frame_mgr_base.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"
#include "orbex/orbex_types.h"

// A step or length of this value is the frame size the block's description gives.
inline constexpr uint32_t TK_REGWIN_FRAME_SIZE = 0;

struct ORBEX_TK_REG_WINDOW {
    // The window's frame numbers: a ranged build picks the window by the first one, and a
    // whole build writes first to last (both included).
    uint32_t first_frame = 0;
    uint32_t last_frame = 0;
    uint64_t image_offset = 0;
    uint64_t step = TK_REGWIN_FRAME_SIZE;
    uint32_t length = TK_REGWIN_FRAME_SIZE;
    std::optional<uint32_t> address;
};

// How a manager reads its image and its windows.
enum class ORBEX_TK_REGWIN_BUILD {
    // A build writes the one window whole, whatever the range asked; the frame count
    // grows by the frames written.
    WHOLE_WINDOW,
    // process counts the whole frames the image holds (a last piece shorter than a frame
    // is not written); a build writes that many frames of the one window, whatever the
    // range asked.
    IMAGE_FRAMES,
    // A build writes frames first to last of the window whose first frame is `first`;
    // process writes every window whole; the frame count grows by the frames written.
    RANGED,
};

struct ORBEX_TK_REGWIN_LAYOUT {
    // The component file that the manager's internal errors name.
    const char* reporting_file = nullptr;
    ORBEX_BLOCK_DATA_TYPE slot{};
    ORBEX_TK_REGWIN_BUILD build = ORBEX_TK_REGWIN_BUILD::WHOLE_WINDOW;
    std::span<const ORBEX_TK_REG_WINDOW> windows;
};

class ORBEX_TK_REGWIN_FRAME_MGR : public ORBEX_FRAME_MGR_BASE {
public:
    explicit ORBEX_TK_REGWIN_FRAME_MGR(const ORBEX_TK_REGWIN_LAYOUT& layout) : m_layout(layout) {}

    // Rebuilds the block's frames; true when the block has no image. An image whose bit
    // count is not a whole number of 32-bit words is refused.
    bool process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) override;
    // Appends the frames of a window as the layout's build reads the range; always true.
    // The image must reach past the last frame; a ranged build needs last >= first and a
    // window that starts at first.
    bool partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config, uint32_t first, uint32_t last) override;
    // The frames built since the last process, or the whole frames of the image at the
    // last process when the build counts them.
    uint32_t get_number_of_potential_frames() override { return m_frame_count; }
    // Finds the CNOC and CNT header blocks in the generator of the sector's element block
    // (required, though these frames carry no headers) and reads the frame size.
    bool init_frame_mgr() override;

    // Bytes per frame: the frame description's core words × 4.
    uint32_t frame_size() const { return m_frame_size; }
    // CNOC header bytes plus CNT header bytes.
    uint32_t header_total() const { return m_headers.total(); }

private:
    // The window a build writes and how many of its frames.
    const ORBEX_TK_REG_WINDOW& window_of(uint32_t first) const;
    uint64_t frames_to_build(const ORBEX_TK_REG_WINDOW& window, uint32_t first, uint32_t last) const;

    ORBEX_TK_REGWIN_LAYOUT m_layout;
    ORBEX_TK_HEADERS m_headers;
    uint32_t m_frame_size = 0;
    uint32_t m_frame_count = 0;
};
