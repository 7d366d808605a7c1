// The 2D prediction engine of a TK CRAM or ERAM data block. It sees the block's frames
// as a grid: rows of `m_IpHeight` consecutive frames, every frame cut into the same
// sequence of IP slices (tiles of an IP type). One IP of one row is an IP row; the
// engine hashes every IP row, counts the contents that could serve as shared libraries,
// and holds the set-up data (block structure, frame structure, block bitmap) and the
// segment list that the sector group sends in place of whole frames.
//
// Three kinds exist: the CRAM engine of a TK CRAM block, the ERAM engine of a TK ERAM
// block, and the top engine of the generator that owns the sector arrays (no block),
// which only collects candidate counts.
//
// The engine belongs with the generator core: a data block owns its engine and hashes
// through it once its frames are built, the generator merges the engines' libraries,
// and the engine reads the block's frames, arguments and generator options.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

class ORBEX_DBLOCK;

// IP types: 0 to 14 are CRAM IPs, 16 is the ERAM IP; no IP has type 15.
constexpr uint32_t TK_IP_TYPE_MAX = 15;
constexpr uint32_t TK_IP_TYPE_ERAM = 16;
constexpr uint32_t TK_IP_TYPE_TOTAL_CNT = 17;
// CRAM IP types 0 to 3 get libraries and byte classes.
constexpr uint32_t TK_IP_TYPE_LIB_CNT = 4;
// The 4-byte filler IP that stands for the DR0/DR1 gap of a frame.
constexpr uint32_t TK_IP_TYPE_PHANTOM = 14;
constexpr uint32_t TK_PHANTOM_IP_WIDTH = 4;

// What happens to an IP row (bits 40 to 47 of its hash word). Codes 1 to 7 mean the
// row's bytes are not sent.
enum ORBEX_TK_2D_CODE : uint32_t {
    TK_2D_CODE_NONE = 0,          // sent as it is
    TK_2D_CODE_ALL_ZERO = 1,      // every byte zero
    TK_2D_CODE_LIB0 = 2,          // equal to library 0 of its type
    TK_2D_CODE_LIB1 = 3,          // equal to library 1 of its type
    TK_2D_CODE_ROW_CLASS1 = 8,    // row prediction of the class-1 bytes
    TK_2D_CODE_ROW_CLASS2 = 9,    // row prediction of the class-2 bytes
    TK_2D_CODE_TARGET_LIB0 = 10,  // residual against library 0
    TK_2D_CODE_TARGET_LIB1 = 11,  // residual against library 1
};

// Hash word of an IP row: CRC in bits 0-31, IP type in 32-39, code in 40-47.
constexpr uint64_t tk_2d_hash_word(uint32_t crc, uint32_t ip_type, uint32_t code) {
    return uint64_t{crc} | uint64_t{ip_type & 0xFF} << 32 | uint64_t{code & 0xFF} << 40;
}
constexpr uint32_t tk_2d_hash_crc(uint64_t word) {
    return static_cast<uint32_t>(word);
}
constexpr uint32_t tk_2d_hash_type(uint64_t word) {
    return static_cast<uint32_t>(word >> 32) & 0xFF;
}
constexpr uint32_t tk_2d_hash_code(uint64_t word) {
    return static_cast<uint32_t>(word >> 40) & 0xFF;
}

// An entry of the IP list: width in bytes in the low 16 bits, IP type above.
constexpr uint32_t tk_ip_entry_width(uint32_t entry) {
    return entry & 0xFFFF;
}
constexpr uint32_t tk_ip_entry_type(uint32_t entry) {
    return entry >> 16;
}

class ORBEX_TK_2D_ENGINE {
public:
    using WIDTH_TABLE = std::array<uint32_t, TK_IP_TYPE_TOTAL_CNT>;
    using CLASS_TABLE = std::array<uint32_t, TK_IP_TYPE_LIB_CNT>;

    // IP widths in bytes, plain and in S4 form, by IP type.
    static constexpr WIDTH_TABLE s_ip_sizes = {6, 6, 12, 12, 12, 12, 12, 2, 12, 5, 1, 2, 2, 3, 4, 0, 2560};
    static constexpr WIDTH_TABLE s_ip_s4_sizes = {8, 8, 16, 16, 24, 16, 24, 8, 16, 8, 8, 8, 8, 8, 8, 0, 2560};
    // Byte-class words of IP types 0 to 3: 2 bits per byte pair (byte j has class
    // (word >> (j & 0x1E)) & 3); class 0 is never row-predicted.
    static constexpr CLASS_TABLE s_row_pred_classes = {0x1, 0x1, 0x0, 0x0};
    static constexpr CLASS_TABLE s_row_pred_classes_s4 = {0xA5, 0xA5, 0x5A5A, 0x5A5A};
    static constexpr CLASS_TABLE s_row_pred_classes_4cnoc = {0x60, 0x9, 0x900, 0x90};
    static constexpr CLASS_TABLE s_row_pred_classes_4cnoc_s4 = {0x180, 0x9, 0x2400, 0x90};

