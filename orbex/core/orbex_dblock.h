// The data block: a list of frames that one frame manager builds from the block's
// frame description, instructions, device parameters and arguments, and the caller's
// configuration data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbex/core/orbex_block.h"
#include "orbex/orbex_block_config.h"

class DEVDB_DYN_DATA;
class DEVDB_INSTRUCTION;
class ORBEX_FRAME;
class ORBEX_FRAME_MGR;
class ORBEX_TK_2D_ENGINE;

// A data block's frame description, copied from the family's frame record.
struct FRAME_INFO {
    uint32_t frame_type = 0;
    uint32_t header_size = 0;
    uint32_t core_size = 0;
    uint32_t check_size = 0;
    uint32_t padding_size = 0;
    uint32_t reserved_size = 0;  // carried with the record; no frame manager reads it
    uint32_t frame_subtype = 0;  // 31 bits
    uint8_t crc_with_header = 0;
    uint8_t padding_fill = 0;
};

// A run of frames of a transceiver-memory chunk.
struct CHUNK_INFO {
    uint32_t frame_start = 0;
    uint32_t frame_num = 0;
};

class ORBEX_DBLOCK : public ORBEX_BLOCK {
public:
    ORBEX_DBLOCK();
    ORBEX_DBLOCK(uint32_t block_type, ORBEX_GEN* gen);
    ~ORBEX_DBLOCK() override;

    // Block interface.
    void set_data(ORBEX_BLOCK_DATA_TYPE type, const uint8_t* data, uint32_t size, const uint8_t* second) override;
    void set_programming_seq_vdata(const PB::BLOCKS_PROGRAMMING_SEQUENCE* sequence) override {
        m_programming_seq_vdata = sequence;
    }
    void set_data_from_file(ORBEX_BLOCK_DATA_TYPE type, const std::string& file) override;
    void set_custom_frame_sizes(const uint32_t* sizes, uint32_t count) override;
    void set_custom_interframe_delay(uint32_t delay) override { m_custom_delay = delay; }
    uint32_t get_number_of_frames() override { return static_cast<uint32_t>(m_frames.size()); }
    uint32_t get_number_of_potential_frames() override;
    uint32_t get_frame_size(uint32_t index) override;
    uint32_t get_frame_data(uint32_t index, uint8_t* dest) override;
    uint8_t* get_frame_data_ptr(uint32_t index) override;
    bool get_frame_single_byte(uint32_t index, uint32_t position, uint8_t& value) override;
    bool update_frame_data(uint32_t index, uint32_t position, uint8_t value) override;
    uint32_t get_block_size() override;
    void read_block_data(uint8_t* dest) override;
    uint32_t frame_type() override;
    uint32_t block_type() override { return m_block_type; }
    uint32_t get_param_value(const std::string& name, std::string value_name) override;
    uint32_t get_param_value(const std::string& name, uint32_t index) override;
    uint32_t get_param_size(const std::string& name) override;
    uint32_t get_arg_value(const std::string& name, uint32_t row, uint32_t column) override;
    uint32_t get_arg_size(const std::string& name) override;
    uint32_t get_arg_width(const std::string& name) override;
    void set_random_filler(uint16_t filler) override;
    void dump(korlan_ofstream& stream, ORBEX_OUTPUT_FORMAT format) override;
    bool process(bool keep) override;
    uint32_t get_user_data_lfsr(uint32_t a, uint32_t b, uint64_t c, uint32_t d) override;
    // Re-opens a kept block for processing; its frames, and whether it has ever been
    // processed, stay as they are.
    void reset_process() override { m_processed = false; }
    void register_2d_engine() override;
    // Whether the block has gone through processing at least once: its frame manager
    // ran (`process` or `partial_process`, whatever it returned), or `process` found it
    // marked to skip. A block processed to no frames thus differs from one never
    // processed, whose empty frame list would only look like a result.
    bool has_been_processed() const { return m_has_been_processed; }

    // Frame description, configuration and 2D engine.
    FRAME_INFO* frame_info() const { return m_frame_info.get(); }
    // Takes over info; the description it replaces is not deleted (its holder frees it).
    void set_frame_info(FRAME_INFO* info);
    // Takes over info; the description it replaces is freed.
    void set_frame_info(std::unique_ptr<FRAME_INFO> info) { m_frame_info = std::move(info); }
    ORBEX_BLOCK_CONFIG* block_config() const { return m_block_config.get(); }
    ORBEX_TK_2D_ENGINE* get_2d_engine() const { return m_2d_engine.get(); }
    // The block takes over the engine and frees the one it replaces.
    void set_2d_engine(ORBEX_TK_2D_ENGINE* engine);
    void set_2d_engine(std::unique_ptr<ORBEX_TK_2D_ENGINE> engine);
    // Gives the engine up: the block holds none afterwards, and the caller owns it.
    [[nodiscard]] std::unique_ptr<ORBEX_TK_2D_ENGINE> unregister_2d_engine();
    bool is_advanced_s4() const { return m_advanced_s4; }
    void set_advanced_s4(bool advanced) { m_advanced_s4 = advanced; }
    const PB::BLOCKS_PROGRAMMING_SEQUENCE* get_programming_seq_vdata() const { return m_programming_seq_vdata; }
    void set_dyn_values(std::vector<DEVDB_DYN_DATA*> values) { m_dyn_values = std::move(values); }
    void add_chunk(const CHUNK_INFO& chunk) { m_chunks.push_back(chunk); }
    // Forgets the chunk runs, for a manager that rebuilds its frames.
    void clear_chunks() { m_chunks.clear(); }
    std::vector<CHUNK_INFO> get_chunks() const { return m_chunks; }
    uint32_t get_custom_delay_val() const { return m_custom_delay; }
    const uint32_t* custom_frame_sizes() const {
        return m_custom_frame_sizes.empty() ? nullptr : m_custom_frame_sizes.data();
    }
    uint32_t num_custom_frames() const { return static_cast<uint32_t>(m_custom_frame_sizes.size()); }
    bool is_custom() const { return !m_custom_frame_sizes.empty(); }

