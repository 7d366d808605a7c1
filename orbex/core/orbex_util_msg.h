// Messages: the safe formatter behind every formatted report, the console error and
// debug lines with their level gate, and progress messages.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/printf.h>

namespace orbex_msg_detail {

// The formatter prints pointers only as untyped addresses; strings stay strings.
template <typename T>
decltype(auto) printable(const T& value) {
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
        return static_cast<const void*>(value);
    } else {
        return (value);
    }
}

bool try_sprintf(std::string& out, const char* format, fmt::printf_args args);
std::string format_mismatch_header(const char* format);

template <typename T>
void append_argument(std::string& out, size_t index, const T& value) {
    out += fmt::format("arg[{}]: ", index);
    try {
        out += fmt::format("{}", printable(value));
        out += "\n";
    } catch (const std::exception&) {
        out += "(unprintable)\n";
    }
}

template <typename... Args>
std::string format_mismatch_text(const char* format, const Args&... args) {
    std::string out = format_mismatch_header(format);
    size_t index = 0;
    (append_argument(out, index++, args), ...);
    return out;
}

}  // namespace orbex_msg_detail

// printf-style formatting that never fails: a format that does not fit its
// arguments gives a text naming the format and each argument instead.
template <typename... Args>
std::string orbex_sprintf(const char* format, const Args&... args) {
    std::string out;
    if (format &&
        orbex_msg_detail::try_sprintf(out, format, fmt::make_printf_args(orbex_msg_detail::printable(args)...))) {
        return out;
    }
    return orbex_msg_detail::format_mismatch_text(format ? format : "(null)", args...);
}

// Console lines, shown only while the process-wide debug level allows them.
void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_debug(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A progress message for the base library's message service (module "ORBEX").
void orbex_debug_print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The process-wide debug level, 0 to 5; values above 5 (as unsigned) are stored as 5.
void orbex_set_util_debug_level(uint32_t level);
int32_t orbex_get_util_debug_level();
