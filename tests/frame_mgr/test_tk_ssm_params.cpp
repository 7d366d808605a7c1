// The sector-parameter manager on a small TALVIK device described in memory: a 3 x 2
// sector array of two sector kinds, a 2 x 2 IO array and a 3 x 1 UIB array.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/frame_mgr/orbex_tk_ssm_params_mgr.h"
#include "orbex/orbex_mgr_param.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/msg_internal_error.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/le_words.h"
#include "tests/fixtures/memory_names.h"
#include "tests/fixtures/tk_header_blocks.h"

namespace {

// A sector kind's device description: one line per parameter or argument, by type.
using SECTOR_LINES = std::map<std::string, std::string>;

std::string lines_text(const SECTOR_LINES& lines) {
    std::string text;
    for (const auto& [type, line] : lines) text += line;
    return text;
}

// Kind f1 (array type 2): MLABs after 20 and 60 bytes of IP row; a 101-bit clock
// network of a 64-bit and a 37-bit segment.
SECTOR_LINES f1_sector() {
    // Expected record values trace from these lines: DRAS 96 and 64 bits give 3 and 2 words, and
    // DRAS_ERAM 400 and 200 over 40 columns per block give 10 and 5 ERAM columns. IP_INFO's first
    // column picks an IP_SIZES column, so the running offset goes 20 (kind 1), MLAB at 20, plus
    // its own 10 is 30, plus 30 (kind 2) is 60, MLAB at 60. The segments 64 and 37 sum to the
    // single 101-bit variant.
    return {
        {"RET_PATH_SEL", parameter_text("RET_PATH_SEL", "REGSCAN", values_text({7}))},
        {"CNTR_SEL", parameter_text("CNTR_SEL", "REGSCAN", values_text({0x11, 0x22}))},
        {"DRAS", parameter_text("DRAS", "CRAM", values_text({96, 64}))},
        {"IP_INFO", argument_text("IP_INFO", "CRAM", table_text(2, {1, 9, 0, 9, 2, 9, 0, 9}))},
        {"IP_SIZES", argument_text("IP_SIZES", "CRAM", table_text(3, {10, 20, 30}))},
        {"DRAS_ERAM", parameter_text("DRAS_ERAM", "ERAM", values_text({400, 200}))},
        {"ERAM_COLS_PER_BLOCK", parameter_text("ERAM_COLS_PER_BLOCK", "ERAM", values_text({40}))},
        {"CLK_NTW_SEGMENTS", argument_text("CLK_NTW_SEGMENTS", "BBUS", table_text(3, {64, 0, 1, 37, 0, 2}))},
        {"CLK_NTW_VARIANTS", parameter_text("CLK_NTW_VARIANTS", "BBUS", values_text({101}))},
    };
}

// Kind f6 (array type 3): no MLAB; the 40-bit second of two clock-network variants.
SECTOR_LINES f6_sector() {
    // Traced the same way, DRAS 32 and 32 give one word each, and DRAS_ERAM 16 and 8 over 8
    // columns give 2 and 1. The segments form a 50-bit run (20 + 30) and a 40-bit run (15 + 25),
    // matching the two variants in order.
    return {
        {"RET_PATH_SEL", parameter_text("RET_PATH_SEL", "REGSCAN", values_text({1}))},
        {"CNTR_SEL", parameter_text("CNTR_SEL", "REGSCAN", values_text({2, 3}))},
        {"DRAS", parameter_text("DRAS", "CRAM", values_text({32, 32}))},
        {"IP_INFO", argument_text("IP_INFO", "CRAM", table_text(2, {1, 0}))},
        {"DRAS_ERAM", parameter_text("DRAS_ERAM", "ERAM", values_text({16, 8}))},
        {"ERAM_COLS_PER_BLOCK", parameter_text("ERAM_COLS_PER_BLOCK", "ERAM", values_text({8}))},
        {"CLK_NTW_SEGMENTS",
         argument_text("CLK_NTW_SEGMENTS", "BBUS", table_text(3, {20, 0, 0, 30, 0, 1, 15, 0, 3, 25, 0, 0}))},
        {"CLK_NTW_VARIANTS", parameter_text("CLK_NTW_VARIANTS", "BBUS", values_text({50, 40}))},
    };
}

// The device. Sector K = y * 3 + x; CNOC rows are x, y, flag, distance. Sector 3 is a
// position without a sector (63, 63); sectors 1, 2 and 5 lie in the upper CNOC half.
struct SSM_DEVICE_SPEC {
    // Passed as the FW_PARAMS block's header size. CnocWindowAndOrder shows that 1 keeps only the
    // lower CNOC half, 2 keeps only the upper half, and other values keep both.
    uint32_t header_size = 0;
    // Selects the parent chip given to process_pcfs. TK1 gives the 104-byte record, while the
    // chips in ParentChipsOfTheShortRecord give 92 bytes.
    uint32_t top_device = DEVDB_DEVICE_TK1;
    // Setting this to false drops both the SECTOR_ARRAY block and its entries, which
    // DescriptionFaultsAreInternalErrors expects to fail with "blk != NULL".
    bool sector_array = true;
    // ARRAY_TYPE gives one kind per position in K order. BBUS_CHAIN_SIZES rows are the
    // clock-network, CRAM power-up and bias-generator chain lengths, which land at record words 28
    // and 24: sector 0's row (101, 5, 6) and sector 4's row (40, 11, 12). Sector 5's distance of
    // 1000000 is the maximum, so sector 0 at 100 gets the deltas 0xCB88 that
    // DeltasInSinglePrecision derives from those two numbers.
    SECTOR_LINES array_lines{
        {"ARRAY_COUNT", parameter_text("ARRAY_COUNT", "SECTOR_ARRAY", values_text({3, 2}))},
        {"ARRAY_TYPE", parameter_text("ARRAY_TYPE", "SECTOR_ARRAY", values_text({2, 3, 2, 2, 3, 2}))},
        {"CNOC_ADDRESSES", argument_text("CNOC_ADDRESSES", "SECTOR_ARRAY", table_text(4, {1,  1,  0, 100,  //
                                                                                          33, 1,  0, 300,  //
                                                                                          34, 1,  0, 500,  //
                                                                                          63, 63, 0, 0,    //
                                                                                          2,  2,  0, 200,  //
                                                                                          35, 2,  0, 1000000}))},
        {"BBUS_CHAIN_SIZES", argument_text("BBUS_CHAIN_SIZES", "SECTOR_ARRAY",
                                           table_text(3, {101, 5, 6, 40, 7, 8, 101, 9, 10,  //
                                                          101, 0, 0, 40, 11, 12, 101, 13, 14}))},
    };
    // Each kind becomes its own description file named after its key, so adding a key here adds a
    // sector kind to the device files.
    std::map<std::string, SECTOR_LINES> sectors{{"f1", f1_sector()}, {"f6", f6_sector()}};

