// The group descriptor: pre-actions, the sector-group descriptor action with each
// thread's DC parameters and command templates, the page bitmap and post-actions, laid
// out in one buffer that the device reads before the group's data.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

constexpr uint32_t ACTION_SECTOR_GROUP_DESCRIPTOR = 23;
// The descriptor action before the threads: code, body length, pages, flags, kind, 0.
constexpr uint32_t DESCRIPTOR_HEAD_BYTES = DEVDB_GROUP_DESCRIPTOR_HEAD_BYTES;
// Per thread: sector threads, template word, IP-row geometry.
constexpr uint32_t THREAD_HEAD_BYTES = DEVDB_GROUP_THREAD_HEAD_BYTES;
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
        ORBEX_REQUIRE(bytes <= m_size - m_used,
                      orbex_sprintf("group descriptor of %llu bytes has no room for %s (%llu bytes at %llu)",
                                    static_cast<unsigned long long>(m_size), what,
                                    static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(m_used)));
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
    ORBEX_REQUIRE(block != nullptr, present);
    const uint32_t size = block->get_block_size();
    ORBEX_REQUIRE(size != 0, sized);
    return size;
}

// Consecutive little-endian words from `out`.
void write_words(uint8_t* out, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        write_u32_le(word, out);
        out += 4;
    }
}

// A thread header counts each kind of command template in a byte.
void check_template_counts(uint32_t thread, uint32_t first, uint32_t second) {
    ORBEX_REQUIRE(first <= TEMPLATE_COUNT_MAX && second <= TEMPLATE_COUNT_MAX,
                  orbex_sprintf("DC thread %u has %u and %u command templates, a descriptor counts at most %u", thread,
                                first, second, TEMPLATE_COUNT_MAX));
}

// 4-CNOC threads tell the device how their sectors split over the two targets.
uint32_t thread_control(const ORBEX_DC_THREAD& dc, const ORBEX_GROUP_TYPE& group_type, bool qb_4cnoc) {
    if (!qb_4cnoc) return 0;
    uint32_t control = 0;
    const bool eram = group_type.is(ORBEX_GROUP_TYPE::ERAM);
    if (eram && dc.interleave_en()) control |= 0x1;
    if ((group_type.is(ORBEX_GROUP_TYPE::CRAM) || eram) && !dc.members().sectors().empty()) {
        ORBEX_REQUIRE(dc.members().sectors().size() <= TK_MAX_BLOCKS_PER_THREAD,
                      "dc.m_MBlocksArray.size() <= TK_MAX_BLOCKS_PER_THREAD");
        uint32_t flagged = 0;
        for (size_t i = 0; i < dc.members().sectors().size(); ++i) flagged += dc.members().sector_flag(i);
        const uint32_t unflagged = static_cast<uint32_t>(dc.members().sectors().size()) - flagged;
        if (unflagged > 0) control |= (unflagged - 1) << 1;
        if (flagged > 0) control |= (flagged - 1) << 3;
    }
    return control;
}

// One bit per page of the interleaved data, set for the pages of thread 1: pages
// alternate while both threads have one, then the longer thread's follow.
void write_page_bitmap(uint8_t* bitmap, uint32_t thread0_pages, uint32_t thread1_pages) {
    for (uint64_t k = 0; k < thread1_pages; ++k) {
        const uint64_t position = k < thread0_pages ? 2 * k + 1 : thread0_pages + k;
        bitmap[position / 8] |= static_cast<uint8_t>(1u << (position % 8));
    }
}

}  // namespace

// The sizes that lay the descriptor buffer out.
struct ORBEX_MBLOCK_GROUP::DESCRIPTOR_LAYOUT {
    uint32_t sector_threads[TK_MAX_DC_THREADS] = {};
    uint32_t first_templates[TK_MAX_DC_THREADS] = {};
    uint32_t second_templates[TK_MAX_DC_THREADS] = {};
    uint64_t total_pages = 0;
    uint64_t bitmap_bytes = 0;
    uint32_t pre_action_size = 0;
    uint32_t post_action_size = 0;
    uint32_t size = 0;
};

void ORBEX_MBLOCK_GROUP::create_descriptor() {
    size_header_blocks();
    const uint64_t record_size = m_sector_grp_dc_params->get_block_size();
    const DESCRIPTOR_LAYOUT layout = plan_descriptor(record_size);
    m_DescriptorSize = layout.size;
    m_Descriptor = std::make_unique<uint8_t[]>(m_DescriptorSize);
    DESCRIPTOR_CURSOR cursor(m_Descriptor.get(), m_DescriptorSize);

    write_pre_actions(cursor.take(layout.pre_action_size, "pre-actions"));

    const uint32_t flags = descriptor_flags();
    write_words(cursor.take(DESCRIPTOR_HEAD_BYTES, "the descriptor action"),
                {ACTION_SECTOR_GROUP_DESCRIPTOR, m_DescriptorSize - layout.pre_action_size - layout.post_action_size,
                 static_cast<uint32_t>(layout.total_pages), flags, m_GroupKind});

    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        const uint32_t first = layout.first_templates[t];
        const uint32_t second = layout.second_templates[t];
        check_template_counts(t, first, second);
        const ORBEX_DC_THREAD& dc = m_DcThreads[t];
        const uint32_t template_word = first | second << 8 | thread_control(dc, m_ParsedType, m_Qb4Cnoc != 0) << 16 |
                                       (dc.paired_2d() == 1 ? 1u << 24 : 0);
        write_words(cursor.take(THREAD_HEAD_BYTES, "a DC thread header"),
                    {layout.sector_threads[t], template_word, m_BrowSize << 8 | m_BrowFrameSize});
        fill_dc_params(cursor.take(layout.sector_threads[t] * record_size, "DC parameter records"), t);
        const uint64_t template_bytes = uint64_t{TEMPLATE_BYTES} * (uint64_t{first} + second);
        fill_templates({cursor.take(template_bytes, "command templates"), template_bytes}, t);
    }

    write_page_bitmap(cursor.take(layout.bitmap_bytes, "the page bitmap"), m_Pages[0], m_Pages[1]);
    write_post_actions(cursor.take(layout.post_action_size, "post-actions"));
}

