// The command templates of a DC thread: 24-byte CNOC/CNT command headers and control
// words, written per data block in the thread's block order, with the CRAM delays taken
// from the device description.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "orbex/core/orbex_base.h"
#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_info.h"

namespace {

constexpr uint32_t TEMPLATE_BYTES = ORBEX_TEMPLATE_TABLE::MAX_ENTRY_SIZE;
// Bytes of a template that the CNOC, CNT and ERAM headers occupy, and where they start.
constexpr uint32_t CNOC_AT = 4, CNOC_ROOM = 4;
constexpr uint32_t CNT_AT = 8, CNT_ROOM = 8;
constexpr uint32_t ERAM_AT = 16, ERAM_ROOM = 8;
// The third word of every head template.
constexpr uint32_t HEAD_CODE = 15;
// The CNOC word of a command sent to every sector at once.
constexpr uint32_t CNOC_MULTICAST_WORD = 0x20000;
// The CNOC base word that addresses no sector, outside 4-CNOC mode.
constexpr uint32_t NOP_CNOC_BASE = 0xFBF00000u;
// Command and length fields of an ERAM header of a command template.
constexpr uint32_t ERAM_HDR_WRITE_CMD = 1;
constexpr uint32_t ERAM_HDR_WRITE_SIZE = 512;
// Data blocks of a thread that the block-bus and register-scan masks cover; blocks past
// them get no command of their own.
constexpr uint32_t MASKED_BLOCKS_MAX = 8;
constexpr uint32_t SECOND_SET_BIT = 0x100;
constexpr uint32_t FIXED_CRAM_DELAY = 1024;
constexpr uint32_t DEFAULT_FW_LOAD_DELAY = 200000;

struct TEMPLATE {
    std::array<uint8_t, TEMPLATE_BYTES> bytes{};
    void set(uint32_t word, uint32_t value) { write_u32_le(value, bytes.data() + 4 * word); }
    void add(uint32_t word, uint32_t value) { set(word, read_u32(bytes.data() + 4 * word) | value); }
};

// One data block of a thread as the templates see it.
struct TEMPLATE_BLOCK {
    ORBEX_BLOCK* block = nullptr;
    ORBEX_MBLOCK* sector = nullptr;  // null for a block outside any sector
    uint32_t position = 0;           // index in the thread
    bool second = false;             // reached through the thread's second CNOC target
    uint32_t index_in_set = 0;       // earlier blocks of its set
    uint32_t set_size = 0;           // blocks with a sector in its set
};

// What decides the template count of a block besides its type and place.
struct TEMPLATE_RULES {
    int32_t pr_mode = 0;
    bool qb4 = false;
    bool tk7 = false;
    bool fw_params_one = false;
    bool bram_chunks = false;
};

ORBEX_MBLOCK* sector_of(ORBEX_BLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    return gen != nullptr ? gen->mblock() : nullptr;
}

// The thread's data blocks split into the two CNOC target sets: a block of a sector goes
// to the second set when it is the second sector of a paired 2D thread or, in test mode,
// when its sector carries the CNOC flag.
std::vector<TEMPLATE_BLOCK> template_blocks(const ORBEX_DC_THREAD& dc, bool test_mode) {
    const uint64_t num_blks = dc.m_DBlocksArray.size();
    if (dc.m_Paired2d) ORBEX_CHECK(num_blks == 2);
    std::vector<TEMPLATE_BLOCK> blocks;
    uint32_t counts[2] = {0, 0};
    uint32_t with_sector[2] = {0, 0};
    for (uint32_t i = 0; i < num_blks; ++i) {
        ORBEX_BLOCK* blk = dc.m_DBlocksArray[i];
        ORBEX_CHECK(blk != nullptr);
        TEMPLATE_BLOCK entry;
        entry.block = blk;
        entry.sector = sector_of(*blk);
        entry.position = i;
        if (entry.sector != nullptr) {
            bool flagged = false;
            if (test_mode) {
                // CNOC flags exist for the first positions of a thread only.
                if (i >= TK_MAX_BLOCKS_PER_THREAD) ORBEX_REPORT("i<TK_MAX_BLOCKS_PER_THREAD");
                flagged = dc.m_SectorFlags[i] != 0;
            }
            entry.second = (dc.m_Paired2d && i != 0) || flagged;
            ++with_sector[entry.second];
        }
        entry.index_in_set = counts[entry.second]++;
        blocks.push_back(entry);
    }
    for (TEMPLATE_BLOCK& entry : blocks) entry.set_size = with_sector[entry.second];
    return blocks;
}

// ERAM column blocks of an IP row.
uint32_t eram_column_blocks(ORBEX_BLOCK& block) {
    const uint32_t col_count = block.get_param_value("ERAM_COL_COUNT", 0u);
    const uint32_t bits_per_col = block.get_param_value("ERAM_COLS_PER_BLOCK", 0u);
    ORBEX_CHECK(col_count > 0 && bits_per_col > 0);
    return col_count / bits_per_col;
}

// The templates one block gets: the first figure for the first block of its set, the
// second for later ones. fill_templates writes exactly these counts.
uint32_t template_count(const TEMPLATE_BLOCK& entry, const TEMPLATE_RULES& rules) {
    const bool first = entry.index_in_set == 0;
    const bool masked = entry.position < MASKED_BLOCKS_MAX;
    switch (entry.block->block_type()) {
        case DEVDB_BLOCK_CRAM:
        case DEVDB_BLOCK_CRAM_HIPI:
            if (rules.pr_mode == 2) return first ? 6 : 3;
            return first ? 4 : 2;
        case DEVDB_BLOCK_ERAM: {
            if (rules.qb4) {
                if (rules.pr_mode != 0) return first ? 6 : 3;
                return first ? 3 : 2;
            }
            const uint32_t columns = eram_column_blocks(*entry.block);
            if (rules.pr_mode != 0) return first ? 11 : 0;
            return first ? 1 + (rules.tk7 ? 1 : 0) + columns : columns;
        }
        case DEVDB_BLOCK_BBUS:
            return (first ? 3 : 0) + (masked ? 1 : 0);
        case DEVDB_BLOCK_ALDRIS_CSR:
        case DEVDB_BLOCK_HIP_KMM:
        case DEVDB_BLOCK_KMM2:
        case DEVDB_BLOCK_EHIP_KMM:
        case DEVDB_BLOCK_HNOC_KMM:
        case DEVDB_BLOCK_HNOC_AXI4LITE:
            return first ? 5 : 3;
        case DEVDB_BLOCK_ALDRIS_CAL:
            return 2;
        case DEVDB_BLOCK_AIB_CSR:
        case DEVDB_BLOCK_IO_CSR:
        case DEVDB_BLOCK_IO_BBUS:
        case DEVDB_BLOCK_UIB_BBUS:
        case DEVDB_BLOCK_UIB_CSR:
        case DEVDB_BLOCK_DIB_BBUS:
        case DEVDB_BLOCK_UIB_MMR:
        case DEVDB_BLOCK_AIBAUX_REFCLK:
            return first ? 2 : 1;
        case DEVDB_BLOCK_CNT_FW:
            return 3;
        case DEVDB_BLOCK_FW_PARAMS:
        case DEVDB_BLOCK_FW_PARAMS_WEST:
        case DEVDB_BLOCK_FW_PARAMS_EAST:
            return rules.fw_params_one ? 2 : 3;
        case DEVDB_BLOCK_REGSCAN:
            return (first ? 2 : 0) + (masked ? 1 : 0);
        case DEVDB_BLOCK_BRAM:
        case DEVDB_BLOCK_XCVR:
            return rules.bram_chunks ? 5 : 4;
        case DEVDB_BLOCK_IO_VAMM:
        case DEVDB_BLOCK_IO_AHB:
            return 2;
        default:
            return 0;
    }
}

const DEVDB_DEVICE_INFO& group_device(ORBEX_GEN& gen) {
    const DEVDB_INFO* info = gen.get_device_pcf_info();
    const DEVDB_DEVICE_INFO* device_info = info != nullptr ? info->get_device_info() : nullptr;
    ORBEX_CHECK(device_info != nullptr);
    return *device_info;
}

TEMPLATE_RULES template_rules(ORBEX_GEN& gen, bool qb4, bool bram_chunks) {
    const ORBEX_MGR_PARAM& param = *gen.get_mgr_param();
    TEMPLATE_RULES rules;
    rules.pr_mode = param.pr_mode;
    rules.qb4 = qb4;
    rules.tk7 = group_device(gen).get_device_type() == DEVDB_DEVICE_TK7;
    rules.fw_params_one = param.fw_params_mode == 1;
    rules.bram_chunks = bram_chunks;
    return rules;
}

// The suffix of the LSM_DELAY_WRITE value names: by device type first, then by family.
std::string lsm_delay_suffix(ORBEX_GEN& gen) {
    const uint32_t device = group_device(gen).get_device_type();
    const uint32_t family = gen.get_family_pcf_type();
    if (auto it = gen.get_device_lsm_delays()->find(device); it != gen.get_device_lsm_delays()->end())
        return it->second;
    if (auto it = gen.get_family_lsm_delays()->find(family); it != gen.get_family_lsm_delays()->end())
        return it->second;
    const char* family_name = family < DEVDB_FAMILY_MAX ? s_family_type_names[family] : "";
    const char* device_name = device < DEVDB_DEVICE_MAX ? s_device_type_names[device] : "";
    ORBEX_REPORT(orbex_sprintf("lsm_delay not found for family: %s, device: %s", family_name, device_name));
}

// A header layout whose fields must land inside the template bytes reserved for it.
ORBEX_HEADER_LAYOUT fitted_layout(ORBEX_HEADER_WIDTHS& widths, ORBEX_IBLOCK* block, uint32_t room) {
    ORBEX_HEADER_LAYOUT layout(widths, block);
    if (layout.extent_bytes() > room) {
        ORBEX_REPORT(orbex_sprintf("%s header spans %llu bytes, a command template holds %u", widths.kind().dyn_name,
                                   static_cast<unsigned long long>(layout.extent_bytes()), room));
    }
    return layout;
}

// Lays out the templates of one thread with the group's header blocks, resolved once.
class TEMPLATE_WRITER {
public:
    TEMPLATE_WRITER(ORBEX_IBLOCK* cnoc, ORBEX_IBLOCK* cnt, ORBEX_IBLOCK* eram, uint32_t nop_cnoc, uint32_t head_code)
        : m_cnoc(fitted_layout(orbex_cnoc_header_widths(), cnoc, CNOC_ROOM)),
          m_cnt(fitted_layout(orbex_cnt_header_widths(), cnt, CNT_ROOM)),
          m_eram(fitted_layout(orbex_eram_header_widths(), eram, ERAM_ROOM)),
          m_nop_cnoc(nop_cnoc),
          m_head_code(head_code) {}

