// The 2D engine's set-up blobs as the device reads them: the block structure (width and
// row height of every CRAM IP type), the frame structure (the IP type of every position
// of a frame row) and the block bitmap (the codes of every IP row), and their copies.
#include <cstring>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "platform/devdb/devdb_limits.h"

namespace {

// Fields of a block-structure word: IP type + 1 in bits 0-3, IP bits in 4-15, frames per
// row in 16-31.
constexpr uint64_t BSTRUCT_BITS_LIMIT = 1u << 12;
constexpr uint64_t BSTRUCT_HEIGHT_LIMIT = 1u << 16;

// A nibble holds IP type + 1.
constexpr uint32_t NIBBLE_LIMIT = 0x10;

uint32_t copy_blob(const std::vector<uint8_t>& blob, uint8_t* dest) {
    if (blob.empty()) return 0;
    ORBEX_REQUIRE(dest != nullptr, "dest != NULL");
    std::memcpy(dest, blob.data(), blob.size());
    return static_cast<uint32_t>(blob.size());
}

}  // namespace

uint32_t ORBEX_TK_2D_ENGINE::block_struct_word(uint32_t ip_type) const {
    const uint64_t bytes = m_S4 ? m_ip_s4_sizes[ip_type] : uint64_t{m_ip_sizes[ip_type]} * m_WidthFactor;
    const uint64_t bits = bytes * 8;
    ORBEX_REQUIRE(bits < BSTRUCT_BITS_LIMIT,
                  orbex_sprintf("IP type %u of %u bits does not fit the block structure", ip_type, bits));
    return static_cast<uint32_t>((ip_type + 1) | bits << 4 | uint64_t{m_IpHeight} << 16);
}

void ORBEX_TK_2D_ENGINE::build_setup_blobs() {
    ORBEX_REQUIRE(m_IpHeight < BSTRUCT_HEIGHT_LIMIT,
                  orbex_sprintf("%u frames per row do not fit the block structure", m_IpHeight));
    // Words 0 to 14 describe the CRAM IP types; word 15 stays 0.
    m_BStruct.assign(BLOCK_STRUCT_SIZE, 0);
    for (uint32_t t = 0; t < TK_IP_TYPE_MAX; ++t) write_u32_le(block_struct_word(t), m_BStruct.data() + 4 * t);

    if (m_FrameStructLen != 0) {
        m_FrameStruct.assign(m_FrameStructLen, 0);
        for (size_t i = 0; i < m_IpList.size(); ++i) {
            const uint32_t nibble = tk_ip_entry_type(m_IpList[i]) + 1;
            ORBEX_REQUIRE(nibble < NIBBLE_LIMIT,
                          orbex_sprintf("IP %u of type %u has no frame-structure code", i, nibble - 1));
            ORBEX_REQUIRE(i / 2 < m_FrameStruct.size(),
                          orbex_sprintf("IP %u lies past the %u-byte frame structure", i, m_FrameStructLen));
            m_FrameStruct[i / 2] |= static_cast<uint8_t>(nibble << (4 * (i % 2)));
        }
    }

    const uint64_t bitmap_size = m_IsCram ? uint64_t{m_FrameStructLen} * m_NumRows : m_EramBbmSize;
    ORBEX_REQUIRE(bitmap_size <= UINT32_MAX,
                  orbex_sprintf("Block bitmap of %u rows by %u bytes exceeds 32 bits", m_NumRows, m_FrameStructLen));
    // The grid's rows come from BROW_SIZE (times the column blocks for ERAM): a count
    // the description states, and the bitmap takes room for every row.
    ORBEX_CHECK_LIMIT("2D engine grid rows", m_NumRows, DEVDB_MAX_COUNT);
    m_BBM.assign(bitmap_size, 0);
}

uint32_t ORBEX_TK_2D_ENGINE::copy_block_struct(uint8_t* dest) const {
    return copy_blob(m_BStruct, dest);
}

uint32_t ORBEX_TK_2D_ENGINE::copy_frame_struct(uint8_t* dest) const {
    return copy_blob(m_FrameStruct, dest);
}

uint32_t ORBEX_TK_2D_ENGINE::copy_block_bitmap(uint8_t* dest) const {
    return copy_blob(m_BBM, dest);
}
