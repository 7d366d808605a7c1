// The command templates of a DC thread: 24-byte CNOC/CNT command headers and control
// words, written per data block in the thread's block order, with the CRAM delays taken
// from the device description. One writer per block kind lays them out; the descriptor
// is sized by the templates so laid out, so the count and the bytes cannot drift apart.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_packet_headers.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/group/orbex_block_group_templates_sink.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_info.h"

namespace {

constexpr uint32_t TEMPLATE_BYTES = ORBEX_TEMPLATE_TABLE::MAX_ENTRY_SIZE;
// The third word of every head template.
constexpr uint32_t HEAD_CODE = 15;
// The CNOC base word that addresses no sector, outside 4-CNOC mode.
constexpr uint32_t NOP_CNOC_BASE = 0xFBF00000u;

// First words of the templates. Bits 0-4 number the commands of a block, bit 8 marks
// the thread's second CNOC target set (together the key the 4-CNOC sort orders by);
// the words below leave them 0, and the writers or them in.
// Head templates, H: the NOP CNOC word, the head code, and a parameter in word 5.
constexpr uint32_t HEAD_FRAME_DELAY = 0x2F010;  // the delay between frames (CRAM IFR; 200 for ERAM)
constexpr uint32_t HEAD_ROW_DELAY = 0x2F011;    // the delay between IP rows (CRAM IROW)
constexpr uint32_t HEAD_LOAD = 0x23010;         // a load wait, the CNOC targets in use less one from bit 28
constexpr uint32_t HEAD_BLOCK_MASK = 0x22010;   // one bit per data block of the thread
constexpr uint32_t HEAD_UIB = 0x20010;          // the UIB, DIB and UIB MMR blocks' head, no parameter
constexpr uint32_t HEAD_PAGE = 0x20011;         // 4096 where given
constexpr uint32_t HEAD_START = 0x20014;        // no parameter
constexpr uint32_t HEAD_START_ALL = 0x22014;    // no parameter; word 3 is START_ALL_WORD3
// Command templates, K: CNOC and CNT headers for one sector.
constexpr uint32_t CMD = 0x30000;
constexpr uint32_t CMD_BBUS_FIRST = 0x32000;  // the first block's: word 5 is the block mask
constexpr uint32_t CMD_CRAM_FIRST_WRITE = 0x38001;
constexpr uint32_t CMD_CRAM_WRITE = 0x39000;        // frames per IP row from bit 24
constexpr uint32_t CMD_CRAM_MULTICAST = 0x1004000;  // or-ed into a multicast set's first command
constexpr uint32_t CMD_ERAM_LOAD = 0x40000;
constexpr uint32_t CMD_ERAM_LAST = 0x48000;  // the last ERAM command of a block or of a PR load
constexpr uint32_t CMD_FW_PARAMS = 0x31001;
constexpr uint32_t CMD_LOCAL = 0x20000;  // further commands of the IO VAMM, IO AHB, BRAM and firmware-counter blocks

constexpr uint32_t START_ALL_WORD3 = 255;
// The ERAM delay between frames, and the head parameter of a 4096-byte page.
constexpr uint32_t ERAM_FRAME_DELAY = 200;
constexpr uint32_t PAGE_BYTES = 4096;
// The load wait of the block-bus and I/O heads, below the CNOC target bits.
constexpr uint32_t LOAD_WAIT_ALL = 0xFFFFFF;
constexpr uint32_t TARGETS_SHIFT = 28;
constexpr uint32_t FRAMES_PER_ROW_SHIFT = 24;
// CRAM templates or f8 into their command words when S4 is off and advanced S4 asks for
// bit 3 of tk_2d_compression.
constexpr uint32_t CRAM_F8 = 8;
// ERAM PR loads: seven ERAM commands, the first three loads, then the range command.
constexpr uint32_t ERAM_PR_COMMANDS = 7;
constexpr uint32_t ERAM_PR_LOADS = 3;
// Data blocks of a thread that the block-bus and register-scan masks cover; blocks past
// them get no command of their own.
constexpr uint32_t MASKED_BLOCKS_MAX = 8;
constexpr uint32_t SECOND_SET_BIT = 0x100;
constexpr uint32_t FIXED_CRAM_DELAY = 1024;
constexpr uint32_t DEFAULT_FW_LOAD_DELAY = 200000;

// One data block of a thread as the templates see it.
struct TEMPLATE_BLOCK {
    ORBEX_BLOCK* block = nullptr;
    ORBEX_MBLOCK* sector = nullptr;  // null for a block outside any sector
    uint32_t position = 0;           // index in the thread
    bool second = false;             // reached through the thread's second CNOC target
    uint32_t index_in_set = 0;       // earlier blocks of its set
    uint32_t set_size = 0;           // blocks with a sector in its set
};

// What decides the templates of a thread besides each block's type and place: read
// once per thread.
struct TEMPLATE_RULES {
    int32_t pr_mode = 0;
    bool qb4 = false;
    bool tk7 = false;
    bool fw_params_one = false;
    bool bram_chunks = false;
};

// What only the words of the templates carry: the configuration keys, the delay names,
// and the group's fields.
struct TEMPLATE_WORDS {
    uint32_t cram_f8 = 0;
    uint32_t ifr_dly = 0;
    uint32_t irow_dly = 0;
    uint32_t fw_load_dly = 0;
    bool kmm_multicast = false;
    bool refclk_multicast = false;
    bool aib_csr_multicast = false;
    bool sg_multicast = false;
    bool regscan_marker = false;
    bool cram_fixed_delays = false;
    bool cram_group = false;
    bool interleave_req = false;
    bool paired_2d = false;
    std::string lsm_suffix;
    uint32_t target_bits = 0;
    uint32_t block_mask = 0;
    uint32_t frames_per_row = 0;
    uint64_t header_bytes = 0;  // CNOC plus CNT header bytes
};

ORBEX_MBLOCK* sector_of(ORBEX_BLOCK& block) {
    ORBEX_GEN* gen = block.get_parent();
    return gen != nullptr ? gen->mblock() : nullptr;
}

// The thread's data blocks split into the two CNOC target sets: a block of a sector goes
// to the second set when it is the second sector of a paired 2D thread or, in test mode,
// when its sector carries the CNOC flag.
std::vector<TEMPLATE_BLOCK> template_blocks(const ORBEX_DC_THREAD& dc, bool test_mode) {
    const uint64_t num_blks = dc.members().blocks().size();
    if (dc.paired_2d()) ORBEX_CHECK(num_blks == 2);
    std::vector<TEMPLATE_BLOCK> blocks;
    uint32_t counts[2] = {0, 0};
    uint32_t with_sector[2] = {0, 0};
    for (uint32_t i = 0; i < num_blks; ++i) {
        ORBEX_BLOCK* blk = dc.members().blocks()[i];
        ORBEX_CHECK(blk != nullptr);
        TEMPLATE_BLOCK entry;
        entry.block = blk;
        entry.sector = sector_of(*blk);
        entry.position = i;
        if (entry.sector != nullptr) {
            bool flagged = false;
            if (test_mode) {
                // CNOC flags exist for the first positions of a thread only.
                ORBEX_REQUIRE(i < TK_MAX_BLOCKS_PER_THREAD, "i<TK_MAX_BLOCKS_PER_THREAD");
                flagged = dc.members().sector_flag(i);
            }
            entry.second = (dc.paired_2d() && i != 0) || flagged;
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

uint32_t cfg_delay(const char* key, int default_value) {
    return static_cast<uint32_t>(cfg_get_int_value(key, default_value));
}

// The ERAM templates of a block in 4-CNOC mode: `w` is the second-set bit, `e` the
// block's place in its set.
void write_qb_eram_templates(ORBEX_TEMPLATE_SINK& sink, bool first, uint32_t cnoc_len, uint32_t e, uint32_t w,
                             bool pr_mode) {
    if (first) {
        if (pr_mode) {
            sink.head(w | HEAD_PAGE, PAGE_BYTES);
            sink.head(w | HEAD_START_ALL).set(3, START_ALL_WORD3);
        }
        sink.head(w | HEAD_FRAME_DELAY, ERAM_FRAME_DELAY);
    }
    if (pr_mode) sink.command(w | CMD | (4 * e + 3), 6, 1, 0, cnoc_len);
    sink.eram_command(w | CMD_ERAM_LOAD | e << 2, 4, 0);
    sink.eram_command(w | CMD_ERAM_LAST | 1 | e << 2, 6, 0);
}

// The templates of one thread, block by block, into a sink.
class THREAD_TEMPLATES {
public:
    THREAD_TEMPLATES(ORBEX_TEMPLATE_SINK& sink, const TEMPLATE_RULES& rules, const TEMPLATE_WORDS& words)
        : m_sink(sink), m_rules(rules), m_words(words) {}

    void add(const TEMPLATE_BLOCK& entry) {
        ORBEX_BLOCK& block = *entry.block;
        const BLOCK_PLACE place{entry, entry.second ? SECOND_SET_BIT : 0, entry.index_in_set, entry.index_in_set == 0};
        m_sink.target(entry.sector != nullptr ? entry.sector->x() : 0, entry.sector != nullptr ? entry.sector->y() : 0);
        switch (block.block_type()) {
        case DEVDB_BLOCK_CRAM:
        case DEVDB_BLOCK_CRAM_HIPI:
            return cram(place);
        case DEVDB_BLOCK_ERAM:
            return eram(place);
        case DEVDB_BLOCK_BBUS:
            return block_bus(place);
        case DEVDB_BLOCK_ALDRIS_CSR:
        case DEVDB_BLOCK_HIP_KMM:
        case DEVDB_BLOCK_KMM2:
        case DEVDB_BLOCK_EHIP_KMM:
        case DEVDB_BLOCK_HNOC_KMM:
        case DEVDB_BLOCK_HNOC_AXI4LITE:
            return kmm(place);
        case DEVDB_BLOCK_ALDRIS_CAL:
            m_sink.broadcast(CMD, ORBEX_CNOC_MULTICAST_WORD, 6, 5, 0);
            m_sink.broadcast(CMD | 2, ORBEX_CNOC_MULTICAST_WORD, 6, 1, 0);
            return;
        case DEVDB_BLOCK_AIB_CSR:
            return one_command(place, place.w | HEAD_START, 0, 6, m_words.aib_csr_multicast);
        case DEVDB_BLOCK_IO_CSR:
        case DEVDB_BLOCK_IO_BBUS:
            return one_command(place, HEAD_LOAD, m_words.target_bits | LOAD_WAIT_ALL, 6, false);
        case DEVDB_BLOCK_CNT_FW:
            m_sink.words(CMD_LOCAL, ORBEX_CNOC_MULTICAST_WORD, 4);
            m_sink.words(CMD_LOCAL | 2, ORBEX_CNOC_MULTICAST_WORD, 0);
            m_sink.words(CMD | 3, ORBEX_CNOC_MULTICAST_WORD, 0x10006);
            return;
        case DEVDB_BLOCK_FW_PARAMS:
        case DEVDB_BLOCK_FW_PARAMS_WEST:
        case DEVDB_BLOCK_FW_PARAMS_EAST:
            return fw_params();
        case DEVDB_BLOCK_REGSCAN:
            return regscan(place);
        case DEVDB_BLOCK_UIB_BBUS:
        case DEVDB_BLOCK_UIB_CSR:
        case DEVDB_BLOCK_DIB_BBUS:
        case DEVDB_BLOCK_UIB_MMR:
            return one_command(place, place.w | HEAD_UIB, 0, 6, false);
        case DEVDB_BLOCK_AIBAUX_REFCLK:
            return one_command(place, place.w | HEAD_START, 0, 1, m_words.refclk_multicast);
        case DEVDB_BLOCK_BRAM:
        case DEVDB_BLOCK_XCVR:
            m_sink.command(CMD, 6, 1, 0);
            if (m_rules.bram_chunks) m_sink.command(CMD_LOCAL | 2, 4, 4, 0);
            m_sink.command(CMD_LOCAL | 3, 6, 4, 0);
            m_sink.head(HEAD_LOAD, PAGE_BYTES);
            m_sink.head(HEAD_PAGE);
            return;
        case DEVDB_BLOCK_IO_VAMM:
        case DEVDB_BLOCK_IO_AHB:
            m_sink.command(place.w | CMD_LOCAL | place.e << 2, 4, 2, 0);
            m_sink.command(place.w | CMD_LOCAL | (4 * place.e + 1), 6, 2, 0);
            return;
        default:
            return;
        }
    }

private:
    // A block's place in its CNOC target set.
    struct BLOCK_PLACE {
        const TEMPLATE_BLOCK& entry;
        uint32_t w;  // the second-set bit, or 0
        uint32_t e;  // earlier blocks of its set
        bool first;
    };

    // The CNOC length of a command that carries a frame of the block: its headers and
    // frame 0, in words.
    uint32_t cnoc_len(const TEMPLATE_BLOCK& entry) const {
        return static_cast<uint32_t>((m_words.header_bytes + entry.block->get_frame_size(0)) / 4);
    }

    // The blocks of one command each: a head before the first block of a set, then the
    // block's command to CNT address `areg`.
    void one_command(const BLOCK_PLACE& place, uint32_t head, uint32_t head_param, uint32_t areg, bool multicast) {
        if (place.first) m_sink.head(head, head_param);
        m_sink.command(place.w | CMD | place.e << 2, 6, areg, 0, 0, multicast);
    }

    void cram(const BLOCK_PLACE& place) {
        const uint32_t w = place.w;
        const uint32_t e = place.e;
        const uint32_t n = place.entry.set_size;
        const uint32_t len = cnoc_len(place.entry);
        // Multicast: one command set reaches every sector of the set.
        const bool mc = m_words.interleave_req && n > 1 && m_rules.pr_mode == 0 && m_words.cram_group;
        if (place.first) {
            m_head_pair = m_sink.count();
            m_have_head_pair = true;
            m_sink.head(w | HEAD_FRAME_DELAY);
            m_sink.head(w | HEAD_ROW_DELAY);
        }
        ORBEX_TEMPLATE& setup = m_sink.command(w | m_words.cram_f8 | CMD | e << 2, 4, 4, 0, len);
        if (place.first && mc) {
            setup.add(0, CMD_CRAM_MULTICAST);
            setup.set(5, (m_words.frames_per_row - 1) << FRAMES_PER_ROW_SHIFT | (4 * n - 3));
        }
        const uint32_t d = mc && e == n - 1 ? 0 : 1;
        const uint32_t write =
            place.first ? CMD_CRAM_FIRST_WRITE
                        : CMD_CRAM_WRITE | (4 * e + 1) | (m_words.frames_per_row - d) << FRAMES_PER_ROW_SHIFT;
        m_sink.command(w | m_words.cram_f8 | write, 6, 4, 4096, len);
        if (m_rules.pr_mode == 2) {
            m_sink.command(w | CMD | (4 * e + 2), 6, 1, 0, len);
            if (place.first) m_sink.head(w | HEAD_START);
        }
        set_cram_delays(place.entry);
    }

    // The delay words of the most recent CRAM head pair, after each CRAM block: the
    // running maxima of the delays the blocks ask for, or the single-block delays.
    void set_cram_delays(const TEMPLATE_BLOCK& entry) {
        const bool pr_mode = m_rules.pr_mode != 0;
        const auto lsm_delay = [&](const char* name) {
            return entry.block->get_param_value("LSM_DELAY_WRITE", std::string(name) + m_words.lsm_suffix);
        };
        uint32_t pr = lsm_delay("CRAM_INTER_FRAME_DELAY_PR");
        if (m_rules.qb4) pr = cfg_delay("orbex_pr_interframe_delay_size", 10);
        const uint32_t ifr = lsm_delay("CRAM_INTER_FRAME_DELAY_CONFIG");
        const uint32_t irow = lsm_delay("CRAM_INTER_ROW_DELAY_CONFIG");
        m_ifr_max = std::max(m_ifr_max, pr_mode ? pr : ifr);
        m_irow_max = std::max(m_irow_max, pr_mode ? pr : irow);
        if (!m_have_head_pair) return;
        uint32_t ifr_value = m_ifr_max;
        uint32_t irow_value = m_irow_max;
        if (entry.set_size == 1 || m_words.paired_2d) {
            if (pr_mode) {
                ifr_value = lsm_delay("CRAM_INTER_FRAME_DELAY_PR_SINGLE");
                if (m_rules.qb4) ifr_value = cfg_delay("orbex_pr_interframe_delay_size_single", 140);
                irow_value = ifr_value;
            } else {
                ifr_value = lsm_delay("CRAM_INTER_FRAME_DELAY_SINGLE");
                irow_value = lsm_delay("CRAM_INTER_ROW_DELAY_SINGLE");
            }
        }
        if (m_words.cram_fixed_delays) ifr_value = irow_value = FIXED_CRAM_DELAY;
        m_sink.at(m_head_pair).set(5, m_words.ifr_dly != 0 ? m_words.ifr_dly : ifr_value);
        m_sink.at(m_head_pair + 1).set(5, m_words.irow_dly != 0 ? m_words.irow_dly : irow_value);
    }

    void eram(const BLOCK_PLACE& place) {
        const uint32_t w = place.w;
        const bool pr_mode = m_rules.pr_mode != 0;
        if (m_rules.qb4) {
            return write_qb_eram_templates(m_sink, place.first, cnoc_len(place.entry), place.e, w, pr_mode);
        }
        const uint32_t columns = eram_column_blocks(*place.entry.block);
        if (place.first) {
            if (pr_mode) {
                for (uint32_t i = 0; i < ERAM_PR_COMMANDS; ++i) {
                    const bool load = i < ERAM_PR_LOADS;
                    m_sink.eram_command(w | i | (load ? CMD_ERAM_LOAD : CMD_ERAM_LAST), load ? 4 : 6,
                                        load ? i : i - ERAM_PR_LOADS);
                }
                m_sink.command(CMD | ERAM_PR_COMMANDS, 6, 1, 0, cnoc_len(place.entry));
            }
            m_sink.head(w | HEAD_FRAME_DELAY, ERAM_FRAME_DELAY);
            if (pr_mode) {
                m_sink.head(w | HEAD_PAGE, PAGE_BYTES);
                m_sink.head(w | HEAD_START_ALL).set(3, START_ALL_WORD3);
            } else if (m_rules.tk7) {
                m_sink.head(w | HEAD_START);
            }
        }
        if (pr_mode) return;
        for (uint32_t i = 0; i < columns; ++i) {
            const bool last = i == columns - 1;
            m_sink.eram_command(w | (4 * place.e + i) | (last ? CMD_ERAM_LAST : CMD_ERAM_LOAD), last ? 6 : 4, i);
        }
    }

    void block_bus(const BLOCK_PLACE& place) {
        const uint32_t w = place.w;
        const uint32_t position = place.entry.position;
        if (place.first) {
            m_sink.head(w | HEAD_LOAD, m_words.target_bits | LOAD_WAIT_ALL);
            m_sink.head(w | HEAD_PAGE, PAGE_BYTES);
            m_sink.head(w | HEAD_START);
        }
        if (position < MASKED_BLOCKS_MAX) {
            ORBEX_TEMPLATE& command = m_sink.command(place.e | w | (position == 0 ? CMD_BBUS_FIRST : CMD), 6, 2, 0);
            if (position == 0) command.set(5, m_words.block_mask);
        }
    }

    void kmm(const BLOCK_PLACE& place) {
        const uint32_t w = place.w;
        const uint32_t e = place.e;
        const uint32_t areg = place.entry.block->block_type() == DEVDB_BLOCK_HNOC_AXI4LITE ? 6 : 5;
        if (place.first) {
            m_sink.head(HEAD_LOAD, PAGE_BYTES);
            m_sink.head(w | HEAD_START);
        }
        m_sink.command(w | CMD | e << 2, 6, areg, 0, 0, m_words.kmm_multicast);
        m_sink.command(w | CMD | (4 * e + 1), 6, areg, 0);
        m_sink.command(w | CMD | (4 * e + 2), 6, 1, 0);
    }

    void fw_params() {
        const uint32_t load_delay = m_words.fw_load_dly != 0 ? m_words.fw_load_dly : DEFAULT_FW_LOAD_DELAY;
        m_sink.head(HEAD_LOAD, load_delay | m_words.target_bits);
        if (!m_rules.fw_params_one) m_sink.broadcast(CMD_FW_PARAMS, 0, 6, 3, 0);
        m_sink.head(HEAD_START);
    }

    void regscan(const BLOCK_PLACE& place) {
        const uint32_t w = place.w;
        if (place.first) {
            m_sink.head(w | HEAD_BLOCK_MASK, m_words.block_mask);
            m_sink.head(w | HEAD_PAGE, PAGE_BYTES);
        }
        if (place.entry.position >= MASKED_BLOCKS_MAX) return;
        const uint32_t code = place.e | w | CMD;
        if (m_words.regscan_marker) {
            m_sink.command(code, 5, 4, 0, 0, m_words.sg_multicast);
        } else {
            m_sink.command(code, 3, 0, 0x21000, 0, m_words.sg_multicast);
        }
    }

    ORBEX_TEMPLATE_SINK& m_sink;
    const TEMPLATE_RULES& m_rules;
    const TEMPLATE_WORDS& m_words;
    // CRAM: running delay maxima and the most recent inter-frame / inter-row head pair.
    uint32_t m_ifr_max = 1;
    uint32_t m_irow_max = 1;
    bool m_have_head_pair = false;
    uint32_t m_head_pair = 0;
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

uint32_t copy_out(const std::vector<ORBEX_TEMPLATE>& templates, uint8_t* out) {
    for (size_t i = 0; i < templates.size(); ++i)
        std::memcpy(out + uint64_t{i} * TEMPLATE_BYTES, templates[i].bytes.data(), TEMPLATE_BYTES);
    return static_cast<uint32_t>(templates.size()) * TEMPLATE_BYTES;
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
        ORBEX_REQUIRE(rows <= 1, "Only one NOP entry for QB to the first CNT (0,0)");
        row = 0;
    } else if (m_ParsedType.uses_first_nop_row()) {
        row = 0;
    }
    ORBEX_REQUIRE(uint64_t{row} < rows, "Invalid Access");

    const ORBEX_HEADER_LAYOUT layout = orbex_fitted_layout(orbex_cnoc_header_widths(), m_cnoc_blk.get(), sizeof(word));
    std::array<uint8_t, sizeof(word)> bytes{};
    write_u32_le(word, bytes.data());
    write_cnoc_header(layout, 0, 0, 0, blk->get_arg_value(nop_name, row, 0), blk->get_arg_value(nop_name, row, 1),
                      bytes.data());
    word = read_u32(bytes.data());
}

// The templates of a thread as they are written, with the count of each CNOC target set.
struct ORBEX_MBLOCK_GROUP::THREAD_TEMPLATE_LIST {
    std::vector<ORBEX_TEMPLATE> templates;
    uint32_t per_set[2] = {};
};

uint32_t ORBEX_MBLOCK_GROUP::get_num_templates(uint32_t thread, bool second) {
    return lay_out_templates(thread).per_set[second ? 1 : 0];
}

uint32_t ORBEX_MBLOCK_GROUP::fill_qb_eram_templates(uint8_t* out, uint32_t thread, bool first, uint32_t nop_cnoc,
                                                    uint32_t head_code, uint32_t cnoc_len, uint32_t index_in_set,
                                                    uint32_t x, uint32_t y, uint32_t set_bit, uint32_t pr_mode) {
    (void)thread_at(thread);  // the templates depend on the thread only through the arguments
    ORBEX_CHECK(out != nullptr);
    ORBEX_TEMPLATE_SINK sink(m_cnoc_blk.get(), m_cnt_blk.get(), m_eram_hdr_blk.get(), nop_cnoc, head_code);
    sink.target(x, y);
    write_qb_eram_templates(sink, first, cnoc_len, index_in_set, set_bit, pr_mode != 0);
    return copy_out(sink.templates(), out);
}

ORBEX_MBLOCK_GROUP::THREAD_TEMPLATE_LIST ORBEX_MBLOCK_GROUP::lay_out_templates(uint32_t thread) {
    ORBEX_DC_THREAD& dc = thread_at(thread);
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    TEMPLATE_WORDS words;
    const bool plain_cram = m_ParsedType.is(ORBEX_GROUP_TYPE::CRAM);
    words.cram_f8 =
        param.s4_mode == 0 && plain_cram && param.advanced_s4 && (param.tk_2d_compression & 0x8) ? CRAM_F8 : 0;
    words.ifr_dly = cfg_delay("orbex_tk_cram_ifr_dly", 0);
    words.irow_dly = cfg_delay("orbex_tk_cram_irow_dly", 0);
    words.fw_load_dly = cfg_delay("orbex_tk_fw_load_dly", 0);
    words.kmm_multicast = cfg_is_on("orbex_tk_kmm_multicast", false);
    words.refclk_multicast = cfg_is_on("orbex_tk_aib_refclk_multicast", false);
    words.aib_csr_multicast = cfg_is_on("orbex_tk_aib_csr_multicast", false);
    words.lsm_suffix = lsm_delay_suffix(*m_Gen);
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
    words.target_bits = (targets - 1) << TARGETS_SHIFT;
    const TEMPLATE_RULES rules = template_rules(*m_Gen, m_Qb4Cnoc != 0, dc.bram_chunks() != 0);
    words.block_mask = (1u << std::min<uint64_t>(blocks.size(), MASKED_BLOCKS_MAX)) - 1;
    words.cram_group = m_ParsedType.is_cram_group();
    words.sg_multicast = m_SgParam.cnoc_multicast != 0;
    words.regscan_marker = param.regscan_marker_mode != 0;
    words.cram_fixed_delays = param.cram_fixed_delays != 0;
    words.interleave_req = m_InterleaveReq != 0;
    words.paired_2d = dc.paired_2d() != 0;
    words.frames_per_row = m_BrowFrameSize;
    words.header_bytes = uint64_t{m_cnoc_blk_size} + m_cnt_blk_size;

    ORBEX_TEMPLATE_SINK sink(m_cnoc_blk.get(), m_cnt_blk.get(), m_eram_hdr_blk.get(), nop_cnoc, HEAD_CODE);
    THREAD_TEMPLATES templates(sink, rules, words);
    THREAD_TEMPLATE_LIST list;
    for (const TEMPLATE_BLOCK& entry : blocks) {
        const uint32_t before = sink.count();
        templates.add(entry);
        list.per_set[entry.second ? 1 : 0] += sink.count() - before;
    }
    list.templates = sink.templates();
    return list;
}

uint32_t ORBEX_MBLOCK_GROUP::fill_templates(std::span<uint8_t> out, uint32_t thread) {
    const THREAD_TEMPLATE_LIST list = lay_out_templates(thread);
    const uint64_t bytes = uint64_t{TEMPLATE_BYTES} * list.templates.size();
    ORBEX_REQUIRE(bytes == out.size(),
                  orbex_sprintf("DC thread %u writes %llu bytes of command templates into %llu bytes", thread,
                                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(out.size())));
    if (bytes == 0) return 0;
    copy_out(list.templates, out.data());
    // With interleaved 4-CNOC threads the device takes the templates grouped by key.
    if (m_Qb4Cnoc && m_InterleaveReq &&
        (m_ParsedType.is(ORBEX_GROUP_TYPE::ERAM) || m_ParsedType.is(ORBEX_GROUP_TYPE::REGSCAN))) {
        sort_templates(out.data(), static_cast<uint32_t>(list.templates.size()));
    }
    return static_cast<uint32_t>(bytes);
}
