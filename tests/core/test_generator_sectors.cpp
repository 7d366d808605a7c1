#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/orbex_sector_files.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/internal_error_text.h"

namespace {

// A QUILLBERG device of type QB6 with a 3 x 2 sector array and a 2 x 1 AIB array,
// registered in memory under absolute names as if its files lay in /mem/qb/.
std::map<std::string, std::string> quillberg_files() {
    const std::string one_header_word = settings_block_text("CB_HEADER1", 1);
    const std::string enabled = parameter_text("ENABLE_ORBEX", "CB_HEADER1", values_text({1}));
    return {
        {"family", family_description_text("QUILLBERG", block_text("SECTOR_ARRAY") + block_text("AIB_ARRAY"))},
        {"device",
         device_description_text("QUILLBERG", "QB6",
                                 grid_entries_text("SECTOR_ARRAY", {3, 2}, {1, 1, 1, 1, 1, 1}, 3,
                                                   {10, 20, 0, 11, 20, 0, 12, 20, 0,  //
                                                    10, 21, 0, 11, 21, 0, 12, 21, 1}) +
                                     grid_entries_text("AIB_ARRAY", {2, 1}, {0, 9}, 3, {30, 40, 0, 31, 40, 0}))},
        {"quillberg_sector_family_devdb", family_description_text("QUILLBERG_SECTOR", one_header_word)},
        {"qb_reva_sector_fs",
         device_description_text("QUILLBERG_SECTOR", "QB_SINGLE_SECTOR",
                                 enabled +
                                     "s4 { frame_count: 1 frame { index: 0 dra_count: 1"
                                     " dra { index: 0 bit { index: 3 source { frame: 0 bit: 1 code: 2 } } } } }\n")},
        {"quillberg_aib_family_devdb", family_description_text("QUILLBERG_AIB", one_header_word)},
        {"aib_1", device_description_text("QUILLBERG_AIB", "QB_SINGLE_SECTOR", enabled)},
    };
}

class QuillbergSectors : public ::testing::Test {
protected:
    void SetUp() override {
        gen_.set_family_pcf(files_.path("family"));
        gen_.set_device_pcf(files_.path("device"));
    }
    ORBEX_GEN* sector_gen(const char* block, uint32_t x, uint32_t y) {
        auto* sector = static_cast<ORBEX_MBLOCK*>(gen_.get_meta_block(block, x, y));
        return sector ? sector->sector_gen() : nullptr;
    }
    REGISTERED_DESCRIPTIONS files_{"/mem/qb", quillberg_files()};
    ORBEX_GEN gen_;
};

TEST_F(QuillbergSectors, FileNamesGridAndCnocAddresses) {
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    auto* corner = static_cast<ORBEX_MBLOCK*>(gen_.get_meta_block("SECTOR_ARRAY", 2, 1));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->x(), 12u);  // CNOC row 5 = 2 + 1 * 3
    EXPECT_EQ(corner->y(), 21u);
    EXPECT_TRUE(corner->cnoc_flag());
    EXPECT_EQ(corner->sector_gen()->get_device_pcf(), "/mem/qb/qb_reva_sector_fs");
    EXPECT_EQ(corner->sector_gen()->get_family_pcf(), "/mem/qb/quillberg_sector_family_devdb");
    EXPECT_EQ(corner->sector_gen()->get_device_pcf_info()->get_device_info()->get_top_device_type(),
              static_cast<uint32_t>(DEVDB_DEVICE_QB6));

    ORBEX_GEN* aib = sector_gen("AIB_ARRAY", 0, 0);
    EXPECT_EQ(aib->get_device_pcf(), "/mem/qb/aib_1");
    EXPECT_EQ(aib->max_block_index(), 1);
    // Array type 9 of an AIB array names no sector: that position stays unloaded.
    ORBEX_GEN* empty = sector_gen("AIB_ARRAY", 1, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->get_device_pcf().empty());
    EXPECT_EQ(empty->max_block_index(), 0);
    EXPECT_EQ(static_cast<ORBEX_MBLOCK*>(gen_.get_meta_block("AIB_ARRAY", 1, 0))->x(), 1u);
    EXPECT_TRUE(gen_.do_all_blocks());
}

