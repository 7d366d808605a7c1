/*
 * Turns the caller's CRAM row image into the core frames of a TK sector, and writes its
 * expected-data dump. init_tk_cram reads the image shape, the data-run sizes less their phantom
 * bits, the spare rows that reduce the frame count, the header layout and the bit-swap list.
 * process picks the frame range from the generator's CRAM settings and calls partial_process.
 * partial_process sizes the core, chooses the RBF-to-SOF map and plans each frame once: bit runs
 * for plain frames, 4-bit codes for S4. It then fills one core per bitstream frame from that plan
 * and stamps the headers on it. After the frames exist, process may attach a 2D engine.
 */
#include "orbex/frame_mgr/orbex_tk_cram_frame_mgr.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_dump.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/frame_mgr/orbex_frame_range.h"
#include "orbex/korlan_ofstream.h"
#include "orbex/orbex_block_config.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_manager.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// CNT write operations and register offsets of the two data runs.
constexpr uint32_t DR0_WRITE_OP = 3;
constexpr uint32_t DR1_WRITE_OP = 5;
constexpr uint32_t DR0_CNT_OFFSET = 0x24000;
constexpr uint32_t DR1_CNT_OFFSET = 0x25000;

// Without headers DR1 starts on a 64-bit boundary: a DR0 run of an odd number of
// 32-bit words (bit 5 of its bit count set) is followed by a 4-byte gap.
constexpr uint32_t DR0_ODD_WORDS_BIT = 0x20;
// For example, a DR0 of 96 bits has 96 & 0x20 set, so 4 gap bytes follow it; a DR0 of 128 bits has
// no gap.
constexpr uint32_t DR_GAP_BYTES = 4;

// The sector that gets no CRAM 2D engine unless advanced S4 is chosen.
constexpr uint32_t BASIC_S4_ONLY_SECTOR_X = 5;
constexpr uint32_t BASIC_S4_ONLY_SECTOR_Y = 2;

// Every block this manager handles must belong to a generator; a block without one is an internal
// error.
ORBEX_GEN& generator_of(const ORBEX_DBLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    return *gen;
}

// A caller's image must hold exactly the block's rows. A size of 0 passes without an
// image; an image declared 0 bits long holds none of the rows.
void check_image_size(const ORBEX_DBLOCK& block, uint32_t rows, uint32_t cols) {
    // For example, 4 rows of 100 bits expect 400; any non-zero size other than that fails.
    const uint32_t size = block.get_user_data_size(ORBEX_DATA_CRAM);
    const uint64_t expected = uint64_t{rows} * cols;
    const std::optional<std::string> refusal = block.empty_buffer_refusal(ORBEX_DATA_CRAM, expected, "bits");
    ORBEX_REQUIRE(!refusal, *refusal);
    ORBEX_REQUIRE(size == 0 || size == expected,
                  orbex_sprintf("Mismatch in user data size:user_cram_size %u != %u: cram_pcf_size", size, expected));
}

// Reads image bits low bit first within each byte, as copy_bits packs them.
bool image_bit(const uint8_t* image, uint64_t bit) {
    return ((image[bit / 8] >> (bit % 8)) & 1) != 0;
}

// Code values are below 16 and every code fills one half of a core byte, which starts
// zeroed, so setting its 1 bits writes the whole code.
void put_code(std::span<uint8_t> core, uint64_t core_bit, uint32_t value) {
    // For example, value 0xA at core bit 4 ORs 0xA0 into its byte.
    core[core_bit / 8] = static_cast<uint8_t>(core[core_bit / 8] | value << (core_bit % 8));
}

}  // namespace

// Frees the frame tables that init_cram_member filled into m_member.
ORBEX_TK_CRAM_FRAME_MGR::~ORBEX_TK_CRAM_FRAME_MGR() {
    release_frame_tables(m_member);
}

// The only outcome is true: every failure in init_tk_cram stops at a REQUIRE or CHECK instead.
bool ORBEX_TK_CRAM_FRAME_MGR::init_frame_mgr() {
    ORBEX_BLOCK_CONFIG& config = ORBEX_INIT_CONFIG(ORBEX_INIT_TEXTS_NULL);
    init_tk_cram(*m_parent, config);
    return true;
}

