/*
 * Shortens quoted description text so that a message stays readable.
 */
#include "platform/devdb/devdb_text_cut.h"

#include <fmt/format.h>

std::string devdb_text_cut(std::string_view text) {
    if (text.size() <= DEVDB_MAX_QUOTED_CHARS) return std::string(text);
    return fmt::format("{}... ({} characters)", text.substr(0, DEVDB_MAX_QUOTED_CHARS), text.size());
}
