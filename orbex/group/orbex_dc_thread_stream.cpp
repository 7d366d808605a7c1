// Laying out a DC thread's stream: the stream buffer, the run's settings and thread
// code table, and the choice between the BRAM/XCVR records and the frame loop; the
// laid-out stream then goes to literal remapping and deflate.
#include <new>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_dc_thread_stream.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_info.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Room per stream frame besides the frame bytes: five record headers and a word.
constexpr uint64_t HEADERS_PER_FRAME = 5;
constexpr uint64_t EXTRA_BYTES_PER_FRAME = 4;
constexpr uint64_t STREAM_SLACK_BYTES = 4098;
// Bit 3 of tk_2d_compression: CRAM threads of advanced S4 carry the S4 flag.
constexpr uint32_t TK_2D_COMP_S4_BIT = 0x8;

// Releases the record stream however the run ends, so a failed run leaves none behind.
class STREAM_RELEASE {
public:
    explicit STREAM_RELEASE(ORBEX_DC_THREAD& dc) : m_dc(dc) {}
    ~STREAM_RELEASE() { m_dc.stream().release(); }
    STREAM_RELEASE(const STREAM_RELEASE&) = delete;
    STREAM_RELEASE& operator=(const STREAM_RELEASE&) = delete;

private:
    ORBEX_DC_THREAD& m_dc;
};

// The data blocks and their thread codes: a flagged block's code is 2 OR the flagged
// blocks before it, any other block's the unflagged blocks before it.
void build_thread_codes(DC_STREAM_RUN& run) {
    const ORBEX_DC_THREAD& dc = run.thread;
    uint32_t flagged_before = 0;
    uint32_t unflagged_before = 0;
    run.blocks.resize(dc.members().blocks().size());
    for (size_t j = 0; j < dc.members().blocks().size(); ++j) {
        auto* bl = dynamic_cast<ORBEX_DBLOCK*>(dc.members().blocks()[j]);
        ORBEX_CHECK(bl != nullptr);
        DC_STREAM_BLOCK& entry = run.blocks[j];
        entry.block = bl;
        entry.frames = bl->get_number_of_frames();
        entry.flagged = dc.members().block_flagged(j);
        entry.position = entry.flagged ? flagged_before++ : unflagged_before++;
        entry.code = entry.flagged ? (2 | entry.position) : entry.position;
        // The block's own generator decides whether its frames go out as 2D segments.
        ORBEX_GEN* own = bl->get_parent();
        entry.two_d = own != nullptr && own->get_mgr_param()->tk_2d_compression != 0 && bl->get_2d_engine() != nullptr;
    }
}

}  // namespace

bool ORBEX_DC_THREAD::compress_thread() {
    STREAM_RELEASE release(*this);
    if (!lay_out_stream()) return true;
    return compress_stream(m_Deflate.remap());
}

bool ORBEX_DC_THREAD::lay_out_stream() {
    if (m_Members.blocks().empty()) return false;

    m_Deflate.release();
    ORBEX_CHECK(m_CompFrmHdrBlk != nullptr);
    const uint32_t frame_hdr_size = m_CompFrmHdrBlk->get_block_size();
    ORBEX_CHECK(frame_hdr_size > 0);
    // Five record headers of room per frame: a header longer than its fields need would
    // multiply the stream by the frame count.
    ORBEX_CHECK_LIMIT(std::string(ORBEX_COMP_FRAME_HEADER_KIND.dyn_name) + " record header bytes", frame_hdr_size,
                      DEVDB_PACKET_HEADER_MAX_BYTES);
    const uint64_t per_frame = HEADERS_PER_FRAME * frame_hdr_size + EXTRA_BYTES_PER_FRAME;
    ORBEX_REQUIRE(
        m_DcThreadFrames <= (UINT64_MAX - STREAM_SLACK_BYTES - m_ThreadSize) / per_frame,
        orbex_sprintf("stream of %u frames with %u-byte headers exceeds 64 bits", m_DcThreadFrames, frame_hdr_size));
    const uint64_t data_to_compress_size = uint64_t{m_ThreadSize} + m_DcThreadFrames * per_frame + STREAM_SLACK_BYTES;
    const uint8_t* data_to_compress = m_Stream.allocate(data_to_compress_size);
    ORBEX_CHECK(data_to_compress != nullptr);

    ORBEX_CHECK(m_Gen != nullptr);
    const ORBEX_MGR_PARAM& param = *m_Gen->get_mgr_param();
    DC_STREAM_RUN run(*this);
    run.fw_type = param.fw_type;
    run.fw = DC_FW_RULES::of(param.fw_type);
    run.pr_mode = param.pr_mode;
    run.kmm2_interrupt_wait = &ORBEX_MBLOCK_GROUP::check_kmm2_interrupt_wait;
    const DEVDB_INFO* device_pcf = m_Gen->get_device_pcf_info();
    const DEVDB_DEVICE_INFO* device_info = device_pcf != nullptr ? device_pcf->get_device_info() : nullptr;
    ORBEX_CHECK(device_info != nullptr);
    run.device_type = device_info->get_device_type();
    build_thread_codes(run);
    run.type = run.blocks.back().block->block_type();

    m_Deflate.use_literal_table(setup_literal_remap(m_Deflate.literal_table(), run.type));

    run.s4 = param.s4_mode == 0 && run.type == DEVDB_BLOCK_CRAM && param.advanced_s4 &&
             (param.tk_2d_compression & TK_2D_COMP_S4_BIT) != 0;

    if (m_DcThreadFrames > 0 && (run.type == DEVDB_BLOCK_BRAM || run.type == DEVDB_BLOCK_XCVR)) {
        const size_t blk_count = run.blocks.size();
        ORBEX_CHECK(blk_count == 1);
        uint32_t data_size = write_bram_xcvr_preamble(run.type, run.records.position(), 0, run.blocks[0].block);
        ORBEX_CHECK(data_size > 0);
        run.records.skip(data_size);
        data_size = write_bram_xcvr_chunks(run.type, run.records.position(), 0, run.blocks[0].block);
        ORBEX_CHECK(data_size > 0);
        run.records.skip(data_size);
    } else {
        dc_lay_out_frames(run);
    }
    return true;
}
