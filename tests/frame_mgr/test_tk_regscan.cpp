// The TK register-scan frame manager on a sector described in memory: frames of the
// core frame size and of custom sizes, with and without packet headers, the marker
// stream, the frame range, and the data it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/frame_mgr/orbex_tk_regscan_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_header_blocks.h"
#include "tests/fixtures/tk_header_fields.h"

namespace {

using BYTES = std::vector<uint8_t>;

// The TALVIK sector header layout (tests/fixtures/tk_header_blocks.h): 4 + 8 bytes.
constexpr uint32_t HEADER_BYTES = 12;

// Returns the core segment's bytes of one frame and expects it to be the frame's only segment, so
// when headers are on, the 12 header bytes sit at the front of these bytes rather than in a
// segment of their own.
BYTES core_of(const ORBEX_DBLOCK& block, uint32_t frame) {
    const ORBEX_FRAME* f = block.get_frame_at(frame);
    EXPECT_EQ(f->m_segments.size(), 1u);
    const ORBEX_FRAME_SEGMENT* core = f->get_segment(ORBEX_SEG_CORE);
    return BYTES(core->m_data.get(), core->m_data.get() + core->m_size);
}

// Bits [first, first + count) of data at bit 0 of a buffer of `bytes` zero bytes, bit by
// bit: the reference for the frames' data areas.
BYTES bit_slice(const BYTES& data, uint64_t first, uint64_t count, size_t bytes) {
    // The output starts as zeros and only set bits are copied, least significant bit first within
    // each byte. So bytes past `count` bits stay zero, which lets the caller ask for a whole-word
    // core and check its padding. For example, first = 3 and count = 5 move bits 3..7 of data[0]
    // to bits 0..4 of out[0].
    BYTES out(bytes);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t bit = first + i;
        if ((data[bit / 8] >> (bit % 8)) & 1) out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    return out;
}

// A TALVIK sector at CNOC 3, 7 whose generator holds one register-scan block.
struct REGSCAN_SPEC {
    // 4096 is the size the manager expects; RefusedData shows any other core frame size being
    // refused.
    uint32_t core_size = 4096;
    // False leaves TK_HEADER_BLOCKS_TEXT out of the sector generator's family text, so the
    // manager's header-block lookup fails at set-up.
    bool header_blocks = true;
};

// m_top, m_eblock and m_sector must stay declared in this order, since each one is built with a
// pointer to the one before it.
class REGSCAN_SECTOR {
public:
    static constexpr uint32_t X = 3;
    static constexpr uint32_t Y = 7;

    explicit REGSCAN_SECTOR(const REGSCAN_SPEC& spec = {}) {
        const std::string headers = spec.header_blocks ? TK_HEADER_BLOCKS_TEXT : "";
        // X and Y come back in the CNOC field of every frame's packet header, where the tests
        // check them as 3, 7.
        m_sector.set_cnoc(X, Y, false);
        load_description_texts(
            gen(), unique_memory_path("tk_regscan"),
            tk_sector_family_text(headers + data_block_text("REGSCAN", "TK_REGSCAN", {.core_size = spec.core_size})),
            tk_sector_device_text(parameter_text("ENABLE_ORBEX", "REGSCAN", values_text({1}))),
            DEVDB_DEVICE_TK_MINICHIP);
        // Stays null if the description has no REGSCAN block or it is not a data block. mgr is
        // then null too, and the tests assert on it before use.
        block = dynamic_cast<ORBEX_DBLOCK*>(gen().get_block("REGSCAN", false));
        mgr = block != nullptr ? dynamic_cast<ORBEX_TK_REGSCAN_FRAME_MGR*>(block->frame_mgr()) : nullptr;
    }

    ORBEX_GEN& gen() { return *m_sector.sector_gen(); }
    ORBEX_MGR_PARAM& param() { return *gen().get_mgr_param(); }
    // The bit count is passed on its own, so it may stop short of the buffer's last byte, as in
    // the five-bit last byte case.
    void set_data(const BYTES& data, uint32_t bits) { block->set_data(ORBEX_DATA_REGSCAN, data.data(), bits, nullptr); }
    void set_custom_sizes(const std::vector<uint32_t>& sizes) {
        // An empty list hands over a count of 0, which the tests use for "no custom sizes".
        block->set_custom_frame_sizes(sizes.data(), static_cast<uint32_t>(sizes.size()));
    }

