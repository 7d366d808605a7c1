// The TK hard-IP KMM frame manager on a small TALVIK device described in memory: one
// sector whose hard-IP block takes its header blocks from the top level. KMM2 frames from
// SOF_OFFSETS rows, from a programming sequence and from the built-in pvn windows; wait
// and trailer frames; channel frames; the configuration keys; the faults it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/frame_mgr/orbex_tk_hipkmm_frame_mgr.h"
#include "orbex/frame_mgr/programming_sequence.pb.h"
#include "orbex/orbex_mgr_param.h"
#include "platform/base/cfg.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/byte_pattern.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_header_blocks.h"
#include "tests/fixtures/tk_header_fields.h"

namespace {

using BYTES = std::vector<uint8_t>;

// Header sizes of the TALVIK sector layout (tests/fixtures/tk_header_blocks.h).
constexpr uint32_t CNOC_BYTES = 4;
constexpr uint32_t CNT_BYTES = 8;
// Twelve bytes, a CNOC header followed by a CNT header; view_of and expect_channel_frame use it to
// find each field after a frame's leading code word.
constexpr uint32_t HEADER_BYTES = CNOC_BYTES + CNT_BYTES;

// The CNOC header that KMM2 frames and 0x2020 wait frames carry right after their code word;
// channel frames carry it in the same place.
constexpr CNOC ZERO_CNOC{0, 0, 0, 0, 0};

// Copies out the bytes of the frame's core segment and expects that segment to be the frame's only
// one; a frame without a core segment yields an empty vector.
BYTES core_of(const ORBEX_FRAME& frame) {
    EXPECT_EQ(frame.m_segments.size(), 1u);
    const ORBEX_FRAME_SEGMENT* core = frame.get_segment(ORBEX_SEG_CORE);
    if (core == nullptr) return {};
    return BYTES(core->m_data.get(), core->m_data.get() + core->m_size);
}

// Returns true when every byte from `from` to the end is zero, and also when `from` is at or past
// the end.
bool all_zero(const BYTES& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// One frame of a KMM2-form block, checked field by field and reduced to what varies:
// "K<n>:<offset>+<count>,..." a KMM2 frame (its records' data checked against the
// image), "I" a 0x202B wait frame, "W<value in hex>" a 0x2020 wait frame, "T<word>" a
// trailer frame.
struct VIEW {
    std::string kind;
    // For a KMM2 frame, the low byte of its code word (the frame counter); for a 0x2020 wait
    // frame, its value word; for a trailer, its first word; unused for a 0x202B wait frame.
    uint32_t value = 0;
    // Each record as a byte range of the image, start inclusive and end exclusive.
    ORBEX_HIP_RANGES records;

    // Builds the compact form the tests compare. A K view with counter 1 and records {0,8} and
    // {16,32} gives "K1:0+8,16+16", since each record shows as start+length.
    std::string token() const {
        if (kind != "K") {
            char text[16];
            // Sixteen characters hold one letter, ten digits and the terminator. W values print in
            // hex, so 0x3035 becomes "W3035", and T values print in decimal, so 2 becomes "T2".
            std::snprintf(text, sizeof text, kind == "W" ? "%s%X" : "%s%u", kind.c_str(), value);
            return kind == "I" ? kind : text;
        }
        std::string text = "K";
        text += std::to_string(value);
        text += ':';
        for (size_t i = 0; i < records.size(); ++i) {
            if (i) text += ',';
            text += std::to_string(records[i].start);
            text += '+';
            text += std::to_string(records[i].end - records[i].start);
        }
        return text;
    }
};

// Classifies a frame by its flags and code word, checks every fixed field of that kind, and
// reduces it to a VIEW. KMM2 records are also checked byte for byte against `image`.
VIEW view_of(const ORBEX_FRAME& frame, const BYTES& image) {
    const BYTES core = core_of(frame);
    const uint32_t code = u32_at(core, 0);
    // Wait frames are the only frames of a KMM2-form block with both flags set. The next line also
    // requires the two flags to agree on every other frame.
    const bool wait = frame.m_alt_channel && frame.m_nop_after;
    EXPECT_EQ(frame.m_alt_channel, frame.m_nop_after);
    // A 0x202B wait frame is just its code word followed by eight zero bytes.
    if (wait && code == 0x202B) {
        EXPECT_EQ(core.size(), 12u);
        EXPECT_TRUE(all_zero(core, 4));
        return {"I", 0, {}};
    }
    // Any other wait frame must be a 0x2020 frame of 28 bytes: code, CNOC, CNT, the value word at
    // offset 16, then a 1 at offset 20.
    if (wait) {
        EXPECT_EQ(code, 0x2020u);
        EXPECT_EQ(core.size(), HEADER_BYTES + 12);
        EXPECT_EQ(cnoc_at(core, 4), ZERO_CNOC);
        EXPECT_EQ(cnt_at(core, 4 + CNOC_BYTES), (CNT{.op = 6, .areg = 1, .len = 0, .rsvd = 0, .offset = 0}));
        EXPECT_EQ(u32_at(core, 8 + HEADER_BYTES), 1u);
        return {"W", u32_at(core, 4 + HEADER_BYTES), {}};
    }
    // A 16-byte non-wait frame is taken as a trailer. A KMM2 frame cannot be this short, because
    // its fixed part alone is 24 bytes.
    if (core.size() == 16) {
        EXPECT_TRUE(all_zero(core, 4));
        return {"T", code, {}};
    }
    const auto length = static_cast<uint32_t>(core.size());
    // The code word's upper 24 bits count the 32-bit words after it. For example, a 64-byte frame
    // gives (64-4)/4 = 15, so the code is 0xF00 plus the counter.
    EXPECT_EQ(code >> 8, (length - 4) / 4);
    EXPECT_EQ(cnoc_at(core, 4), ZERO_CNOC);
    EXPECT_EQ(cnt_at(core, 4 + CNOC_BYTES), (CNT{.op = 6, .areg = 4, .len = 0, .rsvd = 0, .offset = 0}));
    EXPECT_EQ(u32_at(core, 4 + HEADER_BYTES), 1u);
    // This word counts the bytes from offset 16, the word holding 1, to the end. For a 64-byte
    // frame that is 48.
    EXPECT_EQ(u32_at(core, 8 + HEADER_BYTES), length - HEADER_BYTES - 4);
    VIEW view{"K", code & 0xFF, {}};
    // Records start at byte 24. Each is an image byte offset, a byte count, and that many data
    // bytes.
    size_t at = 12 + HEADER_BYTES;
    while (at + 8 <= core.size()) {
        const uint32_t offset = u32_at(core, at);
        const uint32_t count = u32_at(core, at + 4);
        at += 8;
        // The sum is taken in 64 bits so that an offset near 2^32 cannot wrap round and appear to
        // lie inside the image.
        if (at + count > core.size() || uint64_t{offset} + count > image.size()) {
            ADD_FAILURE() << "record " << offset << "+" << count << " reaches past the frame or the image";
            break;
        }
        EXPECT_TRUE(std::equal(core.begin() + at, core.begin() + at + count, image.begin() + offset))
            << "record data at " << offset;
        view.records.push_back({offset, offset + count});
        at += count;
    }
    // The records must fill the frame exactly, with no trailing bytes that are too short to form a
    // record.
    EXPECT_EQ(at, core.size());
    return view;
}

// One token per frame, in the order the block holds them.
std::vector<std::string> tokens(ORBEX_DBLOCK& block, const BYTES& image) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < block.get_number_of_frames(); ++i)
        out.push_back(view_of(*block.get_frame_at(i), image).token());
    return out;
}

