// IOCSR blocks: the MCU and IOCSR segments shifted in parallel, a few bits of every
// segment per configuration word, shorter segments ending with the longest, the lead
// padding, frames as long as the CRAM frames, and the faults of data and descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_iocsr_frame_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_builder.h"
#include "platform/devdb/devdb_device_records.h"
#include "tests/core/crc_reference.h"
#include "tests/core/orbex_gen_test_access.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/frame_mgr/test_iocsr_device.h"

namespace {

using namespace iocsr_test;

constexpr uint16_t FILLER = 0x5AA5;

uint64_t sum(const std::vector<uint32_t>& values) {
    uint64_t total = 0;
    for (uint32_t v : values) total += v;
    return total;
}

uint32_t longest(const std::vector<uint32_t>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Segment i of the user's data sits at position seq[i] (i without a sequence); its
// first bit follows the segments at earlier positions.
std::vector<uint64_t> user_offsets(const std::vector<uint32_t>& lengths, const std::vector<uint32_t>& seq) {
    auto position = [&](size_t i) { return seq.empty() ? i : seq[i]; };
    std::vector<uint64_t> offsets(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i) {
        for (size_t j = 0; j < lengths.size(); ++j) {
            if (position(j) < position(i)) offsets[i] += lengths[j];
        }
    }
    return offsets;
}

// The frames as the rules read, bit by bit, from the user's data as given.
struct REFERENCE {
    const IOCSR_DEVICE& d;
    const std::vector<uint8_t>& user;
    const std::vector<uint8_t>& mcu_data;
    uint32_t S = 0, W = 0, w = 0, sb = 0, M = 0, I = 0, L = 0, C = 0, count = 0;
    std::vector<uint64_t> iocsr_offsets, mcu_offsets;

    REFERENCE(const IOCSR_DEVICE& device, const std::vector<uint8_t>& iocsr_bits, const std::vector<uint8_t>& mcu_bits)
        : d(device), user(iocsr_bits), mcu_data(mcu_bits) {
        S = static_cast<uint32_t>(d.iocsr.size());
        W = d.width;
        w = W / 8;
        sb = W / S;
        M = longest(d.mcu);
        const uint32_t unpadded = longest(d.iocsr);
        L = (M + unpadded) % sb == 0 ? 0 : sb - (M + unpadded) % sb;
        if (d.leading_count) L += *d.leading_count * sb;
        I = unpadded + L;
        C = d.core_words;
        if (C == 0) {
            const CRAM_FRAME& c = *d.cram;
            C = c.parallel_frame_size + c.rbf_padding + c.header_size + c.check_size + c.padding_size -
                (d.header_size + d.check_size);
        }
        count = (d.subtype / S + M + I + L + C * sb - 1) / (C * sb);
        iocsr_offsets = user_offsets(d.iocsr, d.iocsr_seq);
        mcu_offsets = user_offsets(d.mcu, d.mcu_seq);
    }

    // Bit `row` of IOCSR segment s: zeros before its start, then L pad zeros, then data.
    bool iocsr_bit(uint32_t s, uint64_t row) const {
        const uint64_t padded = uint64_t{d.iocsr[s]} + L;
        const uint64_t start = I - padded;
        if (row < start || row - start < L) return false;
        return reference::bit_at(user.data(), iocsr_offsets[s] + row - start - L);
    }

    bool core_bit(uint64_t pos, uint32_t k) const {
        if (pos < M) return pos < d.mcu[k] && reference::bit_at(mcu_data.data(), mcu_offsets[k] + pos);
        if (pos < M + I) return iocsr_bit(k % S, k / S + (pos - M));
        return d.padding_fill;
    }

    std::vector<uint8_t> frame(uint32_t i) const {
        std::vector<uint8_t> header(d.header_size * w, 0), core(C * w, 0), check(w, 0);
        for (int b = 0; b < 4; ++b) {
            if (i == count - 1) header[b] = static_cast<uint8_t>(WRITE_LAST_CODE >> (8 * b));
            header[w + b] = static_cast<uint8_t>(C >> (8 * b));
        }
        for (uint32_t j = 0; j < C; ++j) {
            const uint64_t pos = (uint64_t{C} * i + j) * sb;
            for (uint32_t k = 0; k < W; ++k) reference::set_bit(core.data(), uint64_t{j} * W + k, core_bit(pos, k));
        }
        if (i == 0) std::fill(core.begin(), core.begin() + L * S / 8, 0xFF);
        check[0] = FILLER & 0xFF;
        check[1] = FILLER >> 8;
        uint16_t crc = 0xFFFF;
        if (d.crc_with_header) crc = reference::crc16_update_bits(header.data(), 0, header.size() * 8, crc);
        crc = reference::crc16_update_bits(core.data(), 0, core.size() * 8, crc);
        crc = reference::crc16_update_bits(check.data(), 0, 16, crc);
        check[2] = crc & 0xFF;
        check[3] = crc >> 8;
        std::vector<uint8_t> bytes = header;
        bytes.insert(bytes.end(), core.begin(), core.end());
        bytes.insert(bytes.end(), check.begin(), check.end());
        return bytes;
    }
};

std::vector<uint8_t> pattern(uint64_t bits, uint8_t seed) {
    std::vector<uint8_t> bytes((bits + 7) / 8);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 73);
    return bytes;
}

// A generator loaded from the description, with its IOCSR block holding patterned data
// of the sizes the description asks for.
struct IOCSR_RUN {
    std::unique_ptr<ORBEX_GEN> gen = std::make_unique<ORBEX_GEN>();
    ORBEX_DBLOCK* block = nullptr;
    std::vector<uint8_t> iocsr;
    std::vector<uint8_t> mcu;