    // The sector that the next command templates address.
    void target(uint32_t x, uint32_t y) {
        m_x = x;
        m_y = y;
    }

    // H(code, param): a control word with the NOP CNOC word.
    TEMPLATE& head(uint32_t code, uint32_t param = 0) {
        TEMPLATE& t = append();
        t.set(0, code);
        t.set(1, m_nop_cnoc);
        t.set(2, m_head_code);
        t.set(5, param);
        return t;
    }
    // K(code, op, areg, offset): CNOC and CNT command headers for the current sector.
    TEMPLATE& command(uint32_t code, uint32_t op, uint32_t areg, uint32_t offset, uint32_t cnoc_len = 0,
                      bool multicast = false) {
        TEMPLATE& t = append();
        t.set(0, code);
        if (multicast) {
            t.set(1, CNOC_MULTICAST_WORD);
        } else {
            write_cnoc_header(m_cnoc, 0, cnoc_len, 0, m_x, m_y, t.bytes.data() + CNOC_AT);
        }
        write_cnt_header(m_cnt, op, 0, areg, offset, 0, t.bytes.data() + CNT_AT);
        return t;
    }
    // An ERAM command: K with an ERAM write header after the CNT header.
    TEMPLATE& eram_command(uint32_t code, uint32_t op, uint32_t eram_addr) {
        TEMPLATE& t = command(code, op, 4, 8192);
        write_eram_header(m_eram, eram_addr, ERAM_HDR_WRITE_CMD, ERAM_HDR_WRITE_SIZE, 0, t.bytes.data() + ERAM_AT);
        return t;
    }
    // A command to every CNT of the thread: the multicast CNOC word and a CNT header.
    TEMPLATE& broadcast(uint32_t code, uint32_t cnoc_word, uint32_t op, uint32_t areg, uint32_t offset) {
        TEMPLATE& t = append();
        t.set(0, code);
        t.set(1, cnoc_word);
        write_cnt_header(m_cnt, op, 0, areg, offset, 0, t.bytes.data() + CNT_AT);
        return t;
    }
    TEMPLATE& words(uint32_t w0, uint32_t w1, uint32_t w2) {
        TEMPLATE& t = append();
        t.set(0, w0);
        t.set(1, w1);
        t.set(2, w2);
        return t;
    }

