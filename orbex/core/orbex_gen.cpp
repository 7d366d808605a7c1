#include "orbex/core/orbex_gen.h"

#include "orbex/core/2d/orbex_tk_2d_engine.h"
#include "orbex/core/orbex_block.h"
#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_util_msg.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_info.h"

namespace {
ORBEX_IGEN_FACTORY* s_gen_factory = nullptr;
}  // namespace

ORBEX_IGEN::~ORBEX_IGEN() = default;
ORBEX_IGEN_FACTORY::~ORBEX_IGEN_FACTORY() = default;
ORBEX_IMBLOCK::~ORBEX_IMBLOCK() = default;

ORBEX_IGEN_FACTORY* orbex_get_factory() {
    orbex_thread_setup();
    if (s_gen_factory == nullptr) s_gen_factory = new ORBEX_GEN_FACTORY();
    return s_gen_factory;
}

ORBEX_GEN_FACTORY::~ORBEX_GEN_FACTORY() {
    if (s_gen_factory == this) s_gen_factory = nullptr;
}

ORBEX_IGEN* ORBEX_GEN_FACTORY::create_gen() {
    return new ORBEX_GEN();
}

ORBEX_GEN::ORBEX_GEN()
    : m_device_lsm_delays(&s_device_lsm_delay_suffixes), m_family_lsm_delays(&s_family_lsm_delay_suffixes) {}

ORBEX_GEN::~ORBEX_GEN() {
    // Blocks keep pointers to description records but read none on the way out, so the
    // descriptions may go first.
    m_family_pcf_info.reset();
    m_device_pcf_info.reset();
    // Last made first; an element block takes its sectors and their generators with it,
    // a data block its engine.
    while (!m_Blocks.empty()) m_Blocks.pop_back();
    m_2d_libs = std::vector<uint8_t>();
    m_s4_setup_data.reset();
    m_top_eng.reset();
    // The listed engines went with their data blocks above.
    m_2d_engines.clear();
}

void ORBEX_GEN::set_family_pcf(const std::string& file) {
    m_family_pcf = file;
}
void ORBEX_GEN::set_device_pcf(const std::string& file) {
    m_device_pcf = file;
}

uint32_t ORBEX_GEN::get_family_pcf_type() const {
    const DEVDB_FAMILY_INFO* family = m_family_pcf_info ? m_family_pcf_info->get_family_info() : nullptr;
    return family ? family->get_family_type() : static_cast<uint32_t>(DEVDB_FAMILY_UNKNOWN);
}

void ORBEX_GEN::set_util_debug_level(uint32_t level) {
    orbex_set_util_debug_level(level);
}

int32_t ORBEX_GEN::max_block_index() {
    return static_cast<int32_t>(m_Blocks.size());
}

ORBEX_IBLOCK* ORBEX_GEN::get_block_by_index(uint32_t index) {
    return index < m_Blocks.size() ? m_Blocks[index].get() : nullptr;
}