void ORBEX_TK_CRAM_FRAME_MGR::init_tk_cram(ORBEX_DBLOCK& block, ORBEX_BLOCK_CONFIG& config) {
    const ORBEX_GEN* owner = block.get_parent();
    const DEVDB_INFO* device_info = owner != nullptr ? owner->get_device_pcf_info() : nullptr;
    const DEVDB_DEVICE_INFO* device_pcf = device_info != nullptr ? device_info->get_device_info() : nullptr;
    ORBEX_REQUIRE(device_pcf != nullptr, "device_pcf != NULL");
    // Only larger devices default to advanced S4; partial_process uses this default when s4_mode
    // is 1.
    m_advanced_s4_default = !devdb_small_tk_device(device_pcf->get_top_device_type());

    // The member is reset first, so a second init does not keep tables from the first.
    m_member = ORBEX_CRAM_MEMBER{};
    init_cram_member(m_member, device_pcf, &config);

    m_rows = config.get_param_value(DEVDB_PARAMETER_CRAM_FRAME_COUNT, 0);
    ORBEX_REQUIRE(m_rows != 0, "m_rows > 0");
    m_cols = config.get_param_value(DEVDB_PARAMETER_CRAM_BIT_COUNT, 0);
    ORBEX_REQUIRE(m_cols != 0, "m_cols > 0");
    // The frames and the dump rows are sized by the image's shape: a row is a size the
    // description states, and the image's size entry counts its bits in 32 bits.
    ORBEX_CHECK_LIMIT("CRAM_BIT_COUNT", m_cols, DEVDB_MAX_COUNT);
    ORBEX_CHECK_LIMIT(orbex_sprintf("CRAM image bits of %u rows of %u bits", m_rows, m_cols), uint64_t{m_rows} * m_cols,
                      UINT32_MAX);

    m_dr0_phantom_total = phantom_total(config, DEVDB_ARGUMENT_TK_DR0_ERAM_PHTOM);
    m_dr1_phantom_total = phantom_total(config, DEVDB_ARGUMENT_TK_DR1_ERAM_PHTOM);

    // Spare rows make no frame: for example, 100 rows with 4 spare rows give 96 frames.
    const uint32_t spare_total = DEVDB_MANAGER::get_total_spare_rows(config.get_arg(DEVDB_ARGUMENT_CRAM_SPARE_ROWS));
    ORBEX_CHECK(spare_total <= m_rows);
    m_frame_count = m_rows - spare_total;

    m_headers.init(generator_of(block));

    ORBEX_REQUIRE(m_member.dras_count == 2 || m_member.dras_count == 4, "dras_count == 2 || dras_count == 4");
    // More phantom bits than a DR has would wrap the data size round.
    ORBEX_REQUIRE(m_dr0_phantom_total <= m_member.dras[0], "m_dr0_phantom_total <= dras[0]");
    ORBEX_REQUIRE(m_dr1_phantom_total <= m_member.dras[1], "m_dr1_phantom_total <= dras[1]");
    // Only these phantom-free sizes must be whole 32-bit words; the frame cores are sized from the
    // full dras sizes.
    m_dr0_data = m_member.dras[0] - m_dr0_phantom_total;
    m_dr1_data = m_member.dras[1] - m_dr1_phantom_total;
    ORBEX_REQUIRE(devdb_tk_dr_whole_words(m_dr0_data), "m_dr0_data % 32 == 0");
    ORBEX_REQUIRE(devdb_tk_dr_whole_words(m_dr1_data), "m_dr1_data % 32 == 0");
    // Each data run carries part of one row; every frame's core is sized by the runs, so
    // a run longer than the row would only make each frame that much larger.
    for (uint32_t dr = 0; dr < 2; ++dr) {
        ORBEX_REQUIRE(
            m_member.dras[dr] <= m_cols,
            orbex_sprintf("CRAM DR%u of %u bits is longer than the row's %u bits", dr, m_member.dras[dr], m_cols));
    }

    read_bit_swaps(block);
}

// The phantom bits of a DR: rows of [first, last] RBF bits, as spare rows are given.
uint32_t ORBEX_TK_CRAM_FRAME_MGR::phantom_total(const ORBEX_BLOCK_CONFIG& config, uint32_t type) {
    // An absent argument means no phantom bits.
    const DEVDB_ARG* arg = config.get_arg(type);
    if (arg == nullptr) return 0;
    uint32_t width = 0;
    DEVDB_MANAGER::get_uint_arg_list(arg, width);
    // Each phantom row must be a [first, last] pair before it is counted like a spare row.
    ORBEX_CHECK(width == 2);
    return DEVDB_MANAGER::get_total_spare_rows(arg);
}