    // Templates written elsewhere, taken over as they are.
    void append_bytes(const uint8_t* bytes, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(append().bytes.data(), bytes + i * TEMPLATE_BYTES, TEMPLATE_BYTES);
    }

    std::vector<TEMPLATE>& templates() { return m_templates; }

private:
    TEMPLATE& append() { return m_templates.emplace_back(); }

    ORBEX_HEADER_LAYOUT m_cnoc;
    ORBEX_HEADER_LAYOUT m_cnt;
    ORBEX_HEADER_LAYOUT m_eram;
    uint32_t m_nop_cnoc;
    uint32_t m_head_code;
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    std::vector<TEMPLATE> m_templates;
};

// Orders a thread's templates by key (bits 0-4 and 8 of the first word), keeping the
// order of templates with equal keys, and writes them back in place.
void sort_templates(uint8_t* buffer, uint32_t count) {
    ORBEX_TEMPLATE_TABLE table;
    table.m_buffer = buffer;
    table.m_count = count;
    table.m_size = TEMPLATE_BYTES;
    table.m_entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ORBEX_TEMPLATE_TABLE::ENTRY& entry = table.m_entries[i];
        std::memcpy(entry.m_data, buffer + uint64_t{i} * TEMPLATE_BYTES, TEMPLATE_BYTES);
        entry.m_size = TEMPLATE_BYTES;
        entry.m_key = (entry.m_data[0] & 0x1Fu) | (entry.m_data[1] & 0x1u) << 8;
    }
    std::stable_sort(
        table.m_entries.begin(), table.m_entries.end(),
        [](const ORBEX_TEMPLATE_TABLE::ENTRY& a, const ORBEX_TEMPLATE_TABLE::ENTRY& b) { return a.m_key < b.m_key; });
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(table.m_buffer + uint64_t{i} * table.m_size, table.m_entries[i].m_data, table.m_size);
}