// Section types: 4 plain hard IP (channel frames), 5 lsk, 6 and 9 pvn, 7 and 8 tmb.
constexpr uint32_t SECTION_PLAIN = 4;
constexpr uint32_t SECTION_LSK = 5;
constexpr uint32_t SECTION_PVN_A = 6;
constexpr uint32_t SECTION_TMB_A = 7;
constexpr uint32_t SECTION_TMB_B = 8;
constexpr uint32_t SECTION_PVN_B = 9;

// The hard-IP block's description: its frame and its SOF_OFFSETS rows (first register,
// last register, word offset, section type; only row 0's section type is read).
struct HIP_SPEC {
    // Goes into the sector block description next to the frame size. Subtype 2 builds no trailer
    // frame, and the tests use subtypes 1 and 2 for channel frames.
    uint32_t subtype = 0;
    // Words per frame; the manager reports four times this as its frame size, and 0 leaves it with
    // none.
    uint32_t core_words = 16;  // a frame size of 64 bytes
    // One row: registers 0 to 3 at word offset 0, with the lsk section type.
    std::vector<uint32_t> sof = {0, 3, 0, SECTION_LSK};
    // Columns per SOF_OFFSETS row, so a 3-value table with width 3 has no column 3 for row 0.
    uint32_t sof_width = 4;
    // When false, the family description omits the CNOC and CNT header blocks that the manager
    // looks for at the top level.
    bool top_headers = true;
    // When false, the sector files are loaded by a generator that stands alone, outside any
    // SECTOR_ARRAY.
    bool in_sector = true;

    // Rows (first, last, offset) with section type `section` in row 0.
    static std::vector<uint32_t> rows(uint32_t section, const std::vector<std::vector<uint32_t>>& list) {
        std::vector<uint32_t> values;
        for (const auto& row : list) {
            values.insert(values.end(), row.begin(), row.end());
            // `values` has exactly three entries only right after the first row's values, so only
            // row 0 gets the section type.
            values.push_back(values.size() == 3 ? section : 0);
        }
        return values;
    }
};

