// The group descriptor: pre-actions, the sector-group descriptor action with each
// thread's DC parameters and command templates, the page bitmap and post-actions, laid
// out in one buffer that the device reads before the group's data.
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

namespace {

constexpr uint32_t ACTION_SECTOR_GROUP_DESCRIPTOR = 23;
// The descriptor action before the threads: code, body length, pages, flags, kind, 0.
constexpr uint32_t DESCRIPTOR_HEAD_BYTES = 24;
// Per thread: sector threads, template word, IP-row geometry.
constexpr uint32_t THREAD_HEAD_BYTES = 12;
constexpr uint32_t TEMPLATE_BYTES = ORBEX_TEMPLATE_TABLE::MAX_ENTRY_SIZE;
constexpr uint32_t TEMPLATE_COUNT_MAX = 0xFF;

// Descriptor flags.
constexpr uint32_t FLAG_TEST_MODE = 0x2;
constexpr uint32_t FLAG_4 = 0x4;
constexpr uint32_t FLAG_CODEBOOK_REMAP = 0x8;
constexpr uint32_t FLAG_2D = 0x10;
constexpr uint32_t FLAG_2D_PR = 0x20;
constexpr uint32_t FLAG_ADVANCED_S4 = 0x800;
constexpr uint32_t FLAG_IO = 0x1000000;

// Hands out consecutive pieces of the descriptor buffer, never past its end.
class DESCRIPTOR_CURSOR {
public:
    DESCRIPTOR_CURSOR(uint8_t* buffer, uint64_t size) : m_buffer(buffer), m_size(size) {}

    uint8_t* take(uint64_t bytes, const char* what) {
        if (bytes > m_size - m_used) {
            ORBEX_REPORT(orbex_sprintf("group descriptor of %llu bytes has no room for %s (%llu bytes at %llu)",
                                       static_cast<unsigned long long>(m_size), what,
                                       static_cast<unsigned long long>(bytes),
                                       static_cast<unsigned long long>(m_used)));
        }
        uint8_t* at = m_buffer + m_used;
        m_used += bytes;
        return at;
    }

private:
    uint8_t* m_buffer;
    uint64_t m_size;
    uint64_t m_used = 0;
};

// The byte size of a header block the descriptor needs; 0 size is an internal error
// with the member's name.
uint32_t sized_block(ORBEX_SBLOCK* block, const char* present, const char* sized) {
    if (block == nullptr) ORBEX_REPORT(present);
    const uint32_t size = block->get_block_size();
    if (size == 0) ORBEX_REPORT(sized);
    return size;
}

}  // namespace

