/*
 * Tests the frame model: segments that own byte buffers, and frames made of their own segments
 * plus leading and trailing sub-frames. The helpers copy byte lists into owned arrays, build
 * frames in list order, and read frames back through get_size and get_data or through dump. The
 * tests pin down the serialisation order, lookups that see only a frame's own segments, segment
 * reads and writes clipped at the segment's end, hex and bit dumps where the comment shows once,
 * and internal errors for null pieces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orbex/core/orbex_frame.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

std::unique_ptr<ORBEX_FRAME_SEGMENT> segment(ORBEX_FRAME_SEGMENT_KIND kind, const std::vector<uint8_t>& bytes) {
    // Copies into a fresh array and hands it to the adopting constructor, so the caller's vector
    // stays independent; an empty list gives a zero-size segment.
    auto data = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    return std::make_unique<ORBEX_FRAME_SEGMENT>(kind, static_cast<uint32_t>(bytes.size()), std::move(data));
}

std::unique_ptr<ORBEX_FRAME> frame_of(std::vector<std::pair<ORBEX_FRAME_SEGMENT_KIND, std::vector<uint8_t>>> pieces) {
    auto frame = std::make_unique<ORBEX_FRAME>();
    // Segments are added in list order, and both serialisation and get_segment follow that order.
    for (auto& [kind, bytes] : pieces) frame->add_segment(segment(kind, bytes));
    return frame;
}

std::vector<uint8_t> bytes_of(const ORBEX_FRAME_SEGMENT& seg) {
    // Reads exactly m_size bytes from m_data, so it relies on the size matching the buffer.
    return std::vector<uint8_t>(seg.m_data.get(), seg.m_data.get() + seg.m_size);
}

std::vector<uint8_t> serialised(const ORBEX_FRAME& frame) {
    // Sizes the buffer with get_size and expects get_data to fill all of it; get_data writes
    // nothing when given too little room, so a size mismatch shows up as a zero return.
    std::vector<uint8_t> buf(frame.get_size());
    EXPECT_EQ(frame.get_data(buf.data(), static_cast<uint32_t>(buf.size())), buf.size());
    return buf;
}

std::string dumped(const ORBEX_FRAME& frame, uint32_t format, const std::string& comment) {
    std::ostringstream out;
    // Format 1 gives hex lines and format 3 gives bit lines; any other format writes nothing, as
    // the FrameDump tests show.
    frame.dump(out, format, comment);
    return out.str();
}

// Leading sub-frame (itself with a leading sub-frame), own header/core/check, two
// trailing sub-frames.
std::unique_ptr<ORBEX_FRAME> nested_frame() {
    auto leading = frame_of({{ORBEX_SEG_CORE, {0x21, 0x22}}});
    // The leading sub-frame has its own leading sub-frame, so 0x11 must come out first, before
    // 0x21 0x22.
    leading->add_sub_frame(frame_of({{ORBEX_SEG_HEADER, {0x11}}}), true);
    auto frame =
        frame_of({{ORBEX_SEG_HEADER, {0x31, 0x32}}, {ORBEX_SEG_CORE, {0x41, 0x42, 0x43}}, {ORBEX_SEG_CHECK, {0x51}}});
    frame->add_sub_frame(std::move(leading), true);
    // Trailing sub-frames keep the order they were added in, so the bytes end 0x61 then 0x71 0x72.
    frame->add_sub_frame(frame_of({{ORBEX_SEG_PADDING, {0x61}}}), false);
    frame->add_sub_frame(frame_of({{ORBEX_SEG_CORE, {0x71, 0x72}}}), false);
    return frame;
}

}  // namespace

TEST(FrameSegment, FilledOrAdopted) {
    // The bool picks the fill: true gives 0x00 bytes, false gives 0xFF.
    EXPECT_EQ(bytes_of(ORBEX_FRAME_SEGMENT(ORBEX_SEG_CORE, 5, true)), std::vector<uint8_t>(5, 0x00));
    EXPECT_EQ(bytes_of(ORBEX_FRAME_SEGMENT(ORBEX_SEG_PADDING, 3, false)), std::vector<uint8_t>(3, 0xFF));
    EXPECT_EQ(ORBEX_FRAME_SEGMENT(ORBEX_SEG_HEADER, 0, true).m_size, 0u);
    // The one-allocation form fills the same way and owns its bytes like the others.
    EXPECT_EQ(bytes_of(*ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CORE, 300, true)), std::vector<uint8_t>(300, 0x00));
    EXPECT_EQ(bytes_of(*ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_PADDING, 3, false)), std::vector<uint8_t>(3, 0xFF));
    EXPECT_EQ(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_EDCRC, 0, true)->m_size, 0u);
    EXPECT_EQ(ORBEX_FRAME_SEGMENT::make(ORBEX_SEG_CHECK, 4, true)->m_kind, ORBEX_SEG_CHECK);

    // The adopting path keeps the very pointer it is given, which the check against raw proves.
    auto data = std::make_unique<uint8_t[]>(2);
    data[0] = 0xAB;
    data[1] = 0xCD;
    const uint8_t* raw = data.get();
    const ORBEX_FRAME_SEGMENT adopted(ORBEX_SEG_CHECK, 2, std::move(data));
    EXPECT_EQ(adopted.m_data.get(), raw);
    EXPECT_EQ(adopted.m_kind, ORBEX_SEG_CHECK);
    EXPECT_EQ(bytes_of(adopted), (std::vector<uint8_t>{0xAB, 0xCD}));

    // Adopting a null array with a nonzero size is an internal error; kind 5 is above
    // ORBEX_SEG_PADDING and is rejected by both the constructor and make.
    EXPECT_EQ(internal_error_text([] { ORBEX_FRAME_SEGMENT(ORBEX_SEG_CORE, 4, std::unique_ptr<uint8_t[]>()); }),
              "m_data != NULL");
    EXPECT_EQ(internal_error_text([] { ORBEX_FRAME_SEGMENT(static_cast<ORBEX_FRAME_SEGMENT_KIND>(5), 1, true); }),
              "kind <= ORBEX_SEG_PADDING");
    EXPECT_EQ(internal_error_text([] { ORBEX_FRAME_SEGMENT::make(static_cast<ORBEX_FRAME_SEGMENT_KIND>(5), 1, true); }),
              "kind <= ORBEX_SEG_PADDING");
}

TEST(FrameModel, NewFrameIsEmpty) {
    const ORBEX_FRAME frame;
    EXPECT_FALSE(frame.m_alt_channel);
    EXPECT_FALSE(frame.m_nop_after);
    EXPECT_EQ(frame.get_size(), 0u);
    // A null buffer with length 0 just returns 0, while a nonzero length raises an internal error
    // (see the GetDataNeedsRoom test).
    EXPECT_EQ(frame.get_data(nullptr, 0), 0u);
    EXPECT_EQ(dumped(frame, 1, "comment"), "");
    EXPECT_EQ(frame.get_segment(ORBEX_SEG_CORE), nullptr);
}

TEST(FrameModel, SerialisesLeadingThenOwnThenTrailing) {
    const auto frame = nested_frame();
    // 12 = 1 (inner leading) + 2 (leading core) + 2 + 3 + 1 (own) + 1 + 2 (trailing).
    EXPECT_EQ(frame->get_size(), 12u);
    // Leading sub-frames come first, depth first, then the frame's own segments, then trailing
    // sub-frames.
    EXPECT_EQ(serialised(*frame),
              (std::vector<uint8_t>{0x11, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42, 0x43, 0x51, 0x61, 0x71, 0x72}));
}

TEST(FrameModel, SegmentsKeepTheirOrderAsTheListGrows) {
    // The first segment sits in the frame itself; the list moves to the heap at the
    // second and grows again at the fifth and ninth.
    ORBEX_FRAME frame;
    std::vector<uint8_t> expected;
    for (uint8_t i = 0; i < 9; ++i) {
        // The kinds alternate, which shows that segments are written in insertion order and not
        // grouped by kind.
        frame.add_segment(
            segment(i % 2 == 0 ? ORBEX_SEG_CORE : ORBEX_SEG_PADDING, {i, static_cast<uint8_t>(0x80 | i)}));
        expected.insert(expected.end(), {i, static_cast<uint8_t>(0x80 | i)});
        EXPECT_EQ(serialised(frame), expected) << "after " << i + 1 << " segments";
    }
    EXPECT_EQ(frame.m_segments.size(), 9u);
    EXPECT_EQ(bytes_of(*frame.m_segments.back()), (std::vector<uint8_t>{8, 0x88}));
    frame.m_segments.pop_back();
    // Nine segments of two bytes make 18 bytes; popping the last one directly from m_segments
    // leaves 16, so get_data reads the list as it stands.
    expected.resize(16);
    EXPECT_EQ(serialised(frame), expected);
}

TEST(FrameModel, GetDataNeedsRoomForTheWholeFrame) {
    const auto frame = nested_frame();
    const uint32_t size = frame->get_size();
    struct CASE {
        uint32_t len;
        uint32_t written;
    } cases[] = {{0, 0}, {size - 1, 0}, {size, size}, {size + 3, size}};
    for (const CASE& c : cases) {
        std::vector<uint8_t> buf(size + 3, 0xEE);
        EXPECT_EQ(frame->get_data(buf.data(), c.len), c.written) << c.len;
        const auto untouched = std::count(buf.begin(), buf.end(), 0xEE);
        EXPECT_EQ(static_cast<uint32_t>(untouched), size + 3 - c.written) << c.len;
    }
    EXPECT_EQ(internal_error_text([&] { frame->get_data(nullptr, 100); }), "buf != NULL");
}

TEST(FrameModel, SegmentLookupUsesOwnSegmentsOnly) {
    auto frame = frame_of({{ORBEX_SEG_HEADER, {1, 2}}, {ORBEX_SEG_CORE, {3, 4, 5}}, {ORBEX_SEG_CORE, {6}}});
    frame->add_sub_frame(frame_of({{ORBEX_SEG_PADDING, {7, 8}}}), false);
    ASSERT_NE(frame->get_segment(ORBEX_SEG_CORE), nullptr);
    // When a kind appears twice, the first own segment wins; a kind found only in a sub-frame, or
    // nowhere, gives null and size 0.
    EXPECT_EQ(bytes_of(*frame->get_segment(ORBEX_SEG_CORE)), (std::vector<uint8_t>{3, 4, 5}));  // the first one
    EXPECT_EQ(frame->get_segment_size(ORBEX_SEG_CORE), 3u);
    EXPECT_EQ(frame->get_segment(ORBEX_SEG_PADDING), nullptr);  // only in a sub-frame
    EXPECT_EQ(frame->get_segment_size(ORBEX_SEG_PADDING), 0u);
    EXPECT_EQ(frame->get_segment_size(ORBEX_SEG_CHECK), 0u);
}

TEST(FrameModel, ClippedSegmentWrites) {
    struct CASE {
        const char* name;
        uint32_t (*write)(ORBEX_FRAME&, uint32_t pos);
        uint32_t pos;
        uint32_t written;
        std::vector<uint8_t> core;  // 6 bytes, from 0xEE
    } cases[] = {
        {"dword inside",
         [](ORBEX_FRAME& f, uint32_t pos) { return f.write_segment_dword(ORBEX_SEG_CORE, 0x44332211, pos); },
         1,
         4,
         {0xEE, 0x11, 0x22, 0x33, 0x44, 0xEE}},
        {"dword at end - 2",
         [](ORBEX_FRAME& f, uint32_t pos) { return f.write_segment_dword(ORBEX_SEG_CORE, 0x44332211, pos); },
         4,
         2,
         {0xEE, 0xEE, 0xEE, 0xEE, 0x11, 0x22}},
        {"dword past end",
         [](ORBEX_FRAME& f, uint32_t pos) { return f.write_segment_dword(ORBEX_SEG_CORE, 0x44332211, pos); },
         6,
         0,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"word at end - 1",
         [](ORBEX_FRAME& f, uint32_t pos) { return f.write_segment_word(ORBEX_SEG_CORE, 0xBBAA, pos); },
         5,
         1,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xAA}},
        {"word at 0",
         [](ORBEX_FRAME& f, uint32_t pos) { return f.write_segment_word(ORBEX_SEG_CORE, 0xBBAA, pos); },
         0,
         2,
         {0xAA, 0xBB, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"data far past end",
         [](ORBEX_FRAME& f, uint32_t pos) {
             const uint8_t bytes[3] = {1, 2, 3};
             // pos + 3 would wrap past 2^32 here, and the expected result of 0 shows that this is
             // still treated as past the end.
             return f.write_segment_data(ORBEX_SEG_CORE, bytes, 3, pos);
         },
         0xFFFFFFFF,
         0,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {"missing kind",
         [](ORBEX_FRAME& f, uint32_t pos) { return f.write_segment_dword(ORBEX_SEG_EDCRC, 1, pos); },
         0,
         0,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const CASE& c : cases) {
        // Each case gets a fresh frame with a 1-byte header in front of the 6-byte core, so
        // positions count from the start of the core and the unchanged header shows that writes
        // never spill into it. Values are stored low byte first: 0x44332211 at 4 fits only 0x11
        // 0x22 and returns 2.
        auto frame = frame_of({{ORBEX_SEG_HEADER, {0xEE}}, {ORBEX_SEG_CORE, std::vector<uint8_t>(6, 0xEE)}});
        EXPECT_EQ(c.write(*frame, c.pos), c.written) << c.name;
        EXPECT_EQ(bytes_of(*frame->get_segment(ORBEX_SEG_CORE)), c.core) << c.name;
        EXPECT_EQ(bytes_of(*frame->get_segment(ORBEX_SEG_HEADER)), std::vector<uint8_t>{0xEE}) << c.name;
    }
}

TEST(FrameModel, ClippedSegmentReads) {
    const auto frame = frame_of({{ORBEX_SEG_CORE, {1, 2, 3, 4, 5}}});
    struct CASE {
        ORBEX_FRAME_SEGMENT_KIND kind;
        uint32_t n, pos;
        std::vector<uint8_t> read;
    } cases[] = {
        {ORBEX_SEG_CORE, 5, 0, {1, 2, 3, 4, 5}},
        {ORBEX_SEG_CORE, 2, 1, {2, 3}},
        {ORBEX_SEG_CORE, 9, 3, {4, 5}},
        {ORBEX_SEG_CORE, 0xFFFFFFFF, 4, {5}},
        {ORBEX_SEG_CORE, 1, 5, {}},
        {ORBEX_SEG_CORE, 1, 0xFFFFFFFF, {}},
        {ORBEX_SEG_CORE, 0, 0, {}},
        {ORBEX_SEG_HEADER, 1, 0, {}},
    };
    for (const CASE& c : cases) {
        std::vector<uint8_t> buf(8, 0xEE);
        // Reads are clipped to the segment end: 9 bytes at 3 yield 2, n = 0xFFFFFFFF at 4 yields 1
        // without wrapping, a position at or past the end yields 0, and an absent kind yields 0.
        const uint32_t got = frame->read_segment_data(c.kind, buf.data(), c.n, c.pos);
        ASSERT_EQ(got, c.read.size()) << c.n << " at " << c.pos;
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + got), c.read) << c.n << " at " << c.pos;
        // Bytes past the returned count must keep their 0xEE fill.
        EXPECT_EQ(std::count(buf.begin() + got, buf.end(), 0xEE), static_cast<long>(8 - got));
    }
    // A null destination is an error only when bytes are asked for; with n = 0 it returns 0.
    EXPECT_EQ(internal_error_text([&] { frame->read_segment_data(ORBEX_SEG_CORE, nullptr, 1, 0); }), "dst != NULL");
    EXPECT_EQ(frame->read_segment_data(ORBEX_SEG_CORE, nullptr, 0, 0), 0u);
}

TEST(FrameModel, NullPiecesAreInternalErrors) {
    ORBEX_FRAME frame;
    EXPECT_EQ(internal_error_text([&] { frame.add_segment(nullptr); }), "segment != NULL");
    EXPECT_EQ(internal_error_text([&] { frame.add_sub_frame(nullptr, true); }), "frame != NULL");
    frame.add_segment(segment(ORBEX_SEG_HEADER, {1}));
    frame.m_segments.emplace_back();                                            // a null entry put in by hand
    EXPECT_EQ(frame.get_segment(ORBEX_SEG_HEADER), frame.m_segments[0].get());  // found before the null entry
    // The search for CORE reaches the null entry before finding a match and stops with an internal
    // error; get_size and dump walk every entry and hit it too.
    EXPECT_EQ(internal_error_text([&] { frame.get_segment(ORBEX_SEG_CORE); }), "seg != NULL");
    EXPECT_EQ(internal_error_text([&] { frame.get_size(); }), "seg != NULL");
    EXPECT_EQ(internal_error_text([&] { dumped(frame, 1, ""); }), "seg != NULL");
    frame.m_segments.pop_back();
    frame.m_trailing_frames.emplace_back();
    // A null trailing sub-frame is caught while summing sizes.
    EXPECT_EQ(internal_error_text([&] { frame.get_size(); }), "frame != NULL");
}

TEST(FrameDump, CommentGoesWithTheFirstPieceOnly) {
    auto frame = frame_of({{ORBEX_SEG_CORE, {0xCD, 0xAB}}, {ORBEX_SEG_CHECK, {0x01, 0x00, 0x02}}});
    frame->add_sub_frame(frame_of({{ORBEX_SEG_HEADER, {0x34, 0x12, 0x78, 0x56}}}), true);
    frame->add_sub_frame(frame_of({{ORBEX_SEG_PADDING, {0xFF, 0xFF}}}), false);
    // Each piece starts its own lines: 34 12 78 56 gives words 1234 and 5678, with the comment
    // only on the first line; CD AB gives ABCD; 01 00 02 gives 0001 and then the odd byte 02; the
    // padding gives FFFF.
    EXPECT_EQ(dumped(*frame, 1, "X"), "1234\t// X\n5678\nABCD\n0001\n02\nFFFF\n");
    EXPECT_EQ(dumped(*frame, 1, ""), "1234\n5678\nABCD\n0001\n02\nFFFF\n");
    // Each piece is one line, bit 0 first: 0x34 is 00110100, so it is written as 00101100.
    EXPECT_EQ(dumped(*frame, 3, "X"),
              "00101100010010000001111001101010\n"
              "1011001111010101\n"
              "100000000000000001000000\n"
              "1111111111111111\n");
    EXPECT_EQ(dumped(*frame, 2, "X"), "");
}

TEST(FrameDump, BitTextWritesEveryOwnSegmentEvenAnEmptyOne) {
    // An empty segment is a line of no bit characters; a frame with no segments at all
    // writes nothing.
    auto frame = frame_of({{ORBEX_SEG_HEADER, {}}, {ORBEX_SEG_CORE, {0x01}}, {ORBEX_SEG_CHECK, {}}});
    frame->add_sub_frame(frame_of({{ORBEX_SEG_PADDING, {}}}), true);
    frame->add_sub_frame(std::make_unique<ORBEX_FRAME>(), false);
    // The empty leading padding, the empty header, the core and the empty check each write a line,
    // giving four; the empty trailing frame writes nothing.
    EXPECT_EQ(dumped(*frame, 3, "C"), "\n\n10000000\n\n");
    EXPECT_EQ(dumped(ORBEX_FRAME(), 3, "C"), "");

    // Hexadecimal text skips the empty pieces instead.
    EXPECT_EQ(dumped(*frame, 1, "C"), "01\t// C\n");
}

// In hexadecimal text an empty piece is skipped and the comment goes on to the next.
TEST(FrameDump, EmptyPiecesHandTheCommentOn) {
    auto frame = frame_of({{ORBEX_SEG_HEADER, {}}, {ORBEX_SEG_CORE, {0x01, 0x00}}});
    frame->add_sub_frame(std::make_unique<ORBEX_FRAME>(), true);
    // The empty header and the empty leading sub-frame are skipped, so the comment lands on the
    // core word 0001.
    EXPECT_EQ(dumped(*frame, 1, "C"), "0001\t// C\n");

    // Without own segments the comment still shows once, on the first trailing sub-frame.
    ORBEX_FRAME wrapper;
    wrapper.add_sub_frame(frame_of({{ORBEX_SEG_CORE, {0x02, 0x01}}}), false);
    wrapper.add_sub_frame(frame_of({{ORBEX_SEG_CORE, {0x04, 0x03}}}), false);
    EXPECT_EQ(dumped(wrapper, 1, "C"), "0102\t// C\n0304\n");
}