    explicit IOCSR_RUN(const IOCSR_DEVICE& d) {
        const std::string name = "/memory/orbex_iocsr_test/device";
        const DEVDB_REGISTRATION registered = describe(d).register_as(name);
        gen->set_family_pcf(name);
        gen->set_device_pcf(name);
        if (gen->process_pcfs(true, false, false, nullptr, 0) != ORBEX_NO_ERROR) return;
        block = dynamic_cast<ORBEX_DBLOCK*>(gen->get_block("IOCSR", false));
        iocsr = pattern(sum(d.iocsr), 0x3C);
        mcu = pattern(sum(d.mcu), 0xA1);
        block->set_data(ORBEX_DATA_CSR, iocsr.data(), static_cast<uint32_t>(sum(d.iocsr)), nullptr);
        if (!d.mcu.empty()) block->set_data(ORBEX_DATA_MCU, mcu.data(), static_cast<uint32_t>(sum(d.mcu)), nullptr);
        block->set_random_filler(FILLER);
    }
};

std::vector<uint8_t> frame_bytes(ORBEX_DBLOCK& block, uint32_t index) {
    std::vector<uint8_t> bytes(block.get_frame_size(index));
    block.get_frame_data(index, bytes.data());
    return bytes;
}

std::vector<uint32_t> rising(uint32_t count, uint32_t base, uint32_t spread) {
    std::vector<uint32_t> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = base + (i * 7) % spread;
    return values;
}

TEST(IocsrFrames, EveryBitComesFromItsSegmentRow) {
    struct CASE {
        const char* name;
        IOCSR_DEVICE device;
    };
    std::vector<CASE> cases;
    {
        // A bit per segment per word; the MCU rows come before the IOCSR rows.
        IOCSR_DEVICE d;
        d.iocsr = rising(32, 2, 9);
        d.mcu = rising(32, 1, 5);
        d.core_words = 3;
        cases.push_back({"32 segments with MCU", d});
    }
    {
        IOCSR_DEVICE d;
        d.core_words = 3;
        cases.push_back({"8 segments of 4 bits a word", d});
    }
    {
        // M + I = 37 in 4-bit rows: 3 pad bits, and 2 more rows of 4: 11.
        IOCSR_DEVICE d;
        d.iocsr = {37, 20, 5, 33, 1, 36, 12, 30};
        d.leading_count = 2;
        d.core_words = 4;
        cases.push_back({"lead padding", d});
    }
    {
        // Segments at other positions of the user's data: a rotation, which is not its
        // own inverse, with lead padding; the MCU segments reversed.
        IOCSR_DEVICE d;
        d.iocsr = rising(32, 3, 11);
        d.iocsr_seq = rising(32, 0, 32);
        std::rotate(d.iocsr_seq.begin(), d.iocsr_seq.begin() + 1, d.iocsr_seq.end());
        d.mcu = rising(32, 2, 6);
        for (uint32_t i = 0; i < 32; ++i) d.mcu_seq.push_back(31 - i);
        d.leading_count = 1;
        cases.push_back({"segment sequences", d});
    }
    {
        IOCSR_DEVICE d;
        d.iocsr_seq = {2, 0, 1, 3, 4, 5, 7, 6};
        d.leading_count = 0;
        d.iocsr = {6, 1, 9, 4, 7, 2, 8, 3};  // M + I = 9: 3 pad bits
        cases.push_back({"sequence and alignment padding", d});
    }
    {
        // Rows past the data: padding words of 0xFF; the CRC covers the header.
        IOCSR_DEVICE d;
        d.subtype = 8 * 40;
        d.padding_fill = true;
        d.crc_with_header = true;
        d.header_size = 3;
        cases.push_back({"padding rows", d});
    }
    {
        IOCSR_DEVICE d;
        d.core_words = 0;
        d.cram = CRAM_FRAME{};
        cases.push_back({"frame length of the CRAM frames", d});
    }

    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        IOCSR_RUN run(c.device);
        ASSERT_NE(run.block, nullptr);
        const REFERENCE expected(c.device, run.iocsr, run.mcu);
        ASSERT_TRUE(run.block->process(false));
        EXPECT_EQ(run.block->get_number_of_potential_frames(), expected.count);
        ASSERT_EQ(run.block->get_number_of_frames(), expected.count);
        for (uint32_t i = 0; i < expected.count; ++i) EXPECT_EQ(frame_bytes(*run.block, i), expected.frame(i)) << i;
    }
}

