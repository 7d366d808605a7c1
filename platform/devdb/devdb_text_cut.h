// Text of a description quoted in a message: a name or a token may be as long as the
// file, and a message that repeats it whole would bury the reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A message quotes at most this many characters of a description's text.
inline constexpr std::size_t DEVDB_MAX_QUOTED_CHARS = 128;

// `text` itself when it has at most DEVDB_MAX_QUOTED_CHARS characters; else its first
// DEVDB_MAX_QUOTED_CHARS characters followed by "... (N characters)".
std::string devdb_text_cut(std::string_view text);
