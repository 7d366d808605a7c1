#pragma once

#include <cstdint>
#include <memory>

#include "orbex/group/orbex_dc_deflate.h"
#include "orbex/group/orbex_dc_membership.h"
#include "orbex/group/orbex_dc_pr_builder.h"
#include "orbex/group/orbex_dc_pr_maps.h"
#include "orbex/group/orbex_dc_stream_buffer.h"

class ORBEX_BLOCK_CONFIG;
class ORBEX_DBLOCK;
class ORBEX_GEN;
class ORBEX_SBLOCK;

// One DC thread of a group. Its concerns with an owner of their own are its members
// (m_Members), the maps of partial reconfiguration (m_PrMaps, built by pr_builder()),
// the record stream (m_Stream) and the deflate that owns its compressed stream
// (m_Deflate). All its state is private behind accessors: the group sets the modes,
// row geometry and record-header block while it collects, and the record writers read
// them.
class ORBEX_DC_THREAD {
public:
    ORBEX_DC_THREAD();
    ~ORBEX_DC_THREAD();
    // The owned buffers and block copy make a thread a unique record.
    ORBEX_DC_THREAD(const ORBEX_DC_THREAD&) = delete;
    ORBEX_DC_THREAD& operator=(const ORBEX_DC_THREAD&) = delete;

    // The thread's members (m_Members) and partial-reconfiguration maps (m_PrMaps).
    DC_MEMBERSHIP& members() { return m_Members; }
    const DC_MEMBERSHIP& members() const { return m_Members; }
    DC_PR_MAPS& pr_maps() { return m_PrMaps; }
    const DC_PR_MAPS& pr_maps() const { return m_PrMaps; }

    // The generator whose manager parameters the stream and the PR builders read.
    ORBEX_GEN* gen() const { return m_Gen; }
    void set_gen(ORBEX_GEN* gen) { m_Gen = gen; }
    // The group's modes as this thread applies them: 4-CNOC targets (m_Qb4Cnoc), the
    // second of a 2D CRAM pair (m_Paired2d), partial requests (m_PartialRequest), page
    // interleaving (m_InterleaveEn).
    uint8_t qb4_cnoc() const { return m_Qb4Cnoc; }
    void set_qb4_cnoc(uint8_t on) { m_Qb4Cnoc = on; }
    uint8_t paired_2d() const { return m_Paired2d; }
    void set_paired_2d(uint8_t on) { m_Paired2d = on; }
    uint8_t partial_request() const { return m_PartialRequest; }
    void set_partial_request(uint8_t on) { m_PartialRequest = on; }
    uint8_t interleave_en() const { return m_InterleaveEn; }
    void set_interleave_en(uint8_t on) { m_InterleaveEn = on; }
    // The sector's IP rows (m_num_rows) and frames per row (m_frames_per_row), from the
    // group.
    uint32_t num_rows() const { return m_num_rows; }
    void set_num_rows(uint32_t rows) { m_num_rows = rows; }
    uint32_t frames_per_row() const { return m_frames_per_row; }
    void set_frames_per_row(uint32_t frames) { m_frames_per_row = frames; }

    // Record headers: the COMP_FRAME_HDR copy they are composed in, and the channel
    // (m_CompChannel) and frame type (m_CompFrameType) of the record being written.
    ORBEX_SBLOCK* frame_header_block() const { return m_CompFrmHdrBlk.get(); }
    void set_frame_header_block(std::unique_ptr<ORBEX_SBLOCK> block);
    uint32_t comp_channel() const { return m_CompChannel; }
    void set_comp_channel(uint32_t channel) { m_CompChannel = channel; }
    uint32_t comp_frame_type() const { return m_CompFrameType; }
    void set_comp_frame_type(uint32_t type) { m_CompFrameType = type; }
    // Set (m_BramChunks) when a transceiver-memory block sends a chunk of more than one
    // frame; the command templates read it.
    uint8_t bram_chunks() const { return m_BramChunks; }
    void set_bram_chunks(uint8_t on) { m_BramChunks = on; }

