// The device-database vocabulary: every enumeration of the description files with
// the text name of each value. Each enumeration is written once as a row list that
// feeds both its enumerators and its name table, so the two can never disagree.
// Row 0 of every enumeration is the empty name; the value one past the last row is
// the bound (or the "unknown" value) that callers preset before a look-up.
#pragma once

#include <cstddef>
#include <cstdint>

// Kind numbers of the device database's name/value look-ups.
enum DEVDB_ENUM_KIND : uint32_t {
    // The nine kinds share their names with the nine enumerations in this header that are built
    // from a row list, from family through argument. The other name tables declared below have no
    // kind.
    DEVDB_ENUM_TYPE_FAMILY = 0,
    DEVDB_ENUM_TYPE_DEVICE = 1,
    DEVDB_ENUM_TYPE_BLOCK = 2,
    DEVDB_ENUM_TYPE_DYN_DATA = 3,
    DEVDB_ENUM_TYPE_OB_DATA = 4,
    DEVDB_ENUM_TYPE_FRAME = 5,
    DEVDB_ENUM_TYPE_PARAMETER = 6,
    DEVDB_ENUM_TYPE_INSTRUCTION = 7,
    // Kind 8 is the last one. No kind number exists for the hand-written tables such as the IP,
    // CFF or tile names.
    DEVDB_ENUM_TYPE_ARGUMENT = 8,
};

// DEVDB_FAMILY_TYPE: 27 rows; row 0 is the empty name.
#define ORBEX_FAMILY_ROWS(X) \
    X(DUMMY1)                \
    X(DUMMY2)                \
    X(DUMMY3)                \
    X(TAVRIN)                \
    X(OLVEN)                 \
    X(PEMBRA)                \
    X(YARROWIN)              \
    X(YARROWINES)            \
    X(WEXMORE)               \
    X(TALVIK)                \
    X(TALVIK_SECTOR)         \
    X(TALVIK_AIB)            \
    X(TALVIK_IO)             \
    X(TALVIK_DIB)            \
    X(TALVIK_UIB)            \
    X(QUILLBERG)             \
    X(QUILLBERG_SECTOR)      \
    X(QUILLBERG_AIB)         \
    X(QUILLBERG_IO)          \
    X(QUILLBERG_UIB)         \
    X(QUILLBERG_ESRAM)       \
    X(JESSBERG)              \
    X(JESSBERG_SECTOR)       \
    X(QUILLBERG_CRYPTO)      \
    X(QUILLBERG_HNOC)        \
    X(JESSBERG_ESRAM)

// Each row X(n) becomes the enumerator DEVDB_FAMILY_n, numbered in list order after NONE. So
// DUMMY1 is 1 and TAVRIN is 4, which is the index of "TAVRIN" in s_family_type_names. The fixed
// uint32_t base keeps the size the same whatever values are added.
enum DEVDB_FAMILY_TYPE : uint32_t {
    // NONE has no row in ORBEX_FAMILY_ROWS. It stands for the "" at index 0 of the name table.
    DEVDB_FAMILY_NONE = 0,
// Defined just for this one expansion and undefined right after it. The next enumeration can then
// define the same macro name with another prefix; redefining a macro that is still defined with a
// different body would draw a diagnostic.
#define ORBEX_ENUMERATOR(row) DEVDB_FAMILY_##row,
    // Expands to one enumerator per row, each followed by a comma, so no separator has to be
    // written after the last row.
    ORBEX_FAMILY_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_FAMILY_UNKNOWN,
    // UNKNOWN and MAX share the value 27, one past the last row (JESSBERG_ESRAM is 26). This is
    // outside the 27-entry table, so orbex_table_name(s_family_type_names, DEVDB_FAMILY_UNKNOWN)
    // returns "" instead of reading past the end.
    DEVDB_FAMILY_MAX = DEVDB_FAMILY_UNKNOWN,
};
// Adding or removing a row moves MAX and stops the build here. The bound in this assert, the
// extern declaration and the definition must then all be changed to the new count.
static_assert(DEVDB_FAMILY_MAX == 27);
// The bound is written out so that orbex_table_name can deduce N = 27 from the array type. It must
// equal DEVDB_FAMILY_MAX for the guard in that function to match the enumeration.
extern const char* const s_family_type_names[27];

// DEVDB_DEVICE_TYPE: 77 rows; row 0 is the empty name.
#define ORBEX_DEVICE_ROWS(X) \
    X(DUMMY1)                \
    X(DUMMY2)                \
    X(DUMMY3)                \
    X(TAVRIN_D1)             \
    X(TAVRIN_D2)             \
    X(TAVRIN_D3_ES)          \
    X(TAVRIN_D3)             \
    X(TAVRIN_D4_ES)          \
    X(TAVRIN_D4REAL)         \
    X(TAVRIN_D5)             \
    X(TAVRIN_D6)             \
    X(OLVEN_D1)              \
    X(OLVEN_D2)              \
    X(OLVEN_D3)              \
    X(OLVEN_D4)              \
    X(OLVEN_SOC_D5)          \
    X(PEMBRA_D1)             \
    X(PEMBRA_D2)             \
    X(PEMBRA_D3)             \
    X(PEMBRA_D4)             \
    X(PEMBRA_D5)             \
    X(PEMBRA_D6)             \
    X(PEMBRA_D7)             \
    X(YARROWIN0)             \
    X(YARROWIN1)             \
    X(YARROWIN2)             \
    X(YARROWIN3)             \
    X(YARROWIN4ES)           \
    X(YARROWIN4)             \
    X(YARROWIN5ES)           \
    X(YARROWIN5ES2)          \
    X(YARROWIN5)             \
    X(WX_D1_NON_VR_CPLD)     \
    X(WX_D2_NON_VR_ANALOG)   \
    X(WX_D3_NON_VR_ANALOG)   \
    X(WX_D4_NON_VR_ANALOG)   \
    X(WX_D5_NON_VR_ANALOG)   \
    X(TK_FAKE)               \
    X(TK_SECTOR_FAKE)        \
    X(TK_SINGLE_SECTOR)      \
    X(TK_MINICHIP)           \
    X(TK_SECTOR_F1)          \
    X(TK_SECTOR_IR)          \
    X(TK_SECTOR_JL)          \
    X(TK_SECTOR_RL)          \
    X(TK_SECTOR_PL)          \
    X(TK_AIB_1)              \
    X(TK_IO_1)               \
    X(TK_SECTOR_YL)          \
    X(TK_SECTOR_G1)          \
    X(TK_SECTOR_PR)          \
    X(TK_SECTOR_CL)          \
    X(TK_MINIMINICHIP)       \
    X(TK4)                   \
    X(TK5REVB)               \
    X(TK1)                   \
    X(QB_SINGLE_SECTOR)      \
    X(QB8)                   \
    X(TK4_EMU)               \
    X(TK5REVB_EMU)           \
    X(TK2)                   \
    X(TK7)                   \
    X(TK5)                   \
    X(QB6)                   \
    X(TK0)                   \
    X(QB5)                   \
    X(JBD)                   \
    X(QB6REVB)               \
    X(TK4P)                  \
    X(QB7)                   \
    X(TK6_4)                 \
    X(RZ8)                   \
    X(QB9)                   \
    X(RZ4)                   \
    X(VNT8)                  \
    X(KW7)

