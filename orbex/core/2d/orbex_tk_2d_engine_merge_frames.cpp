// How the 2D engine reads its block's frames while it merges: each frame is checked to
// hold the IPs of a frame row before any IP byte is read from it.
#include <cstdint>
#include <span>
#include <string>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

void check_holds_ips(uint32_t index, uint64_t frame_bytes, uint64_t row_bytes) {
    ORBEX_REQUIRE(row_bytes <= frame_bytes,
                  orbex_sprintf("Frame %u holds %u bytes; its IPs span %u", index, frame_bytes, row_bytes));
}

}  // namespace

std::span<const uint8_t> ORBEX_TK_2D_ENGINE::frame_view(uint32_t index) const {
    ORBEX_REQUIRE(m_blk != nullptr, "m_blk != NULL");
    const uint8_t* data = m_blk->get_frame_data_ptr(index);
    ORBEX_REQUIRE(data != nullptr, "frame_data != NULL");
    // get_frame_data_ptr hands out the frame's first own segment.
    const uint64_t size = m_blk->get_frame_at(index)->m_segments.front()->m_size;
    check_holds_ips(index, size, m_RowBytes);
    return {data, static_cast<size_t>(size)};
}

void ORBEX_TK_2D_ENGINE::copy_frame(uint32_t index, std::span<uint8_t> dest, const char* failure) const {
    ORBEX_REQUIRE(m_blk != nullptr, "m_blk != NULL");
    const uint32_t size = m_blk->get_frame_size(index);
    ORBEX_REQUIRE(size <= dest.size(), orbex_sprintf("Frame %u of %u bytes does not fit its %u-byte buffer", index,
                                                     size, static_cast<uint64_t>(dest.size())));
    ORBEX_REQUIRE(m_blk->get_frame_data(index, dest.data()) != 0,
                  failure != nullptr ? std::string(failure) : orbex_sprintf("Frame %u gave no data", index));
    check_holds_ips(index, size, m_RowBytes);
}