// A TALVIK device with one sector at CNOC (3, 4): the top level holds the CNOC and CNT
// header blocks and the sector array, the sector one TK_HIP_KMM block, HIP_KMM. Without
// `in_sector` the sector's files are loaded by a generator of their own.
class HIP_DEVICE {
public:
    // The descriptions are registered under a unique memory path first, so the generators below
    // can open them by name.
    explicit HIP_DEVICE(const HIP_SPEC& spec) : files_(unique_memory_path("tk_hip"), files_of(spec)) {
        if (spec.in_sector) {
            top.set_family_pcf(files_.path("family"));
            top.set_device_pcf(files_.path("device"));
            // Only the top-level family and device files are set here. The sector's generator is
            // then reached through the SECTOR_ARRAY meta block at position (0, 0).
            EXPECT_EQ(top.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
            auto* sector = static_cast<ORBEX_MBLOCK*>(top.get_meta_block("SECTOR_ARRAY", 0, 0));
            gen_ = sector != nullptr ? sector->sector_gen() : nullptr;
        } else {
            lone_.set_family_pcf(files_.path("talvik_sector_family_devdb"));
            lone_.set_device_pcf(files_.path("tk_sector_f1"));
            EXPECT_EQ(lone_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
            gen_ = &lone_;
        }
        // Both lookups leave null rather than fail, so tests that expect an internal error during
        // construction still get a device; the other tests assert on `mgr`.
        block = gen_ != nullptr ? dynamic_cast<ORBEX_DBLOCK*>(gen_->get_block("HIP_KMM", false)) : nullptr;
        mgr = block != nullptr ? dynamic_cast<ORBEX_TK_HIPKMM_FRAME_MGR*>(block->frame_mgr()) : nullptr;
    }
    ORBEX_GEN& gen() { return *gen_; }
    // The bit count is given separately so that a test can describe fewer bits than the buffer
    // holds, such as 120 or 40 bits of a 16-byte pattern.
    void set_image(const BYTES& image, uint32_t bits) {
        block->set_data(ORBEX_DATA_HIP_KMM, image.data(), bits, nullptr);
    }
    void set_image(const BYTES& image) { set_image(image, static_cast<uint32_t>(image.size() * 8)); }

    ORBEX_GEN top;
    ORBEX_DBLOCK* block = nullptr;
    ORBEX_TK_HIPKMM_FRAME_MGR* mgr = nullptr;

private:
    // Builds four descriptions: a top-level family (optionally with the header blocks) and a
    // device placing one sector; then the sector family with the HIP_KMM block of the spec's frame
    // size and subtype, and a sector device enabling the block and giving its SOF_OFFSETS table.
    static std::map<std::string, std::string> files_of(const HIP_SPEC& spec) {
        const std::string top_blocks = spec.top_headers ? TK_HEADER_BLOCKS_TEXT : "";
        return {
            {"family", family_description_text("TALVIK", top_blocks + block_text("SECTOR_ARRAY"))},
            {"device", device_description_text("TALVIK", "TK_MINICHIP",
                                               grid_entries_text("SECTOR_ARRAY", {1, 1}, {2}, 3, {3, 4, 0}))},
            {"talvik_sector_family_devdb",
             tk_sector_family_text(tk_sector_block_text("HIP_KMM", "TK_HIP_KMM", spec.core_words, spec.subtype))},
            {"tk_sector_f1",
             tk_sector_device_text(parameter_text("ENABLE_ORBEX", "HIP_KMM", values_text({1})) +
                                   argument_text("SOF_OFFSETS", "HIP_KMM", table_text(spec.sof_width, spec.sof)))},
        };
    }

    // Holds the registered descriptions for as long as the device exists, since the generators
    // read them by path.
    REGISTERED_DESCRIPTIONS files_;
    ORBEX_GEN lone_;
    // Points at the sector generator inside `top`, or at `lone_`; it stays null if the sector
    // array is not found.
    ORBEX_GEN* gen_ = nullptr;
};

// A programming sequence: blocks of (name, sections of (type, (start, length) words)).
struct SEQ_SECTION {
    std::string type;
    std::vector<std::pair<int32_t, int32_t>> ranges;
};
struct SEQ_BLOCK {
    std::string name;
    std::vector<SEQ_SECTION> sections;
};
// Leaves every `programming_sequence` field unset: the manager never reads it.
PB::BLOCKS_PROGRAMMING_SEQUENCE sequence_of(const std::vector<SEQ_BLOCK>& blocks) {
    PB::BLOCKS_PROGRAMMING_SEQUENCE sequence;
    for (const SEQ_BLOCK& b : blocks) {
        PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK* block = sequence.add_block();
        block->set_block_name(b.name);
        for (const SEQ_SECTION& s : b.sections) {
            PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_SECTIONS* section = block->add_block_sections();
            section->set_section_type(s.type);
            for (const auto& [start, length] : s.ranges) {
                PB::BLOCKS_PROGRAMMING_SEQUENCE_BLOCK_ADDRESS_SECTION* range = section->add_block_address_section();
                range->set_start_address(start);
                range->set_data_length(length);
            }
        }
    }
    return sequence;
}
// A block with a single section of type "KMM". Ranges are in words: {4, 10} becomes bytes 16 to
// 56.
SEQ_BLOCK kmm_block(const std::string& name, std::vector<std::pair<int32_t, int32_t>> ranges) {
    return {name, {{"KMM", std::move(ranges)}}};
}

class TkHipKmm : public ::testing::Test {
protected:
    // Clears the configuration keys that tests set, so none carries over into the next test.
    void TearDown() override { cfg_clear_overrides(); }
};

TEST_F(TkHipKmm, InitFindsTheTopLevelHeadersAndTheFrameSize) {
    HIP_SPEC spec;
    spec.core_words = 20;
    HIP_DEVICE device(spec);
    ASSERT_NE(device.mgr, nullptr);
    // Four times the 20 words given to the block.
    EXPECT_EQ(device.mgr->frame_size(), 80u);
    // The CNOC (4 bytes) and CNT (8 bytes) header blocks, both found at the top level.
    EXPECT_EQ(device.mgr->header_total(), HEADER_BYTES);
    EXPECT_EQ(device.mgr->get_parent(), device.block);
    // Nothing has been processed yet.
    EXPECT_EQ(device.mgr->get_number_of_potential_frames(), 0u);
}

TEST_F(TkHipKmm, InitFaults) {
    HIP_SPEC no_headers;
    no_headers.top_headers = false;
    EXPECT_EQ(internal_error_text([&] { HIP_DEVICE device(no_headers); }),
              "m_cnt_blk != nullptr && m_cnoc_blk != nullptr");
    // A generator outside any sector has no top level to take the headers from.
    HIP_SPEC lone;
    lone.in_sector = false;
    EXPECT_EQ(internal_error_text([&] { HIP_DEVICE device(lone); }), "egen != nullptr");

    // A manager built without any device behind it must construct and destroy on its own.
    ORBEX_TK_HIPKMM_FRAME_MGR mgr;
}

TEST_F(TkHipKmm, ProcessRebuildsAndPartialProcessAppends) {
    HIP_DEVICE device({});
    ORBEX_DBLOCK& block = *device.block;
    block.add_frame(new ORBEX_FRAME());
    // The frame added just above is dropped: process starts from an empty list.
    EXPECT_TRUE(block.process(false));  // no image: the list is emptied, nothing built
    EXPECT_EQ(block.get_number_of_frames(), 0u);

    const BYTES image = pattern(16);
    device.set_image(image);
    ASSERT_TRUE(block.process(false));
    const std::vector<std::string> once = {"K1:0+12", "T2"};  // rows 0..3 give 3 words
    EXPECT_EQ(tokens(block, image), once);
    ASSERT_TRUE(block.process(false));
    EXPECT_EQ(tokens(block, image), once);
    ASSERT_TRUE(block.partial_process(7, 3));  // the range is not read
    // Unlike process, partial_process keeps the existing frames and adds a second KMM2 frame and
    // trailer.
    EXPECT_EQ(tokens(block, image), (std::vector<std::string>{"K1:0+12", "T2", "K1:0+12", "T2"}));
}

TEST_F(TkHipKmm, ImageAndRegisterCountFaults) {
    struct CASE {
        std::vector<uint32_t> sof;
        uint32_t bits;
        bool partial;
        std::string error;
    };
    const CASE cases[] = {
        {{0, 3, 0, SECTION_LSK}, 120, false, "Mismatch in user data size"},
        // Registers 0 to 4 are five words; the image has four.
        {{0, 4, 0, SECTION_LSK}, 128, false, "config_regs_cnt <= user_data_wrds"},
        {{5, 3, 0, SECTION_LSK}, 128, false, "config_regs_cnt <= user_data_wrds"},
        // Registers 0 to 0xFFFFFFFF are 2^32 words, not none.
        {{0, 0xFFFFFFFF, 0, SECTION_LSK}, 128, false, "config_regs_cnt <= user_data_wrds"},
        // A last register just before the first counts none.
        {{5, 4, 0, SECTION_PLAIN}, 128, false, "(no internal error)"},
        // Built directly, a 40-bit image has two words but only five bytes: two register
        // values would be read past its end.
        {{0, 1, 0, SECTION_PLAIN}, 40, true, "config_regs_cnt * 4 <= user_data_size"},
        {{0, 0, 0, SECTION_PLAIN}, 40, true, "(no internal error)"},
        // Row 0 must carry the section type in column 3.
        {{0, 3, 0},
         128,
         false,
         "Invalid PCF argument access (SOF_OFFSETS): Index 0 (max size 1), Offset 3 (max size 3)"},
    };
    // Every case builds a fresh device, so no block state carries from one case to the next.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.error);
        HIP_SPEC spec;
        spec.sof = c.sof;
        spec.sof_width = static_cast<uint32_t>(c.sof.size());
        HIP_DEVICE device(spec);
        const BYTES image = pattern(16);
        device.set_image(image, c.bits);
        EXPECT_EQ(internal_error_text([&] {
                      if (c.partial) {
                          device.block->partial_process(0, 0);
                      } else {
                          device.block->process(false);
                      }
                  }),
                  c.error);
    }
}

// Two rows: words 0-1 and words 4-13 of a 16-word image.
const std::vector<std::vector<uint32_t>> TWO_ROWS = {{0, 2, 0}, {0, 10, 4}};

TEST_F(TkHipKmm, Kmm2FramesFromSofOffsets) {
    struct CASE {
        const char* name;
        uint32_t section;
        uint32_t subtype;
        std::vector<std::pair<std::string, std::string>> keys;
        bool bypass_lsm;
        std::vector<std::string> frames;
    };
    // Rows {0,2,0} and {0,10,4} give byte ranges 0-8 and 16-56. A 64-byte frame has 24 fixed bytes
    // plus 8 per record, so frame 1 takes 24+8+8+8+16 = 64 bytes and frame 2 takes the remaining
    // 24 bytes.
    const std::vector<std::string> packed = {"K1:0+8,16+16", "K2:32+24", "T3"};
    // The same frames, with a 0x202B wait frame after each KMM2 frame but none after the trailer.
    const std::vector<std::string> packed_waits = {"K1:0+8,16+16", "I", "K2:32+24", "I", "T3"};
    const CASE cases[] = {
        {"lsk", SECTION_LSK, 0, {}, false, packed},
        // KMM2 frames carry both headers whatever the generator asks of headers.
        {"lsk without LSM headers", SECTION_LSK, 0, {}, true, packed},
        {"lsk ignores the tmb keys",
         SECTION_LSK,
         0,
         {{"orbex_enable_tmb_kmm2_interrupt_wait", "on"}, {"orbex_tmb_kmm2_frame_size", "48"}},
         false,
         packed},
        {"tmb waits after each frame", SECTION_TMB_A, 0, {}, false, packed_waits},
        {"tmb ignores the lsk frame size",
         SECTION_TMB_B,
         0,
         {{"orbex_lsk_kmm2_frame_size", "48"}},
         false,
         packed_waits},
        {"tmb without waits", SECTION_TMB_B, 0, {{"orbex_enable_tmb_kmm2_interrupt_wait", "off"}}, false, packed},
        // The piece that does not fit goes on at the next byte in the next frame.
        {"single segment",
         SECTION_LSK,
         0,
         {{"orbex_kmm_single_segment", "on"}},
         false,
         {"K1:0+8", "K2:16+32", "K3:48+8", "T4"}},
        {"frame size key",
         SECTION_LSK,
         0,
         {{"orbex_lsk_kmm2_frame_size", "48"}},
         false,
         {"K1:0+8", "K2:16+16", "K3:32+16", "K4:48+8", "T5"}},
        {"tmb frame size key",
         SECTION_TMB_A,
         0,
         {{"orbex_tmb_kmm2_frame_size", "48"}, {"orbex_enable_tmb_kmm2_interrupt_wait", "0"}},
         false,
         {"K1:0+8", "K2:16+16", "K3:32+16", "K4:48+8", "T5"}},
        {"subtype 2 has no trailer", SECTION_LSK, 2, {}, false, {"K1:0+8,16+16", "K2:32+24"}},
    };
    const BYTES image = pattern(64);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        cfg_clear_overrides();
        for (const auto& [key, value] : c.keys) cfg_set_override(key, value);
        HIP_SPEC spec;
        spec.subtype = c.subtype;
        // Two rows typed `c.section`, in the four-column layout the block description expects.
        spec.sof = HIP_SPEC::rows(c.section, TWO_ROWS);
        HIP_DEVICE device(spec);
        // Set after construction but before process, which reads it.
        device.gen().get_mgr_param()->tk_bypass_lsm = c.bypass_lsm ? 1 : 0;
        device.set_image(image);
        ASSERT_TRUE(device.block->process(false));
        EXPECT_EQ(tokens(*device.block, image), c.frames);
        // A key changes the frames of the call, never the block's frame size.
        EXPECT_EQ(device.mgr->frame_size(), 64u);
    }
}