    // Size of the block-structure blob: 16 little-endian words.
    static constexpr uint32_t BLOCK_STRUCT_SIZE = 64;

    // The engine of a processed TK block: `is_cram` for a CRAM block, false for an ERAM
    // block. With no block (and the CRAM flag) it is the top engine, which has no grid.
    // The grid and the set-up blobs come from the block's device arguments and its
    // generator's options; a description that breaks them is an internal error.
    explicit ORBEX_TK_2D_ENGINE(ORBEX_DBLOCK* block = nullptr, bool is_cram = true);
    virtual ~ORBEX_TK_2D_ENGINE();
    ORBEX_TK_2D_ENGINE(const ORBEX_TK_2D_ENGINE&) = delete;
    ORBEX_TK_2D_ENGINE& operator=(const ORBEX_TK_2D_ENGINE&) = delete;

    // Hashes every IP row of the block's frames and counts the library candidates. It
    // starts afresh each time the block's frames were rebuilt; frames that do not fill
    // the grid exactly leave the engine unhashed.
    virtual void hash_sector();

    // The set-up blobs as the device reads them; each copy returns its byte count, 0 when
    // the engine has no such blob.
    uint32_t copy_block_struct(uint8_t* dest) const;
    uint32_t copy_frame_struct(uint8_t* dest) const;
    uint32_t copy_block_bitmap(uint8_t* dest) const;
    uint32_t get_block_bitmap_size() const { return static_cast<uint32_t>(m_BBM.size()); }

    // Effective width in bytes of an IP of `ip_type` in this engine's frames.
    uint32_t ip_width(uint32_t ip_type) const;
    // A width rounded up as a library slice stores it: to 4 bytes below 12, to 8 from 12
    // on, when widths are padded; ERAM widths never are.
    uint32_t align_ip_width(uint32_t width, uint32_t ip_type) const;
    // The prediction class (0 to 3) of byte `byte_index` of an IP of `ip_type`: every ERAM
    // byte is class 1; IP types without a class word are never row-predicted (0).
    uint32_t ip_byte_class(uint32_t ip_type, uint32_t byte_index) const;

    ORBEX_DBLOCK* block() const { return m_blk; }
    bool is_cram() const { return m_IsCram; }
    bool is_s4() const { return m_S4; }
    bool pads_widths() const { return m_PadWidths; }
    uint32_t num_rows() const { return m_NumRows; }
    uint32_t ip_height() const { return m_IpHeight; }
    uint32_t num_blocks() const { return m_NumBlocks; }
    uint32_t width_factor() const { return m_WidthFactor; }
    // Bytes of the frame structure, which is also the block bitmap's bytes per row (CRAM).
    uint32_t frame_struct_len() const { return m_FrameStructLen; }
    uint32_t eram_bbm_size() const { return m_EramBbmSize; }
    uint32_t sector_x() const { return m_SectorX; }
    uint32_t sector_y() const { return m_SectorY; }
    const std::vector<uint32_t>& ip_list() const { return m_IpList; }
    // Byte offset of each IP position in a frame.
    const std::vector<uint32_t>& ip_offsets() const { return m_IpOffsets; }
    const std::array<uint32_t, TK_IP_TYPE_TOTAL_CNT>& ip_sizes() const { return m_ip_sizes; }
    const std::array<uint32_t, TK_IP_TYPE_TOTAL_CNT>& ip_s4_sizes() const { return m_ip_s4_sizes; }
    const CLASS_TABLE& row_pred_classes() const { return m_RowPredClasses; }
    // One hash word per IP row, row after row, `num_blocks()` per row.
    const std::vector<uint64_t>& full_hash_info() const { return m_FullHashInfo; }
    // CRC -> number of IP rows of `ip_type` with that content (types 0 to 3 and 16).
    const std::map<uint32_t, uint32_t>& lib_candidates(uint32_t ip_type) const;

    // Per IP row r: the marker r << 16 | 0xFFFF, then the kept ranges start << 16 | end
    // (end exclusive, bytes of the core segment).
    std::vector<uint32_t>& two_d_segs() { return m_TwoDSegs; }

    // Libraries and prediction, run by the generator that owns the sector arrays once
    // every block was hashed. A library of a CRAM IP type holds one slice per frame of a
    // row, each the padded IP width; the ERAM library is one unpadded slice. Residuals
    // replace the block's frame bytes.

