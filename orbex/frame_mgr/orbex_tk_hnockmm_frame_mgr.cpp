#include "orbex/frame_mgr/orbex_tk_hnockmm_frame_mgr.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/core/orbex_util_words.h"
#include "platform/base/cfg.h"

namespace {

const std::string SOF_OFFSETS = "SOF_OFFSETS";

// SOF_OFFSETS columns: first and last register, word offset of the side's registers in
// the image, bus address of the first register, side.
constexpr uint32_t COLUMN_FIRST = 0;
constexpr uint32_t COLUMN_LAST = 1;
constexpr uint32_t COLUMN_OFFSET = 2;
constexpr uint32_t COLUMN_ADDRESS = 4;
constexpr uint32_t COLUMN_SIDE = 5;

// A frame starts with the message kind (1) and its own byte length.
constexpr uint32_t KMM_MESSAGE = 1;
constexpr uint32_t FIXED_BYTES = 8;

std::unique_ptr<ORBEX_FRAME> hnoc_frame(const ORBEX_KMM_RANGES& pieces, uint32_t length,
                                        std::span<const uint8_t> image) {
    uint8_t* core = nullptr;
    std::unique_ptr<ORBEX_FRAME> frame = tk_kmm_core_frame(length, core);
    const std::span<uint8_t> segment(core, length);
    write_u32_le(KMM_MESSAGE, core);
    write_u32_le(length, core + 4);
    tk_kmm_write_records(ORBEX_REPORTING_FILE, segment.subspan(FIXED_BYTES), pieces, image);
    return frame;
}

}  // namespace

bool ORBEX_TK_HNOCKMM_FRAME_MGR::init_frame_mgr() {
    m_frame_size =
        tk_kmm_init(ORBEX_REPORTING_FILE, *m_parent, ORBEX_INIT_GENERATOR(ORBEX_INIT_TEXTS_NULLPTR), m_headers);
    return true;
}

bool ORBEX_TK_HNOCKMM_FRAME_MGR::process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG* config) {
    ORBEX_CHECK(block != nullptr);
    ORBEX_REQUIRE(block->get_user_data_size(ORBEX_DATA_HNOC) % 32 == 0, "Mismatch in user data size");
    block->clear_frames();
    if (block->get_user_data(ORBEX_DATA_HNOC) == nullptr) return true;
    return partial_process(block, config, 0, 0);
}

bool ORBEX_TK_HNOCKMM_FRAME_MGR::partial_process(ORBEX_DBLOCK* block, ORBEX_BLOCK_CONFIG*, uint32_t, uint32_t) {
    const std::span<const uint8_t> image = tk_kmm_image(ORBEX_REPORTING_FILE, block, ORBEX_DATA_HNOC);
    if (image.data() == nullptr) return true;
    ORBEX_GEN* gen = block->get_parent();
    ORBEX_CHECK(gen != nullptr);
    // The side follows from the sector's row: a generator outside any sector has none.
    const ORBEX_MBLOCK* sector = gen->mblock();
    ORBEX_REQUIRE(sector != nullptr, "mblock != nullptr");
    const uint32_t side = side_of_row(sector->y());
    const bool single_segment = cfg_is_on("orbex_kmm_single_segment", false) != 0;

    const ORBEX_KMM_RANGES ranges = collect_hnoc_ranges(*block, side, image.size());
    uint32_t frames = 0;
    if (!ranges.empty()) {
        // Room for the two fixed words, one record head and at least one byte: with less
        // the room for a record would be nothing (the same empty record, frame after
        // frame) or wrap round to gigabytes.
        ORBEX_REQUIRE(uint64_t{m_frame_size} > uint64_t{FIXED_BYTES} + TK_KMM_RECORD_HEAD_BYTES, "frame_size > 16");
        tk_kmm_pack(ORBEX_REPORTING_FILE, ranges, FIXED_BYTES, m_frame_size, single_segment, image.size(),
                    [&](const ORBEX_KMM_RANGES& pieces, uint32_t length) {
                        block->add_frame(hnoc_frame(pieces, length, image));
                        ++frames;
                    });
    }
    orbex_debug_print(2, "Total number of kmm2 frames generated : %d", frames);
    return true;
}

ORBEX_KMM_RANGES ORBEX_TK_HNOCKMM_FRAME_MGR::collect_hnoc_ranges(ORBEX_DBLOCK& block, uint32_t side,
                                                                 uint64_t image_bytes) {
    const uint32_t width = block.get_arg_width(SOF_OFFSETS);
    ORBEX_REQUIRE(width != 0, "seg_arg_width > 0");
    const uint32_t rows = block.get_arg_size(SOF_OFFSETS) / width;

    // The side's rows are one stretch of the table: from the first row of the side, as
    // many rows as the side has from there on. A row of the other side inside the
    // stretch is written with it.
    uint32_t first = 0;
    while (first < rows && block.get_arg_value(SOF_OFFSETS, first, COLUMN_SIDE) != side) ++first;
    if (first == rows) first = 0;
    uint32_t count = 0;
    for (uint32_t r = first; r < rows; ++r) {
        if (block.get_arg_value(SOF_OFFSETS, r, COLUMN_SIDE) == side) ++count;
    }

    ORBEX_KMM_RANGES ranges;
    for (uint32_t r = first; r < first + count; ++r) {
        // Worked out without wrapping, so that a row running backwards or past 32 bits
        // cannot pass for a range inside the image.
        const uint64_t offset = block.get_arg_value(SOF_OFFSETS, r, COLUMN_OFFSET);
        const uint64_t start = (block.get_arg_value(SOF_OFFSETS, r, COLUMN_FIRST) + offset) * 4;
        const uint64_t end = (block.get_arg_value(SOF_OFFSETS, r, COLUMN_LAST) + offset) * 4;
        ORBEX_REQUIRE(end >= start && end <= image_bytes, "(seg_size + start_offset) <= user_data_size");
        ranges.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                          block.get_arg_value(SOF_OFFSETS, r, COLUMN_ADDRESS)});
    }
    return ranges;
}
