// The requirement rows: for each frame type (each CRAM flow), the sector arrays, every
// description pair and the sector groups, what the code that reads them enforces.
#include <initializer_list>
#include <string_view>
#include <utility>

#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_cram_facts.h"
#include "platform/devdb/devdb_eram_facts.h"
#include "platform/devdb/devdb_limits.h"
#include "platform/devdb/devdb_requirement_rows.h"
#include "platform/devdb/devdb_rules_bbus.h"
#include "platform/devdb/devdb_rules_cram.h"
#include "platform/devdb/devdb_rules_eram.h"
#include "platform/devdb/devdb_rules_groups.h"
#include "platform/devdb/devdb_rules_header_values.h"
#include "platform/devdb/devdb_rules_iocsr.h"
#include "platform/devdb/devdb_rules_kmm.h"
#include "platform/devdb/devdb_rules_legacy_cram.h"
#include "platform/devdb/devdb_rules_lsm.h"
#include "platform/devdb/devdb_rules_packet_headers.h"
#include "platform/devdb/devdb_rules_pair.h"
#include "platform/devdb/devdb_rules_sectors.h"
#include "platform/devdb/devdb_rules_tk_cram.h"
#include "platform/devdb/devdb_rules_tk_data.h"
#include "platform/devdb/devdb_rules_wx_cram.h"
#include "platform/devdb/devdb_rules_yw_cram.h"
#include "platform/devdb/devdb_tk_facts.h"

namespace {

// The sizes the managers hold to the ceiling of any count a description states: a CRAM
// frame's parallel and padding words, the TK ERAM image's rows and columns, the chains of
// CSR and block-bus blocks.
constexpr uint32_t COUNT_BELOW = static_cast<uint32_t>(DEVDB_MAX_COUNT) + 1;

// The DC parameter record's bytes a group writes of a CRAM sector (to its spare rows,
// with S4 its S4 field) and of an ERAM sector (to its columns).
constexpr uint32_t CRAM_RECORD_BYTES = DEVDB_DC_SPARE_ROWS + DEVDB_DC_FIELD_BYTES;
constexpr uint32_t S4_RECORD_BYTES = DEVDB_DC_S4_SECTOR + DEVDB_DC_FIELD_BYTES;
constexpr uint32_t ERAM_RECORD_BYTES = DEVDB_DC_ERAM_COLUMNS + DEVDB_DC_FIELD_BYTES;

using K = DEVDB_REQ_KIND;
using S = DEVDB_REQ_SHAPE;
using W = DEVDB_REQ_WHEN;
using P = DEVDB_REQ_PLACE;
using ROWS = std::vector<DEVDB_REQUIREMENT>;

// A row under construction; the calls name what differs from a required rule of the
// block itself that always holds.
struct ROW {
    DEVDB_REQUIREMENT r;

