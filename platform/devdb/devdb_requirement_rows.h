// What the frame managers, the sector set-up and the sector groups need of a loaded
// description pair, as rows of a table: one list per frame type (one per CRAM flow),
// one for every pair, one for sector arrays and one per sector-group type. The same
// rows drive the check (devdb_requirements.h) and the generated reference
// (docs/flow-requirements.md), so the two cannot drift apart.
//
// A row names one thing (a parameter, an argument, an instruction, an option, a block,
// a frame-record field), where to find it, the shape it must have and when the rule
// holds. A row is an error or a warning. An error row states a rule its manager enforces
// as an internal error under the options and settings the check is given: the check never
// asks more of a description than processing it with suitable data does. A warning row
// states what runs but almost certainly not as meant: a thing the flow does not read, or
// a rule whose failure depends on host calls the check cannot see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DEVDB_REQ_RULE;

enum class DEVDB_REQ_KIND : uint8_t {
    PARAMETER,
    ARGUMENT,
    INSTRUCTION,
    OPTION,          // an option of the settings block `block`, in its dynamic value of that name
    SETTINGS_BLOCK,  // the first block of the type must be a settings block
    DATA_BLOCK,      // the first block of the type must be a data block
    ELEMENT_BLOCK,   // the first block of the type must be an element block
    FRAME,           // a field of the data block's frame record, or the family's word width
    DESCRIPTION,     // the pair as a whole
    TOP_DEVICE,      // the top device the generator records
    CONFIG_BLOCK,    // the first block of the type must be a data or element block (it takes device parameters)
};

// Where the named thing lives, seen from the block a list is checked for.
enum class DEVDB_REQ_PLACE : uint8_t {
    BLOCK,    // the block itself (its parameters, arguments, instructions, frame record)
    NAMED,    // the first block of type `block` of the same description
    ELEMENT,  // the element block that holds the sector, in the description above it
    PARENT,   // the first block of type `block` of the description above the sector
    TOP,      // the first block of type `block` of the top description (sector groups)
};

// The shapes rows share. A rule of one flow or manager that no other row states is an
// object of its own instead (RULE), in the file of that flow or manager.
enum class DEVDB_REQ_SHAPE : uint8_t {
    PRESENT,
    ABSENT,
    // Parameters.
    NONZERO,               // element 0 non-zero
    EQUALS,                // element 0 is n
    MULTIPLE_OF,           // element 0 a non-zero multiple of n
    MULTIPLE_OF_REF,       // element 0 a multiple of element 0 of parameter ref
    UNSET,                 // absent, or element 0 is 0xFFFFFFFF (the "unset" value)
    SET,                   // present with element 0 other than 0xFFFFFFFF
    ZERO,                  // absent, or element 0 is 0
    ELEMENTS_BETWEEN,      // n to m elements
    ELEMENTS_EITHER,       // n or m elements
    ELEMENTS_AT_LEAST,     // at least n elements
    ELEMENTS_AS_REF,       // as many elements as parameter ref
    ELEMENTS_AS_WIDTH,     // as many elements as the word width has bits
    FIRST_NONZERO,         // elements 0 to n - 1 present and non-zero
    BELOW,                 // every element below n
    FIRST_BELOW,           // element 0 below n (absent: 0)
    PERMUTATION,           // elements 0 .. k - 1 a permutation, k its element count
    PERMUTATION_OF_REF,    // elements 0 .. k - 1 a permutation, k the element count of ref
    ELEMENTS_FOR_SECTORS,  // an element for every sector of the array
    // Arguments.
    ONE_ROW,              // exactly one row
    ONE_BYTE_ROW,         // exactly one row of bytes
    ROW_PER_SOF_BIT,      // one row of CRAM_BIT_COUNT values
    LEGACY_FRAME_BITS,    // a whole number of words wide
    PHANTOMLESS_ROWS,     // byte rows of 16 + (CRAM_BIT_COUNT + 7) / 8 bytes; n 1: one per SOF frame
    RBF_BITS_IN_FRAME,    // every entry an RBF bit of the frame or a marker (n 1: only the EDCRC one)
    INVERSE_OF_REF,       // every entry e at a built frame i: below the width of argument ref, whose entry e is i
    SPARE_WITHIN,         // spare rows totalling at most element 0 of parameter ref
    NO_SPARE_ROWS,        // no spare rows
    ROW_NONEMPTY,         // exactly one row, at least one value wide
    MAP_IN_ROW,           // each of the first CRAM_BIT_COUNT entries below CRAM_BIT_COUNT or 0xFFFFFFFF
    WIDTH,                // width n
    WIDTH_AT_LEAST,       // width at least n
    HAS_ROWS,             // at least one row
    WIDTH_AT_LEAST_REF,   // width at least element 0 of parameter ref
    WIDTH_OF_REF,         // width element 0 of parameter ref
    WIDTH_MULTIPLE,       // exactly one row, its width a non-zero multiple of n
    ROWS_AS_REF,          // one row per element of parameter ref, width 2, entries below that count
    ROWS_FOR_SECTORS,     // a row for every sector of the array
    FIRST_VALUE_NONZERO,  // at least one row, its first value non-zero
    // Frame records and blocks.
    AT_LEAST,       // frame field at least n
    AT_MOST,        // frame field at most n
    SIZE_AT_LEAST,  // settings block of at least n bytes
    SIZE_IS,        // settings block of exactly n bytes (with block ref: both together)
    // Instructions.
    PADDING_NOT_NEGATIVE,  // present with padding_words of 0 or more
    // The pair.
    IN_SECTOR,  // the block lies in a sector's description
    // Sector groups.
    VALUES_WITHIN_REF,  // at most as many values (rows x width) as the first value of argument ref
    VALUES_BELOW,       // every value below n
    SECTOR_ROWS_BELOW,  // every value of the rows of the array's sectors that load the pair below n
    // Any thing.
    UNREAD,  // absent: the flow does not read it (a warning row)
    RULE,    // the row's own rule (`rule`, devdb_requirement_rule.h), which judges and words it
};

