// Test-only access to a generator's block list and width, for tests that need a
// generator with blocks before description loading can make them, and to the size of
// its 2D library buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_gen.h"

class ORBEX_GEN_TEST_ACCESS {
public:
    // Appends the block to the generator's list; the generator owns and deletes it.
    static void add_block(ORBEX_GEN& gen, std::unique_ptr<ORBEX_BLOCK> block) {
        gen.m_Blocks.push_back(std::move(block));
    }

    // The configuration data width in bits that the family description would set.
    static void set_config_width(ORBEX_GEN& gen, uint32_t width) { gen.m_config_width = width; }

    // Bytes the last 2D merge allocated for the library buffer (its libraries fill the
    // first get_2d_libs_size() of them).
    static size_t allocated_2d_libs_bytes(const ORBEX_GEN& gen) { return gen.m_2d_libs.size(); }
};
