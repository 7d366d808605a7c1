/*
 * Checks ORBEX_DBLOCK on its own, with no frame manager: construction against a generator, the
 * frame description it takes over, the per-type data slots it borrows, custom frame sizes and
 * one-per-type instructions, then the frame list and the byte views built from it. frame_of builds
 * frames from kind/byte pairs, and tagged_frame marks each frame with one core byte so that
 * frame_tags can read the list order back. The Dblock fixture holds a generator and a CRAM block
 * pointing at it. DblockFrames adds three fixed frames in SetUp, which the size, read, update and
 * dump tests share. Failing checks are caught with internal_error_text and compared with the text
 * of the condition that failed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_block_records.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// A frame of the given segments, each filled with its bytes.
std::unique_ptr<ORBEX_FRAME> frame_of(std::vector<std::pair<ORBEX_FRAME_SEGMENT_KIND, std::vector<uint8_t>>> pieces) {
    // Segments are added in the order given, so a frame's serialised bytes follow the vector's
    // order; DblockFrames relies on this.
    auto frame = std::make_unique<ORBEX_FRAME>();
    for (auto& [kind, bytes] : pieces) {
        // Each segment gets its own heap copy of the bytes, and the moved unique_ptr hands that
        // array to the segment.
        auto data = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.get());
        frame->add_segment(
            std::make_unique<ORBEX_FRAME_SEGMENT>(kind, static_cast<uint32_t>(bytes.size()), std::move(data)));
    }
    return frame;
}

// A frame whose single core byte tells frames apart.
ORBEX_FRAME* tagged_frame(uint8_t tag) {
    // The frame is returned as a raw pointer, the form that add_frame and insert_frame_at_end
    // take.
    return frame_of({{ORBEX_SEG_CORE, {tag}}}).release();
}

// Reads byte 0 of each frame's core segment in list order, so every frame must have a non-empty
// core, as frames from tagged_frame do.
std::vector<uint8_t> frame_tags(const ORBEX_DBLOCK& block) {
    std::vector<uint8_t> tags;
    for (uint32_t i = 0; i < const_cast<ORBEX_DBLOCK&>(block).get_number_of_frames(); ++i) {
        tags.push_back(block.get_frame_at(i)->get_segment(ORBEX_SEG_CORE)->m_data[0]);
    }
    return tags;
}

// gen is declared before block, so it is built first and destroyed last, and it outlives the block
// that points at it.
class Dblock : public ::testing::Test {
protected:
    ORBEX_GEN gen;
    ORBEX_DBLOCK block{DEVDB_BLOCK_CRAM, &gen};
};

TEST_F(Dblock, ConstructionNeedsAGenerator) {
    // A null generator is refused at construction with the text of the failed check.
    EXPECT_EQ(internal_error_text([] { ORBEX_DBLOCK orphan(DEVDB_BLOCK_CRAM, nullptr); }), "parent != nullptr");

    EXPECT_EQ(block.block_type(), static_cast<uint32_t>(DEVDB_BLOCK_CRAM));
    EXPECT_EQ(block.get_parent(), &gen);
    // A block made with a generator starts with an empty configuration, no frame manager and
    // is_advanced_s4 false.
    ASSERT_NE(block.block_config(), nullptr);
    EXPECT_EQ(block.block_config()->number_of_params(), 0u);
    EXPECT_FALSE(block.is_advanced_s4());
    EXPECT_EQ(block.frame_mgr(), nullptr);

    // The default constructor gives a block with no configuration and no parent, and it reports
    // is_advanced_s4 true.
    ORBEX_DBLOCK bare;
    EXPECT_EQ(bare.block_config(), nullptr);
    EXPECT_EQ(bare.get_parent(), nullptr);
    EXPECT_TRUE(bare.is_advanced_s4());
}

TEST_F(Dblock, FrameTypeComesFromTheFrameDescription) {
    // Without a description the block answers like every block without frames.
    EXPECT_EQ(block.frame_type(), 28u);
    ORBEX_DBLOCK bare;
    EXPECT_EQ(bare.frame_type(), 28u);

    // The block takes over each new description and deletes the one it holds last; the one
    // it replaces is not deleted, so the caller that replaced it still reads and frees it.
    auto* first = new FRAME_INFO{DEVDB_FRAME_TK_CRAM};
    block.set_frame_info(first);
    EXPECT_EQ(block.frame_info(), first);
    block.set_frame_info(new FRAME_INFO{DEVDB_FRAME_TK_ERAM});
    // The test deletes the first description itself once the second has replaced it; the block
    // deletes only the one it still holds.
    const std::unique_ptr<FRAME_INFO> replaced(first);
    EXPECT_EQ(replaced->frame_type, static_cast<uint32_t>(DEVDB_FRAME_TK_CRAM));
    EXPECT_EQ(block.frame_type(), static_cast<uint32_t>(DEVDB_FRAME_TK_ERAM));

    // Handing back the description the block holds changes nothing.
    block.set_frame_info(block.frame_info());
    EXPECT_EQ(block.frame_type(), static_cast<uint32_t>(DEVDB_FRAME_TK_ERAM));
}

TEST_F(Dblock, DataSlotsAreBorrowed) {
    // Each slot gets its own buffer: slot `type` holds type+1 bytes of value `type` and declares
    // size 100+type. For example, slot 2 holds three bytes of 2 and declares 102. The declared
    // size is deliberately not the buffer length, so the check shows that the size is stored as
    // given and slots are not mixed up.
    std::vector<uint8_t> buffers[ORBEX_BLOCK_DATA_TYPE_COUNT];
    uint8_t seconds[ORBEX_BLOCK_DATA_TYPE_COUNT] = {};
    for (uint32_t type = 0; type < ORBEX_BLOCK_DATA_TYPE_COUNT; ++type) {
        buffers[type].assign(type + 1, static_cast<uint8_t>(type));
        block.set_data(static_cast<ORBEX_BLOCK_DATA_TYPE>(type), buffers[type].data(), 100 + type, &seconds[type]);
    }
    for (uint32_t type = 0; type < ORBEX_BLOCK_DATA_TYPE_COUNT; ++type) {
        const auto slot = static_cast<ORBEX_BLOCK_DATA_TYPE>(type);
        EXPECT_EQ(block.get_user_data(slot), buffers[type].data()) << type;
        EXPECT_EQ(block.get_user_second_data(slot), &seconds[type]) << type;
        EXPECT_EQ(block.get_user_data_size(slot), 100 + type) << type;
    }
    // The slot keeps the caller's pointer: later changes to the buffer are what the block reads.
    buffers[ORBEX_DATA_ERAM][0] = 0xAB;
    EXPECT_EQ(block.get_user_data(ORBEX_DATA_ERAM)[0], 0xAB);
}

TEST_F(Dblock, SlotTypePastTheLastIsAnInternalError) {
    // ORBEX_BLOCK_DATA_TYPE_COUNT is the first value past the valid slot types, and all four
    // accessors refuse it with the same condition text.
    const auto past = static_cast<ORBEX_BLOCK_DATA_TYPE>(ORBEX_BLOCK_DATA_TYPE_COUNT);
    uint8_t byte = 0;
    const std::vector<std::function<void()>> calls = {
        [&] { block.set_data(past, &byte, 1, nullptr); },
        [&] { block.get_user_data(past); },
        [&] { block.get_user_second_data(past); },
        [&] { block.get_user_data_size(past); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(internal_error_text(calls[i]), "type < ORBEX_BLOCK_DATA_TYPE_COUNT") << i;
    }
}

TEST_F(Dblock, SizeWithoutABufferIsKeptAsANewImage) {
    uint8_t byte = 0x5A;
    const ORBEX_BLOCK_DATA_TYPE slots[] = {ORBEX_DATA_MCU, ORBEX_DATA_CRAM, ORBEX_DATA_IO_AHB};
    // The sizes include 1 and the largest uint32_t, so the size is kept exactly as given even with
    // no buffer to check it against.
    const uint32_t sizes[] = {8, 1, 0xFFFFFFFF};
    for (size_t i = 0; i < std::size(slots); ++i) {
        block.set_data(slots[i], &byte, 8, &byte);
        // Reading the generation after a first call that has a buffer lets the test see that the
        // null-buffer call advances it by exactly one.
        const uint64_t generation = block.get_user_data_generation(slots[i]);
        block.set_data(slots[i], nullptr, sizes[i], nullptr);
        // The slot holds no image, the size as given, and counts as handed again.
        EXPECT_EQ(block.get_user_data(slots[i]), nullptr) << i;
        EXPECT_EQ(block.get_user_second_data(slots[i]), nullptr) << i;
        EXPECT_EQ(block.get_user_data_size(slots[i]), sizes[i]) << i;
        EXPECT_EQ(block.get_user_data_generation(slots[i]), generation + 1) << i;
    }
    // No buffer and no size empties a slot.
    block.set_data(ORBEX_DATA_MCU, nullptr, 0, nullptr);
    EXPECT_EQ(block.get_user_data(ORBEX_DATA_MCU), nullptr);
    EXPECT_EQ(block.get_user_data_size(ORBEX_DATA_MCU), 0u);
}

TEST_F(Dblock, OnlyABufferDeclaredEmptyWhereDataIsExpectedIsRefused) {
    uint8_t byte = 0x5A;
    struct CASE {
        const char* name;
        const uint8_t* data;
        uint32_t size;
        uint64_t expected;
        std::optional<std::string> refusal;
    };
    // ORBEX_DATA_CRAM appears as slot 0 in the refusal text, which names the block, the slot, the
    // expected count and the unit passed in.
    const CASE cases[] = {
        {"a buffer of size 0", &byte, 0, 4096,
         "CRAM block: slot 0 holds a buffer with a declared size of 0, where the block's data takes 4096 bits"},
        {"no buffer and size 0", nullptr, 0, 4096, std::nullopt},
        {"no buffer and a size", nullptr, 4096, 4096, std::nullopt},
        {"a buffer of another size", &byte, 8, 4096, std::nullopt},
        {"nothing expected", &byte, 0, 0, std::nullopt},
    };
    for (const CASE& c : cases) {
        // Every case overwrites the same slot, so each refusal depends only on that case's data,
        // size and expected count.
        block.set_data(ORBEX_DATA_CRAM, c.data, c.size, nullptr);
        EXPECT_EQ(block.empty_buffer_refusal(ORBEX_DATA_CRAM, c.expected, "bits"), c.refusal) << c.name;
    }
}

TEST_F(Dblock, DataFilesAccumulate) {
    // Paths are appended in call order whatever the slot, and the returned list does not record
    // the slot.
    block.set_data_from_file(ORBEX_DATA_CRAM, "a.bin");
    block.set_data_from_file(ORBEX_DATA_IO_AHB, "b.bin");
    EXPECT_EQ(block.get_user_datafile(), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(Dblock, CustomFrameSizesAreCopiedAndCanBeRemoved) {
    uint32_t sizes[] = {10, 20, 30};
    block.set_custom_frame_sizes(sizes, 3);
    // Changing the caller's array after the call leaves the block's first size at 10, which shows
    // that the sizes were copied.
    sizes[0] = 99;
    ASSERT_TRUE(block.is_custom());
    EXPECT_EQ(block.num_custom_frames(), 3u);
    EXPECT_EQ(block.custom_frame_sizes()[0], 10u);

    // A count of 0 removes the custom sizes, and the pointer then reads null.
    block.set_custom_frame_sizes(sizes, 0);
    EXPECT_FALSE(block.is_custom());
    EXPECT_EQ(block.custom_frame_sizes(), nullptr);

    block.set_custom_frame_sizes(sizes, 2);
    // A null array with a nonzero count also leaves the block not custom.
    block.set_custom_frame_sizes(nullptr, 2);
    EXPECT_FALSE(block.is_custom());
}

TEST_F(Dblock, InstructionsOnePerTypeFirstStays) {
    DEVDB_INSTRUCTION first(DEVDB_INSTRUCTION_FIRST_FRAME, 0x11, false, 0, false, 0, false);
    DEVDB_INSTRUCTION second(DEVDB_INSTRUCTION_FIRST_FRAME, 0x22, false, 0, false, 0, false);
    // One condition text covers three refusals: a type past the last, a null instruction, and a
    // type already set. The block keeps the pointer it was given, so get_instruction returns
    // &first.
    const std::string set_text =
        "type < DEVDB_INSTRUCTION_MAX && instruction != nullptr && m_instructions[static_cast<DWORD>(type)] == nullptr";

    EXPECT_EQ(block.get_instruction(DEVDB_INSTRUCTION_FIRST_FRAME), nullptr);
    block.set_instruction(DEVDB_INSTRUCTION_FIRST_FRAME, &first);
    EXPECT_EQ(internal_error_text([&] { block.set_instruction(DEVDB_INSTRUCTION_FIRST_FRAME, &second); }), set_text);
    EXPECT_EQ(block.get_instruction(DEVDB_INSTRUCTION_FIRST_FRAME), &first);

    EXPECT_EQ(internal_error_text([&] { block.set_instruction(DEVDB_INSTRUCTION_LAST_FRAME, nullptr); }), set_text);
    // Type 17 is refused and type 16 is accepted by both calls, so 16 is the last valid
    // instruction type.
    EXPECT_EQ(internal_error_text([&] { block.set_instruction(17, &second); }), set_text);
    EXPECT_EQ(internal_error_text([&] { block.get_instruction(17); }), "type < DEVDB_INSTRUCTION_MAX");
    block.set_instruction(16, &second);
    EXPECT_EQ(block.get_instruction(16), &second);
}

TEST_F(Dblock, InsertFrameAtEnd) {
    struct CASE {
        uint32_t count_from_end;
        bool inserted;
        std::vector<uint8_t> tags;
    };
    // count_from_end n places the frame before the last n frames. With frames 1 and 2, n=0
    // appends, n=1 puts it between them, n=2 puts it first, and n=3 exceeds the two frames and
    // returns false.
    const CASE cases[] = {
        {0, true, {1, 2, 9}},  // appends
        {1, true, {1, 9, 2}},  // before the last frame
        {2, true, {9, 1, 2}},  // n equal to the count: first
        {3, false, {1, 2}},    // past the count: refused, the frame stays the caller's
    };
    for (const CASE& c : cases) {
        // A fresh target for each case, so every case starts from frames 1 and 2.
        ORBEX_DBLOCK target(DEVDB_BLOCK_CRAM, &gen);
        target.add_frame(tagged_frame(1));
        target.add_frame(tagged_frame(2));
        std::unique_ptr<ORBEX_FRAME> frame(tagged_frame(9));
        const bool inserted = target.insert_frame_at_end(frame.get(), c.count_from_end);
        // Only on success does the block own the frame; on refusal the unique_ptr still deletes
        // it.
        if (inserted) (void)frame.release();
        EXPECT_EQ(inserted, c.inserted) << c.count_from_end;
        EXPECT_EQ(frame_tags(target), c.tags) << c.count_from_end;
    }
}

TEST_F(Dblock, FrameListOwnershipAndBounds) {
    // A null frame is an internal error, while a bad index below is a std::out_of_range exception.
    EXPECT_EQ(internal_error_text([&] { block.add_frame(nullptr); }), "frame != nullptr");
    EXPECT_THROW(block.get_frame_at(0), std::out_of_range);
    block.add_frame(tagged_frame(1));
    block.add_frame(tagged_frame(2));
    EXPECT_EQ(block.get_frame_at(1)->get_segment(ORBEX_SEG_CORE)->m_data[0], 2);
    EXPECT_THROW(block.get_frame_at(2), std::out_of_range);
    // clear_frames empties the list. The frames it held were handed over through add_frame.
    block.clear_frames();
    EXPECT_EQ(block.get_number_of_frames(), 0u);
}

// Frame 0: header AA BB, core 01 02 03. Frame 1: core C1 C2 and padding FF.
// Frame 2: a header without core.
class DblockFrames : public Dblock {
protected:
    void SetUp() override {
        block.add_frame(frame_of({{ORBEX_SEG_HEADER, {0xAA, 0xBB}}, {ORBEX_SEG_CORE, {0x01, 0x02, 0x03}}}).release());
        block.add_frame(frame_of({{ORBEX_SEG_CORE, {0xC1, 0xC2}}, {ORBEX_SEG_PADDING, {0xFF}}}).release());
        block.add_frame(frame_of({{ORBEX_SEG_HEADER, {0x5A}}}).release());
    }
};

TEST_F(DblockFrames, SizesAndSerialisedBytes) {
    // A frame's size adds up all its segments: frame 0 is 2 header + 3 core = 5. An index past the
    // last frame reads 0 instead of failing. The block size is 5 + 3 + 1 = 9.
    EXPECT_EQ(block.get_frame_size(0), 5u);
    EXPECT_EQ(block.get_frame_size(3), 0u);
    EXPECT_EQ(block.get_block_size(), 9u);

    // The buffer is pre-filled with 0xEE, so the check shows that get_frame_data writes only the
    // frame's 3 bytes and returns that count.
    std::vector<uint8_t> buf(8, 0xEE);
    EXPECT_EQ(block.get_frame_data(1, buf.data()), 3u);
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xC1, 0xC2, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(block.get_frame_data(3, buf.data()), 0u);

    // read_block_data writes the frames back to back in list order, each frame's segments in the
    // order they were added.
    std::vector<uint8_t> all(block.get_block_size());
    block.read_block_data(all.data());
    EXPECT_EQ(all, (std::vector<uint8_t>{0xAA, 0xBB, 0x01, 0x02, 0x03, 0xC1, 0xC2, 0xFF, 0x5A}));
    // Nine bytes have nowhere to go without a destination.
    EXPECT_EQ(internal_error_text([&] { block.read_block_data(nullptr); }), "dest != nullptr");

    // The pointer is the frame's first segment, whatever its kind.
    EXPECT_EQ(block.get_frame_data_ptr(0)[0], 0xAA);
    EXPECT_EQ(block.get_frame_data_ptr(1)[0], 0xC1);
    EXPECT_EQ(block.get_frame_data_ptr(3), nullptr);
}

TEST_F(DblockFrames, SingleBytesAreCoreBytes) {
    struct CASE {
        uint32_t index, position;
        bool found;
        uint8_t value;
    };
    // Positions index the core segment alone: in frame 0, position 0 is 0x01 although frame byte 0
    // is header 0xAA, and position 3 misses even though the frame is 5 bytes long.
    const CASE cases[] = {
        {0, 0, true, 0x01},                    // position counts in the core, not the frame
        {0, 2, true, 0x03}, {0, 3, false, 0},  // inside the frame, past its core
        {0, 5, false, 0},                      // past the frame
        {1, 1, true, 0xC2}, {3, 0, false, 0},  // no such frame
    };
    for (const CASE& c : cases) {
        uint8_t value = 0;
        // After a miss, value reads 0.
        EXPECT_EQ(block.get_frame_single_byte(c.index, c.position, value), c.found) << c.index << "/" << c.position;
        EXPECT_EQ(value, c.value) << c.index << "/" << c.position;
    }
    uint8_t value = 0;
    // Frame 2 exists but has no core. That is an internal error for get_frame_single_byte, whereas
    // update_frame_data returns false for it.
    EXPECT_EQ(internal_error_text([&] { block.get_frame_single_byte(2, 0, value); }), "seg != nullptr");
}

TEST_F(DblockFrames, UpdatesWriteCoreBytes) {
    // Position 1 is core byte 0x02, which becomes 0x77; the read-back below shows the header and
    // the other core bytes unchanged.
    EXPECT_TRUE(block.update_frame_data(0, 1, 0x77));
    EXPECT_FALSE(block.update_frame_data(0, 4, 0x77));  // inside the frame, past its core
    EXPECT_FALSE(block.update_frame_data(0, 5, 0x77));
    EXPECT_FALSE(block.update_frame_data(3, 0, 0x77));
    EXPECT_FALSE(block.update_frame_data(2, 0, 0x77));  // no core at all
    std::vector<uint8_t> buf(5);
    block.get_frame_data(0, buf.data());
    EXPECT_EQ(buf, (std::vector<uint8_t>{0xAA, 0xBB, 0x01, 0x77, 0x03}));
}

// Dumps the block in hex to a temporary file through korlan_ofstream, then reads the whole file
// back and removes it before returning the text.
std::string dump_of(ORBEX_DBLOCK& block, const std::string& name) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
    {
        // The inner scope ends the stream before the file is opened for reading.
        korlan_ofstream out;
        out.open(path, std::ios_base::out, korlan_ofstream::SHARE_DENY_NONE);
        block.dump(out, ORBEX_OUTPUT_HEX);
        out.close();
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
}

TEST_F(DblockFrames, DumpNamesEachFrame) {
    const std::string text = dump_of(block, "dblock_dump.txt");
    // Each frame's bytes go out two per line, each pair written in reverse order, and a frame's
    // odd last byte stands alone. The first line of a frame carries the block name, index and byte
    // count: frame 0 gives BBAA, 0201, 03.
    EXPECT_EQ(text,
              "BBAA\t// CRAM - Index 0 - 5 Bytes\n0201\n03\n"
              "C2C1\t// CRAM - Index 1 - 3 Bytes\nFF\n"
              "5A\t// CRAM - Index 2 - 1 Bytes\n");
}

TEST_F(Dblock, DumpWithoutFramesWritesNothing) {
    // With no frames the dump writes nothing, not even a frame comment.
    EXPECT_EQ(dump_of(block, "dblock_empty_dump.txt"), "");
}

}  // namespace
