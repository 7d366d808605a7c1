// The data block: construction, configuration-data slots, instructions, the frame list
// and everything that goes through the block's frame manager.
#include "orbex/core/orbex_dblock.h"

#include <utility>

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_frame.h"
#include "orbex/core/orbex_frame_mgr.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/vocabulary/orbex_vocabulary.h"

ORBEX_DBLOCK::ORBEX_DBLOCK() {
    m_advanced_s4 = true;
}

ORBEX_DBLOCK::ORBEX_DBLOCK(uint32_t block_type, ORBEX_GEN* gen) {
    ORBEX_REQUIRE(gen != nullptr, "parent != nullptr");
    m_block_type = block_type;
    m_gen = gen;
    m_block_config = std::make_unique<ORBEX_BLOCK_CONFIG>();
}

ORBEX_DBLOCK::~ORBEX_DBLOCK() {
    clear_frames();
    m_block_config.reset();
    m_frame_info.reset();
    m_frame_mgr.reset();
    m_2d_engine.reset();
}

void ORBEX_DBLOCK::set_frame_info(FRAME_INFO* info) {
    // The block takes over the new description; the one it replaces is let go unfreed,
    // so a caller that swaps descriptions keeps (and frees) the old one.
    if (info == m_frame_info.get()) return;
    (void)m_frame_info.release();
    m_frame_info.reset(info);
}

uint32_t ORBEX_DBLOCK::frame_type() {
    // Without a frame description the block answers as every block without frames does.
    return m_frame_info ? m_frame_info->frame_type : static_cast<uint32_t>(DEVDB_FRAME_MAX);
}

void ORBEX_DBLOCK::set_2d_engine(ORBEX_TK_2D_ENGINE* engine) {
    // Handing the block its own engine again keeps it.
    if (engine != m_2d_engine.get()) m_2d_engine.reset(engine);
    invalidate_row_markers();
}

void ORBEX_DBLOCK::set_2d_engine(std::unique_ptr<ORBEX_TK_2D_ENGINE> engine) {
    m_2d_engine = std::move(engine);
    invalidate_row_markers();
}

std::unique_ptr<ORBEX_TK_2D_ENGINE> ORBEX_DBLOCK::unregister_2d_engine() {
    return std::move(m_2d_engine);
}

// Configuration-data slots: the caller's buffers are borrowed, never copied or freed.

void ORBEX_DBLOCK::set_data(ORBEX_BLOCK_DATA_TYPE type, const uint8_t* data, uint32_t size, const uint8_t* second) {
    ORBEX_CHECK(type < ORBEX_BLOCK_DATA_TYPE_COUNT);
    // A size without a buffer is kept as given: each manager decides what a slot without
    // an image means, and reads nothing through it.
    m_user_data[type] = data;
    m_user_data_size[type] = size;
    m_user_second_data[type] = second;
    ++m_user_data_generation[type];
}

uint64_t ORBEX_DBLOCK::get_user_data_generation(ORBEX_BLOCK_DATA_TYPE type) const {
    ORBEX_CHECK(type < ORBEX_BLOCK_DATA_TYPE_COUNT);
    return m_user_data_generation[type];
}

const uint8_t* ORBEX_DBLOCK::get_user_data(ORBEX_BLOCK_DATA_TYPE type) const {
    ORBEX_CHECK(type < ORBEX_BLOCK_DATA_TYPE_COUNT);
    return m_user_data[type];
}

const uint8_t* ORBEX_DBLOCK::get_user_second_data(ORBEX_BLOCK_DATA_TYPE type) const {
    ORBEX_CHECK(type < ORBEX_BLOCK_DATA_TYPE_COUNT);
    return m_user_second_data[type];
}

uint32_t ORBEX_DBLOCK::get_user_data_size(ORBEX_BLOCK_DATA_TYPE type) const {
    ORBEX_CHECK(type < ORBEX_BLOCK_DATA_TYPE_COUNT);
    return m_user_data_size[type];
}

std::optional<std::string> ORBEX_DBLOCK::empty_buffer_refusal(ORBEX_BLOCK_DATA_TYPE type, uint64_t expected,
                                                              const char* unit) const {
    if (get_user_data(type) == nullptr || get_user_data_size(type) != 0 || expected == 0) return std::nullopt;
    return orbex_sprintf(
        "%s block: slot %u holds a buffer with a declared size of 0, where the block's data takes %u %s",
        orbex_table_name(s_block_type_names, m_block_type), static_cast<uint32_t>(type), expected, unit);
}

void ORBEX_DBLOCK::set_data_from_file(ORBEX_BLOCK_DATA_TYPE, const std::string& file) {
    m_user_datafiles.push_back(file);
}

void ORBEX_DBLOCK::set_custom_frame_sizes(const uint32_t* sizes, uint32_t count) {
    m_custom_frame_sizes.clear();
    if (sizes != nullptr && count != 0) m_custom_frame_sizes.assign(sizes, sizes + count);
}

// Instructions: one per instruction type, borrowed from the family description.

void ORBEX_DBLOCK::set_instruction(uint32_t type, DEVDB_INSTRUCTION* instruction) {
    static_assert(std::tuple_size_v<decltype(m_instructions)> == DEVDB_INSTRUCTION_MAX);
    ORBEX_REQUIRE(type < DEVDB_INSTRUCTION_MAX && instruction != nullptr && m_instructions[type] == nullptr,
                  "type < DEVDB_INSTRUCTION_MAX && instruction != nullptr && "
                  "m_instructions[static_cast<DWORD>(type)] == nullptr");
    m_instructions[type] = instruction;
}