// Devices follow the same scheme: DUMMY1 to DUMMY3 take 1 to 3, and the first named device,
// TAVRIN_D1, is 4. The value of any device is its position in ORBEX_DEVICE_ROWS plus one.
// Reordering rows therefore renumbers every device after the change.
enum DEVDB_DEVICE_TYPE : uint32_t {
    // Value 0 names no device and maps to the leading "" of s_device_type_names.
    DEVDB_DEVICE_NONE = 0,
// Same macro name as the family expansion, now with the DEVDB_DEVICE_ prefix. This works only
// because the earlier definition was undefined.
#define ORBEX_ENUMERATOR(row) DEVDB_DEVICE_##row,
    // One enumerator per row. Since the numbers come from list order, a row inserted in the middle
    // shifts every later device value by one.
    ORBEX_DEVICE_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_DEVICE_UNKNOWN,
    // As with families, UNKNOWN and MAX are both 77. The last row, KW7, is therefore 76, the
    // highest index of the 77-entry name table.
    DEVDB_DEVICE_MAX = DEVDB_DEVICE_UNKNOWN,
};
// Stops the build when the device row count and the 77 used in the table bounds disagree.
static_assert(DEVDB_DEVICE_MAX == 77);
// The bound of 77 covers indices 0 to 76. The UNKNOWN value 77 falls outside and is answered with
// "" by orbex_table_name.
extern const char* const s_device_type_names[77];

// DEVDB_BLOCK_TYPE: 102 rows; row 0 is the empty name.
#define ORBEX_BLOCK_ROWS(X)      \
    X(UNDEFINED)                 \
    X(DUMMY1)                    \
    X(DUMMY2)                    \
    X(DUMMY3)                    \
    X(CB_HEADER1)                \
    X(CB_HEADER2)                \
    X(MSEL1)                     \
    X(MSEL2)                     \
    X(SYNC1)                     \
    X(SYNC2)                     \
    X(SYNC3)                     \
    X(SYNC4)                     \
    X(SYNC5)                     \
    X(SYNC6)                     \
    X(SYNC7)                     \
    X(SYNC8)                     \
    X(SYNC9)                     \
    X(SYNC10)                    \
    X(SYNC11)                    \
    X(EMODE1)                    \
    X(EMODE2)                    \
    X(PAD1)                      \
    X(PAD2)                      \
    X(PAD3)                      \
    X(PAD4)                      \
    X(PAD5)                      \
    X(PAD6)                      \
    X(PAD7)                      \
    X(PAD8)                      \
    X(PAD9)                      \
    X(OB_IOCSR_NONCE_IV)         \
    X(CRAM_ERAM_NONCE_IV)        \
    X(OPTION_BITS)               \
    X(IOCSR)                     \
    X(SCRAMBLED_MESSAGE_DIGEST1) \
    X(SCRAMBLED_MESSAGE_DIGEST2) \
    X(CRAM)                      \
    X(ERAM)                      \
    X(POSTAMBLE)                 \
    X(DYN_OB_PAD)                \
    X(SECTOR_ARRAY)              \
    X(CNOC_HEADER)               \
    X(CNT_HEADER)                \
    X(ERAM_HEADER)               \
    X(BBUS_HEADER)               \
    X(BBUS)                      \
    X(TK_MAIN_DESCR)             \
    X(ALDRIS_CSR)                \
    X(ALDRIS_CAL)                \
    X(AIB_CSR)                   \
    X(AIB_CAL)                   \
    X(IO_CSR)                    \
    X(IO_SERIAL)                 \
    X(AIB_ARRAY)                 \
    X(IO_ARRAY)                  \
    X(CNT_FW)                    \
    X(COMP_FRAME_HDR)            \
    X(ACTION_HDR)                \
    X(SECTOR_GROUP_ACTION)       \
    X(SECTOR_GROUP_HALF)         \
    X(FW_PARAMS)                 \
    X(REGSCAN)                   \
    X(DC_THREAD_PARAMS)          \
    X(HIP_KMM)                   \
    X(CRAM_HIPI)                 \
    X(FW_PARAMS_WEST)            \
    X(FW_PARAMS_EAST)            \
    X(CMF_DESCRIPTOR)            \
    X(IO_MAIN_DESCRIPTOR)        \
    X(FPGA_MAIN_DESCRIPTOR)      \
    X(PR_MAIN_DESCRIPTOR)        \
    X(ASIC_MAIN_DESCRIPTOR)      \
    X(HPIO_MAIN_DESCRIPTOR)      \
    X(HPS_MAIN_DESCRIPTOR)       \
    X(TEST_MAIN_DESCRIPTOR)      \
    X(BITASM_GENERAL_DATA)       \
    X(UIB_ARRAY)                 \
    X(UIB_BBUS)                  \
    X(UIB_CSR)                   \
    X(KMM2)                      \
    X(EHIP_KMM)                  \
    X(AIBAUX_REFCLK)             \
    X(DCIO_MAIN_DESCRIPTOR)      \
    X(DIB_ARRAY)                 \
    X(DIB_BBUS)                  \
    X(ESRAM_ARRAY)               \
    X(ESRAM_BBUS)                \
    X(CERT_MAIN_DESCRIPTOR)      \
    X(FBRC_MAIN_DESCRIPTOR)      \
    X(BRAM)                      \
    X(XCVR)                      \
    X(DPB_MAIN_DESCRIPTOR)       \
    X(CRYPTO_ARRAY)              \
    X(CRYPTO_KMM)                \
    X(IO_BBUS)                   \
    X(HNOC_ARRAY)                \
    X(HNOC_KMM)                  \
    X(UIB_MMR)                   \
    X(HNOC_AXI4LITE)             \
    X(IO_VAMM)                   \
    X(IO_AHB)

// Unlike families and devices, blocks have no UNKNOWN enumerator. Their first row is UNDEFINED, so
// DEVDB_BLOCK_UNDEFINED is 1 and distinct from NONE at 0. DUMMY1 to DUMMY3 move up to 2 to 4, and
// CB_HEADER1 is 5.
enum DEVDB_BLOCK_TYPE : uint32_t {
    // The "" entry at index 0 belongs to NONE, not to UNDEFINED, which has its own text
    // "UNDEFINED" at index 1.
    DEVDB_BLOCK_NONE = 0,
// Redefined with the DEVDB_BLOCK_ prefix after the device expansion undefined the macro.
#define ORBEX_ENUMERATOR(row) DEVDB_BLOCK_##row,
    // Names also used in other lists get separate enumerators because of the prefix, and their
    // numbers differ. For example, DEVDB_BLOCK_OB_IOCSR_NONCE_IV is 31 while
    // DEVDB_DYN_DATA_OB_IOCSR_NONCE_IV is 6.
    ORBEX_BLOCK_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_BLOCK_MAX,
};
// Ties the block row count to the bound of 102 written in the extern declaration and in the
// definition.
static_assert(DEVDB_BLOCK_MAX == 102);
// 102 entries: "" plus 101 rows, indexed by DEVDB_BLOCK_TYPE values 0 to 101.
extern const char* const s_block_type_names[102];