    ORBEX_DBLOCK* block = nullptr;
    ORBEX_TK_REGSCAN_FRAME_MGR* mgr = nullptr;

private:
    ORBEX_GEN m_top;
    ORBEX_EBLOCK m_eblock{DEVDB_BLOCK_SECTOR_ARRAY, &m_top};
    ORBEX_MBLOCK m_sector{0, 0, &m_eblock};
};

// Frames of 4096 bytes from consecutive data; the last takes what is left, its core
// raised to whole words, its data ending at the data's last bit.
TEST(TkRegscanFrames, CoreFrameSizeFrames) {
    struct CASE {
        const char* name;
        bool headers;
        uint32_t bits;
        std::vector<uint32_t> cores;
    };
    // 10000 bytes split as 4096 + 4096 + 1808. 10001 bytes leave 1809 for the last frame, raised
    // to 1812 and plus 12 for headers, which gives 1824. Five bytes round up to one word of 8.
    // Three bits short still need 1808 bytes.
    const CASE cases[] = {
        {"10000 bytes", true, 10000 * 8, {4096 + 12, 4096 + 12, 1808 + 12}},
        {"10000 bytes without headers", false, 10000 * 8, {4096, 4096, 1808}},
        {"a last byte of five bits", false, 10000 * 8 - 3, {4096, 4096, 1808}},
        {"a last frame of 1809 bytes", true, 10001 * 8, {4108, 4108, 1824}},
        {"whole frames only", true, 8192 * 8, {4108, 4108}},
        {"one short frame", false, 5 * 8, {8}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        REGSCAN_SECTOR sector;
        ASSERT_NE(sector.mgr, nullptr);
        EXPECT_EQ(sector.mgr->core_frame_size(), 4096u);
        sector.param().tk_bypass_lsm = c.headers ? 0 : 1;
        // The byte count is rounded up so that a partial last byte is still held.
        const BYTES data = pattern((c.bits + 7) / 8, c.bits);
        sector.set_data(data, c.bits);

        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), c.cores.size());
        // Headers take the first 12 bytes of the core, and frame data follows them.
        const uint32_t data_at = c.headers ? HEADER_BYTES : 0;
        for (uint32_t frame = 0; frame < c.cores.size(); ++frame) {
            SCOPED_TRACE(frame);
            const BYTES core = core_of(*sector.block, frame);
            ASSERT_EQ(core.size(), c.cores[frame]);
            const uint64_t first_bit = uint64_t{frame} * 4096 * 8;
            // Only the last frame gets fewer bits. For 10000 bytes it gets 80000 - 2 * 32768 =
            // 14464 bits, which is 1808 bytes.
            const uint64_t data_bits = std::min<uint64_t>(4096 * 8, c.bits - first_bit);
            // The reference is zero-filled up to the core's size, so the word padding and any bits
            // past the data's last bit must come out as zero.
            EXPECT_EQ(BYTES(core.begin() + data_at, core.end()),
                      bit_slice(data, first_bit, data_bits, core.size() - data_at));
            if (c.headers) {
                // The CNOC length field keeps only the low 10 bits of the core size; for 4108 it
                // holds 12. The CNT field holds the size in words, here 1027.
                EXPECT_EQ(cnoc_at(core, 0), (CNOC{3, 7, 0, c.cores[frame] & 0x3FF, 0}));
                EXPECT_EQ(cnt_at(core, 4), (CNT{3, 0, c.cores[frame] / 4, 0, 0x21000}));
            }
        }
    }
}

// Custom sizes give each frame its own byte count, from consecutive data, whatever the
// core frame size; data past the last custom frame is not framed.
TEST(TkRegscanFrames, CustomFrameSizes) {
    struct CASE {
        bool headers;
        std::vector<uint32_t> sizes;
        std::vector<uint32_t> cores;
    };
    const CASE cases[] = {
        {true, {100, 200}, {112, 212}},
        {false, {100, 200}, {100, 200}},
        {true, {101, 0, 3}, {113, 12, 15}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        REGSCAN_SPEC spec;
        spec.core_size = 64;
        // A core frame size of 64 shows that custom sizes do not depend on it; the 200-byte frame
        // is larger.
        REGSCAN_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = c.headers ? 0 : 1;
        const BYTES data = pattern(350, 5);
        sector.set_data(data, 350 * 8);
        // The sizes add up to less than the 350 data bytes, so the rest of the data is never
        // framed.
        sector.set_custom_sizes(c.sizes);

        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), c.sizes.size());
        const uint32_t data_at = c.headers ? HEADER_BYTES : 0;
        size_t offset = 0;
        for (uint32_t frame = 0; frame < c.sizes.size(); ++frame) {
            SCOPED_TRACE(frame);
            const BYTES core = core_of(*sector.block, frame);
            // Custom cores are not raised to whole words. 101 bytes give 113 with headers, and a
            // size of 0 gives a core of the 12 header bytes alone.
            ASSERT_EQ(core.size(), c.cores[frame]);
            EXPECT_EQ(BYTES(core.begin() + data_at, core.end()),
                      BYTES(data.begin() + offset, data.begin() + offset + c.sizes[frame]));
            if (c.headers) {
                // The length is compared unmasked here because every core in these cases is under
                // 1024 bytes.
                EXPECT_EQ(cnoc_at(core, 0).len, c.cores[frame]);
                EXPECT_EQ(cnt_at(core, 4), (CNT{3, 0, c.cores[frame] / 4, 0, 0x21000}));
            }
            // Each frame's data starts where the previous custom frame ended.
            offset += c.sizes[frame];
        }
    }
}

