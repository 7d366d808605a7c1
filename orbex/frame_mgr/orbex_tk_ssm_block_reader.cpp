/*
 * Wraps a block so sector-record code can read its parameters and argument tables by numeric type.
 * The reader looks up the block's configuration once, through whichever of the data or element
 * block types the block is. Reads inside the configuration's tables come straight from it. Any
 * other read goes to the block's by-name getters under the type's vocabulary name.
 * ORBEX_TK_SSM_ARG keeps a pointer to its rows vector, so that vector must outlive it.
 */
#include "orbex/frame_mgr/orbex_tk_ssm_block_reader.h"

#include <memory>
#include <string>

#include "orbex/core/orbex_dblock.h"
#include "orbex/core/orbex_eblock.h"
#include "orbex/core/orbex_error.h"
#include "orbex/orbex_block_config.h"
#include "orbex/orbex_iblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_manager.h"

namespace {

const ORBEX_BLOCK_CONFIG* config_of(ORBEX_IBLOCK& block) {
    if (const auto* data = dynamic_cast<const ORBEX_DBLOCK*>(&block)) return data->block_config();
    if (const auto* element = dynamic_cast<const ORBEX_EBLOCK*>(&block)) return element->block_config();
    return nullptr;
}

const std::vector<const uint32_t*>& no_rows() {
    // A static empty list, so an argument of a block without configuration can point at rows that
    // outlive it.
    static const std::vector<const uint32_t*> empty;
    return empty;
}

// Positions past 32 bits reach the by-name getters as the largest position, which is
// out of every table as well.
uint32_t clamp_position(uint64_t position) {
    // For example, row 2^32 + 5 is passed on as 4294967295.
    return position > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(position);
}

}  // namespace

uint32_t ORBEX_TK_SSM_ARG::value(uint64_t row, uint64_t column) const {
    // Positions inside the table are read from the row directly. Any other position, including
    // every position of an empty table, goes to the by-name getter, which reports the read.
    if (row < m_rows->size() && column < m_width) return (*m_rows)[row][column];
    return m_block->get_arg_value(orbex_table_name(s_argument_type_names, m_type), clamp_position(row),
                                  clamp_position(column));
}

ORBEX_TK_SSM_BLOCK_READER::ORBEX_TK_SSM_BLOCK_READER(ORBEX_IBLOCK& block)
    : m_block(&block), m_config(config_of(block)) {}

uint32_t ORBEX_TK_SSM_BLOCK_READER::param_size(uint32_t type) const {
    return m_config != nullptr ? m_config->get_param_size(type) : 0;
}

uint32_t ORBEX_TK_SSM_BLOCK_READER::param(uint32_t type, uint64_t index) const {
    if (index < param_size(type)) return m_config->get_param_value(type, static_cast<uint32_t>(index));
    return m_block->get_param_value(orbex_table_name(s_parameter_type_names, type), clamp_position(index));
}

std::vector<uint32_t> ORBEX_TK_SSM_BLOCK_READER::params(uint32_t type) const {
    const uint32_t size = param_size(type);
    if (size == 0) return {};
    uint32_t length = 0;
    // The unique_ptr owns the returned array and frees it after the copy; the copy is bounded by
    // length, not by size.
    const std::unique_ptr<uint32_t[]> values(m_config->get_param_values(type, length));
    return std::vector<uint32_t>(values.get(), values.get() + length);
}

ORBEX_TK_SSM_ARG ORBEX_TK_SSM_BLOCK_READER::arg(uint32_t type) const {
    if (m_config == nullptr) return ORBEX_TK_SSM_ARG(*m_block, type, no_rows(), 0);
    uint32_t width = 0;
    // The returned argument holds the rows vector by reference, and the call sets the width.
    const std::vector<const uint32_t*>& rows = DEVDB_MANAGER::get_uint_arg_list(m_config->get_arg(type), width);
    return ORBEX_TK_SSM_ARG(*m_block, type, rows, width);
}
