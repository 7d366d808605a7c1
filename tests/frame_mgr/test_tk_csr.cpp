// The TK CSR frame manager on small sectors described in memory: the chain array and how
// each frame form cuts it, the IO-aux chain of the aux master sector, the data and
// description faults it refuses, and the expected-data image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "orbex/frame_mgr/orbex_tk_csr_frame_mgr.h"
#include "tests/fixtures/temp_file.h"
#include "tests/frame_mgr/test_tk_csr_sector.h"

namespace {

using namespace tk_csr_test;

void put(BYTES& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

TK_CSR_SECTOR_SPEC two_chains() {
    TK_CSR_SECTOR_SPEC spec;
    spec.chains = std::vector<uint32_t>{40, 70};
    return spec;
}

// Chains of 40 and 70 bits (5 and 9 bytes of data): S = 12, so the array is
// (12 + 16) x 2 + 32 = 88 bytes. Each area holds its chain's words last word first,
// right-aligned: the 40-bit chain leaves area word 0 empty.
BYTES two_chain_array(const BYTES& data) {
    BYTES array(88);
    put(array, 0, 88);
    put(array, 4, 32);
    put(array, 12, 2);
    put(array, 32, 28);
    put(array, 36, 0);
    put(array, 48 + 4, chain_word(data, 0, 40, 1));
    put(array, 48 + 8, chain_word(data, 0, 40, 0));
    put(array, 60, 28);
    put(array, 64, 1);
    put(array, 76 + 0, chain_word(data, 5, 70, 2));
    put(array, 76 + 4, chain_word(data, 5, 70, 1));
    put(array, 76 + 8, chain_word(data, 5, 70, 0));
    return array;
}

// With 64-byte cores the 88-byte array gives pieces of 64 and 24 bytes; the record form
// puts an inner record before each and closes with a frame counting them.
TEST(TkCsrForms, PlainAndRecordPieces) {
    struct CASE {
        uint32_t subtype;
        bool headers;
    };
    for (const CASE c : {CASE{0, true}, CASE{0, false}, CASE{1, true}, CASE{1, false}, CASE{7, true}}) {
        SCOPED_TRACE("subtype " + std::to_string(c.subtype) + (c.headers ? " with headers" : " without headers"));
        TK_CSR_SECTOR_SPEC spec = two_chains();
        spec.subtype = c.subtype;
        TK_CSR_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = c.headers ? 0 : 1;
        const BYTES data = pattern(14, c.subtype);
        sector.set_data(data, 110);  // 14 bytes

        ASSERT_TRUE(sector.block->process(false));
        const bool records = c.subtype == 1;
        ASSERT_EQ(sector.block->get_number_of_frames(), records ? 3u : 2u);
        BYTES payloads;
        const uint32_t sizes[] = {64, 24};
        for (uint32_t frame = 0; frame < 2; ++frame) {
            const BYTES core = core_of(*sector.block, frame);
            const size_t outer = c.headers ? HEADER_BYTES : 0;
            const size_t inner = records ? 4 + HEADER_BYTES : 0;
            ASSERT_EQ(core.size(), outer + inner + sizes[frame]);
            if (c.headers) {
                const auto size = static_cast<uint32_t>(core.size());
                EXPECT_EQ(cnoc_at(core, 0), (CNOC{5, 2, 0, size, 0}));
                EXPECT_EQ(cnt_at(core, 4), (CNT{4, 0, size / 4, 0, 0}));
            }
            if (records) {
                EXPECT_EQ(u32_at(core, outer), (((12 + sizes[frame]) << 6) & ~0xFFu) | (frame + 1));
                EXPECT_EQ(cnoc_at(core, outer + 4), (CNOC{0, 0, 0, 0, 0}));
                EXPECT_EQ(cnt_at(core, outer + 8), (CNT{6, 6, 0, 0, 0}));
            }
            payloads.insert(payloads.end(), core.begin() + outer + inner, core.end());
        }
        EXPECT_EQ(payloads, two_chain_array(data));
        if (records) {
            BYTES closing(16);
            put(closing, 0, 3);
            EXPECT_EQ(core_of(*sector.block, 2), closing);
        }
    }
}

// The block's manager comes from the factory; a second process rebuilds the frames
// instead of adding to them, and partial_process appends the whole array again.
TEST(TkCsrForms, ProcessRebuildsAndPartialAppends) {
    TK_CSR_SECTOR sector(two_chains());
    ORBEX_TK_CSR_FRAME_MGR* mgr = sector.mgr<ORBEX_TK_CSR_FRAME_MGR>();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(sector.block->get_number_of_potential_frames(), 2u);
    EXPECT_EQ(mgr->max_frame_size(), 12u);
    const BYTES data = pattern(14, 3);
    sector.set_data(data, 112);
    ASSERT_TRUE(sector.block->process(false));
    ASSERT_TRUE(sector.block->process(false));
    EXPECT_EQ(sector.block->get_number_of_frames(), 2u);
    EXPECT_TRUE(sector.block->partial_process(9, 3));  // the range is not read
    EXPECT_EQ(sector.block->get_number_of_frames(), 4u);
    EXPECT_EQ(core_of(*sector.block, 2), core_of(*sector.block, 0));
}

// The element block's IOSSM_AUX_MASTER flags are indexed by the sector's grid position
// x + y x ARRAY_COUNT[0]: the master packs its last chain into an IO-aux section after
// the array, any other sector leaves it out.
TEST(TkCsrAux, MasterPacksTheIoAuxChainOthersLeaveItOut) {
    struct CASE {
        uint32_t x, y;
        std::vector<uint32_t> flags;
        bool master;
    };
    const CASE cases[] = {
        {1, 0, {0, 1}, true},
        {0, 1, {0, 0, 1}, true},
        {0, 0, {0, 1}, false},
        {1, 0, {1, 0}, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE("sector " + std::to_string(c.x) + ", " + std::to_string(c.y));
        TK_CSR_SECTOR_SPEC spec;
        spec.chains = std::vector<uint32_t>{40, 70, 33};
        spec.aux_master = c.flags;
        spec.grid_x = c.x;
        spec.grid_y = c.y;
        TK_CSR_SECTOR sector(spec);
        sector.param().tk_bypass_lsm = 1;
        const ORBEX_TK_CSR_FRAME_MGR* mgr = sector.mgr<ORBEX_TK_CSR_FRAME_MGR>();
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(mgr->aux_mode(), c.master ? ORBEX_TK_CSR_AUX_MASTER : ORBEX_TK_CSR_AUX_ELSEWHERE);
        EXPECT_EQ(mgr->regular_chains(), 2u);
        EXPECT_EQ(mgr->io_aux_size(), c.master ? 8u : 0u);
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), 3u);

        // The IO-aux chain (5 bytes) follows the 14 bytes of the regular chains.
        const BYTES data = pattern(c.master ? 19 : 14, c.x + 3 * c.y);
        const BYTES wrong = pattern(c.master ? 14 : 19, 1);
        sector.set_data(wrong, static_cast<uint32_t>(8 * wrong.size()));
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
                  "Mismatch in user data size: csr_user_size (" + std::to_string(wrong.size()) +
                      " bytes) != csr_pcf_size (" + std::to_string(data.size()) +
                      " bytes), where total chain size is 14 bytes");
        sector.set_data(data, static_cast<uint32_t>(8 * data.size()));
        ASSERT_TRUE(sector.block->process(false));

        BYTES array;
        for (uint32_t frame = 0; frame < sector.block->get_number_of_frames(); ++frame) {
            const BYTES core = core_of(*sector.block, frame);
            array.insert(array.end(), core.begin(), core.end());
        }
        BYTES expected = two_chain_array(data);
        if (c.master) {
            // A = 8: a 56-byte section of two headers and two reversed words.
            BYTES section(56);
            put(section, 0, 56);
            put(section, 4, 32);
            put(section, 12, 1);
            put(section, 32, 24);
            put(section, 36, 32);
            put(section, 48, chain_word(data, 14, 33, 1));
            put(section, 52, chain_word(data, 14, 33, 0));
            expected.insert(expected.end(), section.begin(), section.end());
        }
        EXPECT_EQ(array, expected);
        EXPECT_EQ(sector.block->get_number_of_frames(), c.master ? 3u : 2u);  // 144 or 88 bytes
    }
}