void ORBEX_TK_CRAM_FRAME_MGR::read_bit_swaps(ORBEX_DBLOCK& block) {
    // The list is read once. An empty list leaves the flag false, so the next init reads it again.
    if (m_bit_swaps_read) return;
    const DEVDB_ARG* arg = block.block_config()->get_arg(DEVDB_ARGUMENT_CRAM_BIT_SWAP_IDX);
    uint32_t arg_width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(arg, arg_width);
    if (rows.empty()) return;
    // Each row is (row bit, swap kind); both share one 32-bit entry, 16 bits each.
    ORBEX_CHECK(arg_width >= 2);
    std::vector<uint32_t> swaps;
    swaps.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t bit = rows[i][0];
        const uint32_t kind = rows[i][1];
        ORBEX_REQUIRE(devdb_bit_swap_fits(bit, kind),
                      orbex_sprintf("CRAM bit swap %u (bit %u, kind %u) does not fit 16 bits", i, bit, kind));
        const std::optional<uint64_t> reach = devdb_bit_swap_reach(kind, bit);
        ORBEX_REQUIRE(
            !reach || *reach < m_cols,
            orbex_sprintf("CRAM bit swap %u (bit %u, kind %u) reaches past the row's %u bits", i, bit, kind, m_cols));
        // The kind sits in the high 16 bits and the bit in the low 16 bits: kind 5 at bit 100
        // packs to 0x50064, which apply_cram_bit_swap unpacks.
        swaps.push_back(kind << 16 | bit);
    }
    m_bit_swaps = std::move(swaps);
    m_bit_swaps_read = true;
}

bool ORBEX_TK_CRAM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    check_image_size(*block, m_rows, m_cols);
    // Old frames are dropped before the range is built, so a failed build leaves the block with no
    // stale frames.
    block->clear_frames();
    orbex_debug_print(2, "Generating CRAM frames ...");

    ORBEX_GEN& gen = generator_of(*block);
    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    // The CRAM frame settings apply whatever the block's own type.
    const std::optional<ORBEX_FRAME_RANGE> range = orbex_frame_range(
        m_frame_count, m_overwrite_count, param.first_frame[DEVDB_BLOCK_CRAM], param.last_frame[DEVDB_BLOCK_CRAM]);
    // Without bitstream frames there is no range: a block with an image then fails,
    // one without succeeds, as a range ending past the frames would.
    const bool result = range ? partial_process(block, config, range->first, range->last)
                              : block->get_user_data(ORBEX_DATA_CRAM) == nullptr;
    orbex_debug_print(2, "Generated %d frames", block->get_number_of_frames());

    // The 2D engine is checked after the frames are built, because whether it is attached depends
    // on their count.
    check_2d_engine(*block, gen);
    return result;
}

// The BROW_FRAME_SIZE argument must be present even when the 2D check is off. An engine is
// attached only when all of these hold: the check bit is set, the subtype is not plain, and the
// frame count is a non-zero multiple of frames per row. The sector must also not be (5, 2) without
// advanced S4, and no engine is already attached. For example, 96 frames with 8 per row qualify,
// while 95 frames do not.
void ORBEX_TK_CRAM_FRAME_MGR::check_2d_engine(ORBEX_DBLOCK& block, ORBEX_GEN& gen) {
    const ORBEX_BLOCK_CONFIG* config = block.block_config();
    uint32_t width = 0;
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(
        config != nullptr ? config->get_arg(DEVDB_ARGUMENT_BROW_FRAME_SIZE) : nullptr, width);
    ORBEX_REQUIRE(!rows.empty() && width != 0, "arg_size > 0");
    const uint32_t frames_per_row = rows[0][0];
    ORBEX_REQUIRE(frames_per_row != 0, "frames_per_row > 0");

    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    if ((param.tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT) == 0) return;
    ORBEX_CHECK(block.frame_info() != nullptr);
    if (block.frame_info()->frame_subtype == DEVDB_TK_CRAM_PLAIN_SUBTYPE) return;
    const uint32_t frames = block.get_number_of_frames();
    if (frames == 0 || frames % frames_per_row != 0) return;
    const ORBEX_TK_SECTOR_XY xy = tk_sector_xy(gen);
    if (xy.x == BASIC_S4_ONLY_SECTOR_X && xy.y == BASIC_S4_ONLY_SECTOR_Y && param.advanced_s4 == 0) return;
    if (block.get_2d_engine() != nullptr) return;
    block.set_2d_engine(std::make_unique<ORBEX_TK_2D_ENGINE>(&block, true));
}

