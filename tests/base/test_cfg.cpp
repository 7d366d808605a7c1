/*
 * Tests the configuration reader against a generated ini file, then the path and directory helpers
 * and the string helpers. Each CfgFile test writes its own ini file, points ORBEX_INI at it and
 * calls cfg_reload, so lookups read that file. TearDown clears overrides, unsets the variable and
 * reloads again, so later tests see only defaults. The cases expect a lookup to return the
 * caller's fallback when a key is absent or unparsable, and expect overrides and environment
 * variables to win over file keys.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/cfg.h"
#include "platform/base/fio.h"
#include "platform/base/mem.h"
#include "tests/fixtures/env_setting.h"

namespace {

class CfgFile : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs tests as parallel processes: each gets its own file.
        path_ = ::testing::TempDir() + "orbex_cfg_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                "_" + std::to_string(getpid()) + ".ini";
        std::ofstream out(path_);
        // Comment lines, a line without '=' and one with an empty key sit among the valid keys,
        // and the cases below expect the valid keys to still read correctly.
        out << "# comment\n"
               "; another comment\n"
               "\n"
               "orbex_decimal = 42\n"
               "orbex_negative=-7\n"
               "orbex_hex=0x1F\n"
               "orbex_full_hex=0xFFFFFFFF\n"
               "orbex_bad_number=12abc\n"
               "orbex_on=on\n"
               "orbex_off=OFF\n"
               "orbex_true=True\n"
               "orbex_false=false\n"
               "orbex_one=1\n"
               "orbex_zero=0\n"
               "orbex_maybe=maybe\n"
               "this line has no equals sign\n"
               "=no key\n";
        out.close();
        setenv("ORBEX_INI", path_.c_str(), 1);
        // The reload is what picks up the new ORBEX_INI; without it, lookups would still see
        // whatever was loaded before.
        cfg_reload();
    }
    // Overrides are cleared and the file is unloaded before it is deleted, so no later test
    // inherits this file's values.
    void TearDown() override {
        cfg_clear_overrides();
        unsetenv("ORBEX_INI");
        cfg_reload();
        std::remove(path_.c_str());
    }
    std::string path_;
};

TEST_F(CfgFile, IntegersFromTheFile) {
    // The cases expect 0xFFFFFFFF to read as -1 because it wraps into a 32-bit int. A value such
    // as 12abc or on yields the fallback rather than a partial number.
    struct CASE {
        const char* key;
        int fallback;
        int expected;
    } cases[] = {
        {"orbex_decimal", 0, 42},   {"orbex_negative", 0, -7},    {"orbex_hex", 0, 31}, {"orbex_full_hex", 0, -1},
        {"orbex_bad_number", 5, 5}, {"orbex_absent", 1024, 1024}, {"orbex_on", 3, 3},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(cfg_get_int_value(c.key, c.fallback), c.expected);
    }
}

TEST_F(CfgFile, SwitchesFromTheFile) {
    // An absent key returns the fallback either way, and the cases expect maybe with fallback true
    // to read as 1.
    struct CASE {
        const char* key;
        bool fallback;
        KORLAN_BOOL expected;
    } cases[] = {
        {"orbex_on", false, 1},   {"orbex_off", true, 0},     {"orbex_true", false, 1},
        {"orbex_false", true, 0}, {"orbex_one", false, 1},    {"orbex_zero", true, 0},
        {"orbex_maybe", true, 1}, {"orbex_absent", false, 0}, {"orbex_absent", true, 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(cfg_is_on(c.key, c.fallback), c.expected);
    }
}

// An override can name a key missing from the file. Clearing overrides restores the file's 42 for
// orbex_decimal and the fallback for orbex_new.
TEST_F(CfgFile, OverrideWinsUntilCleared) {
    cfg_set_override("orbex_decimal", "0x10");
    cfg_set_override("orbex_new", "off");
    EXPECT_EQ(cfg_get_int_value("orbex_decimal", 0), 16);
    EXPECT_EQ(cfg_is_on("orbex_new", true), 0);
    cfg_clear_overrides();
    EXPECT_EQ(cfg_get_int_value("orbex_decimal", 0), 42);
    EXPECT_EQ(cfg_is_on("orbex_new", true), 1);
}

// A parsable variable value wins over the key. The cases expect an unset, empty or unparsable
// value such as "3 workers" to fall through to the file key and then to the fallback.
TEST_F(CfgFile, EnvironmentVariableWinsOverTheKey) {
    struct CASE {
        const char* env;  // null: unset
        const char* key;
        int fallback;
        int expected;
    } cases[] = {
        {"7", "orbex_decimal", 0, 7},          {"0x10", "orbex_decimal", 0, 16}, {"-2", "orbex_absent", 5, -2},
        {nullptr, "orbex_decimal", 0, 42},     {nullptr, "orbex_absent", 5, 5},  {"", "orbex_decimal", 0, 42},
        {"3 workers", "orbex_decimal", 0, 42}, {"abc", "orbex_absent", 5, 5},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " / " + c.key);
        const ENV_SETTING env("ORBEX_CFG_TEST_VALUE", c.env);
        EXPECT_EQ(cfg_get_env_int_value("ORBEX_CFG_TEST_VALUE", c.key, c.fallback), c.expected);
    }
}

// This test is outside the CfgFile fixture, so it sets and restores ORBEX_INI itself. A missing
// file is not an error, and every lookup returns its fallback.
TEST(Cfg, MissingFileGivesDefaults) {
    setenv("ORBEX_INI", "/nonexistent/orbex.ini", 1);
    cfg_reload();
    EXPECT_EQ(cfg_get_int_value("orbex_usr_cram_wr_dly", 20480), 20480);
    EXPECT_EQ(cfg_is_on("orbex_kmm_single_segment", false), 0);
    unsetenv("ORBEX_INI");
    cfg_reload();
}

// mkdir creates nested directories and also returns 0 when the directory already exists. For a
// relative file, the directory is expected to be absolute and to end with '/'.
TEST(Fio, PathsAndDirectories) {
    const std::string dir = ::testing::TempDir() + "orbex_fio_test_" + std::to_string(getpid()) + "/a/b";
    EXPECT_EQ(FIO_FILE_SYSTEM::mkdir(dir), 0);
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(dir));
    EXPECT_EQ(FIO_FILE_SYSTEM::mkdir(dir), 0);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(std::string()));
    EXPECT_EQ(FIO_PATH("/x/y/file.ddb").full_directory(), "/x/y/");
    EXPECT_EQ(FIO_PATH("/x/y/").full_directory(), "/x/y/");
    const std::string relative = FIO_PATH("file.ddb").full_directory();
    EXPECT_EQ(relative.front(), '/');
    EXPECT_EQ(relative.back(), '/');
    EXPECT_EQ(fio_get_unc_full_path("/x/./y/../z.txt"), "/x/z.txt");
    EXPECT_EQ(FIO_FILE_SYSTEM::fopen("", "r"), nullptr);
}

// stl_raw_sprintf is expected to replace the old contents of out rather than append to them.
// stl_tolower changes its argument in place as well as returning it.
TEST(Mem, FormattingAndLowerCase) {
    std::string out = "old";
    EXPECT_EQ(MEM_DETAIL::stl_raw_sprintf(out, "%s-%04X", "ab", 0x2au), "ab-002A");
    std::string text = "TK_Sector_F1";
    EXPECT_EQ(stl_tolower(text), "tk_sector_f1");
    EXPECT_EQ(text, "tk_sector_f1");
    EXPECT_TRUE(MEM_INITIALIZER::is_registered("ORBEX"));
}

}  // namespace
