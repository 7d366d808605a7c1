#include "orbex/frame_mgr/orbex_tk_eram_frame_mgr.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_frame_range.h"
#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_block_config.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Bit 1 of `tk_2d_compression`: TK ERAM blocks build 2D engines.
constexpr uint32_t ERAM_2D_COMP_CHECK_BIT = 0x2;

// CNT write operations: a tile inside a row of tiles, and the row's last tile.
constexpr uint32_t TILE_WRITE_OP = 4;
constexpr uint32_t LAST_TILE_WRITE_OP = 6;
constexpr uint32_t ERAM_CNT_OFFSET = 0x26000;
// Zero bytes per column block after the data of a row's last tile (with headers).
constexpr uint64_t ROW_END_BYTES_PER_COL_BLOCK = 40;
// In four-CNOC mode the ERAM addresses of the column blocks start at 2.
constexpr uint32_t FOUR_CNOC_FIRST_ADDRESS = 2;

constexpr const char* ERAM_HEADER_NAME = "ERAM_HEADER";

ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

}  // namespace

ORBEX_TK_ERAM_FRAME_MGR::~ORBEX_TK_ERAM_FRAME_MGR() = default;

bool ORBEX_TK_ERAM_FRAME_MGR::init_frame_mgr() {
    ORBEX_BLOCK_CONFIG& config = ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    init_tk_eram(*m_parent, config);
    return true;
}

void ORBEX_TK_ERAM_FRAME_MGR::init_tk_eram(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config) {
    m_rows = config.get_param_value(DEVDB_PARAMETER_ERAM_ROW_COUNT, 0);
    ORBEX_REQUIRE(m_rows != 0, "m_rows > 0");
    m_cols = config.get_param_value(DEVDB_PARAMETER_ERAM_COL_COUNT, 0);
    ORBEX_REQUIRE(m_cols != 0, "m_cols > 0");
    m_rows_per_block = config.get_param_value(DEVDB_PARAMETER_ERAM_ROWS_PER_BLOCK, 0);
    ORBEX_REQUIRE(m_rows_per_block != 0, "m_rows_per_block > 0");
    m_cols_per_block = config.get_param_value(DEVDB_PARAMETER_ERAM_COLS_PER_BLOCK, 0);
    ORBEX_REQUIRE(m_cols_per_block != 0, "m_cols_per_block > 0");
    // Tile rows sit at whole bytes of the frame, and tiles must cover every column: a
    // partial byte or a partial tile would lose image bits.
    ORBEX_CHECK(m_cols_per_block % 8 == 0);
    ORBEX_CHECK(m_cols % m_cols_per_block == 0);
    // The tiles, the frames built from them and the dump rows are sized by the image's
    // shape, whose bits its size entry counts in 32 bits.
    ORBEX_CHECK_LIMIT("ERAM_ROW_COUNT", m_rows, DEVDB_MAX_COUNT);
    ORBEX_CHECK_LIMIT("ERAM_COL_COUNT", m_cols, DEVDB_MAX_COUNT);
    ORBEX_CHECK_LIMIT(orbex_sprintf("ERAM image bits of %u rows of %u bits", m_rows, m_cols), uint64_t{m_rows} * m_cols,
                      DEVDB_TK_MAX_DATA_BITS);
    m_col_blocks = m_cols / m_cols_per_block;

    init_spare_rows(block, config);
    init_headers(block);

    m_data_bytes = static_cast<uint32_t>((uint64_t{m_rows_per_block} * m_cols_per_block + 7) / 8);
    const uint64_t largest_core = uint64_t{m_data_bytes} + m_header_total + ROW_END_BYTES_PER_COL_BLOCK * m_col_blocks;
    ORBEX_REQUIRE(largest_core <= UINT32_MAX, "core_size <= 0xFFFFFFFF");
}