// A master whose only chain is the IO-aux chain packs an array of no regular chains.
TEST(TkCsrAux, MasterWithoutRegularChains) {
    TK_CSR_SECTOR_SPEC spec;
    spec.chains = std::vector<uint32_t>{33};
    spec.aux_master = std::vector<uint32_t>{1};
    TK_CSR_SECTOR sector(spec);
    sector.param().tk_bypass_lsm = 1;
    EXPECT_EQ(sector.mgr<ORBEX_TK_CSR_FRAME_MGR>()->expected_data_bytes(), 5u);
    const BYTES data = pattern(5, 2);
    sector.set_data(data, 33);
    ASSERT_TRUE(sector.block->process(false));
    ASSERT_EQ(sector.block->get_number_of_frames(), 2u);  // 32 + 56 bytes in 64-byte pieces
    BYTES array = core_of(*sector.block, 0);
    const BYTES second = core_of(*sector.block, 1);
    array.insert(array.end(), second.begin(), second.end());
    ASSERT_EQ(array.size(), 88u);
    EXPECT_EQ(u32_at(array, 0), 32u);
    EXPECT_EQ(u32_at(array, 12), 0u);
    EXPECT_EQ(u32_at(array, 32), 56u);
    EXPECT_EQ(u32_at(array, 32 + 48), chain_word(data, 0, 33, 1));
    EXPECT_EQ(u32_at(array, 32 + 52), chain_word(data, 0, 33, 0));
}

