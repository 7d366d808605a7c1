// The internal error an action raises, with the file that reported it: for the tests
// that check which manager's file a failing check names.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/base/msg_internal_error.h"

struct RAISED {
    std::string text;
    std::string file;
    bool operator==(const RAISED&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RAISED& raised) {
    return out << raised.file << ": " << raised.text;
}

// "(no internal error)" with no file when the action raises none.
inline RAISED raised(const std::function<void()>& action) {
    try {
        action();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& error) {
        return {error.text(), error.file()};
    }
    return {"(no internal error)", ""};
}