void ORBEX_TK_ERAM_FRAME_MGR::init_spare_rows(ORBEX_DBLOCK& block, const ORBEX_BLOCK_CONFIG& config) {
    m_spare_total = DEVDB_MANAGER::get_total_spare_rows(config.get_arg(DEVDB_ARGUMENT_ERAM_SPARE_ROWS));
    ORBEX_REQUIRE(m_spare_total <= m_rows, "spare_total <= m_rows");
    // Every data row belongs to exactly one tile.
    ORBEX_REQUIRE((m_rows - m_spare_total) % m_rows_per_block == 0, "(m_rows - spare_total) % m_rows_per_block == 0");
    const uint32_t row_blocks = (m_rows - m_spare_total) / m_rows_per_block;
    const uint64_t frame_count = uint64_t{row_blocks} * m_col_blocks;
    ORBEX_REQUIRE(frame_count <= UINT32_MAX, "frame_count <= 0xFFFFFFFF");
    m_frame_count = static_cast<uint32_t>(frame_count);

    // First spare row -> last; a later range with the same first row replaces the earlier.
    // A block without the argument has no spare rows.
    std::map<uint32_t, uint32_t> ranges;
    const uint32_t width = block.get_arg_width("ERAM_SPARE_ROWS");
    const uint32_t range_count = width == 0 ? 0 : block.get_arg_size("ERAM_SPARE_ROWS") / width;
    for (uint32_t i = 0; i < range_count; ++i) {
        ranges[block.get_arg_value("ERAM_SPARE_ROWS", i, 0)] = block.get_arg_value("ERAM_SPARE_ROWS", i, 1);
    }

    // Four-CNOC mode looks up one spare range per frame: the one that starts at the
    // frame's first row of tiles shifted by the rows skipped so far. A range found is
    // skipped and used up, so the next tile of the same row of tiles looks again from
    // the shifted row. Worked out once, so that a tile's rows never depend on the tiles
    // built before it.
    m_skip_steps.clear();
    uint64_t skipped = 0;
    uint64_t frame = 0;
    while (frame < frame_count) {
        const uint64_t row_block = frame / m_col_blocks;
        const uint64_t first_row = row_block * m_rows_per_block + skipped;
        const auto found = first_row <= UINT32_MAX ? ranges.find(static_cast<uint32_t>(first_row)) : ranges.end();
        if (found != ranges.end()) {
            // Each range is used up once and counted in the spare total (the loader keeps
            // last >= first), so the rows skipped stay within it and every tile inside
            // the image.
            skipped += uint64_t{found->second} - found->first + 1;
            ranges.erase(found);
            m_skip_steps.emplace_back(static_cast<uint32_t>(frame), static_cast<uint32_t>(skipped));
            ++frame;
            continue;
        }
        // The rest of this row of tiles looks up the same row: the next range that can be
        // found starts a later row of tiles at its shifted first row.
        auto next = ranges.upper_bound(static_cast<uint32_t>(std::min<uint64_t>(first_row, UINT32_MAX)));
        while (next != ranges.end() && (next->first - skipped) % m_rows_per_block != 0) ++next;
        if (next == ranges.end()) break;
        frame = (next->first - skipped) / m_rows_per_block * m_col_blocks;
    }
}

void ORBEX_TK_ERAM_FRAME_MGR::init_headers(ORBEX_DBLOCK& block) {
    ORBEX_GEN& gen = generator_of(block);
    ORBEX_REQUIRE(ORBEX_TK_HEADERS::found(gen, {.eram = true}),
                  "m_eram_hdr_blk != NULL && m_cnt_blk != NULL && m_cnoc_blk != NULL");
    m_headers.init(gen, {.eram = true});
    const uint64_t header_total = uint64_t{m_headers.cnoc_size()} + m_headers.cnt_size() + m_headers.eram_size();
    ORBEX_REQUIRE(header_total <= UINT32_MAX, "header_total <= 0xFFFFFFFF");
    m_header_total = static_cast<uint32_t>(header_total);
    ORBEX_SBLOCK& eram = *m_headers.eram_block();
    m_eram_addr_size = eram.get_option_size("ERAM_HDR_ADDR", ERAM_HEADER_NAME);
    m_eram_blk_size = eram.get_option_size("ERAM_HDR_SIZE", ERAM_HEADER_NAME);
}