    ROW& optional() {
        r.required = false;
        return *this;
    }
    ROW& of(const char* ref) {
        r.ref = ref;
        return *this;
    }
    ROW& when(W when, const char* ref = nullptr, uint32_t n = 0) {
        r.when = when;
        r.when_ref = ref;
        r.when_n = n;
        return *this;
    }
    ROW& and_when(W when, const char* ref) {
        r.also = when;
        r.also_ref = ref;
        return *this;
    }
    ROW& at(P place, const char* block = nullptr) {
        r.place = place;
        if (block != nullptr) r.block = block;
        return *this;
    }
    ROW& warning() {
        r.warning = true;
        return *this;
    }
    operator DEVDB_REQUIREMENT() const { return r; }
};

ROW row(K kind, const char* name, S shape, uint32_t n = 0, uint32_t m = 0) {
    ROW built{};
    built.r.kind = kind;
    built.r.name = name;
    built.r.shape = shape;
    built.r.n = n;
    built.r.m = m;
    return built;
}
// A row of a rule of its own.
ROW row(K kind, const char* name, const DEVDB_REQ_RULE& rule) {
    ROW built = row(kind, name, S::RULE);
    built.r.rule = &rule;
    return built;
}
ROW param(const char* name, const DEVDB_REQ_RULE& rule) {
    return row(K::PARAMETER, name, rule);
}
ROW arg(const char* name, const DEVDB_REQ_RULE& rule) {
    return row(K::ARGUMENT, name, rule);
}
ROW settings(const char* name, const DEVDB_REQ_RULE& rule) {
    return row(K::SETTINGS_BLOCK, name, rule);
}
ROW frame(const char* field, const DEVDB_REQ_RULE& rule) {
    return row(K::FRAME, field, rule);
}
ROW param(const char* name, S shape, uint32_t n = 0, uint32_t m = 0) {
    return row(K::PARAMETER, name, shape, n, m);
}
ROW arg(const char* name, S shape, uint32_t n = 0) {
    return row(K::ARGUMENT, name, shape, n);
}
ROW instruction(const char* name, S shape = S::PRESENT) {
    return row(K::INSTRUCTION, name, shape);
}
ROW settings(const char* name, S shape = S::PRESENT, uint32_t n = 0) {
    return row(K::SETTINGS_BLOCK, name, shape, n);
}
ROW frame(const char* field, S shape, uint32_t n = 0) {
    return row(K::FRAME, field, shape, n);
}
ROW option(const char* block, const char* name) {
    ROW built = row(K::OPTION, name, S::PRESENT);
    built.r.block = block;
    return built;
}
ROW option(const char* block, const char* name, const DEVDB_REQ_RULE& rule) {
    ROW built = row(K::OPTION, name, rule);
    built.r.block = block;
    return built;
}

ROWS join(std::initializer_list<ROWS> parts) {
    ROWS all;
    for (const ROWS& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The rows under one condition, those of the block itself moved to `place`.
ROWS with_rows(ROWS rows, W when, P place = P::BLOCK, const char* when_ref = nullptr, uint32_t when_n = 0) {
    for (DEVDB_REQUIREMENT& r : rows) {
        r.when = when;
        r.when_ref = when_ref;
        r.when_n = when_n;
        if (r.place == P::BLOCK) r.place = place;
    }
    return rows;
}

// The rows, each under a further condition.
ROWS and_rows(ROWS rows, W when, const char* ref) {
    for (DEVDB_REQUIREMENT& r : rows) {
        r.also = when;
        r.also_ref = ref;
    }
    return rows;
}

// The fields every CNOC and CNT packet header write places, in the layouts of the
// CNOC_HEADER and CNT_HEADER settings blocks. CNT_HDR_RSVD is written only when
// non-zero, which no writer asks for.
ROWS cnoc_header_options() {
    return {
        option("CNOC_HEADER", "CNOC_HDR_SRC"),      option("CNOC_HEADER", "CNOC_HDR_LEN"),
        option("CNOC_HEADER", "CNOC_HDR_MSG_TYPE"), option("CNOC_HEADER", "CNOC_HDR_X"),
        option("CNOC_HEADER", "CNOC_HDR_Y"),
    };
}
ROWS cnt_header_options() {
    return {
        option("CNT_HEADER", "CNT_HDR_WRITE_OP"),
        option("CNT_HEADER", "CNT_HDR_LEN"),
        option("CNT_HEADER", "CNT_HDR_AREG"),
        option("CNT_HEADER", "CNT_HDR_OFFSET"),
    };
}
ROWS header_options() {
    return join({cnoc_header_options(), cnt_header_options()});
}

// The fields of a compressed stream's record header; COMP_HDR_CHEXT and COMP_HDR_BANK
// are written only when non-zero.
ROWS comp_frame_options() {
    return {option("COMP_FRAME_HDR", "COMP_HDR_CH"), option("COMP_FRAME_HDR", "COMP_HDR_FRTYPE"),
            option("COMP_FRAME_HDR", "COMP_HDR_ULEN"), option("COMP_FRAME_HDR", "COMP_HDR_S4"),
            option("COMP_FRAME_HDR", "COMP_HDR_THR")};
}

// The rows as warnings.
ROWS warnings(ROWS rows) {
    for (DEVDB_REQUIREMENT& r : rows) r.warning = true;
    return rows;
}

// The CNOC and CNT header blocks a TK manager copies into its frames.
ROWS header_blocks(P place = P::BLOCK) {
    return with_rows(
        {settings("CNOC_HEADER"), settings("CNT_HEADER"), settings("CNOC_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES),
         settings("CNT_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES)},
        W::ALWAYS, place);
}

// A sector's frames name it by its CNOC address in their CNOC headers; a field too narrow
// cuts the address without error.
ROWS sector_address_fields(P place = P::BLOCK) {
    return with_rows({option("CNOC_HEADER", "CNOC_HDR_X", DEVDB_RULE_SECTOR_CNOC_X_FITS).optional().warning(),
                      option("CNOC_HEADER", "CNOC_HDR_Y", DEVDB_RULE_SECTOR_CNOC_Y_FITS).optional().warning()},
                     W::HEADERS, place);
}

// What every CRAM flow reads of the block's geometry, shape by shape, whatever the flow
// then makes of it.
ROWS cram_geometry() {
    return {
        param("CRAM_FRAME_COUNT", S::NONZERO),
        param("CRAM_BIT_COUNT", S::NONZERO),
        arg("CRAM_SPARE_ROWS", S::SPARE_WITHIN).of("CRAM_FRAME_COUNT").optional(),
        arg("CRAM_SOF_FRAME_TO_BS_FRAME_MAP", DEVDB_RULE_CRAM_ROW_PER_SOF_FRAME),
        arg("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", DEVDB_RULE_CRAM_ROW_PER_BS_FRAME),
        arg("SOF_TO_RBF_MAP", S::ROW_PER_SOF_BIT).optional(),
        arg("RBF_TO_SOF_MAP", S::ONE_ROW).when(W::WITH, "SOF_TO_RBF_MAP"),
        arg("RBF_TO_SOF_MAP", S::ABSENT).when(W::WITHOUT, "SOF_TO_RBF_MAP"),
        arg("SOF_TO_RBF_MAP_REV32", S::ROW_PER_SOF_BIT).optional(),
        arg("RBF_TO_SOF_MAP_REV32", S::ONE_ROW).when(W::WITH, "SOF_TO_RBF_MAP_REV32"),
        arg("S4_SOF_TO_RBF_MAP", S::ONE_ROW).optional(),
        arg("S4_RBF_TO_SOF_MAP", S::ONE_ROW).when(W::WITH, "S4_SOF_TO_RBF_MAP"),
        arg("S4_RBF_TO_SOF_MAP", S::ABSENT).when(W::WITHOUT, "S4_SOF_TO_RBF_MAP"),
        arg("S4_4BIT_MASK", S::ONE_ROW).optional(),
        arg("SECTOR_S4_FS", S::ONE_ROW).optional(),
        param("DRAS_ORDER", S::ELEMENTS_AS_REF).of("DRAS").optional(),
        param("DRAS_ORDER", S::ABSENT).when(W::WITHOUT, "DRAS"),
        arg("DRA_BIT_INFO", S::ONE_BYTE_ROW).optional(),
        arg("DRA_S4_INFO", DEVDB_RULE_CRAM_DRA_S4_INFO).optional(),
        arg("LUTRAM_DATALINES", S::ONE_ROW).optional(),
        arg("LUTRAM_REMAP_ADDRLINES", S::ONE_ROW).optional(),
        arg("SOF_TO_EDCRC_MAP", S::ROW_PER_SOF_BIT).optional(),
        arg("EDCRC_TO_SOF_MAP", DEVDB_RULE_CRAM_ROW_PER_RBF_BIT).optional(),
        arg("PHANTOMLESS_MAP", S::PHANTOMLESS_ROWS, 0).optional(),
        arg("MRAM_INFO", DEVDB_RULE_CRAM_BIT_ROW_PER_FRAME).optional(),
        arg("LUTRAM_INFO", DEVDB_RULE_CRAM_BYTE_ROW_PER_FRAME).optional(),
        param("FAKE_EDCRC_FRAME_COUNT", S::NONZERO).optional(),
    };
}

// The SOF-order options of the WX and legacy image walk, which the YW flow does not
// read: it must not be given them.
ROWS sof_order_flags_off() {
    return {
        param("SOF_IN_FRAME_SEQ", S::ZERO),
        param("SOF_FILLED_WITH_LOWEST_FRAME", S::ZERO),
        param("SOF_FILLED_WITH_LOWEST_BIT", S::ZERO),
    };
}

// The legacy EDCRC with its LUTRAM masking: the legacy flow needs every value, the YW
// and WX flows none of them.
ROWS lutram_edcrc(bool wanted) {
    const S value = wanted ? S::SET : S::UNSET;
    ROWS rows = {
        param("SOF_CRAM_INCLUDE_EDCRC_BITS", value),
        param("CRAM_PARALLEL_FRAME_SIZE", value),
        param("LUTRAM_BLOCK_COUNT", value),
        param("LUTRAM_BLOCK_BITS", value),
        param("LUTRAM_BLOCK_BITS_OFFSET", value),
        param("LUTRAM_ROW_SIZE", value),
        param("RSCNT26_BIT_COL_OFFSET", value),
        param("RSCNT26_BIT_ROW_OFFSET", value),
        arg("LUTRAM_INFO", wanted ? S::PRESENT : S::ABSENT),
    };
    if (!wanted) rows.push_back(param("LUTRAM_ODD_BIT_FLIP", S::ZERO));
    return rows;
}

// The tables the WX and legacy flows have no use for.
ROWS wx_legacy_unused() {
    return {
        param("DRAS_ORDER", S::ABSENT),     arg("DRA_BIT_INFO", S::ABSENT),
        arg("LUTRAM_DATALINES", S::ABSENT), arg("LUTRAM_REMAP_ADDRLINES", S::ABSENT),
        arg("SOF_TO_EDCRC_MAP", S::ABSENT), arg("EDCRC_TO_SOF_MAP", S::ABSENT),
    };
}

// Frames of the configuration-RAM families: a header word and a check word of 32 bits.
ROWS word_frames(uint32_t header_words) {
    return {frame("config_width", S::EQUALS, 32), frame("header_size", S::AT_LEAST, header_words)};
}

// Frames of the YW, WX and legacy CRAM flows, whose header words every frame repeats.
ROWS cram_word_frames(uint32_t header_words) {
    return join({word_frames(header_words), {frame("header_size", DEVDB_RULE_CRAM_FRAME_FIELD_WORDS)}});
}

ROWS yw_rows() {
    return join({
        {param("CRAM_ALGO", S::EQUALS, 0)},
        cram_geometry(),
        {
            arg("SOF_TO_RBF_MAP", S::PRESENT),
            arg("SOF_TO_RBF_MAP", S::RBF_BITS_IN_FRAME, 0).optional(),
            arg("S4_SOF_TO_RBF_MAP", S::ABSENT),
            param("DRAS", S::ELEMENTS_BETWEEN, 1, 8),
            param("DRAS", DEVDB_RULE_YW_DRAS),
            param("DRAS", DEVDB_RULE_YW_EC_BITS).when(W::EC_SIGNATURES),
            param("DRAS_ORDER", S::PERMUTATION),
            arg("DRA_BIT_INFO", DEVDB_RULE_YW_DRA_BIT_INFO),
            arg("RBF_TO_SOF_MAP", DEVDB_RULE_YW_FRAME_BITS),
            arg("DRA_S4_INFO", S::PRESENT),
            arg("DRA_S4_INFO", DEVDB_RULE_YW_S4_LISTED).when(W::S4_ON),
            arg("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", S::INVERSE_OF_REF).of("CRAM_SOF_FRAME_TO_BS_FRAME_MAP"),
            arg("LUTRAM_DATALINES", S::ROW_NONEMPTY),
            arg("LUTRAM_REMAP_ADDRLINES", S::ROW_NONEMPTY),
            arg("LUTRAM_REMAP_ADDRLINES", DEVDB_RULE_YW_ADDRLINES_REORDER).when(W::LUTRAM_REORDER),
            arg("LUTRAM_DATALINES", DEVDB_RULE_YW_DATALINES_REORDER).when(W::LUTRAM_REORDER),
            arg("LUTRAM_REMAP_ADDRLINES", DEVDB_RULE_YW_ADDRLINES_INFO).when(W::LUTRAM_INFO),
            arg("LUTRAM_DATALINES", DEVDB_RULE_YW_DATALINES_INFO).when(W::LUTRAM_INFO),
            arg("SOF_TO_EDCRC_MAP", S::PRESENT),
            arg("SOF_TO_EDCRC_MAP", DEVDB_RULE_YW_EDCRC_IN_FRAME),
            arg("EDCRC_TO_SOF_MAP", S::PRESENT),
            arg("PHANTOMLESS_MAP", S::ABSENT),
        },
        sof_order_flags_off(),
        lutram_edcrc(false),
        {
            settings("OPTION_BITS"),
            option("OPTION_BITS", "N_EDCRC_COLUMNS"),
            option("OPTION_BITS", "USR_READ_7"),
            instruction("ASSERT_ARIN", S::PADDING_NOT_NEGATIVE).when(W::LEAD),
            instruction("SKIP_DOWN").when(W::SKIP_DOWN),
            instruction("WRITE_LAST_FRAME").when(W::TRAIL),
            option("OPTION_BITS", "CFG_WRITE_NWB_CNT").when(W::TRAIL_NEGATIVE),
            option("OPTION_BITS", "CFG_WRITE_ADDEN_HIGH").when(W::TRAIL_NEGATIVE),
            option("OPTION_BITS", "CFG_WRITE_WB_CNT").when(W::TRAIL_NEGATIVE),
            option("OPTION_BITS", "CFG_WRITE_ADDEN_LOW").when(W::TRAIL_NEGATIVE),
            instruction("CLEAR_AR", S::PADDING_NOT_NEGATIVE).when(W::CLEAR_AR),
            instruction("CONFIG_DONE", S::PADDING_NOT_NEGATIVE).when(W::TRAIL),
        },
        cram_word_frames(3),
    });
}

ROWS wx_rows() {
    return join({
        {param("CRAM_ALGO", S::EQUALS, 1)},
        cram_geometry(),
        {
            arg("SOF_TO_RBF_MAP", S::PRESENT),
            arg("SOF_TO_RBF_MAP", S::RBF_BITS_IN_FRAME, 0).optional(),
            arg("S4_SOF_TO_RBF_MAP", S::ABSENT),
            param("DRAS", S::ELEMENTS_BETWEEN, 2, 2),
            param("DRAS", DEVDB_RULE_WX_DR_SEGMENTS),
            arg("DRA_S4_INFO", S::ABSENT),
            arg("CRAM_SPARE_ROWS", S::NO_SPARE_ROWS).optional(),
            arg("PHANTOMLESS_MAP", S::PHANTOMLESS_ROWS, 1),
            arg("PHANTOMLESS_MAP", DEVDB_RULE_WX_REAL_BITS),
            arg("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", S::INVERSE_OF_REF)
                .of("CRAM_SOF_FRAME_TO_BS_FRAME_MAP")
                .when(W::MEMORY_FRAMES),
        },
        wx_legacy_unused(),
        lutram_edcrc(false),
        cram_word_frames(1),
    });
}

ROWS legacy_rows() {
    return join({
        {param("CRAM_ALGO", S::EQUALS, 2)},
        cram_geometry(),
        {
            arg("SOF_TO_RBF_MAP", S::PRESENT),
            arg("SOF_TO_RBF_MAP", S::RBF_BITS_IN_FRAME, 1).optional(),
            arg("S4_SOF_TO_RBF_MAP", S::PRESENT),
            param("DRAS", S::ELEMENTS_AS_WIDTH),
            // Read by the EDCRC word of each frame that is neither S4 nor a memory frame.
            param("CRAM_BIT_COUNT", DEVDB_RULE_LEGACY_BIT_COUNT).when(W::EDCRC_WORD),
            arg("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", S::INVERSE_OF_REF).of("CRAM_SOF_FRAME_TO_BS_FRAME_MAP"),
            arg("DRA_S4_INFO", S::PRESENT),
            arg("PHANTOMLESS_MAP", S::ABSENT),
            arg("RBF_TO_SOF_MAP", S::LEGACY_FRAME_BITS).optional(),
            arg("S4_RBF_TO_SOF_MAP", S::LEGACY_FRAME_BITS).optional(),
            arg("S4_SOF_TO_RBF_MAP", DEVDB_RULE_LEGACY_S4_MAP).optional(),
            arg("S4_SOF_TO_RBF_MAP", DEVDB_RULE_LEGACY_S4_LISTS).optional(),
            arg("LUTRAM_INFO", DEVDB_RULE_LEGACY_LUTRAM).optional(),
            frame("check_size", DEVDB_RULE_CRAM_FRAME_FIELD_WORDS),
        },
        wx_legacy_unused(),
        lutram_edcrc(true),
        cram_word_frames(1),
    });
}

ROWS tk_cram_rows() {
    return join({
        // The map the frames take comes first: its missing half is best told by the
        // S4 choice that wants it.
        {
            param("CRAM_ALGO", S::PRESENT),
            arg("S4_SOF_TO_RBF_MAP", S::PRESENT).when(W::ADVANCED_S4),
            arg("S4_RBF_TO_SOF_MAP", S::PRESENT).when(W::ADVANCED_S4),
            arg("SOF_TO_RBF_MAP", S::PRESENT).when(W::BASIC_S4),
            arg("RBF_TO_SOF_MAP", S::PRESENT).when(W::BASIC_S4),
        },
        cram_geometry(),
        {
            param("DRAS", S::ELEMENTS_EITHER, 2, 4),
            param("DRAS", DEVDB_RULE_TK_DR_DATA),
            param("DRAS", DEVDB_RULE_TK_DRS_IN_ROW),
            param("CRAM_BIT_COUNT", DEVDB_RULE_TK_ROW_IN_DRS),
            arg("CRAM_BS_FRAME_TO_SOF_FRAME_MAP", S::INVERSE_OF_REF).of("CRAM_SOF_FRAME_TO_BS_FRAME_MAP"),
            arg("S4_RBF_TO_SOF_MAP", S::WIDTH_AT_LEAST_REF).of("CRAM_BIT_COUNT").optional().when(W::PLAIN_ADVANCED),
            arg("RBF_TO_SOF_MAP", S::WIDTH_AT_LEAST_REF).of("CRAM_BIT_COUNT").optional().when(W::PLAIN_BASIC),
            arg("S4_RBF_TO_SOF_MAP", S::MAP_IN_ROW).optional().when(W::PLAIN_ADVANCED),
            arg("RBF_TO_SOF_MAP", S::MAP_IN_ROW).optional().when(W::PLAIN_BASIC),
            arg("RBF_TO_SOF_MAP", DEVDB_RULE_TK_MAP_PAIRS).optional().when(W::S4_CODES_BASIC),
            arg("S4_4BIT_MASK", S::WIDTH_MULTIPLE, 16).when(W::S4_CODES_ADVANCED),
            arg("S4_4BIT_MASK", DEVDB_RULE_TK_S4_MASK).when(W::S4_CODES_ADVANCED),
            arg("CRAM_BIT_SWAP_IDX", DEVDB_RULE_TK_BIT_SWAPS).optional(),
            arg("BROW_FRAME_SIZE", S::FIRST_VALUE_NONZERO),
            // The frames take one pair of maps by the S4 choice; the other pair is not read.
            arg("SOF_TO_RBF_MAP", S::UNREAD).when(W::ADVANCED_S4).warning(),
            arg("RBF_TO_SOF_MAP", S::UNREAD).when(W::ADVANCED_S4).warning(),
            arg("S4_SOF_TO_RBF_MAP", S::UNREAD).when(W::BASIC_S4).warning(),
            arg("S4_RBF_TO_SOF_MAP", S::UNREAD).when(W::BASIC_S4).warning(),
            arg("S4_4BIT_MASK", S::UNREAD).when(W::NO_FOUR_BIT_CODES).warning(),
            frame("subtype", S::EQUALS, 1).when(W::HEADERS_WITH_S4),
        },
        header_blocks(),
        with_rows(header_options(), W::HEADERS),
        with_rows({option("CNOC_HEADER", "CNOC_HDR_LEN", DEVDB_RULE_TK_CNOC_LENGTH_FITS).optional().warning(),
                   option("CNT_HEADER", "CNT_HDR_LEN", DEVDB_RULE_TK_CNT_LENGTH_FITS).optional().warning()},
                  W::HEADERS),
        sector_address_fields(),
    });
}

ROWS tk_eram_rows() {
    return join({
        {
            param("ERAM_ROW_COUNT", S::NONZERO),
            param("ERAM_COL_COUNT", S::NONZERO),
            param("ERAM_ROWS_PER_BLOCK", S::NONZERO),
            param("ERAM_COLS_PER_BLOCK", S::MULTIPLE_OF, 8),
            param("ERAM_COL_COUNT", S::MULTIPLE_OF_REF).of("ERAM_COLS_PER_BLOCK"),
            arg("ERAM_SPARE_ROWS", S::SPARE_WITHIN).of("ERAM_ROW_COUNT").optional(),
            param("ERAM_ROW_COUNT", DEVDB_RULE_TK_ERAM_TILE_ROWS),
            param("ERAM_ROW_COUNT", S::FIRST_BELOW, COUNT_BELOW),
            param("ERAM_COL_COUNT", S::FIRST_BELOW, COUNT_BELOW),
            param("ERAM_ROW_COUNT", DEVDB_RULE_TK_ERAM_IMAGE_BITS),
            settings("ERAM_HEADER"),
            settings("ERAM_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES),
        },
        header_blocks(),
        with_rows(
            join({header_options(), {option("ERAM_HEADER", "ERAM_HDR_ADDR"), option("ERAM_HEADER", "ERAM_HDR_SIZE")}}),
            W::HEADERS),
        with_rows({option("ERAM_HEADER", "ERAM_HDR_SIZE", DEVDB_RULE_TK_ERAM_SIZE_FITS).optional().warning()},
                  W::HEADERS),
        sector_address_fields(),
    });
}

ROWS tk_bbus_rows() {
    return join({
        {
            row(K::DESCRIPTION, "block", S::IN_SECTOR),
            param("BBUS_BIT_COUNT", S::PRESENT),
            arg("BBUS_CHAIN_SIZES", S::WIDTH_OF_REF).of("BBUS_BIT_COUNT").at(P::ELEMENT),
            arg("BBUS_CHAIN_SIZES", DEVDB_RULE_BBUS_ROWS_FOR_SECTORS).at(P::ELEMENT),
            arg("BBUS_CHAIN_SIZES", S::SECTOR_ROWS_BELOW, COUNT_BELOW).at(P::ELEMENT),
            arg("BBUS_CHAIN_SIZES", DEVDB_RULE_BBUS_DATA_BITS).at(P::ELEMENT),
            arg("CLK_NTW_SEGMENTS", DEVDB_RULE_BBUS_CLOCK_NETWORK).when(W::WITH_ELEMENTS, "CLK_NTW_VARIANTS"),
            arg("BBUS_BIT_OVERWRITE", S::WIDTH, 1).optional().at(P::ELEMENT),
            settings("BBUS_HEADER"),
            settings("BBUS_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES),
            option("BBUS_HEADER", "BBUS_HDR_CH"),
            option("BBUS_HEADER", "BBUS_HDR_SDL"),
        },
        header_blocks(),
        with_rows(header_options(), W::HEADERS),
        sector_address_fields(),
    });
}

ROWS tk_csr_rows() {
    // A block without chains (subtypes 1 and 2 allow it) builds no frames and reads
    // nothing more.
    return join({
        {
            param("CSR_OFFSETS", S::ELEMENTS_AT_LEAST, 1).when(W::SUBTYPE_NOT),
            param("CSR_OFFSETS", S::BELOW, COUNT_BELOW).optional(),
            param("CSR_OFFSETS", DEVDB_RULE_TK_CSR_DATA_BITS).optional(),
            row(K::DESCRIPTION, "block", S::IN_SECTOR).when(W::WITH_ELEMENTS, "CSR_OFFSETS"),
            frame("core_size", S::AT_LEAST, 1).when(W::WITH_ELEMENTS, "CSR_OFFSETS"),
            frame("core_size", DEVDB_RULE_TK_CSR_ARRAY_BYTES).when(W::WITH_ELEMENTS, "CSR_OFFSETS"),
            param("IOSSM_AUX_MASTER", S::ELEMENTS_FOR_SECTORS)
                .optional()
                .when(W::WITH_ELEMENTS, "CSR_OFFSETS")
                .at(P::ELEMENT),
        },
        with_rows(header_blocks(), W::WITH_ELEMENTS, P::PARENT, "CSR_OFFSETS"),
        and_rows(with_rows(header_options(), W::HEADERS, P::PARENT), W::WITH_ELEMENTS, "CSR_OFFSETS"),
        // The inner record of subtype 1 carries a CNOC and a CNT header of its own.
        and_rows(with_rows(header_options(), W::SUBTYPE, P::PARENT, nullptr, 1), W::WITH_ELEMENTS, "CSR_OFFSETS"),
    });
}

ROWS tk_uib_csr_rows() {
    return join({
        {
            param("CSR_OFFSETS", S::ELEMENTS_AT_LEAST, 1),
            param("CSR_OFFSETS", S::BELOW, COUNT_BELOW),
            param("CSR_OFFSETS", DEVDB_RULE_TK_CSR_DATA_BITS),
            arg("CHANNEL_MAP", S::ROWS_AS_REF).of("CSR_OFFSETS").optional(),
            row(K::DESCRIPTION, "block", S::IN_SECTOR),
        },
        header_blocks(P::PARENT),
        with_rows(header_options(), W::HEADERS, P::PARENT),
        sector_address_fields(P::PARENT),
    });
}

// The managers that take the header blocks of the sector's element block and build
// frames of the block's core size.
ROWS tk_element_frames(uint32_t least_core_words) {
    return join({
        {row(K::DESCRIPTION, "block", S::IN_SECTOR), frame("core_size", S::AT_LEAST, least_core_words)},
        header_blocks(P::PARENT),
    });
}

ROWS tk_hip_kmm_rows() {
    return join({
        tk_element_frames(1),
        {arg("SOF_OFFSETS", S::HAS_ROWS), arg("SOF_OFFSETS", S::WIDTH_AT_LEAST, 4)},
        // KMM2 and channel frames carry a CNOC and a CNT header whatever tk_bypass_lsm says.
        with_rows(header_options(), W::ALWAYS, P::PARENT),
        // A KMM2 frame packs records behind its headers: a frame with no room for one
        // record byte would never empty its ranges.
        {frame("core_size", DEVDB_RULE_KMM2_FRAME_ROOM).when(W::KMM2_SECTION)},
    });
}

ROWS tk_hnoc_rows() {
    return join({
        {row(K::DESCRIPTION, "block", S::IN_SECTOR), arg("SOF_OFFSETS", S::WIDTH_AT_LEAST, 6),
         frame("core_size", S::AT_LEAST, 5).when(W::WITH_ELEMENTS, "SOF_OFFSETS")},
        header_blocks(P::PARENT),
    });
}

ROWS tk_regscan_rows() {
    return join({
        // Without frame sizes from the host the data is cut into frames of this size,
        // the one size the register-scan engine takes.
        {frame("core_size", S::EQUALS, DEVDB_REGSCAN_CORE_BYTES).when(W::DESCRIBED_SIZES)},
        header_blocks(),
        with_rows(header_options(), W::HEADERS),
        sector_address_fields(),
    });
}

ROWS tk_fw_params_rows() {
    return join({
        header_blocks(),
        {
            row(K::TOP_DEVICE, "top device", DEVDB_RULE_FW_PARAMS_NOT_SMALL_DEVICE),
            row(K::ELEMENT_BLOCK, "SECTOR_ARRAY", S::PRESENT).when(W::FW_LSM),
            param("ARRAY_COUNT", S::FIRST_NONZERO, 2).when(W::FW_LSM).at(P::NAMED, "SECTOR_ARRAY"),
            arg("CNOC_ADDRESSES", S::WIDTH_AT_LEAST, 4).when(W::FW_LSM).at(P::NAMED, "SECTOR_ARRAY"),
            arg("CNOC_ADDRESSES", S::ROWS_FOR_SECTORS).when(W::FW_LSM).at(P::NAMED, "SECTOR_ARRAY"),
            arg("BBUS_CHAIN_SIZES", S::WIDTH_AT_LEAST, 3).when(W::FW_LSM).at(P::NAMED, "SECTOR_ARRAY"),
            arg("BBUS_CHAIN_SIZES", S::ROWS_FOR_SECTORS).when(W::FW_LSM).at(P::NAMED, "SECTOR_ARRAY"),
            // Each record's sector_type byte is the sector's ARRAY_TYPE element.
            param("ARRAY_TYPE", DEVDB_RULE_LSM_ELEMENTS_FOR_RECORDS).when(W::FW_LSM).at(P::NAMED, "SECTOR_ARRAY"),
            row(K::ELEMENT_BLOCK, "IO_ARRAY", S::PRESENT).when(W::FW_IO),
            param("ARRAY_COUNT", S::FIRST_NONZERO, 2).when(W::FW_IO).at(P::NAMED, "IO_ARRAY"),
            row(K::ELEMENT_BLOCK, "UIB_ARRAY", S::PRESENT).when(W::FW_UIB),
            param("ARRAY_COUNT", S::FIRST_NONZERO, 2).when(W::FW_UIB).at(P::NAMED, "UIB_ARRAY"),
        },
    });
}

ROWS eram_rows() {
    return join({
        {
            param("ERAM_ROW_COUNT", S::NONZERO),
            param("ERAM_COL_COUNT", S::MULTIPLE_OF, DEVDB_ERAM_BLOCK_BITS),
            arg("ERAM_SPARE_ROWS", S::SPARE_WITHIN).of("ERAM_ROW_COUNT").optional(),
            arg("ERAM_BS_FRAME_TO_SOF_FRAME_MAP", DEVDB_RULE_ERAM_ROW_PER_BS_ROW),
            arg("ERAM_SOF_FRAME_TO_BS_FRAME_MAP", DEVDB_RULE_ERAM_ROW_PER_ROW),
            arg("ERAM_BS_FRAME_TO_SOF_FRAME_MAP", S::INVERSE_OF_REF).of("ERAM_SOF_FRAME_TO_BS_FRAME_MAP"),
            instruction("CONFIG_DONE", S::PADDING_NOT_NEGATIVE).when(W::ERAM_TRAIL),
        },
        word_frames(2),
    });
}

ROWS iocsr_rows() {
    return join({
        {
            param("IOCSR_CFF", DEVDB_RULE_IOCSR_SEGMENTS),
            param("MCU_CFF", DEVDB_RULE_MCU_SEGMENTS).optional(),
            param("IOCSR_CFF_SEQ", S::PERMUTATION_OF_REF).of("IOCSR_CFF").optional(),
            param("MCU_CFF_SEQ", S::PERMUTATION_OF_REF).of("MCU_CFF").optional(),
            frame("core_size", DEVDB_RULE_IOCSR_CORE),
            // The subtype adds rows to every frame; the frames it gives are held to the
            // same ceiling as any count a description states.
            frame("subtype", S::AT_MOST, static_cast<uint32_t>(DEVDB_MAX_COUNT)),
            row(K::DATA_BLOCK, "CRAM", S::PRESENT).when(W::CORE_DERIVED),
            param("CRAM_PARALLEL_FRAME_SIZE", S::PRESENT).when(W::CORE_DERIVED).at(P::NAMED, "CRAM"),
            param("CRAM_RBF_PADDING", S::PRESENT).when(W::CORE_DERIVED).at(P::NAMED, "CRAM"),
            // The CRAM frame's words are held to the ceiling of any stated count.
            param("CRAM_PARALLEL_FRAME_SIZE", S::FIRST_BELOW, COUNT_BELOW).when(W::CORE_DERIVED).at(P::NAMED, "CRAM"),
            param("CRAM_RBF_PADDING", S::FIRST_BELOW, COUNT_BELOW).when(W::CORE_DERIVED).at(P::NAMED, "CRAM"),
            instruction("WRITE_LAST_FRAME"),
            // The frame count is held to the ceiling of any stated count before a frame is built.
            param("IOCSR_CFF", DEVDB_RULE_IOCSR_FRAME_COUNT),
        },
        word_frames(2),
    });
}

ROWS dyn_pad_rows() {
    return {
        row(K::DATA_BLOCK, "CRAM", S::PRESENT).when(W::PADDING_GIVEN),
        settings("OPTION_BITS").when(W::PADDING_GIVEN),
        param("CRAM_PARALLEL_FRAME_SIZE", S::PRESENT).when(W::PADDING_GIVEN).at(P::NAMED, "CRAM"),
        param("CRAM_RBF_PADDING", S::PRESENT).when(W::PADDING_GIVEN).at(P::NAMED, "CRAM"),
        param("CRAM_PARALLEL_FRAME_SIZE", S::FIRST_BELOW, COUNT_BELOW).when(W::PADDING_GIVEN).at(P::NAMED, "CRAM"),
        param("CRAM_RBF_PADDING", S::FIRST_BELOW, COUNT_BELOW).when(W::PADDING_GIVEN).at(P::NAMED, "CRAM"),
        settings("OPTION_BITS", DEVDB_RULE_PAD_ROOM).when(W::PADDING_GIVEN),
    };
}

ROWS description_rows() {
    ROWS rows = {
        row(K::DESCRIPTION, "device parameters", DEVDB_RULE_PAIR_HAS_PARAMETERS),
        row(K::DESCRIPTION, "device options", DEVDB_RULE_PAIR_DEVICE_OPTIONS),
    };
    // A sector's packet-header layouts against the top's: a warning where the library's
    // order of processing writes the narrower layout first, an error where it writes the
    // wider one first (the finding judges the order).
    for (DEVDB_REQUIREMENT header_field : header_options()) {
        header_field.shape = S::RULE;
        header_field.rule = &DEVDB_RULE_PAIR_SAME_WIDTH_AS_TOP;
        header_field.required = false;
        header_field.warning = true;
        rows.push_back(header_field);
    }
    return rows;
}

ROWS sector_array_rows() {
    return {
        param("ARRAY_COUNT", S::FIRST_NONZERO, 2),
        param("ARRAY_COUNT", DEVDB_RULE_SECTOR_GRID_AT_MOST),
        param("ARRAY_TYPE", S::PRESENT),
        param("ARRAY_TYPE", DEVDB_RULE_SECTOR_NAMES_SECTORS),
        arg("CNOC_ADDRESSES", S::WIDTH_AT_LEAST, 3),
        arg("CNOC_ADDRESSES", S::ROWS_FOR_SECTORS),
        param("ARRAY_TYPE", DEVDB_RULE_SECTOR_NAMES_NO_LOADING),
    };
}

// The packet-header fields a group's templates and compressed records write. A firmware
// group's threads hold the blocks the host gives it, firmware blocks of the top as a
// rule: where no data block of the top builds frames only a sector's block given to the
// group would write them.
ROWS group_header_fields(ROWS fields, bool firmware, W written = W::TOP_FRAMES, W unwritten = W::NO_TOP_FRAMES) {
    if (!firmware) return fields;
    return join({and_rows(fields, written, nullptr), warnings(and_rows(fields, unwritten, nullptr))});
}

// What the top description gives every sector group: the grid's IP rows and the
// settings blocks the group copies and fills.
ROWS group_rows(bool cram, bool firmware = false) {
    return join({
        {
            row(K::ELEMENT_BLOCK, "SECTOR_ARRAY", S::PRESENT),
            arg("BROW_SIZE", S::WIDTH, 1).at(P::NAMED, "SECTOR_ARRAY"),
            arg("BROW_SIZE", S::HAS_ROWS).at(P::NAMED, "SECTOR_ARRAY"),
            arg("BROW_FRAME_SIZE", S::WIDTH, 1).at(P::NAMED, "SECTOR_ARRAY"),
            arg("BROW_FRAME_SIZE", cram ? S::FIRST_VALUE_NONZERO : S::HAS_ROWS).at(P::NAMED, "SECTOR_ARRAY"),
            settings("ACTION_HDR", S::SIZE_AT_LEAST, 1),
            settings("ACTION_HDR", S::SIZE_IS, 8).when(W::GROUP_PRE_POST),
            settings("CNOC_HEADER", S::SIZE_AT_LEAST, 1),
            settings("CNT_HEADER", S::SIZE_AT_LEAST, 1),
            settings("CNOC_HEADER", S::SIZE_IS, 12).of("CNT_HEADER").when(W::GROUP_PRE_POST),
            settings("ERAM_HEADER", S::SIZE_AT_LEAST, 1),
            // The group copies the header blocks into its actions and command templates.
            settings("CNOC_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES),
            settings("CNT_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES),
            settings("ERAM_HEADER", DEVDB_RULE_PACKET_HEADER_BYTES),
            settings("SECTOR_GROUP_ACTION"),
            settings("SECTOR_GROUP_HALF"),
            settings("SECTOR_GROUP_HALF", DEVDB_RULE_GROUP_DESCRIPTOR_HEADS),
            settings("DC_THREAD_PARAMS"),
            // The NOP CNOC header of each thread's templates: (x, y) of a row.
            arg("NOP_CNOC_ADDRESSES", S::WIDTH_AT_LEAST, 2).at(P::NAMED, "SECTOR_ARRAY").optional(),
            arg("NOP_CNOC_ADDRESSES", DEVDB_RULE_GROUP_NOP_CNOC_ROWS).at(P::NAMED, "SECTOR_ARRAY").optional(),
        },
        // Each thread's NOP CNOC header is written whatever the thread holds.
        group_header_fields(cnoc_header_options(), firmware, W::NOP_OR_TOP_FRAMES, W::NO_NOP_OR_TOP_FRAMES),
        group_header_fields(cnt_header_options(), firmware),
        // Every record of a compressed stream starts with a COMP_FRAME_HDR header.
        {settings("COMP_FRAME_HDR", S::SIZE_AT_LEAST, 1).when(W::GROUP_COMPRESS),
         settings("COMP_FRAME_HDR", DEVDB_RULE_GROUP_RECORD_HEADER_BYTES).when(W::GROUP_COMPRESS)},
        group_header_fields(with_rows(comp_frame_options(), W::GROUP_COMPRESS), firmware),
        // Each ERAM command template carries the ERAM_HEADER block's image with these four
        // fields written over it.
        with_rows({settings("ERAM_HEADER", DEVDB_RULE_GROUP_ERAM_TEMPLATE_ROOM), option("ERAM_HEADER", "ERAM_HDR_ADDR"),
                   option("ERAM_HEADER", "ERAM_HDR_CMD"), option("ERAM_HEADER", "ERAM_HDR_SIZE"),
                   option("ERAM_HEADER", "ERAM_HDR_RESERVED")},
                  W::GROUP_ERAM_TYPE),
    });
}

// The group takes each sector's first block of its type as a data block of its threads.
DEVDB_REQUIREMENT group_member(const char* group) {
    return row(K::DATA_BLOCK, group, S::PRESENT);
}

ROWS cram_group_block_rows() {
    return {
        group_member("CRAM"),
        param("DRAS", S::FIRST_NONZERO, 2),
        param("DRAS", DEVDB_RULE_GROUP_DR1_WHOLE_WORDS),
        param("DRAS", S::ELEMENTS_AT_LEAST, 4).when(W::GROUP_S4),
        arg("CRAM_SPARE_ROWS", DEVDB_RULE_GROUP_SPARE_ROWS),
        param("CRAM_ALGO", S::ELEMENTS_AT_LEAST, 1),
        param("LSM_DELAY_WRITE", S::PRESENT),
        arg("S4_FS_SIZE", S::FIRST_VALUE_NONZERO).when(W::GROUP_S4),
        arg("S4_FS_SIZE", S::ONE_ROW).when(W::GROUP_S4),
        arg("S4_FS_SIZE", S::WIDTH, 1).when(W::GROUP_S4),
        arg("SECTOR_S4_FS", S::HAS_ROWS).when(W::GROUP_S4),
        settings("DC_THREAD_PARAMS", S::SIZE_AT_LEAST, CRAM_RECORD_BYTES).at(P::TOP),
        settings("DC_THREAD_PARAMS", S::SIZE_AT_LEAST, S4_RECORD_BYTES).when(W::GROUP_S4_MODE).at(P::TOP),
    };
}

// The DC parameter record of an advanced-S4 sector takes one four-bit frame-size code per
// SECTOR_S4_FS value, two to a byte from byte 36, after checking them against S4_FS_SIZE.
ROWS advanced_s4_group_rows() {
    return {
        arg("SECTOR_S4_FS", S::VALUES_WITHIN_REF).of("S4_FS_SIZE").when(W::GROUP_S4),
        arg("SECTOR_S4_FS", S::VALUES_BELOW, 16).when(W::GROUP_S4),
        arg("SECTOR_S4_FS", DEVDB_RULE_GROUP_S4_FS_ROOM).when(W::GROUP_S4),
    };
}

ROWS eram_group_block_rows() {
    return {
        group_member("ERAM"),
        param("ERAM_COL_COUNT", S::NONZERO),
        param("ERAM_COLS_PER_BLOCK", S::NONZERO),
        settings("DC_THREAD_PARAMS", S::SIZE_AT_LEAST, ERAM_RECORD_BYTES).at(P::TOP),
    };
}

// A firmware group copies the settings blocks every group does. With fw_type 2 (IO
// firmware) its first DC thread, when its last block is a firmware block, also takes a
// frame per IO sector with a CNOC address, counted over the grid of the top's IO_ARRAY;
// its ARRAY_COUNT and CNOC_ADDRESSES are held by the sector-array rows. Without a
// firmware block in the top only a sector's could end the thread so, the host's choice.
ROWS fw_group_rows() {
    return join({group_rows(false, true),
                 {row(K::ELEMENT_BLOCK, "IO_ARRAY", S::PRESENT).when(W::FW_IO).and_when(W::FIRMWARE_BLOCK, nullptr),
                  row(K::ELEMENT_BLOCK, "IO_ARRAY", S::PRESENT)
                      .when(W::FW_IO)
                      .and_when(W::NO_FIRMWARE_BLOCK, nullptr)
                      .warning()}});
}

// The register-scan block of every sector a REGSCAN group holds. In marker mode each
// sector's pre-action sends the counter mask: the counters neither CNTR_SEL selection uses,
// read from values 0 and 1.
ROWS regscan_group_block_rows() {
    return {
        group_member("REGSCAN"),
        param("CNTR_SEL", S::ELEMENTS_AT_LEAST, 2).when(W::GROUP_REGSCAN_MARKER),
    };
}

// What an LSM record reads of its sector: the REGSCAN selections, the CRAM and ERAM widths,
// the MLAB places in the IP row and the clock-network segments.
ROWS lsm_sector_rows() {
    return {
        // The record reads only parameters of REGSCAN, which a settings block gives as 0.
        row(K::CONFIG_BLOCK, "REGSCAN", S::PRESENT).when(W::NO_BLOCK_GIVEN, "REGSCAN"),
        row(K::CONFIG_BLOCK, "REGSCAN", S::PRESENT).when(W::BLOCK_GIVEN, "REGSCAN").warning(),
        param("RET_PATH_SEL", S::ELEMENTS_AT_LEAST, 1).when(W::CONFIG_BLOCK_GIVEN, "REGSCAN").at(P::NAMED, "REGSCAN"),
        param("CNTR_SEL", S::ELEMENTS_AT_LEAST, 2).when(W::CONFIG_BLOCK_GIVEN, "REGSCAN").at(P::NAMED, "REGSCAN"),
        row(K::CONFIG_BLOCK, "CRAM", S::PRESENT),
        param("DRAS", S::ELEMENTS_AT_LEAST, 2).at(P::NAMED, "CRAM"),
        arg("IP_INFO", S::HAS_ROWS).at(P::NAMED, "CRAM"),
        arg("IP_INFO", DEVDB_RULE_LSM_MLAB_OFFSETS).at(P::NAMED, "CRAM"),
        row(K::CONFIG_BLOCK, "ERAM", S::PRESENT),
        param("ERAM_COLS_PER_BLOCK", S::NONZERO).at(P::NAMED, "ERAM"),
        param("DRAS_ERAM", S::ELEMENTS_AT_LEAST, 2).at(P::NAMED, "ERAM"),
        row(K::CONFIG_BLOCK, "BBUS", S::PRESENT),
        param("CLK_NTW_VARIANTS", S::ELEMENTS_AT_LEAST, 1).at(P::NAMED, "BBUS"),
        arg("CLK_NTW_SEGMENTS", S::HAS_ROWS).at(P::NAMED, "BBUS"),
        arg("CLK_NTW_SEGMENTS", DEVDB_RULE_LSM_CLOCK_NETWORK).at(P::NAMED, "BBUS"),
    };
}

DEVDB_REQUIREMENT_LIST frame_list(const char* title, const char* summary, uint32_t frame_type, ROWS rows) {
    return {title, summary, DEVDB_REQ_SCOPE::FRAME_TYPE, frame_type, nullptr, std::move(rows)};
}

std::vector<DEVDB_REQUIREMENT_LIST> make_lists() {
    std::vector<DEVDB_REQUIREMENT_LIST> lists;
    lists.push_back({"Every description pair", "What loading a family and device description needs.",
                     DEVDB_REQ_SCOPE::DESCRIPTION, 0, nullptr, description_rows()});
    lists.push_back({"Sector arrays",
                     "Every element block whose device parameters hold ARRAY_COUNT; its sectors are named by "
                     "ARRAY_TYPE and addressed by CNOC_ADDRESSES.",
                     DEVDB_REQ_SCOPE::SECTOR_ARRAY, 0, nullptr, sector_array_rows()});
    lists.push_back(
        frame_list("CRAM: YW flow", "Frame type CRAM, CRAM_ALGO 0 (YARROWIN).", DEVDB_FRAME_CRAM, yw_rows()));
    lists.push_back(
        frame_list("CRAM: WX flow", "Frame type WX_CRAM, CRAM_ALGO 1 (WEXMORE).", DEVDB_FRAME_WX_CRAM, wx_rows()));
    lists.push_back(frame_list("CRAM: legacy flow", "Frame type LEGACY_CRAM, CRAM_ALGO 2 (the legacy families).",
                               DEVDB_FRAME_LEGACY_CRAM, legacy_rows()));
    lists.push_back(frame_list("CRAM: TK flow",
                               "Frame type TK_CRAM (the sectors of TALVIK, QUILLBERG and JESSBERG). Advanced S4 "
                               "follows s4_mode: 1 (the default) turns it on for every top device but TK_MINICHIP, "
                               "TK_MINIMINICHIP and TK5, 2 off, 3 on, any other value as advanced_s4 says.",
                               DEVDB_FRAME_TK_CRAM, tk_cram_rows()));
    lists.push_back(frame_list("ERAM", "Frame type ERAM.", DEVDB_FRAME_ERAM, eram_rows()));
    lists.push_back(frame_list("IOCSR", "Frame type IOCSR.", DEVDB_FRAME_IOCSR, iocsr_rows()));
    lists.push_back(frame_list("Option-bit pad", "Frame type DYN_OB_PAD.", DEVDB_FRAME_DYN_OB_PAD, dyn_pad_rows()));
    lists.push_back(frame_list("TK ERAM", "Frame type TK_ERAM.", DEVDB_FRAME_TK_ERAM, tk_eram_rows()));
    lists.push_back(frame_list("TK block bus", "Frame type TK_BBUS.", DEVDB_FRAME_TK_BBUS, tk_bbus_rows()));
    lists.push_back(frame_list("TK CSR", "Frame type TK_CSR; frame subtypes 1 and 2 may come without chains.",
                               DEVDB_FRAME_TK_CSR, tk_csr_rows()));
    lists.push_back(frame_list("TK external file", "Frame type TK_EXT_FILE: nothing from the description.",
                               DEVDB_FRAME_TK_EXT_FILE, {}));
    lists.push_back(frame_list("TK firmware file",
                               "Frame type TK_FW_FILE: nothing from the description; the host names the files.",
                               DEVDB_FRAME_TK_FW_FILE, {}));
    lists.push_back(frame_list("TK sector parameters", "Frame type TK_FW_PARAMS; the records follow fw_type.",
                               DEVDB_FRAME_TK_FW_PARAMS, tk_fw_params_rows()));
    lists.push_back(
        frame_list("TK register scan", "Frame type TK_REGSCAN.", DEVDB_FRAME_TK_REGSCAN, tk_regscan_rows()));
    lists.push_back(frame_list("TK hard-IP KMM", "Frame type TK_HIP_KMM.", DEVDB_FRAME_TK_HIP_KMM, tk_hip_kmm_rows()));
    lists.push_back(frame_list("TK UIB CSR", "Frame type TK_UIB_CSR.", DEVDB_FRAME_TK_UIB_CSR, tk_uib_csr_rows()));
    lists.push_back(frame_list("QB ESRAM block bus", "Frame type QB_ESRAM_BBUS: no frames, nothing needed.",
                               DEVDB_FRAME_QB_ESRAM_BBUS, {}));
    lists.push_back(frame_list("Transceiver memory", "Frame type BRAM_XCVR.", DEVDB_FRAME_BRAM_XCVR,
                               join({{row(K::DESCRIPTION, "block", S::IN_SECTOR)}, header_blocks(P::PARENT)})));
    lists.push_back(frame_list("TK HNOC KMM", "Frame type TK_HNOC_KMM.", DEVDB_FRAME_TK_HNOC_KMM, tk_hnoc_rows()));
    lists.push_back(frame_list("TK UIB MMR", "Frame type TK_UIB_MMR.", DEVDB_FRAME_TK_UIB_MMR, tk_element_frames(1)));
    lists.push_back(frame_list("TK HNOC AXI4-Lite", "Frame type TK_HNOC_AXI4LITE (the HNOC KMM manager).",
                               DEVDB_FRAME_TK_HNOC_AXI4LITE, tk_hnoc_rows()));
    lists.push_back(frame_list("TK IO VAMM", "Frame type TK_IO_VAMM.", DEVDB_FRAME_TK_IO_VAMM, tk_element_frames(1)));
    lists.push_back(frame_list("TK IO AHB", "Frame type TK_IO_AHB.", DEVDB_FRAME_TK_IO_AHB, tk_element_frames(1)));
    lists.push_back(frame_list("JB ESRAM block bus", "Frame type JB_ESRAM_BBUS: no frames, nothing needed.",
                               DEVDB_FRAME_JB_ESRAM_BBUS, {}));
    for (const char* group : {"CRAM", "ERAM", "REGSCAN"}) {
        lists.push_back({group, "The top description of a device whose host builds sector groups of this type.",
                         DEVDB_REQ_SCOPE::GROUP, 0, group, group_rows(std::string_view(group) == "CRAM")});
    }
    lists.push_back({"FW", "The top description of a device whose host builds firmware groups (any subtype).",
                     DEVDB_REQ_SCOPE::GROUP, 0, "FW", fw_group_rows()});
    lists.push_back({"CRAM", "The CRAM block of every sector a CRAM group holds.", DEVDB_REQ_SCOPE::GROUP_BLOCK, 0,
                     "CRAM", join({cram_group_block_rows(), advanced_s4_group_rows()})});
    lists.push_back({"ERAM", "The ERAM block of every sector an ERAM group holds.", DEVDB_REQ_SCOPE::GROUP_BLOCK, 0,
                     "ERAM", eram_group_block_rows()});
    lists.push_back({"REGSCAN", "The REGSCAN block of every sector a REGSCAN group holds.",
                     DEVDB_REQ_SCOPE::GROUP_BLOCK, 0, "REGSCAN", regscan_group_block_rows()});
    lists.push_back({"TK sector parameters: each sector's blocks",
                     "With fw_type 0, every sector of SECTOR_ARRAY whose LSM record a TK_FW_PARAMS block of the same "
                     "description builds: CNOC address not 63, 63, CNOC x below 32 for frame header_size 1, 32 or "
                     "more for header_size 2. Its REGSCAN, CRAM, ERAM and BBUS blocks give the record.",
                     DEVDB_REQ_SCOPE::LSM_SECTOR, 0, nullptr, lsm_sector_rows()});
    return lists;
}

}  // namespace

const std::vector<DEVDB_REQUIREMENT_LIST>& devdb_requirement_lists() {
    static const std::vector<DEVDB_REQUIREMENT_LIST> lists = make_lists();
    return lists;
}