// DEVDB_DYN_DATA_TYPE: 36 rows; row 0 is the empty name.
#define ORBEX_DYN_DATA_ROWS(X)   \
    X(DUMMY1)                    \
    X(DUMMY2)                    \
    X(DUMMY3)                    \
    X(ENCRYPTION_MODE)           \
    X(ENCRYPTION_KEY)            \
    X(OB_IOCSR_NONCE_IV)         \
    X(CRAM_ERAM_NONCE_IV)        \
    X(PREAMBLE)                  \
    X(JTAG_ID)                   \
    X(OPTION_BITS)               \
    X(MCU_RHHSI)                 \
    X(MCU_RAUX_IO)               \
    X(MCU_MAUX_IO)               \
    X(MCU_LHHSI)                 \
    X(IOCSR)                     \
    X(SCRAMBLED_MESSAGE_DIGEST1) \
    X(SCRAMBLED_MESSAGE_DIGEST2) \
    X(LINK_BLOCK_SIZE)           \
    X(EMODE_HOLDER)              \
    X(CNOC_HEADER)               \
    X(CNT_HEADER)                \
    X(ERAM_HEADER)               \
    X(LOCK_TO_OPTION)            \
    X(EMODE_BITS_6_31)           \
    X(EMODE_BITS_32_63)          \
    X(EMODE_BITS_64_95)          \
    X(EMODE_BITS_96_127)         \
    X(BBUS_HEADER)               \
    X(TK_MAIN_DESCR)             \
    X(COMP_FRAME_HDR)            \
    X(ACTION_HDR)                \
    X(SECTOR_GROUP_ACTION)       \
    X(CNOC_TEMPLATES)            \
    X(DC_PARAMS)                 \
    X(SECTOR_GROUP_HALF)

// Dynamic-data values start their real rows at 4 (ENCRYPTION_MODE), after the three DUMMY rows.
// Several names repeat block or option-bit names, but each is numbered only by its place in this
// list.
enum DEVDB_DYN_DATA_TYPE : uint32_t {
    // Zero is the "no dynamic data" value and maps to "".
    DEVDB_DYN_DATA_NONE = 0,
// Prefix DEVDB_DYN_DATA_ keeps enumerators such as DEVDB_DYN_DATA_IOCSR apart from
// DEVDB_BLOCK_IOCSR in the same scope.
#define ORBEX_ENUMERATOR(row) DEVDB_DYN_DATA_##row,
    // The last row, SECTOR_GROUP_HALF, becomes 35.
    ORBEX_DYN_DATA_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_DYN_DATA_MAX,
};
// Breaks the build when the dynamic-data rows and the bound of 36 drift apart.
static_assert(DEVDB_DYN_DATA_MAX == 36);
// Indexed by DEVDB_DYN_DATA_TYPE values 0 to 35.
extern const char* const s_dyn_data_type_names[36];

