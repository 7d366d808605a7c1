// The 2D prediction engine of a TK CRAM or ERAM block: it divides the sector's frames
// into IP rows, hashes them and keeps, per row, the byte ranges of the core segment
// that survive prediction.
#pragma once

#include <cstdint>
#include <vector>

class ORBEX_TK_2D_ENGINE {
public:
    ORBEX_TK_2D_ENGINE() = default;
    ORBEX_TK_2D_ENGINE(const ORBEX_TK_2D_ENGINE&) = delete;
    ORBEX_TK_2D_ENGINE& operator=(const ORBEX_TK_2D_ENGINE&) = delete;
    virtual ~ORBEX_TK_2D_ENGINE();

    // Hashes every IP row of the processed sector.
    virtual void hash_sector();

    // Per IP row r: the marker r << 16 | 0xFFFF, then the kept ranges start << 16 | end
    // (end exclusive, bytes of the core segment).
    std::vector<uint32_t>& two_d_segs() { return m_two_d_segs; }

private:
    std::vector<uint32_t> m_two_d_segs;
};