TEST_F(TkHipKmm, Kmm2RangeAndFrameSizeLimits) {
    struct CASE {
        const char* name;
        std::vector<std::vector<uint32_t>> rows;
        const char* frame_size;  // orbex_lsk_kmm2_frame_size
        uint32_t image_bytes;
        std::string error;
        std::vector<std::string> frames;
    };
    // For the largest frame, 262147 bytes leave 262147-32 = 262115 data bytes per frame. The code
    // word then counts (262147-4)/4 = 65535 words, one under the 0x10000 limit; 262148 reaches
    // that limit. The row's 0x10008 words are 262176 bytes, so 61 bytes spill into frame 2.
    const CASE cases[] = {
        {"a row ending at the image end",
         {{0, 12, 4}},
         "64",
         64,
         "(no internal error)",
         {"K1:16+32", "K2:48+16", "T3"}},
        {"a row one word past the image", {{0, 13, 4}}, "64", 64, "(seg_size + start_offset) <= user_data_size", {}},
        // Wrapped round in 32 bits this row would pass as ending at byte 8.
        {"a row running backwards",
         {{0, 3, 0}, {10, 0, 12}},
         "64",
         64,
         "(seg_size + start_offset) <= user_data_size",
         {}},
        {"a row starting past 32 bits",
         {{0, 3, 0}, {0, 1, 0x40000000}},
         "64",
         64,
         "(seg_size + start_offset) <= user_data_size",
         {}},
        // Room for one byte per frame: the smallest frame that still moves data.
        {"frame size 33", {{0, 1, 0}}, "33", 64, "(no internal error)", {"K1:0+1", "K2:1+1", "K3:2+1", "K4:3+1", "T5"}},
        // No room at all would repeat the same empty record for ever.
        {"frame size 32", {{0, 1, 0}}, "32", 64, "frame_size > header_bytes + 20", {}},
        {"frame size 0", {{0, 1, 0}}, "0", 64, "frame_size > header_bytes + 20", {}},
        {"largest frame",
         {{0, 0x10008, 0}},
         "262147",
         0x40040,
         "(no internal error)",
         {"K1:0+262115", "K2:262115+61", "T3"}},
        {"a frame of 0x10000 words", {{0, 0x10008, 0}}, "262148", 0x40040, "data_len_words < 0x10000", {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        cfg_clear_overrides();
        // Every case sets the key, so the lsk path always runs with the frame size under test.
        cfg_set_override("orbex_lsk_kmm2_frame_size", c.frame_size);
        HIP_SPEC spec;
        spec.sof = HIP_SPEC::rows(SECTION_LSK, c.rows);
        HIP_DEVICE device(spec);
        const BYTES image = pattern(c.image_bytes);
        device.set_image(image);
        EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), c.error);
        // The frames are compared only when process succeeded.
        if (c.error == "(no internal error)") {
            EXPECT_EQ(tokens(*device.block, image), c.frames);
        }
    }
}