bool ORBEX_TK_CRAM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t first, uint32_t last) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const uint8_t* image = block->get_user_data(ORBEX_DATA_CRAM);
    // No image means nothing to build, and that counts as success before any range check.
    if (image == nullptr) return true;
    // A range past the frames fails. A first greater than last only skips the loop and succeeds.
    if (last >= m_frame_count) return false;
    ORBEX_GEN& gen = generator_of(*block);
    check_image_size(*block, m_rows, m_cols);
    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    const FRAME_INFO* info = block->frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != NULL");

    const bool headers = tk_headers_wanted(gen);
    const bool s4 = param.s4_mode != 0 && info->frame_subtype != DEVDB_TK_CRAM_PLAIN_SUBTYPE;
    // Both runs are packed together: for example, 96 + 64 bits make 20 bytes.
    const uint64_t dr_bytes = (uint64_t{m_member.dras[0]} + m_member.dras[1] + 7) / 8;
    // With headers, a CNOC+CNT pair sits in front of each of the two runs, which is why their
    // total is counted twice.
    uint64_t core_size = dr_bytes + (headers ? 2 * uint64_t{m_headers.total()} : 0);
    ORBEX_REQUIRE(!s4 || !headers, "S4 and LSM mode not supported");

    bool advanced = param.advanced_s4 != 0;
    // s4_mode 1 uses the device default, 2 forces basic S4 and 3 forces advanced S4; any other
    // mode keeps the advanced_s4 setting.
    if (param.s4_mode == 1) advanced = m_advanced_s4_default;
    if (param.s4_mode == 2) advanced = false;
    if (param.s4_mode == 3) advanced = true;
    block->set_advanced_s4(advanced);

    // Both the map and its size follow the S4 choice, and rbf_map_entry bounds every lookup by
    // that size.
    m_rbf_to_sof_map = advanced ? m_member.s4_rbf_to_sof_map : m_member.rbf_to_sof_map;
    m_rbf_to_sof_map_size = advanced ? m_member.bs_s4_frame_bits : m_member.rbf_to_sof_map_size;
    ORBEX_REQUIRE(m_rbf_to_sof_map != nullptr, "m_rbf_to_sof_map");

    if (s4 && advanced) {
        ORBEX_REQUIRE(m_member.s4_4bit_mask_count != 0 && m_member.s4_4bit_mask != nullptr,
                      "m_member.s4_4bit_mask_count > 0 && m_member.s4_4bit_mask != NULL");
        ORBEX_REQUIRE((uint64_t{m_member.s4_4bit_mask_count} * 4) % 64 == 0,
                      "((m_member.s4_4bit_mask_count * 4) % 64) == 0");
        // Advanced S4 gives each mask entry a 4-bit code: for example, 128 entries make 64 bytes.
        // The check above keeps this a whole number of 64-bit words.
        core_size = uint64_t{m_member.s4_4bit_mask_count} * 4 / 8;
    } else if (s4) {
        // Basic S4 turns each pair of image bits into one 4-bit code, which doubles the data
        // bytes.
        core_size = 2 * dr_bytes;
    } else if (!headers) {
        ORBEX_REQUIRE(core_size % 4 == 0, "(m_core_size % 4) == 0");
        // This gap matches the DR1 shift that plan_frames uses, so DR1's bits still fit inside the
        // core.
        if ((m_member.dras[0] & DR0_ODD_WORDS_BIT) != 0) core_size += DR_GAP_BYTES;
    }
    ORBEX_REQUIRE(core_size <= UINT32_MAX, "m_core_size <= 0xFFFFFFFF");
    m_core_size = static_cast<uint32_t>(core_size);

    // The plan depends only on the mode and the map, so it is built once per call and shared by
    // every frame and both images.
    FRAME_PLAN plan = plan_frames(headers, s4, advanced);
    plan.xy = tk_sector_xy(gen);
    const uint8_t* second_image = block->get_user_second_data(ORBEX_DATA_CRAM);
    for (uint64_t frame = first; frame <= last; ++frame) {
        const uint32_t sof_frame = m_member.bs_frame_to_sof_frame_map[frame];
        // The bitstream-to-SOF map must be inverted exactly by the SOF-to-bitstream map, or the
        // range is rejected.
        ORBEX_REQUIRE(sof_frame < m_member.image_frame_count && m_member.sof_frame_to_bs_frame_map[sof_frame] == frame,
                      "Invalid frame range");
        const S4_SII_BIT_LIST* bit_list = frame_bit_list(param, sof_frame, s4);
        if (plan.headers && !plan.header_stamp) {
            // The header bytes are the same for every frame of the call, so they are rendered
            // once, at the core size fixed above.
            plan.header_stamp =
                ORBEX_HEADER_STAMP::take(m_core_size, [&](std::span<uint8_t> core) { write_headers(core, plan.xy); });
        }
        block->add_frame(build_frame(plan, sof_frame, bit_list, image));
        // A second image gives each bitstream frame a second frame built the same way.
        if (second_image != nullptr) block->add_frame(build_frame(plan, sof_frame, bit_list, second_image));
    }
    return true;
}

const S4_SII_BIT_LIST* ORBEX_TK_CRAM_FRAME_MGR::frame_bit_list(const ORBEX_MGR_PARAM& param, uint32_t sof_frame,
                                                               bool s4) const {
    // A frame gets its S4 list only in S4 mode, when lists are not turned off and the member marks
    // the frame. Only the first DRA's list is used.
    if (!s4 || param.tk_cram_s4_no_bitlist != 0 || !dra_s4_info_marked(m_member, sof_frame)) {
        return nullptr;
    }
    const S4_SII_LIST* list = m_member.s4_sii_list;
    ORBEX_REQUIRE(list != nullptr && sof_frame < list->size(), "sof_frame < m_member.s4_sii_count");
    const S4_SII* entry = (*list)[sof_frame];
    ORBEX_REQUIRE(entry != nullptr, "s2_bits_list != NULL");
    const std::vector<const S4_SII_BIT_LIST*>& per_dra = entry->get_data_list();
    ORBEX_REQUIRE(!per_dra.empty() && per_dra[0] != nullptr, "s2_bit_list != NULL");
    return per_dra[0];
}

