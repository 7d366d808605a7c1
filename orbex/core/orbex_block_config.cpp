// A block's device parameters and arguments. Lookups are linear in insertion order and
// take the first match: a block holds only a few parameters and arguments.
#include "orbex/orbex_block_config.h"

#include <memory>
#include <utility>

#include "orbex/core/orbex_error.h"
#include "platform/devdb/devdb_device_records.h"

namespace {

// The parameter's elements; both checks in the order every value operation makes them.
const std::vector<DEVDB_CONST_DATA*>& elements_of(const DEVDB_PARAMETER* p) {
    ORBEX_CHECK(p != nullptr);
    return p->get_data_list();
}

DEVDB_CONST_DATA* element_at(const DEVDB_PARAMETER* p, uint32_t offset) {
    for (DEVDB_CONST_DATA* element : elements_of(p)) {
        if (element->get_offset() == offset) return element;
    }
    return nullptr;
}

DEVDB_CONST_DATA* element_named(const DEVDB_PARAMETER* p, const std::string& name) {
    ORBEX_CHECK(p != nullptr);
    ORBEX_CHECK(!name.empty());
    for (DEVDB_CONST_DATA* element : elements_of(p)) {
        if (element->get_name() == name) return element;
    }
    return nullptr;
}

}  // namespace

DEVDB_PARAMETER* ORBEX_BLOCK_CONFIG::get_param(uint32_t type) const {
    for (DEVDB_PARAMETER* param : m_params) {
        if (param->get_parameter_type() == type) return param;
    }
    return nullptr;
}

DEVDB_ARG* ORBEX_BLOCK_CONFIG::get_arg(uint32_t type) const {
    for (DEVDB_ARG* arg : m_args) {
        if (arg->get_arg_type() == type) return arg;
    }
    return nullptr;
}

uint32_t ORBEX_BLOCK_CONFIG::get_param_size(uint32_t type) const {
    const DEVDB_PARAMETER* p = get_param(type);
    return p == nullptr ? 0 : p->get_length();
}

uint32_t ORBEX_BLOCK_CONFIG::get_param_value(uint32_t type, uint32_t offset) const {
    const DEVDB_CONST_DATA* element = element_at(get_param(type), offset);
    return element == nullptr ? 0 : element->get_value();
}

uint32_t ORBEX_BLOCK_CONFIG::get_param_value(uint32_t type, std::string name) const {
    const DEVDB_CONST_DATA* element = element_named(get_param(type), name);
    return element == nullptr ? 0 : element->get_value();
}

uint32_t* ORBEX_BLOCK_CONFIG::get_param_values(uint32_t type, uint32_t& length) const {
    const DEVDB_PARAMETER* p = get_param(type);
    ORBEX_CHECK(p != nullptr);
    length = p->get_length();
    const std::vector<DEVDB_CONST_DATA*>& data = elements_of(p);
    auto values = std::make_unique<uint32_t[]>(length);  // zeroed
    for (auto it = data.begin(); it != data.end(); ++it) {
        ORBEX_CHECK((*it)->get_offset() < length);
        values[(*it)->get_offset()] = (*it)->get_value();
    }
    return values.release();
}

void ORBEX_BLOCK_CONFIG::set_param_value(uint32_t type, uint32_t offset, uint32_t value) {
    // The element belongs to the device description: every configuration holding the
    // parameter sees the new value.
    if (DEVDB_CONST_DATA* element = element_at(get_param(type), offset)) element->set_value(value);
}

void ORBEX_BLOCK_CONFIG::set_param_value(uint32_t type, const std::string& name, uint32_t value) {
    if (DEVDB_CONST_DATA* element = element_named(get_param(type), name)) element->set_value(value);
}