DEVDB_INSTRUCTION* ORBEX_DBLOCK::get_instruction(uint32_t type) const {
    ORBEX_CHECK(type < DEVDB_INSTRUCTION_MAX);
    return m_instructions[type];
}

// Frames: the block owns every frame in its list.

void ORBEX_DBLOCK::add_frame(ORBEX_FRAME* frame) {
    add_frame(std::unique_ptr<ORBEX_FRAME>(frame));
}

void ORBEX_DBLOCK::add_frame(std::unique_ptr<ORBEX_FRAME> frame) {
    ORBEX_CHECK(frame != nullptr);
    m_frames.push_back(std::move(frame));
}

bool ORBEX_DBLOCK::insert_frame_at_end(ORBEX_FRAME* frame, uint32_t count_from_end) {
    if (count_from_end > m_frames.size()) return false;  // the caller keeps the frame
    return insert_frame_at_end(std::unique_ptr<ORBEX_FRAME>(frame), count_from_end);
}

bool ORBEX_DBLOCK::insert_frame_at_end(std::unique_ptr<ORBEX_FRAME> frame, uint32_t count_from_end) {
    if (count_from_end > m_frames.size()) return false;
    ORBEX_CHECK(frame != nullptr);
    m_frames.insert(m_frames.end() - count_from_end, std::move(frame));
    return true;
}

void ORBEX_DBLOCK::clear_frames() {
    while (!m_frames.empty()) m_frames.pop_back();
}

ORBEX_FRAME* ORBEX_DBLOCK::get_frame_at(uint32_t index) const {
    return m_frames.at(index).get();
}

// Frame manager.

std::unique_ptr<ORBEX_FRAME_MGR> ORBEX_DBLOCK::make_ready_frame_mgr() {
    std::unique_ptr<ORBEX_FRAME_MGR> mgr = get_a_frame_manager(frame_type());
    if (!mgr->init_frame_mgr()) return nullptr;
    return mgr;
}

bool ORBEX_DBLOCK::init_frame_mgr() {
    // Replacing the manager frees the old one. A manager that is not ready is not kept,
    // so the block never works through one.
    m_frame_mgr = make_ready_frame_mgr();
    return m_frame_mgr != nullptr;
}

ORBEX_FRAME_MGR* ORBEX_DBLOCK::frame_mgr_on_demand() {
    if (!m_frame_mgr) m_frame_mgr = make_ready_frame_mgr();
    return m_frame_mgr.get();
}

bool ORBEX_DBLOCK::process(bool keep) {
    if (m_processed) return true;
    if (m_skip) {
        // Skipping is this block's processing: it is meant to carry no frames.
        m_has_been_processed = true;
        return true;
    }
    ORBEX_FRAME_MGR* mgr = frame_mgr_on_demand();
    if (mgr == nullptr) return false;
    ORBEX_CHECK(m_block_config != nullptr);

    const bool ok = mgr->process(this, m_block_config.get());
    m_has_been_processed = true;
    // Kept blocks register their engine later, through register_2d_engine.
    if (!keep) mgr->register_2d_engine(this);
    if (ok && m_2d_engine) m_2d_engine->hash_sector();
    // The manager and the engine may have rebuilt the engine's segment list.
    invalidate_row_markers();
    m_processed = keep;
    return ok;
}

bool ORBEX_DBLOCK::partial_process(uint32_t first, uint32_t last) {
    ORBEX_FRAME_MGR* mgr = frame_mgr_on_demand();
    if (mgr == nullptr) return false;
    ORBEX_CHECK(m_block_config != nullptr);
    const bool ok = mgr->partial_process(this, m_block_config.get(), first, last);
    m_has_been_processed = true;
    invalidate_row_markers();
    return ok;
}

void ORBEX_DBLOCK::register_2d_engine() {
    if (!m_2d_engine || !m_frame_mgr) return;
    ORBEX_CHECK(m_processed);
    m_frame_mgr->register_2d_engine(this);
    invalidate_row_markers();
}

void ORBEX_DBLOCK::set_random_filler(uint16_t filler) {
    // The filler belongs to the manager, which writes it into the check words.
    frame_mgr_on_demand();
    ORBEX_CHECK(nullptr != m_frame_mgr);
    ORBEX_CHECK(m_block_config != nullptr);
    m_frame_mgr->set_random_filler(filler);
}

uint32_t ORBEX_DBLOCK::get_number_of_potential_frames() {
    return m_frame_mgr ? m_frame_mgr->get_number_of_potential_frames() : 0;
}

void ORBEX_DBLOCK::overwrite_frame_count(uint32_t count) {
    if (m_frame_mgr) m_frame_mgr->overwrite_frame_count(count);
}

uint32_t ORBEX_DBLOCK::get_user_data_lfsr(uint32_t a, uint32_t b, uint64_t c, uint32_t d) {
    return m_frame_mgr ? m_frame_mgr->get_user_data_lfsr(this, a, b, c, d) : 0;
}

void ORBEX_DBLOCK::dump_expected_data(const std::string& path) {
    ORBEX_CHECK(m_frame_mgr != nullptr);
    std::string target = path;
    m_frame_mgr->dump_expected_data(target);
}
