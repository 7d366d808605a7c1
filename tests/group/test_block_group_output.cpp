/*
 * Exercises how a block group reports its output: the descriptor, the full size and the group data
 * built from each DC thread's compressed stream. The fixture reaches into the group through the
 * test-access type, turns compression on and gives each thread a patterned stream together with a
 * page count. The expected layouts are written out in full, and they show the threads taking turns
 * one 4096-byte page at a time. Each misuse has to raise its internal error before any byte is
 * written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orbex/group/orbex_block_group.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/tk_group.h"

namespace {

using ACCESS = ORBEX_BLOCK_GROUP_TEST_ACCESS;

// Fill value for output bytes that the code under test must not write.
constexpr uint8_t UNTOUCHED = 0xEE;

class GroupOutput : public ::testing::Test {
protected:
    // Compression starts on because get_group_data copies nothing without it; tests that need the
    // other mode clear the flag themselves.
    GroupOutput() : group_(&top_.gen) { ACCESS::compress_flag(group_) = 1; }

    // Thread t holds a compressed stream of `size` bytes (byte i = t * 0x80 + i mod 127)
    // spread over `pages` pages as the descriptor counted them.
    void set_thread(uint32_t t, uint32_t size, uint32_t pages) {
        ORBEX_DC_THREAD& dc = ACCESS::thread(group_, t);
        std::unique_ptr<uint8_t[]>& stream = ACCESS::comp_buffer(dc.deflate());
        // Capacity is size + 8, so the stream fits. A test below lowers the capacity under the
        // size to provoke the "no compressed stream" error.
        stream = std::make_unique<uint8_t[]>(size + 8);
        for (uint32_t i = 0; i < size; ++i) stream[i] = stream_byte(t, i);
        ACCESS::comp_capacity(dc.deflate()) = size + 8;
        ACCESS::comp_size(dc.deflate()) = size;
        dc.set_thread_size(size);
        ACCESS::pages(group_)[t] = pages;
    }
    // Thread 0 bytes run 0..126 and thread 1 bytes run 128..254, so a copy taken from the wrong
    // thread shows up in the compare.
    static uint8_t stream_byte(uint32_t t, uint64_t i) { return static_cast<uint8_t>(t * 0x80 + i % 127); }

    TK_GROUP_GEN top_;
    ORBEX_MBLOCK_GROUP group_;
};

TEST_F(GroupOutput, DescriptorSizeAndCopy) {
    // The loop below expects descriptor byte i to equal i.
    ACCESS::set_descriptor(group_, 40);
    EXPECT_EQ(group_.get_group_descriptor_size(), 40u);

    std::vector<uint8_t> out(48, UNTOUCHED);
    group_.get_group_descriptor_data(out.data(), 40);
    for (uint32_t i = 0; i < 40; ++i) EXPECT_EQ(out[i], i);
    // The copy stops at the requested count, so the first byte past it keeps the fill.
    EXPECT_EQ(out[40], UNTOUCHED);

    std::vector<uint8_t> part(8, UNTOUCHED);
    group_.get_group_descriptor_data(part.data(), 3);
    EXPECT_EQ(part, (std::vector<uint8_t>{0, 1, 2, UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}));

    // A null buffer is accepted only when zero bytes are asked for.
    group_.get_group_descriptor_data(nullptr, 0);
    EXPECT_EQ(internal_error_text([&] { group_.get_group_descriptor_data(out.data(), 41); }),
              "bytes <= m_DescriptorSize");
    EXPECT_EQ(internal_error_text([&] { group_.get_group_descriptor_data(nullptr, 1); }),
              "Invalid parameter: a null buffer for 1 bytes of the group descriptor");
}

TEST_F(GroupOutput, FullSizeCountsEveryPageWhole) {
    ACCESS::set_descriptor(group_, 100);
    set_thread(0, 5000, 2);
    set_thread(1, 100, 1);
    // Pages count whole: 100 descriptor bytes + (2 + 1) pages × 4096 = 12388. Thread 0's 5000
    // bytes take exactly its two counted pages.
    EXPECT_EQ(group_.get_group_full_size(), 100u + 12288u);
    // Without compression the pages of the uncompressed sizes still count.
    ACCESS::compress_flag(group_) = 0;
    EXPECT_EQ(group_.get_group_full_size(), 100u + 12288u);
    // A total past 32 bits is refused rather than wrapped.
    ACCESS::pages(group_)[0] = 0x80000;
    ACCESS::pages(group_)[1] = 0x80000;
    EXPECT_EQ(internal_error_text([&] { group_.get_group_full_size(); }), "group size (4294967396) exceeds 32 bits");
}

TEST_F(GroupOutput, PagesAlternateBetweenThreads) {
    // One copy of the expected layout: output position, thread, stream offset, bytes.
    struct COPY {
        uint64_t position;
        uint32_t thread;
        uint64_t offset;
        uint64_t bytes;
    };
    struct CASE {
        const char* name;
        uint32_t size0, pages0, size1, pages1;
        std::vector<COPY> copies;
    };
    const CASE cases[] = {
        {"long and short", 5000, 2, 100, 1, {{0, 0, 0, 4096}, {4096, 1, 0, 100}, {8192, 0, 4096, 904}}},
        {"thread 0 idle", 0, 0, 6000, 2, {{0, 1, 0, 4096}, {4096, 1, 4096, 1904}}},
        {"thread 1 longer",
         4096,
         1,
         8193,
         3,
         {{0, 0, 0, 4096}, {4096, 1, 0, 4096}, {8192, 1, 4096, 4096}, {12288, 1, 8192, 1}}},
        {"one short page each", 10, 1, 10, 1, {{0, 0, 0, 10}, {4096, 1, 0, 10}}},
        // The walk follows the descriptor's page counts.
        {"pages fewer than the stream", 5000, 1, 0, 0, {{0, 0, 0, 4096}}},
        {"nothing", 0, 0, 0, 0, {}},
    };
    for (const CASE& c : cases) {
        set_thread(0, c.size0, c.pages0);
        set_thread(1, c.size1, c.pages1);
        // 16 bytes past the pages check that nothing is written beyond them.
        const size_t room = (uint64_t{c.pages0} + c.pages1) * 4096 + 16;
        std::vector<uint8_t> out(room, UNTOUCHED);
        // Trace of "long and short": thread 0 page 0 lands at 0, thread 1's only page at 4096 (100
        // bytes), and thread 0's second page at 8192 with 5000 − 4096 = 904 bytes.
        group_.get_group_data(out.data(), static_cast<uint32_t>(room));

        // Copies land where listed; every other byte of the pages reads as zero, the
        // rest of the last partial page too; past the pages the buffer is left alone.
        const uint64_t page_bytes = (uint64_t{c.pages0} + c.pages1) * 4096;
        std::vector<uint8_t> expected(room, UNTOUCHED);
        // The pages read as zero wherever no copy lands.
        std::fill(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(page_bytes), 0);
        for (const COPY& copy : c.copies) {
            for (uint64_t i = 0; i < copy.bytes; ++i)
                expected[copy.position + i] = stream_byte(copy.thread, copy.offset + i);
        }
        EXPECT_EQ(out, expected) << c.name;
    }
}

// With compression off, nothing is written even into a buffer large enough for all three pages.
TEST_F(GroupOutput, NothingIsCopiedWithoutCompression) {
    set_thread(0, 5000, 2);
    set_thread(1, 100, 1);
    ACCESS::compress_flag(group_) = 0;
    std::vector<uint8_t> out(3 * 4096, UNTOUCHED);
    group_.get_group_data(out.data(), static_cast<uint32_t>(out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(3 * 4096, UNTOUCHED));
    // Null with zero bytes is also accepted in this mode.
    group_.get_group_data(nullptr, 0);
}

// Misuse of get_group_data: the call and its internal error; nothing is copied before
// the error. The two pages and the partial page of "long and short" take 3 x 4096 bytes.
TEST_F(GroupOutput, BuffersAreCheckedBeforeAnyCopy) {
    // setup, when set, corrupts the group after the threads are built; error is the expected
    // internal-error text.
    struct CASE {
        const char* name;
        bool null_buffer;
        uint32_t size;
        std::function<void(ORBEX_MBLOCK_GROUP&)> setup;
        std::string error;
    };
    // The required size is every page whole (12288), even though thread 0's data ends at 8192 +
    // 904 = 9096.
    const CASE cases[] = {
        {"every page whole", false, 3 * 4096, nullptr, NO_INTERNAL_ERROR},
        {"one byte short of the pages", false, 3 * 4096 - 1, nullptr,
         "group data needs 12288 bytes, buffer holds 12287"},
        {"up to the last byte of data only", false, 8192 + 904, nullptr,
         "group data needs 12288 bytes, buffer holds 9096"},
        {"null buffer", true, 3 * 4096, nullptr, "Invalid parameter: a null buffer for 12288 bytes of group data"},
        {"a stream outgrowing its compressed buffer", false, 3 * 4096,
         [](ORBEX_MBLOCK_GROUP& g) { ACCESS::comp_capacity(ACCESS::thread(g, 1).deflate()) = 99; },
         "DC thread 1 has no compressed stream of 100 bytes"},
        {"no compressed stream", false, 3 * 4096,
         [](ORBEX_MBLOCK_GROUP& g) { ACCESS::comp_buffer(ACCESS::thread(g, 0).deflate()).reset(); },
         "DC thread 0 has no compressed stream of 5000 bytes"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        set_thread(0, 5000, 2);
        set_thread(1, 100, 1);
        if (c.setup) c.setup(group_);
        std::vector<uint8_t> out(3 * 4096, UNTOUCHED);
        EXPECT_EQ(internal_error_text([&] { group_.get_group_data(c.null_buffer ? nullptr : out.data(), c.size); }),
                  c.error);
        // Only a refused call must leave the buffer untouched; the successful case has written its
        // pages.
        if (c.error != NO_INTERNAL_ERROR) {
            EXPECT_EQ(out, std::vector<uint8_t>(3 * 4096, UNTOUCHED));
        }
    }
}

}  // namespace