TEST_F(TkHipKmm, Kmm2FramesFromAProgrammingSequence) {
    struct CASE {
        const char* name;
        uint32_t section;
        std::vector<SEQ_BLOCK> blocks;
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<std::string> frames;
    };
    // Each section type reads the block of one name, matched with case: lsk reads k4431a, tmb A
    // k4444a, tmb B k4444b, pvn A k4443a and pvn B k4443b. A missing block yields a trailer alone.
    const CASE cases[] = {
        {"no block of the lsk's name",
         SECTION_LSK,
         {kmm_block("k4444a", {{0, 2}}), kmm_block("K4431A", {{0, 2}})},
         {},
         {"T1"}},
        {"no block at all", SECTION_LSK, {}, {}, {"T1"}},
        {"lsk", SECTION_LSK, {kmm_block("k4431a", {{0, 2}, {4, 10}})}, {}, {"K1:0+8,16+16", "K2:32+24", "T3"}},
        // Entries of one name add up; entries of other names, even malformed, are skipped.
        {"entries add up",
         SECTION_LSK,
         {kmm_block("k4431a", {{0, 2}}), {"k4444a", {}}, kmm_block("k4431a", {{4, 10}})},
         {},
         {"K1:0+8,16+16", "K2:32+24", "T3"}},
        {"a range ending at the image end", SECTION_LSK, {kmm_block("k4431a", {{12, 4}})}, {}, {"K1:48+16", "T2"}},
        {"an empty range", SECTION_LSK, {kmm_block("k4431a", {{3, 0}})}, {}, {"K1:12+0", "T2"}},
        {"tmb b",
         SECTION_TMB_B,
         {kmm_block("k4444a", {{1, 1}}), kmm_block("k4444b", {{0, 2}})},
         {},
         {"K1:0+8", "I", "T2"}},
        {"pvn starting with a wait point",
         SECTION_PVN_A,
         {kmm_block("k4443a", {{-1, -1}, {0, 2}})},
         {},
         {"W3035", "K1:0+8", "I", "T2", "W3036"}},
        {"pvn b with a wait point inside",
         SECTION_PVN_B,
         {kmm_block("k4443b", {{0, 2}, {-1, -1}, {4, 2}})},
         {},
         {"K1:0+8", "I", "W3035", "K2:16+8", "I", "T3", "W3036"}},
        {"pvn without interrupt waits",
         SECTION_PVN_A,
         {kmm_block("k4443a", {{0, 2}, {-1, -1}, {4, 2}})},
         {{"orbex_enable_pvn_kmm2_interrupt_wait", "off"}},
         {"K1:0+8", "W3035", "K2:16+8", "T3", "W3036"}},
        {"pvn single segment",
         SECTION_PVN_A,
         {kmm_block("k4443a", {{0, 2}, {4, 2}})},
         {{"orbex_pvn_kmm_single_segment", "on"}},
         {"K1:0+8", "I", "K2:16+8", "I", "T3", "W3036"}},
        {"pvn frame size key",
         SECTION_PVN_B,
         {kmm_block("k4443b", {{0, 2}, {4, 2}})},
         {{"orbex_pvn_kmm2_frame_size", "40"}},
         {"K1:0+8", "I", "K2:16+8", "I", "T3", "W3036"}},
    };
    const BYTES image = pattern(64);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        cfg_clear_overrides();
        for (const auto& [key, value] : c.keys) cfg_set_override(key, value);
        HIP_SPEC spec;
        // A single row whose only role here is to give row 0's section type, which picks the block
        // name.
        spec.sof = {0, 3, 0, c.section};
        HIP_DEVICE device(spec);
        const PB::BLOCKS_PROGRAMMING_SEQUENCE sequence = sequence_of(c.blocks);
        // With a block present, the message lacks its required fields, so IsInitialized is false;
        // process must still use it.
        EXPECT_FALSE(sequence.block_size() > 0 && sequence.IsInitialized());  // used although incomplete
        // The block receives a pointer to the local message, which outlives the process call
        // below.
        device.block->set_programming_seq_vdata(&sequence);
        device.set_image(image);
        ASSERT_TRUE(device.block->process(false));
        EXPECT_EQ(tokens(*device.block, image), c.frames);
    }
}