// The marker stream: one frame of 2952 words, each with bit 31 set, then the end word
// 0x80000000 and four zero bytes; the block keeps the single custom size.
TEST(TkRegscanFrames, MarkerStream) {
    for (const bool headers : {true, false}) {
        SCOPED_TRACE(headers ? "with headers" : "without headers");
        REGSCAN_SECTOR sector;
        sector.param().tk_bypass_lsm = headers ? 0 : 1;
        sector.param().regscan_marker_mode = 1;
        const BYTES data = pattern(11808, 9);
        sector.set_data(data, 11808 * 8);

        // The second pass must give the same single frame and the same single custom size of
        // 11808, not a second entry.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(sector.block->process(false));
            ASSERT_EQ(sector.block->get_number_of_frames(), 1u);
            ASSERT_EQ(sector.block->num_custom_frames(), 1u);
            EXPECT_EQ(sector.block->custom_frame_sizes()[0], 11808u);
            const BYTES core = core_of(*sector.block, 0);
            const uint32_t data_at = headers ? HEADER_BYTES : 0;
            // 11808 data bytes, which is 2952 words, are followed by the end word and a zero word.
            // The 8 tail bytes plus the 12 header bytes explain the 11808 + 20 in the header
            // checks.
            ASSERT_EQ(core.size(), data_at + 11808 + 8);
            for (size_t w = 0; w < 2952; ++w) {
                // Each word is compared with bit 31 forced on, and `<< w` reports which word
                // differs.
                ASSERT_EQ(u32_at(core, data_at + 4 * w), u32_at(data, 4 * w) | 0x80000000u) << w;
            }
            EXPECT_EQ(u32_at(core, data_at + 11808), 0x80000000u);
            EXPECT_EQ(u32_at(core, data_at + 11812), 0u);
            if (headers) {
                EXPECT_EQ(cnoc_at(core, 0), (CNOC{3, 7, 0, (11808 + 20) & 0x3FF, 0}));
                EXPECT_EQ(cnt_at(core, 4), (CNT{5, 4, (11808 + 20) / 4, 0, 0}));
            }
        }
    }
}