TEST(IocsrFrames, LayoutOfTheWorkedCases) {
    // 8 segments in 32-bit words: bit k of a core word holds segment k mod 8 at row
    // k div 8 of the word's four rows.
    IOCSR_DEVICE d;
    d.iocsr = std::vector<uint32_t>(8, 4);
    d.core_words = 1;
    IOCSR_RUN run(d);
    std::vector<uint8_t> user(4, 0);
    user[2] = 0x02;  // segment 4 (bits 16-19), its row 1
    run.block->set_data(ORBEX_DATA_CSR, user.data(), 32, nullptr);
    ASSERT_TRUE(run.block->process(false));
    ASSERT_EQ(run.block->get_number_of_frames(), 1u);
    const ORBEX_FRAME_SEGMENT* core = run.block->get_frame_at(0)->get_segment(ORBEX_SEG_CORE);
    ASSERT_EQ(core->m_size, 4u);
    EXPECT_EQ(core->m_data[1], 0x10);  // bit 1 x 8 + 4 = 12
    EXPECT_EQ(core->m_data[0] | core->m_data[2] | core->m_data[3], 0);

    // M + I = 37, sb = 4, two padding rows: frame 0 starts with 11 bytes of 0xFF.
    IOCSR_DEVICE lead;
    lead.iocsr = {37, 20, 5, 33, 1, 36, 12, 30};
    lead.leading_count = 2;
    lead.core_words = 4;
    IOCSR_RUN lead_run(lead);
    ASSERT_TRUE(lead_run.block->process(false));
    const ORBEX_FRAME_SEGMENT* first = lead_run.block->get_frame_at(0)->get_segment(ORBEX_SEG_CORE);
    EXPECT_TRUE(std::all_of(first->m_data.get(), first->m_data.get() + 11, [](uint8_t b) { return b == 0xFF; }));

    // A core size of 0 takes the CRAM frame: 10 + 2 + 1 + 1 + 1 words less 2 + 1 of this
    // block's own: 12 words.
    IOCSR_DEVICE derived;
    derived.core_words = 0;
    derived.cram = CRAM_FRAME{};
    IOCSR_RUN derived_run(derived);
    ASSERT_TRUE(derived_run.block->process(false));
    EXPECT_EQ(derived_run.block->get_frame_at(0)->get_segment_size(ORBEX_SEG_CORE), 48u);
}

// The subtype is taken up to the description's ceiling of 2^24 (larger ones are refused
// before any frame is built, see the allocation-bound tests); the frames it then gives
// are counted but need not be built.
TEST(IocsrFrames, SubtypeAtTheCeilingIsCounted) {
    IOCSR_DEVICE d;
    d.subtype = 1u << 24;
    IOCSR_RUN run(d);
    ASSERT_NE(run.block, nullptr);
    // S = 8, sb = 4, C = 2, M = 0, I = 12, no lead padding: (2^21 + 12 + 8 - 1) / 8.
    EXPECT_EQ(run.block->get_number_of_potential_frames(), 262146u);
}