// When a row holds. The generator options are those of the pair's generator, unless
// the row belongs to a sector-group list (the top generator's, which makes the group).
enum class DEVDB_REQ_WHEN : uint8_t {
    ALWAYS,
    WITH,                  // the parameter or argument `when_ref` is present
    WITHOUT,               // ... is absent
    WITH_ELEMENTS,         // the parameter `when_ref` has an element (the argument a row)
    ADVANCED_S4,           // a TK CRAM block's frames take the advanced-S4 maps
    BASIC_S4,              // they take the plain maps
    PLAIN_ADVANCED,        // frames without S4 codes, advanced-S4 maps
    PLAIN_BASIC,           // frames without S4 codes, plain maps
    S4_CODES_ADVANCED,     // frames of four-bit S4 codes
    S4_CODES_BASIC,        // frames of two-bit S4 codes from the plain map
    HEADERS,               // packet headers are written (tk_bypass_lsm 0)
    HEADERS_WITH_S4,       // packet headers and S4 both on
    SUBTYPE,               // the frame subtype is n
    SUBTYPE_NOT,           // the frame subtype is neither 1 nor 2 (TK CSR chains)
    CORE_DERIVED,          // the frame record's core_size is 0
    PADDING_GIVEN,         // the frame record's padding_size is non-zero
    LEAD,                  // the YW lead instructions are on
    SKIP_DOWN,             // the YW range starts past bitstream frame 0
    TRAIL,                 // the YW trail instructions are on
    TRAIL_NEGATIVE,        // ... and WRITE_LAST_FRAME's padding is computed
    CLEAR_AR,              // the YW CLEAR_AR instruction is on
    ERAM_TRAIL,            // the ERAM closing frames are on
    LUTRAM_REORDER,        // cram_lutram_reorder is on
    LUTRAM_INFO,           // cram_lutram_info is on
    S4_ON,                 // s4_mode is not 0
    MEMORY_FRAMES,         // cram_skip_eram_frame is off: the WX memory frames are built
    EC_SIGNATURES,         // cram_ec_mode 0 or 1: the YW flow reports error-correction signatures
    FW_LSM,                // fw_type 0
    FW_IO,                 // fw_type 2
    FW_UIB,                // fw_type 5
    GROUP_S4_MODE,         // the group's S4 is on (s4_mode non-zero, a CRAM group)
    GROUP_S4,              // ... and the sector's CRAM is advanced-S4
    GROUP_ERAM_TYPE,       // the group's type is ERAM
    GROUP_COMPRESS,        // the group compresses its streams (group_compress)
    GROUP_PRE_POST,        // the group writes CNOC sends (CRAM, ERAM or marker-mode REGSCAN)
    GROUP_REGSCAN_MARKER,  // the group's type is REGSCAN and regscan_marker_mode is on
    // Appended conditions.
    KMM2_SECTION,          // SOF_OFFSETS row 0, column 3 names a hard IP written with KMM2 frames (5 to 9)
    DESCRIBED_SIZES,       // the host gives the block no frame sizes of its own (settings.custom_frame_sizes)
    NO_FOUR_BIT_CODES,     // the TK frames carry no four-bit S4 codes (not S4_CODES_ADVANCED)
    FIRMWARE_BLOCK,        // the top holds a firmware block (CNT_FW, FW_PARAMS, FW_PARAMS_WEST, FW_PARAMS_EAST)
    NO_FIRMWARE_BLOCK,     // ... holds none
    BLOCK_GIVEN,           // the description holds a block of type `when_ref`, of any kind
    NO_BLOCK_GIVEN,        // ... holds none
    CONFIG_BLOCK_GIVEN,    // ... its first one is a data or element block
    EDCRC_WORD,            // the frame record's check_size is non-zero: the legacy frames compute an EDCRC word
    TOP_FRAMES,            // a data block of the top builds frames (not TK_EXT_FILE or an ESRAM block bus)
    NO_TOP_FRAMES,         // ... none does
    NOP_OR_TOP_FRAMES,     // TOP_FRAMES, or the top's SECTOR_ARRAY gives NOP_CNOC_ADDRESSES
    NO_NOP_OR_TOP_FRAMES,  // neither
};