// The full-chain form: S = 104 and 64-byte cores give two slices of 64 and 40 area bytes
// of every chain, one per frame, behind the outer headers; the IO-aux master adds a frame
// of its section without headers.
TEST(TkCsrFullChain, OneSliceOfEveryChainPerFrame) {
    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "aux master" : "no aux");
        TK_CSR_SECTOR_SPEC spec;
        spec.subtype = 2;
        spec.chains = master ? std::vector<uint32_t>{832, 100, 33} : std::vector<uint32_t>{832, 100};
        if (master) spec.aux_master = std::vector<uint32_t>{1};
        TK_CSR_SECTOR sector(spec);
        BYTES data = pattern(master ? 122 : 117, 5);
        data[116] |= 0x0F;  // bits 96 to 99 of the 100-bit chain: its last word has no whole byte
        sector.set_data(data, static_cast<uint32_t>(8 * data.size()));
        ASSERT_TRUE(sector.block->process(false));
        ASSERT_EQ(sector.block->get_number_of_frames(), master ? 3u : 2u);

        // Each chain's full area: 26 words, chain word k in word 25 - k.
        auto area_of = [&](size_t offset, uint32_t bits) {
            BYTES area(104);
            for (uint32_t k = 0; 32 * k < bits; ++k) put(area, 4 * (25 - k), chain_word(data, offset, bits, k));
            return area;
        };
        const BYTES areas[] = {area_of(0, 832), area_of(104, 100)};
        const uint32_t slice_bytes[] = {64, 40};
        for (uint32_t f = 0; f < 2; ++f) {
            const uint32_t g = slice_bytes[f];
            const BYTES core = core_of(*sector.block, f);
            ASSERT_EQ(core.size(), HEADER_BYTES + (g + 16) * 2 + 32);
            EXPECT_EQ(cnoc_at(core, 0), (CNOC{5, 2, 0, static_cast<uint32_t>(core.size()), 0}));
            EXPECT_EQ(cnt_at(core, 4), (CNT{4, 0, static_cast<uint32_t>(core.size() / 4), 0, 0}));
            const BYTES slice(core.begin() + HEADER_BYTES, core.end());
            EXPECT_EQ(u32_at(slice, 0), (g + 16) * 2 + 32);
            EXPECT_EQ(u32_at(slice, 4), 32u);
            EXPECT_EQ(u32_at(slice, 12), 2u);
            for (uint32_t i = 0; i < 2; ++i) {
                const size_t at = 32 + i * (g + 16);
                EXPECT_EQ(u32_at(slice, at), g + 16);
                EXPECT_EQ(u32_at(slice, at + 4), i);
                EXPECT_EQ(BYTES(slice.begin() + at + 16, slice.begin() + at + 16 + g),
                          BYTES(areas[i].begin() + 64 * f, areas[i].begin() + 64 * f + g))
                    << "chain " << i;
            }
        }
        // The 100-bit chain's last word (bits 96 to 99) reaches the device too.
        EXPECT_EQ(u32_at(core_of(*sector.block, 1), HEADER_BYTES + 32 + 56 + 16 + 24), data[116] & 0x0Fu);
        if (master) {
            const BYTES aux = core_of(*sector.block, 2);
            ASSERT_EQ(aux.size(), 56u);
            EXPECT_EQ(u32_at(aux, 0), 56u);
            EXPECT_EQ(u32_at(aux, 32), 24u);
            EXPECT_EQ(u32_at(aux, 48), chain_word(data, 117, 33, 1));
            EXPECT_EQ(u32_at(aux, 52), chain_word(data, 117, 33, 0));
        }
    }
}

