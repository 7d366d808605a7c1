// The requirement rows that have no case of their own yet: each names the row's thing
// and its rule as the findings quote them. A row given a case leaves the list (the case
// list's test fails while it stays); no row joins it.
#pragma once

#include <set>
#include <string>

// Returns the same set on every call: the function-local static is built once, on the first call,
// and lives until the program ends, so a caller may keep the reference. Membership is by whole and
// exact text. An entry must match the thing and rule a finding quotes, character for character
// with spaces, case and numbers such as 0xFFFFFFFF included. If it does not, the case list's test
// cannot tie the entry to its row, and rewording a finding's rule changes which row it matches.
inline const std::set<std::string>& devdb_rows_awaiting_cases() {
    // std::set sorts the rows in byte-wise string order and keeps one copy of a repeated row. The
    // order written here therefore has no effect on lookups or on iteration, and two equal lines
    // count as one row. Adjacent string literals join into one entry at compile time, which is how
    // the long rules span several lines. A missing comma between two entries would fuse them into
    // a single row without any error, and a missing space at a line break would glue two words of
    // a rule together.
    static const std::set<std::string> rows = {
        "argument CNOC_ADDRESSES: a row for every sector (ARRAY_COUNT x times y)",
        "argument CRAM_SPARE_ROWS: no spare rows",
        "argument CRAM_SPARE_ROWS: spare rows totalling at least one IP row (BROW_FRAME_SIZE of SECTOR_ARRAY), exactly "
        "two IP rows for CRAM_ALGO 5",
        "argument DRA_S4_INFO: absent",
        "argument EDCRC_TO_SOF_MAP: absent",
        "argument LUTRAM_INFO: fewer than 255 simplified LUTRAM columns; with a LUTRAM frame (a value other than 255), "
        "each value a column; each column's base frame + RSCNT26_BIT_COL_OFFSET below CRAM_FRAME_COUNT; each row's "
        "first bit + RSCNT26_BIT_ROW_OFFSET below CRAM_BIT_COUNT, and + LUTRAM_ROW_SIZE at most CRAM_BIT_COUNT; "
        "LUTRAM_ROW_SIZE the bits of LUTRAM_BLOCK_COUNT blocks of LUTRAM_BLOCK_BITS with LUTRAM_BLOCK_BITS_OFFSET "
        "between them",
        "argument NOP_CNOC_ADDRESSES: exactly one row when qb_4cnoc is 1 (every NOP goes to row 0), otherwise at least "
        "3 rows (DC thread t reads row t + 1)",
        "argument PHANTOMLESS_MAP: every row's real-bit count (bytes 4 to 7) at most CRAM_BIT_COUNT, and as many of "
        "the row's CRAM_BIT_COUNT real-bit flags (from byte 16, bit k of the frame at bit k % 8 of byte 16 + k / 8) "
        "set",
        "argument PHANTOMLESS_MAP: one byte row of 16 + (CRAM_BIT_COUNT + 7) / 8 bytes per SOF frame (CRAM_FRAME_COUNT "
        "rows)",
        "argument RBF_TO_SOF_MAP: a frame width of whole configuration words",
        "argument RBF_TO_SOF_MAP: each of the first CRAM_BIT_COUNT entries (one per bit of the DR0 + DR1 row) an image "
        "bit below CRAM_BIT_COUNT, or 0xFFFFFFFF for a bit that stays 0",
        "argument RBF_TO_SOF_MAP: entries 0, 2, 4, .. for each of the CRAM_BIT_COUNT / 2 two-bit codes, each the first "
        "of two image bits of the row (at most CRAM_BIT_COUNT - 2), or 0xFFFFFFFF for a code of 0",
        "argument RBF_TO_SOF_MAP: width at least element 0 of CRAM_BIT_COUNT",
        "argument S4_4BIT_MASK: every value -1 (a code of 0), the highest of four image bits (3 up to CRAM_BIT_COUNT - "
        "1), or 0x80000000 plus the second bit of a pair, odd and below CRAM_BIT_COUNT",
        "argument S4_4BIT_MASK: exactly one row, its width a non-zero multiple of 16",
        "argument S4_RBF_TO_SOF_MAP: a frame width of whole configuration words",
        "argument S4_RBF_TO_SOF_MAP: each of the first CRAM_BIT_COUNT entries (one per bit of the DR0 + DR1 row) an "
        "image bit below CRAM_BIT_COUNT, or 0xFFFFFFFF for a bit that stays 0",
        "argument S4_RBF_TO_SOF_MAP: exactly one row",
        "argument S4_RBF_TO_SOF_MAP: present",
        "argument S4_RBF_TO_SOF_MAP: width at least element 0 of CRAM_BIT_COUNT",
        "argument S4_SOF_TO_RBF_MAP: every frame of the device's S4 list gives the list of its DRA 0 (the legacy S4 "
        "coding reads it)",
        "argument S4_SOF_TO_RBF_MAP: four entries per two-bit code from entry SOF_CRAM_INCLUDE_EDCRC_BITS on (one code "
        "per two SOF bits after SOF_CRAM_INCLUDE_EDCRC_BITS, the last pair may be one bit), each a bit of the S4 "
        "bitstream frame (below the whole bytes of S4_RBF_TO_SOF_MAP's width), when the device's S4 list names a SOF "
        "frame below CRAM_FRAME_COUNT",
        "argument SECTOR_S4_FS: at least one row",
        "argument SECTOR_S4_FS: at most as many values (rows x width) as the first value of argument S4_FS_SIZE",
        "argument SECTOR_S4_FS: every value below 16",
        "argument SECTOR_S4_FS: its values, two four-bit codes to a byte, within the DC parameter record (the top "
        "description's DC_THREAD_PARAMS bytes) after its first 36 bytes",
        "argument SOF_TO_RBF_MAP: absent: the flow does not read it, so a change to it has no effect",
        "argument SOF_TO_RBF_MAP: every entry a bit of the bitstream frame, or 0xFFFFFFFE",
        "argument SOF_TO_RBF_MAP: every entry a bit of the bitstream frame, or a marker (0xFFFFFFFD to 0xFFFFFFFF)",
        "argument SOF_TO_RBF_MAP: one row of CRAM_BIT_COUNT values",
        "frame core_size: at least 1",
        "frame core_size: at least 5",
        "frame core_size: non-zero, or 0 with a CRAM data block whose frame (CRAM_PARALLEL_FRAME_SIZE + "
        "CRAM_RBF_PADDING + its header, check and padding words) is longer than this frame's header, check and padding "
        "words",
        "frame header_size: at least 1",
        "frame header_size: at least 2",
        "frame subtype: 1",
        "parameter CRAM_PARALLEL_FRAME_SIZE: present",
        "parameter CRAM_PARALLEL_FRAME_SIZE: present with element 0 other than 0xFFFFFFFF",
        "parameter DRAS: 2 elements",
        "parameter DRAS: as many elements as config_width has bits",
        "parameter DRAS: at least 2 elements",
        "parameter DRAS: at least 4 elements",
        "parameter DRAS: element 1 / 8 a multiple of 4 (whole words of post-action payload)",
        "parameter DRAS: elements 0 (flash frames) and 1 (the others) non-zero; the one each PHANTOMLESS_MAP row "
        "selects 4, 8, 16 or 32",
        "parameter DRAS: elements 0 and 1 present and non-zero",
        "parameter DRAS_ORDER: absent",
        "parameter IOCSR_CFF: segments that give at most 16777216 frames: (frame subtype / IOCSR_CFF's element count + "
        "the longest MCU_CFF segment + the longest IOCSR_CFF segment + 2 x the lead padding + B - 1) / B, B the core "
        "words x config_width / IOCSR_CFF's element count, the lead padding the bits that take the longest MCU and "
        "IOCSR segments to a whole word plus IOCSR_LEADING_PADDING_COUNT (at most 16777216) words; the MCU_CFF and "
        "IOCSR_CFF sums, the latter with the lead padding of every segment, within 32 bits",
        "parameter LUTRAM_BLOCK_BITS: present with element 0 other than 0xFFFFFFFF",
        "parameter LUTRAM_BLOCK_BITS_OFFSET: present with element 0 other than 0xFFFFFFFF",
        "parameter LUTRAM_BLOCK_COUNT: present with element 0 other than 0xFFFFFFFF",
        "parameter LUTRAM_ROW_SIZE: present with element 0 other than 0xFFFFFFFF",
        "parameter RSCNT26_BIT_COL_OFFSET: present with element 0 other than 0xFFFFFFFF",
        "parameter RSCNT26_BIT_ROW_OFFSET: present with element 0 other than 0xFFFFFFFF",
        "parameter SOF_CRAM_INCLUDE_EDCRC_BITS: present with element 0 other than 0xFFFFFFFF",
        "settings block OPTION_BITS: present",
    };
    // A const reference into the static set: callers can test membership or walk the rows in
    // sorted order, but they cannot add or remove a row at run time, so the list changes only by
    // editing this initializer.
    return rows;
}