    // The block declarations come before the FW_PARAMS data block, which is the one that carries
    // header_size.
    std::string family_text() const {
        std::string blocks = TK_HEADER_BLOCKS_TEXT;
        if (sector_array) blocks += block_text("SECTOR_ARRAY");
        blocks += block_text("IO_ARRAY") + block_text("UIB_ARRAY");
        return family_description_text(
            "TALVIK", blocks + data_block_text("FW_PARAMS", "TK_FW_PARAMS", {.header_size = header_size}));
    }
    // The IO grid is 2 x 2 and the UIB grid is 3 x 1, which is where IoAndUibPlaceholderRecords
    // gets its 4 and 3 records.
    std::string device_text() const {
        std::string entries;
        if (sector_array) entries += lines_text(array_lines);
        entries += grid_entries_text("IO_ARRAY", {2, 2}, {0, 0, 0, 0}, 3, {40, 0, 0, 41, 0, 0, 40, 1, 0, 41, 1, 0}) +
                   grid_entries_text("UIB_ARRAY", {3, 1}, {0, 0, 0}, 3, {50, 0, 0, 51, 0, 0, 52, 0, 0});
        return device_description_text("TALVIK", "TK1", entries);
    }
};

// The files of the device, registered in memory as if they lay in one folder.
std::map<std::string, std::string> device_files(const SSM_DEVICE_SPEC& spec) {
    // The keys are the names the descriptions are registered under in the in-memory folder.
    // SSM_DEVICE hands the family and device entries to the generator.
    std::map<std::string, std::string> files{
        {"family", spec.family_text()},
        {"device", spec.device_text()},
        {"talvik_sector_family_devdb",
         tk_sector_family_text(data_block_text("REGSCAN", "TK_EXT_FILE") + data_block_text("CRAM", "TK_EXT_FILE") +
                               data_block_text("ERAM", "TK_EXT_FILE") + data_block_text("BBUS", "TK_EXT_FILE"))},
    };
    for (const auto& [kind, lines] : spec.sectors)
        files["tk_sector_" + kind] = tk_sector_device_text(lines_text(lines));
    // A std::string is built from each literal so the "+" concatenations below join strings rather
    // than pointers.
    for (const std::string array : {"io", "uib"}) {
        const std::string family = array == "io" ? "TALVIK_IO" : "TALVIK_UIB";
        files["talvik_" + array + "_family_devdb"] =
            family_description_text(family, settings_block_text("CB_HEADER1", 1));
        files["tk_" + array + "_1"] =
            device_description_text(family, "TK_IO_1", parameter_text("ENABLE_ORBEX", "CB_HEADER1", values_text({1})));
    }
    return files;
}

// The device loaded; its FW_PARAMS block and manager.
class SSM_DEVICE {
public:
    // Loads the device and processes its descriptions once. Because dynamic_cast yields null on a
    // mismatch, block and mgr stay null when FW_PARAMS is absent or its frame manager is another
    // type, so tests check mgr before using it.
    explicit SSM_DEVICE(const SSM_DEVICE_SPEC& spec) {
        const REGISTERED_DESCRIPTIONS files(unique_memory_path("ssm"), device_files(spec));
        gen.set_family_pcf(files.path("family"));
        gen.set_device_pcf(files.path("device"));
        gen.process_pcfs(true, false, false, nullptr, spec.top_device);
        block = dynamic_cast<ORBEX_DBLOCK*>(gen.get_block("FW_PARAMS", false));
        mgr = block != nullptr ? dynamic_cast<ORBEX_TK_SSM_PARAMS_MGR*>(block->frame_mgr()) : nullptr;
    }

