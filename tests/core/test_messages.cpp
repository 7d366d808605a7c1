/*
 * Tests the message helpers. orbex_sprintf formats printf-style, and when the arguments don't fit
 * the format it returns a fallback text that lists the format and each argument. print_error and
 * print_debug write coloured lines to the console sink, but only on a terminal and only when the
 * debug level allows. orbex_set_util_debug_level caps the stored level.
 */
#include <gtest/gtest.h>

#include <string>

#include "orbex/core/orbex_util_msg.h"
#include "platform/base/console.h"

namespace {

TEST(Messages, FormatsPrintfStyle) {
    EXPECT_EQ(orbex_sprintf("Parameter %s (%d) index (%d) out of range (%d)", "DRAS", 20, 3, 3),
              "Parameter DRAS (20) index (3) out of range (3)");
    // The -1 passed for %u comes out as 4294967295, its 32-bit unsigned reading.
    EXPECT_EQ(orbex_sprintf("%08X %u", 0xABu, -1), "000000AB 4294967295");
    EXPECT_EQ(orbex_sprintf("%s", std::string("text").c_str()), "text");
    int value = 0;
    EXPECT_EQ(orbex_sprintf("%p", &value).substr(0, 2), "0x");
    EXPECT_EQ(orbex_sprintf("no arguments"), "no arguments");
}

TEST(Messages, MismatchGivesTheFallbackText) {
    // Too few arguments, a string given for %d, and a null pointer given for %s each give the
    // fallback text; the null argument prints as "(unprintable)".
    EXPECT_EQ(orbex_sprintf("%d and %d", 0),
              "ERROR: args not compatible with format string\nformat: %d and %d\narg[0]: 0\n");
    EXPECT_EQ(orbex_sprintf("%d", "abc", 7),
              "ERROR: args not compatible with format string\nformat: %d\narg[0]: abc\narg[1]: 7\n");
    const char* null_text = nullptr;
    EXPECT_EQ(orbex_sprintf("%s %s", null_text),
              "ERROR: args not compatible with format string\nformat: %s %s\narg[0]: (unprintable)\n");
}

class ConsoleCapture : public ::testing::Test {
protected:
    // Terminal output is forced on and the sink collects the text. TearDown restores level 0,
    // removes the sink and drops the forced setting, so other tests see the defaults.
    void SetUp() override {
        console_force_terminal(true);
        console_set_sink([this](const std::string& text) { captured_ += text; });
    }
    void TearDown() override {
        orbex_set_util_debug_level(0);
        console_set_sink(nullptr);
        console_force_terminal(std::nullopt);
    }
    std::string captured_;
};

// An error shows when the level is at least 1. A debug line shows only when the level is at least
// 1 and its own level is no higher: level 3 shows debug 2 but hides debug 5, and level 0 hides
// even debug 0.
TEST_F(ConsoleCapture, LevelGate) {
    struct CASE {
        uint32_t level;
        bool error_shown;
        int debug_level;
        bool debug_shown;
    } cases[] = {
        {0, false, 0, false}, {0, false, 1, false}, {1, true, 1, true},
        {3, true, 2, true},   {3, true, 5, false},  {5, true, 5, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.level);
        orbex_set_util_debug_level(c.level);
        captured_.clear();
        print_error("bad %d", 1);
        EXPECT_EQ(captured_, c.error_shown ? "\033[91mError: bad 1\n\033[0m" : "");
        captured_.clear();
        print_debug(c.debug_level, "step %s", "two");
        EXPECT_EQ(captured_, c.debug_shown ? "\033[94mDebug: step two\n\033[0m" : "");
    }
}

// When the console is not a terminal, nothing is written, even at level 5.
TEST_F(ConsoleCapture, NothingWhenNotATerminal) {
    orbex_set_util_debug_level(5);
    console_force_terminal(false);
    print_error("bad");
    print_debug(1, "step");
    EXPECT_EQ(captured_, "");
}

// Values above 5 are stored as 5, including 0x80000000, which would be negative if read as a
// signed number.
TEST(Messages, DebugLevelClampsAsUnsigned) {
    struct CASE {
        uint32_t given;
        int32_t stored;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 5}, {0xFFFFFFFFu, 5}, {0x80000000u, 5}};
    for (const CASE& c : cases) {
        orbex_set_util_debug_level(c.given);
        EXPECT_EQ(orbex_get_util_debug_level(), c.stored) << c.given;
    }
    // Resets the global level so later tests start at 0.
    orbex_set_util_debug_level(0);
}

}  // namespace