uint32_t cfg_delay(const char* key, int default_value) {
    return static_cast<uint32_t>(cfg_get_int_value(key, default_value));
}

}  // namespace

void ORBEX_MBLOCK_GROUP::fill_nop_cnoc_header(uint32_t& word, uint32_t thread) {
    word = m_Gen->get_mgr_param()->qb_4cnoc == 1 ? 0 : NOP_CNOC_BASE;
    auto* blk = dynamic_cast<ORBEX_EBLOCK*>(m_Gen->get_block("SECTOR_ARRAY", false));
    ORBEX_CHECK(blk != nullptr);
    const std::string nop_name = "NOP_CNOC_ADDRESSES";
    if (!blk->arg_exists(nop_name)) return;
    uint32_t width = 0;
    const uint32_t rows = blk->get_arg_depth(nop_name, width);

    uint32_t row = thread + 1;
    if (m_Qb4Cnoc) {
        // In 4-CNOC mode every NOP goes to the first CNT.
        if (rows > 1) ORBEX_REPORT("Only one NOP entry for QB to the first CNT (0,0)");
        row = 0;
    } else if (m_GroupType == "IO_CSR" || m_GroupType == "IO_SERIAL" ||
               (m_GroupType == "FW" && m_GroupSubType == "IO")) {
        row = 0;
    }
    if (uint64_t{row} >= rows) ORBEX_REPORT("Invalid Access");

    const ORBEX_HEADER_LAYOUT layout = fitted_layout(orbex_cnoc_header_widths(), m_cnoc_blk.get(), sizeof(word));
    std::array<uint8_t, sizeof(word)> bytes{};
    write_u32_le(word, bytes.data());
    write_cnoc_header(layout, 0, 0, 0, blk->get_arg_value(nop_name, row, 0), blk->get_arg_value(nop_name, row, 1),
                      bytes.data());
    word = read_u32(bytes.data());
}