struct DEVDB_REQUIREMENT {
    DEVDB_REQ_KIND kind;
    const char* name;
    DEVDB_REQ_SHAPE shape;
    bool required = true;  // false: the shape applies when the thing is present
    uint32_t n = 0;
    uint32_t m = 0;
    const char* ref = nullptr;  // the parameter or argument a shape compares with
    DEVDB_REQ_WHEN when = DEVDB_REQ_WHEN::ALWAYS;
    const char* when_ref = nullptr;
    uint32_t when_n = 0;
    DEVDB_REQ_WHEN also = DEVDB_REQ_WHEN::ALWAYS;  // a second condition that must hold too
    const char* also_ref = nullptr;
    DEVDB_REQ_PLACE place = DEVDB_REQ_PLACE::BLOCK;
    const char* block = nullptr;           // NAMED, PARENT, TOP places; the settings block of an option
    bool warning = false;                  // runs, but almost certainly not as meant
    const DEVDB_REQ_RULE* rule = nullptr;  // shape RULE: the rule of its own
};

// What a list is checked for.
enum class DEVDB_REQ_SCOPE : uint8_t {
    DESCRIPTION,   // every description pair
    SECTOR_ARRAY,  // every element block with ARRAY_COUNT
    FRAME_TYPE,    // every data block of frame type `frame_type`
    GROUP,         // the top description, when the host builds groups of type `group`
    GROUP_BLOCK,   // the block of type `group` of every sector of such a group
    LSM_SECTOR,    // every sector whose LSM record a TK_FW_PARAMS block of the description above builds
};

struct DEVDB_REQUIREMENT_LIST {
    const char* title;
    const char* summary;  // one sentence for the reference
    DEVDB_REQ_SCOPE scope;
    uint32_t frame_type = 0;
    const char* group = nullptr;
    std::vector<DEVDB_REQUIREMENT> rows;
};

// Every list, in reference order.
const std::vector<DEVDB_REQUIREMENT_LIST>& devdb_requirement_lists();

// The kind word of a row ("parameter", "argument", ...) and the name as the reference
// and the findings give it ("argument S4_RBF_TO_SOF_MAP", "option CNOC_HDR_X of
// settings block CNOC_HEADER", "frame header_size").
std::string devdb_requirement_subject(const DEVDB_REQUIREMENT& row);
// The shape as a phrase ("one row of CRAM_BIT_COUNT values").
std::string devdb_requirement_shape_text(const DEVDB_REQUIREMENT& row);
// Where the row's thing lives, for rows outside the block itself ("in block CRAM"); empty
// for the block itself.
std::string devdb_requirement_place_text(const DEVDB_REQUIREMENT& row);
// The conditions as the reference gives them ("when advanced S4 is on"), the second one
// (`also`) after the first; empty for ALWAYS.
std::string devdb_requirement_when_text(const DEVDB_REQUIREMENT& row);