// DEVDB_OB_TYPE: 454 rows; row 0 is the empty name.
#define ORBEX_OB_ROWS(X)                     \
    X(DUMMY1)                                \
    X(DUMMY2)                                \
    X(DUMMY3)                                \
    X(RESERVED_AS_HIGH)                      \
    X(RESERVED_AS_LOW)                       \
    X(RESERVED)                              \
    X(RESERVED1)                             \
    X(RESERVED2)                             \
    X(RESERVED3)                             \
    X(RESERVED4)                             \
    X(RESERVED5)                             \
    X(RESERVED6)                             \
    X(RESERVED7)                             \
    X(RESERVED8)                             \
    X(RESERVED9)                             \
    X(RESERVED10)                            \
    X(RESERVED11)                            \
    X(RESERVED12)                            \
    X(RESERVED13)                            \
    X(RESERVED14)                            \
    X(RESERVED15)                            \
    X(RESERVED16)                            \
    X(RESERVED17)                            \
    X(RESERVED18)                            \
    X(RESERVED19)                            \
    X(RESERVED20)                            \
    X(RESERVED21)                            \
    X(RESERVED22)                            \
    X(RESERVED23)                            \
    X(RESERVED24)                            \
    X(RESERVED25)                            \
    X(PREAMBLE)                              \
    X(JTAG_ID)                               \
    X(STARTUP_CLOCK)                         \
    X(JTAG_BLOCK_TDI)                        \
    X(STARTUP_SEQUENCE)                      \
    X(INITDONE_DFM)                          \
    X(CHIP_WIDE_RESET)                       \
    X(CHIP_WIDE_ENABLE)                      \
    X(AUTO_RECONFIG)                         \
    X(ERROR_DETECTION)                       \
    X(ACTIVE_MODE_PINS)                      \
    X(POF_ID)                                \
    X(SOFTWARE_ID)                           \
    X(ERROR_DETECTION_CLOCK_DIVISOR)         \
    X(DECOMPRESSION)                         \
    X(EARLY_CONF_DONE)                       \
    X(LATE_CONF_DONE)                        \
    X(EN_WRAPBACK)                           \
    X(WINDOW_LATE_CONF_DONE)                 \
    X(POF_LENGTH)                            \
    X(ENCRYPTION)                            \
    X(CHECK_ID)                              \
    X(INIT_AES_COUNTER)                      \
    X(REMOTE_UPDATE)                         \
    X(SKIP_ERAM_COUNTER)                     \
    X(REGFUSECTL)                            \
    X(POWER_MGT_CTRL)                        \
    X(EARLY_CONF_DONE_DETECT_DELAY)          \
    X(EMR_DELAY)                             \
    X(ERROR_DELAY)                           \
    X(SSM_CLOCK_DIVISOR)                     \
    X(SSM_FREEZE_CLOCK_DIVISOR)              \
    X(DIS_DOUBLE_ADJ_CORRECTION)             \
    X(DELD_DISABLE)                          \
    X(EN_DYN_BURNIN1)                        \
    X(EN_DYN_BURNIN2)                        \
    X(LHVCCL)                                \
    X(CRCERROR_PIN)                          \
    X(DISABLE_COL_BITS_UPDATED)              \
    X(RVADDSG)                               \
    X(HPS_DEV_CLR)                           \
    X(HPS_DEV_OE)                            \
    X(ISP_ENABLE)                            \
    X(NCEO)                                  \
    X(OCTDONE)                               \
    X(CVP_OPBIT)                             \
    X(AUX_CVP_OPBIT)                         \
    X(CSR_REPETITION)                        \
    X(SCRUB_ENABLE)                          \
    X(EN_AUTOCAL)                            \
    X(LOW_SPARE_OPBIT)                       \
    X(NBYPASS_CORE_PROG)                     \
    X(VSBLG_GND_CTRL)                        \
    X(VCHG_REF_EXT_CTRL)                     \
    X(CFG_WRITE_NWB_CNT)                     \
    X(CFG_WRITE_ADDEN_HIGH)                  \
    X(NFFORNOT_TESTCONTROL)                  \
    X(FASTER_READ)                           \
    X(IOCSR_READY_FROM_CSRDONE)              \
    X(DISABLE_PI_NSTATUS)                    \
    X(TEST_BYPASS_ED_SHIFT)                  \
    X(EN_CVP_CONFDONE)                       \
    X(SPI_X4_OPBIT)                          \
    X(EN_EXT_CLK_SPI)                        \
    X(EN_FAST_CLK_SPI)                       \
    X(PR_ENABLE)                             \
    X(PR_ENABLE_PINS)                        \
    X(CVP_DBG)                               \
    X(CONFIG_OPBITS)                         \
    X(DFT_OPBITS)                            \
    X(NG_OPBITS)                             \
    X(CVP_DFX)                               \
    X(PR_EN_DECOMP)                          \
    X(CFG_WRITE_WB_CNT)                      \
    X(CID_OPBIT)                             \
    X(FID_OPBIT)                             \
    X(EMSIPID_OPBIT)                         \
    X(MCU_PLUS_CSRSIZE)                      \
    X(READ_TIMING)                           \
    X(NUM_M20K_COLUMNS)                      \
    X(CFG_WRITE_ADDEN_LOW)                   \
    X(MCUIOSIZE)                             \
    X(ERAM_ADDEN_CNT)                        \
    X(ENABLE_ERAM_CONFIG)                    \
    X(PM_CTRL_SP)                            \
    X(MCUHSSISIZE)                           \
    X(ADDSTEPUP)                             \
    X(DELAYADDEN)                            \
    X(DELAYADDSTEPUP)                        \
    X(DELAYSASTROBE)                         \
    X(ENFLOWTHRU)                            \
    X(ENLEAKER)                              \
    X(ENSASTROBE)                            \
    X(SA_SEL_VCC)                            \
    X(DL_LEAK_CTRL)                          \
    X(DL_LEAK_CTRL_4)                        \
    X(HPS_IO_RELEASE_EN)                     \
    X(VCHG_DFT_EN)                           \
    X(VCHG_LEAK_EN)                          \
    X(CORE_PWR_SENSE)                        \
    X(MCU_EN_TEST)                           \
    X(TPOWERMUX_OPBIT)                       \
    X(MCU_DFT_CSR_MUX_CTRL)                  \
    X(HPS_GATING_TEST)                       \
    X(ERAMNCRAM)                             \
    X(EDCRCNCRAM)                            \
    X(SUPPRESS_CSRDONE)                      \
    X(HPS_WRAPBACK)                          \
    X(TVERIFY_OPBIT)                         \
    X(EDCRC_WRAPBACK)                        \
    X(COL_CHK_BIT_UPDATE_RETRY)              \
    X(VID_TEMP_GRADE)                        \
    X(VID_SPEED_GRADE)                       \
    X(VID_ENABLE)                            \
    X(VID_MARGIN)                            \
    X(NFFORNOT)                              \
    X(RND_IN)                                \
    X(EDCRC_START_FRAME)                     \
    X(EDCRC_STOP_FRAME)                      \
    X(N_EDCRC_COLUMNS)                       \
    X(M20K_BUFFER_SETTING)                   \
    X(REV_ID)                                \
    X(USR_READ_1)                            \
    X(USR_READ_2)                            \
    X(USR_READ_3)                            \
    X(USR_READ_4)                            \
    X(USR_READ_5)                            \
    X(USR_READ_6)                            \
    X(USR_READ_7)                            \
    X(USR_READ_8)                            \
    X(USR_READ_9)                            \
    X(USR_READ_10)                           \
    X(USR_READ_11)                           \
    X(USR_READ_12)                           \
    X(USR_READ_13)                           \
    X(USR_WRITE_1)                           \
    X(USR_WRITE_2)                           \
    X(USR_WRITE_3)                           \
    X(USR_WRITE_4)                           \
    X(USR_WRITE_5)                           \
    X(USR_WRITE_6)                           \
    X(USR_WRITE_7)                           \
    X(USR_WRITE_8)                           \
    X(USR_WRITE_9)                           \
    X(USR_WRITE_10)                          \
    X(USR_WRITE_11)                          \
    X(USR_WRITE_12)                          \
    X(USR_WRITE_13)                          \
    X(USR_WRITE_14)                          \
    X(USR_WRITE_15)                          \
    X(USR_WRITE_16)                          \
    X(USR_R2W_1)                             \
    X(USR_R2W_2)                             \
    X(USR_R2W_3)                             \
    X(USR_R2W_4)                             \
    X(USR_R2W_5)                             \
    X(USR_R2W_6)                             \
    X(USR_R2W_7)                             \
    X(USR_R2W_8)                             \
    X(USR_R2W_9)                             \
    X(USR_R2W_10)                            \
    X(USR_W2R_1)                             \
    X(USR_W2R_2)                             \
    X(USR_W2R_3)                             \
    X(USR_W2R_4)                             \
    X(USR_W2R_5)                             \
    X(USR_W2R_6)                             \
    X(USR_W2R_7)                             \
    X(USR_W2R_8)                             \
    X(USR_W2R_9)                             \
    X(ENCRYPTION_MODE)                       \
    X(LINK_BLOCK_SIZE)                       \
    X(FAST_ERROR_DETECTION)                  \
    X(TEST_VR)                               \
    X(PRECOMP_EDCRC)                         \
    X(NSTATUS_PIN_SHARE)                     \
    X(CONDONE_PIN_SHARE)                     \
    X(NCONFIG_PIN_SHARE)                     \
    X(NCE_PIN_SHARE)                         \
    X(JTAG_PIN_SHARE)                        \
    X(AR_CNT)                                \
    X(AL_CNT)                                \
    X(PR_CNT)                                \
    X(TD_CNT)                                \
    X(DECRYPTION)                            \
    X(VSSBBLG_CONTROL)                       \
    X(VCCHG_SOURCE)                          \
    X(VCCHG_DRIVE)                           \
    X(REGULATOR_UNDERSHOOT)                  \
    X(REGULATOR_MIDDLE_UNDERSHOOT)           \
    X(VCCHG_UNDERSHOOT_HYSTERYSIS)           \
    X(WELL_BIAS_OPBIT)                       \
    X(AR_NWB_CNT)                            \
    X(PD_CNT)                                \
    X(TS_CNT)                                \
    X(RC_CNT)                                \
    X(TRIPLE_EC)                             \
    X(QUAD_EC)                               \
    X(TEST_FSM_BYPASS)                       \
    X(TEST_ED)                               \
    X(TEST_LOADLATOA)                        \
    X(PR_WRITE_DL_LV_DRBCE_CNT)              \
    X(PR_WRITE_DRBCE_DL_HV_CNT)              \
    X(PR_WRITE_DL_HV_WB_CNT)                 \
    X(PR_WRITE_WB_ADDEN_CNT)                 \
    X(PR_WRITE_ADDEN_LOW_CNT)                \
    X(PR_WRITE_DL_HV_LOW_CNT)                \
    X(PR_READ_PRE_PRECHG_CNT)                \
    X(HIP_MDIO_EN)                           \
    X(WRAPBACK_CONTROL)                      \
    X(CRAM_TESTING)                          \
    X(EN_PR_DECRYPT)                         \
    X(EN_PR_DECOMP)                          \
    X(AR_WB_CNT)                             \
    X(PR_READ_PRECHG_DL_CNT)                 \
    X(PR_READ_PRECHG_ADDEN_CNT)              \
    X(PR_READ_ADDEN_CNT)                     \
    X(PR_READ_ADDEN_LOW_CNT)                 \
    X(PR_WRITE_ADDEN_CNT)                    \
    X(PRE_PD_CNT)                            \
    X(R2W_TRANS_CNT)                         \
    X(SETUP_PWS_CNT)                         \
    X(NWB_CNT)                               \
    X(WB_CNT)                                \
    X(WC_CNT)                                \
    X(RELAX_PW_CNT)                          \
    X(W2R_TRANS_CNT)                         \
    X(DLB_PRECHARGE_CONTROL)                 \
    X(USE_DCLK)                              \
    X(FR_AR_CNT)                             \
    X(FR_AL_CNT)                             \
    X(DR_CNT)                                \
    X(REGSCAN_CLK_CHANGE)                    \
    X(NDLZ_OPTION)                           \
    X(NCONFIG_FROM_CORE)                     \
    X(IO_CONFIG)                             \
    X(ADDEN_DLY_CONTROL)                     \
    X(EMODE_HOLDER)                          \
    X(OP_BIT_END_ADDR)                       \
    X(EN_EC_GEN)                             \
    X(DIS_SEG3_READ)                         \
    X(DISABLE_M20K_BUFFER)                   \
    X(DL_SEGMENT_OP)                         \
    X(SA_SEL_DLHV)                           \
    X(CNOC_HDR_X)                            \
    X(CNOC_HDR_Y)                            \
    X(CNOC_HDR_MSG_TYPE)                     \
    X(CNOC_HDR_LEN)                          \
    X(CNOC_HDR_SRC)                          \
    X(CNT_HDR_LEN)                           \
    X(CNT_HDR_AREG)                          \
    X(CNT_HDR_WRITE_OP)                      \
    X(CNT_HDR_OFFSET)                        \
    X(ERAM_HDR_RESERVED)                     \
    X(ERAM_HDR_CMD)                          \
    X(ERAM_HDR_ADDR)                         \
    X(HORIZONTAL_EC_1)                       \
    X(HORIZONTAL_EC_2)                       \
    X(HORIZONTAL_EC_3)                       \
    X(VERTICAL_EC_1)                         \
    X(VERTICAL_EC_2)                         \
    X(VERTICAL_EC_3)                         \
    X(VERTICAL_EC_4)                         \
    X(VERTICAL_EC_5)                         \
    X(VERTICAL_EC_6)                         \
    X(BBUS_HDR_ACK)                          \
    X(BBUS_HDR_TYPE)                         \
    X(BBUS_HDR_OP)                           \
    X(BBUS_HDR_CH)                           \
    X(BBUS_HDR_SDL)                          \
    X(MAGIC_NUMBER)                          \
    X(PUBLIC_VERSION)                        \
    X(SECTION_SIZE)                          \
    X(SECTION_TYPE)                          \
    X(CONFIGURATION_IMAGE_TYPE)              \
    X(CMF_VERSION)                           \
    X(DATA_STRUCTURE_HASH)                   \
    X(SECTION_MODE_FLAGS_HASH_MODE)          \
    X(SECTION_MODE_FLAGS_TEST_MODE)          \
    X(SECTION_MODE_FLAGS_DEVICE_TYPE)        \
    X(CMF_BUILD_NUMBER)                      \
    X(FIRMWARE_FILE_HASH)                    \
    X(TOOL_VERSION)                          \
    X(TOOL_BUILD_NUMBER)                     \
    X(JTAGID_VALUE)                          \
    X(JTAGID_MASK)                           \
    X(SUBDEVICE_ID_VALUE)                    \
    X(SUBDEVICE_ID_MASK)                     \
    X(COMPATIBLE_ID0_VALUE)                  \
    X(COMPATIBLE_ID0_MASK)                   \
    X(COMPATIBLE_ID1_VALUE)                  \
    X(COMPATIBLE_ID1_MASK)                   \
    X(COMPATIBLE_ID2_VALUE)                  \
    X(COMPATIBLE_ID2_MASK)                   \
    X(COMPATIBLE_ID3_VALUE)                  \
    X(COMPATIBLE_ID3_MASK)                   \
    X(USERCODE)                              \
    X(OSC_CLK_1_FREQ)                        \
    X(OSC_CLK_1_INT_OSC)                     \
    X(USER_0_1_DUMMY_BIT_COUNT)              \
    X(HPS_FLAGS)                             \
    X(LSM_FLAGS)                             \
    X(AS_CLK)                                \
    X(PR_REGION_NUMBER)                      \
    X(WATCHDOG_FLAGS)                        \
    X(WATCHDOG_TIMEOUT)                      \
    X(CONFIGURATION_TABLE_OFFSET)            \
    X(PIN_TABLE_OFFSET)                      \
    X(PAUSE_POINT_TABLE_OFFSET)              \
    X(POWER_TABLE_OFFSET)                    \
    X(PROVIDED_SLOT_TABLE_OFFSET)            \
    X(PROVIDED_SLOT_NUMBER)                  \
    X(USED_SLOT_TABLE_OFFSET)                \
    X(USED_SLOT_NUMBER)                      \
    X(ROOT_HASH)                             \
    X(SECURITY_FLAGS)                        \
    X(SECURITY_EFUSE_CRC)                    \
    X(KEY_UPDATE_RATIO)                      \
    X(AES_ROOT_KEY_SELECT)                   \
    X(INITIALIZATION_VECTOR)                 \
    X(SECTION_KEY)                           \
    X(DESIGN_HASH)                           \
    X(SECTION_CRC32)                         \
    X(DR_PROG_CLK_DELAY)                     \
    X(DR_PROG_CLK_DELAY_SETTING)             \
    X(ACTION_TYPE)                           \
    X(ACTION_SIZE)                           \
    X(SECTOR_GRP_ACTION_NUM_BLOCKS)          \
    X(SECTOR_GRP_ACTION_FLAGS)               \
    X(SECTOR_GRP_ACTION_TYPE)                \
    X(SECTOR_GRP_ACTION_AES)                 \
    X(CNOC_TEMPLATES)                        \
    X(DCP_DECOMP_EN)                         \
    X(COMP_HDR_CH)                           \
    X(COMP_HDR_FRTYPE)                       \
    X(COMP_HDR_ULEN)                         \
    X(COMP_HDR_THR)                          \
    X(COMP_HDR_S4)                           \
    X(COMP_HDR_CHEXT)                        \
    X(COMP_HDR_BANK)                         \
    X(COMP_HDR_OLEN)                         \
    X(COMP_HDR_FRNUM)                        \
    X(ERAM_HDR_SIZE)                         \
    X(CNT_HDR_RSVD)                          \
    X(ROUTES)                                \
    X(RESET_VIA_FPGA_MAILBOX)                \
    X(RESET_VIA_HPS_MAILBOX)                 \
    X(BITSTREAM_VARIABLES)                   \
    X(ENABLE_FAULT_INJECTION)                \
    X(ENABLE_FULL_CHIP_OFFLOAD_FIRMWARE)     \
    X(ENABLE_ZENTRO_ONLY_FIRMWARE)           \
    X(DDR_WIDTH)                             \
    X(OPN_ENUM)                              \
    X(SOF_CHECKSUM)                          \
    X(SKIP_CONF_DONE_CHECK)                  \
    X(SECTION_HASH)                          \
    X(INTERNAL_DATASTRUCTURE_HASH)           \
    X(SCRAMBLER_RATIO)                       \
    X(OPN_ENUM0)                             \
    X(OPN_ENUM_REVISION)                     \
    X(RSU_MAX_RETRY)                         \
    X(SO_JTAG_DISABLE)                       \
    X(SO_SECURE_CLOCK)                       \
    X(SO_PROTECT_CONFIG)                     \
    X(SO_AES_KEY_UPDATE)                     \
    X(SO_ENGINEERING_DEVICE)                 \
    X(SO_NON_SECURITY_FUSES)                 \
    X(SO_FPGA_ZERORIZE)                      \
    X(SO_HPS_ZERORIZE)                       \
    X(SO_ZENTRO_PUF_ACTIVATE_DISABLE)        \
    X(SO_USER_PUF_ACTIVATE_DISABLE)          \
    X(SO_VIRTUAL_EFUSE_DISABLE)              \
    X(SO_SECURITY_EFUSE_CRC_ENABLE)          \
    X(SO_BBRAM_PENALTY_COUNT)                \
    X(SO_HPS_FPGA_DEBUG_DISABLE)             \
    X(SO_EFUSE_KEY_DISABLE)                  \
    X(SO_BBRAM_KEY_DISABLE)                  \
    X(SO_PUF_KEY_DISABLE)                    \
    X(SO_CNT_INSECURE)                       \
    X(SO_SDM_INSECURE)                       \
    X(SO_NOT_PROD_DEBUG)                     \
    X(SO_DEVICE_OWNED)                       \
    X(SO_RESERVED0)                          \
    X(SO_RESERVED1)                          \
    X(SO_RESERVED2)                          \
    X(SO_RESERVED3)                          \
    X(ATO_USR_DESIGN_ENABLE)                 \
    X(ATO_FREQ_DIFF_TRIGGER_THRESHOLD)       \
    X(ATO_FREQ_TAMPER_DETECT_ENABLE)         \
    X(ATO_TEMP_LOWER_BOUND_VALUE)            \
    X(ATO_TEMP_UPPER_BOUND_VALUE)            \
    X(ATO_TEMP_TAMPER_DETECT_ENABLE)         \
    X(ATO_VOLT_DIFF_TRIGGER_THRESHOLD)       \
    X(ATO_VCCL_SDM_TAMPER_DETECT_ENABLE)     \
    X(ATO_VCCL_TAMPER_DETECT_ENABLE)         \
    X(ATO_RESERVED0)                         \
    X(ATO_RESERVED1)                         \
    X(ATO_RESERVED2)                         \
    X(ATO_RESERVED3)                         \
    X(ATO_RESERVED4)                         \
    X(NON_AS_DEVICE)                         \
    X(FUSE_CANCELLATION_PERMIT)              \
    X(FUSE_RESERVED0)                        \
    X(CVP_MASK)                              \
    X(ATO_FPGA_RESPONSE_CATEGORY)            \
    X(USR_RSU_VERSION)                       \
    X(SECTION_KEYED_HASH)                    \
    X(MAIN_SECTION_HASH)                     \
    X(DYNAMIC_TABLE_ENTRIES)                 \
    X(ATTESTATION_TABLE_OFFSET)              \
    X(ALIAS_KEY_TWEAK)                       \
    X(COMPATIBLE_JTAGID_VALUE)               \
    X(ENABLE_ALIASL1_KEY)                    \
    X(ENABLE_VASK_PASS_ATTESTATION_COMMANDS) \
    X(ATO_RESPONSE_ENABLE)                   \
    X(ATO_ENABLE_SELF_KILL_FREQ_TAMPER)      \
    X(ATO_ENABLE_SELF_KILL_TEMP_TAMPER)      \
    X(ATO_ENABLE_SELF_KILL_VOLT_TAMPER)      \
    X(ATO_ENABLE_SELF_KILL_FPGA_TAMPER)      \
    X(ADDITIONAL_QSPI_DEVICE_CHIP_SELECTS)   \
    X(SO_ALIAS_L1_DISABLE)                   \
    X(HPS_CORE)