void ORBEX_TK_ERAM_FRAME_MGR::check_image_size(const ORBEX_DBLOCK& block) const {
    const uint32_t size = block.get_user_data_size(ORBEX_DATA_ERAM);
    const uint64_t expected = uint64_t{m_rows} * m_cols;
    const std::optional<std::string> refusal = block.empty_buffer_refusal(ORBEX_DATA_ERAM, expected, "bits");
    ORBEX_REQUIRE(!refusal, *refusal);
    ORBEX_REQUIRE(size == 0 || size == expected,
                  orbex_sprintf("Mismatch in user data size:user_eram_size %u != %u: eram_pcf_size", size, expected));
}

// The image as the description sizes it: m_rows rows of m_cols bits.
std::span<const uint8_t> ORBEX_TK_ERAM_FRAME_MGR::image_of(const ORBEX_DBLOCK& block) const {
    const uint8_t* image = block.get_user_data(ORBEX_DATA_ERAM);
    if (image == nullptr) return {};
    check_image_size(block);
    return {image, static_cast<size_t>((uint64_t{m_rows} * m_cols + 7) / 8)};
}

bool ORBEX_TK_ERAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    check_image_size(*block);
    block->clear_frames();

    ORBEX_GEN& gen = generator_of(*block);
    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    const std::optional<ORBEX_FRAME_RANGE> range = orbex_frame_range(
        m_frame_count, m_overwrite_count, param.first_frame[DEVDB_BLOCK_ERAM], param.last_frame[DEVDB_BLOCK_ERAM]);
    // Without tiles there is no range: a block with an image then fails, one without
    // succeeds, as a range ending past the tiles would.
    const bool result = range ? partial_process(block, config, range->first, range->last)
                              : block->get_user_data(ORBEX_DATA_ERAM) == nullptr;
    orbex_debug_print(2, "Generated %d frames", block->get_number_of_frames());

    if ((param.tk_2d_compression & ERAM_2D_COMP_CHECK_BIT) != 0 && block->get_number_of_frames() > 0 &&
        block->get_2d_engine() == nullptr) {
        block->set_2d_engine(make_2d_engine(*block));
    }
    return result;
}

bool ORBEX_TK_ERAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const std::span<const uint8_t> image = image_of(*block);
    if (image.data() == nullptr) return true;
    if (last >= m_frame_count) return false;
    ORBEX_GEN& gen = generator_of(*block);
    const FRAME_PLAN plan = plan_frames(gen);

    for (uint64_t frame = first; frame <= last; ++frame) {
        block->add_frame(build_frame(plan, static_cast<uint32_t>(frame), image));
    }
    return true;
}

ORBEX_TK_ERAM_FRAME_MGR::FRAME_PLAN ORBEX_TK_ERAM_FRAME_MGR::plan_frames(ORBEX_GEN& gen) const {
    FRAME_PLAN plan;
    plan.headers = tk_headers_wanted(gen);
    plan.four_cnoc = gen.get_mgr_param()->qb_4cnoc == 1;
    if (!plan.headers) return plan;
    ORBEX_REQUIRE(m_eram_addr_size != 0, "eram_addr_size > 0");
    ORBEX_REQUIRE(m_eram_blk_size != 0, "eram_blk_size > 0");
    plan.xy = tk_sector_xy(gen);
    return plan;
}

uint32_t ORBEX_TK_ERAM_FRAME_MGR::eram_address(const FRAME_PLAN& plan, uint32_t col_block) const {
    return plan.four_cnoc ? col_block + FOUR_CNOC_FIRST_ADDRESS : col_block;
}

// The ERAM header is the ERAM_HEADER block itself: the frame's address and size go into
// the block's own data, and its whole image (constants, option defaults and all) is the
// header. Only those two fields are written, so the block needs no others. The block is
// left holding the header of the last frame built.
void ORBEX_TK_ERAM_FRAME_MGR::write_eram_header_bytes(uint32_t address, std::span<uint8_t> dest) const {
    ORBEX_SBLOCK& eram = *m_headers.eram_block();
    write_header_field(eram, ORBEX_ERAM_HEADER_KIND, "ERAM_HDR_ADDR", address, nullptr);
    write_header_field(eram, ORBEX_ERAM_HEADER_KIND, "ERAM_HDR_SIZE", m_rows_per_block, nullptr);
    ORBEX_CHECK(eram.get_block_size() <= dest.size());
    eram.read_block_data(dest.data());
}