    // Configuration-data slots (borrowed from the caller). A slot may hold a size without
    // a buffer: its data pointer is then null whatever the size says.
    const uint8_t* get_user_data(ORBEX_BLOCK_DATA_TYPE type) const;
    const uint8_t* get_user_second_data(ORBEX_BLOCK_DATA_TYPE type) const;
    uint32_t get_user_data_size(ORBEX_BLOCK_DATA_TYPE type) const;
    // For the managers whose description fixes the size of a slot's data: a buffer handed
    // with a declared size of 0 gives them no byte to read. Returns the internal-error text
    // naming the block and both sizes when the slot holds such a buffer and the data takes
    // `expected` (in `unit`, above 0); nothing otherwise.
    std::optional<std::string> empty_buffer_refusal(ORBEX_BLOCK_DATA_TYPE type, uint64_t expected,
                                                    const char* unit) const;
    // Counts the set_data calls of a slot. The block keeps pointers only, so the same
    // pointer and size may carry new bytes: a manager that keeps anything prepared from
    // a slot prepares it again when this count has moved on since.
    uint64_t get_user_data_generation(ORBEX_BLOCK_DATA_TYPE type) const;
    std::vector<std::string> get_user_datafile() const { return m_user_datafiles; }

    // Instructions, one slot per instruction type, borrowed from the description.
    void set_instruction(uint32_t type, DEVDB_INSTRUCTION* instruction);
    DEVDB_INSTRUCTION* get_instruction(uint32_t type) const;

    // Frames (owned). A frame handed over as a plain pointer is the block's from then on;
    // one that insert_frame_at_end refuses stays the caller's, or goes with the refused
    // call when handed over owned.
    void add_frame(ORBEX_FRAME* frame);
    void add_frame(std::unique_ptr<ORBEX_FRAME> frame);
    bool insert_frame_at_end(ORBEX_FRAME* frame, uint32_t count_from_end);
    bool insert_frame_at_end(std::unique_ptr<ORBEX_FRAME> frame, uint32_t count_from_end);
    void clear_frames();
    ORBEX_FRAME* get_frame_at(uint32_t index) const;

    // Frame manager.
    bool init_frame_mgr();
    bool partial_process(uint32_t first, uint32_t last);
    void overwrite_frame_count(uint32_t count);
    void dump_expected_data(const std::string& path);
    ORBEX_FRAME_MGR* frame_mgr() const { return m_frame_mgr.get(); }

    uint32_t get_frame_2d_segments(uint32_t index, uint8_t* dest);

private:
    friend class ORBEX_DBLOCK_TEST_ACCESS;

    // Where each IP row's marker sits in the 2D engine's segment list, so a frame's
    // ranges are found without searching the list. Built on first use; rebuilt when the
    // engine or its list is no longer the one it was built from.
    struct ROW_MARKER_INDEX {
        static constexpr size_t NO_MARKER = SIZE_MAX;
        const ORBEX_TK_2D_ENGINE* engine = nullptr;
        const uint32_t* entries = nullptr;
        size_t entry_count = 0;
        std::vector<size_t> positions;  // by row: the first entry equal to the row's marker
    };

    // A new manager of the class the frame type selects, with this block as its parent.
    std::unique_ptr<ORBEX_FRAME_MGR> get_a_frame_manager(uint32_t type);
    // A new manager for the block's frame type, initialised; null when it is not ready.
    std::unique_ptr<ORBEX_FRAME_MGR> make_ready_frame_mgr();
    // The block's manager, made and initialised when missing; null when it is not ready.
    ORBEX_FRAME_MGR* frame_mgr_on_demand();
    // The position of the marker of `row` in the engine's segment list (internal error
    // when the row has none).
    size_t row_marker_position(uint32_t row);
    void invalidate_row_markers() { m_row_markers = ROW_MARKER_INDEX{}; }

    std::unique_ptr<FRAME_INFO> m_frame_info;
    std::vector<std::unique_ptr<ORBEX_FRAME>> m_frames;
    std::unique_ptr<ORBEX_BLOCK_CONFIG> m_block_config;
    std::unique_ptr<ORBEX_FRAME_MGR> m_frame_mgr;
    std::unique_ptr<ORBEX_TK_2D_ENGINE> m_2d_engine;
    std::array<const uint8_t*, ORBEX_BLOCK_DATA_TYPE_COUNT> m_user_data{};
    std::array<const uint8_t*, ORBEX_BLOCK_DATA_TYPE_COUNT> m_user_second_data{};
    std::array<uint32_t, ORBEX_BLOCK_DATA_TYPE_COUNT> m_user_data_size{};
    std::array<uint64_t, ORBEX_BLOCK_DATA_TYPE_COUNT> m_user_data_generation{};
    std::vector<std::string> m_user_datafiles;
    const PB::BLOCKS_PROGRAMMING_SEQUENCE* m_programming_seq_vdata = nullptr;
    std::vector<CHUNK_INFO> m_chunks;
    std::vector<DEVDB_DYN_DATA*> m_dyn_values;
    std::array<DEVDB_INSTRUCTION*, 17> m_instructions{};
    std::vector<uint32_t> m_custom_frame_sizes;
    uint32_t m_custom_delay = 0;
    bool m_advanced_s4 = false;
    bool m_processed = false;  // kept by process(true) until reset_process
    bool m_has_been_processed = false;
    ROW_MARKER_INDEX m_row_markers;
};