// Option bits are numbered by list position like the others. RESERVED_AS_HIGH is 4,
// RESERVED_AS_LOW 5 and plain RESERVED 6, so RESERVEDn is n + 6: RESERVED1 is 7 and RESERVED25 is
// 31, and PREAMBLE follows at 32. This differs from s_flash_option_names, where RESERVEDn sits at
// index n.
enum DEVDB_OB_TYPE : uint32_t {
    // Zero is the empty option bit and indexes the "" at the front of s_option_bit_type_names.
    DEVDB_OB_NONE = 0,
// Prefix DEVDB_OB_ for this expansion; undefined again before the frame list reuses the name.
#define ORBEX_ENUMERATOR(row) DEVDB_OB_##row,
    // Expands all option-bit rows in order. The last, HPS_CORE, receives 453.
    ORBEX_OB_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_OB_MAX,
};
// Guards the 454 written in the two table bounds. A row added or dropped anywhere in this long
// list shows up here first.
static_assert(DEVDB_OB_MAX == 454);
// 454 entries: "" and 453 rows, so any DEVDB_OB_TYPE value below DEVDB_OB_MAX has a name.
extern const char* const s_option_bit_type_names[454];

// DEVDB_FRAME_TYPE: 28 rows; row 0 is the empty name.
#define ORBEX_FRAME_ROWS(X) \
    X(DUMMY1)               \
    X(DUMMY2)               \
    X(DUMMY3)               \
    X(IOCSR)                \
    X(CRAM)                 \
    X(WX_CRAM)              \
    X(LEGACY_CRAM)          \
    X(ERAM)                 \
    X(DYN_OB_PAD)           \
    X(TK_CRAM)              \
    X(TK_ERAM)              \
    X(TK_BBUS)              \
    X(TK_CSR)               \
    X(TK_EXT_FILE)          \
    X(TK_FW_FILE)           \
    X(TK_FW_PARAMS)         \
    X(TK_REGSCAN)           \
    X(TK_HIP_KMM)           \
    X(TK_UIB_CSR)           \
    X(QB_ESRAM_BBUS)        \
    X(BRAM_XCVR)            \
    X(TK_HNOC_KMM)          \
    X(TK_UIB_MMR)           \
    X(TK_HNOC_AXI4LITE)     \
    X(TK_IO_VAMM)           \
    X(TK_IO_AHB)            \
    X(JB_ESRAM_BBUS)