TEST_F(TkHipKmm, ProgrammingSequenceFaults) {
    struct CASE {
        const char* name;
        uint32_t section;
        std::vector<SEQ_BLOCK> blocks;
        std::string error;
    };
    // Reported when the named block does not have exactly one section of type "KMM"; "kmm" in
    // lowercase counts as another type.
    const std::string locate = "Fail to locate the expected programming sequence for KMM";
    const std::string size = "(seg_size + start_offset) <= user_data_size";
    // Range words are checked as 64-bit values, so -1 or 0x40000000 words cannot wrap round into a
    // range inside the 64-byte image.
    const CASE cases[] = {
        {"two sections", SECTION_LSK, {{"k4431a", {{"KMM", {{0, 1}}}, {"KMM", {}}}}}, locate},
        {"no section", SECTION_LSK, {{"k4431a", {}}}, locate},
        {"another section type", SECTION_TMB_A, {{"k4444a", {{"kmm", {{0, 1}}}}}}, locate},
        {"one word past the image", SECTION_LSK, {kmm_block("k4431a", {{12, 5}})}, size},
        // Wait points are a pvn matter: elsewhere the pair is a range outside the image.
        {"a wait point outside pvn", SECTION_LSK, {kmm_block("k4431a", {{-1, -1}})}, size},
        // Negative or huge word values must not wrap round into a range inside the image.
        {"a negative start", SECTION_PVN_A, {kmm_block("k4443a", {{-1, 2}})}, size},
        {"a negative length", SECTION_LSK, {kmm_block("k4431a", {{10, -1}})}, size},
        {"a start past 32 bits", SECTION_LSK, {kmm_block("k4431a", {{0x40000000, 1}})}, size},
        {"a length past 32 bits", SECTION_TMB_B, {kmm_block("k4444b", {{4, 0x40000000}})}, size},
    };
    const BYTES image = pattern(64);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        HIP_SPEC spec;
        spec.sof = {0, 3, 0, c.section};
        HIP_DEVICE device(spec);
        const PB::BLOCKS_PROGRAMMING_SEQUENCE sequence = sequence_of(c.blocks);
        device.block->set_programming_seq_vdata(&sequence);
        device.set_image(image);
        EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), c.error);
    }
}

TEST_F(TkHipKmm, PvnSequenceKeyOffUsesTheBuiltInWindows) {
    // With this key off, pvn ignores the programming sequence handed in below and uses its
    // built-in windows.
    cfg_set_override("orbex_pvn_kmm2_frm_prog_seq", "off");
    HIP_SPEC spec;
    spec.sof = {0, 3, 0, SECTION_PVN_A};
    HIP_DEVICE device(spec);
    const PB::BLOCKS_PROGRAMMING_SEQUENCE sequence = sequence_of({kmm_block("k4443a", {{0, 2}})});
    device.block->set_programming_seq_vdata(&sequence);
    const BYTES image = pattern(64);
    device.set_image(image);
    // The built-in windows start far beyond a 64-byte image.
    EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), "addr.start_offset < user_data_size");
}

TEST_F(TkHipKmm, FrameCounterKeepsItsLowByte) {
    // With 255 single-word ranges, every counter fits in a byte; with 256 the last KMM2 frame's
    // counter wraps to 0.
    for (const int32_t ranges : {255, 256}) {
        SCOPED_TRACE(ranges);
        // Single-segment mode gives each range a frame of its own, so the frame count equals the
        // range count plus the trailer.
        cfg_set_override("orbex_kmm_single_segment", "on");
        HIP_DEVICE device({});
        std::vector<std::pair<int32_t, int32_t>> words;
        // Range i is word i, so frame i+1 carries bytes 4i to 4i+4 of the 1024-byte image.
        for (int32_t i = 0; i < ranges; ++i) words.emplace_back(i, 1);
        const PB::BLOCKS_PROGRAMMING_SEQUENCE sequence = sequence_of({kmm_block("k4431a", words)});
        device.block->set_programming_seq_vdata(&sequence);
        const BYTES image = pattern(1024);
        device.set_image(image);
        ASSERT_TRUE(device.block->process(false));
        const std::vector<std::string> frames = tokens(*device.block, image);
        ASSERT_EQ(frames.size(), static_cast<size_t>(ranges + 1));
        // The 255th frame carries word 254, bytes 1016-1020, with counter 255.
        EXPECT_EQ(frames[254], "K255:1016+4");
        if (ranges == 256) {
            EXPECT_EQ(frames[255], "K0:1020+4");
        }
        // The trailer carries the counter one past the last KMM2 frame in its low byte: 256
        // becomes 0, and 257 becomes 1.
        EXPECT_EQ(frames.back(), ranges == 255 ? "T0" : "T1");
    }
}