TEST_F(QuillbergSectors, LaterSectorsOfOneFileBorrowTheFirstS4List) {
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    const DEVDB_DEVICE_INFO* first = sector_gen("SECTOR_ARRAY", 0, 0)->get_device_pcf_info()->get_device_info();
    ASSERT_NE(first->get_s4_s2_list(DEVDB_S4_OWN), nullptr);
    for (uint32_t x = 0; x < 3; ++x) {
        for (uint32_t y = 0; y < 2; ++y) {
            if (x == 0 && y == 0) continue;
            const DEVDB_DEVICE_INFO* device =
                sector_gen("SECTOR_ARRAY", x, y)->get_device_pcf_info()->get_device_info();
            EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_OWN), nullptr) << x << "," << y;
            EXPECT_EQ(device->get_s4_s2_list(DEVDB_S4_ANY), first->get_s4_s2_list(DEVDB_S4_OWN));
        }
    }
}

TEST_F(QuillbergSectors, FirstOverrideOfAPositionWins) {
    gen_.overwrite_block_param_type("AIB_ARRAY", 1, 0, 0);
    gen_.overwrite_block_param_type("AIB_ARRAY", 1, 0, 9);
    gen_.overwrite_block_param_type("SECTOR_ARRAY", 7, 7, 0);  // outside the grid: never applies
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    EXPECT_EQ(sector_gen("AIB_ARRAY", 1, 0)->get_device_pcf(), "/mem/qb/aib_1");
    auto* eblock = static_cast<ORBEX_EBLOCK*>(gen_.get_block("AIB_ARRAY", false));
    EXPECT_EQ(eblock->get_param_value("ARRAY_TYPE", 1u), 0u);
}

// An override is matched on both coordinates: packed into 12 bits each, (4096, 0) would
// land on sector (0, 1) and (0, 4096) on sector (0, 0). Array type 50 names no sector,
// so an override that hit would end the load.
TEST_F(QuillbergSectors, OverridesPastTwelveBitsHitNoOtherSector) {
    gen_.overwrite_block_param_type("SECTOR_ARRAY", 4096, 0, 50);
    gen_.overwrite_block_param_type("SECTOR_ARRAY", 0, 4096, 50);
    ASSERT_EQ(gen_.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    auto* eblock = static_cast<ORBEX_EBLOCK*>(gen_.get_block("SECTOR_ARRAY", false));
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(eblock->get_param_value("ARRAY_TYPE", i), 1u) << i;
}

TEST_F(QuillbergSectors, UnknownArrayTypeIsAnInternalError) {
    gen_.overwrite_block_param_type("SECTOR_ARRAY", 0, 0, 50);
    try {
        gen_.process_pcfs(true, false, false, nullptr, 0);
        FAIL();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "dev_type.size() > 0");
    }
}

// The kind prefix runs to the first "_" of the element block's name; a name without one
// names no kind.
TEST(SectorNames, ElementBlockNameWithoutKindPrefix) {
    std::string family;
    std::string device;
    EXPECT_TRUE(orbex_sector_description_files("/d/talvik_family_devdb", DEVDB_FAMILY_TALVIK, DEVDB_DEVICE_TK_MINICHIP,
                                               "SECTOR_ARRAY", 2, family, device));
    EXPECT_EQ(device, "/d/tk_sector_f1");
    EXPECT_EQ(internal_error_text([&] {
                  orbex_sector_description_files("/d/talvik_family_devdb", DEVDB_FAMILY_TALVIK,
                                                 DEVDB_DEVICE_TK_MINICHIP, "POSTAMBLE", 2, family, device);
              }),
              "i != STL_STRING::npos");
}

