// Delay records of a DC-thread stream: the firmware channel rules with the delays they
// put before a frame, and the delays that let the device finish a frame of each kind
// before the next one (block-bus, IO, hard-IP KMM, firmware, AIB and UIB frames).
#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/group/orbex_dc_thread_stream.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Used when the "orbex_tk_bbus_iph_dly" key reads 0, its default, so the wait after the last BBUS
// block is never zero.
constexpr uint32_t BBUS_IPH_DEFAULT_DELAY = 100;
constexpr uint32_t KMM_DELAY = 4048;
constexpr uint32_t HNOC_KMM_DELAY = 1024;
constexpr uint32_t KMM2_DELAY = 15360;
constexpr uint32_t FW_ODD_FRAME_DELAY = 1024;
constexpr uint32_t MARKED_FW_FRAME_DELAY = 1024;
constexpr uint32_t FW_LAST_FRAME_DELAY = 1000;
constexpr uint32_t AIB_CSR_DELAY = 1000;
constexpr uint32_t IO_DELAY = 200;
constexpr uint32_t UIB_DELAY = 1024;
constexpr uint32_t TK7_ERAM_DELAY = 100;
// Hard-IP section types (SOF_OFFSETS[0][3]) of the tmb KMM2 blocks.
constexpr uint32_t SECTION_TMB_A = 7;
constexpr uint32_t SECTION_TMB_B = 8;

// The hard-IP KMM types: a slot of any of these takes the waits in kmm_delays even when it is not
// a firmware frame.
bool is_kmm_type(uint32_t type) {
    return type == DEVDB_BLOCK_ALDRIS_CSR || type == DEVDB_BLOCK_EHIP_KMM || type == DEVDB_BLOCK_HIP_KMM ||
           type == DEVDB_BLOCK_KMM2 || type == DEVDB_BLOCK_HNOC_KMM || type == DEVDB_BLOCK_HNOC_AXI4LITE;
}

// Asks the run's callback once per block and keeps the answer in entry.kmm2_wait, so later frames
// of the block reuse it; the callback must be set before a KMM2 frame first gets here.
bool kmm2_interrupt_wait(const DC_STREAM_RUN& run, DC_STREAM_BLOCK& entry) {
    if (!entry.kmm2_wait) {
        ORBEX_CHECK(run.kmm2_interrupt_wait != nullptr);
        entry.kmm2_wait = run.kmm2_interrupt_wait(entry.block);
    }
    return *entry.kmm2_wait;
}

uint32_t sof_section(DC_STREAM_BLOCK& entry) {
    if (!entry.sof_section)
        entry.sof_section = entry.block->get_arg_value("SOF_OFFSETS", 0, DEVDB_SOF_OFFSETS_SECTION_COLUMN);
    return *entry.sof_section;
}

// The waits after a hard-IP KMM frame or a firmware frame of block 0.
void kmm_delays(DC_STREAM_RUN& run, const DC_STREAM_SLOT& slot) {
    const int64_t f = slot.frame;
    const int64_t n_fw = slot.fw_frames;
    // Firmware frames are block 0 frames before the last one, and frame 0 counts only with f2:
    // with 5 firmware frames, f1 on and f2 off give frames 1 to 3, and adding f2 gives 0 to 3.
    const bool fw_frame = run.fw.f1 && slot.block == 0 && f < n_fw - 1 && (run.fw.f2 || f > 0);
    // In neither case there is no wait at all, not even the marked-frame wait at the end.
    if (!is_kmm_type(run.type) && !fw_frame) return;

    // Later rules override earlier ones, so on f3 an odd frame takes FW_ODD_FRAME_DELAY whatever
    // the type: a KMM2 frame 3 waits 1024, not 15360.
    uint32_t delay = KMM_DELAY;
    if (run.type == DEVDB_BLOCK_HNOC_KMM || run.type == DEVDB_BLOCK_HNOC_AXI4LITE) delay = HNOC_KMM_DELAY;
    if (run.type == DEVDB_BLOCK_KMM2) delay = KMM2_DELAY;
    if (run.fw.f3 && (f & 1)) delay = FW_ODD_FRAME_DELAY;

    DC_STREAM_BLOCK& entry = run.blocks[slot.block];
    if (slot.frame < entry.frames) {
        uint32_t count = delay;
        // A KMM2 block whose callback answers true waits the "orbex_pvn_nop_delay_size" key
        // instead (default 1024, read once per run); otherwise, under f2, a marked frame waits
        // MARKED_FW_FRAME_DELAY.
        if (run.type == DEVDB_BLOCK_KMM2 && kmm2_interrupt_wait(run, entry)) {
            count = run.keys.int_value(run.keys.pvn_nop_delay, "orbex_pvn_nop_delay_size", 1024);
        } else if (run.fw.f2 && entry.block->get_frame_at(slot.frame)->m_alt_channel) {
            count = MARKED_FW_FRAME_DELAY;
        }
        run.records.delay(0, run.s4, 1, count);
        if (run.type == DEVDB_BLOCK_KMM2) {
            const uint32_t section = sof_section(entry);
            if (!run.keys.increase_tmb_kmm2_delay) {
                run.keys.increase_tmb_kmm2_delay = cfg_is_on("orbex_increase_tmb_kmm2_delay", false) != 0;
            }
            // tmb sections with the key on get a second record of the base delay, not of count,
            // e.g. 15360 again for a KMM2 frame outside the f3 odd rule.
            if ((section == SECTION_TMB_A || section == SECTION_TMB_B) && *run.keys.increase_tmb_kmm2_delay) {
                run.records.delay(0, run.s4, 1, delay);
            }
        }
    }
    // A marked frame that asks for it gets a further wait.
    if (slot.written != nullptr && slot.written->m_alt_channel && slot.written->m_nop_after) {
        // slot.written is set only when data_record wrote the frame, so frames without bytes or
        // left unselected never get this wait.
        run.records.delay(0, run.s4, 0, delay);
    }
}

}  // namespace