    // Returns the generator's parameters by reference. Tests set fw_type, qb_4cnoc and
    // tk_bypass_lsm here before calling process, so the manager reads the new values.
    ORBEX_MGR_PARAM& param() { return *gen.get_mgr_param(); }

    // The buffer is sized from get_frame_size first, because get_frame_data copies into the
    // pointer it is given and takes no length.
    std::vector<uint8_t> frame(uint32_t index) {
        std::vector<uint8_t> bytes(block->get_frame_size(index));
        block->get_frame_data(index, bytes.data());
        return bytes;
    }

    ORBEX_GEN gen;
    ORBEX_DBLOCK* block = nullptr;
    ORBEX_TK_SSM_PARAMS_MGR* mgr = nullptr;
};

// The sector index each LSM record carries in the high byte of its sector type.
std::vector<uint32_t> record_sectors(SSM_DEVICE& device, size_t record_at) {
    std::vector<uint32_t> sectors;
    for (uint32_t i = 0; i < device.block->get_number_of_frames(); ++i) {
        sectors.push_back(u32_at(device.frame(i), record_at + 12) >> 24);
    }
    return sectors;
}

constexpr uint32_t HEADER_TOTAL = 12;  // one CNOC word and two CNT words

// Before process no frames exist, so the manager reports no potential frames. The 104-byte record
// size follows from the default TK1 parent chip.
TEST(TkSsmParams, FrameTypeGetsTheManager) {
    SSM_DEVICE device({});
    ASSERT_NE(device.mgr, nullptr);
    EXPECT_EQ(device.mgr->get_parent(), device.block);
    EXPECT_EQ(device.mgr->lsm_blk_param_size(), 104u);
    EXPECT_EQ(device.mgr->header_total(), HEADER_TOTAL);
    EXPECT_EQ(device.mgr->get_number_of_potential_frames(), 0u);
}

// tk_bypass_lsm keeps its default here, so every frame reserves HEADER_TOTAL bytes ahead of its
// record.
TEST(TkSsmParams, LsmRecordOfEverySector) {
    SSM_DEVICE device({});
    device.param().fw_type = ORBEX_TK_LSM_FW;
    ASSERT_TRUE(device.block->process(false));
    ASSERT_EQ(device.block->get_number_of_frames(), 5u);
    // Lower half first in row order, then each row's upper half in reverse x order.
    EXPECT_EQ(record_sectors(device, HEADER_TOTAL), (std::vector<uint32_t>{0, 4, 2, 1, 5}));

    for (uint32_t i = 0; i < 5; ++i) {
        const std::vector<uint8_t> frame = device.frame(i);
        ASSERT_EQ(frame.size(), HEADER_TOTAL + 104) << i;
        // Room for the packet headers, left empty.
        EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + HEADER_TOTAL),
                  std::vector<uint8_t>(HEADER_TOTAL, 0))
            << i;
    }

    // at is a byte offset within the record, counted after the header room.
    struct FIELD {
        uint32_t at;
        uint32_t value;
    };
    // Sector 0 (f1) at distance 100 of 1000000: periods of 136 and 203 ticks, both deltas whole.
    const std::vector<FIELD> sector0 = {
        {0, 7},
        {4, 0x11},
        {8, 0x22},
        {12, 136 | 203 << 8 | 2 << 16},
        {16, 3 | 2 << 16},
        {20, 10 | 5 << 16},
        {24, 5 | 6 << 16},
        {28, 101 | 2 << 16},
        {32, 20 | 60 << 16},
        {36, 0},
        {72, 0x00622580},
        {76, 0},
    };
    // Sector 4 (f6), index 4 although position 3 has no record.
    const std::vector<FIELD> sector4 = {
        {0, 1},
        {4, 2},
        {8, 3},
        {12, 136 | 203 << 8 | (3 | 4 << 8) << 16},
        {16, 1 | 1 << 16},
        {20, 2 | 1 << 16},
        {24, 11 | 12 << 16},
        {28, 40},
        {32, 0},
        {72, 0xCF19},
    };
    // Sector 5 is the farthest: both deltas are the margin.
    const std::vector<FIELD> sector5 = {{12, 3 | 3 << 8 | (2 | 5 << 8) << 16}, {24, 13 | 14 << 16}};
    // By the order checked above, frames 0, 1 and 4 hold sectors 0, 4 and 5.
    for (const auto& [frame_index, fields] :
         std::vector<std::pair<uint32_t, std::vector<FIELD>>>{{0, sector0}, {1, sector4}, {4, sector5}}) {
        const std::vector<uint8_t> frame = device.frame(frame_index);
        for (const FIELD& f : fields)
            EXPECT_EQ(u32_at(frame, HEADER_TOTAL + f.at), f.value) << frame_index << "@" << f.at;
    }
}