TEST(SectorNames, MappedNamesAreBounded) {
    ORBEX_EBLOCK::init_static_data(DEVDB_FAMILY_TALVIK);
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 2), "f1");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 36), "rlprime_top");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 37), "");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("aib_", 9), "10");
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("nothing_", 0), "");
    // A family without sectors of its own leaves the earlier sector table in place.
    ORBEX_EBLOCK::init_static_data(DEVDB_FAMILY_YARROWIN);
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 2), "f1");
    ORBEX_EBLOCK::init_static_data(DEVDB_FAMILY_QUILLBERG);
    EXPECT_EQ(ORBEX_EBLOCK::get_devdb_mapped_name("sector_", 49), "vrnff");
}

TEST(ElementBlock, GridWithoutSectorsAndLimits) {
    ORBEX_GEN gen;
    ORBEX_EBLOCK block(DEVDB_BLOCK_SECTOR_ARRAY, &gen);
    EXPECT_TRUE(block.process(false));
    EXPECT_EQ(block.get_sector(0, 0), nullptr);
    EXPECT_EQ(block.block_type(), 0u);
    EXPECT_EQ(block.frame_type(), 28u);
    EXPECT_THROW(block.set_grid_sizes(4097, 1), MSG_INTERNAL_ERROR_EXCEPTION);
    block.set_grid_sizes(2, 0);
    EXPECT_THROW(block.create_sectors(), MSG_INTERNAL_ERROR_EXCEPTION);
    block.set_grid_sizes(2, 2);
    EXPECT_EQ(block.get_sector(1, 1), nullptr);  // the grid is set, its sectors not yet made
    block.create_sectors();
    ASSERT_NE(block.get_sector(1, 1), nullptr);
    EXPECT_EQ(block.get_sector(1, 1)->x(), 1u);
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{2, 0}, {0, 2}, {UINT32_MAX, 0}, {0, UINT32_MAX}}) {
        EXPECT_EQ(block.get_sector(x, y), nullptr) << x << ", " << y;
    }
    EXPECT_EQ(block.get_arg_size("CNOC_ADDRESSES"), 0u);
    EXPECT_THROW(block.get_arg_value("CNOC_ADDRESSES", 0, 0), MSG_INTERNAL_ERROR_EXCEPTION);
    EXPECT_THROW(block.get_param_size("NOT_A_PARAMETER"), MSG_INTERNAL_ERROR_EXCEPTION);
}

// Descriptions registered in memory under /mem/nest/ while the object lives.
class NESTED_FILES {
public:
    static std::string path(const std::string& name) { return "/mem/nest/" + name; }
    void add(const std::string& name, const DEVDB_BUILDER& b) { m_files.push_back(b.register_as(path(name))); }

private:
    std::vector<DEVDB_REGISTRATION> m_files;
};

// A device whose element block `block` holds a grid of sectors of the given types, with
// `cnoc_width` CNOC words per sector (x, y, flag).
DEVDB_BUILDER array_device(const char* family, const char* device, const char* block,
                           const std::vector<uint32_t>& count, const std::vector<uint32_t>& types,
                           const std::vector<uint32_t>& cnoc, uint32_t cnoc_width = 3) {
    DEVDB_BUILDER b;
    b.device(family, device)
        .parameter("ARRAY_COUNT", block, count)
        .parameter("ARRAY_TYPE", block, types)
        .argument("CNOC_ADDRESSES", block, cnoc_width, cnoc);
    return b;
}

DEVDB_BUILDER top_family() {
    DEVDB_BUILDER b;
    b.family("TALVIK");
    b.element_block("SECTOR_ARRAY");
    return b;
}