void ORBEX_MBLOCK_GROUP::create_descriptor() {
    m_action_hdr_blk_size =
        sized_block(m_action_hdr_blk.get(), "m_action_hdr_blk != nullptr", "m_action_hdr_blk_size > 0");
    m_cnoc_blk_size = sized_block(m_cnoc_blk.get(), "m_cnoc_blk != nullptr", "m_cnoc_blk_size > 0");
    m_cnt_blk_size = sized_block(m_cnt_blk.get(), "m_cnt_blk != nullptr", "m_cnt_blk_size > 0");
    m_eram_hdr_blk_size = sized_block(m_eram_hdr_blk.get(), "m_eram_hdr_blk != nullptr", "m_eram_hdr_blk_size > 0");
    ORBEX_CHECK(m_sector_grp_action_blk != nullptr);
    ORBEX_CHECK(m_sector_grp_half_block != nullptr);
    ORBEX_CHECK(m_sector_grp_dc_params != nullptr);
    const uint64_t record_size = m_sector_grp_dc_params->get_block_size();
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();

    // Per thread: pages of its stream, its DC parameter records and command templates.
    // A thread's records and templates are written whether or not it carries data, so
    // they are counted for both threads.
    uint64_t size = 0;
    uint32_t sector_threads[TK_MAX_DC_THREADS] = {};
    uint32_t first_templates[TK_MAX_DC_THREADS] = {};
    uint32_t second_templates[TK_MAX_DC_THREADS] = {};
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        m_Pages[t] = 0;
        if (is_thread_active(t)) {
            m_Pages[t] =
                static_cast<uint32_t>((uint64_t{get_thread_size(t)} + TK_GROUP_PAGE_SIZE - 1) / TK_GROUP_PAGE_SIZE);
        }
        first_templates[t] = get_num_templates(t, false);
        second_templates[t] = get_num_templates(t, true);
        sector_threads[t] = get_num_sector_threads(t);
        size += uint64_t{TEMPLATE_BYTES} * (uint64_t{first_templates[t]} + second_templates[t]) +
                sector_threads[t] * record_size;
    }
    const uint64_t total_pages = uint64_t{m_Pages[0]} + m_Pages[1];
    const uint64_t bitmap_bytes = (total_pages + 31) / 32 * 4;
    size += 2 * uint64_t{m_sector_grp_half_block->get_block_size()} + m_sector_grp_action_blk->get_block_size() +
            m_action_hdr_blk_size + bitmap_bytes;
    const uint32_t pre_action_size = get_pre_descriptor_size();
    const uint32_t post_action_size = get_post_descriptor_size();
    size += uint64_t{pre_action_size} + post_action_size;
    if (size > UINT32_MAX) {
        ORBEX_REPORT(
            orbex_sprintf("group descriptor of %llu bytes exceeds 32 bits", static_cast<unsigned long long>(size)));
    }
    m_DescriptorSize = static_cast<uint32_t>(size);
    m_Descriptor = std::make_unique<uint8_t[]>(m_DescriptorSize);
    DESCRIPTOR_CURSOR cursor(m_Descriptor.get(), m_DescriptorSize);

    write_pre_actions(cursor.take(pre_action_size, "pre-actions"));

    uint32_t flags = 0;
    if (m_TestMode) flags |= FLAG_TEST_MODE;
    if (!m_TestMode && param.group_desc_flag4) flags |= FLAG_4;
    if (param.codebook_remap) {
        std::vector<uint32_t> types;
        m_Gen->get_korlan_codebook_types(types);
        for (uint32_t type : types) {
            if (type < DEVDB_BLOCK_MAX && m_GroupType == s_block_type_names[type]) flags |= FLAG_CODEBOOK_REMAP;
        }
    }
    const bool cram_2d = m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM) && !m_Sector52 &&
                         (param.tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT);
    if (cram_2d || (m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM) && (param.tk_2d_compression & 0x2))) flags |= FLAG_2D;
    if (cram_2d && param.pr_mode == 1) flags |= FLAG_2D_PR;
    if (m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM) && param.advanced_s4 && param.s4_mode != 0) flags |= FLAG_ADVANCED_S4;
    if (m_ParsedType.is_io_group()) flags |= FLAG_IO;

    uint8_t* head = cursor.take(DESCRIPTOR_HEAD_BYTES, "the descriptor action");
    write_u32_le(ACTION_SECTOR_GROUP_DESCRIPTOR, head);
    write_u32_le(m_DescriptorSize - pre_action_size - post_action_size, head + 4);
    write_u32_le(static_cast<uint32_t>(total_pages), head + 8);
    write_u32_le(flags, head + 12);
    write_u32_le(m_GroupKind, head + 16);

    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        const ORBEX_DC_THREAD& dc = m_DcThreads[t];
        if (first_templates[t] > TEMPLATE_COUNT_MAX || second_templates[t] > TEMPLATE_COUNT_MAX) {
            ORBEX_REPORT(orbex_sprintf("DC thread %u has %u and %u command templates, a descriptor counts at most %u",
                                       t, first_templates[t], second_templates[t], TEMPLATE_COUNT_MAX));
        }
        // 4-CNOC threads tell the device how their sectors split over the two targets.
        uint32_t control = 0;
        if (m_Qb4Cnoc) {
            if (m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM) && dc.m_InterleaveEn) control |= 0x1;
            if ((m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM) || m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM)) &&
                !dc.m_MBlocksArray.empty()) {
                ORBEX_CHECK(dc.m_MBlocksArray.size() <= TK_MAX_BLOCKS_PER_THREAD);
                uint32_t flagged = 0;
                for (size_t i = 0; i < dc.m_MBlocksArray.size(); ++i) flagged += dc.m_SectorFlags[i] != 0;
                const uint32_t unflagged = static_cast<uint32_t>(dc.m_MBlocksArray.size()) - flagged;
                if (unflagged > 0) control |= (unflagged - 1) << 1;
                if (flagged > 0) control |= (flagged - 1) << 3;
            }
        }
        const uint32_t template_word =
            first_templates[t] | second_templates[t] << 8 | control << 16 | (dc.m_Paired2d == 1 ? 1u << 24 : 0);

        uint8_t* thread_head = cursor.take(THREAD_HEAD_BYTES, "a DC thread header");
        write_u32_le(sector_threads[t], thread_head);
        write_u32_le(template_word, thread_head + 4);
        write_u32_le(m_BrowSize << 8 | m_BrowFrameSize, thread_head + 8);
        fill_dc_params(cursor.take(sector_threads[t] * record_size, "DC parameter records"), t);
        fill_templates(cursor.take(uint64_t{TEMPLATE_BYTES} * (uint64_t{first_templates[t]} + second_templates[t]),
                                   "command templates"),
                       t);
    }

    // One bit per page of the interleaved data, set for the pages of thread 1: pages
    // alternate while both threads have one, then the longer thread's follow.
    uint8_t* bitmap = cursor.take(bitmap_bytes, "the page bitmap");
    for (uint64_t k = 0; k < m_Pages[1]; ++k) {
        const uint64_t position = k < m_Pages[0] ? 2 * k + 1 : m_Pages[0] + k;
        bitmap[position / 8] |= static_cast<uint8_t>(1u << (position % 8));
    }

    write_post_actions(cursor.take(post_action_size, "post-actions"));
}
