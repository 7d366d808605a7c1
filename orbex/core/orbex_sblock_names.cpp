// Finding dynamic values and options by name. Each list's names are resolved once into a
// first-match index, since the packet-header writers look options up for every frame.
#include <string>

#include "orbex/core/orbex_error.h"
#include "orbex/core/orbex_sblock.h"
#include "orbex/vocabulary/orbex_vocabulary.h"
#include "platform/devdb/devdb_block_records.h"
#include "platform/devdb/devdb_manager.h"

namespace {

// Indexes the records' names, first occurrence winning; null records are passed over.
template <class RECORD, class TYPE_OF>
void build_name_index(const std::vector<RECORD*>& records, uint32_t kind, TYPE_OF type_of,
                      std::unordered_map<std::string, std::size_t>& first, std::size_t& first_unnamed) {
    // first_unnamed starts at records.size(), meaning no unnamed record; the lookups compare
    // positions against it.
    first.clear();
    first_unnamed = records.size();
    std::string name;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] == nullptr) continue;
        // A record whose type is not supported yields no name; only the position of the first such
        // record is kept.
        if (!DEVDB_MANAGER::check_type_enum_supported(kind, type_of(*records[i]), &name)) {
            if (first_unnamed == records.size()) first_unnamed = i;
            continue;
        }
        // emplace leaves an existing key alone, so duplicates keep the earliest index: names A, B,
        // A at 0, 1, 2 map A to 0.
        first.emplace(name, i);
    }
}

}  // namespace

// Both caches are dropped, so the next lookup rebuilds them. The value index is rebuilt only after
// this call, whatever happens to m_dyn_values.
void ORBEX_SBLOCK::forget_names() {
    m_dyn_names.reset();
    m_option_names.clear();
}

const ORBEX_SBLOCK::NAME_INDEX& ORBEX_SBLOCK::dyn_name_index() {
    if (!m_dyn_names) {
        NAME_INDEX index;
        build_name_index(
            m_dyn_values, DEVDB_ENUM_TYPE_DYN_DATA, [](const DEVDB_DYN_DATA& dyn) { return dyn.get_dyn_data_type(); },
            index.first, index.first_unnamed);
        index.list_size = m_dyn_values.size();
        m_dyn_names = std::move(index);
    }
    return *m_dyn_names;
}

// The index is keyed by the value's address. Only a change in the option count triggers a rebuild,
// so replacing options without changing the count keeps the old index.
const ORBEX_SBLOCK::NAME_INDEX& ORBEX_SBLOCK::option_name_index(const DEVDB_DYN_DATA* dyn) {
    const std::vector<DEVDB_OB_DATA*>& options = dyn->get_ob_list();
    auto [it, made] = m_option_names.try_emplace(dyn);
    // A value can gain options after the block indexed it.
    if (made || it->second.list_size != options.size()) {
        build_name_index(
            options, DEVDB_ENUM_TYPE_OB_DATA, [](const DEVDB_OB_DATA& option) { return option.get_ob_data_type(); },
            it->second.first, it->second.first_unnamed);
        it->second.list_size = options.size();
    }
    return it->second;
}

// A record without a name is met, as in a scan of the list, only when it comes before
// the match or when nothing matches.
DEVDB_DYN_DATA* ORBEX_SBLOCK::get_dyn_data_by_name(const std::string& name) {
    const NAME_INDEX& index = dyn_name_index();
    const auto found = index.first.find(name);
    const std::size_t position = found == index.first.end() ? index.list_size : found->second;
    // An absent name counts as position list_size. With 5 records and an unnamed one at 3, a match
    // at 2 passes, while a match at 4 or no match is an internal error.
    ORBEX_REQUIRE(index.first_unnamed >= position, "Unrecognized Dynamic Data type");
    return found == index.first.end() ? nullptr : m_dyn_values[position];
}

DEVDB_OB_DATA* ORBEX_SBLOCK::get_ob_data_by_name(const std::string& option, const std::string& dyn_name) {
    const DEVDB_DYN_DATA* dyn = get_dyn_data_by_name(dyn_name);
    // An unknown value name gives null without its options ever being indexed.
    if (dyn == nullptr) return nullptr;
    const NAME_INDEX& index = option_name_index(dyn);
    const auto found = index.first.find(option);
    const std::size_t position = found == index.first.end() ? index.list_size : found->second;
    ORBEX_REQUIRE(index.first_unnamed >= position, "Unrecognized OB Data type");
    return found == index.first.end() ? nullptr : dyn->get_ob_list()[position];
}

uint32_t ORBEX_SBLOCK::get_option_index(const std::string& option, const std::string& dyn_name) {
    const DEVDB_OB_DATA* found = get_ob_data_by_name(option, dyn_name);
    // A result of 0 also comes from a missing option or value.
    return found != nullptr ? found->get_bit_index() : 0;
}

uint32_t ORBEX_SBLOCK::get_option_size(const std::string& option, const std::string& dyn_name) {
    const DEVDB_OB_DATA* found = get_ob_data_by_name(option, dyn_name);
    return found != nullptr ? found->get_bit_count() : 0;
}

void ORBEX_SBLOCK::get_option_info(const std::string& option, const std::string& dyn_name, uint32_t& index,
                                   uint32_t& word, uint32_t& size) {
    const DEVDB_OB_DATA* found = get_ob_data_by_name(option, dyn_name);
    // When nothing is found, index, word and size are all 0.
    index = found != nullptr ? found->get_bit_index() : 0;
    word = found != nullptr ? found->get_word() : 0;
    size = found != nullptr ? found->get_bit_count() : 0;
}

uint32_t ORBEX_SBLOCK::get_dyn_value_size(const std::string& dyn_name) {
    const DEVDB_DYN_DATA* dyn = get_dyn_data_by_name(dyn_name);
    return dyn != nullptr ? dyn->get_bit_count() : 0;
}
