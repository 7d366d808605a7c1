// Description text to a validated schema message.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/devdb/devdb.pb.h"

struct DEVDB_PARSED {
    std::shared_ptr<const devdb::Description> description;  // null on failure
    std::string error;                                      // "origin:line: reason" on failure
};

// Parses `text` (protocol-buffer text format) and validates it; `origin` names the text
// in the error (a file name).
DEVDB_PARSED devdb_parse_text(std::string_view text, const std::string& origin);

// Validates a message built in memory; problems carry no line ("origin: reason").
DEVDB_PARSED devdb_check_message(const devdb::Description& description, const std::string& origin);