uint32_t ORBEX_MBLOCK_GROUP::get_num_templates(uint32_t thread, bool second) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    const TEMPLATE_RULES rules = template_rules(*m_Gen, m_Qb4Cnoc != 0, dc.m_BramChunks != 0);
    uint32_t count = 0;
    for (const TEMPLATE_BLOCK& entry : template_blocks(dc, m_TestMode != 0)) {
        if (entry.second == second) count += template_count(entry, rules);
    }
    return count;
}

uint32_t ORBEX_MBLOCK_GROUP::fill_qb_eram_templates(uint8_t* out, uint32_t thread, bool first, uint32_t nop_cnoc,
                                                    uint32_t head_code, uint32_t cnoc_len, uint32_t index_in_set,
                                                    uint32_t x, uint32_t y, uint32_t set_bit, uint32_t pr_mode) {
    (void)thread_at(thread);  // the templates depend on the thread only through the arguments
    ORBEX_CHECK(out != nullptr);
    TEMPLATE_WRITER writer(m_cnoc_blk.get(), m_cnt_blk.get(), m_eram_hdr_blk.get(), nop_cnoc, head_code);
    writer.target(x, y);
    const uint32_t w = set_bit;
    const uint32_t e = index_in_set;
    if (first) {
        if (pr_mode != 0) {
            writer.head(w | 0x20011, 4096);
            writer.head(w | 0x22014).set(3, 255);
        }
        writer.head(w | 0x2F010, 200);
    }
    if (pr_mode != 0) writer.command(w | 0x30000 | (4 * e + 3), 6, 1, 0, cnoc_len);
    writer.eram_command(w | 0x40000 | e << 2, 4, 0);
    writer.eram_command(w | 0x48001 | e << 2, 6, 0);

    uint32_t written = 0;
    for (const TEMPLATE& t : writer.templates()) {
        std::memcpy(out + written, t.bytes.data(), TEMPLATE_BYTES);
        written += TEMPLATE_BYTES;
    }
    return written;
}

