// The sector group: the data blocks of up to eight sectors of one block type, gathered
// into two device-side data channels (DC threads) and turned into a group descriptor
// and the threads' data, compressed and interleaved in 4096-byte pages.
//
// The group borrows its generator, sectors and data blocks; it owns its descriptor,
// its processed copies of the header settings blocks and, per thread, the compressed
// stream, the frame bitmaps and the COMP_FRAME_HDR copy.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "orbex/group/orbex_dc_thread.h"
#include "orbex/group/orbex_group_type.h"
#include "orbex/orbex_imblock_group.h"
#include "platform/devdb/devdb_tk_facts.h"

class ORBEX_BLOCK;
class ORBEX_DBLOCK;
class ORBEX_GEN;
class ORBEX_MBLOCK;
class ORBEX_SBLOCK;
struct ORBEX_COLLECT_MODE;
enum class ORBEX_PRE_ACTIONS : uint8_t;

// DC threads per group (the data blocks and sectors per thread are counted in
// orbex_dc_membership.h).
constexpr uint32_t TK_MAX_DC_THREADS = DEVDB_TK_DC_THREADS;

// Device actions of the descriptor, in bytes before any payload.
constexpr uint32_t CNOC_SEND_ACTION_SIZE = 28;
constexpr uint32_t CNOC_DELAY_ACTION_SIZE = 12;
constexpr uint32_t INTR_WAIT_ACTION_SIZE = 12;

// Bytes of one page of the interleaved group data.
constexpr uint32_t TK_GROUP_PAGE_SIZE = 4096;

// Interleave-map slot values of partial reconfiguration besides frame numbers.
constexpr uint32_t PR_SPARSE_CMD_FLAG = 0x80000000u;
constexpr uint32_t PR_SPARSE_SKIP_FLAG = 0x40000000u;
constexpr uint32_t PR_SPARSE_DUMMY_FLAG = 0x20000000u;
// Range-map value bit of a range folded into an earlier one; the padding range's key.
constexpr uint32_t PR_RANGE_MERGED_FLAG = 0x8000u;
constexpr uint32_t PR_PADDING_RANGE_START = 0x8000u;

// The two transceiver-memory load buffers alternate at this distance.
constexpr uint32_t NW_BUFFER_SIZE = 0x3800;

// DRAS value 1 of a CRAM data block: the DR1 width in bits, which sizes the payload of
// the block's post-action and of its partial-request dummy records. It must be set
// ("dr1 > 0") and within the description limit before it sizes a buffer.
uint32_t cram_dr1_bits(ORBEX_BLOCK& block);

// A caller's null buffer for `bytes` bytes of `what` (group data, a thread's data, the
// descriptor): reported as the invalid parameter it is, before anything is copied.
[[noreturn]] void report_null_buffer(uint64_t bytes, const char* what);

// A temporary view used to sort a thread's command templates by key.
struct ORBEX_TEMPLATE_TABLE {
    static constexpr uint32_t MAX_ENTRY_SIZE = 24;
    struct ENTRY {
        uint8_t m_data[MAX_ENTRY_SIZE] = {};
        uint32_t m_size = 0;
        // Bits 0-4 of the template's first byte | bit 0 of its second byte << 8.
        uint32_t m_key = 0;
    };

    uint8_t* m_buffer = nullptr;
    uint32_t m_count = 0;
    uint32_t m_size = 0;
    std::vector<ENTRY> m_entries;
};

class ORBEX_MBLOCK_GROUP : public ORBEX_IMBLOCK_GROUP {
public:
    explicit ORBEX_MBLOCK_GROUP(ORBEX_GEN* gen);
    ~ORBEX_MBLOCK_GROUP() override;
    // The descriptor, settings-block copies and thread buffers are owned: copying a
    // group would release them twice, so groups are not copied.
    ORBEX_MBLOCK_GROUP(const ORBEX_MBLOCK_GROUP&) = delete;
    ORBEX_MBLOCK_GROUP& operator=(const ORBEX_MBLOCK_GROUP&) = delete;

