// The block loop and the block look-ups and results of a generator.
#include <algorithm>
#include <memory>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_gen.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/base/fio.h"
#include "platform/devdb/devdb_manager.h"

// With clone set, the settings copy is released into a raw pointer the caller must delete; without
// it, the block registered for the type is returned as is, or nullptr when none is.
ORBEX_IBLOCK* ORBEX_GEN::get_block(uint32_t block_type, bool clone) {
    // The interface hands a copy over as a plain pointer: the caller owns it.
    if (clone) return copy_settings_block(block_type).release();
    return first_block(block_type);
}

// The name is turned into a type through the device database; an unsupported name returns nullptr
// before any lookup. The type starts at DEVDB_BLOCK_MAX, which is never a valid block type.
ORBEX_IBLOCK* ORBEX_GEN::get_block(const std::string& block_name, bool clone) {
    uint32_t type = DEVDB_BLOCK_MAX;
    if (!DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_BLOCK, block_name, &type)) return nullptr;
    return get_block(type, clone);
}

std::unique_ptr<ORBEX_SBLOCK> ORBEX_GEN::copy_settings_block(const std::string& block_name) {
    uint32_t type = DEVDB_BLOCK_MAX;
    if (!DEVDB_MANAGER::check_type_name_supported(DEVDB_ENUM_TYPE_BLOCK, block_name, &type)) return nullptr;
    return copy_settings_block(type);
}

// add_block uses emplace, so when a type occurs more than once, the map keeps the first block
// added. A null entry would break that invariant and fails the check.
ORBEX_BLOCK* ORBEX_GEN::first_block(uint32_t block_type) const {
    auto found = m_TypeToBlockMap.find(block_type);
    if (found == m_TypeToBlockMap.end()) return nullptr;
    ORBEX_BLOCK* result = found->second;
    ORBEX_CHECK(result != nullptr);
    return result;
}

std::unique_ptr<ORBEX_SBLOCK> ORBEX_GEN::copy_settings_block(uint32_t block_type) {
    ORBEX_BLOCK* source = first_block(block_type);
    if (source == nullptr) return nullptr;
    // A processed copy: constants and option defaults, not what was written into the
    // source block since.
    auto* sblock = dynamic_cast<ORBEX_SBLOCK*>(source);
    // Only settings blocks can be copied: asking for the type of a data or element block fails
    // this check rather than returning nullptr.
    ORBEX_CHECK(sblock != nullptr);
    std::unique_ptr<ORBEX_SBLOCK> copy = sblock->clone();
    copy->process(false);
    return copy;
}

// The static_cast holds because without clone, get_block returns what first_block found, which is
// already an ORBEX_BLOCK.
ORBEX_BLOCK* ORBEX_GEN::find_block(const std::string& block_name) {
    return static_cast<ORBEX_BLOCK*>(get_block(block_name, false));
}

// The block must have been registered through add_block, or the check fails. The name comes from
// the block's type, not from the block itself.
std::string ORBEX_GEN::block_name_of(ORBEX_BLOCK* block) const {
    auto itt = m_BlockToNameMap.find(block);
    ORBEX_CHECK(itt != m_BlockToNameMap.end());
    std::string block_name;
    const bool named = DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, itt->second, &block_name);
    ORBEX_REQUIRE(named, "DEVDB_MANAGER::check_type_enum_supported(DEVDB_ENUM_TYPE_BLOCK, itt->second, &block_name)");
    return block_name;
}

// The index is the block's position in m_Blocks. That is the family's block order with skipped
// records left out. An unknown name gives -1.
int32_t ORBEX_GEN::block_index(const std::string& block_name) {
    ORBEX_BLOCK* block = find_block(block_name);
    if (block == nullptr) return -1;
    auto it = std::find_if(m_Blocks.begin(), m_Blocks.end(),
                           [block](const std::unique_ptr<ORBEX_BLOCK>& owned) { return owned.get() == block; });
    ORBEX_CHECK(it != m_Blocks.end());
    return static_cast<int32_t>(it - m_Blocks.begin());
}