// The pvn windows clipped to one valid window over the whole register space: every
// window minus its holes, the quad and single-word windows before the wait point, the
// rest of the large window after it.
TEST_F(TkHipKmm, PvnBuiltInWindows) {
    // Windows written before the 0x3035 wait frame, in the order they come, with contiguous
    // records joined.
    const ORBEX_HIP_RANGES before_wait = {
        {0x200000, 0x2000E4},   {0x2000E8, 0x2000F0},   {0x200114, 0x20FFFC},   {0x2C72000, 0x2C85028},
        {0x2D72000, 0x2D85028}, {0x2E72000, 0x2E85028}, {0x2F72000, 0x2F85028}, {0x2CF0004, 0x2CF0008},
        {0x2DF0004, 0x2DF0008}, {0x2EF0004, 0x2EF0008}, {0x2FF0004, 0x2FF0008}, {0x2AC0004, 0x2AC0008},
    };
    // The large window from 0x2000000 minus its holes; the pvn B variant moves one hole near
    // 0x3061900.
    const auto after_wait = [](bool variant_b) -> ORBEX_HIP_RANGES {
        return {
            {0x2000000, 0x2AC0004},
            {0x2AC0008, 0x2C70054},
            {0x2C7008C, 0x2C72000},
            {0x2C85028, 0x2CF0004},
            {0x2CF0008, 0x2D70054},
            {0x2D7008C, 0x2D72000},
            {0x2D85028, 0x2DF0004},
            {0x2DF0008, 0x2E70054},
            {0x2E7008C, 0x2E72000},
            {0x2E85028, 0x2EF0004},
            {0x2EF0008, 0x2F70054},
            {0x2F7008C, 0x2F72000},
            {0x2F85028, 0x2FF0004},
            {0x2FF0008, variant_b ? 0x306196Cu : 0x3061964u},
            {variant_b ? 0x30619ACu : 0x306199Cu, 0x30F0400},
            {0x30F0404, 0x3100000},
        };
    };
    // 0x3100000 bytes, so the valid window below can reach up to the last built-in window's end.
    const BYTES image = pattern(0x3100000);
    // Large frames keep the frame count, and so the check time, small for a 49 MiB image.
    cfg_set_override("orbex_pvn_kmm2_frame_size", "0x40000");
    for (const uint32_t section : {SECTION_PVN_A, SECTION_PVN_B}) {
        SCOPED_TRACE(section);
        HIP_SPEC spec;
        // Word offset 0x80000 is byte 0x200000, and 0xBC0000 words are 0x2F00000 bytes, so the one
        // valid window is 0x200000 to 0x3100000.
        spec.sof = HIP_SPEC::rows(section, {{0, 0xBC0000, 0x80000}});
        HIP_DEVICE device(spec);
        device.set_image(image);
        ASSERT_TRUE(device.block->process(false));

        // The records in order, a range split over frames joined again.
        ORBEX_HIP_RANGES written[2];
        // Switches from 0 to 1 at the 0x3035 wait frame, sending later records into the second
        // list.
        int part = 0;
        uint32_t kmm2_frames = 0;
        std::vector<std::string> others;
        const uint32_t count = device.block->get_number_of_frames();
        for (uint32_t i = 0; i < count; ++i) {
            const VIEW view = view_of(*device.block->get_frame_at(i), image);
            if (view.kind == "K") {
                ++kmm2_frames;
                // Counters run 1, 2, … in KMM2 frame order, keeping only their low byte.
                EXPECT_EQ(view.value, kmm2_frames & 0xFF);
                ASSERT_LT(i + 1, count);
                EXPECT_EQ(view_of(*device.block->get_frame_at(i + 1), image).token(), "I");
                for (const ORBEX_HIP_RANGE& r : view.records) {
                    ORBEX_HIP_RANGES& list = written[part];
                    // A record that continues where the previous one ended is the rest of a range
                    // split over frames, so it is merged back in.
                    if (!list.empty() && list.back().end == r.start) {
                        list.back().end = r.end;
                    } else {
                        list.push_back(r);
                    }
                }
            } else if (view.kind != "I") {
                others.push_back(view.token());
                // From here on, records belong to the windows after the wait point.
                if (view.token() == "W3035") part = 1;
            }
        }
        EXPECT_EQ(written[0], before_wait);
        EXPECT_EQ(written[1], after_wait(section == SECTION_PVN_B));
        // The trailer's number is one past the last KMM2 counter, masked to a byte.
        const std::string trailer = std::string("T").append(std::to_string((kmm2_frames + 1) & 0xFF));
        EXPECT_EQ(others, (std::vector<std::string>{"W3035", trailer, "W3036"}));
    }
}

// Channel frames: the frame word, a CNOC and a CNT header, the form's own words, then
// the frame's piece of the stream; behind the LSM headers unless the generator bypasses
// them.
struct CHANNEL_EXPECT {
    uint32_t code;
    CNT cnt;
    // The 0x3300 word of subtype 2, or the 12-word descriptor of the per-channel form; empty for
    // register pairs.
    std::vector<uint32_t> extra;  // words between the CNT header and the data
    // The frame's piece of the stream, compared byte for byte.
    BYTES data;
};

// Checks a channel frame's layout. There is an optional outer CNOC and CNT pair, then the code
// word, an inner zero CNOC, the inner CNT, the extra words and the data, and nothing after.
void expect_channel_frame(const ORBEX_FRAME& frame, bool headers, uint32_t frame_size, const CHANNEL_EXPECT& want) {
    EXPECT_FALSE(frame.m_alt_channel);
    EXPECT_FALSE(frame.m_nop_after);
    const BYTES core = core_of(frame);
    // The outer LSM headers are present only when the generator does not bypass them.
    const size_t outer = headers ? HEADER_BYTES : 0;
    const size_t extra_at = outer + 4 + HEADER_BYTES;
    ASSERT_EQ(core.size(), extra_at + 4 * want.extra.size() + want.data.size());
    if (headers) {
        // The outer CNOC carries the sector's position (3, 4) and the low 10 bits of the frame's
        // whole length.
        EXPECT_EQ(cnoc_at(core, 0), (CNOC{3, 4, 0, static_cast<uint32_t>(core.size()) & 0x3FF, 0}));
        // The outer CNT length is the frame size in words, rounded up: 20 bytes give 5, and 2048
        // give 512.
        EXPECT_EQ(cnt_at(core, CNOC_BYTES),
                  (CNT{.op = 3, .areg = 0, .len = (frame_size + 3) / 4, .rsvd = 0, .offset = 0}));
    }
    EXPECT_EQ(u32_at(core, outer), want.code);
    EXPECT_EQ(cnoc_at(core, outer + 4), ZERO_CNOC);
    EXPECT_EQ(cnt_at(core, outer + 4 + CNOC_BYTES), want.cnt);
    for (size_t i = 0; i < want.extra.size(); ++i) EXPECT_EQ(u32_at(core, extra_at + 4 * i), want.extra[i]) << i;
    EXPECT_EQ(BYTES(core.begin() + extra_at + 4 * want.extra.size(), core.end()), want.data);
}

// Copies `count` bytes starting at `from`; the caller keeps the range inside `bytes`.
BYTES slice(const BYTES& bytes, size_t from, size_t count) {
    return BYTES(bytes.begin() + from, bytes.begin() + from + count);
}

TEST_F(TkHipKmm, ChannelFramesOfTheImage) {
    for (const bool headers : {true, false}) {
        SCOPED_TRACE(headers ? "with headers" : "without headers");
        HIP_SPEC spec;
        spec.subtype = 2;
        spec.sof = {0, 3, 0, SECTION_PLAIN};
        HIP_DEVICE device(spec);
        // Both settings are run: with the LSM headers and with them bypassed.
        device.gen().get_mgr_param()->tk_bypass_lsm = headers ? 0 : 1;
        const BYTES image = pattern(152);
        device.set_image(image);
        ASSERT_TRUE(device.block->process(false));
        // 64, 64 and 24 bytes; no trailer for this form.
        ASSERT_EQ(device.block->get_number_of_frames(), 3u);
        for (uint32_t n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            // 152 bytes cut into 64-byte frames leave 24 for the third frame.
            const uint32_t count = n < 2 ? 64 : 24;
            expect_channel_frame(*device.block->get_frame_at(n), headers, 64,
                                 {0x2020,
                                  {.op = 6, .areg = 1, .len = 0, .rsvd = 0, .offset = n * 64},
                                  {0x3300},
                                  slice(image, n * 64, count)});
        }
    }
}