// A TALVIK chip of two sectors, f1 and ir. The sector family has an IO array of its own:
// f1 fills it with two IO sectors, ir gives it no ARRAY_COUNT.
class NestedSectors : public ::testing::Test {
protected:
    NestedSectors() {
        files.add("family", top_family());
        files.add("device", array_device("TALVIK", "TK_MINICHIP", "SECTOR_ARRAY", {2, 1}, {2, 5}, {4, 0, 0, 5, 0, 1}));

        DEVDB_BUILDER sector_family;
        sector_family.family("TALVIK_SECTOR");
        sector_family.settings_block("CB_HEADER1", 1).constant(SECTOR_WORD, 0);
        sector_family.element_block("IO_ARRAY");
        files.add("talvik_sector_family_devdb", sector_family);
        files.add("tk_sector_f1",
                  array_device("TALVIK_SECTOR", "TK_SECTOR_F1", "IO_ARRAY", {2, 1}, {0, 1}, {7, 8, 1, 9, 8, 0}));
        DEVDB_BUILDER ir;
        ir.device("TALVIK_SECTOR", "TK_SECTOR_IR").parameter("ENABLE_ORBEX", "CB_HEADER1", {1});
        files.add("tk_sector_ir", ir);

        // A sector family without a family type of its own names its files without one.
        DEVDB_BUILDER io_family;
        io_family.family("TALVIK_IO");
        io_family.settings_block("CB_HEADER1", 1).constant(IO_WORD, 0);
        files.add("io_family_devdb", io_family);
        for (const char* name : {"io_1", "io_2"}) {
            DEVDB_BUILDER io;
            io.device("TALVIK_IO", "TK_IO_1").parameter("ENABLE_ORBEX", "CB_HEADER1", {1});
            files.add(name, io);
        }
        gen.set_family_pcf(NESTED_FILES::path("family"));
        gen.set_device_pcf(NESTED_FILES::path("device"));
    }
    static ORBEX_MBLOCK* sector_of(ORBEX_GEN& owner, const char* block, uint32_t x, uint32_t y) {
        return static_cast<ORBEX_MBLOCK*>(owner.get_meta_block(block, x, y));
    }
    static uint32_t header_word(ORBEX_GEN& owner) {
        return static_cast<ORBEX_SBLOCK*>(owner.get_block("CB_HEADER1", false))->get_dword_data(0);
    }

    static constexpr uint32_t SECTOR_WORD = 0x5EC7;
    static constexpr uint32_t IO_WORD = 0x10AB;
    NESTED_FILES files;
    ORBEX_GEN gen;
};

TEST_F(NestedSectors, SectorsOfSectorsLoadProcessAndDump) {
    ASSERT_EQ(gen.process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    ORBEX_GEN& f1 = *sector_of(gen, "SECTOR_ARRAY", 0, 0)->sector_gen();
    ORBEX_GEN& ir = *sector_of(gen, "SECTOR_ARRAY", 1, 0)->sector_gen();
    EXPECT_EQ(ir.get_device_pcf(), NESTED_FILES::path("tk_sector_ir"));
    EXPECT_EQ(ir.get_meta_block("IO_ARRAY", 0, 0), nullptr);

    struct CASE {
        uint32_t x;
        const char* device;
        uint32_t cnoc_x;
        bool cnoc_flag;
    };
    for (const CASE& c : {CASE{0, "io_1", 7, true}, CASE{1, "io_2", 9, false}}) {
        SCOPED_TRACE(c.device);
        ORBEX_MBLOCK* io = sector_of(f1, "IO_ARRAY", c.x, 0);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->owner_block(), f1.get_block("IO_ARRAY", false));
        EXPECT_EQ(io->sector_gen()->mblock(), io);
        EXPECT_EQ(io->sector_gen()->get_family_pcf(), NESTED_FILES::path("io_family_devdb"));
        EXPECT_EQ(io->sector_gen()->get_device_pcf(), NESTED_FILES::path(c.device));
        EXPECT_EQ(io->x(), c.cnoc_x);
        EXPECT_EQ(io->y(), 8u);
        EXPECT_EQ(io->cnoc_flag(), c.cnoc_flag);
        EXPECT_EQ(header_word(*io->sector_gen()), 0u);
    }

    // The top block loop reaches the IO sectors through the f1 sector's own loop.
    ASSERT_TRUE(gen.do_all_blocks());
    EXPECT_EQ(header_word(f1), SECTOR_WORD);
    EXPECT_EQ(header_word(ir), SECTOR_WORD);
    for (uint32_t x = 0; x < 2; ++x) EXPECT_EQ(header_word(*sector_of(f1, "IO_ARRAY", x, 0)->sector_gen()), IO_WORD);

    // Each sector's images go to a directory that continues its element block's name.
    devdb_test::TEMP_DIR dir;
    gen.dump_expected_data(dir.path("images"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("images/SECTOR_ARRAYX0Y0/IO_ARRAYX1Y0")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("images/SECTOR_ARRAYX1Y0")));
}

