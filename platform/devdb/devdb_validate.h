// Validation of a parsed description file: everything the library later trusts without
// checking again (names, widths, sizes, offsets, masks, table shapes, S4 order).
#pragma once

#include <optional>
#include <string>

#include <google/protobuf/text_format.h>

#include "platform/devdb/devdb.pb.h"

struct DEVDB_PROBLEM {
    int line;  // 1-based line of the offending field; 0 when the text is unknown
    std::string reason;
};

// The first problem of `description`, or nothing when it keeps every limit. `tree`
// (may be null) gives the field locations of the parsed text.
std::optional<DEVDB_PROBLEM> devdb_validate(const devdb::Description& description,
                                            const google::protobuf::TextFormat::ParseInfoTree* tree);