// The first call reads the key and stores it in slot; later calls return the stored value whatever
// key or default they pass.
uint32_t DC_STREAM_KEYS::int_value(std::optional<uint32_t>& slot, const char* key, int default_value) {
    if (!slot) slot = static_cast<uint32_t>(cfg_get_int_value(key, default_value));
    return *slot;
}

// Every firmware slot restarts on channel 0 and later rules overwrite it, so the !f2 rules win;
// with f1, no f2 and 4 firmware frames, each block 0 frame ends on channel 2.
void dc_firmware_channel_rules(DC_STREAM_RUN& run, DC_STREAM_SLOT& slot) {
    if (!run.fw.on) return;
    ORBEX_DC_THREAD& dc = run.thread;
    const int64_t f = slot.frame;
    const int64_t n_fw = slot.fw_frames;
    dc.set_comp_channel(0);
    if (slot.block == 1) {
        dc.set_comp_channel(1);
        slot.code = 0;
        if (f == 0 && !run.fw.f2) run.records.delay(0, run.s4, 0, 4);
    } else if (slot.block == 0) {
        if (run.fw.f3) {
            // Odd frames below the last two: with 6 firmware frames, frames 1 and 3 get channel 2
            // but frame 5 does not.
            if ((f & 1) && f < n_fw - 2) dc.set_comp_channel(2);
        } else if (run.fw.f1) {
            if (f == n_fw - 1 || (!run.fw.f2 && f == n_fw - 2)) dc.set_comp_channel(2);
        }
        if (!run.fw.f2) {
            if (f == 1) dc.set_comp_channel(2);
            if (f == 0) dc.set_comp_channel(run.fw.f1 ? 2 : 3);
            if (f == 1 || f == 2) run.records.delay(0, run.s4, 1, 1024);
        }
    }
}

void dc_delays_after_frame(DC_STREAM_RUN& run, const DC_STREAM_SLOT& slot) {
    const uint32_t type = run.type;
    DC_STREAM_RECORDS& records = run.records;
    const int64_t f = slot.frame;
    const int64_t n_fw = slot.fw_frames;

    if (run.pr_mode == 0 && type == DEVDB_BLOCK_ERAM && run.device_type == DEVDB_DEVICE_TK7) {
        records.delay(0, run.s4, 1, TK7_ERAM_DELAY);
    }
    if (type == DEVDB_BLOCK_BBUS && slot.block + uint64_t{1} == run.blocks.size()) {
        uint32_t iph_delay = run.keys.int_value(run.keys.bbus_iph_delay, "orbex_tk_bbus_iph_dly", 0);
        if (iph_delay == 0) iph_delay = BBUS_IPH_DEFAULT_DELAY;
        records.delay(0, run.s4, 1, iph_delay);
        records.delay(16, run.s4, 0, 4);
    }
    if (type == DEVDB_BLOCK_IO_CSR || type == DEVDB_BLOCK_IO_BBUS) records.delay(0, run.s4, 0, IO_DELAY);
    kmm_delays(run, slot);
    if (run.fw.f3 && slot.block == 0 && (f & 1) && f < n_fw - 1) records.delay(0, run.s4, 0, 4);
    if (run.fw.f1 && !run.fw.f2 && slot.block == 0 && f == n_fw - 1) records.delay(0, run.s4, 1, FW_LAST_FRAME_DELAY);
    if (type == DEVDB_BLOCK_AIB_CSR) records.delay(0, run.s4, 1, AIB_CSR_DELAY);
    if (type == DEVDB_BLOCK_UIB_CSR || type == DEVDB_BLOCK_UIB_BBUS || type == DEVDB_BLOCK_DIB_BBUS) {
        records.delay(0, run.s4, 0, UIB_DELAY);
    } else if (type == DEVDB_BLOCK_UIB_MMR) {
        records.delay(0, run.s4, 0, run.keys.int_value(run.keys.uibmmr_delay, "orbex_uibmmr_dly", 1024));
    }
}
