// The 2D engine's part in building the shared libraries: library sizes, candidate
// counts gathered into the top engine, the choice of the next library, its extraction
// from an IP row and the marking of the IP rows that equal it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// Libraries are laid out in whole 64-bit words.
constexpr uint64_t LIB_ALIGN = 8;

// IP types whose IP rows are counted as library candidates.
constexpr uint32_t CANDIDATE_TYPES[] = {0, 1, 2, 3, TK_IP_TYPE_ERAM};

}  // namespace

uint32_t ORBEX_TK_2D_ENGINE::get_lib_size(uint32_t ip_type) const {
    const uint32_t width = ip_width(ip_type);
    // An ERAM library is one unpadded slice; a CRAM library one padded slice per frame of a row.
    const uint64_t bytes =
        ip_type == TK_IP_TYPE_ERAM ? uint64_t{width} : uint64_t{align_ip_width(width, ip_type)} * m_IpHeight;
    const uint64_t size = (bytes + LIB_ALIGN - 1) / LIB_ALIGN * LIB_ALIGN;
    ORBEX_REQUIRE(size <= UINT32_MAX,
                  orbex_sprintf("The library of IP type %u takes %u bytes; at most 32 bits fit", ip_type, size));
    return static_cast<uint32_t>(size);
}

bool ORBEX_TK_2D_ENGINE::holds_ip_type(uint32_t ip_type) const {
    return std::any_of(m_IpList.begin(), m_IpList.end(),
                       [ip_type](uint32_t entry) { return tk_ip_entry_type(entry) == ip_type; });
}

void ORBEX_TK_2D_ENGINE::merge_lib_candidates(const ORBEX_TK_2D_ENGINE& other) {
    for (uint32_t ip_type : CANDIDATE_TYPES) {
        for (const auto& [crc, count] : other.m_LibCandidates[ip_type]) m_LibCandidates[ip_type][crc] += count;
    }
}

bool ORBEX_TK_2D_ENGINE::take_top_lib_candidate(uint32_t ip_type, uint32_t& crc) {
    ORBEX_CHECK(ip_type < TK_IP_TYPE_TOTAL_CNT);
    std::map<uint32_t, uint32_t>& candidates = m_LibCandidates[ip_type];
    // Ascending CRCs, and only a strictly larger count replaces: the smaller CRC wins a tie.
    auto best = candidates.end();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        if (best == candidates.end() || it->second > best->second) best = it;
    }
    if (best == candidates.end() || best->second == 0) return false;
    print_debug(MERGE_DEBUG_LEVEL, "\tFound %d lib instances", best->second);
    // Spent, so that the next call yields the next candidate.
    best->second = 0;
    crc = best->first;
    return true;
}

size_t ORBEX_TK_2D_ENGINE::hash_index(uint64_t row, uint64_t pos) const {
    const uint64_t index = row * m_NumBlocks + pos;
    ORBEX_REQUIRE(index < m_FullHashInfo.size() && pos < m_IpList.size(), "ip_idx < m_FullHashInfo.size()");
    return static_cast<size_t>(index);
}

void ORBEX_TK_2D_ENGINE::set_code(size_t index, uint32_t code) {
    uint64_t& word = m_FullHashInfo[index];
    word = tk_2d_hash_word(tk_2d_hash_crc(word), tk_2d_hash_type(word), code);
}

void ORBEX_TK_2D_ENGINE::check_library_fits(uint32_t ip_type, size_t size) const {
    if (!holds_ip_type(ip_type)) return;
    const uint32_t width = ip_width(ip_type);
    const uint64_t needed = uint64_t{align_ip_width(width, ip_type)} * m_IpHeight;
    ORBEX_REQUIRE(needed <= size,
                  orbex_sprintf("The library of IP type %u holds %u bytes; the IP rows of sector x:%u y:%u take %u",
                                ip_type, static_cast<uint64_t>(size), m_SectorX, m_SectorY, needed));
}

bool ORBEX_TK_2D_ENGINE::extract_lib(uint32_t crc, uint32_t ip_type, std::span<uint8_t> library) {
    // The hash word of an IP row that is still sent as it is.
    const uint64_t wanted = tk_2d_hash_word(crc, ip_type, TK_2D_CODE_NONE);
    const auto found = std::find(m_FullHashInfo.begin(), m_FullHashInfo.end(), wanted);
    if (found == m_FullHashInfo.end()) return false;
    const uint64_t position = static_cast<uint64_t>(found - m_FullHashInfo.begin());
    ORBEX_REQUIRE(position < uint64_t{m_NumBlocks} * m_NumRows, "nPos < (m_NumBlocks * m_NumRows)");
    const uint64_t row = position / m_NumBlocks;
    const uint64_t ip = position % m_NumBlocks;
    ORBEX_REQUIRE(ip < m_IpList.size() && tk_ip_entry_type(m_IpList[ip]) == ip_type,
                  "cached_ip_info == (DWORD)ip_type");
    check_library_fits(ip_type, library.size());

    const uint32_t width = tk_ip_entry_width(m_IpList[ip]);
    const uint32_t slice = align_ip_width(width, ip_type);
    const uint32_t offset = m_IpOffsets[ip];
    std::vector<uint8_t> frame;
    for (uint32_t i = 0; i < m_IpHeight; ++i) {
        const uint64_t index = row * m_IpHeight + i;
        frame.assign(m_blk->get_frame_size(static_cast<uint32_t>(index)), 0);
        copy_frame(static_cast<uint32_t>(index), frame);
        std::memcpy(library.data() + uint64_t{i} * slice, frame.data() + offset, width);
    }
    return true;
}

void ORBEX_TK_2D_ENGINE::mark_lib_instances(uint32_t ip_type, uint32_t crc, uint32_t lib_index,
                                            std::span<const uint8_t> library) {
    check_library_fits(ip_type, library.size());
    const uint32_t code = lib_index == 0 ? TK_2D_CODE_LIB0 : TK_2D_CODE_LIB1;
    const uint64_t wanted = tk_2d_hash_word(crc, ip_type, TK_2D_CODE_NONE);
    uint32_t marked = 0;
    for (size_t p = 0; p < m_FullHashInfo.size(); ++p) {
        if (m_FullHashInfo[p] != wanted) continue;
        const uint64_t row = p / m_NumBlocks;
        const size_t ip = p % m_NumBlocks;
        ORBEX_REQUIRE(ip < m_IpList.size(), "ip_idx < m_FullHashInfo.size()");
        const uint32_t width = tk_ip_entry_width(m_IpList[ip]);
        const uint32_t slice = align_ip_width(width, ip_type);
        const uint32_t offset = m_IpOffsets[ip];
        // Equal CRCs may still hide different bytes: only an exact copy is not sent.
        bool equal = true;
        for (uint32_t i = 0; i < m_IpHeight && equal; ++i) {
            const std::span<const uint8_t> frame = frame_view(static_cast<uint32_t>(row * m_IpHeight + i));
            equal = std::memcmp(frame.data() + offset, library.data() + uint64_t{i} * slice, width) == 0;
        }
        if (!equal) continue;
        set_code(p, code);
        ++marked;
    }
    print_debug(MERGE_DEBUG_LEVEL, "\t Found %d libs in sector %d %d", marked, m_SectorX, m_SectorY);
}
