// Deleting a loaded generator: its family and device descriptions go first, then its
// blocks, the last made first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_gen.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/core/orbex_gen_test_access.h"

namespace {

// A block that notes, as it is deleted, its name and whether its generator still holds
// its descriptions.
class DELETION_LOG_BLOCK : public ORBEX_BLOCK {
public:
    DELETION_LOG_BLOCK(ORBEX_GEN& gen, std::vector<std::string>& log, std::string name)
        : m_log(log), m_name(std::move(name)) {
        m_gen = &gen;
    }
    ~DELETION_LOG_BLOCK() override {
        const bool described = m_gen->get_family_pcf_info() != nullptr || m_gen->get_device_pcf_info() != nullptr;
        m_log.push_back(m_name + (described ? " with descriptions" : " without descriptions"));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(GeneratorDelete, DescriptionsFirstThenBlocksLastMadeFirst) {
    DEVDB_BUILDER b;
    b.family("TALVIK", 32);
    b.settings_block("CB_HEADER1", 1);
    b.device("TALVIK", "TK_MINICHIP").parameter("ENABLE_ORBEX", "CB_HEADER1", {1});
    const DEVDB_REGISTRATION registered = b.register_as("/memory/orbex_generator_delete_test");

    auto* gen = new ORBEX_GEN();
    gen->set_family_pcf(registered.name());
    gen->set_device_pcf(registered.name());
    ASSERT_EQ(gen->process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    ASSERT_NE(gen->get_family_pcf_info(), nullptr);
    ASSERT_NE(gen->get_device_pcf_info(), nullptr);
    std::vector<std::string> log;
    for (const char* name : {"a", "b", "c"}) {
        ORBEX_GEN_TEST_ACCESS::add_block(*gen, std::make_unique<DELETION_LOG_BLOCK>(*gen, log, name));
    }

    delete static_cast<ORBEX_IGEN*>(gen);
    EXPECT_EQ(log,
              (std::vector<std::string>{"c without descriptions", "b without descriptions", "a without descriptions"}));
}

}  // namespace