uint32_t ORBEX_TK_ERAM_FRAME_MGR::skipped_rows(uint32_t frame) const {
    const auto after = std::upper_bound(m_skip_steps.begin(), m_skip_steps.end(), frame,
                                        [](uint32_t f, const auto& step) { return f < step.first; });
    return after == m_skip_steps.begin() ? 0 : std::prev(after)->second;
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_ERAM_FRAME_MGR::build_frame(const FRAME_PLAN& plan, uint32_t frame,
                                                                  std::span<const uint8_t> image) const {
    const uint32_t col_block = frame % m_col_blocks;
    const uint32_t row_block = frame / m_col_blocks;
    const bool last_of_row = col_block == m_col_blocks - 1;
    uint64_t core_size = m_data_bytes;
    if (plan.headers) {
        core_size += m_header_total;
        if (last_of_row) core_size += ROW_END_BYTES_PER_COL_BLOCK * m_col_blocks;
    }

    auto result = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, static_cast<uint32_t>(core_size), true);
    const std::span<uint8_t> core(segment->m_data.get(), segment->m_size);
    uint64_t data_at = 0;
    if (plan.headers) {
        m_headers.write_cnoc(core, 0, static_cast<uint32_t>(core_size / 4), plan.xy);
        m_headers.write_cnt(core, m_headers.cnoc_size(), last_of_row ? LAST_TILE_WRITE_OP : TILE_WRITE_OP, 0, 0,
                            ERAM_CNT_OFFSET);
        write_eram_header_bytes(eram_address(plan, col_block),
                                core.subspan(uint64_t{m_headers.cnoc_size()} + m_headers.cnt_size()));
        data_at = m_header_total;
    }

    // Spare rows are the image's first rows, or in four-CNOC mode those skipped so far.
    const uint64_t row_base = plan.four_cnoc ? skipped_rows(frame) : m_spare_total;
    const uint64_t first_row = uint64_t{row_block} * m_rows_per_block + row_base;
    const uint64_t first_col = uint64_t{col_block} * m_cols_per_block;
    // The tile's rows from its last to its first.
    for (uint64_t i = 0; i < m_rows_per_block; ++i) {
        const uint64_t row = first_row + m_rows_per_block - 1 - i;
        copy_bits(image, row * m_cols + first_col, core, data_at * 8 + i * m_cols_per_block, m_cols_per_block, true);
    }
    result->add_segment(std::move(segment));
    return result;
}

void ORBEX_TK_ERAM_FRAME_MGR::register_2d_engine(ORBEX_DBLOCK* block) {
    if (block == nullptr || block->get_2d_engine() == nullptr) return;
    const ORBEX_GEN* gen = block->get_parent();
    const ORBEX_MBLOCK* sector = gen != nullptr ? gen->mblock() : nullptr;
    // A block outside any sector has no element block to register with.
    if (sector == nullptr || sector->owner() == nullptr) return;
    ORBEX_GEN* egen = sector->owner()->get_parent();
    ORBEX_REQUIRE(egen != nullptr, "egen != NULL");
    egen->register_2d_engine(block->get_2d_engine());
}

void ORBEX_TK_ERAM_FRAME_MGR::dump_expected_data(std::string& path) {
    ORBEX_CHECK(!path.empty());
    ORBEX_REQUIRE(m_parent != nullptr, "parent_block != NULL");
    const std::span<const uint8_t> image = image_of(*m_parent);
    if (image.data() == nullptr) return;

    korlan_ofstream out;
    out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    if (!out.good()) return;
    // Rows are whole bytes (the tile width is), so each row is its stride of image bytes.
    const uint32_t stride = (m_cols + 7) / 8;
    std::vector<uint8_t> reversed(stride);
    ORBEX_DUMP_BATCH batch(out);
    for (uint64_t row = 0; row < m_rows; ++row) {
        copy_bits_reversed(image, row * m_cols, reversed, 0, uint64_t{stride} * 8, true);
        dump_data(batch.stream(), ORBEX_OUTPUT_BITS, reversed.data(), stride, "");
    }
    batch.flush();
    out.close();
}
