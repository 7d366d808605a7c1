/*
 * Checks the startup tables and the termination handler: the LSM delay suffix maps, the handler's
 * message and exit code 2, its recursive branch, a terminator callback that takes over, and
 * whether orbex_thread_setup installs the handler. Setup installs it only while main_eh's switch
 * is on. Each death test runs its body in a child process, so whatever it sets there never reaches
 * the other tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <exception>

#include "orbex/core/orbex_startup.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/main_eh.h"

namespace {

TEST(Startup, LsmDelaySuffixMaps) {
    EXPECT_EQ(s_device_lsm_delay_suffixes.size(), 2u);
    EXPECT_EQ(s_device_lsm_delay_suffixes.at(63), "_tk5");
    EXPECT_EQ(s_device_lsm_delay_suffixes.at(38), "_tk");
    EXPECT_EQ(s_family_lsm_delay_suffixes.size(), 3u);
    EXPECT_EQ(s_family_lsm_delay_suffixes.at(10), "_tk");
    EXPECT_EQ(s_family_lsm_delay_suffixes.at(16), "_qb");
    EXPECT_EQ(s_family_lsm_delay_suffixes.at(22), "_jb");
}

TEST(StartupDeathTest, TerminationRequestEndsWithExitCode2) {
    EXPECT_EXIT(orbex_terminate_handler(), ::testing::ExitedWithCode(2),
                "^Fatal error: Program termination requested\\. The Marlune software will now exit\\.\n$");
}

TEST(StartupDeathTest, SecondTerminationIsRecursive) {
    EXPECT_EXIT(
        {
            main_terminate_called(true);
            orbex_terminate_handler();
        },
        ::testing::ExitedWithCode(2), "^\n\\*\\*\\* Internal Error: Recursive termination requested\\.\n$");
}

// The pattern matches only empty output, so the handler prints none of its own message before the
// callback ends the process with 7.
TEST(StartupDeathTest, TerminatorCallbackReplacesTheMessage) {
    EXPECT_EXIT(
        {
            main_terminator_callback.store([] { _exit(7); });
            orbex_terminate_handler();
        },
        ::testing::ExitedWithCode(7), "^$");
}

TEST(StartupDeathTest, InstalledHandlerCatchesStdTerminate) {
    EXPECT_EXIT(
        {
            main_set_eh_enabled(true);
            orbex_thread_setup();
            std::terminate();
        },
        ::testing::ExitedWithCode(2), "Program termination requested");
}

TEST(Startup, NoHandlerWhileSwitchedOff) {
    // This holds only because the death test that switched handling on did so in its own child
    // process.
    ASSERT_FALSE(main_eh_enabled());
    orbex_thread_setup();
    EXPECT_NE(std::get_terminate(), &orbex_terminate_handler);
}

}  // namespace