// An MLAB entry is the 16-bit pattern of its running byte offset, which the firmware
// reads unsigned: every offset up to 65535 is kept, a larger one cannot be.
TEST(TkSsmParams, MlabOffsetsUseAll16Bits) {
    struct CASE {
        uint32_t offset;
        std::vector<uint8_t> entry;  // bytes 32 and 33 of the record
        std::string error;
    };
    // Entries are little-endian, so 32768 reads back as 0x00, 0x80 and 65535 as 0xFF, 0xFF. The
    // first offset that needs 17 bits is refused.
    const CASE cases[] = {
        {32767, {0xFF, 0x7F}, "(no internal error)"},
        {32768, {0x00, 0x80}, "(no internal error)"},
        {65535, {0xFF, 0xFF}, "(no internal error)"},
        {65536, {}, "MLAB byte offset 65536 of IP 1 does not fit its 16-bit entry"},
    };
    for (const CASE& c : cases) {
        // Sector kind f1 gets one IP of `offset` bytes in front of its only MLAB.
        SSM_DEVICE_SPEC spec;
        // IP_INFO has one column listing kind 1 and then kind 0, the MLAB. IP_SIZES gives kind 0
        // zero bytes and kind 1 `offset` bytes, so the MLAB sits at exactly `offset`.
        spec.sectors["f1"]["IP_INFO"] = argument_text("IP_INFO", "CRAM", table_text(1, {1, 0}));
        spec.sectors["f1"]["IP_SIZES"] = argument_text("IP_SIZES", "CRAM", table_text(2, {0, c.offset}));
        SSM_DEVICE device(spec);
        device.param().fw_type = ORBEX_TK_LSM_FW;
        // Without header room the record starts at frame byte 0, so the offsets read below are
        // record offsets.
        device.param().tk_bypass_lsm = 1;
        EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), c.error) << c.offset;
        // Only accepted offsets are read back; the refused case checks only the error text.
        if (!c.entry.empty()) {
            const std::vector<uint8_t> sector0 = device.frame(0);
            // The high half of word 28 counts MLAB entries: one IP in front of one MLAB gives 1.
            EXPECT_EQ(u32_at(sector0, 28) >> 16, 1u) << c.offset;  // mlab_byte_offsets_len
            EXPECT_EQ(std::vector<uint8_t>(sector0.begin() + 32, sector0.begin() + 36),
                      (std::vector<uint8_t>{c.entry[0], c.entry[1], 0, 0}))
                << c.offset;
        }
    }
}

