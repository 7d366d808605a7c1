// A host that sees only the exported headers and links liborbex.so catches the internal
// error of a run and reads its text, module, file and line.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "orbex/orbex_igen.h"
#include "orbex/orbex_internal_error.h"

namespace {

// Ends in a slash so that sample file names can be appended directly.
const std::string SAMPLES = std::string(ORBEX_SAMPLES_DIR) + "/";

// Owns the factory's raw generator, so it is deleted when a case's lambda returns or when an
// exception unwinds through it.
std::unique_ptr<ORBEX_IGEN> new_generator() {
    return std::unique_ptr<ORBEX_IGEN>(orbex_get_factory()->create_gen());
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::unique_ptr<ORBEX_IGEN> loaded_sample() {
    std::unique_ptr<ORBEX_IGEN> gen = new_generator();
    gen->set_family_pcf(SAMPLES + "talvik_family_devdb.ddb");
    gen->set_device_pcf(SAMPLES + "tk_minichip.ddb");
    // This first load must succeed, because the "second description load" case depends on the
    // family already being loaded when it calls process_pcfs again.
    EXPECT_EQ(gen->process_pcfs(false, false, false, nullptr, 0), ORBEX_NO_ERROR);
    return gen;
}

class ExportedInternalError : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array; it returns
        // null on failure.
        char name[] = "/tmp/orbex_exported_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

struct PROVOKED_CASE {
    const char* what;
    std::function<void(const std::filesystem::path& dir)> action;
    const char* text;
};

// Every action must throw the internal error. One that returns normally is recorded by
// ADD_FAILURE, and the loop still goes on to the next case.
TEST_F(ExportedInternalError, HostCatchesTheReportOfEachProvokedError) {
    const PROVOKED_CASE cases[] = {
        {"second description load",
         [](const std::filesystem::path&) {
             std::unique_ptr<ORBEX_IGEN> gen = loaded_sample();
             gen->process_pcfs(false, false, false, nullptr, 0);
         },
         "m_family_pcf_info == nullptr"},
        {"text dump in bit text",
         [](const std::filesystem::path& dir) {
             new_generator()->write_to_file((dir / "blocks.txt").string(), ORBEX_OUTPUT_BITS);
         },
         "Invalid output format"},
        {"third 2D prediction word", [](const std::filesystem::path&) { new_generator()->get_2d_pred_settings(2); },
         "wrd_idx == 0 || wrd_idx == 1"},
    };
    for (const PROVOKED_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action(m_dir);
            ADD_FAILURE() << "no internal error";
        } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
            EXPECT_EQ(error.text(), c.text);
            EXPECT_EQ(error.module(), "ORBEX");
            // The generator's reports name its source file.
            EXPECT_EQ(error.file(), "orbex_base.cpp");
            // The line number is only required to be positive; its exact value is not fixed.
            EXPECT_GT(error.line(), 0);
        }
    }
}

TEST_F(ExportedInternalError, HostCatchingStandardExceptionsReadsTheWholeReport) {
    try {
        new_generator()->get_2d_pred_settings(2);
        FAIL() << "no internal error";
    } catch (const std::exception& caught) {
        // The report is caught only as std::exception, so the cast proves its dynamic type. what()
        // must then combine the text, module, file and line into one message.
        const auto* error = dynamic_cast<const MSG_INTERNAL_ERROR_EXCEPTION*>(&caught);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(std::string(caught.what()), "Internal error: wrd_idx == 0 || wrd_idx == 1 (module ORBEX, " +
                                                  error->file() + ":" + std::to_string(error->line()) + ")");
    }
}

}  // namespace