// A sector file whose sectors lead back to itself, directly or through another sector
// file, ends the load at the first repeat instead of nesting without end.
TEST(NestedSectorLoops, FileLoadingAboveIsAnInternalError) {
    struct CASE {
        const char* name;
        std::vector<uint32_t> f1_types;  // sector_f1's own sector: 2 is f1, 5 is ir
        std::vector<uint32_t> ir_types;
    };
    for (const CASE& c : {CASE{"names itself", {2}, {5}}, CASE{"through ir", {5}, {2}}}) {
        SCOPED_TRACE(c.name);
        NESTED_FILES files;
        files.add("family", top_family());
        files.add("device", array_device("TALVIK", "TK_MINICHIP", "SECTOR_ARRAY", {1, 1}, {2}, {0, 0, 0}));
        // The chip's f1 sector holds an f1 sector; under the TALVIK_SECTOR family, whose
        // files carry no family form, that one is sector_f1, and sector_f1 and sector_ir
        // hold one sector each of the case's type.
        DEVDB_BUILDER sector_family;
        sector_family.family("TALVIK_SECTOR");
        sector_family.element_block("SECTOR_ARRAY");
        for (const char* name : {"talvik_sector_family_devdb", "sector_family_devdb"}) files.add(name, sector_family);
        struct SECTOR_FILE {
            const char* name;
            const char* device;
            std::vector<uint32_t> types;
        };
        for (const SECTOR_FILE& f :
             {SECTOR_FILE{"tk_sector_f1", "TK_SECTOR_F1", {2}}, SECTOR_FILE{"sector_f1", "TK_SECTOR_F1", c.f1_types},
              SECTOR_FILE{"sector_ir", "TK_SECTOR_IR", c.ir_types}}) {
            files.add(f.name, array_device("TALVIK_SECTOR", f.device, "SECTOR_ARRAY", {1, 1}, f.types, {0, 0, 0}));
        }
        ORBEX_GEN gen;
        gen.set_family_pcf(NESTED_FILES::path("family"));
        gen.set_device_pcf(NESTED_FILES::path("device"));
        EXPECT_EQ(internal_error_text([&] { gen.process_pcfs(true, false, false, nullptr, 0); }),
                  "Sector device file (/mem/nest/sector_f1) is already being loaded by a parent sector");
    }
}

// The TALVIK sector family and the device file of its f1 sectors, beside the top files.
void add_f1_sector_files(NESTED_FILES& files) {
    DEVDB_BUILDER sector_family;
    sector_family.family("TALVIK_SECTOR");
    sector_family.settings_block("CB_HEADER1", 1);
    files.add("talvik_sector_family_devdb", sector_family);
    DEVDB_BUILDER f1;
    f1.device("TALVIK_SECTOR", "TK_SECTOR_F1").parameter("ENABLE_ORBEX", "CB_HEADER1", {1});
    files.add("tk_sector_f1", f1);
}