// header_size goes to FW_PARAMS, qb_4cnoc goes to the manager parameters, and sectors is the
// expected order of sector indices.
struct WINDOW_CASE {
    uint32_t header_size;
    int32_t qb_4cnoc;
    std::vector<uint32_t> sectors;
};

// The {2, 1} case shows that under QB 4-CNOC the upper half keeps ascending x within its row
// instead of reversing it.
TEST(TkSsmParams, CnocWindowAndOrder) {
    const WINDOW_CASE cases[] = {
        {1, 0, {0, 4}},                                    // lower half only
        {2, 0, {2, 1, 5}},                                 // upper half only, rows reversed
        {0, 1, {0, 1, 2, 4, 5}},                           // QB 4-CNOC: row order
        {2, 1, {1, 2, 5}},       {3, 0, {0, 4, 2, 1, 5}},  // other header sizes: no window
    };
    for (const WINDOW_CASE& c : cases) {
        SSM_DEVICE_SPEC spec;
        spec.header_size = c.header_size;
        SSM_DEVICE device(spec);
        device.param().fw_type = ORBEX_TK_LSM_FW;
        device.param().qb_4cnoc = c.qb_4cnoc;
        device.param().tk_bypass_lsm = 1;
        ASSERT_TRUE(device.block->process(false));
        EXPECT_EQ(record_sectors(device, 0), c.sectors) << c.header_size << " " << c.qb_4cnoc;
        const std::vector<uint8_t> first = device.frame(0);
        // The first frame is exactly 104 bytes, with no header room, because tk_bypass_lsm is set.
        ASSERT_EQ(first.size(), 104u);
        if (c.qb_4cnoc == 1) {
            // No MLAB offsets under QB 4-CNOC addressing, whatever the sector has.
            EXPECT_EQ(u32_at(first, 28) >> 16, 0u);
            EXPECT_EQ(std::vector<uint8_t>(first.begin() + 32, first.begin() + 72), std::vector<uint8_t>(40, 0));
        }
    }
}

// A second process yields five frames, not ten, so process discards the earlier frames before
// building new ones.
TEST(TkSsmParams, ProcessRebuildsAndPartialProcessAppends) {
    SSM_DEVICE device({});
    device.param().fw_type = ORBEX_TK_LSM_FW;
    device.param().tk_bypass_lsm = 1;
    ASSERT_TRUE(device.block->process(false));
    ASSERT_TRUE(device.block->process(false));
    EXPECT_EQ(device.block->get_number_of_frames(), 5u);
    // The range is not read; the upper half's order holds within the appended records.
    ASSERT_TRUE(device.block->partial_process(7, 3));
    // partial_process(7, 3) appends all five records again and ignores the range.
    EXPECT_EQ(record_sectors(device, 0), (std::vector<uint32_t>{0, 4, 2, 1, 5, 0, 4, 2, 1, 5}));
}

TEST(TkSsmParams, FirmwareWithoutRecords) {
    // Each listed type succeeds with no frames, dropping the frame added beforehand, and works
    // even with the sector array removed from the description.
    for (int32_t fw_type : {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}) {
        SSM_DEVICE_SPEC spec;
        spec.sector_array = false;  // never read for these
        SSM_DEVICE device(spec);
        device.param().fw_type = fw_type;
        device.block->add_frame(new ORBEX_FRAME());
        EXPECT_TRUE(device.block->process(false)) << fw_type;
        EXPECT_EQ(device.block->get_number_of_frames(), 0u) << fw_type;
    }
    SSM_DEVICE device({});
    // 14 and -1 fall outside the range the cases above accept, 0 to 13, so process stops with an
    // internal error naming the bound check.
    for (int32_t fw_type : {14, -1}) {
        device.param().fw_type = fw_type;
        EXPECT_EQ(internal_error_text([&] { device.block->process(false); }),
                  "fw_type >= 0 && fw_type < ORBEX_TK_FW_TYPE_MAX")
            << fw_type;
    }
}

// headers false sets tk_bypass_lsm; records is the grid's position count; first_starts_with_one
// marks the only record with a non-zero byte.
struct ARRAY_CASE {
    int32_t fw_type;
    bool headers;
    uint32_t records;
    uint32_t frame_size;
    bool first_starts_with_one;
};

