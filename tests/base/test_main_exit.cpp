#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/main_exit.h"

namespace {

// The fatal-error path ends the process without running anything of it: an at-exit
// handler would show on standard error, and a buffered write would reach its file.
TEST(MainExitDeathTest, EndsAtOnceWithTheCode) {
    const std::string path = ::testing::TempDir() + "orbex_main_exit_" + std::to_string(getpid()) + ".txt";
    EXPECT_EXIT(
        {
            std::atexit([] {
                std::fputs("at-exit handler ran\n", stderr);
                std::fflush(stderr);
            });
            std::FILE* file = std::fopen(path.c_str(), "w");
            if (file == nullptr) std::abort();
            std::fputs("buffered", file);
            main_exit_now(5);
        },
        ::testing::ExitedWithCode(5), "^$");
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(path, error), 0u);
    EXPECT_FALSE(error);
    std::filesystem::remove(path, error);
}

}  // namespace
