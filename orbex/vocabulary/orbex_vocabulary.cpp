/*
 * Defines the name tables declared in the vocabulary header. The nine tables that have a row list
 * are built by expanding that list with ORBEX_ROW_TEXT after a leading "", so entry n is the text
 * of enumerator n. The remaining tables are written out by hand, and for them the array bound
 * alone fixes how many entries there are.
 */
#include "orbex/vocabulary/orbex_vocabulary.h"

// Stringizes the row token and appends a comma, so X(TAVRIN) becomes "TAVRIN", and a whole row
// list expands into a comma-separated initializer. The comma after the last row is allowed in a
// brace list. The macro is undefined at the end of the file so it does not reach later code.
#define ORBEX_ROW_TEXT(row) #row,

// The leading "" fills index 0 for DEVDB_FAMILY_NONE, so s_family_type_names[DEVDB_FAMILY_TAVRIN]
// is s_family_type_names[4], "TAVRIN". A row added to the list without raising the bound gives
// more initializers than elements, and the build fails.
const char* const s_family_type_names[27] = {"", ORBEX_FAMILY_ROWS(ORBEX_ROW_TEXT)};

const char* const s_device_type_names[77] = {"", ORBEX_DEVICE_ROWS(ORBEX_ROW_TEXT)};

const char* const s_block_type_names[102] = {"", ORBEX_BLOCK_ROWS(ORBEX_ROW_TEXT)};

const char* const s_dyn_data_type_names[36] = {"", ORBEX_DYN_DATA_ROWS(ORBEX_ROW_TEXT)};

// Largest table: 453 rows plus the leading "", so the last row, HPS_CORE, lands at index 453, the
// same value as DEVDB_OB_HPS_CORE.
const char* const s_option_bit_type_names[454] = {"", ORBEX_OB_ROWS(ORBEX_ROW_TEXT)};

const char* const s_frame_type_names[28] = {"", ORBEX_FRAME_ROWS(ORBEX_ROW_TEXT)};

const char* const s_parameter_type_names[89] = {"", ORBEX_PARAMETER_ROWS(ORBEX_ROW_TEXT)};

const char* const s_instruction_type_names[17] = {"", ORBEX_INSTRUCTION_ROWS(ORBEX_ROW_TEXT)};

const char* const s_argument_type_names[55] = {"", ORBEX_ARGUMENT_ROWS(ORBEX_ROW_TEXT)};

// Written by hand, with no enumeration behind it. If fewer strings than the bound were listed, the
// missing trailing entries would be null pointers rather than "", so the entries and the bound
// must change together.
const char* const s_ip_type_names[19] = {
    "",        "DUMMY1", "DUMMY2",   "DUMMY3", "L",    "M",    "D",      "C",        "C_IV",          "HCLKMUX",
    "VCLKMUX", "IH",     "IH_RIGHT", "IV",     "HIOR", "VIOR", "PLLINT", "FLASH_IP", "FAKE_FLASH_IP",
};

const char* const s_cff_type_names[9] = {
    "", "DUMMY1", "DUMMY2", "DUMMY3", "PLLCFF", "IOCFF", "VRCFF", "ADCCFF", "OSCCFF",
};

const char* const s_tile_type_names[76] = {
    "",
    "CC_CS_0",
    "CC_CS_1",
    "CC_CS_2",
    "CC_CS_3",
    "CC_CS_4",
    "CC_CS_5",
    "CC_CS_6",
    "CC_CS_VIO",
    "DS_DSP",
    "RT_DSPL",
    "RT_DSPR",
    "LA_LAB",
    "LA_MLAB",
    "RT_LABL",
    "RT_LABR",
    "RT_MLABL",
    "RT_MLABR",
    "MM_M20K",
    "MM_M10K",
    "RT_M20KL",
    "RT_M20KR",
    "RT_M10KL",
    "RT_M10KR",
    "RT_BUFL",
    "RT_BUFL_AND_BCAP",
    "RT_BUFL_AND_TCAP",
    "RT_BCAP_HIP_HIOL",
    "RT_BCAP_HIP_HIOR",
    "RT_BCAP_MLABX_ALL",
    "RT_TCAP_HIP_HIOL",
    "RT_TCAP_HIP_HIOR",
    "RT_TCAP_LAB_HIOR_HHP",
    "RT_TCAP_MLABX_ALL",
    "RT_BUFLC",
    "RT_BUFRC",
    "RT_BUFR",
    "RT_HIOL",
    "RT_HIOR",
    "RT_HIOR_HIP",
    "RT_VIO_DSP",
    "RT_VIO_LAB",
    "RT_VIO_LAB_PM",
    "RT_VIO_MLAB",
    "RT_VIO_M_LAB",
    "RT_VIO_M20K",
    "RT_VIO_M10K",
    "BF_LEFT_IO_AUX",
    "BF_RIGHT_IO_AUX",
    "CC_TS_22BUF",
    "CC_TS_22BUF_RED",
    "CC_TS_BASE",
    "CC_TS_BASE_B_0",
    "CC_TS_BASE_B_1",
    "CC_TS_BASE_B_2",
    "CC_TS_BASE_T_0",
    "CC_TS_BASE_T_1",
    "CC_TS_BASE_T_2",
    "CC_TS_SCLKMUX_0",
    "CC_TS_SCLKMUX_1",
    "CC_TS_SCLKMUX_2",
    "CC_TS_SCLKMUX_3",
    "CC_TS_SCLKMUX_4",
    "CC_TS_SCLKMUX_5",
    "CC_TS_SCLKMUX_6",
    "CC_TS_SCLKMUX_7",
    "RT_HIOL_BOT_ALIGN",
    "RT_HIOL_CORE",
    "RT_HIOL_TOP_ALIGN",
    "RT_HIOR_BOT_ALIGN",
    "RT_HIOR_CORE",
    "RT_HIOR_TOP_ALIGN",
    "RT_LABL_SHARED",
    "RT_M20KL_DSPL",
    "RT_M20KR_LABR",
    "TR_S4_AR",
};