TEST(IocsrFrames, RangeIsTheOverwriteCountAndNothingElse) {
    IOCSR_DEVICE d;
    d.subtype = 8 * 40;  // 40 further rows: 7 frames of 8 rows
    d.core_words = 2;
    IOCSR_RUN run(d);
    const REFERENCE expected(d, run.iocsr, run.mcu);
    ASSERT_EQ(expected.count, 7u);

    // The generator's first and last frame options do not narrow the frames.
    run.gen->get_mgr_param()->first_frame[DEVDB_BLOCK_IOCSR] = 2;
    run.gen->get_mgr_param()->last_frame[DEVDB_BLOCK_IOCSR] = 4;
    ASSERT_TRUE(run.block->process(false));
    EXPECT_EQ(run.block->get_number_of_frames(), 7u);

    struct CASE {
        uint32_t overwrite;
        uint32_t frames;
    };
    for (const CASE& c : {CASE{3, 3}, CASE{0, 7}, CASE{7, 7}, CASE{9, 7}}) {
        run.block->overwrite_frame_count(c.overwrite);
        ASSERT_TRUE(run.block->process(false));
        ASSERT_EQ(run.block->get_number_of_frames(), c.frames) << c.overwrite;
        // Cut or not, only frame 6 carries the WRITE_LAST_FRAME code.
        for (uint32_t i = 0; i < c.frames; ++i) EXPECT_EQ(frame_bytes(*run.block, i), expected.frame(i));
    }

    // Partial builds append the frames asked for, from the data the last process merged.
    run.block->overwrite_frame_count(0);
    ASSERT_TRUE(run.block->process(false));
    ASSERT_TRUE(run.block->partial_process(5, 6));
    ASSERT_EQ(run.block->get_number_of_frames(), 9u);
    EXPECT_EQ(frame_bytes(*run.block, 7), expected.frame(5));
    EXPECT_EQ(frame_bytes(*run.block, 8), expected.frame(6));
    EXPECT_FALSE(run.block->partial_process(0, 7));
    EXPECT_EQ(run.block->get_number_of_frames(), 9u);
}

TEST(IocsrFrames, NothingIsBuiltBeforeTheDataIsMerged) {
    IOCSR_DEVICE d;
    d.iocsr = rising(32, 2, 9);
    d.mcu = rising(32, 1, 5);
    IOCSR_RUN run(d);
    EXPECT_TRUE(run.block->partial_process(0, 0));
    EXPECT_EQ(run.block->get_number_of_frames(), 0u);
}

TEST(IocsrData, FaultsAreInternalErrors) {
    IOCSR_DEVICE d;
    d.iocsr = rising(32, 2, 9);
    d.mcu = rising(32, 1, 5);
    const uint32_t iocsr_bits = static_cast<uint32_t>(sum(d.iocsr));
    const uint32_t mcu_bits = static_cast<uint32_t>(sum(d.mcu));
    struct CASE {
        const char* expected;
        bool iocsr_data;
        uint32_t iocsr_size;
        bool mcu_data;
        uint32_t mcu_size;
    };
    const CASE cases[] = {
        {"user_iocsr_size == m_pcf_iocsr_size", true, iocsr_bits + 1, true, mcu_bits},
        {"user_mcu_size == m_pcf_mcu_size", true, iocsr_bits, true, mcu_bits - 1},
        // The sizes right, a slot without its data.
        {"user_iocsr_size > 0 && cff_user_data != NULL", false, iocsr_bits, true, mcu_bits},
        {"mcu_user_data != NULL", true, iocsr_bits, false, mcu_bits},
    };
    for (const CASE& c : cases) {
        IOCSR_RUN run(d);
        run.block->set_data(ORBEX_DATA_CSR, c.iocsr_data ? run.iocsr.data() : nullptr, c.iocsr_size, nullptr);
        run.block->set_data(ORBEX_DATA_MCU, c.mcu_data ? run.mcu.data() : nullptr, c.mcu_size, nullptr);
        EXPECT_EQ(internal_error_text([&] { run.block->process(false); }), c.expected);
    }

    // The MCU data a partial build reads must still be the size the process merged with.
    IOCSR_RUN run(d);
    ASSERT_TRUE(run.block->process(false));
    run.block->set_data(ORBEX_DATA_MCU, run.mcu.data(), mcu_bits - 8, nullptr);
    EXPECT_EQ(internal_error_text([&] { run.block->partial_process(0, 0); }), "user_mcu_size == m_pcf_mcu_size");
}