// Frame types: IOCSR is 4, CRAM 5, WX_CRAM 6, LEGACY_CRAM 7 and ERAM 8. The label table
// s_frame_kind_names numbers IOCSR, CRAM and ERAM as 0, 1 and 2, so a DEVDB_FRAME_TYPE value
// cannot be used as an index into it.
enum DEVDB_FRAME_TYPE : uint32_t {
    // Zero means no frame type and maps to "".
    DEVDB_FRAME_NONE = 0,
// Prefix DEVDB_FRAME_ for this expansion only.
#define ORBEX_ENUMERATOR(row) DEVDB_FRAME_##row,
    // The last row, JB_ESRAM_BBUS, becomes 27.
    ORBEX_FRAME_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_FRAME_MAX,
};
// Fails the build if frame rows change without the bound of 28 following.
static_assert(DEVDB_FRAME_MAX == 28);
// Indexed by DEVDB_FRAME_TYPE values 0 to 27.
extern const char* const s_frame_type_names[28];

// DEVDB_PARAMETER_TYPE: 89 rows; row 0 is the empty name.
#define ORBEX_PARAMETER_ROWS(X)              \
    X(DUMMY1)                                \
    X(DUMMY2)                                \
    X(DUMMY3)                                \
    X(ENABLE_ORBEX)                          \
    X(CRAM_FRAME_COUNT)                      \
    X(CRAM_BIT_COUNT)                        \
    X(ERAM_COL_COUNT)                        \
    X(ERAM_ROW_COUNT)                        \
    X(CFF_BITS)                              \
    X(OPTION_BITS_COUNT)                     \
    X(IOCSR_CFF)                             \
    X(IOCSR_CFF_SEQ)                         \
    X(MCU_CFF)                               \
    X(MCU_CFF_SEQ)                           \
    X(LUTRAM_COL_SIZE)                       \
    X(LUTRAM_ROW_SIZE)                       \
    X(MRAM_COL_SIZE)                         \
    X(MRAM_ROW_SIZE)                         \
    X(SUPPORT_RIF)                           \
    X(DRAS)                                  \
    X(DRAS_ORDER)                            \
    X(CRAM_REVERSE_SOF_FRAME_ORDER)          \
    X(ERAM_REVERSE_SOF_FRAME_ORDER)          \
    X(PHANTOMLESS_ALGO)                      \
    X(CRAM_ALGO)                             \
    X(NON_FLASH_SEGMENT_COUNT)               \
    X(FLASH_SEGMENT_COUNT)                   \
    X(RBA_LUTRAM_STRING)                     \
    X(RBA_MRAM_STRING)                       \
    X(REVERSE_MRAM)                          \
    X(SOF_CRAM_INCLUDE_EDCRC_BITS)           \
    X(CRAM_PARALLEL_FRAME_SIZE)              \
    X(BS_CRAM_FILLED_UP_WITH_LOWEST_SEGMENT) \
    X(BS_CRAM_FILLED_UP_WITH_LOWEST_WORD)    \
    X(CRAM_RBF_PADDING)                      \
    X(CRAM_S4_RBF_PADDING)                   \
    X(LUTRAM_MAPPING_OFFSET)                 \
    X(LUTRAM_MAPPING)                        \
    X(SOF_IN_FRAME_SEQ)                      \
    X(SOF_FILLED_WITH_LOWEST_FRAME)          \
    X(SOF_FILLED_WITH_LOWEST_BIT)            \
    X(LUTRAM_ODD_BIT_FLIP)                   \
    X(RSCNT26_BIT_COL_OFFSET)                \
    X(RSCNT26_BIT_ROW_OFFSET)                \
    X(MRAM_COL_OFFSET)                       \
    X(MRAM_REAL_COL_SIZE)                    \
    X(LUTRAM_COL_OFFSET)                     \
    X(LUTRAM_REAL_COL_SIZE)                  \
    X(LUTRAM_BLOCK_COUNT)                    \
    X(LUTRAM_BLOCK_BITS)                     \
    X(LUTRAM_BLOCK_BITS_OFFSET)              \
    X(GENERATE_RMF)                          \
    X(PHANTOM_BIT_TYPE4_DIVISION_BLOCK)      \
    X(COL_AS_FRAME)                          \
    X(ARRAY_COUNT)                           \
    X(ARRAY_TYPE)                            \
    X(ERAM_COLS_PER_BLOCK)                   \
    X(ERAM_ROWS_PER_BLOCK)                   \
    X(BBUS_BIT_COUNT)                        \
    X(TK_IP_OFFSET)                          \
    X(TK_IP_WIDTH)                           \
    X(IOCSR_LEADING_PADDING_COUNT)           \
    X(TK_DR0_PADDING)                        \
    X(TK_DR1_PADDING)                        \
    X(AIB_TYPES)                             \
    X(IO_TYPES)                              \
    X(SECTORS_BBUS_VARIANTS)                 \
    X(BBUS_OFFSETS)                          \
    X(CSR_OFFSETS)                           \
    X(FAKE_EDCRC_FRAME_COUNT)                \
    X(EDCRC_DETECTABLE_FRAME_COUNT)          \
    X(DRAS_ERAM)                             \
    X(IOSSM_AUX_MASTER)                      \
    X(CLK_NTW_VARIANTS)                      \
    X(CRAM_INTER_FRAME_DELAY_CONFIG)         \
    X(CRAM_INTER_ROW_DELAY_CONFIG)           \
    X(CRAM_INTER_FRAME_DELAY_PR)             \
    X(ALDRIS_PACKET_DELAY)                   \
    X(ALDRIS_TYPE)                           \
    X(TK_2D_ALGO)                            \
    X(LSM_DELAY_WRITE)                       \
    X(GZIP_KORLAN_LITERALS)                  \
    X(GZIP_KORLAN_LITERALS_CRAM)             \
    X(GZIP_KORLAN_LITERALS_ERAM)             \
    X(GZIP_KORLAN_LITERALS_CRAM_HIPI)        \
    X(RET_PATH_SEL)                          \
    X(CNTR_SEL)                              \
    X(RIF_ROWS_AWAY_BITS)

