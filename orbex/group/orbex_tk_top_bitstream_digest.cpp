// SHA-256 and SHA-384 digests of top-bitstream fields.
#include <openssl/sha.h>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/group/orbex_tk_top_bitstream.h"

// Writes the digest of the first length bytes of field index into destination. destination needs
// 32 bytes for ORBEX_SHA_256 and 48 bytes otherwise.
void ORBEX_TK_TOP_BITSTREAM::insert_block_hash_to_address(uint32_t index, uint32_t length, ORBEX_SHA_MODE mode,
                                                          uint8_t* destination) {
    const uint64_t block_idx = index;
    ORBEX_CHECK(block_idx < m_BitFieldList.size());
    ORBEX_CHECK(destination != nullptr);
    digest_field(**iterator_at(block_idx), block_idx, length, mode, destination);
}

// Any mode other than ORBEX_SHA_256 is hashed as SHA-384. A length of 0 digests empty input.
void ORBEX_TK_TOP_BITSTREAM::digest_field(const TK_BITFIELD& field, uint64_t index, uint32_t length,
                                          ORBEX_SHA_MODE mode, uint8_t* destination) {
    const uint8_t* blk_data = data_of(field);
    ORBEX_REQUIRE(blk_data != nullptr, "blk_data != NULL");
    // Never read past a field's own bytes.
    ORBEX_REQUIRE(field.size >= length, orbex_sprintf("field %u holds %u bytes, fewer than the %u bytes of its digest",
                                                      index, field.size, length));
    const bool digested = mode == ORBEX_SHA_256 ? compute_sha256(blk_data, length, destination)
                                                : compute_sha384(blk_data, length, destination);
    ORBEX_REQUIRE(digested, "Failed to calculate SHA");
}

// Writes 32 bytes to output; success is judged by SHA256_Final returning 1.
bool ORBEX_TK_TOP_BITSTREAM::compute_sha256(const uint8_t* data, uint32_t length, uint8_t* output) {
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, data, length);
    return SHA256_Final(output, &context) == 1;
}

// OpenSSL's SHA-384 runs on the SHA512_CTX state. It writes 48 bytes to output.
bool ORBEX_TK_TOP_BITSTREAM::compute_sha384(const uint8_t* data, uint32_t length, uint8_t* output) {
    SHA512_CTX context;
    SHA384_Init(&context);
    SHA384_Update(&context, data, length);
    return SHA384_Final(output, &context) == 1;
}
