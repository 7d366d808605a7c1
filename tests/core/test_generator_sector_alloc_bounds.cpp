// A few hundred bytes of description can state a grid of millions of sectors, each of
// which owns a generator. Such a grid must be refused before any sector is made, while a
// grid at the limit is made whole: each case runs in a child process under the memory
// cap (tests/fixtures/memory_cap.h), with its resident memory watched as well, so a
// generator made for every place ends the case instead of filling the machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "orbex/core/orbex_gen.h"
#include "platform/base/msg_internal_error.h"
#include "platform/devdb/devdb_data_server.h"
#include "tests/devdb/devdb_test_support.h"
#include "tests/fixtures/description_texts.h"
#include "tests/fixtures/memory_cap.h"

namespace {

const std::string NAME = "/mem/sector_bounds/top";
const std::string SECTOR_FAMILY = "/mem/sector_bounds/talvik_sector_family_devdb";

// Resident memory a case may add, whatever the grid: far below a generator for each of a
// million places, far above what refusing needs.
constexpr uint64_t PEAK_GROWTH_LIMIT = uint64_t{256} << 20;

uint64_t status_bytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            uint64_t kib = 0;
            status >> kib;
            return kib << 10;
        }
    }
    return 0;
}

const std::string FAMILY = family_description_text("TALVIK", block_text("SECTOR_ARRAY"));

// A TALVIK device with an x by y grid of sectors of array type 2 ("f1"); its CNOC
// addresses come as one run, so the text stays short however large the grid.
std::string device(uint32_t x, uint32_t y) {
    const uint64_t places = uint64_t{x} * y;
    return device_description_text(
        "TALVIK", "TK_MINICHIP",
        parameter_text("ARRAY_COUNT", "SECTOR_ARRAY", values_text({x, y})) +
            argument_text("CNOC_ADDRESSES", "SECTOR_ARRAY",
                          "width: 3 run { start: 0 count: " + std::to_string(3 * places) + " }") +
            parameter_text("ARRAY_TYPE", "SECTOR_ARRAY",
                           "length: " + std::to_string(places) + " element { value: 2 offset: 0 }"));
}

// Ends the process once its resident memory has grown by more than PEAK_GROWTH_LIMIT:
// under the sanitizer neither its allocation cap (one allocation at a time) nor an
// address-space cap holds back a million small allocations.
void watch_memory_growth() {
    const uint64_t start = status_bytes("VmRSS:");
    std::thread([start] {
        for (;;) {
            if (status_bytes("VmRSS:") > start + PEAK_GROWTH_LIMIT) {
                std::fputs("resident memory grew past the test's cap\n", stderr);
                _exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }).detach();
}

// Loads the grid in a capped child; the internal error's text, or what went wrong.
std::string load_grid(uint32_t x, uint32_t y) {
    const std::string text = device(x, y);
    return memory_cap_detail::run_capped([&]() -> std::string {
        watch_memory_growth();
        std::string result = NO_INTERNAL_ERROR;
        try {
            ORBEX_GEN gen;
            try {
                load_description_texts(gen, NAME, FAMILY, text, 0);
            } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
                result = error.text();
            }
            if (gen.get_meta_block("SECTOR_ARRAY", 0, 0) != nullptr) result += " (sectors made)";
        } catch (const std::bad_alloc&) {
            result = "(allocation refused)";
        }
        return result;
    });
}

class SectorGridAllocBounds : public ::testing::Test {
protected:
    void SetUp() override {
        // The sector family exists, the sector device files do not.
        ASSERT_TRUE(DEVDB_DATA_SERVER::register_text(
            SECTOR_FAMILY, family_description_text("TALVIK_SECTOR", settings_block_text("CB_HEADER1", 1))));
    }
    void TearDown() override { DEVDB_DATA_SERVER::unregister(SECTOR_FAMILY); }
};

TEST_F(SectorGridAllocBounds, GridsPastTheSectorLimitAreRefusedBeforeAnySectorIsMade) {
    struct CASE {
        uint32_t x;
        uint32_t y;
        std::string text;
    };
    const CASE cases[] = {
        {1024, 1024, "Sector grid of 1024 x 1024 sectors is past the limit of 4096 sectors"},
        {65, 64, "Sector grid of 65 x 64 sectors is past the limit of 4096 sectors"},
        {4096, 2, "Sector grid of 4096 x 2 sectors is past the limit of 4096 sectors"},
        // At the limit the grid is made; its first sector's device file is not there.
        {64, 64, "Invalid device pcf file (sectors made)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y));
        EXPECT_EQ(load_grid(c.x, c.y), c.text);
    }
}

// Without the sector family file the grid is made and its first sector reports the
// missing family file as its code, which ends the sector loop and becomes the load's
// result.
TEST(SectorGridFiles, AMissingSectorFamilyIsTheFirstSectorsCode) {
    devdb_test::TEMP_DIR dir;
    ORBEX_GEN gen;
    gen.set_family_pcf(dir.write("top_family.ddb", FAMILY));
    gen.set_device_pcf(dir.write("top_device.ddb", device(2, 1)));
    EXPECT_EQ(gen.process_pcfs(false, false, false, nullptr, 0), ORBEX_ERR_FAMILY_FILE_MISSING);
    EXPECT_NE(gen.get_meta_block("SECTOR_ARRAY", 1, 0), nullptr);
}

}  // namespace
