// Ownership of device-database records.
//
// Contract: a record reached through a loaded description (`DEVDB_INFO`) belongs to that
// description and lives exactly as long as it. A record that a caller makes with `new`
// belongs to the caller. Containers (a description, a block record, a dynamic value, a
// parameter, an S4 list) own what they adopt. `owned_by_description()` tells the two
// apart, so the library may delete caller-made records and never frees a container's;
// `devdb_release` does exactly that.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class DEVDB_OWNED_LIST;

class DEVDB_RECORD {
public:
    // True when a description or another record owns this one: never delete it.
    bool owned_by_description() const { return m_owned; }

protected:
    DEVDB_RECORD() = default;
    DEVDB_RECORD(const DEVDB_RECORD&) = delete;
    DEVDB_RECORD& operator=(const DEVDB_RECORD&) = delete;
    ~DEVDB_RECORD() = default;

private:
    template <class T>
    friend class DEVDB_OWNED_LIST;
    bool m_owned = false;
};

// Deletes a caller-made record; leaves a description's record alone. Null is allowed.
template <class T>
void devdb_release(T* record) {
    if (record != nullptr && !record->owned_by_description()) delete record;
}

// The records a container owns, in adoption order, with the list of plain pointers that
// the library reads (and copies into its blocks). Pointers stay valid while the
// container lives.
template <class T>
class DEVDB_OWNED_LIST {
public:
    T* adopt(std::unique_ptr<T> record) {
        T* raw = record.get();
        // Room in the view first, so that nothing can fail between taking the record and
        // listing it. Doubling keeps a list of n records at O(n) moves in all.
        if (m_view.size() == m_view.capacity()) m_view.reserve(std::max<std::size_t>(8, 2 * m_view.size()));
        m_storage.push_back(std::move(record));
        raw->m_owned = true;
        m_view.push_back(raw);
        return raw;
    }
    const std::vector<T*>& view() const { return m_view; }
    std::size_t size() const { return m_view.size(); }

private:
    std::vector<std::unique_ptr<T>> m_storage;
    std::vector<T*> m_view;
};