void ORBEX_MBLOCK_GROUP::size_header_blocks() {
    m_action_hdr_blk_size =
        sized_block(m_action_hdr_blk.get(), "m_action_hdr_blk != nullptr", "m_action_hdr_blk_size > 0");
    m_cnoc_blk_size = sized_block(m_cnoc_blk.get(), "m_cnoc_blk != nullptr", "m_cnoc_blk_size > 0");
    m_cnt_blk_size = sized_block(m_cnt_blk.get(), "m_cnt_blk != nullptr", "m_cnt_blk_size > 0");
    m_eram_hdr_blk_size = sized_block(m_eram_hdr_blk.get(), "m_eram_hdr_blk != nullptr", "m_eram_hdr_blk_size > 0");
    // Copied into the pre- and post-actions and into every command template.
    tk_check_packet_header_bytes("CNOC_HEADER", m_cnoc_blk_size);
    tk_check_packet_header_bytes("CNT_HEADER", m_cnt_blk_size);
    tk_check_packet_header_bytes("ERAM_HEADER", m_eram_hdr_blk_size);
    ORBEX_CHECK(m_sector_grp_action_blk != nullptr);
    ORBEX_CHECK(m_sector_grp_half_block != nullptr);
    ORBEX_CHECK(m_sector_grp_dc_params != nullptr);
}

ORBEX_MBLOCK_GROUP::DESCRIPTOR_LAYOUT ORBEX_MBLOCK_GROUP::plan_descriptor(uint64_t record_size) {
    DESCRIPTOR_LAYOUT layout;
    // Per thread: pages of its stream, its DC parameter records and command templates.
    // A thread's records and templates are written whether or not it carries data, so
    // they are counted for both threads.
    uint64_t size = 0;
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        m_Pages[t] = 0;
        if (is_thread_active(t)) {
            m_Pages[t] =
                static_cast<uint32_t>((uint64_t{get_thread_size(t)} + TK_GROUP_PAGE_SIZE - 1) / TK_GROUP_PAGE_SIZE);
        }
        layout.first_templates[t] = get_num_templates(t, false);
        layout.second_templates[t] = get_num_templates(t, true);
        layout.sector_threads[t] = get_num_sector_threads(t);
        size += uint64_t{TEMPLATE_BYTES} * (uint64_t{layout.first_templates[t]} + layout.second_templates[t]) +
                layout.sector_threads[t] * record_size;
    }
    layout.total_pages = uint64_t{m_Pages[0]} + m_Pages[1];
    layout.bitmap_bytes = (layout.total_pages + 31) / 32 * 4;
    size += devdb_group_head_room(m_sector_grp_half_block->get_block_size(), m_sector_grp_action_blk->get_block_size(),
                                  m_action_hdr_blk_size) +
            layout.bitmap_bytes;
    layout.pre_action_size = get_pre_descriptor_size();
    layout.post_action_size = get_post_descriptor_size();
    size += uint64_t{layout.pre_action_size} + layout.post_action_size;
    ORBEX_REQUIRE(size <= UINT32_MAX, orbex_sprintf("group descriptor of %llu bytes exceeds 32 bits",
                                                    static_cast<unsigned long long>(size)));
    layout.size = static_cast<uint32_t>(size);
    return layout;
}

uint32_t ORBEX_MBLOCK_GROUP::descriptor_flags() const {
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    uint32_t flags = 0;
    if (m_TestMode) flags |= FLAG_TEST_MODE;
    if (!m_TestMode && param.group_desc_flag4) flags |= FLAG_4;
    if (param.codebook_remap) {
        std::vector<uint32_t> types;
        m_Gen->get_korlan_codebook_types(types);
        for (uint32_t type : types) {
            if (type == m_ParsedType.block_type()) flags |= FLAG_CODEBOOK_REMAP;
        }
    }
    const bool cram_2d = m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM) && !m_Sector52 &&
                         (param.tk_2d_compression & ORBEX_CRAM_2D_COMP_CHECK_BIT);
    if (cram_2d || (m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM) && (param.tk_2d_compression & 0x2))) flags |= FLAG_2D;
    if (cram_2d && param.pr_mode == 1) flags |= FLAG_2D_PR;
    if (m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM) && param.advanced_s4 && param.s4_mode != 0) flags |= FLAG_ADVANCED_S4;
    if (m_ParsedType.is_io_group()) flags |= FLAG_IO;
    return flags;
}