bool ORBEX_GEN::do_all_blocks() {
    bool result = true;
    // The result in the loop condition stops processing at the first block that fails. Links and
    // the 2D library merge below still run, and the return value reflects only processing.
    for (size_t i = 0; i < m_Blocks.size() && result; ++i) result = m_Blocks[i]->process(false);
    do_block_links();
    if (m_mgr_param.tk_2d_compression != 0) merge_and_create_2d_libs();
    return result;
}

void ORBEX_GEN::do_block_links() {
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) block->update_links();
}

void ORBEX_GEN::reset_all_blocks() {
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) block->reset_process();
}

void ORBEX_GEN::register_all_blocks_2d_engine() {
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) block->register_2d_engine();
}

bool ORBEX_GEN::do_block(const std::string& block_name) {
    ORBEX_BLOCK* block = find_block(block_name);
    // False covers both an unknown name and a failed processing step.
    return block != nullptr && block->process(false);
}

bool ORBEX_GEN::do_partial_block(const std::string& block_name, uint32_t first, uint32_t last) {
    auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(find_block(block_name));
    // Only data blocks take a partial range; an unknown name or another kind of block gives false
    // without a call.
    return dblock != nullptr && dblock->partial_process(first, last);
}

void ORBEX_GEN::adjust_num_frames(const std::string& block_name, uint32_t count) {
    // Names that are unknown or that are not data blocks are ignored silently.
    if (auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(find_block(block_name))) dblock->overwrite_frame_count(count);
}

void ORBEX_GEN::skip_block_processing(const std::string& block_name) {
    if (ORBEX_BLOCK* block = find_block(block_name)) block->set_skip(true);
}

uint32_t ORBEX_GEN::bt_size() {
    // The sum is kept in 64 bits so the check can catch an overflow. Two blocks of 3,000,000,000
    // bytes each total 6,000,000,000, which exceeds UINT32_MAX and fails instead of wrapping.
    uint64_t total = 0;
    for (const std::unique_ptr<ORBEX_BLOCK>& block_val : m_Blocks) {
        ORBEX_CHECK(block_val != nullptr);
        total += block_val->get_block_size();
    }
    // The bitstream size is a 32-bit quantity of the interface; never wrap it.
    ORBEX_CHECK(total <= UINT32_MAX);
    return static_cast<uint32_t>(total);
}

void ORBEX_GEN::write_to_file(const std::string& file, ORBEX_OUTPUT_FORMAT format) {
    korlan_ofstream stream;
    // An output format the stream rejects stops here. A file that cannot be opened is only
    // reported, and nothing is written.
    ORBEX_REQUIRE(stream.open_text(file, format), "Invalid output format");
    if (!stream.is_open()) {
        print_error("Cannot open %s for writing", file.c_str());
        return;
    }
    // Blocks dump in m_Blocks order, each in the requested format.
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) block->dump(stream, format);
    stream.close();
    // Write errors show up only after close, so the fail state is checked then.
    if (stream.fail()) print_error("Cannot write %s", file.c_str());
}

void ORBEX_GEN::dump_expected_data(const std::string& directory) {
    // The directory is created when it does not exist. A failed mkdir stops the dump before any
    // file is written.
    ORBEX_REQUIRE(FIO_FILE_SYSTEM::exists(directory) || FIO_FILE_SYSTEM::mkdir(directory) == 0,
                  "Invalid path for dumping golden image");
    // A trailing slash is added when missing, so "out" becomes "out/".
    const std::string base = directory.empty() || directory.back() != '/' ? directory + "/" : directory;
    for (const std::unique_ptr<ORBEX_BLOCK>& block : m_Blocks) {
        const std::string path = base + block_name_of(block.get());
        // A data block named N writes "out/N.img", an element block gets the bare path, and
        // settings blocks write nothing.
        if (auto* dblock = dynamic_cast<ORBEX_DBLOCK*>(block.get())) {
            dblock->dump_expected_data(path + ".img");
        } else if (auto* eblock = dynamic_cast<ORBEX_EBLOCK*>(block.get())) {
            eblock->dump_expected_data(path);
        }
    }
}
