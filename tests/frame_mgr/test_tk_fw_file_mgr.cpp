/*
 * Exercises the firmware-file frame manager of a data block, which reads hex-record and
 * three-digit word files and cuts their data into frames. Each test sets the generator's manager
 * parameters, builds a block over one or more files through make_block, processes it, and compares
 * the frames' header and core segments with expected words or bytes. The fixture gives each test
 * its own temporary directory for files written on the fly, and destroys the block before removing
 * that directory. Failures show up three ways: a printed error with a false result, an internal
 * error whose check text is compared, or frames that differ.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_fw_file_mgr.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/frame_segments.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/le_words.h"

namespace fs = std::filesystem;

namespace {

// One hexadecimal record line with a correct checksum.
std::string record(uint8_t type, uint16_t offset, const std::vector<uint8_t>& data) {
    // The record is laid out as byte count, offset high byte, offset low byte, type, then the
    // data; for example record(0, 0, {7}) gives bytes 01 00 00 00 07 and the line ":0100000007F8".
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                                  static_cast<uint8_t>(offset & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    // The negated sum makes all bytes of the record, checksum included, add up to zero modulo 256:
    // for 01 00 00 00 07 the sum is 8, so the checksum is 0xF8.
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string line = ":";
    // Two hex digits plus the terminating NUL that snprintf writes.
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    return line + "\n";
}

// A type 01 record with no data; its checksum is 0xFF because the other bytes add up to 1.
const std::string END_RECORD = ":00000001FF\n";

// A missing segment gives no bytes, which passes the multiple-of-four check and yields an empty
// word list, the form FRAME_WORDS uses for "no header".
std::vector<uint32_t> segment_words(const ORBEX_FRAME& frame, ORBEX_FRAME_SEGMENT_KIND kind) {
    const std::vector<uint8_t> bytes = segment_bytes(frame, kind);
    EXPECT_EQ(bytes.size() % 4, 0u);
    return u32_words(bytes);
}

// A frame as words: header (empty: the frame has no header segment), core, channel flags.
struct FRAME_WORDS {
    std::vector<uint32_t> header;
    std::vector<uint32_t> core;
    bool alt = false;
    bool nop = false;
    // The defaulted comparison covers all four fields, so a frame differing only in a channel flag
    // fails the vector comparisons.
    bool operator==(const FRAME_WORDS&) const = default;
};

// Found by googletest through argument lookup, so mismatching frames print as hex word lists
// instead of raw bytes.
void PrintTo(const FRAME_WORDS& frame, std::ostream* os) {
    auto list = [os](const std::vector<uint32_t>& words) {
        *os << "{";
        // std::dec is restored after each word so the numbers googletest prints after the frame
        // are not left in hex.
        for (uint32_t w : words) *os << " 0x" << std::hex << w << std::dec;
        *os << " }";
    };
    list(frame.header);
    list(frame.core);
    if (frame.alt) *os << " alt";
    if (frame.nop) *os << " nop";
}

// The data of fixtures/firmware/counting.hex, framed 8 bytes at a time.
const std::vector<uint32_t> COUNTING_0 = {0x03020100, 0x07060504};
// The counting fixture holds the bytes 0 to 11; with an 8-byte frame size they split into 8 and 4
// bytes, and the words show bytes 00 01 02 03 read as 0x03020100.
const std::vector<uint32_t> COUNTING_1 = {0x0B0A0908};

class TkFwFile : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs tests as parallel processes: each gets its own directory.
        dir_ = fs::path(::testing::TempDir()) /
               ("orbex_tk_fw_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(getpid()));
        // Clearing first removes anything a previous run left under the same test name and process
        // id.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The block goes first, then the files it was built from.
        block_.reset();
        fs::remove_all(dir_);
    }

    // A fresh firmware-file block with the given frame subtype and files, manager ready.
    ORBEX_DBLOCK& make_block(uint32_t subtype, const std::vector<std::string>& files) {
        // Each call replaces the previous block, so test loops start every case from a fresh block
        // while the generator and its parameters carry over.
        block_ = std::make_unique<ORBEX_DBLOCK>(DEVDB_BLOCK_CNT_FW, &gen_);
        auto* info = new FRAME_INFO{};
        // This frame type selects the firmware-file manager; the subtype is the mode that
        // FrameFormsByMode varies.
        info->frame_type = DEVDB_FRAME_TK_FW_FILE;
        info->frame_subtype = subtype;
        block_->set_frame_info(info);
        // Files are added in the given order, which is the order FilesOfOneBlockFollowEachOther
        // expects their frames in.
        for (const std::string& file : files) block_->set_data_from_file(ORBEX_DATA_CRAM, file);
        // A failed init is reported but the block is still returned, so the caller's later checks
        // still run.
        EXPECT_TRUE(block_->init_frame_mgr());
        return *block_;
    }

    std::string write_file(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps CR, NUL and high bytes exactly as the cases give them; the temporary
        // stream is closed at the end of the statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string fixture(const std::string& name) { return std::string(ORBEX_FIXTURE_DIR) + "/firmware/" + name; }

    // The parameters live in the generator, not the block, so values set here stay in force across
    // the blocks a test builds.
    ORBEX_MGR_PARAM& param() { return *gen_.get_mgr_param(); }

    // Processes the block and returns what it printed on standard output.
    std::string process_printing(bool& ok) {
        ::testing::internal::CaptureStdout();
        // If process throws, the capture is ended before rethrowing, so standard output is
        // restored for the rest of the test.
        try {
            ok = block_->process(false);
        } catch (...) {
            ::testing::internal::GetCapturedStdout();  // a failing case must not swallow the report
            throw;
        }
        return ::testing::internal::GetCapturedStdout();
    }

    // Collects the frames from index first to the end; first lets a test skip frames it already
    // checked.
    std::vector<FRAME_WORDS> frames_from(uint32_t first) const {
        std::vector<FRAME_WORDS> frames;
        for (uint32_t i = first; i < block_->get_number_of_frames(); ++i) {
            const ORBEX_FRAME& frame = *block_->get_frame_at(i);
            // Each frame may hold only a core and at most a header, so the two extracted segments
            // describe it completely.
            EXPECT_EQ(frame.m_segments.size(), frame.get_segment(ORBEX_SEG_HEADER) ? 2u : 1u);
            frames.push_back({segment_words(frame, ORBEX_SEG_HEADER), segment_words(frame, ORBEX_SEG_CORE),
                              frame.m_alt_channel, frame.m_nop_after});
        }
        return frames;
    }

    // The cores of the frames that carry a header, back to back.
    std::vector<uint8_t> payload() const {
        // Frames without a header are command frames and are skipped, so the result is just the
        // firmware data in frame order.
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < block_->get_number_of_frames(); ++i) {
            const ORBEX_FRAME& frame = *block_->get_frame_at(i);
            if (frame.get_segment(ORBEX_SEG_HEADER) == nullptr) continue;
            const std::vector<uint8_t> core = segment_bytes(frame, ORBEX_SEG_CORE);
            bytes.insert(bytes.end(), core.begin(), core.end());
        }
        return bytes;
    }

    // Only data frames, recognised by their header segment, contribute a size.
    std::vector<uint32_t> data_core_sizes() const {
        std::vector<uint32_t> sizes;
        for (uint32_t i = 0; i < block_->get_number_of_frames(); ++i) {
            const ORBEX_FRAME& frame = *block_->get_frame_at(i);
            if (frame.get_segment(ORBEX_SEG_HEADER) != nullptr) sizes.push_back(frame.get_segment_size(ORBEX_SEG_CORE));
        }
        return sizes;
    }

    fs::path dir_;
    ORBEX_GEN gen_;
    std::unique_ptr<ORBEX_DBLOCK> block_;
};

using PLACED = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// The image that the placed bytes give, as long as the data reaches.
std::vector<uint8_t> image_of(const PLACED& placed) {
    // Placements are applied in order, so a later one overwrites an earlier one; gaps are
    // zero-filled by resize, so {{0x10010, {0xAB, 0xCD}}} gives 0x10012 bytes, all zero except the
    // last two.
    std::vector<uint8_t> image;
    for (const auto& [address, bytes] : placed) {
        if (image.size() < address + bytes.size()) image.resize(address + bytes.size());
        std::copy(bytes.begin(), bytes.end(), image.begin() + address);
    }
    return image;
}

struct READER_CASE {
    const char* label;
    std::string text;
    bool ok;
    std::string printed;  // on standard output
    PLACED placed;        // where the data lands when the file is read
};

TEST_F(TkFwFile, HexRecords) {
    // Address cases: a type 04 value 0x0001 sets the upper half, so offset 0x10 lands at 0x10010;
    // a type 02 value 0x1000 is shifted by four bits to 0x10000, so offset 4 lands at 0x10004. The
    // 64-byte record is 1 count, 2 address, 1 type, 59 data and 1 checksum byte; 60 data bytes
    // make it 65. Where records overlap, the record at offset 2 replaces bytes 2 and 3, giving 1 2
    // 5 6 7 8.
    const READER_CASE cases[] = {
        {"a type 04 record sets the upper address half",
         record(4, 0, {0x00, 0x01}) + record(0, 0x0010, {0xAB, 0xCD}) + END_RECORD,
         true,
         "",
         {{0x10010, {0xAB, 0xCD}}}},
        {"a type 02 record sets a segment base",
         record(2, 0, {0x10, 0x00}) + record(0, 0x0004, {1, 2}) + END_RECORD,
         true,
         "",
         {{0x10004, {1, 2}}}},
        {"other lines skipped, checksum not verified, CR LF, lower case",
         "build 7\n\n:020000001234FF\r\n:02000200abcdff\n" + END_RECORD,
         true,
         "",
         {{0, {0x12, 0x34, 0xAB, 0xCD}}}},
        {"start-address records of four bytes are ignored",
         record(3, 0, {1, 2, 3, 4}) + record(5, 0, {1, 2, 3, 4}) + record(0, 0, {9}) + END_RECORD,
         true,
         "",
         {{0, {9}}}},
        {"nothing after the end record is read", record(0, 0, {7}) + END_RECORD + ":zz", true, "", {{0, {7}}}},
        {"a file may end without end record", record(0, 0, {7}), true, "", {{0, {7}}}},
        {"a record of 64 bytes",
         record(0, 0, std::vector<uint8_t>(59, 0x5A)) + END_RECORD,
         true,
         "",
         {{0, std::vector<uint8_t>(59, 0x5A)}}},
        {"of two records at one address the later wins",
         record(0, 0, {1, 2}) + record(0, 0, {3, 4}) + END_RECORD,
         true,
         "",
         {{0, {3, 4}}}},
        {"where records overlap the higher address wins",
         record(0, 0, {1, 2, 3, 4}) + record(0, 2, {5, 6, 7, 8}) + END_RECORD,
         true,
         "",
         {{0, {1, 2, 5, 6, 7, 8}}}},

        {"a digit missing", ":0200000012340\n" + END_RECORD, false, "", {}},
        {"a last line without its end", record(0, 0, {7}) + ":00000001FF", false, "", {}},
        {"a record of more than 64 bytes", record(0, 0, std::vector<uint8_t>(60, 1)) + END_RECORD, false, "", {}},
        {"a line longer than the buffer", ":" + std::string(1100, '0') + "\n", false, "", {}},
        {"a character that is no digit", ":0200000012G4FF\n" + END_RECORD, false, "", {}},
        {"bytes above 0x7F are no digits",
         ":02000000\xC3\xA9"
         "00FF\n" +
             END_RECORD,
         false,
         "",
         {}},
        {"a line that starts with a NUL byte", std::string("\0:00\n", 5) + END_RECORD, false, "", {}},
        {"byte count and length disagree",
         record(0, 0, {1}) + ":03000000AABBCC\n",
         false,
         "Error: bad line length or unspported record type 0 at line 2\n",
         {}},
        {"a lone colon", ":\n", false, "Error: bad line length or unspported record type 0 at line 1\n", {}},
        {"record type 6",
         record(6, 0, {}),
         false,
         "Error: bad line length or unspported record type 6 at line 1\n",
         {}},
        {"type 02 of one byte",
         record(2, 0, {1}),
         false,
         "Error: bad type 02 record with incorrect byte count 1 at line 1\n",
         {}},
        {"type 04 of three bytes",
         record(4, 0, {1, 2, 3}),
         false,
         "Error: bad type 04 record with incorrect byte count 3 at line 1\n",
         {}},
        {"type 03 of three bytes",
         record(3, 0, {1, 2, 3}),
         false,
         "Error: bad type 05 record with incorrect byte count 3 at line 1\n",
         {}},
        {"type 05 of two bytes",
         record(5, 0, {1, 2}),
         false,
         "Error: bad type 05 record with incorrect byte count 2 at line 1\n",
         {}},
    };
    // The index gives every case its own file name within the test's directory.
    int index = 0;
    for (const READER_CASE& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> image = image_of(c.placed);
        // Successful cases size the payload to the end of their image so the payload must equal it
        // byte for byte; failing cases have an empty image and get 16 bytes instead.
        param().fw_sizes = {c.ok ? static_cast<uint32_t>(image.size()) : 16u};
        make_block(0, {write_file("case" + std::to_string(index++) + ".hex", c.text)});
        bool ok = false;
        EXPECT_EQ(process_printing(ok), c.printed);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(payload(), image);
        } else {
            EXPECT_EQ(block_->get_number_of_frames(), 0u);  // a malformed file gives no frames
        }
    }
}

TEST_F(TkFwFile, RomWords) {
    // Each line's three digits form one 12-bit word stored low byte first: 0x1A3 gives A3 01 and
    // 0xFFF gives FF 0F, four bytes in all.
    const PLACED words = {{0, {0xA3, 0x01, 0xFF, 0x0F}}};
    const READER_CASE cases[] = {
        {"three digits per line, low byte first", "1A3\nFFF\n", true, "", words},
        {"the rest of a line is not read", "1a3 first\nFFFxyz\n", true, "", words},
        {"CR LF and a last line without its end", "1A3\r\nFFF", true, "", words},
        {"the tail of an over-long line gives no words", "1A3" + std::string(1100, '7') + "\nFFF\n", true, "", words},
        {"a character that is no digit", "1A3\n1G3\n", false, "", {}},
        {"a word of two digits", "1A3\nFF\n", false, "", {}},
    };
    int index = 0;
    for (const READER_CASE& c : cases) {
        SCOPED_TRACE(c.label);
        // Two words of two bytes each fill exactly four payload bytes.
        param().fw_sizes = {4};
        make_block(0, {write_file("case" + std::to_string(index++) + ".rom", c.text)});
        bool ok = false;
        EXPECT_EQ(process_printing(ok), c.printed);
        EXPECT_EQ(ok, c.ok);
        // A failing word file must leave no data frames at all.
        EXPECT_EQ(payload(), c.ok ? image_of(c.placed) : std::vector<uint8_t>{});
    }

    param().fw_sizes = {4};
    // An empty line is not reported as a bad line; it trips an internal check on the line length
    // instead.
    make_block(0, {write_file("blank.rom", "1A3\n\nFFF\n")});
    EXPECT_EQ(internal_error_text([&] { block_->process(false); }), "strlen(line) >= 3");
}

TEST_F(TkFwFile, ExtensionChoosesTheReader) {
    const std::string hex = record(0, 0, {0xA3, 0x01, 0xFF, 0x0F}) + END_RECORD;
    const std::pair<const char*, std::string> readable[] = {
        {"fw.HEX", hex}, {"fw.IHex", hex}, {"fw.ihex", hex}, {"fw.ROM", "1A3\nFFF\n"}};
    param().fw_sizes = {4};
    for (const auto& [name, text] : readable) {
        SCOPED_TRACE(name);
        make_block(0, {write_file(name, text)});
        EXPECT_TRUE(block_->process(false));
        EXPECT_EQ(payload(), (std::vector<uint8_t>{0xA3, 0x01, 0xFF, 0x0F}));
    }
    // An unknown extension is an internal error, not a printed error with a false result.
    for (const char* name : {"fw.bin", "fw", "fw.", "fw.hex.txt"}) {
        SCOPED_TRACE(name);
        make_block(0, {write_file(name, hex)});
        EXPECT_EQ(internal_error_text([&] { block_->process(false); }), "Unknown firmware format");
    }
}

TEST_F(TkFwFile, UnreadableFiles) {
    param().fw_sizes = {4};
    const std::string missing = (dir_ / "missing.hex").string();
    // The missing file is only opened during processing, so building the block still succeeds.
    make_block(0, {missing});
    EXPECT_EQ(internal_error_text([&] { block_->process(false); }), "Unable to open firmware file (" + missing + ")");

    // A folder opens but cannot be read: that is no empty firmware.
    const std::string folder = (dir_ / "folder.hex").string();
    fs::create_directories(folder);
    make_block(0, {folder});
    EXPECT_EQ(internal_error_text([&] { block_->process(false); }), "Unable to read firmware file (" + folder + ")");
}

TEST_F(TkFwFile, FrameFormsByMode) {
    // A0, B0, J0 and G are core word lists shared by several modes; L is a headerless frame sent
    // on the alternate channel.
    const std::vector<uint32_t> A0 = {7, 0}, B0 = {0, 0, 0}, J0 = {0x40000E8, 0, 2}, G = {0x202B, 0, 0};
    const FRAME_WORDS L = {{}, {0x2020, 0, 0x10006, 0, 0x3019, 0, 0}, true};
    struct CASE {
        const char* label;
        uint32_t subtype;
        int32_t fw_type;
        int32_t qb_4cnoc;
        std::vector<FRAME_WORDS> frames;
    };
    // Every case reads the same 12-byte counting file, so each mode yields data frames of 8 and 4
    // bytes. The firmware type can bring subtype 0 to the forms of modes 2 and 3, as the labels
    // and expected words show. In mode 0 the header is the data address, 0 and then 8; in modes 1,
    // 2 and 4 the address is the fourth header word.
    const CASE cases[] = {
        {"mode 0",
         0,
         ORBEX_TK_FW_NONE,
         0,
         {{{}, A0}, {{}, B0}, {{}, {0x4000148, 3, 0}}, {{0}, COUNTING_0}, {{8}, COUNTING_1}, {{}, J0}}},
        {"mode 0 with four CNOCs",
         0,
         ORBEX_TK_FW_NONE,
         1,
         {{{}, A0},
          {{}, B0},
          {{}, {0x4000168, 1, 0}},
          {{}, {0x4000148, 7, 0}},
          {{0}, COUNTING_0},
          {{8}, COUNTING_1},
          {{}, J0}}},
        {"mode 1",
         1,
         ORBEX_TK_FW_NONE,
         0,
         {{{}, {0x2020, 0, 0x10006, 0, 7, 0}},
          {{}, {0x2020, 0, 0, 0, 0, 0}},
          {{0x501, 0, 4, 0}, COUNTING_0},
          {{0x402, 0, 4, 8}, COUNTING_1},
          {{}, {3, 0, 0}},
          {{}, {0x2020, 0, 4, 0x40000E8, 0, 2}},
          {{}, {0x2026, 0, 0}}}},
        {"mode 2",
         2,
         ORBEX_TK_FW_NONE,
         0,
         {{{0x501, 0, 0x40004, 0}, COUNTING_0}, {{0x402, 0, 0x40004, 8}, COUNTING_1}, {{}, {3, 0, 0}}, L}},
        {"mode 2 from firmware type 4 without prefix room: the header keeps the address",
         0,
         4,
         0,
         {{{0}, COUNTING_0}, {{8}, COUNTING_1}, {{}, {3, 0, 0}}, {{}, {0, 0x3019, 0, 0}, true}}},
        {"mode 3",
         3,
         ORBEX_TK_FW_NONE,
         0,
         {{{0x701, 0, 0x20006, 0, 0x401, 0}, COUNTING_0},
          {{}, G},
          {{0x602, 0, 0x20006, 0, 0x202, 0}, COUNTING_1},
          {{}, G},
          {{}, {0x503, 0, 0x20006, 0, 3, 0}},
          {{}, {4, 0, 0}}}},
        {"mode 3 with firmware type 7",
         3,
         7,
         0,
         {{{0x701, 0, 0x20006, 0, 0x401, 0x1000000}, COUNTING_0},
          {{}, G},
          {{0x602, 0, 0x20006, 0, 0x202, 0x1000000}, COUNTING_1},
          {{}, G},
          {{}, {0x503, 0, 0x20006, 0, 3, 0x1000000}},
          {{}, {4, 0, 0}}}},
        {"mode 3 from firmware type 6 without prefix room",
         0,
         6,
         0,
         {{{0x401, 0x401, 0x20006}, COUNTING_0},
          {{}, G},
          {{0x302, 0x202, 0x20006}, COUNTING_1},
          {{}, G},
          {{}, {0x203, 3, 0x20006}},
          {{}, {4, 0, 0}}}},
        {"mode 3 from firmware type 7 without prefix room",
         0,
         7,
         0,
         {{{0x401, 0x401, 0x1000000}, COUNTING_0},
          {{}, G},
          {{0x302, 0x202, 0x1000000}, COUNTING_1},
          {{}, G},
          {{}, {0x203, 3, 0x1000000}},
          {{}, {4, 0, 0}}}},
        {"mode 4",
         4,
         ORBEX_TK_FW_NONE,
         0,
         {{{0x501, 0, 0x40004, 0}, COUNTING_0}, {{0x402, 0, 0x40004, 8}, COUNTING_1}, {{}, {3, 0, 0}}}},
    };
    // Both values stay set for all cases: 8-byte frames over a 12-byte payload.
    param().fw_frame_size = 8;
    param().fw_sizes = {12};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.label);
        param().fw_type = c.fw_type;
        param().qb_4cnoc = c.qb_4cnoc;
        make_block(c.subtype, {fixture("counting.hex")});
        EXPECT_TRUE(block_->process(false));
        EXPECT_EQ(frames_from(0), c.frames);
        // With a single file, the potential frame count equals the number of frames built.
        EXPECT_EQ(block_->get_number_of_potential_frames(), c.frames.size());
    }
}

TEST_F(TkFwFile, PayloadIsCutIntoFramesOfTheFrameSize) {
    // The frame size is left at the fixture's default here, which cuts 5000 bytes into 2052, 2052
    // and 896; exactly 4104 gives two full frames, and a size of 0 gives no data frames.
    const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
        {5000, {2052, 2052, 896}}, {4104, {2052, 2052}}, {1, {1}}, {0, {}}};
    for (const auto& [fw_size, sizes] : cases) {
        SCOPED_TRACE(fw_size);
        param().fw_sizes = {fw_size};
        make_block(
            0, {write_file("byte.hex", record(0, 0, fw_size ? std::vector<uint8_t>{0x42} : std::vector<uint8_t>{}))});
        EXPECT_TRUE(block_->process(false));
        EXPECT_EQ(data_core_sizes(), sizes);
        std::vector<uint8_t> expected(fw_size);
        if (fw_size != 0) expected[0] = 0x42;
        EXPECT_EQ(payload(), expected);
    }
}

TEST_F(TkFwFile, TwoWindowFirmware) {
    param().fw_type = 12;
    // 1024 lead bytes plus 0x80004 bytes of payload; 0x80004 is 256 frames of 2048 bytes plus 4
    // bytes for a 257th.
    param().fw_frame_size = 8;  // not used: these frames carry 2048 bytes
    // 1 KiB lead block, then the payload up to the end of the upper window's data.
    param().fw_sizes = {1024 + 0x80004};
    make_block(0, {fixture("two_windows.hex")});
    ASSERT_TRUE(block_->process(false));
    // Three frames ahead of the data, one lead block frame, 257 data frames and one closing frame:
    // 262 in all.
    ASSERT_EQ(block_->get_number_of_frames(), 3u + 1 + 257 + 1);

    auto bytes_at = [&](uint32_t index, ORBEX_FRAME_SEGMENT_KIND kind) {
        return segment_bytes(*block_->get_frame_at(index), kind);
    };
    // Pads the given leading bytes with zeros to the full core size.
    auto starting = [](std::vector<uint8_t> head, size_t size) {
        head.resize(size);
        return head;
    };
    // The lead block frame at index 3 has an all-zero header and carries the first 1024 bytes.
    EXPECT_EQ(bytes_at(3, ORBEX_SEG_HEADER), std::vector<uint8_t>(4));
    EXPECT_EQ(bytes_at(3, ORBEX_SEG_CORE), starting({0xAA, 0xBB, 0xCC, 0xDD}, 1024));

    EXPECT_EQ(segment_words(*block_->get_frame_at(4), ORBEX_SEG_HEADER), std::vector<uint32_t>{0x1000000});
    EXPECT_EQ(bytes_at(4, ORBEX_SEG_CORE), starting({0x11, 0x22, 0x33, 0x44}, 2048));
    // Headers step by the 2048-byte frame size: 0x1000000 + 255 * 0x800 = 0x107F800.
    EXPECT_EQ(segment_words(*block_->get_frame_at(4 + 255), ORBEX_SEG_HEADER), std::vector<uint32_t>{0x107F800});
    EXPECT_EQ(bytes_at(4 + 255, ORBEX_SEG_CORE), std::vector<uint8_t>(2048));
    // The last data frame breaks the step: its header is 0x5000000, not 0x1080000, and its core
    // holds only the 4 remaining bytes.
    EXPECT_EQ(segment_words(*block_->get_frame_at(4 + 256), ORBEX_SEG_HEADER), std::vector<uint32_t>{0x5000000});
    EXPECT_EQ(bytes_at(4 + 256, ORBEX_SEG_CORE), (std::vector<uint8_t>{0x55, 0x66, 0x77, 0x88}));
}

TEST_F(TkFwFile, DataThatCannotBeFramedIsAnInternalError) {
    // Several cases share this check text: the payload size must reach the end of the last data
    // block.
    const std::string fits = "fw_size >= (m_last_blk_address + m_last_blk_len)";
    struct CASE {
        const char* label;
        int32_t fw_type;
        std::vector<uint32_t> fw_sizes;
        std::string file;
        std::string error;
    };
    // The 12-byte counting file fails with 11 bytes. The high file puts 32 bytes at 0xFFFFFFF0,
    // ending past 32 bits, so even 0xFFFFFFFF is too small because the end does not wrap. The
    // order file ends its last record at 1 while an earlier one ends at 0x11. With the two-window
    // type, 1024 + 0x80003 is one byte short and 1000 leaves no room for the 1024-byte lead block.
    const CASE cases[] = {
        {"payload one byte short", ORBEX_TK_FW_NONE, {11}, fixture("counting.hex"), fits},
        {"no payload size for the file",
         ORBEX_TK_FW_NONE,
         {},
         fixture("counting.hex"),
         "m_file_index < fw_sizes.size()"},
        {"data ending past 32 bits does not wrap",
         ORBEX_TK_FW_NONE,
         {0xFFFFFFFF},
         write_file("high.hex", record(4, 0, {0xFF, 0xFF}) + record(0, 0xFFF0, std::vector<uint8_t>(32, 1))),
         fits},
        {"a record ending past the last one",
         ORBEX_TK_FW_NONE,
         {64},
         write_file("order.hex", record(0, 0x10, {1}) + record(0, 0, {2})),
         "Firmware record at address 0x10 ends past the last data record of firmware file (" +
             (dir_ / "order.hex").string() + ")"},
        {"two windows: payload one byte short", 12, {1024 + 0x80003}, fixture("two_windows.hex"), fits},
        {"two windows: no room for the lead block", 12, {1000}, fixture("two_windows.hex"), "fw_size >= 1024"},
        {"two windows: data below the upper window", 12, {0x100000}, fixture("counting.hex"), fits},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.label);
        param().fw_type = c.fw_type;
        param().fw_sizes = c.fw_sizes;
        // The file list and payload sizes change per case; the frame size keeps the fixture's
        // default.
        make_block(0, {c.file});
        EXPECT_EQ(internal_error_text([&] { block_->process(false); }), c.error);
    }
}

TEST_F(TkFwFile, FilesOfOneBlockFollowEachOther) {
    param().fw_frame_size = 8;
    // One payload size per file, in file order: 12 bytes for the counting file and 4 for the word
    // file.
    param().fw_sizes = {12, 4};
    make_block(2, {fixture("counting.hex"), fixture("words.rom")});
    const FRAME_WORDS load = {{}, {0x2020, 0, 0x10006, 0, 0x3019, 0, 0}, true};
    // Each file gets its own data frames, its own closing frame and the same load frame; the word
    // file's single frame carries 0x0FFF01A3, bytes A3 01 FF 0F.
    const std::vector<FRAME_WORDS> expected = {
        {{0x501, 0, 0x40004, 0}, COUNTING_0},
        {{0x402, 0, 0x40004, 8}, COUNTING_1},
        {{}, {3, 0, 0}},
        load,
        {{}, {0x202B, 0, 0}, true, true},  // only between files
        {{0x401, 0, 0x40004, 0}, {0x0FFF01A3}},
        {{}, {2, 0, 0}},
        load,
    };
    // Building the block again gives the same frames.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Processing again rebuilds the frames instead of appending to them, so both runs give the
        // same eight.
        EXPECT_TRUE(block_->process(false));
        EXPECT_EQ(frames_from(0), expected);
        EXPECT_EQ(block_->get_number_of_potential_frames(), 3u);  // those of the last file
    }

    // A later partial build appends the last file's frames once more, with its own size.
    block_->add_frame(new ORBEX_FRAME());
    EXPECT_TRUE(block_->partial_process(0, 0));
    EXPECT_EQ(frames_from(9), std::vector<FRAME_WORDS>(expected.begin() + 5, expected.end()));
    // The potential frame count grows by the three frames appended, from 3 to 6.
    EXPECT_EQ(block_->get_number_of_potential_frames(), 6u);
}

TEST_F(TkFwFile, AMalformedFileFailsTheBlockWhereverItStands) {
    const std::string bad = write_file("bad.hex", record(6, 0, {}));
    param().fw_frame_size = 8;
    param().fw_sizes = {12, 12};
    // The same bad file is tried first and then second, to show its position does not matter.
    for (const auto& files : {std::vector<std::string>{bad, fixture("counting.hex")},
                              std::vector<std::string>{fixture("counting.hex"), bad}}) {
        make_block(0, files);
        bool ok = true;
        EXPECT_EQ(process_printing(ok), "Error: bad line length or unspported record type 6 at line 1\n");
        EXPECT_FALSE(ok);
        // The good file's twelve bytes still come through even though the block as a whole fails.
        EXPECT_EQ(payload(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));  // the good file's frames
    }
}

TEST_F(TkFwFile, AFileWithoutDataGivesEmptyCores) {
    param().fw_frame_size = 8;
    // The second file is given 8 payload bytes although it holds no data.
    param().fw_sizes = {12, 8};
    make_block(0, {fixture("counting.hex"), write_file("empty.hex", END_RECORD)});
    EXPECT_TRUE(block_->process(false));
    // The first file's data is not carried into the second file's frames.
    EXPECT_EQ(payload(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TkFwFile, WithoutFilesTheFramesStay) {
    make_block(0, {});
    block_->add_frame(new ORBEX_FRAME());
    // With no files, processing succeeds and leaves the frame added by hand in place.
    EXPECT_TRUE(block_->process(false));
    EXPECT_EQ(block_->get_number_of_frames(), 1u);
}

TEST_F(TkFwFile, NeedsACompleteBlock) {
    ORBEX_TK_FW_FILE_MGR mgr;

    // The bare block has no generator, so calling the manager directly trips its generator check
    // before any file is read.
    ORBEX_DBLOCK bare;  // neither configuration nor generator
    mgr.set_parent(&bare);
    EXPECT_EQ(internal_error_text([&] { mgr.partial_process(&bare, nullptr, 0, 0); }), "gen != NULL");
}

}  // namespace
