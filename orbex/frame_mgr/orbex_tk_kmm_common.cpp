#include "orbex/frame_mgr/orbex_tk_kmm_common.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_util_words.h"
#include "orbex/frame_mgr/orbex_tk_headers.h"

// A shared check reports as the manager that runs it, named by `reporting_file`.
#define KMM_CHECK(cond) KMM_REQUIRE(cond, #cond)
#define KMM_REQUIRE(cond, text) ORBEX_REQUIRE_AS(reporting_file, __LINE__, cond, text)

namespace {

constexpr uint32_t ADDRESS_BYTES = 4;

}  // namespace

uint32_t tk_kmm_init(const char* reporting_file, const ORBEX_DBLOCK& block, const ORBEX_GEN& gen,
                     ORBEX_TK_HEADERS& headers) {
    // The header blocks belong to the top level: a generator outside any sector has none
    // to offer.
    ORBEX_GEN* egen = tk_element_block_generator(gen);
    KMM_CHECK(egen != nullptr);
    KMM_REQUIRE(ORBEX_TK_HEADERS::found(*egen), "m_cnt_blk != nullptr && m_cnoc_blk != nullptr");
    headers.init(*egen);

    const FRAME_INFO* info = block.frame_info();
    KMM_REQUIRE(info != nullptr, "frame_info != nullptr");
    const uint64_t frame_size = uint64_t{info->core_size} * 4;
    KMM_REQUIRE(frame_size <= UINT32_MAX, "frame_size <= 0xFFFFFFFF");
    return static_cast<uint32_t>(frame_size);
}

void tk_kmm_pack(const char* reporting_file, const ORBEX_KMM_RANGES& ranges, uint32_t fixed, uint32_t frame_size,
                 bool single_segment, uint64_t image_bytes, const ORBEX_KMM_EMIT& emit) {
    if (ranges.empty()) return;
    // With no room for a head and a byte, the room for a record would be nothing (the
    // same empty record, frame after frame) or wrap round to gigabytes.
    KMM_CHECK(uint64_t{frame_size} > uint64_t{fixed} + TK_KMM_RECORD_HEAD_BYTES);

    size_t next = 0;
    ORBEX_KMM_RANGE front = ranges[0];
    ORBEX_KMM_RANGES pieces;
    while (next < ranges.size()) {
        pieces.clear();
        uint32_t used = fixed;
        bool full = false;
        do {
            // used stays below frame_size - 8 before each record, so room is positive.
            used += TK_KMM_RECORD_HEAD_BYTES;
            const uint32_t room = frame_size - used;
            KMM_CHECK(front.start <= front.end && front.end <= image_bytes);
            ORBEX_KMM_RANGE piece = front;
            if (room < front.end - front.start) {
                piece.end = front.start + room;
                front.start = piece.end;
                front.address += room;
            } else if (++next < ranges.size()) {
                front = ranges[next];
            }
            pieces.push_back(piece);
            used += piece.end - piece.start;
            full = used >= frame_size - TK_KMM_RECORD_HEAD_BYTES;
        } while (!single_segment && !full && next < ranges.size());
        emit(pieces, used);
    }
}

void tk_kmm_write_records(const char* reporting_file, std::span<uint8_t> out, const ORBEX_KMM_RANGES& pieces,
                          std::span<const uint8_t> image) {
    uint64_t at = 0;
    for (const ORBEX_KMM_RANGE& piece : pieces) {
        KMM_CHECK(piece.start <= piece.end && piece.end <= image.size());
        const uint32_t count = piece.end - piece.start;
        KMM_CHECK(at + TK_KMM_RECORD_HEAD_BYTES + count <= out.size());
        write_u32_le(piece.address, out.data() + at);
        write_u32_le(count, out.data() + at + 4);
        at += TK_KMM_RECORD_HEAD_BYTES;
        if (count != 0) std::memcpy(out.data() + at, image.data() + piece.start, count);
        at += count;
    }
    KMM_CHECK(at == out.size());
}

std::unique_ptr<ORBEX_FRAME> tk_kmm_core_frame(uint32_t size, uint8_t*& core) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    auto segment = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, size, true);
    core = segment->m_data.get();
    frame->add_segment(std::move(segment));
    return frame;
}

void tk_kmm_append_image_frames(const char* reporting_file, ORBEX_DBLOCK& block, std::span<const uint8_t> image,
                                const ORBEX_KMM_IMAGE_CUT& cut) {
    // A frame without bytes carries nothing of the image.
    KMM_REQUIRE(cut.length != 0, "frame_size > 0");
    if (cut.count == 0) return;
    // The offsets grow with the frame: the last frame must end inside the image, worked
    // out so that no product or sum can wrap.
    const uint64_t bytes = image.size();
    const bool first_inside = cut.offset <= bytes && cut.length <= bytes - cut.offset;
    KMM_REQUIRE(first_inside && (cut.step == 0 || cut.count - 1 <= (bytes - cut.offset - cut.length) / cut.step),
                "frame_offset + frame_size <= user_data_size");
    const uint64_t last_offset = cut.offset + (cut.count - 1) * cut.step;
    // The bus windows start low: inside an image of at most 2^29 bytes their addresses
    // stay below 2^32.
    KMM_CHECK(!cut.address.has_value() || *cut.address + last_offset - cut.offset <= UINT32_MAX);

    for (uint64_t i = 0; i < cut.count; ++i) {
        const uint64_t from = cut.offset + i * cut.step;
        auto frame = std::make_unique<ORBEX_FRAME>();
        if (cut.address.has_value()) {
            auto header = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_HEADER, ADDRESS_BYTES, true);
            write_u32_le(static_cast<uint32_t>(*cut.address + i * cut.step), header->m_data.get());
            frame->add_segment(std::move(header));
        }
        auto core = ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, cut.length, true);
        std::memcpy(core->m_data.get(), image.data() + from, cut.length);
        frame->add_segment(std::move(core));
        block.add_frame(std::move(frame));
    }
}

void tk_kmm_restart(const char* reporting_file, ORBEX_DBLOCK* block, ORBEX_BLOCK_DATA_TYPE slot) {
    KMM_CHECK(block != nullptr);
    KMM_REQUIRE(block->get_user_data_size(slot) % 32 == 0, "User data is not DWORD aligned");
    block->clear_frames();
}

std::span<const uint8_t> tk_kmm_image(const char* reporting_file, ORBEX_DBLOCK* block, ORBEX_BLOCK_DATA_TYPE slot) {
    KMM_CHECK(block != nullptr);
    const uint8_t* data = block->get_user_data(slot);
    if (data == nullptr) return {};
    const uint64_t bits = block->get_user_data_size(slot);
    return {data, static_cast<size_t>((bits + 7) / 8)};
}
