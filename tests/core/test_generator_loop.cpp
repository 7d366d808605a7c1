/*
 * Checks the order in which ORBEX_GEN's block loops call their blocks. Each block is added through
 * the test access helper and appends every call to one shared log. Processing stops at the first
 * failing block, while links, reset and register reach all three blocks in the order they were
 * added.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orbex/core/orbex_gen.h"
#include "tests/core/orbex_gen_test_access.h"

namespace {

// A block that records what the block loop asks of it.
class RECORDING_BLOCK : public ORBEX_BLOCK {
public:
    RECORDING_BLOCK(std::vector<std::string>& log, std::string name, bool ok)
        : m_log(log), m_name(std::move(name)), m_ok(ok) {}
    bool process(bool) override {
        m_log.push_back("process " + m_name);
        return m_ok;
    }
    void update_links() override { m_log.push_back("links " + m_name); }
    void reset_process() override { m_log.push_back("reset " + m_name); }
    void register_2d_engine() override { m_log.push_back("register " + m_name); }

private:
    // This is a reference, so the log must outlive the block. Sharing one log across blocks keeps
    // their relative call order visible.
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_ok;
};

TEST(GeneratorLoop, FailureStopsProcessingButNotLinks) {
    std::vector<std::string> log;
    ORBEX_GEN gen;
    ORBEX_GEN_TEST_ACCESS::add_block(gen, std::make_unique<RECORDING_BLOCK>(log, "a", true));
    ORBEX_GEN_TEST_ACCESS::add_block(gen, std::make_unique<RECORDING_BLOCK>(log, "b", false));
    ORBEX_GEN_TEST_ACCESS::add_block(gen, std::make_unique<RECORDING_BLOCK>(log, "c", true));
    EXPECT_FALSE(gen.do_all_blocks());
    EXPECT_EQ(log, (std::vector<std::string>{"process a", "process b", "links a", "links b", "links c"}));

    log.clear();
    gen.reset_all_blocks();
    gen.register_all_blocks_2d_engine();
    EXPECT_EQ(log,
              (std::vector<std::string>{"reset a", "reset b", "reset c", "register a", "register b", "register c"}));
}

}  // namespace
