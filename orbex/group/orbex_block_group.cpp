// The sector group object: construction from a generator, membership of the two DC
// threads, the group type and the small getters.
#include "orbex/group/orbex_block_group.h"

#include <memory>
#include <utility>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_device_records.h"
#include "platform/devdb/devdb_limits.h"

ORBEX_IMBLOCK_GROUP::~ORBEX_IMBLOCK_GROUP() = default;

ORBEX_DC_THREAD::ORBEX_DC_THREAD() = default;

ORBEX_DC_THREAD::~ORBEX_DC_THREAD() = default;

// The thread takes ownership of the new header block; any block it held before is released.
void ORBEX_DC_THREAD::set_frame_header_block(std::unique_ptr<ORBEX_SBLOCK> block) {
    m_CompFrmHdrBlk = std::move(block);
}

// The builder is made anew on each call from the thread's current row geometry. The two flags
// become true for any nonzero value.
DC_PR_BUILDER ORBEX_DC_THREAD::pr_builder() {
    return DC_PR_BUILDER(m_PrMaps, m_Members.blocks(), m_Gen,
                         DC_PR_GEOMETRY{.num_rows = m_num_rows,
                                        .frames_per_row = m_frames_per_row,
                                        .partial_request = m_PartialRequest != 0,
                                        .qb_4cnoc = m_Qb4Cnoc != 0});
}

uint32_t cram_dr1_bits(ORBEX_BLOCK& block) {
    const uint32_t dr1 = block.get_param_value("DRAS", 1u);
    ORBEX_CHECK(dr1 > 0);
    ORBEX_CHECK_LIMIT("DRAS value 1", dr1, DEVDB_MAX_COUNT);
    return dr1;
}

// Only one description file name has DC-parameter groups; a lookup of any other name finds no
// entry.
const std::map<std::string, std::vector<std::vector<uint32_t>>> ORBEX_MBLOCK_GROUP::s_dc_param_groups = {
    {"rz8", {{1, 2}, {3, 4, 5, 6}, {7, 8}}},
};

namespace {

// The single value of a one-column sector-array argument.
uint32_t sector_array_value(const ORBEX_BLOCK_CONFIG& config, uint32_t type) {
    // The argument must exist and have exactly one column; its first row's first value is
    // returned.
    const DEVDB_ARG* arg = config.get_arg(type);
    ORBEX_CHECK(arg != nullptr);
    const uint32_t width = arg->get_width();
    ORBEX_CHECK(width == 1);
    // An argument without rows raises the container's out-of-range error.
    return arg->get_uint_rows().at(0)[0];
}

}  // namespace

