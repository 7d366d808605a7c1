// The 2D engine's IP grid: the IP widths the description states and the IPs of a frame
// row, in frame-byte order, as the generator's S4 options lay them out.
#include <array>
#include <cstdint>
#include <map>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// A DR0 run of an odd number of 32-bit words leaves a 4-byte gap before DR1 in the frame.
constexpr uint32_t DR0_ODD_WORDS_BIT = 0x20;

// DC IP types are 4-bit fields of a 32-bit column.
constexpr uint32_t MAX_DC_IPS_PER_IP = 8;

// An IP type whose frame slice is several DC IPs: their types, 4 bits each from bit 0.
struct DC_IPS {
    uint32_t types = 0;
    uint32_t count = 0;
};

// The widths in bytes of the 17 IP types from a length argument in bits.
void read_ip_lengths(ORBEX_DBLOCK& block, const char* name, std::array<uint32_t, TK_IP_TYPE_TOTAL_CNT>& bytes) {
    const uint32_t width = block.get_arg_width(name);
    for (uint32_t t = 0; t < TK_IP_TYPE_TOTAL_CNT; ++t) bytes[t] = block.get_arg_value(name, t / width, t % width) / 8;
}

}  // namespace

void ORBEX_TK_2D_ENGINE::check_ip_lengths() {
    for (const char* name : {"DC_IP_LENGTH", "DC_S4_IP_LENGTH"}) {
        ORBEX_REQUIRE(m_blk->get_arg_size(name) == TK_IP_TYPE_TOTAL_CNT, "arg_size == TK_IP_TYPE_TOTAL_CNT");
    }
    read_ip_lengths(*m_blk, "DC_IP_LENGTH", m_ip_sizes);
    read_ip_lengths(*m_blk, "DC_S4_IP_LENGTH", m_ip_s4_sizes);

    // In 4-CNOC mode the description's widths stand, except the phantom IP's.
    if (m_Qb4Cnoc) {
        m_ip_sizes[TK_IP_TYPE_PHANTOM] = s_ip_sizes[TK_IP_TYPE_PHANTOM];
        m_ip_s4_sizes[TK_IP_TYPE_PHANTOM] = s_ip_s4_sizes[TK_IP_TYPE_PHANTOM];
        return;
    }
    const uint32_t first = m_IsCram ? 0 : TK_IP_TYPE_ERAM;
    const uint32_t last = m_IsCram ? TK_IP_TYPE_MAX - 1 : TK_IP_TYPE_ERAM;
    for (uint32_t i = first; i <= last; ++i) {
        ORBEX_CHECK(m_ip_sizes[i] == s_ip_sizes[i]);
        ORBEX_CHECK(m_ip_s4_sizes[i] == s_ip_s4_sizes[i]);
    }
}

void ORBEX_TK_2D_ENGINE::init_ip_info() {
    ORBEX_GEN* gen = m_blk->get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    const ORBEX_MGR_PARAM& param = *gen->get_mgr_param();
    const DEVDB_INFO* device_info = gen->get_device_pcf_info();
    const DEVDB_DEVICE_INFO* device_pcf = device_info != nullptr ? device_info->get_device_info() : nullptr;
    ORBEX_REQUIRE(device_pcf != nullptr, "device_pcf != NULL");

    m_PadWidths = param.advanced_s4 != 0;
    m_S4 = param.s4_mode == 3 || (param.s4_mode == 1 && !devdb_small_tk_device(device_pcf->get_top_device_type()));
    // Two-bit codes take two frame bits per image bit.
    m_WidthFactor = param.s4_mode != 0 && m_IsCram && !m_S4 ? 2 : 1;

    uint32_t dras = 0;
    bool phantom = false;
    if (m_IsCram) {
        dras = m_blk->get_param_value("DRAS", 0);
        phantom = param.s4_mode == 0 && param.advanced_s4 != 0 && (dras & DR0_ODD_WORDS_BIT) != 0;
    }

    const uint32_t arg_width = m_blk->get_arg_width("IP_INFO");
    ORBEX_REQUIRE(arg_width != 0, "arg_width > 0");
    const uint32_t ip_count = m_blk->get_arg_size("IP_INFO") / arg_width;
    ORBEX_REQUIRE(ip_count != 0, "ip_count > 0");

    std::map<uint32_t, DC_IPS> dc_ips;
    if (m_blk->get_arg_size("S4_TO_DC_IP_TYPE") != 0) {
        const uint32_t rows = m_blk->get_arg_size("S4_TO_DC_IP_TYPE") / m_blk->get_arg_width("S4_TO_DC_IP_TYPE");
        for (uint32_t r = 0; r < rows; ++r) {
            dc_ips[m_blk->get_arg_value("S4_TO_DC_IP_TYPE", r, 0)] =
                DC_IPS{m_blk->get_arg_value("S4_TO_DC_IP_TYPE", r, 1), m_blk->get_arg_value("S4_TO_DC_IP_TYPE", r, 3)};
        }
    }

    auto append = [&](uint32_t ip_type, uint32_t width) {
        ORBEX_REQUIRE(width <= 0xFFFF,
                      orbex_sprintf("IP of type %u is %u bytes wide; the IP list holds 16-bit widths", ip_type, width));
        // A frame holds at most 32 bits of bytes, so no IP of a frame starts past that.
        ORBEX_REQUIRE(m_RowBytes + width <= UINT32_MAX, "The IPs of a frame row span more than 32 bits");
        m_IpList.push_back(width | ip_type << 16);
        m_IpOffsets.push_back(static_cast<uint32_t>(m_RowBytes));
        m_RowBytes += width;
    };

    uint64_t dc_total = 0;
    for (uint32_t i = 0; i < ip_count; ++i) {
        const uint32_t ip_type = m_blk->get_arg_value("IP_INFO", i, 0);
        if (dc_ips.empty()) {
            append(ip_type, ip_width(ip_type));
            ++dc_total;
        } else {
            const auto found = dc_ips.find(ip_type);
            const DC_IPS split = found != dc_ips.end() ? found->second : DC_IPS{};
            ORBEX_REQUIRE(split.count != 0, "dc_ip_cnt > 0");
            ORBEX_REQUIRE(split.count <= MAX_DC_IPS_PER_IP,
                          orbex_sprintf("IP type %u splits into %u DC IPs; at most %u fit", ip_type, split.count,
                                        MAX_DC_IPS_PER_IP));
            for (uint32_t k = 0; k < split.count; ++k) {
                const uint32_t dc_type = (split.types >> (4 * k)) & 0xF;
                append(dc_type, ip_width(dc_type));
            }
            dc_total += split.count;
        }
        // The DR0/DR1 gap follows the IP that completes DR0.
        if (phantom && m_RowBytes * 8 == dras) append(TK_IP_TYPE_PHANTOM, TK_PHANTOM_IP_WIDTH);
    }

    const uint64_t positions = m_Qb4Cnoc && m_IsCram ? dc_total : ip_count;
    const uint64_t num_blocks = positions + (phantom ? 1 : 0);
    ORBEX_REQUIRE(num_blocks <= UINT32_MAX, orbex_sprintf("%u IP positions per row exceed 32 bits", num_blocks));
    m_NumBlocks = static_cast<uint32_t>(num_blocks);
    // One nibble per IP position and room for one more, in whole 64-bit words.
    m_FrameStructLen = m_IsCram ? static_cast<uint32_t>((positions * 4 + 67) / 64 * 8) : 0;

    if (const ORBEX_MBLOCK* sector = gen->mblock()) {
        m_SectorX = sector->x();
        m_SectorY = sector->y();
    }
}