TEST(TkSsmParams, IoAndUibPlaceholderRecords) {
    const ARRAY_CASE cases[] = {
        {ORBEX_TK_IO_FW, false, 4, 16, true},
        {ORBEX_TK_IO_FW, true, 4, HEADER_TOTAL + 16, false},
        {ORBEX_TK_UIB_FW, false, 3, 4, false},
        {ORBEX_TK_UIB_FW, true, 3, HEADER_TOTAL + 4, false},
    };
    // One device serves every case, which relies on process rebuilding the frames each time.
    SSM_DEVICE device({});
    for (const ARRAY_CASE& c : cases) {
        device.param().fw_type = c.fw_type;
        device.param().tk_bypass_lsm = c.headers ? 0 : 1;
        ASSERT_TRUE(device.block->process(false));
        ASSERT_EQ(device.block->get_number_of_frames(), c.records) << c.fw_type;
        for (uint32_t i = 0; i < c.records; ++i) {
            std::vector<uint8_t> expected(c.frame_size, 0);
            // Only the first IO record built without headers has a 1 in its first byte. With
            // header room, and for UIB, every byte is zero.
            if (i == 0 && c.first_starts_with_one) expected[0] = 1;
            EXPECT_EQ(device.frame(i), expected) << c.fw_type << " " << c.headers << " " << i;
        }
    }
}

TEST(TkSsmParams, ParentChipsOfTheShortRecord) {
    // Each of these parent chips shrinks the record to 92 bytes.
    for (uint32_t top : {DEVDB_DEVICE_TK_MINICHIP, DEVDB_DEVICE_TK_MINIMINICHIP, DEVDB_DEVICE_TK5}) {
        SSM_DEVICE_SPEC spec;
        spec.top_device = top;
        SSM_DEVICE device(spec);
        EXPECT_EQ(device.mgr->lsm_blk_param_size(), 92u);
        // The firmware takes only the full record, so no firmware type gets past it.
        EXPECT_EQ(internal_error_text([&] { device.block->process(false); }),
                  "Mismatch in lsm param size: m_lsm_blk_param_size (92 bytes) != fw_lsm_param_size (104 bytes)")
            << top;
        // Built directly, the short record stops at its MLAB entries, leaving no frame.
        device.param().fw_type = ORBEX_TK_LSM_FW;
        // partial_process skips the size comparison that process makes, and stops at the MLAB
        // element-size check instead.
        EXPECT_EQ(internal_error_text([&] { device.block->partial_process(0, 0); }),
                  "mlab_byte_offsets_elem_size == sizeof(int16_t)")
            << top;
        EXPECT_EQ(device.block->get_number_of_frames(), 0u);
    }
}

struct FAULT_CASE {
    const char* what;
    // change is a plain function pointer, so each case's lambda must capture nothing.
    void (*change)(SSM_DEVICE_SPEC&);
    std::string error;
};

