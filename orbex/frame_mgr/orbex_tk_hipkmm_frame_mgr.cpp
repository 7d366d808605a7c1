/*
 * Rebuilds a hard-IP block's frames from its KMM register image, choosing a builder by the section
 * type in SOF_OFFSETS row 0. process clears the old frames and hands over to partial_process.
 * partial_process sizes the image, checks the register count, reads per-call configuration keys
 * into member state and dispatches the work. lsk and tmb go to the programming-sequence or
 * SOF_OFFSETS packer, pvn to the programming sequence or the exclusion builder, and every other
 * type to channel frames. init_frame_mgr must run first to set the frame size and the headers.
 */
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_msg.h"
#include "platform/base/cfg.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// Argument holding the register-range rows; row 0 also gives the section type and the register
// base.
const std::string SOF_OFFSETS = "SOF_OFFSETS";

// The frame subtype whose blocks end without a trailer frame.
constexpr uint32_t NO_TRAILER_SUBTYPE = 2;

// A frame-size key: the frame size of this call's KMM2 frames, by default the block's.
uint32_t kmm2_frame_size(const char* key, uint32_t block_frame_size) {
    return static_cast<uint32_t>(cfg_get_int_value(key, static_cast<int>(block_frame_size)));
}

}  // namespace

// Both variants of tmb and of pvn map to one kind each; any unlisted section type falls to
// CHANNEL.
ORBEX_TK_HIPKMM_FRAME_MGR::KIND ORBEX_TK_HIPKMM_FRAME_MGR::kind_of(uint32_t section_type) {
    switch (section_type) {
    case DEVDB_HIP_SECTION_LSK:
        return KIND::LSK;
    case DEVDB_HIP_SECTION_TMB_A:
    case DEVDB_HIP_SECTION_TMB_B:
        return KIND::TMB;
    case DEVDB_HIP_SECTION_PVN_A:
    case DEVDB_HIP_SECTION_PVN_B:
        return KIND::PVN;
    default:
        return KIND::CHANNEL;
    }
}

bool ORBEX_TK_HIPKMM_FRAME_MGR::init_frame_mgr() {
    // tk_kmm_init fills m_headers and returns the frame size, which is the default for both
    // channel and KMM2 frames.
    m_frame_size =
        tk_kmm_init(ORBEX_REPORTING_FILE, *m_parent, ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULLPTR), m_headers);
    return true;
}

