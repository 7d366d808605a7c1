// S4 coding of YW frames: the DRAs of a frame's mask take two words per word, every
// pair of bits coded in four; mixed pairs take their code from the device's S4 lists.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "tests/core/crc_reference.h"
#include "tests/fixtures/yw/yw_cram_device.h"
#include "tests/fixtures/yw/yw_frame_reading.h"

namespace {

using namespace yw_fixture;

// DRAs {1, 1, 1, 1} in their own order: slot k is RBF bits 32k .. 32k + 31 and, with
// SOF bit s at RBF bit s, SOF bits 32k .. 32k + 31.
constexpr uint32_t S4_DRA_WORD = 0x40010;  // ((1 << 14) | 1) << 4

using S4_LISTS_BUILDER = std::function<void(DEVDB_BUILDER&)>;

YW_DEVICE_SPEC s4_spec(std::vector<uint8_t> s4_dras, S4_LISTS_BUILDER lists) {
    YW_DEVICE_SPEC spec;
    spec.dras = {1, 1, 1, 1};
    spec.dras_order = {0, 1, 2, 3};
    for (uint32_t s = 0; s < 96; ++s) spec.sof_to_rbf.push_back(s);
    spec.dra_s4_info = std::move(s4_dras);
    spec.extra = [lists](DEVDB_BUILDER& b) {
        b.s4(52);
        lists(b);
    };
    return spec;
}

// SOF frame 3 codes DRAs 0 and 2.
void frame_3_lists(DEVDB_BUILDER& b) {
    b.s4_frame(3, 4)
        .bit(0, 2, {{.frame = 0, .bit = 0, .flag = true, .code = 2}})
        .bit(0, 4, {{.frame = 0, .bit = 1, .flag = false, .code = 3}})
        .bit(0, 6, {{.frame = 0, .bit = 2, .flag = false, .code = 1}, {.frame = 0, .bit = 3, .flag = true, .code = 3}})
        .bit(0, 10, {{.frame = 0, .bit = 4, .flag = false, .code = 0}})
        .bit(2, 64, {{.frame = 0, .bit = 5, .flag = false, .code = 1}});
}

std::vector<uint8_t> s4_marks(std::vector<std::pair<uint32_t, uint8_t>> marks) {
    std::vector<uint8_t> s4_dras(52);
    for (auto [frame, dras] : marks) s4_dras[frame] = dras;
    return s4_dras;
}

// Image bits of SOF frame 3 and of the source frame 0 behind the expected codes below.
void set_frame_3_image(YW_CRAM_BENCH& bench) {
    for (uint32_t bit : {0u, 1u, 2u, 5u, 6u, 10u, 12u, 33u, 64u, 66u, 67u}) bench.set_sof_bit(3, bit);
    bench.set_sof_bit(0, 0);
    bench.set_sof_bit(0, 3);
}

// The core of SOF frame 3 from that image with DRAs 0 and 2 coded. DRA 0, coded pair by
// pair: 11 -> C; 2 listed, first source set -> B; 5 not listed -> 4; 6 listed, second
// source set -> F; 00 -> 0; 10 listed, no source set -> 8; 12 not listed -> 8. DRA 1 as
// it is. DRA 2: 64 listed, no source -> 8; 11 -> C. DRA 3: the zeroed EDCRC field.
const std::vector<uint8_t> FRAME_3_CORE = {0xBC, 0xF4, 0x80, 0x08, 0, 0, 0, 0, 0x02, 0, 0, 0,
                                           0xC8, 0,    0,    0,    0, 0, 0, 0, 0,    0, 0, 0};

const ORBEX_FRAME& frame_at(YW_CRAM_BENCH& bench, uint32_t index) {
    return *bench.block()->get_frame_at(index);
}

// A frame as it goes into the bitstream, its instruction frames included.
std::vector<uint8_t> frame_bytes(const ORBEX_FRAME& frame) {
    std::vector<uint8_t> bytes(frame.get_size());
    frame.get_data(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

TEST(YwCramS4, CodedDrasTakeTwiceTheirWords) {
    YW_CRAM_BENCH bench(s4_spec(s4_marks({{3, 0b101}}), frame_3_lists));
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    set_frame_3_image(bench);
    ASSERT_TRUE(bench.block()->process(false));

    const std::vector<uint8_t> header = segment_bytes(frame_at(bench, 3), ORBEX_SEG_HEADER);
    EXPECT_EQ(u32_at(header, 0), DEFAULT_S4_CODE);
    EXPECT_EQ(u32_at(header, 8), S4_DRA_WORD | 0b101);
    const std::vector<uint8_t>& expected = FRAME_3_CORE;
    EXPECT_EQ(segment_bytes(frame_at(bench, 3), ORBEX_SEG_CORE), expected);

    // The check word covers the whole, longer core.
    const ORBEX_FRAME& frame = frame_at(bench, 3);
    std::vector<uint8_t> covered = header;
    covered.insert(covered.end(), expected.begin(), expected.end());
    covered.insert(covered.end(), {0, 0});
    const uint16_t crc = reference::crc16_update_bits(covered.data(), 0, covered.size() * 8, 0xFFFF);
    EXPECT_EQ(u32_at(segment_bytes(frame, ORBEX_SEG_CHECK), 0), uint32_t{crc} << 16);

    // Frames without S4 DRAs keep the plain form.
    EXPECT_EQ(u32_at(segment_bytes(frame_at(bench, 4), ORBEX_SEG_HEADER), 0), DEFAULT_CODE);
    EXPECT_EQ(frame_at(bench, 4).get_segment_size(ORBEX_SEG_CORE), 16u);
}

TEST(YwCramS4, PartialBuildAfterANewImageCodesTheNewImage) {
    // The S4 codes of SOF frame 3 take their sources from the image itself (SOF frame 0),
    // not from the bitmaps that a process prepares.
    const YW_DEVICE_SPEC spec = s4_spec(s4_marks({{3, 0b101}}), frame_3_lists);
    YW_CRAM_BENCH fresh(spec);
    ASSERT_EQ(fresh.load(), ORBEX_NO_ERROR);
    set_frame_3_image(fresh);
    ASSERT_TRUE(fresh.block()->process(false));
    fresh.block()->clear_frames();
    ASSERT_TRUE(fresh.block()->partial_process(3, 4));

    YW_CRAM_BENCH swapped(spec);
    ASSERT_EQ(swapped.load(), ORBEX_NO_ERROR);
    for (uint32_t bit : {1u, 7u, 64u}) swapped.set_sof_bit(3, bit);
    swapped.set_sof_bit(0, 1);
    ASSERT_TRUE(swapped.block()->process(false));
    // The image processed is freed once the new one is handed over.
    swapped.hand_over_new_image(52 * 96);
    set_frame_3_image(swapped);
    swapped.block()->clear_frames();
    ASSERT_TRUE(swapped.block()->partial_process(3, 4));

    ASSERT_EQ(swapped.block()->get_number_of_frames(), 2u);
    EXPECT_EQ(segment_bytes(frame_at(swapped, 0), ORBEX_SEG_CORE), FRAME_3_CORE);
    for (uint32_t index = 0; index < 2; ++index) {
        EXPECT_EQ(frame_bytes(frame_at(swapped, index)), frame_bytes(frame_at(fresh, index))) << index;
    }

    // An image of another size cannot be split into the device's frames.
    swapped.hand_over_new_image(52 * 96 - 8);
    EXPECT_EQ(internal_error_text([&] { swapped.block()->partial_process(3, 4); }),
              "m.image_bits == (m.image_frame_count * m.image_frame_bits)");
}

TEST(YwCramS4, PairCheckClearsPairsWhosePartnerIsListed) {
    // The pair of bits 4 and 5 has only bit 5 set; bit 5 is not listed, its partner 4 is.
    struct CASE {
        uint8_t pair_check, pair_bits;
        bool partner_source_set;
        uint8_t second_byte;  // codes of the pairs at bits 6 and 4
    } cases[] = {
        {0, 0, false, 0xF4},
        {1, 0, false, 0xF0},
        {1, 1, false, 0xF4},
        {1, 1, true, 0xF0},
    };
    for (const CASE& c : cases) {
        YW_CRAM_BENCH bench(s4_spec(s4_marks({{3, 0b101}}), frame_3_lists));
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_s4_pair_check = c.pair_check;
        bench.param().cram_s4_pair_bits = c.pair_bits;
        set_frame_3_image(bench);
        if (c.partner_source_set) bench.set_sof_bit(0, 1);
        ASSERT_TRUE(bench.block()->process(false));
        EXPECT_EQ(segment_bytes(frame_at(bench, 3), ORBEX_SEG_CORE)[1], c.second_byte)
            << int{c.pair_check} << int{c.pair_bits} << c.partner_source_set;
    }
}

TEST(YwCramS4, TheWalkOverABitListOnlyMovesForward) {
    // RBF bits 2 and 12 carry SOF bits 12 and 2: the slot seeks 12 first, then 2, which
    // the walk has passed.
    YW_DEVICE_SPEC spec = s4_spec(s4_marks({{3, 0b001}}), [](DEVDB_BUILDER& b) {
        b.s4_frame(3, 4)
            .bit(0, 2, {{.frame = 0, .bit = 0, .flag = true, .code = 2}})
            .bit(0, 12, {{.frame = 0, .bit = 0, .flag = true, .code = 2}});
    });
    std::swap(spec.sof_to_rbf[2], spec.sof_to_rbf[12]);
    YW_CRAM_BENCH bench(spec);
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.set_sof_bit(3, 2);
    bench.set_sof_bit(3, 12);
    bench.set_sof_bit(0, 0);
    ASSERT_TRUE(bench.block()->process(false));
    const std::vector<uint8_t> core = segment_bytes(frame_at(bench, 3), ORBEX_SEG_CORE);
    EXPECT_EQ(core[0], 0xB0);  // pair at RBF 2: SOF 12, found
    EXPECT_EQ(core[3], 0x08);  // pair at RBF 12: SOF 2, passed over
}

TEST(YwCramS4, SlotsBelongToTheDrasOfTheirOrder) {
    // Slot 0 holds DRA 1 and slot 1 DRA 0, which is coded.
    YW_DEVICE_SPEC spec = s4_spec(s4_marks({{3, 0b001}}), [](DEVDB_BUILDER& b) {
        b.s4_frame(3, 4).bit(0, 34, {{.frame = 0, .bit = 0, .flag = true, .code = 2}});
    });
    spec.dras_order = {1, 0, 2, 3};
    YW_CRAM_BENCH bench(spec);
    ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
    bench.param().cram_lutram_bits_mode = 2;
    // SOF 20 lies in slot 0 (DRA 1: inverted), SOF 40 in slot 1 (DRA 0, coded: passed over).
    bench.param().cram_lutram_bits = {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1, 3, 20, 3, 40};
    for (uint32_t bit : {1u, 32u, 33u, 34u}) bench.set_sof_bit(3, bit);
    bench.set_sof_bit(0, 0);
    ASSERT_TRUE(bench.block()->process(false));

    const std::vector<uint8_t> core = segment_bytes(frame_at(bench, 3), ORBEX_SEG_CORE);
    ASSERT_EQ(core.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(core.begin(), core.begin() + 12),
              (std::vector<uint8_t>{0x02, 0, 0x10, 0, 0xBC, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bench.talkback().listed_sof_bits, (std::vector<std::vector<uint32_t>>{{3, 20}}));
}

TEST(YwCramS4, ExtraDrasUseTheS4DraWord) {
    // DRAs {2, 1} in the order {1, 0}: the plain word repeats the first DRA's size, the
    // S4 word ends with the last DRA's.
    for (const uint32_t mask : {0u, 1u}) {
        YW_DEVICE_SPEC spec;
        spec.dras = {2, 1};
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().s4_extra_dra_mask = mask;
        ASSERT_TRUE(bench.block()->process(false));
        const ORBEX_FRAME& frame = frame_at(bench, 9);
        EXPECT_EQ(u32_at(segment_bytes(frame, ORBEX_SEG_HEADER), 8), mask == 0 ? 0x80020u : 0x80011u);
        // DRA 1 takes its one word of slot 0, DRA 0 twice its two words.
        EXPECT_EQ(frame.get_segment_size(ORBEX_SEG_CORE), mask == 0 ? 16u : 20u);
    }
}

uint64_t coded_edcrc(uint32_t edcrc) {
    static constexpr uint64_t CODES[4] = {0x0, 0x8, 0x4, 0xC};
    uint64_t field = 0;
    for (uint32_t pair = 0; pair < 16; ++pair) field |= CODES[(edcrc >> (2 * pair)) & 3] << (4 * pair);
    return field;
}

TEST(YwCramS4, EdcrcFieldIsCodedWithTheFirstDra) {
    struct CASE {
        uint8_t s4_dras;
        S4_LISTS_BUILDER lists;
        uint32_t core_bytes;
        uint32_t field_bytes;
    } cases[] = {
        {0b101, frame_3_lists, 24, 8},
        {0b100, [](DEVDB_BUILDER& b) { b.s4_frame(3, 4).bit(2, 64, {{.frame = 0, .bit = 5}}); }, 20, 4},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.s4_dras));
        YW_CRAM_BENCH bench(s4_spec(s4_marks({{3, c.s4_dras}}), c.lists));
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().cram_lutram_bits_mode = 2;
        // SOF 20 lies in DRA 0 and SOF 70 in DRA 2 (coded: passed over), SOF 40 in DRA 1.
        bench.param().cram_lutram_bits = {DEVDB_FAMILY_YARROWIN, DEVDB_DEVICE_YARROWIN1, 3, 20, 3, 40, 3, 70};
        ASSERT_TRUE(bench.block()->process(false));

        std::vector<uint8_t> image(16);
        reference::set_bit(image.data(), 40, true);
        if ((c.s4_dras & 1) == 0) reference::set_bit(image.data(), 20, true);
        const uint32_t edcrc = reference::crc32_update_bits(image.data(), 0, 96, 0, 0x88010000);
        const uint64_t field = (c.s4_dras & 1) != 0 ? coded_edcrc(edcrc) : edcrc;

        const std::vector<uint8_t> core = segment_bytes(frame_at(bench, 3), ORBEX_SEG_CORE);
        ASSERT_EQ(core.size(), c.core_bytes);
        for (uint32_t j = 0; j < c.field_bytes; ++j) {
            EXPECT_EQ(core[c.core_bytes - c.field_bytes + j], static_cast<uint8_t>(field >> (8 * j))) << j;
        }
        const std::vector<uint32_t> recorded =
            (c.s4_dras & 1) != 0 ? std::vector<uint32_t>{3, 40} : std::vector<uint32_t>{3, 20, 40};
        EXPECT_EQ(bench.talkback().listed_sof_bits, std::vector<std::vector<uint32_t>>{recorded});
    }
}

TEST(YwCramS4, ExtraDrasFromTheOptions) {
    // SOF frame 3 codes DRA 2 from its lists; SOF frame 4 has no S4 data. The header's
    // DRA word shows the mask; the core grows by a word per coded DRA.
    struct CASE {
        const char* name;
        uint32_t mask, limit;
        uint8_t s4_mode;
        uint32_t frame_3_mask, frame_4_mask;
    } cases[] = {
        {"none", 0, 0, 1, 0b100, 0},
        {"one extra", 0b0010, 0, 1, 0b110, 0b010},
        {"limit of two", 0b0011, 2, 1, 0b101, 0b011},
        {"limit reached", 0b1010, 1, 1, 0b100, 0b010},
        {"mask past the DRAs", 0b10000, 0, 1, 0b100, 0},
        {"limit past the DRAs", 0b0011, 5, 1, 0b111, 0b011},
        {"S4 off", 0b0010, 0, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_CRAM_BENCH bench(s4_spec(s4_marks({{3, 0b100}}), [](DEVDB_BUILDER& b) {
            b.s4_frame(3, 4).bit(2, 64, {{.frame = 0, .bit = 5, .flag = false, .code = 1}});
        }));
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().s4_extra_dra_mask = c.mask;
        bench.param().s4_extra_dra_limit = c.limit;
        bench.param().s4_mode = c.s4_mode;
        bench.set_sof_bit(4, 33);  // DRA 1: pair 10, coded 4 without a look-up when extra
        ASSERT_TRUE(bench.block()->process(false));

        for (auto [index, mask] : {std::pair<uint32_t, uint32_t>{3, c.frame_3_mask}, {4, c.frame_4_mask}}) {
            SCOPED_TRACE(index);
            const ORBEX_FRAME& frame = frame_at(bench, index);
            const std::vector<uint8_t> header = segment_bytes(frame, ORBEX_SEG_HEADER);
            const bool s4_form = mask != 0;
            EXPECT_EQ(u32_at(header, 8), s4_form ? S4_DRA_WORD | mask : S4_DRA_WORD);
            EXPECT_EQ(u32_at(header, 0), index == 3 && c.s4_mode != 0 ? DEFAULT_S4_CODE : DEFAULT_CODE);
            EXPECT_EQ(frame.get_segment_size(ORBEX_SEG_CORE), 4u * (4 + std::popcount(mask)));
        }
        if ((c.frame_4_mask & 0b010) != 0) {
            const uint32_t dra_1 = (c.frame_4_mask & 1) != 0 ? 8 : 4;
            EXPECT_EQ(segment_bytes(frame_at(bench, 4), ORBEX_SEG_CORE)[dra_1], 0x04);
        }
    }
}

TEST(YwCramS4, ListsThatDoNotMatchTheFrame) {
    struct CASE {
        const char* name;
        std::vector<uint8_t> marks;
        S4_LISTS_BUILDER lists;
        std::function<void(YW_DEVICE_SPEC&, ORBEX_MGR_PARAM&)> change;
        const char* error;
    } cases[] = {
        {"coded DRA with an empty list",
         s4_marks({{3, 0b101}}),
         [](DEVDB_BUILDER& b) { b.s4_frame(3, 4).bit(0, 2, {{.frame = 0, .bit = 0}}).dra(2); },
         {},
         "s2_bits_list->at(effective_dra)->size() > 0"},
        {"coded DRA without a list",
         s4_marks({{3, 0b101}}),
         [](DEVDB_BUILDER& b) { b.s4_frame(3, 4).bit(0, 2, {{.frame = 0, .bit = 0}}); },
         {},
         "s2_bits_list->at(effective_dra)->size() > 0"},
        {"plain DRA with a list",
         s4_marks({{3, 0b001}}),
         [](DEVDB_BUILDER& b) {
             b.s4_frame(3, 4).bit(0, 2, {{.frame = 0, .bit = 0}}).bit(1, 40, {{.frame = 0, .bit = 0}});
         },
         {},
         "s2_bits_list->at(effective_dra) == NULL"},
        {"extra DRA with a list", s4_marks({{3, 0b100}}),
         [](DEVDB_BUILDER& b) {
             b.s4_frame(3, 4).bit(1, 40, {{.frame = 0, .bit = 0}}).bit(2, 64, {{.frame = 0, .bit = 0}});
         },
         [](YW_DEVICE_SPEC&, ORBEX_MGR_PARAM& p) { p.s4_extra_dra_mask = 0b010; },
         "s2_bits_list == NULL || s2_bits_list->at(effective_dra) == NULL"},
        {"lists of another DRA count",
         s4_marks({{3, 0b001}}),
         [](DEVDB_BUILDER& b) { b.s4_frame(3, 3).bit(0, 2, {{.frame = 0, .bit = 0}}); },
         {},
         "s2_bits_list->size() == m_member.dras_count"},
        {"mixed pair at a dummy position", s4_marks({{3, 0b001}}),
         [](DEVDB_BUILDER& b) { b.s4_frame(3, 4).bit(0, 2, {{.frame = 0, .bit = 0}}); },
         [](YW_DEVICE_SPEC& s, ORBEX_MGR_PARAM&) {
             s.rbf_to_sof = inverse_map(s.sof_to_rbf, 128);
             s.rbf_to_sof[3] = RBF_TO_SOF_SKIP_CONV_DUMMY;
         },
         "s2_checked_bit_index != RBF_TO_SOF_SKIP_CONV_DUMMY"},
        // A plain DRA wider than its slot would be copied from past the frame.
        {"DRA wider than its slot", s4_marks({{3, 0b001}}),
         [](DEVDB_BUILDER& b) { b.s4_frame(3, 4).bit(0, 2, {{.frame = 0, .bit = 0}}); },
         [](YW_DEVICE_SPEC& s, ORBEX_MGR_PARAM&) {
             s.dras = {1, 1, 1, 2};
         },
         "source_offset + length <= core_bytes"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        YW_DEVICE_SPEC spec = s4_spec(c.marks, c.lists);
        ORBEX_MGR_PARAM options;
        if (c.change) c.change(spec, options);
        YW_CRAM_BENCH bench(spec);
        ASSERT_EQ(bench.load(), ORBEX_NO_ERROR);
        bench.param().s4_extra_dra_mask = options.s4_extra_dra_mask;
        bench.set_sof_bit(3, 3);
        EXPECT_EQ(internal_error_text([&] { bench.block()->process(false); }), c.error);
    }
}

}  // namespace