// Every map lookup goes through here, so an RBF index past the chosen map fails instead of reading
// past its end.
uint32_t ORBEX_TK_CRAM_FRAME_MGR::rbf_map_entry(uint32_t index) const {
    ORBEX_REQUIRE(
        index < m_rbf_to_sof_map_size,
        orbex_sprintf("RBF bit %u is past the %u entries of the RBF-to-SOF map", index, m_rbf_to_sof_map_size));
    return m_rbf_to_sof_map[index];
}

// Planned writes are checked once, at plan time, against the core size of this call, so filling a
// frame needs no bounds checks.
void ORBEX_TK_CRAM_FRAME_MGR::check_core_bit(uint64_t bit) const {
    const uint64_t core_bits = uint64_t{m_core_size} * 8;
    ORBEX_REQUIRE(bit < core_bits, orbex_sprintf("Write to out-of-range index %u (max %u)", bit, core_bits));
}

ORBEX_TK_CRAM_FRAME_MGR::FRAME_PLAN ORBEX_TK_CRAM_FRAME_MGR::plan_frames(bool headers, bool s4, bool advanced) const {
    ORBEX_REQUIRE(m_member.dras[0] != 0 && m_member.dras[1] != 0, "dr0_bits != 0 && dr1_bits != 0");
    FRAME_PLAN plan;
    plan.headers = headers;
    plan.s4 = s4;
    if (s4) {
        plan_codes(plan, advanced);
        return plan;
    }
    // Data-area bit i lies after the headers; DR1 bits move on by the second header pair
    // or by the gap that aligns DR1.
    const uint64_t data_base_bit = headers ? uint64_t{m_headers.total()} * 8 : 0;
    const uint64_t shift_bytes =
        headers ? m_headers.total() : ((m_member.dras[0] & DR0_ODD_WORDS_BIT) != 0 ? DR_GAP_BYTES : 0);
    plan_plain(plan, data_base_bit, shift_bytes * 8);
    return plan;
}

// Walks the RBF bits in order and merges consecutive ones into runs, so each frame is filled by a
// few bit copies instead of one per bit.
void ORBEX_TK_CRAM_FRAME_MGR::plan_plain(FRAME_PLAN& plan, uint64_t data_base_bit, uint64_t shift_bits) const {
    const uint32_t frame_bits = m_member.image_frame_bits;
    for (uint32_t i = 0; i < frame_bits; ++i) {
        const uint32_t source = rbf_map_entry(i);
        if (source == RBF_TO_SOF_SKIP_CONV_DUMMY) continue;  // no image bit: stays 0
        ORBEX_REQUIRE(source < frame_bits, orbex_sprintf("RBF bit %u maps to image bit %u, past the frame's %u bits", i,
                                                         source, frame_bits));
        // For example, with dras[0] = 96, no headers and the 4-byte gap, RBF bit 96 lands on core
        // bit 128.
        const uint64_t core_bit = data_base_bit + i + (i < m_member.dras[0] ? 0 : shift_bits);
        check_core_bit(core_bit);
        if (!plan.runs.empty() && extend_run(plan.runs.back(), source, core_bit)) continue;
        plan.runs.push_back({source, 1, core_bit, false});
    }
}

// Core bits that follow each other take image bits that rise or fall one by one: DR0 is
// commonly shifted out highest bit first. A single bit still goes either way.
bool ORBEX_TK_CRAM_FRAME_MGR::extend_run(RUN& run, uint32_t source, uint64_t core_bit) {
    // For example, a run with image bit 10, length 1, at core bit 0 is followed at core bit 1.
    // Source 11 makes it a forward run of length 2; source 9 makes it a reversed run starting at
    // image bit 9. A reversed run then accepts only 8 next.
    if (run.core_bit + run.length != core_bit) return false;
    if (!run.reversed && source == uint64_t{run.image_bit} + run.length) {
        ++run.length;
        return true;
    }
    if ((run.length == 1 || run.reversed) && uint64_t{source} + 1 == run.image_bit) {
        run.image_bit = source;
        run.reversed = true;
        ++run.length;
        return true;
    }
    return false;
}