TEST_F(TkHipKmm, ChannelFramesOfRegisterPairs) {
    // Registers 10 to 13 at word offset 0x100: four pairs from the first four image
    // words, then zeros up to twice the image plus the 16-byte head.
    HIP_SPEC spec;
    // A frame size of 20 bytes.
    spec.core_words = 5;
    // Registers 10 to 13 at word offset 0x100, so the first address is byte 0x400.
    spec.sof = {10, 13, 0x100, SECTION_PLAIN};
    HIP_DEVICE device(spec);
    device.gen().get_mgr_param()->tk_bypass_lsm = 1;
    const BYTES image = pattern(24);
    device.set_image(image);
    ASSERT_TRUE(device.block->process(false));

    BYTES stream(64, 0);
    // The first byte of the stream's 16-byte head holds the number of pairs, 4.
    stream[0] = 4;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t address = 0x400 + 4 * i;
        for (uint32_t b = 0; b < 4; ++b) {
            // Each pair is a little-endian address, 0x400 + 4i, followed by image word i, from
            // byte 16 + 8i.
            stream[16 + 8 * i + b] = static_cast<uint8_t>(address >> (8 * b));
            stream[20 + 8 * i + b] = image[4 * i + b];
        }
    }
    // 20-byte pieces: 20, 20, 20, 4; the last one written with operation 6.
    ASSERT_EQ(device.block->get_number_of_frames(), 5u);
    for (uint32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const uint32_t count = n < 3 ? 20 : 4;
        // The frame number goes in the low byte, with the length of the inner headers plus data
        // above it. For 20 data bytes, (12+20)<<6 = 0x800, so frame 1's code is 0x801; for 4 bytes
        // it is 0x404.
        const uint32_t code = (n + 1) | (((HEADER_BYTES + count) << 6) & 0xFFFFFF00);
        expect_channel_frame(*device.block->get_frame_at(n), false, 20,
                             {code,
                              {.op = n < 3 ? 4u : 6u, .areg = 5, .len = count, .rsvd = 0, .offset = n * 20},
                              {},
                              slice(stream, n * 20, count)});
    }
    // The trailer follows the four channel frames and carries the next frame number.
    EXPECT_EQ(view_of(*device.block->get_frame_at(4), image).token(), "T5");
}

TEST_F(TkHipKmm, ChannelFramesOneChannelEach) {
    HIP_SPEC spec;
    spec.subtype = 1;
    // One 2048-byte frame per channel.
    spec.core_words = 512;  // 2 KiB, one channel buffer
    // Row 0's section type is 10, which is none of the types named above.
    spec.sof = {0, 3, 0, 10};
    HIP_DEVICE device(spec);
    // Whole channel loads only: the last 2044 bytes are left out.
    const BYTES image = pattern(34 * 2048 + 2044);
    device.set_image(image);
    ASSERT_TRUE(device.block->process(false));
    ASSERT_EQ(device.block->get_number_of_frames(), 35u);
    std::vector<uint32_t> masks;
    for (uint32_t n = 0; n < 34; ++n) {
        SCOPED_TRACE(n);
        const BYTES core = core_of(*device.block->get_frame_at(n));
        // 12 outer header bytes, 4 code bytes, 12 inner header bytes, a 48-byte descriptor and
        // 2048 data bytes give 2124 bytes.
        ASSERT_EQ(core.size(), HEADER_BYTES + 4 + HEADER_BYTES + 48 + 2048);
        const auto size = static_cast<uint32_t>(core.size());
        // (12+2048)<<6, masked, gives 0x20300, plus the frame number n+1.
        const uint32_t code = (n + 1) | (((HEADER_BYTES + 2048) << 6) & 0xFFFFFF00);
        // Word 1 is the whole core length, and word 9, at byte 28+36, is the channel mask read
        // from the frame itself, checked below.
        std::vector<uint32_t> descriptor = {1, size, 1, 0, 0, 0, 0, 0, 1, u32_at(core, 28 + 36), 2048, 0};
        expect_channel_frame(*device.block->get_frame_at(n), true, 2048,
                             {code,
                              {.op = 6, .areg = 4, .len = 2048 & 0xFFF, .rsvd = 0, .offset = 0},
                              descriptor,
                              slice(image, n * 2048, 2048)});
        masks.push_back(descriptor[9]);
    }
    // Channels 0-23 in group 0, 24-27 in group 1, 28-33 in group 2.
    EXPECT_EQ(masks[0], 0x1u);
    EXPECT_EQ(masks[23], 0x800000u);
    EXPECT_EQ(masks[24], 0x1000001u);
    EXPECT_EQ(masks[27], 0x1000008u);
    EXPECT_EQ(masks[28], 0x2000001u);
    EXPECT_EQ(masks[33], 0x2000020u);
    // The trailer's number is one past the 34 channel frames.
    EXPECT_EQ(view_of(*device.block->get_frame_at(34), image).token(), "T35");

    // A 35th channel does not exist: the 34 frames before it stay.
    const BYTES more = pattern(35 * 2048);
    device.set_image(more);
    // A 70-KiB image would need a 35th channel, so process stops at that frame.
    EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), "frame_no < ALDRIS3_MAX_CH_COUNT");
    // The 34 channel frames built before the fault stay in the block, and no trailer is added.
    EXPECT_EQ(device.block->get_number_of_frames(), 34u);
}

TEST_F(TkHipKmm, ChannelFramesNeedAFrameSize) {
    // Without a frame size the stream cannot be cut into frames.
    HIP_SPEC spec;
    // Zero words give a frame size of 0.
    spec.core_words = 0;
    spec.sof = {0, 3, 0, SECTION_PLAIN};
    HIP_DEVICE device(spec);
    const BYTES image = pattern(16);
    device.set_image(image);
    // Process stops before cutting the image into pieces.
    EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), "frame_size > 0");
}

}  // namespace
