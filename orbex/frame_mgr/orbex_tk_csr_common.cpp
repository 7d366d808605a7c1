/*
 * Splits a TK block's CSR user data into its chains and lays each chain out as the device reads
 * it. Chain sizes come from CSR_OFFSETS, and offsets are running byte sums of those sizes. A chain
 * is then cut from the data by offset and size and written word-reversed into a frame area.
 */
#include "orbex/frame_mgr/orbex_tk_csr_common.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_mblock.h"
#include "orbex/core/orbex_util_bits.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/orbex_block_config.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_tk_facts.h"

std::vector<uint32_t> tk_csr_chain_sizes(const ORBEX_BLOCK_CONFIG& config) {
    if (config.get_param(DEVDB_PARAMETER_CSR_OFFSETS) == nullptr) return {};
    uint32_t length = 0;
    const std::unique_ptr<uint32_t[]> values(config.get_param_values(DEVDB_PARAMETER_CSR_OFFSETS, length));
    std::vector<uint32_t> sizes(values.get(), values.get() + length);
    // The chains size the chain array and the frames; the data holds them all, and its
    // size entry counts bits in 32 bits.
    uint64_t total_bits = 0;
    for (size_t chain = 0; chain < sizes.size(); ++chain) {
        ORBEX_CHECK_LIMIT(orbex_sprintf("CSR_OFFSETS chain %u bits", chain), sizes[chain], DEVDB_MAX_COUNT);
        // Each chain is checked on its own before it is added, and the sum is kept in 64 bits, so
        // many large chains cannot wrap it before the total check.
        total_bits += devdb_tk_chain_data_bits(sizes[chain]);
    }
    ORBEX_CHECK_LIMIT("CSR_OFFSETS total bits", total_bits, DEVDB_TK_MAX_DATA_BITS);
    return sizes;
}

std::vector<uint64_t> tk_csr_chain_offsets(std::span<const uint32_t> sizes) {
    std::vector<uint64_t> offsets;
    offsets.reserve(sizes.size() + 1);
    uint64_t offset = 0;
    // A running sum in bytes: sizes {10, 33} bits take 2 and 5 bytes, giving offsets {0, 2, 7}.
    for (const uint32_t bits : sizes) {
        offsets.push_back(offset);
        offset += tk_csr_chain_bytes(bits);
    }
    offsets.push_back(offset);
    return offsets;
}

std::span<const uint8_t> tk_csr_chain(std::span<const uint8_t> data, uint64_t offset, uint64_t bits) {
    const uint64_t bytes = tk_csr_chain_bytes(bits);
    // Written as bytes <= size - offset after offset <= size, so neither side can wrap.
    ORBEX_REQUIRE(offset <= data.size() && bytes <= data.size() - offset,
                  orbex_sprintf("A chain of %u bits at byte %u reaches past the %u bytes of CSR data", bits, offset,
                                data.size()));
    return data.subspan(offset, bytes);
}

void tk_csr_write_reversed_chain(std::span<const uint8_t> chain, uint64_t bits, std::span<uint8_t> area) {
    const uint64_t words = tk_csr_chain_words(bits);
    ORBEX_CHECK(area.size() % 4 == 0 && area.size() / 4 >= words);
    ORBEX_CHECK(chain.size() >= tk_csr_chain_bytes(bits));
    for (uint64_t k = 0; k < words; ++k) {
        // Word k is placed from the area's end. With 40 bits and a 12-byte area, word 0 (bits
        // 0..31) lands at bytes 8..11, and word 1, the only short word at 8 bits, lands at bytes
        // 4..7; bytes 0..3 are left as they were.
        uint8_t* word = area.data() + area.size() - 4 * (k + 1);
        const uint64_t word_bits = std::min<uint64_t>(32, bits - 32 * k);
        if (word_bits == 32) {
            // The chain's bytes already hold the word least significant byte first.
            std::memcpy(word, chain.data() + 4 * k, 4);
        } else {
            std::memset(word, 0, 4);
            copy_bits(chain.data(), 32 * k, word, 0, word_bits, true);
        }
    }
}

ORBEX_EBLOCK& tk_csr_element_block(const ORBEX_GEN& gen) {
    const ORBEX_MBLOCK* sector = gen.mblock();
    ORBEX_EBLOCK* eblock = sector != nullptr ? sector->owner() : nullptr;
    ORBEX_REQUIRE(eblock != nullptr, "eblock != NULL");
    ORBEX_REQUIRE(eblock->get_parent() != nullptr, "egen != NULL");
    return *eblock;
}
