// An IOCSR block described in memory (with, optionally, the CRAM block whose frame
// length it takes): its segments, frame record and instructions.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/devdb/devdb_builder.h"

namespace iocsr_test {

// Code given to the WRITE_LAST_FRAME instruction; the IOCSR tests expect it in the header of the
// last frame only.
inline constexpr uint32_t WRITE_LAST_CODE = 0xABC123;

// The CRAM block whose frame length an IOCSR block without a core size takes.
struct CRAM_FRAME {
    // With the defaults, an IOCSR block with two header words and one check word derives 10 + 2 +
    // 1 + 1 + 1 − (2 + 1) = 12 core words.
    uint32_t parallel_frame_size = 10;
    uint32_t rbf_padding = 2;
    uint32_t header_size = 1;
    uint32_t check_size = 1;
    uint32_t padding_size = 1;
};

struct IOCSR_DEVICE {
    // Eight segment lengths; their total, 51, is the number of IOCSR data bits.
    std::vector<uint32_t> iocsr = {5, 9, 3, 12, 7, 1, 8, 6};  // IOCSR_CFF
    std::vector<uint32_t> iocsr_seq;                          // IOCSR_CFF_SEQ; empty: none
    std::vector<uint32_t> mcu;                                // MCU_CFF; empty: none
    std::vector<uint32_t> mcu_seq;
    // Written as a parameter only when set, so 0 is still written, which is different from leaving
    // it unset.
    std::optional<uint32_t> leading_count;  // IOCSR_LEADING_PADDING_COUNT
    uint32_t width = 32;
    // A value of 0 makes the block take its frame length from cram.
    uint32_t core_words = 2;
    uint32_t header_size = 2;
    uint32_t check_size = 1;
    uint32_t subtype = 0;
    bool padding_fill = false;
    bool crc_with_header = false;
    // When false, describe adds no WRITE_LAST_FRAME instruction.
    bool write_last = true;
    std::optional<CRAM_FRAME> cram;
};

inline DEVDB_BUILDER describe(const IOCSR_DEVICE& d) {
    DEVDB_BUILDER b;
    b.family("YARROWIN", d.width);
    DEVDB_BLOCK_BUILDER block = b.data_block("IOCSR", {.type = "IOCSR",
                                                       .header_size = d.header_size,
                                                       .core_size = d.core_words,
                                                       .check_size = d.check_size,
                                                       .subtype = d.subtype,
                                                       .padding_fill = d.padding_fill,
                                                       .crc_with_header = d.crc_with_header});
    // The only instruction the block gets.
    if (d.write_last) block.instruction({.type = "WRITE_LAST_FRAME", .code = WRITE_LAST_CODE});
    if (d.cram) {
        // The CRAM block gets no core size; its frame length comes from the two CRAM parameters
        // added below.
        b.data_block("CRAM", {.type = "TK_EXT_FILE",
                              .header_size = d.cram->header_size,
                              .check_size = d.cram->check_size,
                              .padding_size = d.cram->padding_size});
    }
    b.device("YARROWIN", "YARROWIN4");
    // Empty lists are skipped, so clearing iocsr describes a device without an IOCSR_CFF
    // parameter.
    if (!d.iocsr.empty()) b.parameter("IOCSR_CFF", "IOCSR", d.iocsr);
    if (!d.iocsr_seq.empty()) b.parameter("IOCSR_CFF_SEQ", "IOCSR", d.iocsr_seq);
    if (!d.mcu.empty()) b.parameter("MCU_CFF", "IOCSR", d.mcu);
    if (!d.mcu_seq.empty()) b.parameter("MCU_CFF_SEQ", "IOCSR", d.mcu_seq);
    // The single count is wrapped in a one-element list.
    if (d.leading_count) b.parameter("IOCSR_LEADING_PADDING_COUNT", "IOCSR", {*d.leading_count});
    if (d.cram) {
        b.parameter("CRAM_PARALLEL_FRAME_SIZE", "CRAM", {d.cram->parallel_frame_size});
        b.parameter("CRAM_RBF_PADDING", "CRAM", {d.cram->rbf_padding});
    }
    return b;
}

}  // namespace iocsr_test