// Parameters start their real rows at 4 with ENABLE_ORBEX, after the three DUMMY rows. Their
// numbers come only from the row order.
enum DEVDB_PARAMETER_TYPE : uint32_t {
    // Zero is the empty parameter and maps to "".
    DEVDB_PARAMETER_NONE = 0,
// Prefix DEVDB_PARAMETER_ for this expansion only.
#define ORBEX_ENUMERATOR(row) DEVDB_PARAMETER_##row,
    // The last row, RIF_ROWS_AWAY_BITS, becomes 88.
    ORBEX_PARAMETER_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_PARAMETER_MAX,
};
// Keeps the parameter row count and the bound of 89 in step.
static_assert(DEVDB_PARAMETER_MAX == 89);
// 89 entries, "" plus 88 rows, indexed by DEVDB_PARAMETER_TYPE.
extern const char* const s_parameter_type_names[89];

// DEVDB_INSTRUCTION_TYPE: 17 rows; row 0 is the empty name.
#define ORBEX_INSTRUCTION_ROWS(X) \
    X(DUMMY1)                     \
    X(DUMMY2)                     \
    X(DUMMY3)                     \
    X(ASSERT_ARIN)                \
    X(CLEAR_AR)                   \
    X(SKIP_DOWN)                  \
    X(FIRST_FRAME)                \
    X(LAST_FRAME)                 \
    X(DEFAULT_FRAME)              \
    X(FIRST_S4_FRAME)             \
    X(LAST_S4_FRAME)              \
    X(DEFAULT_S4_FRAME)           \
    X(WRITE_LAST_FRAME)           \
    X(CONFIG_DONE)                \
    X(CRAM_SIZE)                  \
    X(ERAM_SIZE)

