// Shared pieces of the DC-thread stream tests: a generator described in memory with
// the COMP_FRAME_HDR block of TK_COMP_FRAME_HDR_BLOCK_TEXT, data blocks with frames of
// the test's choosing, and the stream read back (inflated and cut into records).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/group/orbex_block_group.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/cfg.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_group_readback.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace dc_stream_test {

// Header bytes of the fixture's COMP_FRAME_HDR block.
constexpr uint32_t HEADER_BYTES = 8;

// One record of a stream.
struct RECORD {
    uint32_t channel = 0;
    uint32_t frame_type = 0;
    uint32_t s4 = 0;
    uint32_t code = 0;
    uint32_t length = 0;
    uint32_t channel_ext = 0;
    BYTES payload;
    bool operator==(const RECORD&) const = default;
};

inline void PrintTo(const RECORD& r, std::ostream* os) {
    *os << "{ch " << r.channel << ", type " << r.frame_type << ", s4 " << r.s4 << ", code " << r.code << ", len "
        << r.length << ", ext " << r.channel_ext << ", " << r.payload.size() << " payload bytes}";
}

inline BYTES padded(BYTES bytes, size_t multiple = 8) {
    bytes.resize((bytes.size() + multiple - 1) / multiple * multiple, 0);
    return bytes;
}

inline RECORD delay(uint32_t channel, uint32_t code, uint32_t count, uint32_t s4 = 0) {
    return {channel, 3, s4, code, count, 0, {}};
}

// A data record of these frame bytes.
inline RECORD data(uint32_t channel, uint32_t frame_type, uint32_t code, const BYTES& frame, uint32_t s4 = 0,
                   uint32_t channel_ext = 0) {
    return {channel, frame_type, s4, code, static_cast<uint32_t>((frame.size() + 3) / 4), channel_ext, padded(frame)};
}

// Cuts a stream into records. A record of frame type 3 has no payload; any other
// carries its length in words, rounded up to whole 8-byte units.
inline std::vector<RECORD> decode(const BYTES& stream) {
    std::vector<RECORD> records;
    size_t at = 0;
    while (at < stream.size()) {
        if (at + HEADER_BYTES > stream.size()) {
            ADD_FAILURE() << "a header is cut off at byte " << at;
            break;
        }
        const uint32_t w0 = u32_at(stream, at);
        const uint32_t w1 = u32_at(stream, at + 4);
        EXPECT_EQ(w1, 0u) << "bank and unused header bits of the record at byte " << at;
        RECORD r{w0 & 0x1F, (w0 >> 5) & 7, (w0 >> 24) & 1, (w0 >> 25) & 7, (w0 >> 8) & 0xFFFF, w0 >> 28, {}};
        at += HEADER_BYTES;
        const size_t payload = r.frame_type == 3 ? 0 : (r.length + 1) / 2 * 8;
        if (at + payload > stream.size()) {
            ADD_FAILURE() << "a payload is cut off at byte " << at;
            break;
        }
        const auto from = stream.begin() + static_cast<ptrdiff_t>(at);
        r.payload.assign(from, from + static_cast<ptrdiff_t>(payload));
        at += payload;
        records.push_back(std::move(r));
    }
    return records;
}

// Deterministic frame bytes, never all zero.
inline BYTES pattern(size_t bytes, uint32_t seed) {
    BYTES out(bytes);
    uint32_t state = seed * 2654435761u + 7;
    for (uint8_t& b : out) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16 | 1);
    }
    return out;
}

// A TALVIK generator with a COMP_FRAME_HDR block (the fixture's by default) and a
// SECTOR_ARRAY for groups.
class STREAM_GEN {
public:
    explicit STREAM_GEN(const std::string& device = "TK_MINICHIP",
                        const std::string& header_block = TK_COMP_FRAME_HDR_BLOCK_TEXT) {
        const std::string stem = unique_memory_path("dc_thread_stream");
        const std::string family = std::string("info { family: \"TALVIK\" config_width: 32\n") + header_block +
                                   "block { type: \"SECTOR_ARRAY\" }\n}";
        const std::string device_text =
            "device { family: \"TALVIK\" device: \"" + device +
            "\"\n"
            "argument { type: \"BROW_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [6] }\n"
            "argument { type: \"BROW_FRAME_SIZE\" block: \"SECTOR_ARRAY\" width: 1 values: [8] }\n"
            "parameter { type: \"ENABLE_ORBEX\" block: \"COMP_FRAME_HDR\" values: [1] }\n}";
        load_description_texts(gen, stem, family, device_text, 0);
    }

    ORBEX_MGR_PARAM& param() { return *gen.get_mgr_param(); }
    // A processed copy of the COMP_FRAME_HDR block, as a thread owns it.
    std::unique_ptr<ORBEX_SBLOCK> header_block() {
        return std::unique_ptr<ORBEX_SBLOCK>(dynamic_cast<ORBEX_SBLOCK*>(gen.get_block("COMP_FRAME_HDR", true)));
    }