bool ORBEX_TK_HIPKMM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_CHECK(block != nullptr);
    const uint32_t bits = block->get_user_data_size(ORBEX_DATA_HIP_KMM);
    // The size is checked even when there is no image; frames are cleared before the null-image
    // return, so a block without an image ends with no frames.
    ORBEX_REQUIRE(bits % 32 == 0, "Mismatch in user data size");
    block->clear_frames();
    if (block->get_user_data(ORBEX_DATA_HIP_KMM) == nullptr) return true;
    // The range is 0, 0 because partial_process ignores it and builds every frame.
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_HIPKMM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    ORBEX_CHECK(block != nullptr);
    const uint8_t* image = block->get_user_data(ORBEX_DATA_HIP_KMM);
    // No image means no frames and no trailer.
    if (image == nullptr) return true;
    ORBEX_GEN* gen = block->get_parent();
    ORBEX_CHECK(gen != nullptr);
    const bool headers = tk_headers_wanted(*gen);

    const uint64_t bits = block->get_user_data_size(ORBEX_DATA_HIP_KMM);
    // Words and bytes are each rounded up: 96 bits give 3 words and 12 bytes.
    const uint64_t words = (bits + 31) / 32;
    const uint64_t bytes = (bits + 7) / 8;
    const std::span<const uint8_t> image_bytes(image, bytes);

    // Row 0 names the block's registers, first to last; a last before the first counts
    // no registers only when it lies just before it.
    const int64_t register_count =
        int64_t{block->get_arg_value(SOF_OFFSETS, 0, 1)} - int64_t{block->get_arg_value(SOF_OFFSETS, 0, 0)} + 1;
    // The count may not exceed the image's 32-bit words; a 96-bit image allows at most 3
    // registers.
    ORBEX_REQUIRE(register_count >= 0 && static_cast<uint64_t>(register_count) <= words,
                  "config_regs_cnt <= user_data_wrds");

    const FRAME_INFO* info = block->frame_info();
    ORBEX_REQUIRE(info != nullptr, "frame_info != nullptr");
    const uint32_t subtype = info->frame_subtype;
    const uint32_t section_type = block->get_arg_value(SOF_OFFSETS, 0, DEVDB_SOF_OFFSETS_SECTION_COLUMN);
    // Refreshed on each call so a sequence read for an earlier block is not reused.
    m_programming_seq = block->get_programming_seq_vdata();

    const KIND kind = kind_of(section_type);
    // The run starts with the init frame size; lsk, tmb and pvn replace it with the value of a
    // per-section key.
    KMM2_RUN run{*block, image_bytes, section_type, m_frame_size};
    uint32_t frames = 0;
    switch (kind) {
    case KIND::LSK:
    case KIND::TMB: {
        m_single_segment = cfg_is_on("orbex_kmm_single_segment", false) != 0;
        const bool lsk = kind == KIND::LSK;
        run.frame_size = kmm2_frame_size(devdb_kmm2_frame_size_key(section_type), m_frame_size);
        // lsk blocks do not read this key, so they keep whatever the last tmb or pvn call left,
        // false at first.
        if (!lsk) m_interrupt_wait = cfg_is_on("orbex_enable_tmb_kmm2_interrupt_wait", true) != 0;
        frames = m_programming_seq != nullptr ? build_from_programming_sequence(run)
                                              : build_from_sof_offsets(run, read_sof_rows(*block));
        break;
    }
    case KIND::PVN: {
        m_interrupt_wait = cfg_is_on("orbex_enable_pvn_kmm2_interrupt_wait", true) != 0;
        // pvn packs one range per frame when either the general key or the pvn-only key is on.
        m_single_segment =
            cfg_is_on("orbex_kmm_single_segment", false) != 0 || cfg_is_on("orbex_pvn_kmm_single_segment", false) != 0;
        run.frame_size = kmm2_frame_size(devdb_kmm2_frame_size_key(section_type), m_frame_size);
        // A key can steer pvn away from an attached sequence; lsk and tmb always use the sequence
        // when one is attached.
        const bool from_sequence = m_programming_seq != nullptr && cfg_is_on("orbex_pvn_kmm2_frm_prog_seq", true) != 0;
        frames =
            from_sequence ? build_from_programming_sequence(run) : build_with_exclusions(run, read_sof_rows(*block));
        break;
    }
    case KIND::CHANNEL: {
        // Word index of the first register; register_stream writes byte addresses starting at base
        // × 4.
        const uint32_t register_base = block->get_arg_value(SOF_OFFSETS, 0, 2);
        frames = build_channel_frames(*block, image_bytes, subtype, headers, static_cast<uint32_t>(register_count),
                                      register_base);
        break;
    }
    }

    orbex_debug_print(2, "Total number of kmm2 frames generated : %d", frames);
    // The trailer carries the count just returned, so it must follow every frame; for KMM2 kinds
    // that count leaves out wait frames.
    if (subtype != NO_TRAILER_SUBTYPE) block->add_frame(trailer_frame(frames));
    // For pvn the done wait follows even the trailer.
    if (kind == KIND::PVN) block->add_frame(cnoc_wait_frame(PVN_DONE_WAIT));
    return true;
}

std::vector<ORBEX_HIP_SOF_ROW> ORBEX_TK_HIPKMM_FRAME_MGR::read_sof_rows(ORBEX_DBLOCK& block) {
    const uint32_t width = block.get_arg_width(SOF_OFFSETS);
    // A zero width would divide by zero in the row count below.
    ORBEX_REQUIRE(width != 0, "seg_arg_width > 0");
    // Integer division drops a partial row left over at the end.
    const uint32_t rows = block.get_arg_size(SOF_OFFSETS) / width;
    std::vector<ORBEX_HIP_SOF_ROW> table;
    table.reserve(rows);
    for (uint32_t i = 0; i < rows; ++i) {
        // Only columns 0 to 2 are kept; the section column is read separately from row 0.
        table.push_back({block.get_arg_value(SOF_OFFSETS, i, 0), block.get_arg_value(SOF_OFFSETS, i, 1),
                         block.get_arg_value(SOF_OFFSETS, i, 2)});
    }
    return table;
}

uint32_t ORBEX_TK_HIPKMM_FRAME_MGR::build_from_sof_offsets(KMM2_RUN& run, std::span<const ORBEX_HIP_SOF_ROW> rows) {
    ORBEX_HIP_RANGES ranges;
    ranges.reserve(rows.size());
    for (const ORBEX_HIP_SOF_ROW& row : rows) {
        // Worked out without wrapping, so that a row running backwards or past 32 bits
        // cannot pass for a range inside the image.
        const int64_t start = row.start_byte();
        const int64_t end = row.end_byte();
        // A 16-byte image with a row ending at byte 20 fails here, as does a row whose end lies
        // before its start.
        ORBEX_REQUIRE(end >= start && end <= static_cast<int64_t>(run.image.size()),
                      "(seg_size + start_offset) <= user_data_size");
        // Both bounds lie inside the image, so the 32-bit casts keep their values.
        ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    }
    pack_ranges_into_frames(run, ranges);
    // The packer's callback advanced run.frames once per KMM2 frame.
    return run.frames;
}