// m_Gen is checked before it is dereferenced, and the generator's parameters are read once.
// SECTOR_ARRAY must be an ORBEX_EBLOCK; otherwise the dynamic_cast yields null and the check
// fails.
ORBEX_MBLOCK_GROUP::ORBEX_MBLOCK_GROUP(ORBEX_GEN* gen) : m_Gen(gen) {
    ORBEX_CHECK(m_Gen != nullptr);
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    m_TestMode = param.tk_test_mode;
    m_Compress = param.group_compress;
    // Only a parameter value of exactly 1 enables the 4-CNOC mode.
    m_Qb4Cnoc = param.qb_4cnoc == 1;
    // Every thread-and-block post-action payload starts at 1.
    for (uint32_t& payload : m_PostPayload) payload = 1;

    m_action_hdr_blk = m_Gen->copy_settings_block("ACTION_HDR");
    m_cnoc_blk = m_Gen->copy_settings_block("CNOC_HEADER");
    m_cnt_blk = m_Gen->copy_settings_block("CNT_HEADER");
    m_eram_hdr_blk = m_Gen->copy_settings_block("ERAM_HEADER");
    m_sector_grp_action_blk = m_Gen->copy_settings_block("SECTOR_GROUP_ACTION");
    m_sector_grp_half_block = m_Gen->copy_settings_block("SECTOR_GROUP_HALF");
    m_sector_grp_dc_params = m_Gen->copy_settings_block("DC_THREAD_PARAMS");

    auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(m_Gen->get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(eblock != nullptr);
    const ORBEX_BLOCK_CONFIG* config = eblock->block_config();
    ORBEX_CHECK(config != nullptr);
    m_BrowSize = sector_array_value(*config, DEVDB_ARGUMENT_BROW_SIZE);
    m_BrowFrameSize = sector_array_value(*config, DEVDB_ARGUMENT_BROW_FRAME_SIZE);
    // Both threads receive the row geometry before any pr_builder call can use it.
    set_ip_row_info(m_BrowSize, m_BrowFrameSize);
}

ORBEX_MBLOCK_GROUP::~ORBEX_MBLOCK_GROUP() {
    // The descriptor goes first, then the settings-block copies in the order they
    // were made; the threads release their own buffers last.
    m_Descriptor.reset();
    m_action_hdr_blk.reset();
    m_cnoc_blk.reset();
    m_cnt_blk.reset();
    m_eram_hdr_blk.reset();
    m_sector_grp_action_blk.reset();
    m_sector_grp_half_block.reset();
    m_sector_grp_dc_params.reset();
}

// Unlike block(), a bad thread index is an internal error rather than a null result.
ORBEX_DC_THREAD& ORBEX_MBLOCK_GROUP::thread_at(uint32_t thread) {
    ORBEX_REQUIRE(thread < TK_MAX_DC_THREADS,
                  orbex_sprintf("DC thread index (%u) must be below %u", thread, TK_MAX_DC_THREADS));
    return m_DcThreads[thread];
}

// The const overload shares the non-const overload's bounds check.
const ORBEX_DC_THREAD& ORBEX_MBLOCK_GROUP::thread_at(uint32_t thread) const {
    return const_cast<ORBEX_MBLOCK_GROUP*>(this)->thread_at(thread);
}

// The dynamic_cast turns any other ORBEX_IMBLOCK implementation into an internal error.
void ORBEX_MBLOCK_GROUP::add_mblock(ORBEX_IMBLOCK* sector, uint32_t thread) {
    auto* b = dynamic_cast<ORBEX_MBLOCK*>(sector);
    ORBEX_CHECK(b != nullptr);
    thread_at(thread).members().add_sector(b);
}

void ORBEX_MBLOCK_GROUP::add_dblock(ORBEX_IBLOCK* block, uint32_t thread) {
    auto* b = dynamic_cast<ORBEX_BLOCK*>(block);
    ORBEX_CHECK(b != nullptr);
    thread_at(thread).members().add_block(b);
}

// Sectors are removed from the back until none remain. The stored interleave request is re-applied
// to the thread after each removal.
void ORBEX_MBLOCK_GROUP::clear_group() {
    for (ORBEX_DC_THREAD& dc : m_DcThreads) {
        while (!dc.members().sectors().empty()) {
            dc.members().remove_last_sector(m_TestMode != 0);
            dc.set_interleave_en(m_InterleaveReq);
        }
    }
}

uint64_t ORBEX_MBLOCK_GROUP::group_num_blocks(uint32_t thread) {
    return thread_at(thread).members().sectors().size();
}

// A negative or out-of-range sector index returns null instead of failing.
ORBEX_IMBLOCK* ORBEX_MBLOCK_GROUP::block(int32_t index, uint32_t thread) {
    const std::vector<ORBEX_MBLOCK*>& sectors = thread_at(thread).members().sectors();
    if (index < 0 || static_cast<uint64_t>(index) >= sectors.size()) return nullptr;
    return sectors[static_cast<size_t>(index)];
}

// The parsed type and kind are recomputed from the two strings, and every thread's compressed
// frame type follows them.
void ORBEX_MBLOCK_GROUP::set_group_type(const std::string& type, const std::string& subtype) {
    m_GroupType = type;
    m_GroupSubType = subtype;
    m_ParsedType = ORBEX_GROUP_TYPE(type, subtype);
    m_GroupKind = m_ParsedType.kind();
    for (ORBEX_DC_THREAD& dc : m_DcThreads) dc.set_comp_frame_type(m_ParsedType.comp_frame_type());
}

// The request is kept so that clear_group can re-apply it.
void ORBEX_MBLOCK_GROUP::enable_interleaving(bool on) {
    m_InterleaveReq = on;
    for (ORBEX_DC_THREAD& dc : m_DcThreads) dc.set_interleave_en(on);
}

bool ORBEX_MBLOCK_GROUP::get_thread_interelave_en(uint32_t thread) {
    return thread_at(thread).interleave_en() != 0;
}

// A thread counts as active exactly when its size is nonzero.
bool ORBEX_MBLOCK_GROUP::is_thread_active(uint32_t thread) {
    return thread_at(thread).thread_size() != 0;
}

int32_t ORBEX_MBLOCK_GROUP::get_comp_ratio(uint32_t thread) {
    return thread_at(thread).comp_ratio();
}

// Dumping writes nothing for this group type.
void ORBEX_MBLOCK_GROUP::dump(korlan_ofstream&, ORBEX_OUTPUT_FORMAT) {}

// Both threads get the same row count and frames per row.
void ORBEX_MBLOCK_GROUP::set_ip_row_info(uint32_t rows, uint32_t frames_per_row) {
    for (ORBEX_DC_THREAD& dc : m_DcThreads) {
        dc.set_num_rows(rows);
        dc.set_frames_per_row(frames_per_row);
    }
}