// Smallest row-list enumeration: ASSERT_ARIN is 4 and the last instruction, ERAM_SIZE, is 16.
enum DEVDB_INSTRUCTION_TYPE : uint32_t {
    // Zero is the empty instruction and maps to "".
    DEVDB_INSTRUCTION_NONE = 0,
// Prefix DEVDB_INSTRUCTION_ for this expansion only.
#define ORBEX_ENUMERATOR(row) DEVDB_INSTRUCTION_##row,
    // Thirteen real instructions follow the DUMMY rows, in list order.
    ORBEX_INSTRUCTION_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_INSTRUCTION_MAX,
};
// Stops the build when instruction rows and the bound of 17 differ.
static_assert(DEVDB_INSTRUCTION_MAX == 17);
// Indexed by DEVDB_INSTRUCTION_TYPE values 0 to 16.
extern const char* const s_instruction_type_names[17];

// DEVDB_ARGUMENT_TYPE: 55 rows; row 0 is the empty name.
#define ORBEX_ARGUMENT_ROWS(X)        \
    X(DUMMY1)                         \
    X(DUMMY2)                         \
    X(DUMMY3)                         \
    X(CRAM_SPARE_ROWS)                \
    X(ERAM_SPARE_ROWS)                \
    X(DRA_BIT_INFO)                   \
    X(SOF_TO_RBF_MAP)                 \
    X(RBF_TO_SOF_MAP)                 \
    X(S4_SOF_TO_RBF_MAP)              \
    X(S4_RBF_TO_SOF_MAP)              \
    X(DRA_S4_INFO)                    \
    X(CRAM_BS_FRAME_TO_SOF_FRAME_MAP) \
    X(CRAM_SOF_FRAME_TO_BS_FRAME_MAP) \
    X(ERAM_BS_FRAME_TO_SOF_FRAME_MAP) \
    X(ERAM_SOF_FRAME_TO_BS_FRAME_MAP) \
    X(PHANTOMLESS_MAP)                \
    X(MRAM_VALID_RANGE)               \
    X(LUTRAM_DATALINES)               \
    X(LUTRAM_REMAP_ADDRLINES)         \
    X(SOF_TO_EDCRC_MAP)               \
    X(EDCRC_TO_SOF_MAP)               \
    X(MRAM_INFO)                      \
    X(LUTRAM_INFO)                    \
    X(IMAGE_CRAM_SPARE_ROWS)          \
    X(TK_DR0_ERAM_PHTOM)              \
    X(TK_DR1_ERAM_PHTOM)              \
    X(ARRAY_ADDRESS_MAP)              \
    X(BBUS_CHAIN_SIZES)               \
    X(IP_INFO)                        \
    X(CNOC_ADDRESSES)                 \
    X(IP_SIZES)                       \
    X(CRAM_BIT_SWAP_IDX)              \
    X(LINKED_ALDRIS)                  \
    X(CLK_NTW_SEGMENTS)               \
    X(S4_4BIT_MASK)                   \
    X(SOF_TO_RBF_MAP_REV32)           \
    X(RBF_TO_SOF_MAP_REV32)           \
    X(CHANNEL_MAP)                    \
    X(SECTOR_S4_FS)                   \
    X(NOP_CNOC_ADDRESSES)             \
    X(SOF_OFFSETS)                    \
    X(DC_IP_LENGTH)                   \
    X(S4_IP_LENGTH)                   \
    X(S4_HW_MASK)                     \
    X(DC_S4_IP_LENGTH)                \
    X(S4_TO_DC_IP_TYPE)               \
    X(BS_S4_ENCODE_SIZE)              \
    X(CORE_IP_START)                  \
    X(CORE_IP_LENGTH)                 \
    X(S4_FS_SIZE)                     \
    X(BROW_SIZE)                      \
    X(BROW_FRAME_SIZE)                \
    X(BBUS_BIT_OVERWRITE)             \
    X(S4_SW_MASK)

// Arguments start at 4 with CRAM_SPARE_ROWS. The last row, S4_SW_MASK, is 54.
enum DEVDB_ARGUMENT_TYPE : uint32_t {
    // Zero is the empty argument and maps to "".
    DEVDB_ARGUMENT_NONE = 0,
// Prefix DEVDB_ARGUMENT_ for the last row-list expansion in this header.
#define ORBEX_ENUMERATOR(row) DEVDB_ARGUMENT_##row,
    // Each argument value is its position in ORBEX_ARGUMENT_ROWS plus one.
    ORBEX_ARGUMENT_ROWS(ORBEX_ENUMERATOR)
#undef ORBEX_ENUMERATOR
        DEVDB_ARGUMENT_MAX,
};
// Guards the bound of 55 used in the argument table declarations.
static_assert(DEVDB_ARGUMENT_MAX == 55);
// Indexed by DEVDB_ARGUMENT_TYPE values 0 to 54.
extern const char* const s_argument_type_names[55];

// Further name tables of the shared vocabulary. No operation reads them; they are kept,
// built and released like the tables above, so that the vocabulary names every kind the
// device database knows.
extern const char* const s_ip_type_names[19];         // element kinds
// Written by hand with no enumeration: "" at 0, DUMMY1 to DUMMY3 at 1 to 3, and the five CFF kinds
// at 4 to 8. The numbering exists only in the order of the definition.
extern const char* const s_cff_type_names[9];         // CFF kinds
// Starts with "" and then CC_CS_0 at 1. The bound of 76 is the only count kept, since no
// enumeration or assert checks this table.
extern const char* const s_tile_type_names[76];       // core tile and column kinds
// The index is the position in the definition, so UFM1 is 1 and UFM0 is 2, not the order their
// names suggest.
extern const char* const s_flash_sector_names[9];     // flash sectors
// RESERVED1 to RESERVED20 sit at indices 1 to 20, so RESERVEDn is at n. The first named option,
// AES_KEYS, is 21 and DORVA_RU is the last at 42.
extern const char* const s_flash_option_names[43];    // flash options
// Indices 1 to 3 are configuration orders, 4 to 17 file errors and 18 to 20 split modes, after the
// "" at 0.
extern const char* const s_hps_sof_option_names[21];  // configuration-order, file-error and split-mode names
// The only table here without a "" at index 0: the IOCSR, CRAM and ERAM labels are 0, 1 and 2.
extern const char* const s_frame_kind_names[3];       // frame kind labels

// The row of a name table for `value`, or "" for a value at or past the row count,
// so a caller's value can never index past a table.
template <std::size_t N>
constexpr const char* orbex_table_name(const char* const (&table)[N], uint64_t value) {
    // N is deduced from the array type, so the guard always uses the declared bound. With
    // s_family_type_names, a value of 4 gives "TAVRIN", while 27 (DEVDB_FAMILY_UNKNOWN) fails 27 <
    // 27 and gives "". Value 0 also yields "" from row 0, so an empty result does not tell NONE
    // apart from an out-of-range value.
    return value < N ? table[value] : "";
}
