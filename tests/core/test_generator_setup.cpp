/*
 * Tests of how ORBEX_GEN builds its set-up records: the S4 record, the Korlan codebooks, the 2D
 * prediction words and the decompression record. The SetupRecords fixture registers family and
 * device description text in memory under /mem/setup/. It then points the generator at both paths
 * and runs process_pcfs, so each test works from exactly the text it passed. Tests that need no
 * description use a default-constructed generator. Failure paths run the call inside
 * internal_error_text and compare the internal-error text it reports.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orbex/core/orbex_gen.h"
#include "orbex/orbex_imblock_group.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"
#include "tests/fixtures/internal_error_text.h"
#include "tests/fixtures/le_words.h"

namespace {

// Joins `count` consecutive numbers from `first` with ", ". For example, count 3 and first 0x40
// give "64, 65, 66", and count 0 gives an empty string.
std::string values_list(uint32_t count, uint32_t first) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += (i ? ", " : "") + std::to_string(first + i);
    return text;
}

// A generator loaded from descriptions registered in memory under /mem/setup/.
class SetupRecords : public ::testing::Test {
protected:
    // Both paths are unregistered after each test, so the next load registers fresh text under the
    // same names.
    void TearDown() override {
        DEVDB_DATA_SERVER::unregister("/mem/setup/family");
        DEVDB_DATA_SERVER::unregister("/mem/setup/device");
    }
    // Both texts must be registered and both paths set before process_pcfs reads them. A failed
    // ASSERT here returns only from load, not from the calling test.
    void load(const std::string& family, const std::string& device) {
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/setup/family", family));
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text("/mem/setup/device", device));
        gen_.set_family_pcf("/mem/setup/family");
        gen_.set_device_pcf("/mem/setup/device");
        ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    }
    // A TALVIK device whose CRAM data block carries a codebook of `cram_values` values
    // and whose sector array names an ERAM codebook of `eram_values`.
    void load_talvik(uint32_t cram_values, uint32_t eram_values) {
        // The CRAM values start at 0x40 and the ERAM values start at 1; the codebook test reads
        // these first values back.
        load(R"(info { family: "TALVIK" config_width: 32
                       block { type: "SECTOR_ARRAY" }
                       block { type: "CRAM" frame { type: "TK_EXT_FILE" } } })",
             R"(device { family: "TALVIK" device: "TK_FAKE"
                 parameter { type: "GZIP_KORLAN_LITERALS" block: "CRAM" values: [)" +
                 values_list(cram_values, 0x40) +
                 R"(] }
                 parameter { type: "GZIP_KORLAN_LITERALS_ERAM" block: "SECTOR_ARRAY" values: [)" +
                 values_list(eram_values, 1) + R"(] } })");
    }
    ORBEX_GEN gen_;
};

// The TALVIK S4 record is a fixed 48 bytes (12 words) in this test; the buffer is pre-filled with
// 0xAA to show that all 48 bytes are overwritten.
TEST_F(SetupRecords, TalvikS4RecordIsTheFixedTwelveWords) {
    load_talvik(300, 256);
    ASSERT_EQ(gen_.get_s4_setup_size(), 48u);
    const uint32_t expected[] = {0x1EF01EF0, 0x03DEF00F, 0x03DEF1E0, 0xFFFF0FFF, 0xFFFFFFFF, 0x03DE00FF,
                                 0,          0,          0x30303030, 0x20283030, 0x30302020, 0x20181010};
    // Copying twice gives the same words, so a copy does not change what the next copy produces.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint8_t> record(48, 0xAA);
        gen_.copy_s4_setup(record.data(), 48);
        for (size_t i = 0; i < 12; ++i) EXPECT_EQ(u32_at(&record[i * 4]), expected[i]) << i;
    }
    // One byte more than the record size is rejected, and so is a null address.
    std::vector<uint8_t> big(49);
    EXPECT_EQ(internal_error_text([&] { gen_.copy_s4_setup(big.data(), 49); }), "bytes <= m_s4_setup_size");
    EXPECT_EQ(internal_error_text([&] { gen_.copy_s4_setup(nullptr, 4); }), "addr != nullptr && bytes > 0");
}

// For QUILLBERG the record is built from the sector-array arguments. CORE_IP_LENGTH fills the
// first word and CORE_IP_START the second. The width-2 S4_HW_MASK values are packed two to a word,
// low half first: 1 and 2 give 0x00020001, and 0xFFFF and 7 give 0x0007FFFF. The remaining bytes
// up to 136 are zeroed.
TEST_F(SetupRecords, QuillbergS4RecordFromTheSectorArray) {
    load(R"(info { family: "QUILLBERG" config_width: 32 block { type: "SECTOR_ARRAY" } })",
         R"(device { family: "QUILLBERG" device: "QB8"
              parameter { type: "ENABLE_ORBEX" block: "SECTOR_ARRAY" values: [1] }
              argument { type: "CORE_IP_LENGTH" block: "SECTOR_ARRAY" width: 1 values: [0x123] }
              argument { type: "CORE_IP_START" block: "SECTOR_ARRAY" width: 1 values: [0x45] }
              argument { type: "S4_HW_MASK" block: "SECTOR_ARRAY" width: 2 values: [1, 2, 0xFFFF, 0x7] } })");
    ASSERT_EQ(gen_.get_s4_setup_size(), 136u);
    std::vector<uint8_t> record(136, 0xAA);
    gen_.copy_s4_setup(record.data(), 136);
    EXPECT_EQ(u32_at(&record[0]), 0x123u);
    EXPECT_EQ(u32_at(&record[4]), 0x45u);
    EXPECT_EQ(u32_at(&record[8]), 0x00020001u);
    EXPECT_EQ(u32_at(&record[12]), 0x0007FFFFu);
    for (size_t i = 16; i < 136; ++i) EXPECT_EQ(record[i], 0) << i;
}

// Each codebook value takes 8 bytes, so 300 CRAM values give 2400 bytes and 100 ERAM values give
// 800 bytes.
TEST_F(SetupRecords, CodebooksOfDataBlocksAndOfTheSectorArray) {
    load_talvik(300, 100);
    EXPECT_EQ(gen_.get_korlan_codebook_size(DEVDB_BLOCK_CRAM), 2400u);
    std::vector<uint8_t> book(2400, 0xAA);
    // With the last argument false, the first entry 0x40 comes out high byte first, so it lands in
    // byte 7.
    EXPECT_EQ(gen_.copy_korlan_codebook(book.data(), 2400, DEVDB_BLOCK_CRAM, false), 2400u);
    EXPECT_EQ(std::vector<uint8_t>(book.begin(), book.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x40}));
    // With true, the entries come out low byte first: the second entry, 0x41, sits at byte 8.
    EXPECT_EQ(gen_.copy_korlan_codebook(book.data(), 2400, DEVDB_BLOCK_CRAM, true), 2400u);
    EXPECT_EQ(std::vector<uint8_t>(book.begin() + 8, book.begin() + 16),
              (std::vector<uint8_t>{0x41, 0, 0, 0, 0, 0, 0, 0}));

    // A short codebook is reported, and its size still handed back; a copy needs a full buffer.
    EXPECT_EQ(gen_.get_korlan_codebook_size(DEVDB_BLOCK_ERAM), 800u);
    // A buffer that exactly fits the 800-byte ERAM codebook is still rejected, because the copy
    // demands at least QB_GZIP_KORLAN_CODEBOOK_SIZE bytes.
    std::vector<uint8_t> small(800);
    EXPECT_EQ(internal_error_text([&] { gen_.copy_korlan_codebook(small.data(), 800, DEVDB_BLOCK_ERAM, true); }),
              "bytes >= QB_GZIP_KORLAN_CODEBOOK_SIZE");
    std::vector<uint8_t> full(2048, 0xAA);
    // The return value is the number of bytes written (800), not the buffer size, and the byte
    // just past them stays 0xAA.
    EXPECT_EQ(gen_.copy_korlan_codebook(full.data(), 2048, DEVDB_BLOCK_ERAM, true), 800u);
    EXPECT_EQ(full[800], 0xAA);

    // Passing 2048 as the buffer size for the 2400-byte CRAM codebook fails, and the message gives
    // both sizes.
    EXPECT_EQ(internal_error_text([&] { gen_.copy_korlan_codebook(book.data(), 2048, DEVDB_BLOCK_CRAM, true); }),
              "GZIP_KORLAN_LITERALS codebook size (2400) can't be greater than buffer size (2048)");
    // A sector-array block type without a codebook parameter has none.
    EXPECT_EQ(gen_.get_korlan_codebook_size(DEVDB_BLOCK_CRAM_HIPI), 0u);

    // The list starts with a sentinel value of 99; afterwards only CRAM is left, so the call
    // replaces the list's contents rather than appending to them.
    std::vector<uint32_t> types{99};
    gen_.get_korlan_codebook_types(types);
    EXPECT_EQ(types, std::vector<uint32_t>{DEVDB_BLOCK_CRAM});
}

// Runs on a generator with no descriptions loaded. The two prediction words depend on qb_4cnoc in
// the manager parameters, and only word indexes 0 and 1 exist.
TEST(GeneratorSetup, PredictionWordsAndEmptyGenerators) {
    ORBEX_GEN gen;
    EXPECT_EQ(gen.get_2d_pred_settings(0), 0x38284u);
    EXPECT_EQ(gen.get_2d_pred_settings(1), 0u);
    // get_mgr_param hands back a writable pointer, so this assignment changes what both prediction
    // words return.
    gen.get_mgr_param()->qb_4cnoc = 1;
    EXPECT_EQ(gen.get_2d_pred_settings(0), 0x80012u);
    EXPECT_EQ(gen.get_2d_pred_settings(1), 0x32651034u);
    EXPECT_EQ(internal_error_text([&] { gen.get_2d_pred_settings(2); }), "wrd_idx == 0 || wrd_idx == 1");
    // With no family loaded, the list keeps its sentinel value of 7: the call leaves it untouched.
    std::vector<uint32_t> types{7};
    gen.get_korlan_codebook_types(types);
    EXPECT_EQ(types, std::vector<uint32_t>{7});
    EXPECT_EQ(internal_error_text([&] { gen.get_s4_setup_size(); }), "family_info != nullptr");
}

}  // namespace

namespace {

// A group whose 2D set-up data has a chosen size.
class SIZED_GROUP_STUB final : public ORBEX_IMBLOCK_GROUP {
public:
    // Every override does nothing or returns zero or null, except two: get_2d_setup_size returns
    // the size given to the constructor, and get_sg_param returns the address of its own member.
    explicit SIZED_GROUP_STUB(uint32_t size) : m_size(size) {}
    void add_mblock(ORBEX_IMBLOCK*, uint32_t) override {}
    void add_dblock(ORBEX_IBLOCK*, uint32_t) override {}
    void clear_group() override {}
    uint64_t group_num_blocks(uint32_t) override { return 0; }
    ORBEX_IMBLOCK* block(int32_t, uint32_t) override { return nullptr; }
    void set_group_type(const std::string&, const std::string&) override {}
    void enable_interleaving(bool) override {}
    uint32_t get_group_full_size() override { return 0; }
    uint32_t get_group_descriptor_size() override { return 0; }
    uint32_t get_thread_size(uint32_t) override { return 0; }
    void get_group_data(uint8_t*, uint32_t) override {}
    void get_thread_data(uint8_t*, uint32_t, uint32_t) override {}
    void get_group_descriptor_data(uint8_t*, uint32_t) override {}
    void dump(korlan_ofstream&, ORBEX_OUTPUT_FORMAT) override {}
    void set_sector_frame_range(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const std::string&, bool) override {}
    void collect_data(bool) override {}
    bool is_thread_active(uint32_t) override { return false; }
    int32_t get_comp_ratio(uint32_t) override { return 0; }
    uint32_t get_2d_setup_size(uint32_t) override { return m_size; }
    uint32_t get_2d_setup_data(uint8_t*, uint32_t) override { return 0; }
    ORBEX_SG_PARAM* get_sg_param() override { return &m_param; }

private:
    uint32_t m_size;
    ORBEX_SG_PARAM m_param;
};

// The decompression record is 24 bytes, or 40 in the extended form. The third word is the page
// count: 4097 payload bytes give 2 pages, while 4096 bytes and 1 byte each give 1 page. The call
// returns 24 even when it writes the extended form.
TEST(GeneratorSetup, DecompressionRecordAnnouncesItsPayload) {
    ORBEX_GEN gen;
    EXPECT_EQ(gen.get_decomp_setup_size(false), 24u);
    EXPECT_EQ(gen.get_decomp_setup_size(true), 40u);
    struct CASE {
        uint32_t payload;
        bool extended;
        uint32_t pages;
    } cases[] = {{4097, false, 2}, {4096, true, 1}, {1, false, 1}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.payload);
        SIZED_GROUP_STUB group(c.payload);
        std::vector<uint8_t> record(40, 0xAA);
        EXPECT_EQ(gen.copy_decomp_setup(record.data(), 40, 1, &group, 0, c.extended), 24u);
        // The fourth word is the thread index passed in (1), and the last word is 1 only for the
        // extended form.
        const uint32_t expected[] = {21, c.extended ? 40u : 24u, c.pages, 1, 4, c.extended ? 1u : 0u};
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(u32_at(&record[i * 4]), expected[i]) << i;
        // The extended form zeroes bytes 24 to 39; the basic form leaves them at their 0xAA fill.
        for (size_t i = 24; i < 40; ++i) EXPECT_EQ(record[i], c.extended ? 0 : 0xAA) << i;
    }
    SIZED_GROUP_STUB group(10);
    SIZED_GROUP_STUB empty(0);
    std::vector<uint8_t> record(40);
    // A group may be given only with block type 0, the thread index must be 0 or 1, and an
    // extended record needs 40 bytes, so 39 fails. A group reporting 0 setup bytes is rejected,
    // and so is a null address.
    EXPECT_EQ(
        internal_error_text([&] { gen.copy_decomp_setup(record.data(), 40, 0, &group, DEVDB_BLOCK_CRAM, false); }),
        "group == nullptr || block_type == 0");
    EXPECT_EQ(internal_error_text([&] { gen.copy_decomp_setup(record.data(), 40, 2, &group, 0, false); }),
              "DC thread index (2) must be < 2");
    EXPECT_EQ(internal_error_text([&] { gen.copy_decomp_setup(record.data(), 39, 0, &group, 0, true); }),
              "bytes >= data_size");
    EXPECT_EQ(internal_error_text([&] { gen.copy_decomp_setup(record.data(), 40, 0, &empty, 0, false); }),
              "data_size > 0");
    EXPECT_EQ(internal_error_text([&] { gen.copy_decomp_setup(nullptr, 40, 0, &group, 0, false); }), "addr != nullptr");
}

}  // namespace