// The record and full-chain forms may come without CSR_OFFSETS: such a block builds no
// frames, whatever data pointer it is given, and refuses data of a size.
TEST(TkCsrForms, RecordAndFullChainFormsWithoutChains) {
    for (const uint32_t subtype : {1u, 2u}) {
        SCOPED_TRACE("subtype " + std::to_string(subtype));
        TK_CSR_SECTOR_SPEC spec;
        spec.subtype = subtype;
        spec.in_sector = false;  // nothing beyond the chain count is read
        TK_CSR_SECTOR sector(spec);
        EXPECT_EQ(sector.block->get_number_of_potential_frames(), 0u);
        EXPECT_TRUE(sector.block->process(false));
        const BYTES data(4);
        sector.set_data(data, 0);
        EXPECT_TRUE(sector.block->process(false));
        EXPECT_EQ(sector.block->get_number_of_frames(), 0u);
        sector.set_data(data, 32);
        EXPECT_EQ(internal_error_text([&] { sector.block->process(false); }),
                  "Mismatch in user data size: csr_user_size (4 bytes) != csr_pcf_size (0 bytes), where total chain "
                  "size is 0 bytes");
    }
}

// Faults of the description, the sector and the data, each with the step that finds it.
TEST(TkCsrFaults, DescriptionSectorAndData) {
    enum STEP { INIT, PROCESS, PARTIAL };
    struct CASE {
        const char* name;
        std::function<void(TK_CSR_SECTOR_SPEC&)> change;
        size_t data_bytes;
        STEP step;
        std::string text;
    };
    const std::string out_of_range = "Parameter IOSSM_AUX_MASTER (" + std::to_string(DEVDB_PARAMETER_IOSSM_AUX_MASTER) +
                                     ") index (3) out of range (3)";
    const CASE cases[] = {
        {"no chains", [](TK_CSR_SECTOR_SPEC& s) { s.chains.reset(); }, 0, INIT, "m_total_frames > 0"},
        {"outside a sector", [](TK_CSR_SECTOR_SPEC& s) { s.in_sector = false; }, 0, INIT, "eblock != NULL"},
        {"no header blocks", [](TK_CSR_SECTOR_SPEC& s) { s.header_blocks = false; }, 0, INIT,
         "m_cnoc_blk != NULL && m_cnt_blk != NULL"},
        {"flags too short",
         [](TK_CSR_SECTOR_SPEC& s) {
             s.aux_master = std::vector<uint32_t>{0, 0, 0};
             s.grid_x = 1;
             s.grid_y = 1;
         },
         0, INIT, out_of_range},
        {"empty IO-aux chain",
         [](TK_CSR_SECTOR_SPEC& s) {
             s.chains = std::vector<uint32_t>{40, 70, 0};
             s.aux_master = std::vector<uint32_t>{1};
         },
         14, PROCESS, "m_io_aux_size > 0"},
        {"empty IO-aux chain, full-chain form",
         [](TK_CSR_SECTOR_SPEC& s) {
             s.subtype = 2;
             s.chains = std::vector<uint32_t>{40, 70, 0};
             s.aux_master = std::vector<uint32_t>{1};
         },
         14, PROCESS, "m_io_aux_size > 0"},
        {"no core", [](TK_CSR_SECTOR_SPEC& s) { s.core_words = 0; }, 14, PROCESS, "m_core_frame_size > 0"},
        {"no core, full-chain form",
         [](TK_CSR_SECTOR_SPEC& s) {
             s.core_words = 0;
             s.subtype = 2;
         },
         14, PROCESS, "m_core_frame_size > 0"},
        {"empty chains, full-chain form",
         [](TK_CSR_SECTOR_SPEC& s) {
             s.subtype = 2;
             s.chains = std::vector<uint32_t>{0, 0};
         },
         0, PROCESS, "m_max_frame_size > (n_frames - 1) * m_core_frame_size"},
        {"short data, partial", [](TK_CSR_SECTOR_SPEC&) {}, 13, PARTIAL,
         "Mismatch in user data size: csr_user_size (13 bytes) != csr_pcf_size (14 bytes), where total chain size "
         "is 14 bytes"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TK_CSR_SECTOR_SPEC spec = two_chains();
        c.change(spec);
        if (c.step == INIT) {
            EXPECT_EQ(internal_error_text([&] { TK_CSR_SECTOR sector(spec); }), c.text);
            continue;
        }
        TK_CSR_SECTOR sector(spec);
        const BYTES data = pattern(c.data_bytes + 1, 9);  // never a null pointer
        sector.set_data(data, static_cast<uint32_t>(8 * c.data_bytes));
        const size_t frames_before = sector.block->get_number_of_frames();
        EXPECT_EQ(internal_error_text([&] {
                      if (c.step == PROCESS) sector.block->process(false);
                      if (c.step == PARTIAL) sector.block->partial_process(0, 0);
                  }),
                  c.text);
        EXPECT_EQ(sector.block->get_number_of_frames(), frames_before);
    }
}

TEST(TkCsrFaults, MissingBlockOrPath) {
    ORBEX_TK_CSR_FRAME_MGR mgr;
    std::string path = "somewhere";
    EXPECT_EQ(internal_error_text([&] { mgr.dump_expected_data(path); }), "parent_block != NULL");
    std::string empty;
    EXPECT_EQ(internal_error_text([&] { mgr.dump_expected_data(empty); }), "!path.empty()");
}

// One line per regular chain, bit 0 first, whole bytes; the IO-aux chain is not written.
TEST(TkCsrExpectedData, OneLinePerRegularChain) {
    TK_CSR_SECTOR_SPEC spec;
    spec.chains = std::vector<uint32_t>{40, 70, 33};
    spec.aux_master = std::vector<uint32_t>{1};
    TK_CSR_SECTOR sector(spec);
    std::string path = temp_path("tk_csr_expected");
    sector.block->dump_expected_data(path);
    EXPECT_FALSE(std::filesystem::exists(path));  // no data, no file

    const BYTES data = pattern(19, 4);
    sector.set_data(data, 150);
    sector.block->dump_expected_data(path);
    const std::vector<std::string> lines = lines_of(path);
    std::filesystem::remove(path);
    EXPECT_EQ(lines, (std::vector<std::string>{bit_line(data, 0, 40), bit_line(data, 5, 70)}));

    // Data that does not hold the chains is refused, not read past.
    sector.set_data(data, 120);
    EXPECT_EQ(internal_error_text([&] { sector.block->dump_expected_data(path); }),
              "Mismatch in user data size: csr_user_size (15 bytes) != csr_pcf_size (19 bytes), where total chain "
              "size is 14 bytes");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