    ORBEX_GEN gen;
};

// A frame of one core segment.
inline ORBEX_FRAME* make_frame(const BYTES& bytes) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    auto core = std::make_unique<ORBEX_FRAME_SEGMENT>(ORBEX_SEG_CORE, static_cast<uint32_t>(bytes.size()), true);
    if (!bytes.empty()) std::memcpy(core->m_data.get(), bytes.data(), bytes.size());
    frame->add_segment(std::move(core));
    return frame.release();
}

// Data blocks, their frames and description records, and threads set up the way data
// collection leaves them. Frame j of the k-th block made holds pattern(size, 100k + j).
class STREAM_FIXTURE {
public:
    explicit STREAM_FIXTURE(const std::string& device = "TK_MINICHIP",
                            const std::string& header_block = TK_COMP_FRAME_HDR_BLOCK_TEXT)
        : top(device, header_block) {
        cfg_clear_overrides();
    }
    ~STREAM_FIXTURE() { cfg_clear_overrides(); }

    // A block whose generator is `owner` (the top generator when null).
    ORBEX_DBLOCK* add_block(uint32_t type, const std::vector<uint32_t>& sizes, ORBEX_GEN* owner = nullptr) {
        blocks.push_back(std::make_unique<ORBEX_DBLOCK>(type, owner ? owner : &top.gen));
        ORBEX_DBLOCK* block = blocks.back().get();
        for (size_t j = 0; j < sizes.size(); ++j) {
            block->add_frame(make_frame(frame_of(blocks.size() - 1, j, sizes[j])));
        }
        return block;
    }
    // A block whose generator belongs to the fixture's sector.
    ORBEX_DBLOCK* add_sector_block(uint32_t type, const std::vector<uint32_t>& sizes) {
        return add_block(type, sizes, sector.sector_gen());
    }
    // The bytes of frame j of the k-th block made.
    static BYTES frame_of(size_t k, size_t j, uint32_t size) {
        return pattern(size, static_cast<uint32_t>(100 * k + j));
    }
    BYTES frame(size_t k, size_t j) const {
        const uint32_t size = blocks.at(k)->get_frame_size(static_cast<uint32_t>(j));
        return frame_of(k, j, size);
    }

    void add_param(ORBEX_DBLOCK* block, uint32_t type, const std::vector<uint32_t>& values) {
        auto param = std::make_unique<DEVDB_PARAMETER>(type, block->block_type(), static_cast<uint32_t>(values.size()));
        for (uint32_t i = 0; i < values.size(); ++i) param->add_element(values[i], i);
        block->block_config()->add_param(param.get());
        params.push_back(std::move(param));
    }
    void add_arg(ORBEX_DBLOCK* block, uint32_t type, uint32_t width, const std::vector<uint32_t>& values) {
        args.push_back(std::make_unique<DEVDB_ARG>(type, block->block_type(), width, values));
        block->block_config()->add_arg(args.back().get());
    }

    // The thread as collect_data leaves it for these blocks: every block's frames in
    // the size, as many stream frames per block as the largest block has, and the
    // group type's frame type.
    void prepare(ORBEX_DC_THREAD& dc, const std::vector<ORBEX_DBLOCK*>& thread_blocks, uint32_t frame_type = 0) {
        dc.set_gen(&top.gen);
        dc.set_frame_header_block(top.header_block());
        dc.set_comp_frame_type(frame_type);
        dc.members().set_blocks({thread_blocks.begin(), thread_blocks.end()});
        uint32_t size = 0;
        uint32_t frames = 0;
        for (ORBEX_DBLOCK* block : thread_blocks) {
            size += block->get_block_size();
            frames = std::max(frames, block->get_number_of_frames());
        }
        dc.set_thread_size(size);
        dc.set_thread_frames(frames * static_cast<uint32_t>(thread_blocks.size()));
    }

    // The laid-out stream of a successful compress_thread.
    BYTES stream(ORBEX_DC_THREAD& dc) {
        EXPECT_TRUE(dc.compress_thread());
        EXPECT_EQ(dc.stream().data(), nullptr);
        if (dc.deflate().data() == nullptr || dc.deflate().size() < 8) {
            ADD_FAILURE() << "no compressed stream";
            return {};
        }
        return inflate_raw(dc.deflate().data(), dc.deflate().size() - 8);
    }
    std::vector<RECORD> records(ORBEX_DC_THREAD& dc) { return decode(stream(dc)); }

    STREAM_GEN top;
    ORBEX_EBLOCK sector_array{DEVDB_BLOCK_SECTOR_ARRAY, &top.gen};
    ORBEX_MBLOCK sector{0, 0, &sector_array};
    std::vector<std::unique_ptr<DEVDB_PARAMETER>> params;
    std::vector<std::unique_ptr<DEVDB_ARG>> args;
    std::vector<std::unique_ptr<ORBEX_DBLOCK>> blocks;
};

}  // namespace dc_stream_test
