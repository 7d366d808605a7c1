// The reference of what each device parameter and argument means, in which unit, and
// which part of the library reads it: written out as docs/parameters.md by
// orbex_devdb_docs, and held against the vocabulary by the docs tests. A meaning is
// given only where the library's own design states one; otherwise a row says only who
// reads the name.
#pragma once

#include <string>
#include <vector>

namespace devdb_reference {

// The two kinds of name a description can give. table_markdown prints PARAMETER as "parameter" and
// every other value as "argument". HEADER's Terms list says what each kind is: a list of 32-bit
// elements, or a table of rows of values or bytes.
enum class NAME_KIND { PARAMETER, ARGUMENT };

// One row of a generated markdown table, in the column order Name, Kind, Shape and units, Meaning.
// Its three text fields point at string literals, so a row owns no storage and stays valid for the
// whole program. The same name may be a row in several tables, each with that table's
// flow-specific shape and meaning. DRAS, for example, is a row in the geometry, YW, WX, legacy and
// TK CRAM tables. Nothing merges or checks such repeats.
struct NAME_ROW {
    // Printed inside backticks as a code span and not passed through escape_cell. It therefore
    // must hold no '|' or backtick. The shown names use only capital letters, digits and
    // underscores.
    const char* name;
    // Only the comparison with P in table_markdown reads this.
    NAME_KIND kind;
    // An empty string gives an empty cell. This is how many rows in the last three tables leave
    // the shape open. The text goes through escape_cell before it is printed.
    const char* shape;    // elements or width x rows, with units
    // Goes through escape_cell like the shape. An empty meaning prints as an empty cell, and
    // HEADER's Terms list tells the reader how to take such a row.
    const char* meaning;  // empty: no meaning stated, only the reader
};

// One "## " section of parameters.md: a heading, a one-line "Read by" paragraph, and a four-column
// table of its rows. Sections appear in the order of the vector that tables() returns.
struct NAME_TABLE {
    // Printed after "## " with no escaping. It is a heading, not a table cell, so a '|' in it
    // would do no harm.
    const char* title;
    // Spliced into the sentence "Read by <read_by>.". It should therefore start in lower case and
    // end without a full stop. For example, "the ERAM manager" becomes "Read by the ERAM
    // manager.".
    const char* read_by;
    // Printed in vector order, one markdown line each, under the section's header row.
    std::vector<NAME_ROW> rows;
};

// Short aliases so that each initializer row in tables() fits on a line. Because they are inline
// constexpr, every translation unit that includes this header shares one definition.
inline constexpr NAME_KIND P = NAME_KIND::PARAMETER;
// table_markdown never compares against A. Any row whose kind is not P prints as "argument".
inline constexpr NAME_KIND A = NAME_KIND::ARGUMENT;

// Builds the reference once, on the first call, as a function-local static. C++11 makes that first
// initialization happen exactly once even if several threads call at the same moment. Every later
// call returns the same vector by const reference, so markdown() and any other caller read one
// shared, never-modified table list.
inline const std::vector<NAME_TABLE>& tables() {
    // Aggregate initialization. Each outer brace is {title, read_by, {rows}}, and each row is
    // {name, kind, shape, meaning}. There are twelve tables. They run from the shared CRAM
    // geometry, through the YW, WX, legacy and TK flows, ERAM, TK ERAM, IOCSR, the sector set-up
    // and the other managers, to a last table of names nothing reads. A row added here appears in
    // parameters.md the next time the tool runs.
    static const std::vector<NAME_TABLE> all = {
        {"CRAM geometry, every configuration-RAM flow",
         "the CRAM geometry set-up shared by the YW, WX, legacy and TK CRAM managers (block CRAM)",
         {
             {"CRAM_ALGO", P, "1 element",
              "The flow: 0 YW, 1 WX, 2 legacy; the TK samples give 7. Selects whether DRA_S4_INFO holds a byte (0, 3 "
              "to 6) or a bit (1, 2, above 6) per SOF frame."},
             {"CRAM_FRAME_COUNT", P, "1 element, SOF frames",
              "Rows (SOF frames) of the CRAM image, spare rows included; non-zero."},
             {"CRAM_BIT_COUNT", P, "1 element, bits",
              "Bits per SOF frame (image row); non-zero. The image is CRAM_FRAME_COUNT x CRAM_BIT_COUNT bits."},
             {"CRAM_SPARE_ROWS", A, "width 2, one row per range, SOF frames",
              "Spare rows as inclusive [first, last] SOF-frame ranges; the bitstream does not carry them, so it has "
              "CRAM_FRAME_COUNT minus their total frames."},
             {"CRAM_SOF_FRAME_TO_BS_FRAME_MAP", A, "1 row of CRAM_FRAME_COUNT entries",
              "SOF frame -> bitstream frame; 0xFFFFFFFF for a spare row. Required."},
             {"CRAM_BS_FRAME_TO_SOF_FRAME_MAP", A, "1 row of (bitstream frames) entries",
              "Bitstream frame -> SOF frame; the two maps must be inverse. Required."},
             {"SOF_TO_RBF_MAP", A, "1 row of CRAM_BIT_COUNT entries, bit indices",
              "SOF bit -> bitstream-frame (RBF) bit of a plain frame (per flow: see each flow's table)."},
             {"RBF_TO_SOF_MAP", A, "1 row; its width is the bitstream-frame bits",
              "RBF bit -> SOF bit; 0xFFFFFFFF a dummy bit (no SOF bit), 0xFFFFFFFE a bit the EDCRC word fills. Present "
              "exactly when SOF_TO_RBF_MAP is."},
             {"SOF_TO_RBF_MAP_REV32", A, "1 row of CRAM_BIT_COUNT entries",
              "With it, RBF_TO_SOF_MAP_REV32 is required, and its width sets the bitstream-frame bits."},
             {"RBF_TO_SOF_MAP_REV32", A, "1 row", "Present exactly when SOF_TO_RBF_MAP_REV32 is."},
             {"S4_SOF_TO_RBF_MAP", A, "1 row; its width is the S4 image bits",
              "Bit map of an S4-coded frame (image side -> core bit)."},
             {"S4_RBF_TO_SOF_MAP", A, "1 row; its width is the S4 frame bits",
              "And back; present exactly when S4_SOF_TO_RBF_MAP is."},
             {"S4_4BIT_MASK", A, "1 row, one entry per 4-bit code", "TK advanced S4: see the TK CRAM table."},
             {"SECTOR_S4_FS", A, "1 row",
              "Read into the geometry; the sector groups use it (see the sector-group table)."},
             {"DRAS", P, "elements per flow",
              "The data-register areas (DRAs) of a frame; the unit and count differ per flow (see each flow's table)."},
             {"DRAS_ORDER", P, "as many elements as DRAS",
              "Slot k of a frame belongs to DRA DRAS_ORDER[k]; only with DRAS. Required by the YW flow; the WX and "
              "legacy flows refuse it."},
             {"DRA_BIT_INFO", A, "1 byte row; its width is the bits of one DRA slot",
              "One byte per bit of a DRA slot; the YW flow reads only the width."},
             {"DRA_S4_INFO", A, "1 byte row: CRAM_FRAME_COUNT bytes, or (CRAM_FRAME_COUNT + 7) / 8 bytes",
              "The S4-coded frames; layout under Byte rows."},
             {"LUTRAM_DATALINES", A, "1 row, SOF bit indices", "YW LUTRAM: first SOF bit of each data-line window."},
             {"LUTRAM_REMAP_ADDRLINES", A, "1 row; its width is the address lines per row",
              "YW LUTRAM: address line a takes the windows of SOF frame LUTRAM_REMAP_ADDRLINES[a] of its row."},
             {"SOF_TO_EDCRC_MAP", A, "1 row of CRAM_BIT_COUNT entries",
              "Where each SOF bit sits in the image the EDCRC covers."},
             {"EDCRC_TO_SOF_MAP", A, "1 row of (bitstream-frame bits) entries", "And back."},
             {"PHANTOMLESS_MAP", A, "one byte row per SOF frame, 16 + (CRAM_BIT_COUNT + 7) / 8 bytes",
              "WX: each frame's info word, real-bit count and real-bit flags; layout under Byte rows."},
             {"SOF_IN_FRAME_SEQ", P, "1 element, 0 or non-zero",
              "Legacy image bit order: frames interleaved bit by bit (see Image bit order). WX: decides only the rows "
              "of the reported image CRC; the frames always read the image interleaved. YW: must be 0."},
             {"SOF_FILLED_WITH_LOWEST_FRAME", P, "1 element, 0 or non-zero",
              "Legacy image bit order: SOF frame 0 comes first; 0 reverses the frames. WX: the image CRC's rows only. "
              "YW: must be 0."},
             {"SOF_FILLED_WITH_LOWEST_BIT", P, "1 element, 0 or non-zero",
              "Legacy image bit order: bit 0 of a frame comes first; 0 reverses the bits. WX: the image CRC's rows "
              "only. YW: must be 0."},
             {"SOF_CRAM_INCLUDE_EDCRC_BITS", P, "1 element, bits",
              "Legacy: the bits at the start of each SOF frame that the EDCRC word replaces."},
             {"CRAM_PARALLEL_FRAME_SIZE", P, "1 element, 32-bit words",
              "Legacy: words over which the 32 DRAs are shifted in side by side (one bit of each DRA per word)."},
             {"MRAM_INFO", A, "1 byte row of (CRAM_FRAME_COUNT + 7) / 8 bytes",
              "Legacy: one bit per SOF frame, set for a memory (MRAM) frame, which gets no EDCRC."},
             {"LUTRAM_INFO", A, "1 byte row of CRAM_FRAME_COUNT bytes",
              "Legacy: per SOF frame 255 (no LUTRAM) or its LUTRAM column."},
             {"LUTRAM_ODD_BIT_FLIP", P, "1 element, 0 or non-zero", "Legacy LUTRAM: see the legacy table."},
             {"LUTRAM_BLOCK_COUNT", P, "1 element", "Legacy LUTRAM: blocks per LUTRAM row."},
             {"LUTRAM_BLOCK_BITS", P, "1 element, bits", "Legacy LUTRAM: bits per block."},
             {"LUTRAM_BLOCK_BITS_OFFSET", P, "1 element, bits", "Legacy LUTRAM: gap between blocks."},
             {"LUTRAM_ROW_SIZE", P, "1 element, bits", "Legacy LUTRAM: bits of a LUTRAM row (blocks x bits + gaps)."},
             {"RSCNT26_BIT_COL_OFFSET", P, "1 element, SOF frames",
              "Legacy LUTRAM: frame of a row's clear flag, from the column's base frame."},
             {"RSCNT26_BIT_ROW_OFFSET", P, "1 element, bits",
              "Legacy LUTRAM: bit of a row's clear flag, from the row's first bit."},
             {"FAKE_EDCRC_FRAME_COUNT", P, "1 element, non-zero when given", ""},
         }},
        {"YW flow CRAM (block CRAM, CRAM_ALGO 0)",
         "the YW CRAM manager",
         {
             {"DRAS", P, "1 to 8 elements, 32-bit words, each below 0x4000",
              "Every DRA takes DRAS[0] words (a slot of DRAS[0] x 32 bits); a bitstream frame has (number of DRAS) x "
              "DRAS[0] x 32 bits, the last word the EDCRC."},
             {"DRAS_ORDER", P, "as many elements as DRAS",
              "Required. A permutation of 0 .. DRAS count - 1: slot k of a frame belongs to DRA DRAS_ORDER[k] (0, 1, "
              "2, ... keeps the slots in DRA order)."},
             {"DRA_BIT_INFO", A, "1 byte row, DRAS[0] x 32 bytes", "Required; only the width is read."},
             {"DRA_S4_INFO", A, "1 byte row, CRAM_FRAME_COUNT bytes",
              "Per SOF frame, the S4-coded DRAs (bit k: DRA k)."},
             {"RBF_TO_SOF_MAP", A, "1 row, one entry per bitstream-frame bit", "0xFFFFFFFE for the EDCRC word's bits."},
             {"SOF_TO_EDCRC_MAP", A, "1 row, one entry per SOF bit",
              "Where each SOF bit sits in the image the EDCRC covers (the sample: its RBF bit). The EDCRC covers the "
              "in-use LUTRAM bits, so a frame whose LUTRAM data lines are all out of use gets an EDCRC of 0."},
             {"EDCRC_TO_SOF_MAP", A, "1 row, one entry per bitstream-frame bit", ""},
             {"LUTRAM_DATALINES", A, "1 row, SOF bit indices",
              "Required, with at least one value. Each data line is a window of 16 SOF bits from the listed bit; the "
              "bit just past the window, in SOF frame 50 of the row, says whether the line is in use (with the "
              "generator option cram_lutram_info, on by default: every value + 16 below CRAM_BIT_COUNT)."},
             {"LUTRAM_REMAP_ADDRLINES", A, "1 row; width divides CRAM_FRAME_COUNT and is above 50",
              "Required, with at least one value. Address line a of a row takes the windows of SOF frame "
              "LUTRAM_REMAP_ADDRLINES[a] of that row. The width (address lines per row) must divide CRAM_FRAME_COUNT; "
              "with cram_lutram_info (on by default) it must also be above 50, with cram_lutram_reorder (on by "
              "default) every value below it. A device without LUTRAM: see docs/description-files.md."},
         }},
        {"WX flow CRAM (block CRAM, CRAM_ALGO 1)",
         "the WX CRAM manager",
         {
             {"SOF_IN_FRAME_SEQ", P, "1 element, 0 or non-zero",
              "With both SOF_FILLED_* switches, the rows of the image CRC reported to the host; the frames read image "
              "bit a + l x CRAM_FRAME_COUNT for bit l of SOF frame a whatever the switches say (see Image bit order)."},
             {"DRAS", P, "2 elements, lanes (4, 8, 16 or 32)",
              "DR segment (lane) counts: DRAS[0] for flash frames, DRAS[1] for the others. A frame of R real bits puts "
              "ceil(R / lanes) bits in each lane, one fewer in the last lanes where R does not divide evenly; the "
              "lane count also sets the fewest core words (4: 5, 8: 6, 16: 11, 32: 31). See WX frames."},
             {"PHANTOMLESS_MAP", A, "one byte row per SOF frame, 16 + (CRAM_BIT_COUNT + 7) / 8 bytes",
              "Layout under Byte rows. Phantom bits (flag clear) must be 0 in the image."},
             {"SOF_TO_RBF_MAP", A, "1 row of CRAM_BIT_COUNT entries",
              "The RBF order serves the CRC-32 of the whole image reported to the host; the frames take the real bits "
              "in SOF order."},
         }},
        {"Legacy flow CRAM (block CRAM, CRAM_ALGO 2)",
         "the legacy CRAM manager",
         {
             {"DRAS", P, "32 elements (one per bit of a configuration word), bits",
              "Dummy bits of each DRA. CRAM_BIT_COUNT = SOF_CRAM_INCLUDE_EDCRC_BITS + 32 x CRAM_PARALLEL_FRAME_SIZE - "
              "(sum of DRAS)."},
             {"CRAM_PARALLEL_FRAME_SIZE", P, "1 element, 32-bit words",
              "Words over which the 32 DRAs of a frame are shifted in side by side, one bit of each DRA per word; with "
              "CRAM_RBF_PADDING it also sizes the IOCSR and pad frames."},
             {"CRAM_RBF_PADDING", P, "1 element, 32-bit words",
              "Core words of a bitstream frame beyond CRAM_PARALLEL_FRAME_SIZE (the frame length the pad and IOCSR "
              "blocks count)."},
             {"SOF_CRAM_INCLUDE_EDCRC_BITS", P, "1 element, bits",
              "Bits at the start of each SOF frame that the EDCRC word replaces; the data bits follow."},
             {"SOF_TO_RBF_MAP", A, "1 row of CRAM_BIT_COUNT entries",
              "SOF bit -> core bit of a plain frame; 0xFFFFFFFE for the EDCRC bits (left out)."},
             {"RBF_TO_SOF_MAP", A, "1 row; width = bits of a plain frame core, whole words", "Only the width is read."},
             {"S4_SOF_TO_RBF_MAP", A, "1 row", "S4 image bit -> core bit of an S4 frame; required."},
             {"S4_RBF_TO_SOF_MAP", A, "1 row; width = bits of an S4 frame core, whole words", ""},
             {"DRA_S4_INFO", A, "1 byte row of (CRAM_FRAME_COUNT + 7) / 8 bytes",
              "One bit per SOF frame (bit f of byte f / 8): the frames with S4 DRAs."},
             {"MRAM_INFO", A, "1 byte row of (CRAM_FRAME_COUNT + 7) / 8 bytes",
              "One bit per SOF frame: memory (MRAM) frames, which get no EDCRC."},
             {"LUTRAM_INFO", A, "1 byte row of CRAM_FRAME_COUNT bytes",
              "Per SOF frame: 255 for a frame without LUTRAM, else its LUTRAM column (an index into the column list of "
              "the device's simplified LUTRAM section)."},
             {"LUTRAM_BLOCK_COUNT", P, "1 element",
              "Each LUTRAM row is LUTRAM_BLOCK_COUNT blocks of LUTRAM_BLOCK_BITS bits, LUTRAM_BLOCK_BITS_OFFSET bits "
              "apart."},
             {"LUTRAM_BLOCK_BITS", P, "1 element, bits", "See LUTRAM_BLOCK_COUNT."},
             {"LUTRAM_BLOCK_BITS_OFFSET", P, "1 element, bits", "See LUTRAM_BLOCK_COUNT."},
             {"LUTRAM_ROW_SIZE", P, "1 element, bits", "Bits of a LUTRAM row (the sample: 2 x 4 + 2 = 10)."},
             {"RSCNT26_BIT_ROW_OFFSET", P, "1 element, bits",
              "A row's block bits are cleared for the EDCRC when its flag is set: bit (row's first bit + "
              "RSCNT26_BIT_ROW_OFFSET) ..."},
             {"RSCNT26_BIT_COL_OFFSET", P, "1 element, SOF frames",
              "... of SOF frame (the column's base frame + RSCNT26_BIT_COL_OFFSET)."},
             {"LUTRAM_ODD_BIT_FLIP", P, "1 element, 0 or non-zero",
              "When set, bits 1 and 2 of every four block bits are cleared in the other rows."},
         }},
        {"TK CRAM (sector block CRAM, frame type TK_CRAM)",
         "the TK CRAM manager; sector groups and the 2D engine where noted",
         {
             {"CRAM_FRAME_COUNT", P, "1 element, rows", "Rows (SOF frames) of the sector's CRAM image."},
             {"CRAM_BIT_COUNT", P, "1 element, bits",
              "Bits per row; every CRAM map entry must lie within DRAS[0] + DRAS[1]."},
             {"DRAS", P, "2 or 4 elements, bits",
              "DRAS[0] the DR0 bit count, DRAS[1] the DR1 bit count; less their phantom bits each must be a multiple "
              "of 32. Sector groups use DRAS[2] and DRAS[3] for advanced-S4 blocks."},
             {"TK_DR0_ERAM_PHTOM", A, "width 2, [first, last] RBF-bit ranges",
              "ERAM phantom bits of DR0, which carry no image data."},
             {"TK_DR1_ERAM_PHTOM", A, "width 2, [first, last] RBF-bit ranges", "ERAM phantom bits of DR1."},
             {"RBF_TO_SOF_MAP", A, "1 row of CRAM_BIT_COUNT entries",
              "Frame bit i holds image bit RBF_TO_SOF_MAP[i] (plain frames and S2 codes); 0xFFFFFFFF for a phantom "
              "bit."},
             {"S4_RBF_TO_SOF_MAP", A, "1 row", "The same for advanced S4."},
             {"S4_4BIT_MASK", A, "1 row, one entry per 4-bit code; count x 4 a multiple of 64",
              "v >= 0 codes the four image bits v down to v - 3; 0x80000000 | h (h odd) codes the pair h - 1, h as an "
              "S2 pair; 0xFFFFFFFF a code that is always 0."},
             {"DRA_S4_INFO", A, "1 byte row of (CRAM_FRAME_COUNT + 7) / 8 bytes",
              "One bit per SOF frame: frames whose S4 pairs are looked up in the S4 lists."},
             {"CRAM_BIT_SWAP_IDX", A, "width 2: (row bit, swap kind) per row",
              "Bit swaps of the expected-data image; kinds under Bit-swap kinds."},
             {"BROW_FRAME_SIZE", A, "width >= 1, frames",
              "Frames per IP row of the 2D engine; row 0 column 0 non-zero."},
             {"LSM_DELAY_WRITE", P, "named elements",
              "Delays that a sector group's CRAM write commands wait between frames and between rows (full, "
              "partial-reconfiguration and single-sector forms), one element per name with the family's suffix."},
         }},
        {"ERAM (block ERAM, frame type ERAM)",
         "the ERAM manager",
         {
             {"ERAM_ROW_COUNT", P, "1 element, rows",
              "Rows of the ERAM image, spare rows included; one bitstream frame per carried row."},
             {"ERAM_COL_COUNT", P, "1 element, bits, a multiple of 40",
              "Bits per row; each frame core is ceil(ERAM_COL_COUNT / configuration-word bits) configuration words, "
              "filled 40 bits at a time."},
             {"ERAM_SPARE_ROWS", A, "width 2, [first, last] row ranges", "Spare rows, not carried."},
             {"ERAM_BS_FRAME_TO_SOF_FRAME_MAP", A, "1 row, one entry per bitstream frame", "Bitstream frame -> row."},
             {"ERAM_SOF_FRAME_TO_BS_FRAME_MAP", A, "1 row of ERAM_ROW_COUNT entries",
              "Row -> bitstream frame (0xFFFFFFFF: spare)."},
         }},
        {"TK ERAM (sector block ERAM, frame type TK_ERAM)",
         "the TK ERAM manager; sector groups, the DC-thread stream and the 2D engine",
         {
             {"ERAM_ROW_COUNT", P, "1 element, rows", "Rows of the image."},
             {"ERAM_COL_COUNT", P, "1 element, columns",
              "Columns of the image; ERAM_COL_COUNT / ERAM_COLS_PER_BLOCK is the column blocks per IP row."},
             {"ERAM_ROWS_PER_BLOCK", P, "1 element, rows", "Rows of a tile; one frame per tile."},
             {"ERAM_COLS_PER_BLOCK", P, "1 element, columns", "Columns of a tile."},
             {"ERAM_SPARE_ROWS", A, "width 2, [first, last] row ranges", "Spare rows."},
             {"DRAS_ERAM", P, "2 elements",
              "Sector-parameter manager: DRAS_ERAM[0] and DRAS_ERAM[1], each divided by ERAM_COLS_PER_BLOCK, are the "
              "DR0 and DR1 ERAM column counts."},
         }},
        {"I/O control registers (block IOCSR, frame type IOCSR)",
         "the IOCSR manager",
         {
             {"IOCSR_CFF", P,
              "one element per chain segment, bits; a multiple of 8 elements that divides the word width",
              "Chain lengths. The host's IOCSR data is the chains one after another (sum of the elements, in bits); "
              "each configuration word carries (word width / chains) bits of every chain. The frames the longest "
              "chains fill (with MCU_CFF, the lead padding and the frame subtype's rows) are at most 16777216."},
             {"IOCSR_CFF_SEQ", P, "as many elements as IOCSR_CFF", "IOCSR_CFF_SEQ[i] is the position of segment i."},
             {"MCU_CFF", P, "0 or 32 elements, bits",
              "MCU segments, the same way; the host's MCU data is their sum in bits."},
             {"MCU_CFF_SEQ", P, "as many elements as MCU_CFF", "MCU_CFF_SEQ[i] is the position of MCU segment i."},
             {"IOCSR_LEADING_PADDING_COUNT", P, "1 element, units of (word width / chains) bits",
              "Extra lead padding in front of every segment."},
             {"CRAM_PARALLEL_FRAME_SIZE", P, "(block CRAM) 32-bit words",
              "With `core_size` 0 the IOCSR frame's core words are CRAM_PARALLEL_FRAME_SIZE + CRAM_RBF_PADDING + "
              "the CRAM frame record's header, check and padding words - the IOCSR frame record's header, check and "
              "padding words: as computed, which is a CRAM frame's length only where the two records line up (see "
              "Frames of the configuration-RAM flows)."},
             {"CRAM_RBF_PADDING", P, "(block CRAM) 32-bit words",
              "See CRAM_PARALLEL_FRAME_SIZE; the option-bit pad block counts a CRAM frame the same way."},
         }},
        {"Sector array and sector set-up (top device, block SECTOR_ARRAY)",
         "sector set-up, sector groups, the block-bus, CSR and sector-parameter managers",
         {
             {"ARRAY_COUNT", P, "2 elements", "Grid width and height of the sector array."},
             {"ARRAY_TYPE", P, "width x height elements",
              "One kind per sector, sector index x + y x width; the kind's name picks the sector's description files "
              "(docs/description-files.md lists the kinds). The kind names the file only: the sector's device file "
              "may carry any device name of its family's devices (names.md has TK_SECTOR_ names for nine of the 37 "
              "TALVIK kinds; see docs/description-files.md, Sector kinds by family)."},
             {"CNOC_ADDRESSES", A, "width 3, one row per sector",
              "CNOC x address, CNOC y address, CNOC flag (1: set)."},
             {"BROW_SIZE", A, "width >= 1", "IP rows of a sector, as a sector group sees them."},
             {"BROW_FRAME_SIZE", A, "width >= 1, frames", "Frames per IP row, as a sector group sees them."},
             {"BBUS_CHAIN_SIZES", A, "3 values", "Read by the block-bus and sector-parameter managers."},
             {"CLK_NTW_SEGMENTS", A, "width 3, one row per segment",
              "Clock-network segments, those of variant 0 first, then variant 1's, and so on: column 0 the segment's "
              "bits, column 2 its kind (0 to 3). An LSM sector-parameter record codes the network of BBUS_CHAIN_SIZES "
              "column 0 bits from its last segment back. Read by the block-bus manager too."},
             {"CLK_NTW_VARIANTS", P, ">= 1 element, bits",
              "The total bits of each clock-network variant, in the order of their segments in CLK_NTW_SEGMENTS. Read "
              "by the block-bus manager too."},
             {"IP_INFO", A, ">= 1 row",
              "One row per IP of the sector's IP row, in row order; column 0 the IP kind (0: an MLAB, whose byte "
              "offset an LSM record lists, at most 20 of them). Read by the 2D engine too."},
             {"IP_SIZES", A, "row 0: one value per IP kind, bytes",
              "The bytes each IP kind takes in the IP row, by kind; an MLAB's byte offset is the sum over the IPs "
              "before it (at most 65535). Read by the sector-parameter manager."},
             {"RET_PATH_SEL", P, ">= 1 element",
              "Element 0: the sector's ret_path_sel word of its LSM record (REGSCAN block). Read by the "
              "sector-parameter manager."},
             {"CNTR_SEL", P, "",
              "Elements 0 and 1: the cntr_sel0 and cntr_sel1 words of the sector's LSM record (REGSCAN block). Read by "
              "the sector-parameter manager and the group descriptor's device actions."},
         }},
        {"Other TK managers",
         "the managers named per row",
         {
             {"BBUS_BIT_COUNT", P, "1 element", "Block-bus manager: the number of chains (one frame each)."},
             {"BBUS_BIT_OVERWRITE", A, "", "Read by the block-bus manager."},
             {"CSR_OFFSETS", P, "", "Read by the CSR and UIB CSR managers."},
             {"IOSSM_AUX_MASTER", P, "", "Read by the CSR manager."},
             {"CHANNEL_MAP", A, "", "Read by the UIB CSR manager."},
             {"SOF_OFFSETS", A, "rows of at least 4 values for the hard-IP KMM manager",
              "Read by the hard-IP KMM and HNOC KMM managers, the sector groups and the DC-thread stream. For a "
              "hard-IP KMM block each row is (first register, last register, word offset in the image, section type); "
              "row 0's section type picks the frames: 5 (lsk), 6 and 9 (pvn), 7 and 8 (tmb) KMM2 frames of core_size x "
              "4 bytes, which must exceed the CNOC_HEADER and CNT_HEADER bytes of the description above the sector + "
              "20 wherever ranges are packed (a pvn section packs only the parts of its built-in register windows "
              "that meet a row's valid window, from word offset x 4 for (last - first) x 4 bytes); any other value "
              "channel frames."},
         }},
        {"Sector groups, DC-thread stream, 2D engine and generator set-up",
         "the parts named per row",
         {
             {"CRAM_INTER_FRAME_DELAY_CONFIG", P, "", "Sector-group command templates."},
             {"CRAM_INTER_ROW_DELAY_CONFIG", P, "", "Sector-group command templates."},
             {"CRAM_INTER_FRAME_DELAY_PR", P, "", "Sector-group command templates."},
             {"NOP_CNOC_ADDRESSES", A, "", "Sector-group command templates."},
             {"S4_FS_SIZE", A, "1 value",
              "The most SECTOR_S4_FS values the sector may give (non-zero). Sector-group DC-thread parameters."},
             {"SECTOR_S4_FS", A, "1 to S4_FS_SIZE values, each 0 to 15",
              "Four-bit frame-size codes of an advanced-S4 sector, two to a byte (the even one in the low nibble) from "
              "byte 36 of its DC parameter record, which DC_THREAD_PARAMS sizes. Sector-group DC-thread parameters."},
             {"DC_IP_LENGTH", A, "", "2D engine grid."},
             {"DC_S4_IP_LENGTH", A, "", "2D engine grid."},
             {"S4_TO_DC_IP_TYPE", A, "", "2D engine grid."},
             {"GZIP_KORLAN_LITERALS", P, "", "Generator set-up and the DC-thread stream's deflate."},
             {"S4_HW_MASK", A, "", "Generator set-up."},
             {"CORE_IP_START", A, "", "Generator set-up."},
             {"CORE_IP_LENGTH", A, "", "Generator set-up."},
         }},
        {"Names the library does not read",
         "nothing: a description may give them, and they change no output",
         {
             {"ENABLE_ORBEX", P, "", ""},
             {"CFF_BITS", P, "", ""},
             {"OPTION_BITS_COUNT", P, "", ""},
             {"LUTRAM_COL_SIZE", P, "", ""},
             {"MRAM_COL_SIZE", P, "", ""},
             {"MRAM_ROW_SIZE", P, "", ""},
             {"SUPPORT_RIF", P, "", ""},
             {"CRAM_REVERSE_SOF_FRAME_ORDER", P, "", ""},
             {"ERAM_REVERSE_SOF_FRAME_ORDER", P, "", ""},
             {"PHANTOMLESS_ALGO", P, "", ""},
             {"NON_FLASH_SEGMENT_COUNT", P, "", ""},
             {"FLASH_SEGMENT_COUNT", P, "", ""},
             {"RBA_LUTRAM_STRING", P, "", ""},
             {"RBA_MRAM_STRING", P, "", ""},
             {"REVERSE_MRAM", P, "", ""},
             {"BS_CRAM_FILLED_UP_WITH_LOWEST_SEGMENT", P, "", ""},
             {"BS_CRAM_FILLED_UP_WITH_LOWEST_WORD", P, "", ""},
             {"CRAM_S4_RBF_PADDING", P, "", ""},
             {"LUTRAM_MAPPING_OFFSET", P, "", ""},
             {"LUTRAM_MAPPING", P, "", ""},
             {"MRAM_COL_OFFSET", P, "", ""},
             {"MRAM_REAL_COL_SIZE", P, "", ""},
             {"LUTRAM_COL_OFFSET", P, "", ""},
             {"LUTRAM_REAL_COL_SIZE", P, "", ""},
             {"GENERATE_RMF", P, "", ""},
             {"PHANTOM_BIT_TYPE4_DIVISION_BLOCK", P, "", ""},
             {"COL_AS_FRAME", P, "", ""},
             {"TK_IP_OFFSET", P, "1 element (block CNT_FW)", "Offset of the sector's IP window in its firmware block."},
             {"TK_IP_WIDTH", P, "1 element (block CNT_FW)", "Width of that window."},
             {"TK_DR0_PADDING", P, "", ""},
             {"TK_DR1_PADDING", P, "", ""},
             {"AIB_TYPES", P, "", ""},
             {"IO_TYPES", P, "", ""},
             {"SECTORS_BBUS_VARIANTS", P, "", ""},
             {"BBUS_OFFSETS", P, "", ""},
             {"EDCRC_DETECTABLE_FRAME_COUNT", P, "", ""},
             {"ALDRIS_PACKET_DELAY", P, "", ""},
             {"ALDRIS_TYPE", P, "", ""},
             {"TK_2D_ALGO", P, "", ""},
             {"GZIP_KORLAN_LITERALS_CRAM", P, "", ""},
             {"GZIP_KORLAN_LITERALS_ERAM", P, "", ""},
             {"GZIP_KORLAN_LITERALS_CRAM_HIPI", P, "", ""},
             {"RIF_ROWS_AWAY_BITS", P, "", ""},
             {"MRAM_VALID_RANGE", A, "", ""},
             {"IMAGE_CRAM_SPARE_ROWS", A, "", ""},
             {"ARRAY_ADDRESS_MAP", A, "", ""},
             {"LINKED_ALDRIS", A, "", ""},
             {"S4_IP_LENGTH", A, "", ""},
             {"BS_S4_ENCODE_SIZE", A, "", ""},
             {"S4_SW_MASK", A, "", ""},
         }},
    };
    // The reference points at the function-local static, which lives until the program ends, so it
    // never dangles.
    return all;
}

// Makes a text safe to place in one cell of a markdown pipe table. An unescaped '|' would end the
// cell early and shift the rest of the row into the wrong columns. The meaning of S4_4BIT_MASK in
// the TK CRAM table contains "0x80000000 | h (h odd)", and this turns it into "0x80000000 \| h (h
// odd)", which renders as one cell. HEADER's hand-written tables use the same backslash escape.
inline std::string escape_cell(const std::string& text) {
    // Built character by character. The result is one character longer for each '|' in the input,
    // so an input with no pipe comes back unchanged.
    std::string out;
    // Works on single chars. A multi-byte UTF-8 sequence never contains the byte for '|', so such
    // text passes through unaltered.
    for (char c : text) {
        // Only the pipe is escaped; backslashes, backticks and asterisks pass through as written.
        // The shown rows contain no newline, so each table row stays on one output line.
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    // An empty input gives an empty string, which table_markdown prints as an empty cell.
    return out;
}

// Renders one NAME_TABLE as a markdown section. The section has a heading, a blank line, the "Read
// by" sentence, a blank line, the column header and separator rows, one line per row, and a final
// blank line. Sections from successive calls can therefore be appended directly, as markdown()
// does. The blank line after each table keeps it apart from the next section's heading.
inline std::string table_markdown(const NAME_TABLE& table) {
    // The leading std::string("## ") makes every following + a string concatenation. Adding a
    // string literal to the title, which is a const char*, would not compile. For the ERAM table
    // this gives "## ERAM (block ERAM, frame type ERAM)\n\nRead by the ERAM manager.\n\n".
    std::string text = std::string("## ") + table.title + "\n\nRead by " + table.read_by + ".\n\n";
    // The header row names the four columns that each row line fills in order. The "|---|"
    // separator row is what makes a markdown renderer treat the lines as a table.
    text += "| Name | Kind | Shape and units | Meaning |\n|---|---|---|---|\n";
    // Rows are printed in vector order with no sorting, so the order in tables() is the order a
    // reader sees.
    for (const NAME_ROW& row : table.rows) {
        // Worked example: the row {"BBUS_BIT_COUNT", P, "1 element", "Block-bus manager: the
        // number of chains (one frame each)."} becomes "| `BBUS_BIT_COUNT` | parameter | 1 element
        // | Block-bus manager: the number of chains (one frame each). |". An empty shape or
        // meaning leaves two spaces between its pipes, which renders as an empty cell.
        text += std::string("| `") + row.name + "` | " + (row.kind == P ? "parameter" : "argument") + " | " +
                escape_cell(row.shape) + " | " + escape_cell(row.meaning) + " |\n";
    }
    // The extra newline adds a blank line after the last row. Without it, the next appended
    // heading would follow the table directly. markdown() removes the surplus blank line after the
    // final section.
    return text + "\n";
}

// Fixed prose placed in front of the generated tables. It covers the terms and units, image bit
// orders, frame layouts, byte-row layouts and bit-swap kinds that many row meanings point to with
// "see" or "under". It is a raw string literal, so quotes and backslashes reach the file as
// written. The "\|" in its WX header cell therefore arrives as the same backslash-pipe escape that
// escape_cell produces. Its relative links name names.md and flow-requirements.md, which
// orbex_devdb_docs writes into the same directory. The text ends with the bit-swap table followed
// by a blank line, so the first "## " section starts a new block.
inline const char* const HEADER = R"(# Parameters and arguments

<!-- Generated by scripts/update_docs.sh from tools/devdb_parameter_reference.h; edit the source, not this file. -->

What each device parameter and argument means, in which unit, and which part of the
library reads it; the values of the names are in [Names](names.md), the rules the
description check holds them to in [Flow requirements](flow-requirements.md).

Terms and units:

- A **parameter** is a list of 32-bit elements; "element k" counts from 0. An
  **argument** is a table of rows of `width` values: 32-bit values (`values`, `run`) or
  bytes (`byte_row`). "1 row" means the argument must have exactly one row.
- **bits**, **bytes**, **32-bit words** and **frames** are said each time. A
  configuration word is the family's `config_width` (32 bits for the sample families).
- A **SOF frame** is a row of the host's image and a **SOF bit** a bit of that row; a
  **bitstream frame** is a frame the block writes, and an **RBF bit** a bit of that
  frame's core. Spare rows are SOF frames the bitstream does not carry.
- Where a row's meaning is empty, the library reads the name (the row says where) but
  its meaning is not written down here.

## Image bit order

Every image is a bit array in which bit b lies in byte b / 8 at bit position b mod 8
(least significant bit first).

- **TK CRAM**: CRAM_FRAME_COUNT rows of CRAM_BIT_COUNT bits, row r from image bit
  r x CRAM_BIT_COUNT.
- **YW CRAM**: SOF frame f, bit b is image bit f x CRAM_BIT_COUNT + b.
- **Legacy CRAM**: image bit j belongs to SOF frame a and bit b where, with
  SOF_IN_FRAME_SEQ set, a = j mod CRAM_FRAME_COUNT and b = j / CRAM_FRAME_COUNT (frames
  interleaved), else a = j / CRAM_BIT_COUNT and b = j mod CRAM_BIT_COUNT (frame after
  frame). With SOF_FILLED_WITH_LOWEST_FRAME 0 (or absent), a becomes
  CRAM_FRAME_COUNT - 1 - a; with SOF_FILLED_WITH_LOWEST_BIT 0 (or absent), b becomes
  CRAM_BIT_COUNT - 1 - b. So both switches set is "frame 0 and bit 0 first".
- **WX CRAM**: the frames are built from the image in frame-interleaved order, whatever
  SOF_IN_FRAME_SEQ and the SOF_FILLED_* switches say: bit l of SOF frame a is image bit
  a + l x CRAM_FRAME_COUNT. A frame's core takes the real bits of its SOF frame (those
  PHANTOMLESS_MAP flags) in SOF-bit order; every phantom bit must be 0 in the image. The
  three switches decide only the rows over which the CRC-32 reported to the host (the
  talkback's `image_crc`) is computed: image bit j goes to SOF frame a, bit b by the
  legacy rule above, and SOF_TO_RBF_MAP places b in row a. With SOF_IN_FRAME_SEQ and
  both SOF_FILLED_* switches set (the sample), that CRC covers the bits the frames carry;
  with other settings the frames stay the same and only the CRC changes.
- **ERAM**: ERAM_ROW_COUNT rows of ERAM_COL_COUNT bits, row after row.
- **IOCSR**: the IOCSR_CFF chains one after another (then the MCU_CFF segments in the
  host's MCU data).

The image of a block is CRAM_FRAME_COUNT x CRAM_BIT_COUNT bits (ERAM: rows x columns,
IOCSR: the sum of IOCSR_CFF), spare rows included.

Worked example, WX (the sample WX_D1_NON_VR_CPLD: 4 SOF frames of 48 bits, all real; a
configuration word of 32 bits). An image of 24 bytes whose first byte is 0x20 and the
rest 0 sets image bit 5 alone: bit 1 of SOF frame 1 (5 = 1 + 1 x 4). Frame 1 is a flash
frame, so DRAS[0] = 8 lanes; its R = 48 real bits make 2 data words, below the 6 words
8 lanes need, so its core is 4 pad words and then the 2 data words (6 words, 192 bits),
and each lane takes 48 / 8 = 6 bits. The lanes run over 2 x 32 / 8 = 8 lane rows from
the last row down: real bit 0 goes to lane 0, row 7, real bit 1 to lane 0, row 6, which
is core bit row x lanes + pad words x 32 + lane = 6 x 8 + 128 + 0 = 176: bit 16 of core
word 5. So bitstream frame 1 carries core words 0, 0, 0, 0, 0, 0x00010000 (in
`blocks.txt` the core's twelve lines are `0000` but the last, `0001`), and the cores of
frames 0, 2 and 3 are all zero, with SOF_IN_FRAME_SEQ set or not.

## Frames of the configuration-RAM flows

What each frame type builds from its frame record (`header_size`, `core_size`,
`check_size`, `padding_size`, in configuration words of W bits, W = `config_width`, 32 in
the samples) and its parameters; a field a row does not name is not read by that frame
type's manager. Every data frame has one check word (u16 filler, then a CRC-16 with the
filler as its last 16 bits; what else it covers differs per flow) whatever `check_size`
says.

| Frame type | Header | Core | After the core |
|---|---|---|---|
| CRAM (YW) | `header_size` words, at least 3: the frame code, 0xFFFFFFFC, the DRA word; the rest 0 | (number of DRAS) x DRAS[0] words, the EDCRC at its end | the check word; no padding |
| WX_CRAM | `header_size` words: word 0 is ((core words + 1) << 24) \| ((info word & 0x7F) << 16), the rest 0 | see WX frames below | the check word, then 64 bytes of 0xFF where the frame takes the trailer |
| LEGACY_CRAM | `header_size` words: the frame code, the rest 0 | RBF_TO_SOF_MAP's width in bits (S4 frames: S4_RBF_TO_SOF_MAP's) | `check_size` words of which the first holds the EDCRC where one is computed, then the check word |
| ERAM | `header_size` words, at least 2: the frame code, the core words | ceil(ERAM_COL_COUNT / W) words | the check word; behind the last frame built, the closing words and CONFIG_DONE (trail instructions on) |
| IOCSR | `header_size` words, at least 2: 0 (the last frame: WRITE_LAST_FRAME's code), the core words C | C words (below) | the check word |

`padding_size` builds nothing in any of these frames: the YW, WX, legacy and ERAM
managers never read it, and a record that sets it gets frames without padding all the
same (the description check does not flag it). The CRAM frame record's
`padding_size` still counts where another block sizes itself by a CRAM frame, below.
Of the other fields, `core_size` is read only by IOCSR, and `check_size` by the legacy
flow (its EDCRC words) and by the IOCSR and pad sums below.

**IOCSR core words.** C is the IOCSR frame record's `core_size`; with `core_size` 0 it is
computed from the block CRAM: C = CRAM_PARALLEL_FRAME_SIZE + CRAM_RBF_PADDING + the CRAM
frame record's `header_size` + `check_size` + `padding_size` - (the IOCSR frame record's
`header_size` + `check_size` + `padding_size`). An IOCSR frame is then `header_size` + C + 1
words. That is as long as a legacy CRAM frame (`header_size` + core + `check_size` + 1
words) only when the two records' counts line up: the sum counts the CRAM record's
`padding_size`, which the CRAM frame does not build, and the IOCSR record's `check_size`,
where the IOCSR frame always has the one check word. The legacy sample lines up:
CRAM_PARALLEL_FRAME_SIZE 3 + CRAM_RBF_PADDING 1 + (1 + 1 + 1) - (2 + 1 + 0) = 4 core
words, 7-word IOCSR frames beside 7-word CRAM frames (1 + 4 + 1 + 1); with a CRAM
`padding_size` of 2 the IOCSR frames would take 8 words and the CRAM frames still 7. The
option-bit pad (DYN_OB_PAD with `padding_size` non-zero) counts a CRAM frame the same way,
(CRAM_PARALLEL_FRAME_SIZE + CRAM_RBF_PADDING + the CRAM record's `header_size` +
`check_size` + `padding_size`) x W / 8 bytes, and is that less the OPTION_BITS block's
bytes and one word.

**WX frames.** A SOF frame a with R real bits (bytes 4-7 of its PHANTOMLESS_MAP row) and
g lanes (DRAS[0] when its info word has bit 31, a flash frame, else DRAS[1]) makes one
frame:

- d = ceil(R / W) data words; the lane count sets the fewest core words m: 4 lanes 5
  words, 8 lanes 6, 16 lanes 11, 32 lanes 31 (no other lane count is allowed). The core
  has max(d, m) words: m - d zero pad words first when d < m, then the data words.
- Header word 0 is ((core words + 1) << 24) | ((info & 0x7F) << 16): the core words and
  the check word, and the frame's 7-bit tag.
- The data words form L = ceil(d x W / g) lane rows of g bits. Each lane takes c =
  ceil(R / g) real bits, except that the last c x g - R lanes take c - 1. The real bits,
  in SOF-bit order, fill lane 0 from row L - 1 down, then lane 1 from row L - 1 down, and
  so on; the bit in lane j, row r is core bit r x g + (pad words) x W + j.
- The frame is (`header_size` + max(d, m) + 1) x W / 8 bytes, and 64 more when info bit
  30 is set and its flash bit (31) equals that of the first bitstream frame's SOF frame.

The sample WX_D1_NON_VR_CPLD (R = 48 in each of its 4 SOF frames, `header_size` 1):
frames with 4 lanes take 5 core words (3 pad words), the flash frame with 8 lanes 6
(4 pad words); the header words read 0x06tt0000 and 0x07tt0000; frames 0 and 3 take the
trailer: frames of 7, 8, 7 and 7 words, 92, 32, 28 and 92 bytes.

## Byte rows

**PHANTOMLESS_MAP** (WX): one row per SOF frame, 16 + (CRAM_BIT_COUNT + 7) / 8 bytes.

| Bytes | Content |
|---|---|
| 0-3 | info word, little-endian: bits 0-6 the frame's tag (copied into its header); bit 29 a memory (ERAM) frame, left out when the host skips ERAM frames; bit 30 a 64-byte trailer of 0xFF follows the frame when its flash bit equals the first bitstream frame's; bit 31 a flash frame (DRAS[0] lanes, else DRAS[1]) |
| 4-7 | R, the number of real bits of the frame, little-endian |
| 8-15 | not read |
| 16 .. | one flag per SOF bit, set for a real bit: bit l in byte 16 + l / 8 at position l mod 8 |

**DRA_S4_INFO**: with CRAM_ALGO 0 and 3 to 6 one byte per SOF frame (YW: bit k set when
DRA k of the frame is S4-coded); with CRAM_ALGO 1, 2 and above 6 one bit per SOF frame,
(CRAM_FRAME_COUNT + 7) / 8 bytes, frame f at bit f mod 8 of byte f / 8 (legacy: the
frames with S4 DRAs; TK: the frames whose S4 pairs are looked up in the S4 lists).

**MRAM_INFO** (legacy): one bit per SOF frame, (CRAM_FRAME_COUNT + 7) / 8 bytes, frame f
at bit f mod 8 of byte f / 8; set for a memory frame.

**LUTRAM_INFO** (legacy): one byte per SOF frame: 255 without LUTRAM, else the frame's
LUTRAM column.

**DRA_BIT_INFO** (YW): one byte per bit of a DRA slot (DRAS[0] x 32 bytes); only its
width is read.

## Bit-swap kinds

CRAM_BIT_SWAP_IDX rows are (a, kind): row bit a of the TK expected-data image and a swap
kind, applied row by row in table order before the row is written highest bit first.
swap(x, y) exchanges two bits; copy2(x -> y) copies bits x and x + 1 onto y and y + 1.
The default direction is forward; the generator option `tk_img_swap_forward` 0 reverses it.

| Kind | Forward | Reversed |
|---|---|---|
| 0 | swap(a+1, a+2), swap(a+2, a+4), swap(a+3, a+6), swap(a+5, a+6) | the same four in reverse order |
| 1 | copy2(a+3 -> a+32) | copy2(a+32 -> a+3) |
| 2 | copy2(a -> a+60) | copy2(a+60 -> a) |
| 4 | swap(a, a+56), swap(a+1, a+57) | the same |
| 5 | swap(a, a+4), swap(a+1, a+6), swap(a+2, a+4), swap(a+3, a+4), swap(a+4, a+5), swap(a+5, a+7) | the same six in reverse order |
| other | nothing | nothing |

)";

// Assembles the whole of parameters.md. It takes the fixed HEADER, then one section per table in
// tables() order, then trims the trailing blank lines. Apart from the tables, whose vector is
// built only once, the string is rebuilt on every call and returned by value, so each caller gets
// its own text.
inline std::string markdown() {
    // Copies the literal into a growable string that the sections are appended to.
    std::string text = HEADER;
    // Each section ends in "\n\n", so the text ends in two newlines. The following loop pops
    // newlines while the last two characters are both '\n', which leaves exactly one. For example,
    // "...|\n\n" becomes "...|\n" and "...|\n\n\n" becomes "...|\n". The size check keeps the loop
    // from indexing before the start of a string shorter than two characters. orbex_devdb_docs
    // writes the result in binary mode, so the file ends with that single '\n'.
    for (const NAME_TABLE& table : tables()) text += table_markdown(table);
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
    // The returned text holds HEADER, twelve sections, and exactly one final newline.
    return text;
}

}  // namespace devdb_reference