TEST(TkSsmParams, DescriptionFaultsAreInternalErrors) {
    const FAULT_CASE cases[] = {
        {"no sector array", [](SSM_DEVICE_SPEC& s) { s.sector_array = false; }, "blk != NULL"},
        {"a distance column missing",
         [](SSM_DEVICE_SPEC& s) {
             // A width of three drops the distance column, so reading column 3 of the first row
             // fails the argument bounds check.
             s.array_lines["CNOC_ADDRESSES"] =
                 argument_text("CNOC_ADDRESSES", "SECTOR_ARRAY",
                               table_text(3, {1, 1, 0, 33, 1, 0, 34, 1, 0, 63, 63, 0, 2, 2, 0, 35, 2, 0}));
         },
         "index < uint_arg_list.size() && offset < arg_width"},
        {"ERAM columns of 0 bits",
         [](SSM_DEVICE_SPEC& s) {
             // ERAM columns are DRAS_ERAM divided by this value (400 / 40 = 10 for f1), so 0 is
             // refused by the check named below.
             s.sectors["f1"]["ERAM_COLS_PER_BLOCK"] = parameter_text("ERAM_COLS_PER_BLOCK", "ERAM", values_text({0}));
         },
         "eram_bits_per_col > 0"},
        {"no IP list", [](SSM_DEVICE_SPEC& s) { s.sectors["f1"].erase("IP_INFO"); }, "arg_width > 0"},
        {"an IP kind without a size",
         [](SSM_DEVICE_SPEC& s) {
             // Kind 5 indexes column 5 of IP_SIZES, which has only 3 columns.
             s.sectors["f1"]["IP_INFO"] = argument_text("IP_INFO", "CRAM", table_text(1, {5, 0}));
         },
         "Invalid PCF argument access (IP_SIZES): Index 0 (max size 1), Offset 5 (max size 3)"},
        {"an MLAB beyond 16-bit offsets",
         [](SSM_DEVICE_SPEC& s) {
             // Two kind-1 IPs of 32768 bytes put the MLAB in row 2 at offset 65536, one past the
             // largest 16-bit value.
             s.sectors["f1"]["IP_INFO"] = argument_text("IP_INFO", "CRAM", table_text(1, {1, 1, 0}));
             s.sectors["f1"]["IP_SIZES"] = argument_text("IP_SIZES", "CRAM", table_text(2, {1, 32768}));
         },
         "MLAB byte offset 65536 of IP 2 does not fit its 16-bit entry"},
        {"a chain no clock network has",
         [](SSM_DEVICE_SPEC& s) {
             // Variants 64 and 37 each match one segment, so no run reaches sector 0's 101-bit
             // clock-network chain from BBUS_CHAIN_SIZES.
             s.sectors["f1"]["CLK_NTW_VARIANTS"] = parameter_text("CLK_NTW_VARIANTS", "BBUS", values_text({64, 37}));
         },
         "Clock network size 101 not found!"},
        {"no scan selects", [](SSM_DEVICE_SPEC& s) { s.sectors["f1"].erase("CNTR_SEL"); },
         "Parameter CNTR_SEL (" + std::to_string(DEVDB_PARAMETER_CNTR_SEL) + ") index (0) out of range (0)"},
    };
    for (const FAULT_CASE& c : cases) {
        SSM_DEVICE_SPEC spec;
        c.change(spec);
        SSM_DEVICE device(spec);
        device.param().fw_type = ORBEX_TK_LSM_FW;
        device.block->add_frame(new ORBEX_FRAME());
        EXPECT_EQ(internal_error_text([&] { device.block->process(false); }), c.error) << c.what;
        // A failed process leaves no frames, including the one added before it.
        EXPECT_EQ(device.block->get_number_of_frames(), 0u) << c.what;
    }
}

TEST(TkSsmParams, RecordsNeedAnInitialisedManager) {
    SSM_DEVICE device({});
    device.param().fw_type = ORBEX_TK_LSM_FW;
    // Without init the manager knows no record size: nothing may be written past the frame.
    ORBEX_TK_SSM_PARAMS_MGR fresh;
    // Without init_frame_mgr the record size stays unknown, so partial_process finds too little
    // room for a record.
    fresh.set_parent(device.block);
    EXPECT_EQ(internal_error_text([&] { fresh.partial_process(device.block, nullptr, 0, 0); }),
              "room.size() >= ORBEX_TK_LSM_RECORD_SIZE");
    EXPECT_EQ(device.block->get_number_of_frames(), 0u);
}

TEST(TkSsmParams, InitNeedsItsHeaderBlocksAndDevice) {
    ORBEX_TK_SSM_PARAMS_MGR lone;

    ORBEX_DBLOCK bare;  // neither configuration nor generator
    lone.set_parent(&bare);
    // A block without a generator fails at the first check, before any initialisation.
    EXPECT_EQ(internal_error_text([&] { lone.partial_process(&bare, nullptr, 0, 0); }), "gen != NULL");

    ORBEX_GEN gen;  // a generator without header blocks or descriptions
    ORBEX_DBLOCK block(DEVDB_BLOCK_FW_PARAMS, &gen);
    lone.set_parent(&block);
    // With no header blocks registered, init cannot find the CNT and CNOC blocks.
    EXPECT_EQ(internal_error_text([&] { lone.init_frame_mgr(); }), "m_cnt_blk != NULL && m_cnoc_blk != NULL");
    // The LSM firmware type lets partial_process reach the device-description lookup, which fails
    // because nothing was loaded.
    gen.get_mgr_param()->fw_type = ORBEX_TK_LSM_FW;
    EXPECT_EQ(internal_error_text([&] { lone.partial_process(&block, nullptr, 0, 0); }), "device_pcf != NULL");
}

}  // namespace
