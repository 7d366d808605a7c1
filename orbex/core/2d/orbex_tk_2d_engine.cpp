// The 2D engine's construction: the row grid from the block's arguments, then the IP
// widths, the IP list, the byte classes and the set-up blobs.
#include "orbex/core/2d/orbex_tk_2d_engine.h"

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"

namespace {

// The first value of a one-value argument that must be present and non-zero.
uint32_t required_arg_value(ORBEX_DBLOCK& block, const char* name, const char* zero_text) {
    ORBEX_REQUIRE(block.get_arg_size(name) != 0, "arg_size > 0");
    const uint32_t value = block.get_arg_value(name, 0, 0);
    ORBEX_REQUIRE(value != 0, zero_text);
    return value;
}

// IP types index the 17-entry width tables; no IP has type 15.
void check_ip_type(uint32_t ip_type) {
    ORBEX_REQUIRE(ip_type < TK_IP_TYPE_TOTAL_CNT && (ip_type < TK_IP_TYPE_MAX || ip_type == TK_IP_TYPE_ERAM),
                  "(ip_type < TK_IP_TYPE_MAX) || (ip_type == TK_IP_TYPE_ERAM)");
}

}  // namespace

ORBEX_TK_2D_ENGINE::ORBEX_TK_2D_ENGINE(ORBEX_DBLOCK* block, bool is_cram) : m_blk(block), m_IsCram(is_cram) {
    // Only the top engine has no block, and it is a CRAM engine without a grid.
    ORBEX_REQUIRE(m_blk != nullptr || m_IsCram, "m_blk != NULL");
    if (m_blk != nullptr && m_blk->get_parent() != nullptr) {
        read_grid_rows();
        m_Qb4Cnoc = m_blk->get_parent()->get_mgr_param()->qb_4cnoc == 1;
    }
    if (m_IsCram) {
        m_WidthFactor = 2;
        if (m_blk == nullptr) return;
    } else {
        read_eram_columns();
    }
    check_ip_lengths();
    init_ip_info();
    init_prediction_tables();
    build_setup_blobs();
}

ORBEX_TK_2D_ENGINE::~ORBEX_TK_2D_ENGINE() = default;

void ORBEX_TK_2D_ENGINE::read_grid_rows() {
    m_NumRows = required_arg_value(*m_blk, "BROW_SIZE", "num_rows > 0");
    m_IpHeight = required_arg_value(*m_blk, "BROW_FRAME_SIZE", "frames_per_row > 0");
}

// An ERAM grid has one row per block row and ERAM column block.
void ORBEX_TK_2D_ENGINE::read_eram_columns() {
    const uint32_t col_count = m_blk->get_param_value("ERAM_COL_COUNT", 0);
    const uint32_t cols_per_block = m_blk->get_param_value("ERAM_COLS_PER_BLOCK", 0);
    ORBEX_REQUIRE(cols_per_block != 0, "eram_bit_per_col > 0");
    const uint32_t col_blocks = col_count / cols_per_block;
    ORBEX_REQUIRE(col_blocks != 0, "eram_cols > 0");
    const uint64_t rows = uint64_t{m_NumRows} * col_blocks;
    ORBEX_REQUIRE(rows <= UINT32_MAX, orbex_sprintf("ERAM grid of %u block rows by %u column blocks exceeds 32 bits",
                                                    m_NumRows, col_blocks));
    m_NumRows = static_cast<uint32_t>(rows);
    // One nibble per row, in whole 64-bit words.
    m_EramBbmSize = static_cast<uint32_t>((rows * 4 + 63) / 64 * 8);
    m_WidthFactor = 1;
}

void ORBEX_TK_2D_ENGINE::init_prediction_tables() {
    if (m_Qb4Cnoc) {
        m_RowPredClasses = m_S4 ? s_row_pred_classes_4cnoc_s4 : s_row_pred_classes_4cnoc;
    } else {
        m_RowPredClasses = m_S4 ? s_row_pred_classes_s4 : s_row_pred_classes;
    }
}

uint32_t ORBEX_TK_2D_ENGINE::ip_width(uint32_t ip_type) const {
    check_ip_type(ip_type);
    return m_S4 ? m_ip_s4_sizes[ip_type] : m_ip_sizes[ip_type] * m_WidthFactor;
}

uint32_t ORBEX_TK_2D_ENGINE::align_ip_width(uint32_t width, uint32_t ip_type) const {
    check_ip_type(ip_type);
    if (ip_type == TK_IP_TYPE_ERAM || !m_PadWidths) return width;
    const uint64_t unit = width < 12 ? 4 : 8;
    const uint64_t padded = (uint64_t{width} + unit - 1) / unit * unit;
    ORBEX_REQUIRE(padded <= UINT32_MAX, orbex_sprintf("IP width %u cannot be padded in 32 bits", width));
    return static_cast<uint32_t>(padded);
}

uint32_t ORBEX_TK_2D_ENGINE::ip_byte_class(uint32_t ip_type, uint32_t byte_index) const {
    if (ip_type == TK_IP_TYPE_ERAM) return 1;
    if (ip_type >= TK_IP_TYPE_LIB_CNT) return 0;
    return (m_RowPredClasses[ip_type] >> (byte_index & 0x1E)) & 3;
}

const std::map<uint32_t, uint32_t>& ORBEX_TK_2D_ENGINE::lib_candidates(uint32_t ip_type) const {
    ORBEX_CHECK(ip_type < TK_IP_TYPE_TOTAL_CNT);
    return m_LibCandidates[ip_type];
}