    // Results: the frames the thread sends (m_DcThreadFrames), its data size
    // (m_ThreadSize: the stream's planned size, then the compressed size) and the
    // compression ratio the host is told (m_CompRatio).
    uint32_t thread_frames() const { return m_DcThreadFrames; }
    void set_thread_frames(uint32_t frames) { m_DcThreadFrames = frames; }
    uint32_t thread_size() const { return m_ThreadSize; }
    void set_thread_size(uint32_t bytes) { m_ThreadSize = bytes; }
    int32_t comp_ratio() const { return m_CompRatio; }

    // The record stream (m_Stream) while `compress_thread` runs (data_to_compress),
    // released when it has been compressed; its deflate and the compressed stream
    // (m_Deflate: m_CompBuffer, m_CompSize).
    DC_STREAM_BUFFER& stream() { return m_Stream; }
    const DC_STREAM_BUFFER& stream() const { return m_Stream; }
    DC_DEFLATE& deflate() { return m_Deflate; }
    const DC_DEFLATE& deflate() const { return m_Deflate; }

    // Stream layout and compression. compress_thread lays the records out
    // (lay_out_stream) and hands the stream to compress_stream, which also releases it.
    bool compress_thread();
    // Lays the records out in m_Stream and has m_Deflate use the remap table from
    // setup_literal_remap when there is one; false, with nothing laid out, when the thread
    // has no data blocks.
    bool lay_out_stream();
    uint32_t write_bram_xcvr_preamble(uint32_t block_type, uint8_t* dest, uint32_t thr_data, ORBEX_DBLOCK* block);
    uint32_t write_bram_xcvr_chunks(uint32_t block_type, uint8_t* dest, uint32_t thr_data, ORBEX_DBLOCK* block);

    // Literal remapping and deflate of the laid-out stream.
    // Fills `table` with the byte remap when the generator asks for one for this
    // thread's block type; false when the stream goes out unmapped.
    bool setup_literal_remap(uint8_t* table, uint32_t block_type);
    uint32_t copy_gzip_literals(uint8_t* addr, uint32_t bytes, ORBEX_BLOCK_CONFIG* config, uint32_t block_type);
    // Remaps (when `remap` is not null) and raw-deflates the laid-out stream
    // bytes into m_Deflate's new output followed by eight zero bytes, then releases the
    // stream. False when a deflate step reports failure. The three steps:
    // start_deflate sizes the output; run_deflate remaps and deflates, touching only
    // m_Stream and m_Deflate; finish_deflate shows a failed step's console error or
    // takes the compressed size, and releases the stream.
    bool compress_stream(const uint8_t* remap);
    void start_deflate(const uint8_t* remap);
    void run_deflate();
    bool finish_deflate();

    // The builders of m_PrMaps, reading this thread's blocks, generator and rows.
    DC_PR_BUILDER pr_builder();
    // Partial-reconfiguration command records of the stream.
    uint32_t write_frame_cmd_header(uint8_t* dest, uint32_t block_index, uint32_t thr_data, uint32_t frame,
                                    uint32_t& result);
    uint32_t write_pr_sparse_cmd(uint8_t* dest, uint32_t block_index, uint32_t thr_data, uint32_t slot_value);

private:
    DC_MEMBERSHIP m_Members;
    DC_PR_MAPS m_PrMaps;
    DC_STREAM_BUFFER m_Stream;
    DC_DEFLATE m_Deflate;
    std::unique_ptr<ORBEX_SBLOCK> m_CompFrmHdrBlk;
    ORBEX_GEN* m_Gen = nullptr;
    uint8_t m_Qb4Cnoc = 0;
    uint8_t m_Paired2d = 0;
    uint8_t m_PartialRequest = 0;
    uint8_t m_InterleaveEn = 0;
    uint32_t m_num_rows = 0;
    uint32_t m_frames_per_row = 0;
    uint32_t m_CompChannel = 0;
    uint32_t m_CompFrameType = 0;
    uint8_t m_BramChunks = 0;
    uint32_t m_DcThreadFrames = 0;
    uint32_t m_ThreadSize = 0;
    int32_t m_CompRatio = 100;
};