uint32_t ORBEX_MBLOCK_GROUP::fill_templates(uint8_t* out, uint32_t thread) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    const bool pr_mode = param.pr_mode != 0;
    const uint32_t f8 =
        param.s4_mode == 0 && m_GroupType == "CRAM" && param.advanced_s4 && (param.tk_2d_compression & 0x8) ? 8 : 0;
    const uint32_t ifr_dly = cfg_delay("orbex_tk_cram_ifr_dly", 0);
    const uint32_t irow_dly = cfg_delay("orbex_tk_cram_irow_dly", 0);
    const uint32_t fw_load_dly = cfg_delay("orbex_tk_fw_load_dly", 0);
    const bool kmm_multicast = cfg_is_on("orbex_tk_kmm_multicast", false);
    const bool refclk_multicast = cfg_is_on("orbex_tk_aib_refclk_multicast", false);
    const bool aib_csr_multicast = cfg_is_on("orbex_tk_aib_csr_multicast", false);
    const std::string suffix = lsm_delay_suffix(*m_Gen);
    uint32_t nop_cnoc = 0;
    fill_nop_cnoc_header(nop_cnoc, thread);
    const std::vector<TEMPLATE_BLOCK> blocks = template_blocks(dc, m_TestMode != 0);

    // CNOC targets in use over both threads; the load and block-bus heads carry it less one.
    uint32_t targets = 0;
    for (uint32_t t = 0; t < TK_MAX_DC_THREADS; ++t) {
        if (!is_thread_active(t)) continue;
        if (has_target_blocks(t, false)) ++targets;
        if (has_target_blocks(t, true)) ++targets;
    }
    const uint32_t target_bits = (targets - 1) << 28;
    const TEMPLATE_RULES rules = template_rules(*m_Gen, m_Qb4Cnoc != 0, dc.m_BramChunks != 0);
    const uint32_t block_mask = (1u << std::min<uint64_t>(blocks.size(), MASKED_BLOCKS_MAX)) - 1;
    const bool cram_group = m_GroupType == "CRAM" || m_GroupType == "CRAM_HIPI";

    TEMPLATE_WRITER writer(m_cnoc_blk.get(), m_cnt_blk.get(), m_eram_hdr_blk.get(), nop_cnoc, HEAD_CODE);
    std::vector<TEMPLATE>& templates = writer.templates();
    // CRAM: running delay maxima and the most recent inter-frame / inter-row head pair.
    uint32_t ifr_max = 1;
    uint32_t irow_max = 1;
    bool have_head_pair = false;
    size_t head_pair = 0;
    uint64_t expected = 0;

    for (const TEMPLATE_BLOCK& entry : blocks) {
        ORBEX_BLOCK& block = *entry.block;
        const uint32_t w = entry.second ? SECOND_SET_BIT : 0;
        const uint32_t e = entry.index_in_set;
        const bool first = e == 0;
        const uint32_t n = entry.set_size;
        const uint32_t x = entry.sector != nullptr ? entry.sector->x() : 0;
        const uint32_t y = entry.sector != nullptr ? entry.sector->y() : 0;
        writer.target(x, y);
        const uint32_t cnoc_len =
            static_cast<uint32_t>((uint64_t{m_cnoc_blk_size} + m_cnt_blk_size + block.get_frame_size(0)) / 4);
        expected += template_count(entry, rules);

        switch (block.block_type()) {
            case DEVDB_BLOCK_CRAM:
            case DEVDB_BLOCK_CRAM_HIPI: {
                // Multicast: one command set reaches every sector of the set.
                const bool mc = m_InterleaveReq && n > 1 && param.pr_mode == 0 && cram_group;
                if (first) {
                    have_head_pair = true;
                    head_pair = templates.size();
                    writer.head(w | 0x2F010);
                    writer.head(w | 0x2F011);
                }
                TEMPLATE& setup = writer.command(w | f8 | 0x30000 | e << 2, 4, 4, 0, cnoc_len);
                if (first && mc) {
                    setup.add(0, 0x1004000);
                    setup.set(5, (m_BrowFrameSize - 1) << 24 | (4 * n - 3));
                }
                const uint32_t d = mc && e == n - 1 ? 0 : 1;
                const uint32_t s = first ? 0x38001 : 0x39000 | (4 * e + 1) | (m_BrowFrameSize - d) << 24;
                writer.command(w | f8 | s, 6, 4, 4096, cnoc_len);
                if (param.pr_mode == 2) {
                    writer.command(w | 0x30000 | (4 * e + 2), 6, 1, 0, cnoc_len);
                    if (first) writer.head(w | 0x20014);
                }

                const auto lsm_delay = [&](const char* name) {
                    return block.get_param_value("LSM_DELAY_WRITE", std::string(name) + suffix);
                };
                uint32_t pr = lsm_delay("CRAM_INTER_FRAME_DELAY_PR");
                if (m_Qb4Cnoc) pr = cfg_delay("orbex_pr_interframe_delay_size", 10);
                const uint32_t ifr = lsm_delay("CRAM_INTER_FRAME_DELAY_CONFIG");
                const uint32_t irow = lsm_delay("CRAM_INTER_ROW_DELAY_CONFIG");
                ifr_max = std::max(ifr_max, pr_mode ? pr : ifr);
                irow_max = std::max(irow_max, pr_mode ? pr : irow);
                if (!have_head_pair) break;
                uint32_t ifr_value = ifr_max;
                uint32_t irow_value = irow_max;
                if (n == 1 || dc.m_Paired2d) {
                    if (pr_mode) {
                        ifr_value = lsm_delay("CRAM_INTER_FRAME_DELAY_PR_SINGLE");
                        if (m_Qb4Cnoc) ifr_value = cfg_delay("orbex_pr_interframe_delay_size_single", 140);
                        irow_value = ifr_value;
                    } else {
                        ifr_value = lsm_delay("CRAM_INTER_FRAME_DELAY_SINGLE");
                        irow_value = lsm_delay("CRAM_INTER_ROW_DELAY_SINGLE");
                    }
                }
                if (param.cram_fixed_delays) ifr_value = irow_value = FIXED_CRAM_DELAY;
                templates[head_pair].set(5, ifr_dly != 0 ? ifr_dly : ifr_value);
                templates[head_pair + 1].set(5, irow_dly != 0 ? irow_dly : irow_value);
                break;
            }
            case DEVDB_BLOCK_ERAM: {
                if (m_Qb4Cnoc) {
                    std::array<uint8_t, 6 * TEMPLATE_BYTES> qb_templates{};
                    const uint32_t bytes =
                        fill_qb_eram_templates(qb_templates.data(), thread, first, nop_cnoc, HEAD_CODE, cnoc_len, e, x,
                                               y, w, static_cast<uint32_t>(param.pr_mode));
                    writer.append_bytes(qb_templates.data(), bytes / TEMPLATE_BYTES);
                    break;
                }
                const uint32_t columns = eram_column_blocks(block);
                if (first) {
                    if (pr_mode) {
                        for (uint32_t i = 0; i < 7; ++i) {
                            const bool load = i < 3;
                            writer.eram_command(w | i | (load ? 0x40000 : 0x48000), load ? 4 : 6, load ? i : i - 3);
                        }
                        writer.command(0x30007, 6, 1, 0, cnoc_len);
                    }
                    writer.head(w | 0x2F010, 200);
                    if (pr_mode) {
                        writer.head(w | 0x20011, 4096);
                        writer.head(w | 0x22014).set(3, 255);
                    } else if (rules.tk7) {
                        writer.head(w | 0x20014);
                    }
                }
                if (pr_mode) break;
                for (uint32_t i = 0; i < columns; ++i) {
                    const bool last = i == columns - 1;
                    writer.eram_command(w | (4 * e + i) | (last ? 0x48000 : 0x40000), last ? 6 : 4, i);
                }
                break;
            }
            case DEVDB_BLOCK_BBUS:
                if (first) {
                    writer.head(w | 0x23010, target_bits | 0xFFFFFF);
                    writer.head(w | 0x20011, 4096);
                    writer.head(w | 0x20014);
                }
                if (entry.position < MASKED_BLOCKS_MAX) {
                    TEMPLATE& command = writer.command(e | w | (entry.position == 0 ? 0x32000 : 0x30000), 6, 2, 0);
                    if (entry.position == 0) command.set(5, block_mask);
                }
                break;
            case DEVDB_BLOCK_ALDRIS_CSR:
            case DEVDB_BLOCK_HIP_KMM:
            case DEVDB_BLOCK_KMM2:
            case DEVDB_BLOCK_EHIP_KMM:
            case DEVDB_BLOCK_HNOC_KMM:
            case DEVDB_BLOCK_HNOC_AXI4LITE: {
                const uint32_t areg = block.block_type() == DEVDB_BLOCK_HNOC_AXI4LITE ? 6 : 5;
                if (first) {
                    writer.head(0x23010, 4096);
                    writer.head(w | 0x20014);
                }
                writer.command(w | 0x30000 | e << 2, 6, areg, 0, 0, kmm_multicast);
                writer.command(w | 0x30000 | (4 * e + 1), 6, areg, 0);
                writer.command(w | 0x30000 | (4 * e + 2), 6, 1, 0);
                break;
            }
            case DEVDB_BLOCK_ALDRIS_CAL:
                writer.broadcast(0x30000, CNOC_MULTICAST_WORD, 6, 5, 0);
                writer.broadcast(0x30002, CNOC_MULTICAST_WORD, 6, 1, 0);
                break;
            case DEVDB_BLOCK_AIB_CSR:
                if (first) writer.head(w | 0x20014);
                writer.command(w | 0x30000 | e << 2, 6, 6, 0, 0, aib_csr_multicast);
                break;
            case DEVDB_BLOCK_IO_CSR:
            case DEVDB_BLOCK_IO_BBUS:
                if (first) writer.head(0x23010, target_bits | 0xFFFFFF);
                writer.command(w | 0x30000 | e << 2, 6, 6, 0);
                break;
            case DEVDB_BLOCK_CNT_FW:
                writer.words(0x20000, CNOC_MULTICAST_WORD, 4);
                writer.words(0x20002, CNOC_MULTICAST_WORD, 0);
                writer.words(0x30003, CNOC_MULTICAST_WORD, 0x10006);
                break;
            case DEVDB_BLOCK_FW_PARAMS:
            case DEVDB_BLOCK_FW_PARAMS_WEST:
            case DEVDB_BLOCK_FW_PARAMS_EAST:
                writer.head(0x23010, (fw_load_dly != 0 ? fw_load_dly : DEFAULT_FW_LOAD_DELAY) | target_bits);
                if (!rules.fw_params_one) writer.broadcast(0x31001, 0, 6, 3, 0);
                writer.head(0x20014);
                break;
            case DEVDB_BLOCK_REGSCAN:
                if (first) {
                    writer.head(w | 0x22010, block_mask);
                    writer.head(w | 0x20011, 4096);
                }
                if (entry.position < MASKED_BLOCKS_MAX) {
                    const bool multicast = m_SgParam.cnoc_multicast != 0;
                    if (param.regscan_marker_mode) {
                        writer.command(e | w | 0x30000, 5, 4, 0, 0, multicast);
                    } else {
                        writer.command(e | w | 0x30000, 3, 0, 0x21000, 0, multicast);
                    }
                }
                break;
            case DEVDB_BLOCK_UIB_BBUS:
            case DEVDB_BLOCK_UIB_CSR:
            case DEVDB_BLOCK_DIB_BBUS:
            case DEVDB_BLOCK_UIB_MMR:
                if (first) writer.head(w | 0x20010);
                writer.command(w | 0x30000 | e << 2, 6, 6, 0);
                break;
            case DEVDB_BLOCK_AIBAUX_REFCLK:
                if (first) writer.head(w | 0x20014);
                writer.command(w | 0x30000 | e << 2, 6, 1, 0, 0, refclk_multicast);
                break;
            case DEVDB_BLOCK_BRAM:
            case DEVDB_BLOCK_XCVR:
                writer.command(0x30000, 6, 1, 0);
                if (dc.m_BramChunks) writer.command(0x20002, 4, 4, 0);
                writer.command(0x20003, 6, 4, 0);
                writer.head(0x23010, 4096);
                writer.head(0x20011);
                break;
            case DEVDB_BLOCK_IO_VAMM:
            case DEVDB_BLOCK_IO_AHB:
                writer.command(w | 0x20000 | e << 2, 4, 2, 0);
                writer.command(w | 0x20000 | (4 * e + 1), 6, 2, 0);
                break;
            default:
                break;
        }
    }

    // The descriptor was sized with the counted templates: never write more.
    if (templates.size() != expected) {
        ORBEX_REPORT(orbex_sprintf("DC thread %u has %llu command templates, %llu were counted", thread,
                                   static_cast<unsigned long long>(templates.size()),
                                   static_cast<unsigned long long>(expected)));
    }
    const uint32_t count = static_cast<uint32_t>(templates.size());
    if (count == 0) return 0;
    ORBEX_CHECK(out != nullptr);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + uint64_t{i} * TEMPLATE_BYTES, templates[i].bytes.data(), TEMPLATE_BYTES);
    // With interleaved 4-CNOC threads the device takes the templates grouped by key.
    if (m_Qb4Cnoc && m_InterleaveReq && (m_GroupType == "ERAM" || m_GroupType == "REGSCAN")) sort_templates(out, count);
    return count * TEMPLATE_BYTES;
}