// Core bits 4k to 4k+3 hold code k. Basic S4 takes pair k from RBF entry 2k. In advanced S4, each
// mask entry is the zero code, a non-negative top bit of four image bits, or a negative value that
// names a pair through DEVDB_S4_PAIR_FLAG.
void ORBEX_TK_CRAM_FRAME_MGR::plan_codes(FRAME_PLAN& plan, bool advanced) const {
    const uint32_t frame_bits = m_member.image_frame_bits;
    const uint32_t codes = advanced ? m_member.s4_4bit_mask_count : frame_bits / 2;
    plan.codes.reserve(codes);
    plan.decode.reserve(codes);
    // A pair of image bits starting at `first` must lie inside the frame.
    auto pair_at = [&](uint32_t k, uint64_t first) {
        ORBEX_REQUIRE(first + 1 < frame_bits,
                      orbex_sprintf("S4 code %u reads image bits %u and %u, past the frame's %u bits", k, first,
                                    first + 1, frame_bits));
        return CODE{CODE_KIND::PAIR, static_cast<uint32_t>(first), uint64_t{4} * k};
    };
    for (uint32_t k = 0; k < codes; ++k) {
        const uint64_t core_bit = uint64_t{4} * k;
        check_core_bit(core_bit + 3);
        if (!advanced) {
            const uint32_t source = rbf_map_entry(2 * k);
            plan.codes.push_back(source == RBF_TO_SOF_SKIP_CONV_DUMMY ? CODE{CODE_KIND::DUMMY_PAIR, 0, core_bit}
                                                                      : pair_at(k, source));
            plan.decode.push_back(ORBEX_TK_S4_DECODE_S2);
            continue;
        }
        const auto mask = static_cast<int32_t>(m_member.s4_4bit_mask[k]);
        // The comparison is made unsigned, so the zero code is matched whatever its sign as
        // int32_t.
        if (static_cast<uint32_t>(mask) == DEVDB_S4_ZERO_CODE) {
            plan.codes.push_back({CODE_KIND::ZERO, 0, core_bit});
            plan.decode.push_back(ORBEX_TK_S4_DECODE_ZERO);
        } else if (mask >= 0) {
            // Four image bits, the highest first: none may lie before the row or past it.
            ORBEX_REQUIRE(mask >= 3 && static_cast<uint32_t>(mask) < frame_bits,
                          orbex_sprintf("S4 code %d reads image bits %d down to %d, outside the frame's %d bits", k,
                                        mask, mask - 3, frame_bits));
            plan.codes.push_back({CODE_KIND::FOUR_BITS, static_cast<uint32_t>(mask), core_bit});
            plan.decode.push_back(ORBEX_TK_S4_DECODE_4BIT);
        } else {
            const uint32_t src_bit = static_cast<uint32_t>(mask) & ~DEVDB_S4_PAIR_FLAG;
            // The flagged bit must be odd, and the pair starts just below it: bit 7 gives image
            // bits 6 and 7.
            ORBEX_CHECK((src_bit & 0x1) != 0);
            plan.codes.push_back(pair_at(k, src_bit - 1));
            plan.decode.push_back(ORBEX_TK_S4_DECODE_S2);
        }
    }
}

std::unique_ptr<ORBEX_FRAME> ORBEX_TK_CRAM_FRAME_MGR::build_frame(const FRAME_PLAN& plan, uint32_t sof_frame,
                                                                  const S4_SII_BIT_LIST* bit_list,
                                                                  const uint8_t* image) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, m_core_size, true);
    const std::span<uint8_t> core(segment->m_data.get(), m_core_size);
    fill_core_bits(plan, core, sof_frame, bit_list, image);
    // The decode kinds are appended only while m_decode_recorded is false, so one frame's worth is
    // recorded.
    if (!m_decode_recorded) {
        m_s4_decode.insert(m_s4_decode.end(), plan.decode.begin(), plan.decode.end());
        m_decode_recorded = true;
    }
    // The headers are stamped after the data, onto core bytes that the runs do not write.
    if (plan.header_stamp) plan.header_stamp->apply(core);
    frame->add_segment(std::move(segment));
    return frame;
}