TEST(IocsrDescription, FaultsAreInternalErrors) {
    struct CASE {
        const char* expected;
        void (*change)(IOCSR_DEVICE&);
    };
    const CASE at_load[] = {
        {"pcf_mcu_segments == 0 || pcf_mcu_segments == CONTROL_BLOCK_DATA_WIDTH_32",
         [](IOCSR_DEVICE& d) { d.mcu = std::vector<uint32_t>(16, 1); }},
        {"pcf_iocsr_segments > 0 && (pcf_iocsr_segments % 8) == 0",
         [](IOCSR_DEVICE& d) { d.iocsr = std::vector<uint32_t>(12, 1); }},
        {"pcf_iocsr_segments > 0 && (pcf_iocsr_segments % 8) == 0",
         [](IOCSR_DEVICE& d) {
             d.iocsr.clear();
             d.leading_count = 0;  // a device names at least one parameter
         }},
        {"(config_data_width % pcf_iocsr_segments) == 0 && pcf_iocsr_segments <= config_data_width",
         [](IOCSR_DEVICE& d) { d.iocsr = std::vector<uint32_t>(24, 1); }},
        {"(config_data_width % pcf_iocsr_segments) == 0 && pcf_iocsr_segments <= config_data_width",
         [](IOCSR_DEVICE& d) { d.iocsr = std::vector<uint32_t>(64, 1); }},
        {"pcf_mcu_segments == 0 || pcf_mcu_segments == pcf_iocsr_segments",
         [](IOCSR_DEVICE& d) { d.mcu = std::vector<uint32_t>(32, 1); }},
        {"position < count && !taken[position]", [](IOCSR_DEVICE& d) { d.iocsr_seq = {0, 1, 2, 3, 4, 5, 6, 8}; }},
        {"position < count && !taken[position]", [](IOCSR_DEVICE& d) { d.iocsr_seq = {0, 1, 2, 3, 4, 5, 6, 6}; }},
        {"position < count && !taken[position]",
         [](IOCSR_DEVICE& d) {
             d.iocsr = std::vector<uint32_t>(32, 1);
             d.mcu = std::vector<uint32_t>(32, 1);
             d.mcu_seq = {1};  // the missing positions read as 0
         }},
        {"cram_block != NULL", [](IOCSR_DEVICE& d) { d.core_words = 0; }},
        {"core_size > 0",
         [](IOCSR_DEVICE& d) {
             d.core_words = 0;
             d.cram = CRAM_FRAME{.parallel_frame_size = 0, .rbf_padding = 0};  // 3 words, as many as our own
         }},
        {"cram_frame_words >= frame_words && core_size <= 0xFFFFFFFF",
         [](IOCSR_DEVICE& d) {
             d.core_words = 0;
             d.header_size = 5;
             d.cram = CRAM_FRAME{.parallel_frame_size = 0, .rbf_padding = 0};
         }},
    };
    for (const CASE& c : at_load) {
        SCOPED_TRACE(c.expected);
        IOCSR_DEVICE device;
        c.change(device);
        EXPECT_EQ(internal_error_text([&] { IOCSR_RUN run(device); }), c.expected);
    }

    const CASE at_build[] = {
        {"instruction != NULL", [](IOCSR_DEVICE& d) { d.write_last = false; }},
        {"header_size >= 2", [](IOCSR_DEVICE& d) { d.header_size = 1; }},
        {"config_width_bytes >= 4", [](IOCSR_DEVICE& d) { d.width = 8; }},
        {"lead_padding_bytes <= core_bytes",
         [](IOCSR_DEVICE& d) {
             d.leading_count = 2;  // 11 bytes of padding in a core of 4
             d.iocsr = {37, 20, 5, 33, 1, 36, 12, 30};
             d.core_words = 1;
         }},
    };
    for (const CASE& c : at_build) {
        SCOPED_TRACE(c.expected);
        IOCSR_DEVICE device;
        c.change(device);
        IOCSR_RUN run(device);
        ASSERT_NE(run.block, nullptr);
        EXPECT_EQ(internal_error_text([&] { run.block->process(false); }), c.expected);
    }
}

TEST(IocsrDescription, MCUSegmentsNeedOneWordBitEach) {
    // A 64-bit word would give word bits 32 to 63 MCU segments that do not exist.
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::set_config_width(gen, 64);
    ORBEX_DBLOCK block(DEVDB_BLOCK_IOCSR, &gen);
    block.set_frame_info(new FRAME_INFO{.frame_type = DEVDB_FRAME_IOCSR, .header_size = 2, .core_size = 1});
    std::vector<std::unique_ptr<DEVDB_PARAMETER>> records;
    for (uint32_t type : {DEVDB_PARAMETER_IOCSR_CFF, DEVDB_PARAMETER_MCU_CFF}) {
        auto& record = records.emplace_back(std::make_unique<DEVDB_PARAMETER>(type, 0, 32));
        for (uint32_t i = 0; i < 32; ++i) record->add_element(1, i);
        block.block_config()->add_param(record.get());
    }
    EXPECT_EQ(internal_error_text([&] { block.init_frame_mgr(); }),
              "pcf_mcu_segments == 0 || pcf_mcu_segments == config_data_width");
}

}  // namespace
