/*
 * Keeps a mutex-guarded multiset of module tags. MEM_INITIALIZER objects add their tag when
 * constructed and remove it when destroyed. The printf-style helpers measure the formatted length
 * first and then write into a std::string of that size.
 */
#include "platform/base/mem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>

namespace {
// Function-local statics are built on first use, so an initializer at namespace scope in any
// translation unit finds the lock and the registry ready.
std::mutex& registry_lock() {
    static std::mutex lock;
    return lock;
}
std::multiset<std::string>& registry() {
    static std::multiset<std::string> modules;
    return modules;
}
}  // namespace

MEM_INITIALIZER::MEM_INITIALIZER(const char* module) : m_module(module ? module : "") {
    std::lock_guard<std::mutex> guard(registry_lock());
    registry().insert(m_module);
}

MEM_INITIALIZER::~MEM_INITIALIZER() {
    std::lock_guard<std::mutex> guard(registry_lock());
    // A multiset keeps duplicate tags, so erasing through the iterator removes one registration
    // and leaves the other instances of that tag registered.
    auto found = registry().find(m_module);
    if (found != registry().end()) registry().erase(found);
}

bool MEM_INITIALIZER::is_registered(const std::string& module) {
    std::lock_guard<std::mutex> guard(registry_lock());
    return registry().count(module) > 0;
}

std::string& stl_vsprintf(std::string& out, const char* format, va_list args) {
    out.clear();
    if (!format) return out;
    va_list measure;
    // Measuring consumes its va_list, so it works on a copy and args stays usable for the write.
    va_copy(measure, args);
    int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative size is an encoding error and zero means empty output; in both cases out stays
    // cleared.
    if (size <= 0) return out;
    // vsnprintf writes a terminating null, so the buffer gets one extra byte that the final resize
    // drops. For "%d" with 42: measure 2, write into 3 bytes, end at 2.
    out.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(size));
    return out;
}

std::string& MEM_DETAIL::stl_raw_sprintf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    stl_vsprintf(out, format, args);
    va_end(args);
    return out;
}

std::string& stl_tolower(std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