// The grid positions (0,0), (0,1), (1,0), (1,1) of a 2 x 2 sector array.
constexpr uint32_t GRID_2X2[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

ORBEX_MBLOCK* sector_at(ORBEX_GEN& gen, const char* block, const uint32_t (&position)[2]) {
    return static_cast<ORBEX_MBLOCK*>(gen.get_meta_block(block, position[0], position[1]));
}

// The internal error of a load, and the source file it names.
std::pair<std::string, std::string> load_error(ORBEX_GEN& gen) {
    try {
        gen.process_pcfs(true, false, false, nullptr, 0);
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        return {error.text(), error.file()};
    }
    return {NO_INTERNAL_ERROR, ""};
}

// Each sector's CNOC row is read in the sector loop (x outer, y inner), as the sector's
// turn comes: a table short of rows or of the flag column stops the loop at the first
// sector it cannot address, after the sectors before it loaded, with the element block's
// error for a row or column outside the table. Rows are indexed x + 2y, so with two rows
// x outer stops at (0,1), where y outer would have loaded (1,0) first.
TEST(SectorCnocRows, ReadAsEachSectorsTurnComes) {
    struct CASE {
        const char* name;
        uint32_t width;
        std::vector<uint32_t> cnoc;
        std::vector<bool> loaded;  // sectors (0,0), (0,1), (1,0), (1,1)
    };
    const CASE cases[] = {
        {"three rows for four sectors", 3, {1, 0, 0, 2, 0, 0, 3, 0, 0}, {true, true, true, false}},
        {"two rows for four sectors", 3, {1, 0, 0, 2, 0, 0}, {true, false, false, false}},
        {"no flag column", 2, {1, 0, 2, 0, 3, 0, 4, 0}, {false, false, false, false}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        NESTED_FILES files;
        files.add("family", top_family());
        files.add("device",
                  array_device("TALVIK", "TK_MINICHIP", "SECTOR_ARRAY", {2, 2}, {2, 2, 2, 2}, c.cnoc, c.width));
        add_f1_sector_files(files);

        ORBEX_GEN gen;
        gen.set_family_pcf(NESTED_FILES::path("family"));
        gen.set_device_pcf(NESTED_FILES::path("device"));
        EXPECT_EQ(load_error(gen), std::make_pair(std::string("index < uint_arg_list.size() && offset < arg_width"),
                                                  std::string("orbex_eblock.cpp")));
        for (size_t i = 0; i < 4; ++i) {
            ORBEX_MBLOCK* sector = sector_at(gen, "SECTOR_ARRAY", GRID_2X2[i]);
            ASSERT_NE(sector, nullptr);
            EXPECT_EQ(sector->sector_gen()->get_device_pcf() == NESTED_FILES::path("tk_sector_f1"), c.loaded[i]) << i;
        }
    }
}

// Sectors load one at a time, x outer and y inner, each naming its files as its turn
// comes: a sector whose device file is missing fails in its own loading, after the
// sectors before it loaded, and the sectors after it are left unnamed and unloaded.
TEST(SectorFiles, AMissingDeviceFileFailsInItsSectorsTurn) {
    NESTED_FILES files;
    files.add("family", top_family());
    // Types by index x + 2y: the ir sector (type 5) at (0,1) has no device file; (1,0)
    // comes before it only with y outer.
    files.add("device", array_device("TALVIK", "TK_MINICHIP", "SECTOR_ARRAY", {2, 2}, {2, 2, 5, 2},
                                     {10, 20, 0, 11, 20, 0, 10, 21, 0, 11, 21, 0}));
    add_f1_sector_files(files);
    ORBEX_GEN gen;
    gen.set_family_pcf(NESTED_FILES::path("family"));
    gen.set_device_pcf(NESTED_FILES::path("device"));
    EXPECT_EQ(load_error(gen), std::make_pair(std::string("Invalid device pcf file"), std::string("orbex_base.cpp")));

    struct EXPECTED {
        std::string device;  // the sector generator's device file
        bool loaded;
        uint32_t x, y;  // the CNOC address once loaded, else the grid position
    };
    const EXPECTED expected[4] = {
        {NESTED_FILES::path("tk_sector_f1"), true, 10, 20},
        {NESTED_FILES::path("tk_sector_ir"), false, 0, 1},
        {"", false, 1, 0},
        {"", false, 1, 1},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ORBEX_MBLOCK* sector = sector_at(gen, "SECTOR_ARRAY", GRID_2X2[i]);
        ASSERT_NE(sector, nullptr);
        EXPECT_EQ(sector->sector_gen()->get_device_pcf(), expected[i].device);
        EXPECT_EQ(sector->sector_gen()->get_device_pcf_info() != nullptr, expected[i].loaded);
        EXPECT_EQ(sector->x(), expected[i].x);
        EXPECT_EQ(sector->y(), expected[i].y);
    }
}

// A sector's code ends the set-up and is the load's result: the sectors before it stay
// loaded, and the element blocks after it get their grids and sectors but load none.
TEST(SectorFiles, ASectorsCodeEndsTheSetUpAndLaterArraysLoadNone) {
    devdb_test::TEMP_DIR dir;
    const std::string header = settings_block_text("CB_HEADER1", 1);
    const std::string enabled = parameter_text("ENABLE_ORBEX", "CB_HEADER1", values_text({1}));
    // The IO sectors' family file is missing, their device file is not.
    dir.write("talvik_sector_family_devdb", family_description_text("TALVIK_SECTOR", header));
    dir.write("tk_sector_f1", device_description_text("TALVIK_SECTOR", "TK_SECTOR_F1", enabled));
    dir.write("tk_io_1", device_description_text("TALVIK_IO", "TK_IO_1", enabled));
    dir.write("talvik_aib_family_devdb", family_description_text("TALVIK_AIB", header));
    dir.write("aib_1", device_description_text("TALVIK_AIB", "TK_AIB_1", enabled));
    ORBEX_GEN gen;
    gen.set_family_pcf(dir.write(
        "family", family_description_text(
                      "TALVIK", block_text("SECTOR_ARRAY") + block_text("IO_ARRAY") + block_text("AIB_ARRAY"))));
    gen.set_device_pcf(dir.write(
        "device", device_description_text("TALVIK", "TK_MINICHIP",
                                          grid_entries_text("SECTOR_ARRAY", {2, 1}, {2, 2}, 3, {1, 0, 0, 2, 0, 0}) +
                                              grid_entries_text("IO_ARRAY", {2, 1}, {0, 0}, 3, {3, 0, 0, 4, 0, 0}) +
                                              grid_entries_text("AIB_ARRAY", {1, 1}, {0}, 3, {5, 0, 0}))));
    EXPECT_EQ(gen.process_pcfs(false, false, false, nullptr, 0), ORBEX_ERR_FAMILY_FILE_MISSING);

    struct EXPECTED {
        const char* block;
        uint32_t x;
        std::string device;
        bool loaded;
    };
    const EXPECTED expected[] = {
        {"SECTOR_ARRAY", 0, dir.path("tk_sector_f1"), true},
        {"SECTOR_ARRAY", 1, dir.path("tk_sector_f1"), true},
        {"IO_ARRAY", 0, dir.path("tk_io_1"), false},
        {"IO_ARRAY", 1, "", false},
        {"AIB_ARRAY", 0, "", false},
    };
    for (const EXPECTED& e : expected) {
        SCOPED_TRACE(std::string(e.block) + " " + std::to_string(e.x));
        auto* sector = static_cast<ORBEX_MBLOCK*>(gen.get_meta_block(e.block, e.x, 0));
        ASSERT_NE(sector, nullptr);
        EXPECT_EQ(sector->sector_gen()->get_device_pcf(), e.device);
        EXPECT_EQ(sector->sector_gen()->get_device_pcf_info() != nullptr, e.loaded);
    }
}

}  // namespace