// The order here is the numbering, not the order of the names: UFM1 is 1 and UFM0 is 2.
const char* const s_flash_sector_names[9] = {
    "", "UFM1", "UFM0", "CFM2", "CFM1", "CFM0", "DSM", "MFM", "DONE_BITS",
};

const char* const s_flash_option_names[43] = {
    "",
    "RESERVED1",
    "RESERVED2",
    "RESERVED3",
    "RESERVED4",
    "RESERVED5",
    "RESERVED6",
    "RESERVED7",
    "RESERVED8",
    "RESERVED9",
    "RESERVED10",
    "RESERVED11",
    "RESERVED12",
    "RESERVED13",
    "RESERVED14",
    "RESERVED15",
    "RESERVED16",
    "RESERVED17",
    "RESERVED18",
    "RESERVED19",
    "RESERVED20",
    "AES_KEYS",
    "FALLBACK_ADDR",
    "EPOF_ONLY",
    "TEST_DISABLE",
    "JTAG_SECURITY",
    "SPI_NSDM",
    "PROGRAM_DONE",
    "KEY_PROGRAM_SUCCESS",
    "ICB_PROGRAM_SUCCESS",
    "VERIFY_PROTECT",
    "TEST_ENABLE",
    "WD_TIMEOUT_VALUE",
    "UWEN",
    "FORCE_SSMCLK_TO_ISMCLK",
    "FALLBACK",
    "CFM_ADD",
    "CFM_X2",
    "DELAY_ON",
    "POR_DLY",
    "WP_EN",
    "WP_EN_SPI",
    "DORVA_RU",
};

// Three groups follow the "": configuration order at 1 to 3, file errors at 4 to 17, and DAP split
// modes at 18 to 20.
const char* const s_hps_sof_option_names[21] = {
    "",
    "HPS_CONFIG_ORDER_HPS_FIRST",
    "HPS_CONFIG_ORDER_HPS_AFTER_INIT_DONE",
    "HPS_CONFIG_ORDER_HPS_BY_FPGA",
    "SOF_FILE_ERROR_POF_ERROR",
    "SOF_FILE_ERROR_INCOMPLETE_POWER_MANAGEMENT",
    "SOF_FILE_ERROR_INCOMPLETE_HPS_HANDOFF",
    "SOF_FILE_ERROR_INCOMPLETE_HPS_BOOTLOADER",
    "SOF_FILE_ERROR_NOT_SUPPORTED",
    "SOF_FILE_ERROR_NOT_ENABLED",
    "SOF_FILE_ERROR_PRSEC_ERROR",
    "SOF_FILE_ERROR_REV4",
    "SOF_FILE_ERROR_REV5",
    "SOF_FILE_ERROR_REV6",
    "SOF_FILE_ERROR_REV7",
    "SOF_FILE_ERROR_REV8",
    "SOF_FILE_ERROR_REV9",
    "SOF_FILE_ERROR_REV10",
    "HPS_DAP_SPLIT_MODE_DISABLED",
    "HPS_DAP_SPLIT_MODE_USE_SDM_PINS",
    "HPS_DAP_SPLIT_MODE_USE_HPS_PINS",
};

// No "" row here, so index 0 is the IOCSR label. This differs from DEVDB_FRAME_IOCSR, which is 4.
const char* const s_frame_kind_names[3] = {
    "ORBEX IOCSR FRAME",
    "ORBEX CRAM FRAME",
    "ORBEX ERAM FRAME",
};

#undef ORBEX_ROW_TEXT