void ORBEX_TK_CRAM_FRAME_MGR::fill_core_bits(const FRAME_PLAN& plan, std::span<uint8_t> core, uint32_t sof_frame,
                                             const S4_SII_BIT_LIST* bit_list, const uint8_t* image) const {
    const uint32_t frame_bits = m_member.image_frame_bits;
    // Frame sof_frame reads the image row that starts at sof_frame times the frame bits: frame 3
    // of 200 bits starts at image bit 600.
    const uint64_t row = uint64_t{sof_frame} * frame_bits;
    if (!plan.s4) {
        // The core starts zeroed and the runs never overlap, so copying runs sets
        // exactly the bits a bit-by-bit walk would.
        for (const RUN& run : plan.runs) {
            if (run.reversed)
                copy_bits_reversed(image, row + run.image_bit, core.data(), run.core_bit, run.length, true);
            else
                copy_bits(image, row + run.image_bit, core.data(), run.core_bit, run.length, true);
        }
        return;
    }
    const ORBEX_CRAM_IMAGE_VIEW view{image, m_member.image_frame_count, frame_bits};
    for (const CODE& code : plan.codes) {
        switch (code.kind) {
        case CODE_KIND::ZERO:
        case CODE_KIND::DUMMY_PAIR:
            break;
        case CODE_KIND::FOUR_BITS: {
            // Image bits v, v-1, v-2, v-3 become code bits 0 to 3.
            uint32_t value = 0;
            // For example, image bits v to v-3 reading 1, 0, 1, 1 give code 0b1101.
            for (uint32_t k = 0; k < 4; ++k) value |= (image_bit(image, row + code.image_bit - k) ? 1u : 0u) << k;
            put_code(core, code.core_bit, value);
            break;
        }
        case CODE_KIND::PAIR: {
            const uint32_t pair = (image_bit(image, row + code.image_bit) ? 1u : 0u) |
                                  (image_bit(image, row + code.image_bit + 1) ? 2u : 0u);
            // The pair goes into code bits 2 and 3: pair 1 gives 4, pair 2 gives 8, and pair 3
            // gives 12.
            uint32_t value = pair << 2;
            // A pair with one bit set may be an S4 pair: the listed entry of that bit
            // gives the code of its first source set in the image. Most frames have no
            // list, so that is asked first.
            if (bit_list != nullptr && (value == 4 || value == 8)) {
                // Value 4 means only the pair's first bit is set, so that bit's list entry is
                // asked; value 8 asks for the second bit's entry.
                const uint32_t listed_bit = value == 4 ? code.image_bit : code.image_bit + 1;
                if (const S4_SII_BIT* entry = find_s4_bit(*bit_list, listed_bit)) {
                    if (const std::optional<uint32_t> source = s4_source_code(*entry, view)) {
                        value = *source;
                    }
                }
            }
            put_code(core, code.core_bit, value);
            break;
        }
        }
    }
}

// The layout is [CNOC][CNT][DR0 words][CNOC][CNT][DR1 words], with counts in 32-bit words. For
// example, a header total of 16 bytes and a DR0 of 96 bits put the second CNOC at byte 28, and the
// first CNOC counts 4 + 3 words.
void ORBEX_TK_CRAM_FRAME_MGR::write_headers(std::span<uint8_t> core, const ORBEX_TK_SECTOR_XY& xy) const {
    const uint64_t total = m_headers.total();
    const uint64_t dr0_words = (uint64_t{m_member.dras[0]} + 31) / 32;
    const uint64_t dr1_words = (uint64_t{m_member.dras[1]} + 31) / 32;
    const uint64_t second = total + 4 * dr0_words;
    m_headers.write_cnoc(core, 0, static_cast<uint32_t>(total / 4 + dr0_words), xy);
    m_headers.write_cnt(core, m_headers.cnoc_size(), DR0_WRITE_OP, static_cast<uint32_t>(dr0_words), 0, DR0_CNT_OFFSET);
    m_headers.write_cnoc(core, second, static_cast<uint32_t>(total / 4 + dr1_words), xy);
    m_headers.write_cnt(core, second + m_headers.cnoc_size(), DR1_WRITE_OP, static_cast<uint32_t>(dr1_words), 0,
                        DR1_CNT_OFFSET);
}

// The engine is handed to the generator of the block that owns this block's sector.
void ORBEX_TK_CRAM_FRAME_MGR::register_2d_engine(ORBEX_DBLOCK* block) {
    if (block == nullptr || block->get_2d_engine() == nullptr) return;
    const ORBEX_GEN* gen = block->get_parent();
    const ORBEX_MBLOCK* sector = gen != nullptr ? gen->mblock() : nullptr;
    // A block outside any sector has no element block to register with.
    if (sector == nullptr || sector->owner() == nullptr) return;
    ORBEX_GEN* egen = sector->owner()->get_parent();
    ORBEX_REQUIRE(egen != nullptr, "egen != NULL");
    egen->register_2d_engine(block->get_2d_engine());
}