    // Bytes of this engine's library of `ip_type`, rounded up to 8.
    uint32_t get_lib_size(uint32_t ip_type) const;
    // Whether a frame row of this engine holds an IP of `ip_type`.
    bool holds_ip_type(uint32_t ip_type) const;
    // Adds the other engine's candidate counts into this (top) engine's.
    void merge_lib_candidates(const ORBEX_TK_2D_ENGINE& other);
    // The most frequent candidate of `ip_type` left (the smaller CRC on equal counts),
    // which is then spent; false when none is left.
    bool take_top_lib_candidate(uint32_t ip_type, uint32_t& crc);
    // Copies the first unmarked IP row with that CRC into the library; false when this
    // engine has none.
    bool extract_lib(uint32_t crc, uint32_t ip_type, std::span<uint8_t> library);
    // Marks the IP rows equal to library `lib_index` (0 or 1) as not to be sent.
    void mark_lib_instances(uint32_t ip_type, uint32_t crc, uint32_t lib_index, std::span<const uint8_t> library);
    // Per IP row of a CRAM type, keeps whichever of its bytes, their XOR with library 0 or
    // 1, or (4-CNOC) its row-history residual of byte class 1 or 2 has the most zero
    // bytes. Returns the IP rows replaced.
    uint32_t run_targeted_row_history_prediction(uint32_t ip_type, std::span<const uint8_t> lib0,
                                                 std::span<const uint8_t> lib1);
    // IP rows within the mismatch limit of library `lib_index` are replaced by their XOR
    // with it (ERAM rows only when apply_target_residuals follows). Returns their count.
    uint32_t run_target_prediction(uint32_t ip_type, std::span<const uint8_t> library, uint32_t lib_index);
    // XORs the IP rows that target prediction chose with the library.
    void apply_target_residuals(uint32_t ip_type, std::span<const uint8_t> library);
    // IP rows whose bytes repeat those of an earlier frame enough are replaced by the XOR
    // with it: a frame of the same row (`per_row`) or the frame before (ERAM). Returns
    // their count.
    uint32_t run_row_prediction(uint32_t ip_type, bool per_row);
    // Writes the block bitmap and the segment list from the codes.
    void build_block_bitmap();

private:
    void read_grid_rows();
    void read_eram_columns();
    void check_ip_lengths();
    void init_ip_info();
    void init_prediction_tables();
    void build_setup_blobs();
    uint32_t block_struct_word(uint32_t ip_type) const;
    // Forgets the hashes and everything derived from them.
    void restart();
    // The hash word of IP position `pos` of `row` (internal error past the hashes).
    size_t hash_index(uint64_t row, uint64_t pos) const;
    void set_code(size_t index, uint32_t code);
    // Checks that a library of `size` bytes holds this engine's slices of `ip_type`.
    void check_library_fits(uint32_t ip_type, size_t size) const;
    // The bytes of frame `index` that get_frame_data_ptr hands out, checked to hold the IPs.
    std::span<const uint8_t> frame_view(uint32_t index) const;
    // Copies frame `index` into `dest`, which must hold it; `failure` is the text of the
    // internal error when the block gives nothing.
    void copy_frame(uint32_t index, std::span<uint8_t> dest, const char* failure = nullptr) const;
    // Frame k of a row is predicted from frame k - row_lag(): 18 or 4 within a row, 1 for
    // ERAM rows; row_window() says whether frame k is predicted at all.
    uint32_t row_lag(bool per_row) const;
    bool row_window(uint64_t k, bool per_row) const;
    // Writes the residuals of the IP rows that row prediction chose.
    void write_row_residuals(bool per_row);

    // Progress lines of the merge are debug lines of this level.
    static constexpr int MERGE_DEBUG_LEVEL = 2;

    ORBEX_DBLOCK* m_blk = nullptr;
    std::vector<uint32_t> m_IpList;
    std::array<std::map<uint32_t, uint32_t>, TK_IP_TYPE_TOTAL_CNT> m_LibCandidates;
    std::vector<uint64_t> m_FullHashInfo;
    std::vector<uint32_t> m_TwoDSegs;
    // Row -> offset << 16 | width of IP rows predicted against a library.
    std::multimap<uint32_t, uint32_t> m_TargetIps;
    // Row -> packed row-prediction entry.
    std::multimap<uint32_t, uint32_t> m_RowIps;
    std::array<uint32_t, TK_IP_TYPE_TOTAL_CNT> m_ip_sizes{};
    std::array<uint32_t, TK_IP_TYPE_TOTAL_CNT> m_ip_s4_sizes{};
    CLASS_TABLE m_RowPredClasses{};
    uint32_t m_NumRows = 0;
    uint32_t m_IpHeight = 0;
    uint32_t m_NumBlocks = 0;
    std::vector<uint8_t> m_BStruct;
    std::vector<uint8_t> m_FrameStruct;
    std::vector<uint8_t> m_BBM;
    uint32_t m_FrameStructLen = 0;
    uint32_t m_WidthFactor = 0;
    uint32_t m_EramBbmSize = 0;
    bool m_IsCram = false;
    bool m_S4 = false;
    bool m_PadWidths = false;
    uint32_t m_SectorX = 0;
    uint32_t m_SectorY = 0;
    bool m_Qb4Cnoc = false;
    // Not in the device's view: offsets of the IP positions and the bytes a frame row
    // of IPs spans, derived once from the IP list.
    std::vector<uint32_t> m_IpOffsets;
    uint64_t m_RowBytes = 0;
};