    void add_mblock(ORBEX_IMBLOCK* sector, uint32_t thread) override;
    void add_dblock(ORBEX_IBLOCK* block, uint32_t thread) override;
    void clear_group() override;
    uint64_t group_num_blocks(uint32_t thread) override;
    ORBEX_IMBLOCK* block(int32_t index, uint32_t thread) override;
    void set_group_type(const std::string& type, const std::string& subtype) override;
    void enable_interleaving(bool on) override;
    uint32_t get_group_full_size() override;
    uint32_t get_group_descriptor_size() override;
    uint32_t get_thread_size(uint32_t thread) override;
    void get_group_data(uint8_t* buffer, uint32_t size) override;
    void get_thread_data(uint8_t* buffer, uint32_t size, uint32_t thread) override;
    void get_group_descriptor_data(uint8_t* buffer, uint32_t bytes) override;
    void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) override;
    void set_sector_frame_range(uint32_t start, uint32_t end, uint32_t thread, uint32_t sector, uint32_t opcode,
                                const std::string& block_name, bool adjust) override;
    void collect_data(bool multithread) override;
    bool is_thread_active(uint32_t thread) override;
    int32_t get_comp_ratio(uint32_t thread) override;
    uint32_t get_2d_setup_size(uint32_t thread) override;
    uint32_t get_2d_setup_data(uint8_t* buffer, uint32_t thread) override;
    ORBEX_SG_PARAM* get_sg_param() override { return &m_SgParam; }

    bool get_thread_interelave_en(uint32_t thread);
    // The type and subtype strings as set_group_type stored them.
    const std::string& get_group_type() const { return m_GroupType; }
    const std::string& get_group_subtype() const { return m_GroupSubType; }

    // Sector x columns per DC-parameter group, by device description file name.
    static const std::map<std::string, std::vector<std::vector<uint32_t>>> s_dc_param_groups;