// Without data bytes nothing is checked and no frame is built; a null data pointer also
// empties the frame list.
TEST(TkRegscanFrames, NothingToFrame) {
    struct CASE {
        const char* name;
        bool pointer;
        uint32_t bits;
        uint32_t core_size;
        bool marker;
    };
    const CASE cases[] = {
        {"size 0", true, 0, 4096, false},
        {"size 0 in marker mode", true, 0, 4096, true},
        {"size 0 with another frame size", true, 0, 64, false},
        {"no data pointer", false, 0, 4096, false},
        {"no data pointer with a size", false, 800, 4096, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        REGSCAN_SPEC spec;
        spec.core_size = c.core_size;
        REGSCAN_SECTOR sector(spec);
        sector.param().regscan_marker_mode = c.marker ? 1 : 0;
        const BYTES data(100);
        sector.block->set_data(ORBEX_DATA_REGSCAN, c.pointer ? data.data() : nullptr, c.bits, nullptr);
        // A leftover frame is added so that the test can see process empty the list.
        sector.block->add_frame(new ORBEX_FRAME());
        EXPECT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
        // With data of no bytes there is no frame 0 to build.
        EXPECT_EQ(sector.block->partial_process(0, 0), !c.pointer);
        EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
        // Every marker case here has 0 bits, so the expected value is false in each case and no
        // case ends up custom.
        EXPECT_EQ(sector.block->is_custom(), c.marker && c.bits > 0);
    }
}

// A range builds exactly those frames of the whole build; a range past the frame count
// builds nothing and fails.
TEST(TkRegscanFrames, FrameRange) {
    REGSCAN_SECTOR sector;
    const BYTES data = pattern(10000, 3);
    sector.set_data(data, 10000 * 8);
    ASSERT_TRUE(sector.block->process(false));
    // 10000 bytes give three frames, which are kept as the reference for the partial builds.
    const std::vector<BYTES> whole = {core_of(*sector.block, 0), core_of(*sector.block, 1), core_of(*sector.block, 2)};
    // The list is emptied so that the partial build's frames start at index 0.
    sector.block->clear_frames();

    ASSERT_TRUE(sector.block->partial_process(1, 2));
    ASSERT_EQ(sector.block->get_number_of_frames(), 2u);
    EXPECT_EQ(core_of(*sector.block, 0), whole[1]);
    EXPECT_EQ(core_of(*sector.block, 1), whole[2]);

    // Frame 3 does not exist, and the frame count below shows that these failed calls append
    // nothing.
    EXPECT_FALSE(sector.block->partial_process(2, 3));
    EXPECT_FALSE(sector.block->partial_process(0, 0xFFFFFFFF));
    EXPECT_EQ(sector.block->get_number_of_frames(), 2u);

    // The header switch is read at every call.
    sector.param().tk_bypass_lsm = 1;
    // partial_process appends: the list grows to three, and the new frame at index 2 is frame 2
    // built again without its header.
    ASSERT_TRUE(sector.block->partial_process(2, 2));
    EXPECT_EQ(core_of(*sector.block, 2), BYTES(whole[2].begin() + HEADER_BYTES, whole[2].end()));
}

// Data the manager refuses rather than frame wrongly or read and write outside its
// buffers.
TEST(TkRegscanFrames, RefusedData) {
    struct CASE {
        const char* name;
        uint32_t core_size;
        bool marker;
        uint32_t bytes;
        std::vector<uint32_t> sizes;
        bool whole;  // process; else partial_process(last, last) of the last frame
        uint32_t last;
        const char* text;
    };
    // The third case shows that the core frame size is checked before the marker stream's size. In
    // the fourth, 100 + 250 bytes overrun the 300 data bytes, and the error names frame 1.
    const CASE cases[] = {
        {"another frame size",
         2048,
         false,
         10,
         {},
         true,
         0,
         "Mismatch in core frame size: m_core_frame_size (2048 bytes) != expected size (4096 bytes)"},
        {"a marker stream of another size",
         4096,
         true,
         11807,
         {},
         true,
         0,
         "Mismatch in user data size: regscan_user_size (11807 bytes) != expected size (11808 bytes)"},
        {"the frame size before the marker size",
         2048,
         true,
         11807,
         {},
         true,
         0,
         "Mismatch in core frame size: m_core_frame_size (2048 bytes) != expected size (4096 bytes)"},
        {"custom sizes past the data",
         64,
         false,
         300,
         {100, 250},
         true,
         0,
         "Register-scan frame 1 needs data bytes up to 350, past the 300 bytes of user data"},
        {"marker words past a frame's core",
         4096,
         true,
         12,
         {6, 6},
         false,
         0,
         "Register-scan marker frame 0 writes data words up to byte 20, past its 18-byte core"},
        {"marker words past the data",
         4096,
         true,
         4097,
         {},
         false,
         1,
         "Register-scan marker frame 1 reads data words up to byte 4100, past the 4097 bytes of user data"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        REGSCAN_SPEC spec;
        spec.core_size = c.core_size;
        REGSCAN_SECTOR sector(spec);
        sector.param().regscan_marker_mode = c.marker ? 1 : 0;
        const BYTES data = pattern(c.bytes, 1);
        sector.set_data(data, c.bytes * 8);
        sector.set_custom_sizes(c.sizes);
        // The text of the internal error the call raises is compared with the expected text, or
        // "(no internal error)" when none is raised.
        EXPECT_EQ(internal_error_text([&] {
                      if (c.whole) {
                          sector.block->process(false);
                      } else {
                          sector.block->partial_process(c.last, c.last);
                      }
                  }),
                  c.text);
    }
}

TEST(TkRegscanInit, NeedsHeaderBlocksAndAFrameSize) {
    REGSCAN_SPEC no_headers;
    no_headers.header_blocks = false;
    // The header blocks are looked up while the sector is being built, so the failure comes from
    // the constructor.
    EXPECT_EQ(internal_error_text([&] { REGSCAN_SECTOR sector(no_headers); }),
              "m_cnt_blk != NULL && m_cnoc_blk != NULL");
    REGSCAN_SPEC no_size;
    no_size.core_size = 0;
    // A core frame size of 0 is refused while the sector is being built too, before any data is
    // set.
    EXPECT_EQ(internal_error_text([&] { REGSCAN_SECTOR sector(no_size); }), "m_core_frame_size > 0");

    ORBEX_TK_REGSCAN_FRAME_MGR mgr;
    ORBEX_DBLOCK bare;
    mgr.set_parent(&bare);
    // A data block outside any generator reaches the generator check first, even though the frame
    // range is valid.
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(&bare, nullptr, 0, 0); }), "gen != NULL");
}

}  // namespace
