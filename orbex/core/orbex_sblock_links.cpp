// Link options: a value that receives the summed size, in configuration words, of a run
// of the generator's blocks.
#include <array>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_words.h"
#include "platform/devdb/devdb_limits.h"

void ORBEX_SBLOCK::update_links() {
    if (m_gen == nullptr) return;
    for (const auto& [dyn, link] : m_links) {
        const uint32_t first_block = devdb_link_first_block(link.descriptor);
        const uint32_t further_blocks = devdb_link_further_blocks(link.descriptor);
        ORBEX_REQUIRE(first_block != 0, "lblock > 0");
        // A run that reaches past the generator's last block leaves the option as it was.
        if (int64_t{m_gen->max_block_index()} < int64_t{first_block} + further_blocks) continue;
        uint64_t bytes = 0;
        for (uint32_t i = first_block - 1; i <= first_block - 1 + further_blocks; ++i) {
            ORBEX_IBLOCK* block = m_gen->get_block_by_index(i);
            ORBEX_CHECK(block != nullptr);
            bytes += block->get_block_size();
        }
        const uint32_t word_bytes = bytes_per_word();
        ORBEX_REQUIRE(word_bytes != 0, "config_bytes != 0");
        // Zero-extended, so bits past the size's own read as 0.
        std::array<uint8_t, 8> value{};
        ORBEX_REQUIRE(link.bit_count <= 8 * value.size(), "link_bit_cnt <= 64");
        write_u64_le(bytes / word_bytes, value.data());
        write_dyn_value(link.dyn_name, value.data(), link.first_bit, link.bit_count, nullptr);
    }
}