private:
    friend class ORBEX_BLOCK_GROUP_TEST_ACCESS;
    friend class ORBEX_GROUP_COLLECT_TEST_ACCESS;
    friend class ORBEX_GROUP_DESCRIPTOR_TEST_ACCESS;
    // The stream builder asks the group's hard-IP interrupt-wait rule.
    friend class ORBEX_DC_THREAD;

    // The DC thread of a host-given index; internal error outside 0 and 1.
    ORBEX_DC_THREAD& thread_at(uint32_t thread);
    const ORBEX_DC_THREAD& thread_at(uint32_t thread) const;

    void set_ip_row_info(uint32_t rows, uint32_t frames_per_row);
    // Both threads' streams, thread 1 only when thread 0 succeeded.
    bool compress();
    // Both threads' streams for collect_data, on the caller's thread, or the deflates on
    // as many worker threads as the configuration asks for; "Block group compress()
    // failed" when one fails.
    void compress_threads();

    // Data collection and the 4-CNOC placement rules. collect_threads is collect_data
    // up to compression and the descriptor: both threads' data blocks, sizes, PR maps
    // and frame counts.
    void collect_threads(bool multithread);
    // Its steps, per thread: the sectors placed on the thread's CNOC targets, the
    // thread's bytes (returning the most frames of one block), its stream set-up with
    // the PR maps, its frame count and the check that its slots take whole groups.
    ORBEX_COLLECT_MODE collect_mode() const;
    void place_sectors(uint32_t thread, const ORBEX_COLLECT_MODE& mode, std::set<uint32_t>& used_columns);
    uint64_t size_thread(uint32_t thread, const ORBEX_COLLECT_MODE& mode);
    void set_up_stream(uint32_t thread, const ORBEX_COLLECT_MODE& mode);
    void count_thread_frames(uint32_t thread, const ORBEX_COLLECT_MODE& mode, uint64_t frames);
    void check_slot_groups(uint32_t thread) const;
    bool check_is_fw_block(uint32_t thread, uint32_t index);
    uint32_t get_num_sector_threads(uint32_t thread);
    void reorder_cnoc_map(const uint8_t* flags, uint32_t count, uint32_t* index_array,
                          std::vector<ORBEX_BLOCK*>& blocks);
    uint32_t get_cnoc_address_count(uint32_t fw_type);
    static bool check_kmm2_interrupt_wait(ORBEX_DBLOCK* block);
    bool has_target_blocks(uint32_t thread, bool second_target);

    // Descriptor and device actions. create_descriptor's steps: the sizes of the header
    // blocks it copies, the layout of the buffer and the descriptor's flags word.
    void create_descriptor();
    struct DESCRIPTOR_LAYOUT;
    void size_header_blocks();
    DESCRIPTOR_LAYOUT plan_descriptor(uint64_t record_size);
    uint32_t descriptor_flags() const;
    uint32_t get_pre_descriptor_size();
    uint32_t write_pre_actions(uint8_t* out);
    // Its steps besides the CNOC sends: the PR range words of a sector (which also set
    // the thread's PR row ranges) and the delay and wait after the sends.
    uint8_t* write_pr_range_words(uint8_t* at, uint32_t thread, uint32_t index);
    uint8_t* write_pre_action_waits(uint8_t* at, ORBEX_PRE_ACTIONS actions);
    uint32_t get_post_descriptor_size();
    uint32_t write_post_actions(uint8_t* out);
    uint32_t cnoc_send_no_cmd_packet(uint8_t* out, ORBEX_BLOCK* block, uint32_t payload_bytes, uint32_t thread,
                                     uint32_t index, uint32_t areg, uint32_t offset);
    uint32_t cnoc_delay(uint8_t* out, uint32_t delay);
    uint32_t intr_wait(uint8_t* out, uint32_t wait);
    uint32_t cnoc_send_to_cnts(uint8_t* out, uint32_t value, uint32_t delay, uint32_t areg, uint32_t offset,
                               uint32_t skip_words, const uint32_t* counts);

    // Command templates and DC-thread parameters.
    // The thread's templates into exactly `out`: internal error when they take another
    // number of bytes. get_num_templates counts the templates so written of one set.
    uint32_t fill_templates(std::span<uint8_t> out, uint32_t thread);
    uint32_t get_num_templates(uint32_t thread, bool second);
    struct THREAD_TEMPLATE_LIST;
    THREAD_TEMPLATE_LIST lay_out_templates(uint32_t thread);
    uint32_t fill_dc_params(uint8_t* out, uint32_t thread);
    uint32_t fill_qb_eram_templates(uint8_t* out, uint32_t thread, bool first, uint32_t nop_cnoc, uint32_t head_code,
                                    uint32_t cnoc_len, uint32_t index_in_set, uint32_t x, uint32_t y, uint32_t set_bit,
                                    uint32_t pr_mode);
    void fill_nop_cnoc_header(uint32_t& word, uint32_t thread);
    uint32_t get_start_end_bbm_offset(uint32_t thread, uint32_t index);
    void write_sector_s4_fs(ORBEX_DBLOCK* block, uint8_t* out);

    ORBEX_DC_THREAD m_DcThreads[TK_MAX_DC_THREADS];
    uint32_t m_Pages[TK_MAX_DC_THREADS] = {};
    uint32_t m_PostPayload[TK_MAX_DC_THREADS * TK_MAX_BLOCKS_PER_THREAD] = {};
    ORBEX_GEN* m_Gen = nullptr;
    std::string m_GroupType;
    std::string m_GroupSubType;
    // The two strings as the group's rules read them, parsed by set_group_type.
    ORBEX_GROUP_TYPE m_ParsedType;
    uint8_t m_InterleaveReq = 0;
    uint8_t m_TestMode = 0;
    uint8_t m_Compress = 0;
    uint32_t m_DescriptorSize = 0;
    std::unique_ptr<uint8_t[]> m_Descriptor;
    uint32_t m_GroupKind = ORBEX_GROUP_KIND_OTHER;
    std::unique_ptr<ORBEX_SBLOCK> m_action_hdr_blk;
    std::unique_ptr<ORBEX_SBLOCK> m_cnoc_blk;
    std::unique_ptr<ORBEX_SBLOCK> m_cnt_blk;
    std::unique_ptr<ORBEX_SBLOCK> m_eram_hdr_blk;
    std::unique_ptr<ORBEX_SBLOCK> m_sector_grp_action_blk;
    std::unique_ptr<ORBEX_SBLOCK> m_sector_grp_half_block;
    std::unique_ptr<ORBEX_SBLOCK> m_sector_grp_dc_params;
    uint32_t m_cnoc_blk_size = 0;
    uint32_t m_cnt_blk_size = 0;
    uint32_t m_action_hdr_blk_size = 0;
    uint32_t m_eram_hdr_blk_size = 0;
    uint32_t m_BrowSize = 0;
    uint32_t m_BrowFrameSize = 0;
    uint8_t m_Sector52 = 0;
    uint8_t m_Qb4Cnoc = 0;
    ORBEX_SG_PARAM m_SgParam;
};