// Reads back frames first to last, stopping at the block's frame count, and checks in S4 mode that
// the recorded decode list has one entry per decode byte. The result is always 0.
uint32_t ORBEX_TK_CRAM_FRAME_MGR::get_user_data_lfsr(ORBEX_DBLOCK* block, uint32_t first, uint32_t last, uint64_t,
                                                     uint32_t) {
    ORBEX_REQUIRE(block != nullptr, "block != NULL");
    const bool s4 = generator_of(*block).get_mgr_param()->s4_mode != 0;
    // For example, DR runs of 96 and 64 bits give 20 bytes, so 40 decode entries are expected.
    const uint64_t decode_size = 2 * ((uint64_t{m_member.dras[0]} + m_member.dras[1] + 7) / 8);
    const uint64_t frames = block->get_number_of_frames();
    std::vector<uint8_t> buffer;
    for (uint64_t index = first; index <= last && index < frames; ++index) {
        // The buffer takes the frame's own size, whatever the core size now is.
        buffer.assign(block->get_frame_size(static_cast<uint32_t>(index)), 0);
        block->get_frame_data(static_cast<uint32_t>(index), buffer.data());
        ORBEX_REQUIRE(!s4 || decode_size == m_s4_decode.size(), "decode_size == m_s4_decode.size()");
    }
    return 0;
}

// Writes nothing when the block has no image or the file cannot be opened.
void ORBEX_TK_CRAM_FRAME_MGR::dump_expected_data(std::string& path) {
    ORBEX_CHECK(!path.empty());
    ORBEX_REQUIRE(m_parent != nullptr, "parent_block != NULL");
    const uint32_t dr_size = m_parent->get_param_value("CRAM_BIT_COUNT", 0u);
    ORBEX_REQUIRE(dr_size != 0, "dr_size > 0");
    ORBEX_GEN* gen = m_parent->get_parent();
    ORBEX_REQUIRE(gen != nullptr, "gen != NULL");
    const uint8_t* image = m_parent->get_user_data(ORBEX_DATA_CRAM);
    if (image == nullptr) return;
    check_image_size(*m_parent, m_rows, m_cols);

    korlan_ofstream out;
    out.open(path, std::ios::out, korlan_ofstream::SHARE_DENY_NONE);
    if (!out.good()) return;
    const bool forward = gen->get_mgr_param()->tk_img_swap_forward != 0;
    // Each row is written as whole bytes, so a row of 100 bits becomes 13 bytes.
    const uint32_t stride = (m_cols + 7) / 8;
    std::vector<uint8_t> row(stride);
    std::vector<uint8_t> reversed(stride);
    ORBEX_DUMP_BATCH batch(out);
    for (uint32_t r = 0; r < m_rows; ++r) {
        // Rows are packed at bit r x columns; padding bits past the row read as 0.
        std::fill(row.begin(), row.end(), 0);
        copy_bits(image, uint64_t{r} * m_cols, row.data(), 0, m_cols, true);
        apply_cram_bit_swap(row, forward);
        // The reversal covers all stride x 8 bits, padding included, not only m_cols.
        copy_bits_reversed(row.data(), 0, reversed.data(), 0, uint64_t{stride} * 8, true);
        dump_data(batch.stream(), ORBEX_OUTPUT_BITS, reversed.data(), stride, "");
    }
    batch.flush();
    out.close();
}

// Kinds 0 and 5 swap their pairs in table order when forward and in reverse order otherwise, so
// one direction undoes the other. Kind 4 swaps in the same order either way. Kinds 1 and 2 copy
// two bits one way or back. Other kinds leave the row as it is.
void ORBEX_TK_CRAM_FRAME_MGR::apply_cram_bit_swap(std::span<uint8_t> row, bool forward) const {
    using PAIR = std::pair<uint32_t, uint32_t>;
    static constexpr PAIR KIND0[] = {{1, 2}, {2, 4}, {3, 6}, {5, 6}};
    static constexpr PAIR KIND4[] = {{0, 56}, {1, 57}};
    static constexpr PAIR KIND5[] = {{0, 4}, {1, 6}, {2, 4}, {3, 4}, {4, 5}, {5, 7}};
    uint8_t* bits = row.data();
    auto swaps = [&](std::span<const PAIR> pairs, uint64_t a, bool in_order) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            const PAIR& p = pairs[in_order ? i : pairs.size() - 1 - i];
            swap_bits(bits, a + p.first, bits, a + p.second);
        }
    };
    // Bits x and x + 1 copied onto y and y + 1; the source stays.
    auto copy2 = [&](uint64_t from, uint64_t to) { copy_bits(bits, from, bits, to, 2, true); };

    for (const uint32_t entry : m_bit_swaps) {
        const uint64_t a = entry & 0xFFFF;
        switch (entry >> 16) {
        case 0:
            swaps(KIND0, a, forward);
            break;
        case 1:
            // When forward, bits a+3 and a+4 are copied onto a+32 and a+33; otherwise the copy
            // goes the other way.
            forward ? copy2(a + 3, a + 32) : copy2(a + 32, a + 3);
            break;
        case 2:
            forward ? copy2(a, a + 60) : copy2(a + 60, a);
            break;
        case 4:
            swaps(KIND4, a, true);
            break;
        case 5:
            swaps(KIND5, a, forward);
            break;
        default:
            break;
        }
    }
}
