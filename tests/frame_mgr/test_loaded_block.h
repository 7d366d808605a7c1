// A data block loaded for a test with the generator (or the sector fixture) that owns
// it, from a description built in memory or from a fixture that loads one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_gen.h"
#include "platform/devdb/devdb_builder.h"
#include "tests/fixtures/memory_names.h"

// The generator and its block; `owner` keeps both.
struct LOADED {
    std::shared_ptr<void> owner;
    ORBEX_GEN* gen = nullptr;
    ORBEX_DBLOCK* block = nullptr;
};

// A generator loaded with the description, and its block of that type.
inline LOADED load_described(const DEVDB_BUILDER& description, const std::string& block) {
    const DEVDB_REGISTRATION registered = description.register_as(unique_memory_path("loaded_block"));
    auto gen = std::make_shared<ORBEX_GEN>();
    gen->set_family_pcf(registered.name());
    gen->set_device_pcf(registered.name());
    EXPECT_EQ(gen->process_pcfs(true, false, false, nullptr, 0), ORBEX_NO_ERROR);
    return {gen, gen.get(), dynamic_cast<ORBEX_DBLOCK*>(gen->get_block(block, false))};
}

// A sector fixture made from its spec, with its generator and block.
template <typename SECTOR, typename SPEC>
LOADED load_sector(const SPEC& spec) {
    auto sector = std::make_shared<SECTOR>(spec);
    return {sector, &sector->gen(), sector->block};
}
